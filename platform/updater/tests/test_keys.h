#pragma once

// Throwaway minisign key pairs and hand-made public-key texts for the updater's tests.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

namespace updater::testing {

inline std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// A key pair made by the minisign tool in a temporary folder; the secret key is deleted at once.
struct ThrowawayKey {
  std::string public_key_file;  // the file's text
  std::string key_id_hex;       // as the comment line prints it
};

inline ThrowawayKey make_throwaway_key() {
  char pattern[] = "/tmp/updater-key-XXXXXX";
  const char* dir = mkdtemp(pattern);
  EXPECT_NE(dir, nullptr);
  const std::string folder = dir ? dir : "/tmp";
  const std::string command =
      "minisign -G -W -p '" + folder + "/key.pub' -s '" + folder + "/key.sec' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "minisign must be installed";
  std::ifstream in(folder + "/key.pub", std::ios::binary);
  ThrowawayKey key;
  key.public_key_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  const std::string_view prefix = "untrusted comment: minisign public key ";
  const std::size_t start = key.public_key_file.find(prefix);
  EXPECT_EQ(start, 0u) << key.public_key_file;
  // The tool prints the key id without leading zeros.
  const std::size_t id_end = key.public_key_file.find('\n', prefix.size());
  key.key_id_hex = key.public_key_file.substr(prefix.size(), id_end - prefix.size());
  return key;
}

// The base64 text of a public-key file whose key line holds `key_line_bytes`.
inline std::string encoded_key_file(std::string_view key_line_bytes,
                                    std::string_view comment = "untrusted comment: test key\n") {
  return base64(std::string(comment) + base64(key_line_bytes) + "\n");
}

// 42 bytes of a valid key line: "Ed", key id 1..8, key 101..132.
inline std::string valid_key_line() {
  std::string bytes = "Ed";
  for (int i = 1; i <= 8; ++i) bytes += static_cast<char>(i);
  for (int i = 101; i <= 132; ++i) bytes += static_cast<char>(i);
  return bytes;
}

}  // namespace updater::testing
