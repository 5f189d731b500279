// Typing, inserting text and streams at the caret, and Backspace.
#include "richtext/edit/DVEDVData.h"

namespace richtext {}  // namespace richtext
