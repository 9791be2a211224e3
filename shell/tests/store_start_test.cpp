// Starts from a store file written by hand: the program reads what it accepts, rewrites the file
// in its own layout and falls back to "address.txt" when it refuses the file, whose bytes it
// keeps.

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>

#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using nlohmann::json;
using ::testing::MatchesRegex;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST_F(HandWrittenStore, is_rewritten_in_the_canonical_layout_with_the_first_instance_active) {
  // The start saved what it read: array forms as objects, unknown members gone, `active` repaired.
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));

  std::string eins = instance_label(kEinsId);
  EXPECT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }));
  json buttons = rail_state()["buttons"];
  EXPECT_EQ(buttons[0]["label"], "Eins");
  EXPECT_EQ(buttons[0]["classes"], "inst aktiv");
  EXPECT_EQ(buttons[1]["label"], "Zwei");
}

TEST_F(RefusedStoreBesideAddressFile, starts_with_the_address_files_instance_and_keeps_that_file) {
  json store = store_json();
  ASSERT_TRUE(store.is_object()) << store_text().value_or("(no store file)");
  ASSERT_EQ(store["instances"].size(), 1u) << store.dump();
  std::string id = store["instances"][0]["id"];
  EXPECT_THAT(id, MatchesRegex("i[0-9a-f]{8}"));
  // Named after the host, active, and written in the program's layout.
  EXPECT_EQ(store_text(), canonical_store({{id, "127.0.0.1", site_eins().address()}}, id));
  EXPECT_EQ(file_text(config_dir() / "address.txt"), address_file());
  // The refused file's bytes are kept beside it, not lost with the replacement.
  EXPECT_EQ(file_text(config_dir() / "instances.json.refused"), refused_store());

  std::string label = instance_label(id);
  EXPECT_TRUE(eventually([&] { return page_loaded(label, "Eins"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(label); }));
}

TEST_F(StoreWithByteOrderMark, is_read_whole_and_rewritten_without_the_mark) {
  std::string zwei = instance_label(kZweiId);
  EXPECT_TRUE(eventually([&] { return page_loaded(zwei, "Zwei"); }));
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }));
  EXPECT_EQ(store_text(), canonical_two_instance_store(kZweiId));
  EXPECT_FALSE(std::filesystem::exists(config_dir() / "instances.json.refused"));
}

bool is_named_pipe(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).type() == std::filesystem::file_type::fifo;
}

TEST_F(NamedPipeStoreBesideAddressFile, starts_from_the_address_file_and_leaves_the_pipe) {
  // Refused like an unreadable file, without waiting for a writer.
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"].size() == 2; }))
      << rail_state().dump();
  EXPECT_EQ(rail_state()["buttons"][0]["label"], "127.0.0.1");
  // A change is not saved in place of the pipe; the window does not wait on it either.
  ASSERT_TRUE(click_element("rail", "#leiste .plus"));
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); }));
  ASSERT_TRUE(submit_form("Zwei", site_zwei().address()));
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }))
      << rail_state().dump();
  EXPECT_TRUE(is_named_pipe(config_dir() / "instances.json"));
  EXPECT_EQ(file_text(config_dir() / "address.txt"), address_file());
}

TEST_F(NamedPipeAddressFile, starts_empty_and_saves_beside_the_pipe) {
  EXPECT_TRUE(eventually([] { return form_shown_with_focus_in("a"); })) << rail_state().dump();
  EXPECT_EQ(store_text(), canonical_store({}, ""));
  EXPECT_TRUE(is_named_pipe(config_dir() / "address.txt"));
}

}  // namespace
}  // namespace brindlemoor::testing
