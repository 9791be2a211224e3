/*
 * Gives page_notice_html texts and an address that carry markup and quotes, then checks that each
 * comes out as text. &, <, >, " and ' become entities, both in the body and inside the href
 * attribute. The language lands on the html element, and the page carries a policy of default-src
 * 'none'.
 */
#include "platform/framework/runtime/gtk/page_notice.h"

#include <gtest/gtest.h>

namespace fw::gtk {
namespace {

TEST(PageNotice, texts_and_address_stay_text_and_no_script_can_run) {
  const PageNotice notice{
      .language = "de",
      .title = "Seite <b>weg</b>",
      .text = "\"Tom\" & 'Jerry' </p><script>alert(1)</script>",
      .link_caption = "Neu laden",
  };
  const std::string html =
      page_notice_html(notice, "https://a.example/?q=\"><script>alert(2)</script>&x=1");
  EXPECT_EQ(html.find("<script"), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>"), std::string::npos) << html;
  EXPECT_NE(html.find("<h1>Seite &lt;b&gt;weg&lt;/b&gt;</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("&quot;Tom&quot; &amp; &#39;Jerry&#39; &lt;/p&gt;"), std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href=\"https://a.example/?q=&quot;&gt;&lt;script&gt;alert(2)&lt;/"
                      "script&gt;&amp;x=1\">Neu laden</a>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<html lang=\"de\">"), std::string::npos) << html;
  // Even a script that slipped in could not run.
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos) << html;
}

}  // namespace
}  // namespace fw::gtk
