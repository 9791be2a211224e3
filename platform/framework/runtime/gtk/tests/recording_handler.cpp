/*
 * Stands up a handler for a scheme by writing three files. A shell program appends its first
 * argument to a record file, a desktop entry runs that program for the scheme, and a mimeapps.list
 * line makes the entry the default. recorded_addresses reads the record back line by line.
 */
#include "platform/framework/runtime/gtk/tests/recording_handler.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fw::gtk::testing {
namespace {

namespace fs = std::filesystem;

fs::path folder_of(const char* variable) {
  const char* value = std::getenv(variable);
  // Unset and empty values alike throw, naming the variable.
  if (value == nullptr || *value == '\0')
    throw std::runtime_error(std::string(variable) + " unset");
  return value;
}

fs::path record_of(std::string_view scheme) {
  return folder_of("XDG_DATA_HOME") / ("recorded-" + std::string(scheme) + ".txt");
}

void write(const fs::path& path, const std::string& text, std::ios::openmode mode = {}) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | mode);
  file << text;
  // The stream is checked once after writing, so a failed open also ends in this throw.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

void install_recording_handler(std::string_view scheme) {
  const std::string name = "recording-" + std::string(scheme);
  const fs::path data = folder_of("XDG_DATA_HOME");
  const fs::path program = data / (name + ".sh");
  // The record is appended to, one line per start; an address holds no line break.
  write(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record_of(scheme).string() + "'\n");
  // This replaces all permission bits: the owner may read, write and run the program, and no one
  // else may do anything.
  fs::permissions(program, fs::perms::owner_all);
  write(data / "applications" / (name + ".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program.string() +
            " %u\nMimeType=x-scheme-handler/" + std::string(scheme) + ";\nNoDisplay=true\n");
  // The list of defaults is ours alone: its one group gains a line per scheme.
  const fs::path defaults = folder_of("XDG_CONFIG_HOME") / "mimeapps.list";
  write(defaults,
        (fs::exists(defaults) ? "" : "[Default Applications]\n") +
            std::string("x-scheme-handler/") + std::string(scheme) + "=" + name + ".desktop\n",
        std::ios::app);
}

std::vector<std::string> recorded_addresses(std::string_view scheme) {
  std::vector<std::string> addresses;
  std::ifstream record(record_of(scheme));
  // A missing record file gives an empty list.
  for (std::string line; std::getline(record, line);) addresses.push_back(line);
  return addresses;
}

}  // namespace fw::gtk::testing
