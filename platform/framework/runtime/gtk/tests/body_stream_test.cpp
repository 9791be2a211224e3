// A request's body read from the engine's stream: whole, refused beyond the limit, and refused
// when the stream fails before its end, also after it gave bytes. A stream of bytes that a charset
// converter takes for UTF-8 fails where the first invalid byte stands.

#include "platform/framework/runtime/gtk/body_stream.h"

#include <optional>

#include <gtest/gtest.h>

namespace fw::gtk {
namespace {

// The bytes as a stream that fails at the first byte that is no UTF-8 (0xFF).
GInputStream* stream_of(const std::string& bytes) {
  GInputStream* source = g_memory_input_stream_new_from_data(
      g_memdup2(bytes.data(), bytes.size()), static_cast<gssize>(bytes.size()), g_free);
  GCharsetConverter* converter = g_charset_converter_new("UTF-8", "UTF-8", nullptr);
  GInputStream* stream = g_converter_input_stream_new(source, G_CONVERTER(converter));
  g_object_unref(converter);
  g_object_unref(source);
  return stream;
}

TEST(BodyStream, whole_body_within_the_limit_and_nothing_else) {
  const std::string long_text(40000, 'x');
  struct Row {
    const char* name;
    std::string bytes;
    std::size_t limit;
    std::optional<std::string> body;  // nothing: refused
    SchemeBodyFailure failure = SchemeBodyFailure::TooLong;
  };
  const Row rows[] = {
      {"empty", "", 10, ""},
      {"short", R"({"key":"k"})", 100, R"({"key":"k"})"},
      {"several pieces, the limit exactly", long_text, 40000, long_text},
      {"one byte beyond the limit", long_text, 39999, std::nullopt},
      {"fails at once", "\xff{}", 100, std::nullopt, SchemeBodyFailure::Unreadable},
      {"fails after a few bytes", "{}\xff", 100, std::nullopt, SchemeBodyFailure::Unreadable},
      {"fails after a first piece", long_text + "\xff", 100000, std::nullopt,
       SchemeBodyFailure::Unreadable},
  };
  for (const Row& row : rows) {
    GInputStream* stream = stream_of(row.bytes);
    auto body = read_body_stream(stream, row.limit);
    g_object_unref(stream);
    if (body.has_value() != row.body.has_value()) {
      ADD_FAILURE() << row.name << ": " << (body ? "read" : "refused");
    } else if (row.body) {
      EXPECT_EQ(*body, *row.body) << row.name;
    } else {
      EXPECT_EQ(body.error(), row.failure) << row.name;
    }
  }
}

}  // namespace
}  // namespace fw::gtk
