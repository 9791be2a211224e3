// Accelerator texts.

#include <gtest/gtest.h>

#include "platform/framework/menu.h"

namespace fw {
namespace {

TEST(Accelerator, texts_that_parse) {
  struct Row {
    const char* text;
    bool ctrl, shift, alt, super;
    const char* key;
  };
  const Row rows[] = {
      {"CmdOrCtrl+R", true, false, false, false, "R"},
      {"CmdOrCtrl+1", true, false, false, false, "1"},
      {"CmdOrCtrl+9", true, false, false, false, "9"},
      {"CmdOrCtrl+[", true, false, false, false, "["},
      {"Ctrl+Shift+Z", true, true, false, false, "Z"},
      {"Control+Alt+Delete", true, false, true, false, "Delete"},
      {"Super+F12", false, false, false, true, "F12"},
      {"shift+cmdorctrl+a", true, true, false, false, "a"},
      {"F5", false, false, false, false, "F5"},
      {"Alt+F24", false, false, true, false, "F24"},
      {"CmdOrCtrl+]", true, false, false, false, "]"},
      {"CmdOrCtrl+Plus", true, false, false, false, "Plus"},
  };
  for (const Row& row : rows) {
    auto parsed = parse_accelerator(row.text);
    ASSERT_TRUE(parsed) << row.text << ": " << parsed.error().message;
    EXPECT_EQ(parsed->ctrl, row.ctrl) << row.text;
    EXPECT_EQ(parsed->shift, row.shift) << row.text;
    EXPECT_EQ(parsed->alt, row.alt) << row.text;
    EXPECT_EQ(parsed->super, row.super) << row.text;
    EXPECT_EQ(parsed->key, row.key) << row.text;
    EXPECT_EQ(parsed->text, row.text) << row.text;
  }
}

TEST(Accelerator, texts_that_do_not_parse) {
  const char* rows[] = {
      "",              // nothing
      "CmdOrCtrl+",    // no key
      "+R",            // empty modifier
      "Ctrl+Shift",    // a modifier where the key belongs
      "Hyper+R",       // unknown modifier
      "CmdOrCtrl+RR",  // two letters
      "Ctrl+F0",       // no such function key
      "Ctrl+F25",      // no such function key
      "Ctrl+A+B",      // two keys
      "Ctrl+ R",       // blank in the key
      "Ctrl++",        // a plus is written Plus
  };
  for (const char* text : rows) {
    auto parsed = parse_accelerator(text);
    ASSERT_FALSE(parsed) << '"' << text << '"';
    EXPECT_EQ(parsed.error().kind, ErrorKind::InvalidMenu) << text;
  }
}

}  // namespace
}  // namespace fw
