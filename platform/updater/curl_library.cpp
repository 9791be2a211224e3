/*
 * Loads libcurl at run time with dlopen, resolves each function the client calls and runs
 * curl_global_init once; a missing library, a missing function or a failed initialisation leaves
 * no library and the handle is closed again.
 */
#include "platform/updater/curl_library.h"

#include <optional>

#include <dlfcn.h>

namespace updater {
namespace {

// The file name of libcurl's ABI 4, the one the headers describe.
constexpr const char* kLibcurl = "libcurl.so.4";

template <class Function>
bool resolve(void* library, const char* name, Function& function) {
  // dlsym gives null for a missing name, so the && chain in load stops at the first one absent.
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

std::optional<CurlLibrary> load() {
  // RTLD_NOW resolves everything while loading, so a missing dependency fails here rather than
  // during a transfer; RTLD_LOCAL keeps its symbols from later libraries.
  void* library = ::dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  CurlLibrary curl{};
  decltype(&curl_global_init) global_init = nullptr;
  bool complete = resolve(library, "curl_global_init", global_init) &&
                  resolve(library, "curl_easy_init", curl.easy_init) &&
                  resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                  resolve(library, "curl_easy_reset", curl.easy_reset) &&
                  resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
                  resolve(library, "curl_easy_perform", curl.easy_perform) &&
                  resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                  resolve(library, "curl_slist_append", curl.slist_append) &&
                  resolve(library, "curl_slist_free_all", curl.slist_free_all);
  if (!complete || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    ::dlclose(library);
    return std::nullopt;
  }
  return curl;
}

}  // namespace

const CurlLibrary* curl_library() {
  // A function-local static is initialised once even with concurrent first calls; a failed load is
  // remembered and never retried.
  static const std::optional<CurlLibrary> loaded = load();
  return loaded ? &*loaded : nullptr;
}

}  // namespace updater
