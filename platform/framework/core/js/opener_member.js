// The opener plugin's member of the page API.
(function () {
  'use strict';
  const api = window.__SHELL__;
  if (!api || api.opener) return;
  api.opener = {
    openUrl: (url) => api.core.invoke('plugin:opener|open_url', { url: String(url) }),
  };
})();
