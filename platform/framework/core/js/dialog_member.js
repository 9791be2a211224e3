// The dialog plugin's member of the page API.
(function () {
  'use strict';
  const api = window.__SHELL__;
  if (!api || api.dialog) return;
  const message = (text, options = {}) => {
    const args = { message: String(text) };
    if (typeof options === 'string') options = { title: options };
    if (options.title != null) args.title = String(options.title);
    if (options.kind != null) args.kind = String(options.kind);
    if (options.buttons != null) args.buttons = options.buttons;
    return api.core.invoke('plugin:dialog|message', args);
  };
  api.dialog = {
    message,
    ask: (text, options = {}) =>
      message(text, { ...options, buttons: 'OkCancel' }).then((answer) => answer === 'Ok'),
    confirm: (text, options = {}) =>
      message(text, { ...options, buttons: 'OkCancel' }).then((answer) => answer === 'Ok'),
  };
})();
