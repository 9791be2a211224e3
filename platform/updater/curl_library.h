#pragma once

// libcurl, loaded when the first transfer needs it rather than when the program starts. Linked
// in, libcurl and the libraries it stands on (two TLS stacks, LDAP, SSH, Kerberos, PSL, nghttp2)
// are loaded, relocated and partly initialised before the program's main runs: some 15 ms and
// 1 MiB on every start, while the first update check comes 5 s later.
//
// Threading: any thread; the first call loads and initialises the library (curl_global_init) under
// a once-flag, so that no transfer runs before that is done.

#include <curl/curl.h>

namespace updater {

// The functions of libcurl that the HTTP client calls.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library, loaded and initialised; null when it cannot be loaded (then no transfer can start).
// It stays loaded for the life of the process.
const CurlLibrary* curl_library();

}  // namespace updater
