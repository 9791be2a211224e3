#include "shell/src/lib/pages/download_path.h"

#include <cstdint>
#include <string>
#include <system_error>

namespace brindlemoor {
namespace {

// Links followed; an error of any kind counts as "not there".
bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error) && !error;
}

}  // namespace

std::filesystem::path unique_download_path(std::filesystem::path directory, std::string_view name) {
  // 1. The name as it is.
  std::filesystem::path candidate = directory / name;
  if (!path_exists(candidate)) return candidate;
  // 2. A leading dot starts no extension (".bashrc"); "file." has the lone dot as its extension.
  std::string_view stem = name;
  std::string_view extension;
  if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  // 3. NOTE: the count does not stop at 999 with the taken name, which would overwrite a file;
  //    it goes on until a name is free, and there are only so many files in a folder.
  for (std::uint64_t n = 1;; ++n) {
    std::string numbered(stem);
    numbered += " (" + std::to_string(n) + ")";
    numbered += extension;
    candidate = directory / numbered;
    if (!path_exists(candidate)) return candidate;
  }
}

}  // namespace brindlemoor
