#include "platform/framework/runtime/gtk/page_notice.h"

namespace fw::gtk {

namespace {

// Text as HTML text or attribute value: the five characters that markup gives a meaning escaped.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string page_notice_html(const PageNotice& notice, std::string_view page_address) {
  // Nothing from outside: no script, no request but the link's, in the system's own colours.
  return "<!doctype html>\n<html lang=\"" + escaped(notice.language) +
         "\"><head><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'\">"
         "<meta name=\"color-scheme\" content=\"light dark\"><title>" +
         escaped(notice.title) +
         "</title><style>body{font:15px/1.5 system-ui,sans-serif;margin:0;padding:48px 40px;}"
         "h1{font-size:20px;margin:0 0 8px;}p{margin:0 0 16px;max-width:40em;}</style></head>"
         "<body><h1>" +
         escaped(notice.title) + "</h1><p>" + escaped(notice.text) + "</p><p><a href=\"" +
         escaped(page_address) + "\">" + escaped(notice.link_caption) + "</a></p></body></html>\n";
}

}  // namespace fw::gtk
