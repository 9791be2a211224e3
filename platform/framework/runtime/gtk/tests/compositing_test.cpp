// The engine composites on the GPU only where the machine has a render node this user may use,
// and WEBKIT_DISABLE_COMPOSITING_MODE still turns compositing off. Fake device folders stand in
// for /dev/dri: a link to /dev/null is a character device that anyone may read and write. (The
// engine settings made from the choice are tested with the runtime, which needs a display.)

#include "platform/framework/runtime/gtk/compositing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace fw::gtk {
namespace {

namespace fs = std::filesystem;

enum class Entry { LinkToCharacterDevice, RegularFile, DanglingLink, Folder };

struct DeviceFolderCase {
  const char* name;
  bool folder_exists;
  std::vector<std::pair<std::string, Entry>> entries;
  const char* disable_compositing;  // WEBKIT_DISABLE_COMPOSITING_MODE; null: unset
  Compositing expected;
};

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
          fs::create_symlink("/dev/null", entry);
          break;
        case Entry::RegularFile:
          std::ofstream(entry) << "not a device";
          break;
        case Entry::DanglingLink:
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
    EXPECT_EQ(compositing_for(devices.folder(), row.disable_compositing), row.expected);
  }
}

}  // namespace
}  // namespace fw::gtk
