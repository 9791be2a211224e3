#pragma once

// The document that shows a page notice (show_page_notice): the notice's texts as text, never as
// markup, and a link to the page's address. Pure; any thread.

#include <string>
#include <string_view>

#include "platform/framework/webview.h"

namespace fw::gtk {

// A small HTML document in UTF-8: the title as heading and document title, the text as a paragraph,
// the link caption as a link to `page_address`. No script runs in it and it loads nothing.
std::string page_notice_html(const PageNotice& notice, std::string_view page_address);

}  // namespace fw::gtk
