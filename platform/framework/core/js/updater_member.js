// The updater plugin's member of the page API.
(function () {
  'use strict';
  const api = window.__SHELL__;
  if (!api || api.updater) return;
  api.updater = {
    check: (options = {}) => api.core.invoke('plugin:updater|check', options),
    download: (options = {}) => api.core.invoke('plugin:updater|download', options),
    install: (options = {}) => api.core.invoke('plugin:updater|install', options),
    downloadAndInstall: (options = {}) =>
      api.core.invoke('plugin:updater|download_and_install', options),
  };
})();
