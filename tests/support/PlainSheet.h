// A style sheet cut back to its first text and paragraph styles, the text
// in Arial 10, for tests to add the styles they need to.
#pragma once

#include "richtext/model/DVStyle.h"

namespace testsupport {

inline void MakePlainSheet(richtext::TDVStyle& style) {
    while (style.TextStyles().Count() > 1) style.TextStyles().Delete(style.TextStyles().Count() - 1);
    while (style.ParaStyles().Count() > 1) style.ParaStyles().Delete(style.ParaStyles().Count() - 1);
    richtext::TFontInfo& plain = style.TextStyles().Items(0);
    plain.FontName = "Arial";
    plain.Size = 10;
}

}  // namespace testsupport
