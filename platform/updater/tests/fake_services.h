#pragma once

// Stand-ins for the updater's services in tests: an HTTP client that answers from a table and
// records every request, and a process control that records what an installation would have
// started and ends "the process" by throwing ProcessEnded.

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/updater/http_client.h"
#include "platform/updater/process_control.h"
#include "platform/updater/updater_services.h"

namespace updater::testing {

// The answer for one address: a response, or a failure of the client.
struct FakeAnswer {
  long status = 200;
  std::string body;
  std::optional<HttpError::Kind> failure;  // set: the request fails with this kind
  std::string response_url;                // empty: the request's own address
};

class FakeHttp {
 public:
  void answer(std::string url, FakeAnswer answer) {
    std::lock_guard hold(mutex_);
    answers_[std::move(url)] = std::move(answer);
  }
  void refuse_to_build() {
    std::lock_guard hold(mutex_);
    refuse_build_ = true;
  }
  // Requests for the address wait (as a slow download does) until it is let go; a request that
  // already waits goes on then.
  void hold(const std::string& url) {
    std::lock_guard hold(mutex_);
    held_.insert(url);
  }
  void let_go(const std::string& url) {
    {
      std::lock_guard hold(mutex_);
      held_.erase(url);
    }
    released_.notify_all();
  }
  // How many requests wait on held addresses now.
  std::size_t waiting() const {
    std::lock_guard hold(mutex_);
    return waiting_;
  }

  std::vector<HttpRequest> requests() const {
    std::lock_guard hold(mutex_);
    return requests_;
  }
  std::vector<std::string> requested_urls() const {
    std::vector<std::string> urls;
    for (const HttpRequest& request : requests()) urls.push_back(request.url);
    return urls;
  }

  HttpClientFactory factory() {
    return [this]() -> base::Result<std::unique_ptr<HttpClient>, HttpError> {
      std::lock_guard hold(mutex_);
      if (refuse_build_) return base::unexpected(HttpError{HttpError::Kind::Builder, ""});
      return std::unique_ptr<HttpClient>(std::make_unique<Client>(*this));
    };
  }

 private:
  class Client final : public HttpClient {
   public:
    explicit Client(FakeHttp& owner) : owner_(owner) {}
    base::Result<HttpResponse, HttpError> get(const HttpRequest& request) override {
      return owner_.handle(request);
    }

   private:
    FakeHttp& owner_;
  };

  base::Result<HttpResponse, HttpError> handle(const HttpRequest& request) {
    FakeAnswer answer;
    {
      std::unique_lock hold(mutex_);
      requests_.push_back(request);
      ++waiting_;
      released_.wait(hold, [&] { return !held_.contains(request.url); });
      --waiting_;
      const auto found = answers_.find(request.url);
      // An address nobody set up cannot be reached.
      if (found == answers_.end()) {
        return base::unexpected(HttpError{HttpError::Kind::Send, request.url});
      }
      answer = found->second;
    }
    const std::string where = answer.response_url.empty() ? request.url : answer.response_url;
    if (answer.failure) return base::unexpected(HttpError{*answer.failure, where});
    const bool success = answer.status >= 200 && answer.status <= 299;
    if (!success) return HttpResponse{answer.status, where, std::string()};
    // As the real client: the limit first, then the body kept or handed on.
    if (answer.body.size() > request.max_body_bytes) {
      return base::unexpected(HttpError{HttpError::Kind::TooLarge, where});
    }
    if (!request.body_sink) return HttpResponse{answer.status, where, answer.body};
    if (!answer.body.empty() &&
        !request.body_sink(std::span(reinterpret_cast<const std::uint8_t*>(answer.body.data()),
                                     answer.body.size()))) {
      return base::unexpected(HttpError{HttpError::Kind::Body, where});
    }
    return HttpResponse{answer.status, where, std::string()};
  }

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, FakeAnswer> answers_;
  std::set<std::string> held_;
  std::size_t waiting_ = 0;
  std::vector<HttpRequest> requests_;
  bool refuse_build_ = false;
};

// Thrown by FakeProcess::end_process in place of the process's end.
struct ProcessEnded {
  int code = -1;
};

// What an installation started, captured at the moment it started.
struct StartedProgram {
  std::filesystem::path program;  // the name it was started under
  std::vector<std::string> arguments;
  std::string content;                   // the bytes of the file it was started from
  std::filesystem::perms file_mode{};    // that file's permission bits
  std::filesystem::perms folder_mode{};  // those of the folder its name lies in
  bool regular_file = false;
  bool read_only = false;  // the descriptor was open for reading only
};

class FakeProcess final : public ProcessControl {
 public:
  ~FakeProcess() override {
    for (const StartedProgram& started : started_) {
      std::error_code ignored;
      std::filesystem::remove_all(started.program.parent_path(), ignored);
    }
  }

  void refuse_start(std::string error) { start_error_ = std::move(error); }

  base::Result<void, std::string> start_detached(
      int program, std::string_view name, const std::vector<std::string>& arguments) override {
    std::lock_guard hold(mutex_);
    if (start_error_) return base::unexpected(*start_error_);
    StartedProgram started{std::filesystem::path(name), arguments};
    // What would run is the open file, whatever its name leads to by now.
    char piece[4096];
    for (off_t offset = 0;;) {
      const ssize_t got = ::pread(program, piece, sizeof piece, offset);
      if (got <= 0) break;
      started.content.append(piece, static_cast<std::size_t>(got));
      offset += got;
    }
    struct stat info {};
    if (::fstat(program, &info) == 0) {
      started.regular_file = S_ISREG(info.st_mode);
      started.file_mode = static_cast<std::filesystem::perms>(info.st_mode & 07777);
    }
    started.read_only = (::fcntl(program, F_GETFL) & O_ACCMODE) == O_RDONLY;
    started.folder_mode = std::filesystem::status(started.program.parent_path()).permissions();
    started_.push_back(std::move(started));
    return {};
  }

  [[noreturn]] void end_process(int code) override {
    {
      std::lock_guard hold(mutex_);
      end_codes_.push_back(code);
    }
    throw ProcessEnded{code};
  }

  std::vector<StartedProgram> started() const {
    std::lock_guard hold(mutex_);
    return started_;
  }
  std::vector<int> end_codes() const {
    std::lock_guard hold(mutex_);
    return end_codes_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> start_error_;
  std::vector<StartedProgram> started_;
  std::vector<int> end_codes_;
};

}  // namespace updater::testing
