#pragma once

// The default window icon: the program's own icon (icons/icon.ico, compiled in) at the desktop's
// large icon size, as RGBA pixels for the framework.
//
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/framework/context.h"

namespace brindlemoor {

// The large icon size of the desktop; a window manager scales from it as it needs.
inline constexpr std::int32_t kLargeIconSize = 32;

// The bytes of icons/icon.ico as compiled into the program.
std::span<const std::uint8_t> program_icon_ico();

// The ICO file's image of width x height (a value below 1 stands for 32) as RGBA rows top to
// bottom. Reads the 32-bit bitmap entry of exactly that size; when no pixel has alpha, alpha comes
// from the entry's mask (mask bit 0 opaque, 1 transparent). Nothing when the file is damaged or
// cut short, or has no such entry, or the entry is monochrome, another depth, or PNG data.
[[nodiscard]] std::optional<fw::RgbaImage> icon_image_from_ico(std::span<const std::uint8_t> ico,
                                                               std::int32_t width,
                                                               std::int32_t height);

// program_icon_ico() at kLargeIconSize; nothing when that fails (the icon is then simply absent).
[[nodiscard]] std::optional<fw::RgbaImage> make_default_window_icon();

}  // namespace brindlemoor
