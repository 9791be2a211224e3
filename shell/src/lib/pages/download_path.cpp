#include "shell/src/lib/pages/download_path.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {
namespace {

// NOTE: links are not followed. A dangling link counts as taken: the engine will not write a file
// where a link stands, and would remove the link when it gives up.
bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The longest file name in bytes that the folder's file system takes.
std::size_t name_limit(const std::filesystem::path& directory) {
  const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The first bytes of a UTF-8 text, at most `size` of them, ending before a whole sequence.
std::string_view cut_utf8(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// stem + number + extension, shortened to `limit` bytes at the end of the stem.
std::string fitted_name(std::string_view stem, std::string_view number, std::string_view extension,
                        std::size_t limit) {
  std::string whole_stem;
  if (stem.size() + number.size() + extension.size() > limit &&
      number.size() + extension.size() >= limit) {
    // No room for the stem beside such an "extension": it is cut with the stem instead.
    whole_stem.assign(stem).append(extension);
    stem = whole_stem;
    extension = {};
  }
  const std::size_t room =
      limit > number.size() + extension.size() ? limit - number.size() - extension.size() : 0;
  std::string name(cut_utf8(stem, room));
  name.append(number).append(extension);
  return name;
}

}  // namespace

std::filesystem::path unique_download_path(std::filesystem::path directory, std::string_view name,
                                           std::size_t spare_bytes,
                                           const std::set<std::filesystem::path>& held) {
  const auto taken = [&](const std::filesystem::path& path) {
    return held.contains(path) || entry_exists(path);
  };
  const std::size_t system_limit = name_limit(directory);
  const std::size_t limit = system_limit > spare_bytes ? system_limit - spare_bytes : 1;
  // The parts that shortening and numbering keep apart. A leading dot starts no extension
  // (".bashrc"); "file." has the lone dot as its extension.
  std::string_view stem = name;
  std::string_view extension;
  if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  // 1. The name as it is, as far as the file system takes it.
  // NOTE: a name longer than the file system allows cannot be made at all; the engine would
  //       fail the download without a word.
  std::filesystem::path candidate = directory / fitted_name(stem, "", extension, limit);
  if (!taken(candidate)) return candidate;
  // 2. NOTE: the count does not stop at 999 with the taken name, which would overwrite a file;
  //    it goes on until a name is free, and there are only so many files in a folder.
  for (std::uint64_t n = 1;; ++n) {
    candidate = directory / fitted_name(stem, " (" + std::to_string(n) + ")", extension, limit);
    if (!taken(candidate)) return candidate;
  }
}

bool make_download_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !make_download_folder(parent)) return false;
  if (::mkdir(folder.c_str(), 0755) == 0) return true;
  // Made by someone else meanwhile, or in the way as something that is no folder.
  return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

}  // namespace brindlemoor
