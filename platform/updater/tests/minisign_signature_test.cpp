/*
 * Tests verify_minisign_signature on four-line signature files made by SigningKey in both the
 * prehashed and the legacy form. The four lines are an untrusted comment, a base64 signature line,
 * a trusted comment and a base64 global signature. line_of and with_line read or swap a single
 * line, so each case changes one thing. Any mismatch of data, key, signature or trusted comment
 * must give exactly "The signature verification failed". A wrongly shaped file must give "The
 * signature is malformed" together with a reason naming the part at fault.
 */
#include "platform/updater/minisign_signature.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/updater/base64.h"
#include "platform/updater/tests/signing_key.h"
#include "platform/updater/tests/test_keys.h"

namespace updater {
namespace {

using testing::SignatureForm;
using testing::SigningKey;

// The span views the text's bytes without copying, and its size counts every byte, including the
// NUL at the end of package_.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The signature file's text with one line replaced.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
  // Every output line ends in "\n", so a file without a final line end gains one. When find
  // returns npos, substr takes the rest and start jumps to the end, which stops the loop.
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; start < file.size(); ++i) {
    const std::size_t end = file.find('\n', start);
    out += (i == index ? line : file.substr(start, end - start)) + "\n";
    start = end == std::string::npos ? file.size() : end + 1;
  }
  return out;
}

// Skips `index` line ends, then returns the text up to the next "\n" or to the end, never
// including the line end.
std::string line_of(const std::string& file, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

class MinisignSignatureTest : public ::testing::Test {
 protected:
  // Both keys are made once and shared by every test in the suite, then deleted in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    key_ = new SigningKey();
    other_key_ = new SigningKey();
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_key_;
  }
  static SigningKey* key_;
  static SigningKey* other_key_;
  // The package ends in a zero byte, so a verifier that stopped at the first zero would check
  // other bytes than were signed.
  const std::string package_ = std::string("#!/bin/sh\necho installer\n") + std::string(1, '\0');
};
SigningKey* MinisignSignatureTest::key_ = nullptr;
SigningKey* MinisignSignatureTest::other_key_ = nullptr;

TEST_F(MinisignSignatureTest, signatures_made_by_the_tool_verify_in_both_forms) {
  for (const SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    SCOPED_TRACE(form == SignatureForm::Prehashed ? "prehashed" : "legacy");
    const std::string file = key_->sign_file_text(package_, form, "timestamp:1 file:package");
    // The tool writes "ED" for the hashed form and "Ed" for the legacy one.
    const auto line = decode_base64(line_of(file, 1));
    ASSERT_TRUE(line);
    EXPECT_EQ(std::string(line->begin(), line->begin() + 2),
              form == SignatureForm::Prehashed ? "ED" : "Ed");
    const auto verified =
        verify_minisign_signature(bytes_of(package_), testing::base64(file), key_->public_key());
    EXPECT_TRUE(verified) << verified.error().text;
  }
}

TEST_F(MinisignSignatureTest, mismatches_are_the_verification_failure_in_both_forms) {
  for (const SignatureForm form : {SignatureForm::Prehashed, SignatureForm::Legacy}) {
    const std::string file = key_->sign_file_text(package_, form, "timestamp:1 file:package");
    std::string flipped = package_;
    // Index 3 of "#!/bin" is 'b'; flipping its lowest bit makes it 'c'.
    flipped[3] = static_cast<char>(flipped[3] ^ 0x01);
    std::string flipped_signature_file = file;
    {
      auto line = *decode_base64(line_of(file, 1));
      // The line is 2 tag bytes, 8 key-id bytes and a 64-byte signature (74 in all, the malformed
      // test's reason). Byte 40 therefore lies inside the signature, and only the signature
      // changes.
      line[40] ^= 0x80;
      flipped_signature_file =
          with_line(file, 1, testing::base64(std::string(line.begin(), line.end())));
    }
    struct Row {
      const char* name;
      std::string data;
      std::string signature_file;
      MinisignPublicKey key;
    };
    const Row rows[] = {
        {"flipped_byte_in_the_data", flipped, file, key_->public_key()},
        {"longer_data", package_ + "x", file, key_->public_key()},
        {"another_key", package_, file, other_key_->public_key()},
        {"flipped_byte_in_the_signature", package_, flipped_signature_file, key_->public_key()},
        {"bad_trusted_comment", package_,
         with_line(file, 2, "trusted comment: timestamp:2 file:package"), key_->public_key()},
        {"trusted_comment_of_another_signature", package_,
         with_line(file, 3,
                   line_of(key_->sign_file_text(package_, form, "timestamp:9 file:other"), 3)),
         key_->public_key()},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) +
                   (form == SignatureForm::Prehashed ? " prehashed" : " legacy"));
      const auto verified = verify_minisign_signature(bytes_of(row.data),
                                                      testing::base64(row.signature_file), row.key);
      ASSERT_FALSE(verified);
      // Every mismatch yields the same text, so the message never says which part disagreed.
      EXPECT_EQ(verified.error().text, "The signature verification failed");
    }
  }
}

TEST_F(MinisignSignatureTest, another_key_with_the_same_key_id_still_fails_the_signature) {
  const std::string file = key_->sign_file_text(package_, SignatureForm::Prehashed, "c");
  MinisignPublicKey impostor = other_key_->public_key();
  // Carrying the real key's id, the impostor gets past any key-id comparison, so only the
  // signature check itself can refuse it.
  impostor.key_id = key_->public_key().key_id;
  const auto verified =
      verify_minisign_signature(bytes_of(package_), testing::base64(file), impostor);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, "The signature verification failed");
}

TEST_F(MinisignSignatureTest, malformed_signature_texts_are_refused_with_their_reason) {
  const std::string file = key_->sign_file_text(package_, SignatureForm::Prehashed, "c");
  auto signature_line = *decode_base64(line_of(file, 1));
  // 'x' makes the tag neither "ED" nor "Ed".
  signature_line[1] = 'x';
  const std::string wrong_algorithm = with_line(
      file, 1, testing::base64(std::string(signature_line.begin(), signature_line.end())));
  struct Row {
    const char* name;
    std::string encoded;
    const char* reason;
  };
  const Row rows[] = {
      {"empty", "", "four lines"},
      {"not_base64", "not base64!", "not base64 text"},
      {"file_not_encoded", file, "not base64 text"},
      {"three_lines", testing::base64(file.substr(0, file.rfind('\n', file.size() - 2) + 1)),
       "four lines"},
      {"five_lines", testing::base64(file + "more\n"), "four lines"},
      {"no_untrusted_comment", testing::base64(with_line(file, 0, "comment: x")),
       "untrusted comment"},
      {"no_trusted_comment", testing::base64(with_line(file, 2, "untrusted comment: x")),
       "trusted comment"},
      {"short_signature_line", testing::base64(with_line(file, 1, line_of(file, 1).substr(0, 96))),
       "74 bytes"},
      {"short_global_signature",
       testing::base64(with_line(file, 3, line_of(file, 3).substr(0, 84))), "64 bytes"},
      {"wrong_algorithm", testing::base64(wrong_algorithm), "algorithm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto verified =
        verify_minisign_signature(bytes_of(package_), row.encoded, key_->public_key());
    ASSERT_FALSE(verified);
    EXPECT_NE(verified.error().text.find("The signature is malformed"), std::string::npos)
        << verified.error().text;
    // Both the common prefix and the row's own reason must appear in the same message.
    EXPECT_NE(verified.error().text.find(row.reason), std::string::npos) << verified.error().text;
  }
}

TEST_F(MinisignSignatureTest, crlf_line_ends_and_a_missing_final_line_end_are_read) {
  const std::string file = key_->sign_file_text(package_, SignatureForm::Prehashed, "c");
  std::string crlf;
  // The first text turns every "\n" into "\r\n". The second text, in the loop below, drops only
  // the final "\n".
  for (const char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {crlf, file.substr(0, file.size() - 1)}) {
    const auto verified =
        verify_minisign_signature(bytes_of(package_), testing::base64(text), key_->public_key());
    EXPECT_TRUE(verified) << verified.error().text;
  }
}

}  // namespace
}  // namespace updater
