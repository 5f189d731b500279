// Registered clipboard formats: names mapped to 16-bit identifiers for the life
// of the process, kept here so that code without widgets (the rich-text model)
// can register and name them; the clipboard of platform/ui is meant to take
// its identifiers from this one registry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using TClipFormat = uint16_t;

// Identifiers of registered formats lie in this range.
inline constexpr TClipFormat kFirstRegisteredClipFormat = 0xC000;

// Registers a named format and answers its identifier. A name registered
// before (compared without regard to ASCII case) gives the same identifier.
// 0 for an empty name or when the range is used up.
TClipFormat RegisterClipFormat(std::string_view name);

// The name a format was registered with; nullopt for an unknown identifier.
std::optional<std::string> ClipFormatName(TClipFormat format);

}  // namespace platform
