/*
 * Builds the store text in one pass into a string reserved up front. Each member line goes through
 * append_member, which escapes its key and value with write_json_string. The layout depends on
 * nothing but the Store, so one Store always gives the same bytes.
 */
#include "shell/src/lib/instances/store_writer.h"

#include <string_view>

#include "shell/src/lib/instances/json_text.h"

namespace brindlemoor {
namespace {

// last decides the line ending: id and name end in ",\n", and address and active end in "\n",
// since JSON allows no comma after a final member.
void append_member(std::string& out, std::string_view indent, std::string_view key,
                   std::string_view value, bool last) {
  out += indent;
  write_json_string(out, key);
  out += ": ";
  write_json_string(out, value);
  out += last ? "\n" : ",\n";
}

}  // namespace

std::string write_store_text(const Store& store) {
  std::string out;
  // Room for the fixed text of each instance and its three values, so the string grows once.
  std::size_t size = 64 + store.active.size();
  for (const Instance& instance : store.instances) {
    size += 64 + instance.id.size() + instance.name.size() + instance.address.size();
  }
  out.reserve(size);

  out += "{\n  \"instances\": ";
  // An empty list stays on its key's line as "[]" and has no indented lines.
  if (store.instances.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < store.instances.size(); ++i) {
      const Instance& instance = store.instances[i];
      out += "    {\n";
      append_member(out, "      ", "id", instance.id, false);
      append_member(out, "      ", "name", instance.name, false);
      append_member(out, "      ", "address", instance.address, true);
      // Every object but the last is followed by a comma.
      out += i + 1 < store.instances.size() ? "    },\n" : "    }\n";
    }
    out += "  ]";
  }
  out += ",\n";
  append_member(out, "  ", "active", store.active, true);
  // The text ends at the closing brace, with no line feed.
  out += "}";
  return out;
}

}  // namespace brindlemoor
