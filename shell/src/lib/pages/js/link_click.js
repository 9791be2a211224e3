// Instance pages and viewer windows: the user's plain click on a link of this document's own
// origin that asks for a new window (target "_blank") navigates this document instead, to the same
// address marked with app_window=1. The host opens the address without the marker in a viewer
// window.
(function () {
  'use strict';
  document.addEventListener('click', (event) => {
    // A click that no user made (a script's click() or a dispatched event), a click that the
    // page handled already, another button, or a modifier that asks the browser for a tab or
    // window of its own is left alone. Alt is not one of those.
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey) return;
    // The link at or above what was clicked (an image inside a link, say).
    const target = event.target;
    const link = target && typeof target.closest === 'function' ? target.closest('a[href]') : null;
    // Only links meant for a new window.
    if (!link || (link.getAttribute('target') || '').toLowerCase() !== '_blank') return;
    // An SVG link's `href` property is no text: its attribute is resolved as the document
    // resolves its links.
    const href = typeof link.href === 'string' ? link.href : link.getAttribute('href');
    let address;
    try {
      address = new URL(href, document.baseURI);
    } catch (error) {
      return;
    }
    // Other sites keep the browser's own behaviour.
    if (address.origin !== location.origin) return;
    // No new window; the page's own listeners still see the click.
    event.preventDefault();
    // The marker: the first pair with the key gets the value, later ones go; the fragment stays.
    address.searchParams.set('app_window', '1');
    // This document goes to the marked address; the host opens the viewer instead.
    location.href = address.href;
  }, true);
})();
