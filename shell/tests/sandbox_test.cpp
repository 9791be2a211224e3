// The engine's web-process sandbox: on where it can start; where bubblewrap cannot start, the
// program says so in one line on standard error and shows its pages without it.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include <gmock/gmock.h>
#include <unistd.h>

#include "platform/framework/paths.h"
#include "platform/updater/install_folder.h"
#include "platform/updater/plugin.h"
#include "shell/tests/engine_processes.h"
#include "shell/tests/program_process.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using ::testing::Each;
using ::testing::Field;
using ::testing::HasSubstr;

TEST_F(FirstStart, web_processes_run_in_the_sandbox) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  std::vector<WebProcess> engines = web_processes_below(::getpid());
  ASSERT_FALSE(engines.empty());
  EXPECT_THAT(engines, Each(Field(&WebProcess::parent, "bwrap")));
}

TEST_F(FirstStart, no_web_process_sees_the_folder_that_update_installers_are_downloaded_to) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  const std::vector<WebProcess> engines = web_processes_below(::getpid());
  ASSERT_FALSE(engines.empty());
  ASSERT_THAT(engines, Each(Field(&WebProcess::parent, "bwrap")));
  // An installer where a download leaves it, and for comparison a file in the cache folder, where
  // earlier versions downloaded them: the sandbox gives every web process the whole cache home.
  const std::optional<std::filesystem::path> updates = updater::updates_folder(program());
  ASSERT_TRUE(updates);
  auto install = updater::InstallFolder::make(*updates);
  ASSERT_TRUE(install) << install.error().text;
  const std::filesystem::path installer = install->path() / "installer";
  std::ofstream(installer) << "#!/bin/sh\n";
  auto cache = fw::app_cache_dir(fw::path_service(program()));
  ASSERT_TRUE(cache);
  std::filesystem::create_directories(*cache);
  const std::filesystem::path cached = *cache / "installer";
  std::ofstream(cached) << "#!/bin/sh\n";
  for (const WebProcess& engine : engines) {
    SCOPED_TRACE("web process " + std::to_string(engine.pid));
    EXPECT_EQ(mount_showing(engine.pid, installer), std::nullopt);
    EXPECT_NE(mount_showing(engine.pid, cached), std::nullopt);
  }
}

TEST_F(FirstStart, where_the_sandbox_cannot_start_the_program_says_so_and_shows_its_pages) {
  // A bubblewrap that starts nothing stands in for the system's, in a mount namespace of the
  // program's own, as where the system allows no namespaces.
  std::filesystem::path refusing = std::filesystem::temp_directory_path() / "bwrap";
  {
    std::ofstream script(refusing);
    script << "#!/bin/sh\necho 'bwrap: No permissions to create a new namespace' >&2\nexit 1\n";
  }
  std::filesystem::permissions(refusing, std::filesystem::perms::owner_all);
  // A cache folder on a file system that is full, in a mount namespace of the program's own, and
  // no runtime folder: the engine's sandbox would keep its files in the cache folder.
  const std::filesystem::path full_cache = std::filesystem::temp_directory_path() / "full-cache";
  std::filesystem::create_directories(full_cache);
  const std::string fill_the_cache =
      "mount -t tmpfs -o size=64k tmpfs \"$0\" && { dd if=/dev/zero of=\"$0/fill\" bs=4k; "
      "unset XDG_RUNTIME_DIR; exec \"$1\"; }";
  struct Row {
    const char* name;
    ProgramStart start;
    std::string reason;
    bool needs_superuser = false;
    // The process started is the program itself (not a launcher that stays its parent), so that
    // what is left once it has ended can be told.
    bool leftovers_tell = true;
  };
  const Row rows[] = {
      {"no namespaces",
       {.launcher = {"/usr/bin/bwrap", "--dev-bind", "/", "/", "--ro-bind", refusing.string(),
                     "/usr/bin/bwrap", "--"}},
       "bubblewrap: bwrap: No permissions to create a new namespace",
       false,
       false},
      {"session bus in a folder that does not exist",
       {.environment = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}}},
       "the session bus's folder /nonexistent does not exist"},
      {"full cache folder without a runtime folder",
       {.environment = {{"XDG_CACHE_HOME", full_cache.string()}},
        .launcher = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                     fill_the_cache, full_cache.string()}},
       "the folder " + full_cache.string() + " takes no file: No space left on device",
       true},
  };
  for (const Row& row : rows) {
    if (row.needs_superuser && ::geteuid() != 0) {
      std::cerr << "skipped without the superuser's rights to mount: " << row.name << "\n";
      continue;
    }
    ProgramProcess program(row.start);
    ASSERT_TRUE(eventually([&] { return !web_processes_below(program.pid()).empty(); }, 60s))
        << row.name << "\n"
        << program.standard_error();
    // The engine would have ended the program by now, had it tried its sandbox.
    EXPECT_FALSE(program.exit_code_within(3s)) << row.name << "\n" << program.standard_error();
    EXPECT_THAT(web_processes_below(program.pid()),
                Each(Field(&WebProcess::parent, ::testing::Ne("bwrap"))))
        << row.name;
    std::string errors = program.standard_error();
    EXPECT_THAT(errors, HasSubstr("Brindlemoor: the web-process sandbox cannot start here (" +
                                  row.reason + "); pages run without it\n"))
        << row.name;
    EXPECT_EQ(errors.find("sandbox"), errors.rfind("sandbox")) << row.name << "\n" << errors;
    // Nothing of it stays behind once it has ended.
    if (!row.leftovers_tell) continue;
    const std::string own_folder = "BRINDLEMOOR_CONFIG_DIR=" + program.config_dir().string();
    program.stop();
    EXPECT_TRUE(eventually([&] { return processes_with_environment_entry(own_folder).empty(); }))
        << row.name;
  }
}

}  // namespace
}  // namespace brindlemoor::testing
