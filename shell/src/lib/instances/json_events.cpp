/*
 * Checks that the whole text is UTF-8, then walks it once, turning each value, member name and
 * bracket into a JsonToken for the handler. The reader's state is the position, one expectation of
 * what may come next, a string of the open brackets, and one buffer reused for every decoded
 * string. Each step advances the position, sets the next expectation and emits one token. A syntax
 * error stores its offset and message and ends the walk, and a handler that answers false ends it
 * too. read_json_events makes a fresh reader for each call, so no state outlives a call.
 */
#include "shell/src/lib/instances/json_events.h"

#include "platform/base/text.h"

namespace brindlemoor {
namespace {

bool is_json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of one hexadecimal digit in either case, or -1 for any other byte; hex4 depends on the
// negative result to refuse an escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The two halves of a UTF-16 surrogate pair; no character lies in these ranges, so a unit in
// either one cannot be appended as UTF-8.
bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// One pass over the text. The grammar is RFC 8259, section 2 onwards; what may come next is one
// state, and the open containers are a string of '{' and '[' instead of a call stack.
class EventReader {
 public:
  EventReader(std::string_view text, JsonHandler& handler) : text_(text), handler_(handler) {}

  // Text that is not UTF-8 fails at offset 0 before any event, so the handler never sees part of
  // it.
  base::Result<JsonEnd, JsonSyntaxError> run() {
    if (!base::is_valid_utf8(text_)) return fail("the text is not UTF-8");
    for (;;) {
      while (pos_ < text_.size() && is_json_white_space(text_[pos_])) ++pos_;
      // At the end, the text is complete only when a value was read whole and no container is
      // open. "no value" is only for empty or all-white-space text; "[1" ends expecting a comma
      // with "[" open, so it ends inside a value.
      if (pos_ == text_.size()) {
        if (expect_ == Expect::CommaOrEnd && open_.empty()) return JsonEnd::Complete;
        const bool nothing_read = expect_ == Expect::Value && open_.empty();
        return fail(nothing_read ? "no value" : "the text ends inside a value");
      }
      // next gets only a byte that is not white space, and each branch either moves pos_ forward
      // or fails, so the loop ends.
      const Step step = next(text_[pos_]);
      if (step == Step::Stopped) return JsonEnd::StoppedByHandler;
      if (step == Step::Failed) return base::unexpected(std::move(error_));
    }
  }

 private:
  // ValueOrEnd and KeyOrEnd hold just after '[' or '{', where the closing bracket may come at
  // once. Value and Key hold after a comma, so a trailing comma such as "[1,]" fails.
  enum class Expect { Value, ValueOrEnd, Key, KeyOrEnd, Colon, CommaOrEnd };
  enum class Step { Next, Stopped, Failed };

  Step next(char c) {
    switch (expect_) {
      case Expect::ValueOrEnd:
        if (c == ']') return close(JsonEvent::EndArray);
        return value(c);
      case Expect::Value:
        return value(c);
      case Expect::KeyOrEnd:
        if (c == '}') return close(JsonEvent::EndObject);
        return key(c);
      case Expect::Key:
        return key(c);
      case Expect::Colon:
        if (c != ':') return error("expected ':' after a member name");
        ++pos_;
        expect_ = Expect::Value;
        return Step::Next;
      case Expect::CommaOrEnd:
        return after_value(c);
    }
    return error("unreachable");
  }

  // With no container open, the top-level value is done, so any further byte is extra text: "1 2"
  // fails at the '2'.
  Step after_value(char c) {
    if (open_.empty()) return error("text after the value");
    const bool in_object = open_.back() == '{';
    if (c == ',') {
      ++pos_;
      expect_ = in_object ? Expect::Key : Expect::Value;
      return Step::Next;
    }
    if (in_object && c == '}') return close(JsonEvent::EndObject);
    if (!in_object && c == ']') return close(JsonEvent::EndArray);
    return error(in_object ? "expected ',' or '}'" : "expected ',' or ']'");
  }

  Step value(char c) {
    switch (c) {
      case '{':
        return open('{', JsonEvent::StartObject, Expect::KeyOrEnd);
      case '[':
        return open('[', JsonEvent::StartArray, Expect::ValueOrEnd);
      case '"':
        return string(JsonEvent::String);
      case 't':
        return literal("true", JsonEvent::Boolean);
      case 'f':
        return literal("false", JsonEvent::Boolean);
      case 'n':
        return literal("null", JsonEvent::Null);
      default:
        if (c == '-' || is_digit(c)) return number();
        return error("expected a value");
    }
  }

  Step key(char c) {
    if (c != '"') return error("expected a member name");
    return string(JsonEvent::Key);
  }

  Step open(char bracket, JsonEvent event, Expect then) {
    ++pos_;
    open_ += bracket;
    expect_ = then;
    return emit({event});
  }

  // close runs only after a bracket that matches the innermost open one, so open_ is never empty
  // here.
  Step close(JsonEvent event) {
    ++pos_;
    open_.pop_back();
    expect_ = Expect::CommaOrEnd;
    return emit({event});
  }

  Step literal(std::string_view word, JsonEvent event) {
    // substr stops at the end of the text, so "tru" at the end fails instead of reading past it.
    // "truex" passes here and fails at the 'x' afterwards.
    if (text_.substr(pos_, word.size()) != word) return error("expected a value");
    pos_ += word.size();
    expect_ = Expect::CommaOrEnd;
    return emit({event});
  }

  // Only the syntax: the value itself is of no use to the readers, so no size is too large.
  Step number() {
    // A leading '0' ends the integer part. "01" therefore reads as 0, and the '1' then fails as
    // text after the value.
    if (text_[pos_] == '-') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!skip_digits()) {
      return error("a number needs digits");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!skip_digits()) return error("a fraction needs digits");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!skip_digits()) return error("an exponent needs digits");
    }
    expect_ = Expect::CommaOrEnd;
    return emit({JsonEvent::Number});
  }

  bool skip_digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  // Called on the opening quote. buffer_ is cleared and reused, so a token's text lasts only until
  // the next string is read.
  Step string(JsonEvent event) {
    ++pos_;
    buffer_.clear();
    bool is_text = true;
    for (;;) {
      if (pos_ == text_.size()) return error("the text ends inside a string");
      const char c = text_[pos_];
      if (c == '"') break;
      // JSON allows no raw control byte in a string. Bytes from 0x80 up are copied as they are,
      // because run has already checked the UTF-8.
      if (static_cast<unsigned char>(c) < 0x20) return error("control character in a string");
      if (c != '\\') {
        // The plain run up to the next quotation mark, escape or control character at once.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\' &&
               static_cast<unsigned char>(text_[pos_]) >= 0x20) {
          ++pos_;
        }
        buffer_.append(text_, start, pos_ - start);
        continue;
      }
      // An unknown escape is reported at its backslash, not at the letter after it.
      const std::size_t escape = pos_;
      if (++pos_ == text_.size()) return error("the text ends inside a string");
      switch (text_[pos_++]) {
        case '"':
          buffer_ += '"';
          break;
        case '\\':
          buffer_ += '\\';
          break;
        case '/':
          buffer_ += '/';
          break;
        case 'b':
          buffer_ += '\b';
          break;
        case 'f':
          buffer_ += '\f';
          break;
        case 'n':
          buffer_ += '\n';
          break;
        case 'r':
          buffer_ += '\r';
          break;
        case 't':
          buffer_ += '\t';
          break;
        case 'u': {
          const int unit = hex4(pos_);
          if (unit < 0) return error("\\u needs four hexadecimal digits");
          pos_ += 4;
          char32_t c32 = static_cast<char32_t>(unit);
          // A pair of escapes makes one character; either half alone makes no text, although
          // the string is still JSON.
          if (is_high_surrogate(c32) && text_.substr(pos_, 2) == "\\u") {
            const int low = hex4(pos_ + 2);
            if (low >= 0 && is_low_surrogate(static_cast<char32_t>(low))) {
              c32 = 0x10000 + ((c32 - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
              pos_ += 6;
            }
          }
          // A lone half only marks the string as no text; the scan goes on, so the rest of the
          // string is still checked, and the token then carries nullptr.
          if (is_high_surrogate(c32) || is_low_surrogate(c32)) {
            is_text = false;
          } else {
            base::append_utf8(buffer_, c32);
          }
          break;
        }
        default:
          pos_ = escape;
          return error("invalid escape");
      }
    }
    ++pos_;
    // A key must be followed by a colon; any other string ends a value.
    expect_ = event == JsonEvent::Key ? Expect::Colon : Expect::CommaOrEnd;
    return emit({event, is_text ? &buffer_ : nullptr});
  }

  // The four hexadecimal digits at `at` as a number, or -1.
  int hex4(std::size_t at) const {
    // The first test keeps `at` within the text, so the subtraction cannot wrap around.
    if (at > text_.size() || text_.size() - at < 4) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const int digit = hex_value(text_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  Step emit(const JsonToken& token) {
    // On false, run returns StoppedByHandler without reading the rest of the text.
    return handler_.on_token(token) ? Step::Next : Step::Stopped;
  }

  // Stores the error for run to return; pos_ at this moment is the offset reported.
  Step error(std::string what) {
    error_ = JsonSyntaxError{pos_, std::move(what)};
    return Step::Failed;
  }

  base::Unexpected<JsonSyntaxError> fail(std::string what) {
    return base::unexpected(JsonSyntaxError{pos_, std::move(what)});
  }

  std::string_view text_;
  JsonHandler& handler_;
  std::size_t pos_ = 0;
  Expect expect_ = Expect::Value;
  std::string open_;    // the containers around the current place, innermost last
  std::string buffer_;  // the text of the current string
  JsonSyntaxError error_;
};

}  // namespace

base::Result<JsonEnd, JsonSyntaxError> read_json_events(std::string_view text,
                                                        JsonHandler& handler) {
  return EventReader(text, handler).run();
}

}  // namespace brindlemoor
