#pragma once

// A throwaway minisign key pair that can sign, made with the minisign tool in a temporary folder
// that lives as long as the object.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/updater/minisign_key.h"
#include "platform/updater/tests/test_keys.h"

namespace updater::testing {

enum class SignatureForm { Prehashed, Legacy };

class SigningKey {
 public:
  SigningKey() {
    char pattern[] = "/tmp/updater-sign-XXXXXX";
    const char* dir = mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    folder_ = dir ? dir : "/tmp";
    run("minisign -G -W -p '" + (folder_ / "key.pub").string() + "' -s '" +
        (folder_ / "key.sec").string() + "'");
    public_key_file_ = read(folder_ / "key.pub");
  }
  ~SigningKey() { std::filesystem::remove_all(folder_); }
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // The base64 text of the public-key file, as the updater's settings hold it.
  std::string pubkey() const { return base64(public_key_file_); }
  MinisignPublicKey public_key() const { return *parse_minisign_public_key(pubkey()); }

  // The signature file for `data`, in base64 as a manifest carries it.
  std::string sign(std::string_view data, SignatureForm form = SignatureForm::Prehashed,
                   std::string_view trusted_comment = "timestamp:1 file:package") const {
    return base64(sign_file_text(data, form, trusted_comment));
  }

  // The signature file's own text.
  std::string sign_file_text(std::string_view data, SignatureForm form,
                             std::string_view trusted_comment) const {
    const std::filesystem::path input = folder_ / "package";
    std::ofstream(input, std::ios::binary) << data;
    run(std::string("minisign -S ") + (form == SignatureForm::Legacy ? "-l " : "") + "-s '" +
        (folder_ / "key.sec").string() + "' -t '" + std::string(trusted_comment) + "' -m '" +
        input.string() + "' -x '" + (folder_ / "package.minisig").string() + "'");
    return read(folder_ / "package.minisig");
  }

 private:
  static void run(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1 </dev/null").c_str()), 0)
        << "minisign must be installed: " << command;
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder_;
  std::string public_key_file_;
};

}  // namespace updater::testing
