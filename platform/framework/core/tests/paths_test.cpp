// The path service: folders from the environment, read at every call.

#include "platform/framework/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

namespace fs = std::filesystem;

// Sets variables for one test and puts the old values back afterwards.
class Environment {
 public:
  // Saves only the value a variable had before its first change through this object, so setting it
  // again does not overwrite the original. A null value unsets the variable.
  void set(const char* name, const char* value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts each touched variable back, or unsets it if it was unset before.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // Original value per variable name; nullopt means it was not set.
  std::map<std::string, std::optional<std::string>> saved_;
};

class PathsTest : public AppTest {
 protected:
  // The scratch folder name holds the process id and the test name, so parallel runs do not share
  // it. It is removed first in case an earlier run left it behind. Its config subfolder is where
  // user-dirs.dirs is written.
  void SetUp() override {
    start();
    scratch = fs::temp_directory_path() /
              ("paths_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch);
    fs::create_directories(scratch / "config");
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Turns a failed lookup into "error", so table rows can compare failures as text.
  std::string text(const Result<fs::path>& path) { return path ? path->string() : "error"; }

  fs::path scratch;
};

// XDG folders count only when absolute and not empty; otherwise the app's folder sits under
// HOME/.config and HOME/.local/share. An unset or empty HOME is an error. The download folder
// comes from XDG_DOWNLOAD_DIR in user-dirs.dirs, with $HOME expanded. A relative value falls back
// to HOME/Downloads, and $HOME with no HOME set is an error.
TEST_F(PathsTest, folders_by_environment) {
  struct Row {
    const char* name;
    const char* config_home;  // nullptr: unset; "config": the scratch folder's config
    const char* data_home;
    const char* home;
    const char* user_dirs;  // content of user-dirs.dirs in the config folder, or nullptr
    std::string settings;
    std::string data;
    std::string downloads;
  };
  std::string config = (scratch / "config").string();
  const Row rows[] = {
      {"home only", nullptr, nullptr, "/home/u", nullptr, "/home/u/.config/de.brindlemoor.desktop",
       "/home/u/.local/share/de.brindlemoor.desktop", "/home/u/Downloads"},
      {"absolute XDG folders win", "config", "/data", "/home/u", nullptr,
       config + "/de.brindlemoor.desktop", "/data/de.brindlemoor.desktop", "/home/u/Downloads"},
      {"relative XDG folders are ignored", "rel/config", "rel/data", "/home/u", nullptr,
       "/home/u/.config/de.brindlemoor.desktop", "/home/u/.local/share/de.brindlemoor.desktop",
       "/home/u/Downloads"},
      {"empty XDG folders are ignored", "", "", "/home/u", nullptr,
       "/home/u/.config/de.brindlemoor.desktop", "/home/u/.local/share/de.brindlemoor.desktop",
       "/home/u/Downloads"},
      {"nothing set", nullptr, nullptr, nullptr, nullptr, "error", "error", "error"},
      {"empty home", nullptr, nullptr, "", nullptr, "error", "error", "error"},
      {"download folder under home", "config", nullptr, "/home/u",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n",
       config + "/de.brindlemoor.desktop", "/home/u/.local/share/de.brindlemoor.desktop",
       "/home/u/Herunterladen"},
      {"absolute download folder without home", "config", "/data", nullptr,
       "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n", config + "/de.brindlemoor.desktop",
       "/data/de.brindlemoor.desktop", "/srv/downloads"},
      {"relative download folder falls back", "config", nullptr, "/home/u",
       "XDG_DOWNLOAD_DIR=\"Downloads2\"\n", config + "/de.brindlemoor.desktop",
       "/home/u/.local/share/de.brindlemoor.desktop", "/home/u/Downloads"},
      {"download folder needing an unset home", "config", "/data", nullptr,
       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", config + "/de.brindlemoor.desktop",
       "/data/de.brindlemoor.desktop", "error"},
      {"download folder that is home itself", "config", nullptr, "/home/u",
       "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", config + "/de.brindlemoor.desktop",
       "/home/u/.local/share/de.brindlemoor.desktop", "/home/u"},
  };
  // Every row gets its own Environment, restored at the end of the row. The service reads the
  // environment at each call, so no rebuild is needed between rows.
  for (const Row& row : rows) {
    Environment environment;
    // The "config" marker is replaced by the real scratch config path. Other values are passed as
    // written, and a nullptr unsets the variable.
    std::string config_home =
        row.config_home && std::string(row.config_home) == "config" ? config : "";
    environment.set("XDG_CONFIG_HOME", row.config_home == nullptr ? nullptr
                                       : config_home.empty()      ? row.config_home
                                                                  : config_home.c_str());
    environment.set("XDG_DATA_HOME", row.data_home);
    environment.set("HOME", row.home);
    // The file is removed first, so one row's user-dirs.dirs never leaks into the next.
    fs::remove(scratch / "config" / "user-dirs.dirs");
    if (row.user_dirs) std::ofstream(scratch / "config" / "user-dirs.dirs") << row.user_dirs;

    const PathService& paths = path_service(handle());
    EXPECT_EQ(text(app_settings_dir(paths)), row.settings) << row.name;
    EXPECT_EQ(text(app_data_dir(paths)), row.data) << row.name;
    // In the "$HOME/" row the trailing slash is gone, giving exactly "/home/u".
    EXPECT_EQ(text(downloads_folder(paths)), row.downloads) << row.name;
  }
}

// Cache and state use XDG_CACHE_HOME and XDG_STATE_HOME when absolute. Otherwise they fall back to
// HOME/.cache and HOME/.local/state, and to an error when HOME is unset too.
TEST_F(PathsTest, cache_and_state_folders_follow_their_variables_else_home) {
  struct Row {
    const char* name;
    const char* cache_home;
    const char* state_home;
    const char* home;
    std::string cache;
    std::string state;
  };
  const Row rows[] = {
      {"absolute homes", "/var/cache/u", "/var/state/u", "/home/u",
       "/var/cache/u/de.brindlemoor.desktop", "/var/state/u/de.brindlemoor.desktop"},
      {"relative homes are ignored", "cache", "state", "/home/u",
       "/home/u/.cache/de.brindlemoor.desktop", "/home/u/.local/state/de.brindlemoor.desktop"},
      {"nothing set", nullptr, nullptr, nullptr, "error", "error"},
  };
  for (const Row& row : rows) {
    Environment environment;
    environment.set("XDG_CACHE_HOME", row.cache_home);
    environment.set("XDG_STATE_HOME", row.state_home);
    environment.set("HOME", row.home);
    EXPECT_EQ(text(app_cache_dir(path_service(handle()))), row.cache) << row.name;
    EXPECT_EQ(text(app_state_dir(path_service(handle()))), row.state) << row.name;
  }
}

// With neither XDG_CONFIG_HOME nor HOME set, the failure carries ErrorKind::Path.
TEST_F(PathsTest, error_is_a_path_error) {
  Environment environment;
  environment.set("XDG_CONFIG_HOME", nullptr);
  environment.set("HOME", nullptr);
  auto settings = app_settings_dir(path_service(handle()));
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error().kind, ErrorKind::Path);
}

}  // namespace
}  // namespace fw::testing
