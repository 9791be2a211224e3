// Handing addresses to the system's default handler.

#include "platform/framework/opener.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

using headless::CallResult;

// The opener plugin is registered before start(). Calling opener_state on an app without it throws
// base::Panic, as the last test shows.
class OpenerTest : public AppTest {
 protected:
  void SetUp() override {
    register_plugin(builder, opener_plugin());
    start();
  }
};

// Only http, https, mailto and tel go to the system handler, with the scheme matched in any case.
// Every other scheme, relative paths and the empty string fail with ErrorKind::Refused.
TEST_F(OpenerTest, only_web_mail_and_telephone_addresses_are_opened) {
  struct Row {
    const char* address;
    bool opened;
  };
  const Row rows[] = {
      {"https://brindlemoor.example/a?b=c", true},
      {"http://127.0.0.1:8080/", true},
      {"mailto:someone@example.org", true},
      {"tel:+491234", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/x", false},
      {"app://localhost/index.html", false},
      {"smb://server/share", false},
      {"/relative/path", false},
      {"", false},
  };
  for (const Row& row : rows) {
    auto outcome = open_url_in_browser(opener_state(handle()), row.address);
    EXPECT_EQ(bool(outcome), row.opened) << row.address;
    if (!outcome) {
      EXPECT_EQ(outcome.error().kind, ErrorKind::Refused) << row.address;
    }
  }
  // The five accepted rows are opened in the order they were given.
  auto opened = runtime->opened_uris();
  ASSERT_EQ(opened.size(), 5u);
  EXPECT_EQ(opened[0], "https://brindlemoor.example/a?b=c");
  for (const std::string& address : opened) {
    EXPECT_TRUE(address.rfind("http", 0) == 0 || address.rfind("mailto:", 0) == 0 ||
                address.rfind("tel:", 0) == 0)
        << address;
  }
}

// Fields named attach or attachment are dropped from mail addresses, whatever their case or
// percent-encoding. All other fields are kept byte for byte, including empty pieces such as "&&".
// A mail address also loses its fragment. A field whose decoded value would hide an attach field
// is dropped whole. For example, "subject=x%26attach%3D..." decodes to "subject=x&attach=...", so
// only "body=y" is left. Non-mail addresses pass unchanged.
TEST_F(OpenerTest, mail_address_loses_its_attachment_fields_and_keeps_the_others) {
  struct Row {
    const char* given;
    const char* opened;
  };
  const Row rows[] = {
      {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=Hallo%20Welt&attachment=%2Fetc%2Fpasswd&body=x+y&cc=c@d.example",
       "mailto:a@b.example?subject=Hallo%20Welt&body=x+y&cc=c@d.example"},
      {"mailto:a@b.example?ATTACH=a&Attachment=b&att%61ch=c", "mailto:a@b.example"},
      {"mailto:a@b.example?attached=yes&x-attach=1&attach",
       "mailto:a@b.example?attached=yes&x-attach=1"},
      {"mailto:a@b.example?subject=attach=1", "mailto:a@b.example?subject=attach=1"},
      {"mailto:a@b.example?body=a&&attach=x&", "mailto:a@b.example?body=a&&"},
      {"mailto:a@b.example?", "mailto:a@b.example?"},
      {"https://h.example/?attach=/etc/passwd", "https://h.example/?attach=/etc/passwd"},
      // A mail address has no fragment, and some mail programs read fields from one.
      {"mailto:a@b.example#?attach=/etc/passwd", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=x#&attach=/etc/passwd", "mailto:a@b.example?subject=x"},
      {"mailto:a@b.example?subject=Hallo#Welt", "mailto:a@b.example?subject=Hallo"},
      {"https://h.example/#?attach=x", "https://h.example/#?attach=x"},
      // Fields that a mail program which decodes before it splits would read.
      {"mailto:a@b.example?subject=x%26attach%3D%2Fetc%2Fpasswd&body=y",
       "mailto:a@b.example?body=y"},
      {"mailto:a@b.example?attach%3D%2Fetc%2Fpasswd", "mailto:a@b.example"},
      {"mailto:a@b.example?cc=c@d.example%3Fattach=/etc/passwd&body=y",
       "mailto:a@b.example?body=y"},
      {"mailto:a@b.example?subject=a%253Battach%253D%252Fetc&body=y", "mailto:a@b.example?body=y"},
      {"mailto:a@b.example?%20Attach+=x;attachment=y&body=y", "mailto:a@b.example?body=y"},
  };
  // Every row is opened, none refused: these rows differ only in what is stripped.
  for (const Row& row : rows) {
    ASSERT_TRUE(open_url_in_browser(opener_state(handle()), row.given)) << row.given;
  }
  auto opened = runtime->opened_uris();
  ASSERT_EQ(opened.size(), std::size(rows));
  for (std::size_t i = 0; i < opened.size(); ++i)
    EXPECT_EQ(opened[i], rows[i].opened) << rows[i].given;
}

// When the addressee part hides a "?", "&" or ";" that starts fields, plain or percent-encoded,
// the whole address is refused. Even after run_pending nothing is opened.
TEST_F(OpenerTest, mail_address_whose_addressees_hide_fields_is_not_opened) {
  for (const char* address : {
           "mailto:a@b.example%3Fattach=/etc/passwd",
           "mailto:a@b.example%3fattach=/etc/passwd",
           "mailto:a@b.example%253Fattach=/etc/passwd",
           "mailto:a@b.example%3Fsubject=x",
           "mailto:a@b.example&attach=/etc/passwd",
           "mailto:a@b.example;%20ATTACHMENT=/etc/passwd",
       }) {
    auto outcome = open_url_in_browser(opener_state(handle()), address);
    ASSERT_FALSE(outcome) << address;
    EXPECT_EQ(outcome.error().kind, ErrorKind::Refused) << address;
  }
  runtime->run_pending();
  EXPECT_TRUE(runtime->opened_uris().empty());
}

// Called from another thread, the call already reports success. The address reaches the system
// handler only when pending work runs on the test thread.
TEST_F(OpenerTest, opening_from_another_thread_goes_through_the_loop) {
  std::thread worker(
      [this] { EXPECT_TRUE(open_url_in_browser(opener_state(handle()), "https://example.org/")); });
  worker.join();
  EXPECT_TRUE(runtime->opened_uris().empty());
  runtime->run_pending();
  EXPECT_EQ(runtime->opened_uris(), std::vector<std::string>{"https://example.org/"});
}

// fail() makes the system open fail, and that failure is returned as ErrorKind::Refused.
TEST_F(OpenerTest, failure_of_the_system_handler_is_returned) {
  runtime->fail(headless::Operation::OpenUri);
  auto outcome = open_url_in_browser(opener_state(handle()), "https://example.org/");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ErrorKind::Refused);
}

// A page invoking the open_url command sees an accepted address resolve and a refused one reject.
// Only the accepted address reaches the system handler.
TEST_F(OpenerTest, page_link_command_opens_or_is_refused) {
  make_local_webview(make_window("main"), "rail");
  CallResult opened =
      runtime->invoke("rail", "plugin:opener|open_url", {{"url", "mailto:a@example.org"}});
  EXPECT_EQ(opened.kind, CallResult::Kind::Resolved);
  CallResult refused =
      runtime->invoke("rail", "plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_EQ(refused.kind, CallResult::Kind::Rejected);
  EXPECT_EQ(runtime->opened_uris(), std::vector<std::string>{"mailto:a@example.org"});
}

// Without register_plugin, asking for the opener's state throws instead of returning.
TEST(OpenerPlugin, state_of_an_unregistered_plugin_is_a_broken_invariant) {
  auto runtime = headless::new_headless_runtime();
  auto app = build_app(new_app_builder(runtime), test_context());
  ASSERT_TRUE(app);
  EXPECT_THROW(opener_state(app->handle()), base::Panic);
}

}  // namespace
}  // namespace fw::testing
