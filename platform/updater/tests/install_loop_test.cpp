// The whole road of an update on this machine: a manifest over https, a signed package that is an
// installer, the installer started with the program's path and arguments, the program replaced
// and started again with those arguments. The program is update_probe.cpp; the installer is a
// small script that keeps the package contract in the README's "Update packages".

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/updater/install_folder.h"
#include "platform/updater/tests/local_https_server.h"
#include "platform/updater/tests/signing_key.h"
#include "platform/updater/tests/temp_folder.h"

extern char** environ;

namespace updater {
namespace {

using nlohmann::json;

// The package: an installer that waits until the old program has ended, puts the new one in its
// place and starts it with the old one's arguments. The new program writes its version and
// arguments beside itself.
constexpr const char* kTestInstaller = R"(#!/bin/sh
set -eu
[ "$1" = --passive ] || exit 2
program=$2
shift 2
cat <&3 >/dev/null
exec 3<&-
cat > "$program.new" <<'NEW'
#!/bin/sh
{ echo 0.4.5; for argument in "$@"; do echo "$argument"; done; } > "$0.report.tmp"
mv "$0.report.tmp" "$0.report"
NEW
chmod 755 "$program.new"
mv "$program.new" "$program"
exec "$program" "$@"
)";

using testing::read_file;
using testing::wait_for_file;

// Starts `program` with `arguments` and the extra environment, its standard error into `errors`
// when given, and returns its exit code.
int run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& extra_environment,
        const std::filesystem::path& errors = {}) {
  std::vector<std::string> texts = {program.string()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = extra_environment;
  std::vector<char*> env;
  for (std::string& variable : variables) env.push_back(variable.data());
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errors.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstallLoop, a_signed_installer_replaces_the_program_and_starts_it_with_its_arguments) {
  const testing::TempFolder temp;
  const testing::LocalHttpsServer server;
  const testing::SigningKey key;
  server.put("/installer", kTestInstaller);
  server.put(
      "/latest.json",
      json{{"version", "0.4.5"},
           {"platforms",
            {{"linux-x86_64",
              {{"url", server.url("/installer")}, {"signature", key.sign(kTestInstaller)}}}}}}
          .dump());
  const std::filesystem::path program = temp.path() / "bin" / "brindlemoor";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(BM_UPDATE_PROBE, program);
  const std::filesystem::path updates =
      temp.path() / "state" / "de.brindlemoor.desktop" / "updates";

  const int code =
      run(program, {"--eins", "zwei drei", ""},
          {"BM_PROBE_ENDPOINT=" + server.url("/latest.json"), "BM_PROBE_CA=" + server.certificate(),
           "BM_PROBE_PUBKEY=" + key.pubkey(), "BM_PROBE_UPDATES=" + updates.string()});
  ASSERT_EQ(code, 0) << "the program did not end in its installation";

  // The program that runs at the old place once the installer is done.
  EXPECT_EQ(wait_for_file(program.string() + ".report"), "0.4.5\n--eins\nzwei drei\n\n");
  EXPECT_TRUE(read_file(program).starts_with("#!/bin/sh")) << "the program was not replaced";

  // The installer's folder stays until the next start, which removes it.
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(updates)) {
    folders.push_back(entry.path());
  }
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(read_file(folders[0] / "installer"), kTestInstaller);
  remove_stale_install_folders(updates);
  EXPECT_TRUE(std::filesystem::is_empty(updates));
}

TEST(InstallLoop, quitting_during_a_download_ends_cleanly_and_the_next_start_removes_its_folder) {
  const testing::TempFolder temp;
  const testing::LocalHttpsServer server;
  const testing::SigningKey key;
  // The package arrives a byte every half second: the user quits long before it is whole.
  server.put(
      "/latest.json",
      json{{"version", "0.4.5"},
           {"platforms",
            {{"linux-x86_64", {{"url", server.url("/trickle")}, {"signature", key.sign("x")}}}}}}
          .dump());
  const std::filesystem::path program = temp.path() / "bin" / "brindlemoor";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(BM_UPDATE_PROBE, program);
  const std::filesystem::path updates = temp.path() / "updates";
  const std::filesystem::path errors = temp.path() / "errors";

  const int code = run(program, {},
                       {"BM_PROBE_ENDPOINT=" + server.url("/latest.json"),
                        "BM_PROBE_CA=" + server.certificate(), "BM_PROBE_PUBKEY=" + key.pubkey(),
                        "BM_PROBE_UPDATES=" + updates.string(), "BM_PROBE_QUIT_DURING_DOWNLOAD=1"},
                       errors);
  EXPECT_EQ(code, 0) << read_file(errors);
  EXPECT_EQ(read_file(errors), "") << "the end left a report";
  // The folder of the broken-off download stays until the next start.
  ASSERT_FALSE(std::filesystem::is_empty(updates));
  remove_stale_install_folders(updates);
  EXPECT_TRUE(std::filesystem::is_empty(updates));
  EXPECT_TRUE(std::filesystem::exists(program)) << "nothing was installed";
}

}  // namespace
}  // namespace updater
