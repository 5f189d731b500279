// Character properties the text layout asks of Unicode: the reading
// direction class of a character and the boundaries of user-perceived
// characters (grapheme clusters), where a caret may stop and a line may be cut.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

enum class TCharDirection : uint8_t { cdNeutral, cdLeftToRight, cdRightToLeft };

// Strong left-to-right (L), strong right-to-left (R, AL), everything else neutral.
TCharDirection GetCharDirection(char32_t ch);
// The class of the character that starts at text[index] (a surrogate pair
// counts as its character); neutral outside the text.
TCharDirection GetCharDirectionAt(std::u16string_view text, int index);

// The next cluster boundary after pos (0 <= pos < size), or size.
int NextClusterBoundary(std::u16string_view text, int pos);
// The cluster boundary at or before pos (0 when pos <= 0; size when pos >= size).
int ClusterStartAtOrBefore(std::u16string_view text, int pos);

}  // namespace platform
