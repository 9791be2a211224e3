// Instance pages and viewer windows: the application's version and platform at the end of the
// page's footer, once per document. The quoted placeholder below is replaced by the platform name
// as a string literal when the script is made.
(function () {
  'use strict';
  const suffix = ' \u00B7 App 0.4.4 (' + "@PLATFORM@" + ')';
  document.addEventListener('DOMContentLoaded', () => {
    // A page without a footer gets nothing.
    const span = document.querySelector('.app-footer span');
    if (!span) return;
    // A marked span has its text already.
    if (span.dataset.appVersion) return;
    // Marked first, so that no later run appends the suffix again.
    span.dataset.appVersion = '1';
    // One text node: the former text, then the suffix.
    span.textContent = span.textContent + suffix;
  });
})();
