// Downloads of an instance page in the real program: files of one name answered at the same
// moment each land under a name of their own, and a download that fails leaves nothing under its
// name and is told to the user once. The site answers several requests at once (download_site.h).

#include <fstream>
#include <iterator>
#include <set>

#include <signal.h>
#include <unistd.h>

#include "platform/framework/paths.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"
#include "shell/tests/download_site.h"
#include "shell/tests/engine_processes.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

std::filesystem::path downloads() {
  return fw::downloads_folder(fw::path_service(program())).value();
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the Downloads folder holds: each entry's name and content.
std::map<std::string, std::string> downloads_content() {
  std::map<std::string, std::string> content;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(downloads(), error)) {
    content[entry.path().filename().string()] = file_text(entry.path());
  }
  return content;
}

std::string listing(const std::map<std::string, std::string>& content) {
  std::string text;
  for (const auto& [name, bytes] : content) {
    text += "\n  \"" + name + "\": " + std::to_string(bytes.size()) + " bytes";
  }
  return text.empty() ? " nothing" : text;
}

std::size_t messages_shown() {
  return fw::gtk::testing::open_message_dialog_count(program()).value_or(0);
}

// The page is loaded and shows its controls.
std::string loaded_ablage() {
  const std::string label = instance_label(kAblageId);
  EXPECT_TRUE(eventually([&] { return page_loaded(label, "Ablage"); }));
  return label;
}

// One click saves all attachments of one name, which the server answers at the same moment; ten
// clicks in a row, each of which lost a file now and then while a name was handed out twice.
TEST_F(DownloadInstance, downloads_of_one_name_answered_at_once_land_under_names_of_their_own) {
  const std::string ablage = loaded_ablage();
  std::set<std::string> names;
  std::multiset<std::string> texts;
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(click_element(ablage, "#alle")) << "round " << round;
    for (int part = 0; part < kPartsPerClick; ++part) {
      const std::size_t n = names.size();
      names.insert(n == 0 ? "anhang.txt" : "anhang (" + std::to_string(n) + ").txt");
      texts.insert(attachment_text(static_cast<int>(n)));
    }
    ASSERT_TRUE(comes_true([&]() -> ::testing::AssertionResult {
      const auto content = downloads_content();
      std::set<std::string> found_names;
      std::multiset<std::string> found_texts;
      for (const auto& [name, text] : content) {
        found_names.insert(name);
        found_texts.insert(text);
      }
      if (found_names == names && found_texts == texts) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "round " << round << ": Downloads holds" << listing(content);
    }));
  }
  EXPECT_EQ(messages_shown(), 0u);
}

// After a download broke off: one message says so, nothing is left in Downloads; once it is
// closed, a later download lands and nothing more is told.
void expect_told_once_and_nothing_left(const std::string& label) {
  ASSERT_TRUE(eventually([] { return messages_shown() > 0; }));
  EXPECT_EQ(messages_shown(), 1u);
  const auto told = fw::gtk::testing::open_message_dialog(program());
  ASSERT_TRUE(told);
  EXPECT_EQ(told->title, "Brindlemoor");
  EXPECT_EQ(told->text, "Der Download ging nicht: vertrag.pdf");
  EXPECT_TRUE(downloads_content().empty()) << "Downloads holds" << listing(downloads_content());

  ASSERT_TRUE(fw::gtk::testing::focus_message_dialog(program()));
  fw::gtk::testing::press_key(fw::gtk::testing::Key::Enter);
  ASSERT_TRUE(eventually([] { return messages_shown() == 0; }));
  ASSERT_TRUE(click_element(label, "#klein"));
  EXPECT_TRUE(comes_true([]() -> ::testing::AssertionResult {
    const auto content = downloads_content();
    if (content == std::map<std::string, std::string>{{"klein.txt", "klein\n"}}) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "Downloads holds" << listing(content);
  }));
  EXPECT_EQ(messages_shown(), 0u);
}

TEST_F(DownloadInstance, download_cut_off_by_its_server_leaves_nothing_and_is_told_once) {
  const std::string ablage = loaded_ablage();
  ASSERT_TRUE(click_element(ablage, "#abgebrochen"));
  expect_told_once_and_nothing_left(ablage);
}

TEST_F(DownloadInstance, download_whose_network_process_ends_leaves_nothing_and_is_told_once) {
  const std::string ablage = loaded_ablage();
  ASSERT_TRUE(click_element(ablage, "#haengt"));
  // The engine has the bytes sent so far in a file of its own, and waits for more.
  ASSERT_TRUE(comes_true([]() -> ::testing::AssertionResult {
    for (const auto& [name, bytes] : downloads_content()) {
      if (bytes.size() >= kSentBeforeTheCut) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "Downloads holds" << listing(downloads_content());
  }));
  const std::vector<pid_t> network = network_processes_below(::getpid());
  ASSERT_FALSE(network.empty());
  for (pid_t pid : network) ::kill(pid, SIGKILL);
  expect_told_once_and_nothing_left(ablage);
}

}  // namespace
}  // namespace brindlemoor::testing
