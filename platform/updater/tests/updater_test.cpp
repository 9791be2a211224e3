/*
 * Tests the endpoint setter and the updater builder. The first test gives each row its own copy of
 * a checker that holds one https endpoint, so a refused row can be shown to leave the earlier list
 * untouched. The second builds once from an empty checker and once from one with an endpoint. It
 * compares the program path, its folder and its arguments with what the running test process
 * reports about itself.
 */
#include "platform/updater/updater.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/process_arguments.h"

namespace updater {
namespace {

// Each text must be an absolute URL that url_parse accepts, since the result is dereferenced
// without a check.
std::vector<url::Url> urls(std::initializer_list<const char*> texts) {
  std::vector<url::Url> out;
  for (const char* text : texts) out.push_back(*url::url_parse(text));
  return out;
}

TEST(Updater, only_https_endpoints_replace_the_list) {
  UpdateChecker checker;
  checker.endpoints = urls({"https://brindlemoor.de/download/latest.json"});
  struct Row {
    const char* name;
    std::vector<url::Url> endpoints;
    bool accepted;
  };
  // A single insecure URL among secure ones refuses the whole list. The scheme must equal "https"
  // exactly, so both http and file fail.
  const Row rows[] = {
      {"http", urls({"http://updates.test/latest.json"}), false},
      {"file", urls({"file:///tmp/latest.json"}), false},
      {"one_of_two_insecure", urls({"https://a.test/", "http://b.test/"}), false},
      {"https", urls({"https://updates.test/latest.json"}), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UpdateChecker copy = checker;
    const auto set = set_update_endpoints(copy, row.endpoints);
    if (row.accepted) {
      ASSERT_TRUE(set);
      EXPECT_EQ(copy.endpoints, row.endpoints);
    } else {
      ASSERT_FALSE(set);
      EXPECT_EQ(set.error().text,
                "The configured updater endpoint must use a secure protocol like `https`.");
      EXPECT_EQ(copy.endpoints, checker.endpoints);
    }
  }
}

TEST(Updater, building_needs_an_endpoint_and_finds_the_program_folder) {
  UpdateChecker checker;
  const auto empty = build_updater(checker);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "Updater does not have any endpoints set.");

  checker.endpoints = urls({"https://updates.test/latest.json"});
  const auto built = build_updater(checker);
  ASSERT_TRUE(built) << built.error().text;
  // Reads the running executable through /proc, which ties this test to Linux.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(built->extract_path, program.parent_path());
  EXPECT_EQ(built->program, program);
  // The test program's own arguments, as the kernel keeps them, without its name.
  std::vector<std::string> arguments = base::process_arguments();
  arguments.erase(arguments.begin());
  EXPECT_EQ(built->program_arguments, arguments);
  EXPECT_EQ(built->checker.endpoints, checker.endpoints);
}

}  // namespace
}  // namespace updater
