// What the program keeps of the user's sites between runs, started as a user starts it: cookies
// with an expiry survive the program's end by Ctrl+Q and by SIGTERM (the end of a desktop session),
// cookies without one end with the program, and the engine's data and cache lie in their own
// folders that no other user can enter.

#include <atomic>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/pointer_click.h"
#include "shell/config/app_config.h"
#include "shell/tests/engine_processes.h"
#include "shell/tests/program_process.h"
#include "shell/tests/site_server.h"

namespace brindlemoor::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// A site that gives each page a cookie of the server's that scripts cannot read, with a day's
// expiry, and one without an expiry; the page's script gives itself a cookie with a day's expiry.
// Each value is the number of the program's start, which the test sets. The page then reports the
// cookies its script saw before setting its own ("/seen?start=<n>&…").
class CookieSite {
 public:
  CookieSite()
      : server_([this](const SiteRequest& request) -> SiteAnswer {
          const std::string n = std::to_string(start_.load());
          if (request.path != "/") return {.content_type = "text/plain"};
          return {.headers = {{"Set-Cookie", "server=" + n + "; Max-Age=86400; HttpOnly; Path=/"},
                              {"Set-Cookie", "plain=" + n + "; Path=/"}},
                  .body =
                      "<!doctype html><title>Kekse</title><script>"
                      "const before = document.cookie;"
                      "document.cookie = 'script=" +
                      n +
                      "; Max-Age=86400; Path=/';"
                      "fetch('/seen?start=" +
                      n + "&' + encodeURIComponent(before));</script>"};
        }) {}

  std::string address() const { return server_.origin() + "/"; }
  // What start `n` sent with its page and what its script saw; the test waits at most 60 s.
  struct Visit {
    std::string sent;  // the page request's Cookie header
    std::string seen;  // document.cookie, percent-encoded
  };
  std::optional<Visit> visit_of(int n) {
    start_ = n;
    const std::size_t from = server_.requests().size();
    const std::string mark = "/seen?start=" + std::to_string(n) + "&";
    auto seen = server_.wait_for(
        [&](const SiteRequest& request) { return request.target.starts_with(mark); }, 60s);
    if (!seen) return std::nullopt;
    Visit visit{.seen = seen->target};
    const auto requests = server_.requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
      if (requests[i].path == "/" && requests[i].headers.contains("cookie")) {
        visit.sent = requests[i].headers.at("cookie");
      }
    }
    return visit;
  }

 private:
  std::atomic<int> start_{0};
  SiteServer server_;
};

// The folders of one user: the store with one instance of the site, the XDG data and cache homes
// and the download folder, all fresh below the test's temporary folder.
struct UserFolders {
  std::filesystem::path base;
  std::filesystem::path config;
  std::filesystem::path data_home;
  std::filesystem::path cache_home;
  std::filesystem::path config_home;
  std::filesystem::path downloads;

  explicit UserFolders(const std::string& site_address) {
    std::string pattern = (std::filesystem::temp_directory_path() / "user-XXXXXX").string();
    base = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
    config = base / "config";
    data_home = base / "data";
    cache_home = base / "cache";
    config_home = base / "xdg-config";
    downloads = base / "Downloads";
    std::filesystem::create_directories(config);
    std::ofstream(config / "instances.json")
        << "{\"instances\": [{\"id\": \"i1a2b3c4d\", \"name\": \"Site\", \"address\": \""
        << site_address << "\"}], \"active\": \"i1a2b3c4d\"}";
    std::filesystem::create_directories(config_home);
    std::filesystem::create_directories(downloads);
    std::ofstream(config_home / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
  }
  ProgramStart start() const {
    return {.environment = {{"BRINDLEMOOR_CONFIG_DIR", config.string()},
                            {"XDG_DATA_HOME", data_home.string()},
                            {"XDG_CACHE_HOME", cache_home.string()},
                            {"XDG_CONFIG_HOME", config_home.string()}}};
  }
  std::filesystem::path data() const { return data_home / std::string(kIdentifier); }
  std::filesystem::path cache() const { return cache_home / std::string(kIdentifier); }
};

bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  if (!(stat >> pid_field >> name >> state)) return true;
  return state == "Z";
}

// Ends the program as `how` says and waits until it and the engine's network process have ended.
enum class Ending { CtrlQ, Sigterm };
void end_program(ProgramProcess& program, Ending how) {
  const std::vector<pid_t> network = network_processes_below(program.pid());
  if (how == Ending::CtrlQ) {
    // A click into the page (below anything a test page links) gives the window the keyboard.
    ASSERT_TRUE(fw::gtk::testing::click_in_window("Brindlemoor", 400, 300));
    fw::gtk::testing::type_ctrl_key('q');
    ASSERT_EQ(program.exit_code_within(30s), 0) << program.standard_error();
  } else {
    program.stop();
  }
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (pid_t pid : network) {
    while (!process_ended(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
  }
}

TEST(UserData, cookies_with_an_expiry_survive_ctrl_q_and_sigterm_and_others_end_with_the_program) {
  CookieSite site;
  UserFolders user(site.address());
  {
    ProgramProcess first(user.start());
    auto visit = site.visit_of(1);
    ASSERT_TRUE(visit) << first.standard_error();
    EXPECT_EQ(visit->sent, "");
    ASSERT_NO_FATAL_FAILURE(end_program(first, Ending::CtrlQ));
  }
  struct Row {
    const char* after;
    int start;
    Ending ending;
  };
  for (const Row& row : {Row{"Ctrl+Q", 2, Ending::Sigterm}, Row{"SIGTERM", 3, Ending::CtrlQ}}) {
    ProgramProcess program(user.start());
    auto visit = site.visit_of(row.start);
    ASSERT_TRUE(visit) << row.after << "\n" << program.standard_error();
    const std::string before = std::to_string(row.start - 1);
    // The server's and the script's cookies of the run before; not the one without an expiry.
    EXPECT_THAT(visit->sent, AllOf(HasSubstr("server=" + before), HasSubstr("script=" + before),
                                   Not(HasSubstr("plain="))))
        << row.after;
    // The script sees its own, not the server's.
    EXPECT_THAT(visit->seen, AllOf(HasSubstr("script%3D" + before), Not(HasSubstr("server"))))
        << row.after;
    ASSERT_NO_FATAL_FAILURE(end_program(program, row.ending));
  }
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(UserData, engine_data_and_cache_lie_in_their_own_private_folders) {
  CookieSite site;
  UserFolders user(site.address());
  // An earlier version made the data folder open to all.
  std::filesystem::create_directories(user.data() / "storage");
  std::filesystem::permissions(user.data(), std::filesystem::perms(0755));
  {
    ProgramProcess program(user.start());
    ASSERT_TRUE(site.visit_of(1)) << program.standard_error();
    ASSERT_NO_FATAL_FAILURE(end_program(program, Ending::CtrlQ));
  }
  // Each folder is the user's alone, so what the engine wrote inside (0644 files, 0755 folders
  // under the usual umask) is out of other users' reach.
  for (const std::filesystem::path& folder : {user.data(), user.cache()}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    EXPECT_EQ(info.st_uid, ::geteuid()) << folder;
  }
  EXPECT_EQ(mode_of(user.cache_home), 0700u) << "a base folder the program made";
  // Cookies in the data folder, the engine's cache in the cache folder and nowhere else.
  EXPECT_TRUE(std::filesystem::is_regular_file(user.data() / "cookies.sqlite"));
  EXPECT_FALSE(std::filesystem::is_empty(user.cache()));
  EXPECT_FALSE(std::filesystem::exists(user.data() / "cache"));
  EXPECT_TRUE(std::filesystem::is_directory(user.data() / "storage"));
}

// The engine's network process clears away a download that its program left running: it stops
// when the program has gone, however the program ended.
TEST(UserData, download_running_when_the_program_ends_leaves_nothing_in_downloads) {
  // A link across the top of the page, to a file whose server sends a part and then waits.
  SiteServer site([](const SiteRequest& request) -> SiteAnswer {
    if (request.path == "/") {
      return {.body =
                  "<!doctype html><title>Lang</title><a href='/lang' style='position: fixed; "
                  "left: 0; right: 0; top: 0; height: 150px'>lang</a>"};
    }
    if (request.path != "/lang") return {.content_type = "text/plain"};
    return {.content_type = "application/octet-stream",
            .headers = {{"Content-Disposition", "attachment; filename=\"vertrag.pdf\""}},
            .body = std::string(1024 * 1024, 'v'),
            .cut = SiteAnswer::Cut::WhenClientLeaves,
            .cut_after = 64 * 1024};
  });
  struct Row {
    const char* name;
    Ending ending;
  };
  for (const Row& row : {Row{"Ctrl+Q", Ending::CtrlQ}, Row{"SIGTERM", Ending::Sigterm}}) {
    UserFolders user(site.origin() + "/");
    ProgramProcess program(user.start());
    const auto downloading = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(user.downloads)) {
        if (entry.is_regular_file() && entry.file_size() >= 64 * 1024) return true;
      }
      return false;
    };
    // A click into the page once it is shown; the engine then has the part sent so far in a file.
    const std::size_t asked_before = site.requests().size();
    bool asked = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!asked && std::chrono::steady_clock::now() < deadline) {
      (void)fw::gtk::testing::click_in_window("Brindlemoor", 400, 100);  // once it is there
      std::this_thread::sleep_for(200ms);
      const auto requests = site.requests();
      for (std::size_t i = asked_before; i < requests.size(); ++i) {
        asked = asked || requests[i].path == "/lang";
      }
    }
    ASSERT_TRUE(asked) << row.name << "\n" << program.standard_error();
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!downloading() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(downloading()) << row.name;
    ASSERT_NO_FATAL_FAILURE(end_program(program, row.ending)) << row.name;
    EXPECT_TRUE(std::filesystem::is_empty(user.downloads)) << row.name;
  }
}

}  // namespace
}  // namespace brindlemoor::testing
