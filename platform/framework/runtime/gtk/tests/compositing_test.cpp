// The engine composites on the GPU only where the machine has a render node this user may use,
// and WEBKIT_DISABLE_COMPOSITING_MODE still turns compositing off. Fake device folders stand in
// for /dev/dri: a link to /dev/null is a character device that anyone may read and write. (The
// engine settings made from the choice are tested with the runtime, which needs a display.)

#include "platform/framework/runtime/gtk/compositing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace fw::gtk {
namespace {

namespace fs = std::filesystem;

// How each fake device entry is made. Only LinkToCharacterDevice yields a usable character device.
enum class Entry { LinkToCharacterDevice, RegularFile, DanglingLink, Folder };

struct DeviceFolderCase {
  const char* name;
  bool folder_exists;
  std::vector<std::pair<std::string, Entry>> entries;
  const char* disable_compositing;  // WEBKIT_DISABLE_COMPOSITING_MODE; null: unset
  Compositing expected;
};

// Nodes named renderD… are render nodes and card0 is a primary node. Any value of the variable
// except "0", even an empty one, disables compositing. "0" restores the default only where a
// usable render node exists.
const DeviceFolderCase kCases[] = {
    {"render node",
     true,
     {{"renderD128", Entry::LinkToCharacterDevice}},
     nullptr,
     Compositing::EngineDefault},
    {"render node beside a primary node",
     true,
     {{"card0", Entry::LinkToCharacterDevice}, {"renderD128", Entry::LinkToCharacterDevice}},
     nullptr,
     Compositing::EngineDefault},
    {"no device folder", false, {}, nullptr, Compositing::Never},
    {"empty device folder", true, {}, nullptr, Compositing::Never},
    {"primary node only",
     true,
     {{"card0", Entry::LinkToCharacterDevice}},
     nullptr,
     Compositing::Never},
    {"render node that is a plain file",
     true,
     {{"renderD128", Entry::RegularFile}},
     nullptr,
     Compositing::Never},
    {"render node link to nothing",
     true,
     {{"renderD128", Entry::DanglingLink}},
     nullptr,
     Compositing::Never},
    {"render node that is a folder",
     true,
     {{"renderD128", Entry::Folder}},
     nullptr,
     Compositing::Never},
    {"render node, compositing disabled by the variable",
     true,
     {{"renderD128", Entry::LinkToCharacterDevice}},
     "1",
     Compositing::Never},
    {"render node, variable set empty",
     true,
     {{"renderD128", Entry::LinkToCharacterDevice}},
     "",
     Compositing::Never},
    {"render node, variable 0",
     true,
     {{"renderD128", Entry::LinkToCharacterDevice}},
     "0",
     Compositing::EngineDefault},
    {"no render node, variable 0", true, {}, "0", Compositing::Never},
};

class FakeDeviceFolder {
 public:
  // The root is named after the process id under the temp folder and wiped first, so no entries
  // left from an earlier run or row remain. "dri" itself is made only when the row says it exists.
  explicit FakeDeviceFolder(const DeviceFolderCase& row)
      : root_(fs::temp_directory_path() / ("fw-dri-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (!row.folder_exists) return;
    fs::create_directory(folder());
    for (const auto& [name, kind] : row.entries) {
      fs::path entry = folder() / name;
      switch (kind) {
        case Entry::LinkToCharacterDevice:
          // /dev/null is a character device open to all, so the link passes as a usable render
          // node.
          fs::create_symlink("/dev/null", entry);
          break;
        case Entry::RegularFile:
          std::ofstream(entry) << "not a device";
          break;
        case Entry::DanglingLink:
          // The target root_/gone is never created, so the link dangles.
          fs::create_symlink(root_ / "gone", entry);
          break;
        case Entry::Folder:
          fs::create_directory(entry);
          break;
      }
    }
  }
  ~FakeDeviceFolder() { fs::remove_all(root_); }
  FakeDeviceFolder(const FakeDeviceFolder&) = delete;
  FakeDeviceFolder& operator=(const FakeDeviceFolder&) = delete;

  fs::path folder() const { return root_ / "dri"; }

 private:
  fs::path root_;
};

TEST(Compositing, follows_the_render_nodes_of_the_device_folder_and_the_variable) {
  for (const DeviceFolderCase& row : kCases) {
    SCOPED_TRACE(row.name);
    FakeDeviceFolder devices(row);
    // Each row builds and removes its own folder at the same path before the next row starts.
    EXPECT_EQ(compositing_for(devices.folder(), row.disable_compositing), row.expected);
  }
}

// The engine's variable as the process had it, put back after each case.
class SavedVariable {
 public:
  // Keeps the variable's value, or that it was unset, as found when the guard is made.
  SavedVariable() {
    if (const char* value = std::getenv(kDisableCompositingVariable)) saved_ = value;
  }
  // Puts the saved value back, or unsets the variable if it was unset, even when a check in the
  // case failed.
  ~SavedVariable() { set(saved_ ? saved_->c_str() : nullptr); }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

  static void set(const char* value) {
    if (value == nullptr) {
      ::unsetenv(kDisableCompositingVariable);
    } else {
      ::setenv(kDisableCompositingVariable, value, 1);
    }
  }
  static std::optional<std::string> get() {
    const char* value = std::getenv(kDisableCompositingVariable);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  std::optional<std::string> saved_;
};

struct ExportCase {
  const char* name;
  Compositing choice;
  const char* before;  // null: unset
  bool exported;
  const char* after;
};

// Only Never with the variable unset is exported, as "1". A value the user set is left as it is
// and the call returns false. EngineDefault never sets the variable.
TEST(Compositing, never_is_told_to_the_engine_unless_the_user_set_the_variable) {
  const ExportCase cases[] = {
      {"never, unset", Compositing::Never, nullptr, true, "1"},
      {"never, the user's 1", Compositing::Never, "1", false, "1"},
      {"never, the user's 0", Compositing::Never, "0", false, "0"},
      {"engine default, unset", Compositing::EngineDefault, nullptr, false, nullptr},
  };
  for (const ExportCase& row : cases) {
    SCOPED_TRACE(row.name);
    SavedVariable saved;
    SavedVariable::set(row.before);
    EXPECT_EQ(export_compositing_choice(row.choice), row.exported);
    EXPECT_EQ(SavedVariable::get(),
              row.after != nullptr ? std::optional<std::string>(row.after) : std::nullopt);
  }
}

TEST(Compositing, programs_started_for_the_user_do_not_inherit_the_programs_own_choice) {
  SavedVariable saved;
  SavedVariable::set(nullptr);
  ASSERT_TRUE(export_compositing_choice(Compositing::Never));

  // The launch context is made after the program exported "1" itself. The environment it gives
  // must lack the variable but keep the rest, such as PATH.
  GAppLaunchContext* launch = launch_context_for_others(true);
  ASSERT_NE(launch, nullptr);
  gchar** environment = g_app_launch_context_get_environment(launch);
  EXPECT_EQ(g_environ_getenv(environment, kDisableCompositingVariable), nullptr);
  EXPECT_NE(g_environ_getenv(environment, "PATH"), nullptr) << "the rest is passed on";
  g_strfreev(environment);
  g_object_unref(launch);

  // The user's own setting reaches them as GIO passes it, untouched.
  EXPECT_EQ(launch_context_for_others(false), nullptr);
}

}  // namespace
}  // namespace fw::gtk
