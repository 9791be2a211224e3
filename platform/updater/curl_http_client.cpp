/*
 * Implements HttpClient on the libcurl loaded at run time, with one easy handle per client reused
 * by every request. Each get resets the handle, sets every option from the request and the
 * client's TransferLimits, runs the transfer while blocking, and then maps curl's code, the status
 * and the Transfer record onto a response or an HttpError kind. The write callback on_body decides
 * on its first call whether the body is read at all, enforces the size limit, and either collects
 * the body or streams it to the request's sink. The factory gives a Builder error when no handle
 * can be made.
 */
#include "platform/updater/curl_http_client.h"

#include "platform/updater/curl_library.h"

namespace updater {
namespace {

constexpr long kMaxRedirects = 10;

bool is_success(long status) { return status >= 200 && status <= 299; }

// What one transfer has seen so far; shared with curl's write callback.
struct Transfer {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  const HttpRequest* request = nullptr;
  std::string body;
  // Counts every accepted byte, kept in body or handed to the sink alike, so the size limit covers
  // both ways.
  std::size_t received = 0;
  bool body_started = false;  // a successful response's body began to arrive
  bool skipped = false;       // the status was not a success: the body was not read
  bool too_large = false;
};

// Body data comes with an element size of 1, so the third argument is the byte count and the
// second is ignored.
std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // Headers are complete when the first body chunk arrives, so the status read here is the final
  // one after redirects.
  if (!transfer.body_started) {
    long status = 0;
    transfer.curl->easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (!is_success(status)) {
      // Stop here: the answer is the status alone. Returning less than given ends the transfer.
      transfer.skipped = true;
      return 0;
    }
    transfer.body_started = true;
  }
  // The limit is checked before a byte is kept or handed on.
  if (size > transfer.request->max_body_bytes - transfer.received) {
    // received never exceeds max_body_bytes, so the subtraction cannot wrap: with a limit of 10, 8
    // received and a chunk of 3, 3 is more than 2 and the chunk is refused before any of it is
    // kept.
    transfer.too_large = true;
    return 0;
  }
  transfer.received += size;
  const auto& sink = transfer.request->body_sink;
  if (!sink) {
    transfer.body.append(data, size);
    return size;
  }
  // A sink returning false makes the callback return 0, which aborts the transfer; since
  // body_started is set, get reports it as a Body error.
  return sink(std::span(reinterpret_cast<const std::uint8_t*>(data), size)) ? size : 0;
}

const char* allowed_schemes(RedirectRule rule) {
  // Set both for the starting address and for redirect targets, so HttpsOnly also refuses a plain
  // http starting address.
  return rule == RedirectRule::HttpsOnly ? "https" : "http,https";
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(const CurlLibrary& curl, CURL* handle, CurlClientOptions options)
      : curl_(curl), handle_(handle), options_(std::move(options)) {}
  // The client owns the handle; copying is deleted so it is cleaned up exactly once.
  ~CurlHttpClient() override { curl_.easy_cleanup(handle_); }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  base::Result<HttpResponse, HttpError> get(const HttpRequest& request) override {
    // Resetting clears every option left by the previous request, among them the pointer to that
    // request's Transfer on the stack.
    curl_.easy_reset(handle_);
    Transfer transfer{&curl_, handle_, &request};
    // kUserAgent is a string_view, so a string gives the terminated text c_str needs, alive for
    // the whole transfer.
    const std::string user_agent(kUserAgent);
    const TransferLimits& limits = options_.limits;

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
      headers = curl_.slist_append(headers, (name + ": " + value).c_str());
    }
    curl_.easy_setopt(handle_, CURLOPT_URL, request.url.c_str());
    curl_.easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    curl_.easy_setopt(handle_, CURLOPT_HTTPHEADER, headers);
    curl_.easy_setopt(handle_, CURLOPT_USERAGENT, user_agent.c_str());
    curl_.easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, allowed_schemes(request.redirects));
    curl_.easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_.easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_.easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, allowed_schemes(request.redirects));
    // Other threads run beside this one: no signals for time-outs.
    curl_.easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    // 0 would mean no limit at all.
    curl_.easy_setopt(handle_, CURLOPT_TIMEOUT_MS,
                      static_cast<long>(std::max<std::int64_t>(request.time_limit.count(), 1)));
    curl_.easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    curl_.easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    curl_.easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME,
                      static_cast<long>(limits.low_speed_time.count()));
    curl_.easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_.easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    // With the test file set and no CA path, only that file's certificates are trusted.
    if (options_.ca_file_for_tests) {
      curl_.easy_setopt(handle_, CURLOPT_CAINFO, options_.ca_file_for_tests->c_str());
      curl_.easy_setopt(handle_, CURLOPT_CAPATH, nullptr);
    }
    curl_.easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &on_body);
    curl_.easy_setopt(handle_, CURLOPT_WRITEDATA, &transfer);

    const CURLcode code = curl_.easy_perform(handle_);
    // The header list must outlive the transfer, so it is freed only after easy_perform returns.
    curl_.slist_free_all(headers);

    long status = 0;
    curl_.easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    long redirects = 0;
    curl_.easy_getinfo(handle_, CURLINFO_REDIRECT_COUNT, &redirects);
    const std::string where = address_concerned(request, redirects);

    // 1. A status that is no success: answered without its body.
    if (transfer.skipped || (code == CURLE_OK && !is_success(status))) {
      return HttpResponse{status, where, std::string()};
    }
    // 2. A whole successful response.
    if (code == CURLE_OK) return HttpResponse{status, where, std::move(transfer.body)};
    // 3. The failures, by where they happened. A time limit is a send error wherever it struck.
    if (code == CURLE_OPERATION_TIMEDOUT) return failure(HttpError::Kind::Send, where);
    if (transfer.too_large) return failure(HttpError::Kind::TooLarge, where);
    if (transfer.body_started) return failure(HttpError::Kind::Body, where);
    if (code == CURLE_TOO_MANY_REDIRECTS) return failure(HttpError::Kind::Redirect, where);
    // The protocol refusal only counts as an insecure redirect after at least one redirect under
    // HttpsOnly; with no redirect it was the starting address, reported below as Builder.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0 &&
        request.redirects == RedirectRule::HttpsOnly) {
      return failure(HttpError::Kind::InsecureRedirect, where);
    }
    if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
      return failure(HttpError::Kind::Builder, where);
    }
    return failure(HttpError::Kind::Send, where);
  }

 private:
  static base::Unexpected<HttpError> failure(HttpError::Kind kind, const std::string& where) {
    return base::unexpected(HttpError{kind, where});
  }

  // The request's own address, or where the redirects led.
  std::string address_concerned(const HttpRequest& request, long redirects) {
    char* effective = nullptr;
    curl_.easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective);
    // Without a redirect the request's own text is kept rather than curl's effective address.
    return redirects > 0 && effective ? std::string(effective) : request.url;
  }

  const CurlLibrary& curl_;
  CURL* handle_;
  CurlClientOptions options_;
};

}  // namespace

HttpClientFactory curl_http_client_factory(CurlClientOptions options) {
  // The options are copied into the factory; every call makes a new client with its own handle
  // over the shared library.
  return [options = std::move(options)]() -> base::Result<std::unique_ptr<HttpClient>, HttpError> {
    const CurlLibrary* curl = curl_library();
    CURL* handle = curl != nullptr ? curl->easy_init() : nullptr;
    // The error carries an empty address because no request exists yet.
    if (!handle) return base::unexpected(HttpError{HttpError::Kind::Builder, ""});
    return std::unique_ptr<HttpClient>(std::make_unique<CurlHttpClient>(*curl, handle, options));
  };
}

}  // namespace updater
