/*
 * Runs the Python HTTPS server as a child process for as long as the object lives, serving files
 * that put() writes into a docroot inside a fresh temporary folder. The constructor makes a key
 * and a certificate with openssl, then start() spawns the server and reads its port from the
 * server's first line of output. url() is built from that port. requests() reads back the server's
 * JSON-lines log. The destructor stops and reaps the child, then deletes the folder.
 */
#pragma once

// A local HTTPS server for tests (https_server.py beside this file) with a self-signed
// certificate for 127.0.0.1, made with the openssl tool. The certificate is trusted only by
// clients that are given its file. Lives as long as the object; the folder goes with it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace updater::testing {

class LocalHttpsServer {
 public:
  LocalHttpsServer() {
    char pattern[] = "/tmp/updater-https-XXXXXX";
    folder_ = mkdtemp(pattern) ? pattern : "/tmp";
    std::filesystem::create_directory(docroot());
    const std::string make_certificate =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (folder_ / "key.pem").string() + "' -out '" + certificate() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(make_certificate.c_str()), 0) << "openssl must be installed";
    // A fatal assertion inside start() only returns from start(), so a failed launch leaves port_
    // at 0 and the test carries on with the failure recorded.
    start();
  }
  ~LocalHttpsServer() {
    // pid_ stays -1 when the spawn failed, so no signal is sent and no wait is made then.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(folder_);
  }
  LocalHttpsServer(const LocalHttpsServer&) = delete;
  LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::string certificate() const { return (folder_ / "cert.pem").string(); }
  // Serves `content` at `path` from now on.
  void put(std::string_view path, std::string_view content) const {
    // relative_path() drops the leading "/", so "/installer" becomes docroot/installer; an
    // absolute right-hand side would replace the docroot instead.
    std::ofstream(docroot() / std::filesystem::path(path).relative_path(), std::ios::binary)
        << content;
  }
  // Every request so far: {"path", "headers"}.
  std::vector<nlohmann::json> requests() const {
    std::ifstream in(folder_ / "log.jsonl");
    std::vector<nlohmann::json> out;
    // Each log line is parsed as one JSON object; a line that is not valid JSON makes parse throw.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

 private:
  std::filesystem::path docroot() const { return folder_ / "docroot"; }

  void start() {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child closes the read end,
    // so only the parent reads from it.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string script = std::string(BM_SOURCE_ROOT) + "platform/updater/tests/https_server.py";
    std::string key = (folder_ / "key.pem").string();
    std::string cert = certificate();
    std::string root = docroot().string();
    std::string log = (folder_ / "log.jsonl").string();
    std::string python = "python3";
    std::vector<char*> argv = {python.data(), script.data(), cert.data(), key.data(),
                               root.data(),   log.data(),    nullptr};
    const int failed = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ASSERT_EQ(failed, 0) << "python3 must be installed";
    FILE* out = ::fdopen(pipe_fds[0], "r");
    char line[32] = {};
    // The parent closed its write end above, so if the server exits before printing, fgets sees
    // end of file and returns null instead of blocking forever.
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr) << "the test server did not start";
    std::fclose(out);
    // atoi gives 0 for a line that does not start with digits, and the next check turns that into
    // a failure.
    port_ = std::atoi(line);
    ASSERT_GT(port_, 0);
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace updater::testing
