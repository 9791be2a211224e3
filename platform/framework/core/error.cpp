// The debug form of framework errors, as start-up failure messages quote them.

#include "platform/framework/error.h"

#include <cstdio>

namespace fw {
namespace {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::LabelTaken:
      return "LabelTaken";
    case ErrorKind::WindowNotFound:
      return "WindowNotFound";
    case ErrorKind::WebviewNotFound:
      return "WebviewNotFound";
    case ErrorKind::InvalidEventName:
      return "InvalidEventName";
    case ErrorKind::InvalidMenu:
      return "InvalidMenu";
    case ErrorKind::EventLoopGone:
      return "EventLoopGone";
    case ErrorKind::PluginInit:
      return "PluginInit";
    case ErrorKind::Refused:
      return "Refused";
    case ErrorKind::Path:
      return "Path";
    case ErrorKind::Unsupported:
      return "Unsupported";
  }
  // A value outside the listed kinds reads "Unknown".
  return "Unknown";
}

// The message as a quoted literal: quotation marks, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string Error::debug_text() const {
  // For example kind Path with the message no "x" gives Path("no \"x\"").
  return std::string(kind_name(kind)) + "(" + quoted(message) + ")";
}

}  // namespace fw
