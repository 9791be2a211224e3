// Local pages: alert and confirm become native dialogs of the application. confirm answers
// asynchronously (a promise of true for "Ok").
(function () {
  'use strict';
  const api = window.__SHELL__;
  if (!api) return;
  window.alert = (text) => {
    api.core.invoke('plugin:dialog|message', { message: String(text) }).catch(() => {});
  };
  window.confirm = (text) =>
    api.core
      .invoke('plugin:dialog|message', { message: String(text), buttons: 'OkCancel' })
      .then((answer) => answer === 'Ok');
})();
