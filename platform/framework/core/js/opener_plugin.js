// Local pages: a plain primary click on a link meant for a new window (target "_blank", or Ctrl or
// Shift held) opens http, https, mailto and tel addresses in the system's default handler instead.
(function () {
  'use strict';
  const api = window.__SHELL__;
  if (!api) return;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || typeof link.href !== 'string') return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try {
      address = new URL(link.href, document.baseURI);
    } catch (error) {
      return;
    }
    if (!schemes.includes(address.protocol)) return;
    event.preventDefault();
    api.core.invoke('plugin:opener|open_url', { url: address.href }).catch(() => {});
  });
})();
