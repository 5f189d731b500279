// The text the layout and paint benchmarks share: paragraphs of about 100
// bytes in "Arial" 10 pt, laid out at 600 pixels, the first part of every
// third paragraph in style 1 (bold).
#pragma once

#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace benchtext {

inline constexpr int kWidth = 600;

inline const std::string kHead = "Riesgo moderado en el factor ";
inline const std::string kTail = "de carga mental, con respuestas que piden revisar la tarea y sus pausas.";

// Styles 0 and 1 in "Arial" 10 pt, style 1 bold.
inline void Setup(richtext::TDVStyle& style) {
    platform::EnsureGuiApplication();
    for (int i = 0; i < 2; ++i) {
        style.TextStyles().Items(i).FontName = "Arial";
        style.TextStyles().Items(i).Size = 10;
    }
    style.TextStyles().Items(1).Style = platform::TFontStyles{platform::fsBold};
}

// Adds `paragraphs` paragraphs of the benchmark text.
inline void Build(richtext::TDVCanvasFormattedData& data, int paragraphs) {
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 3 == 0) {
            data.AddTextItem(kHead, 1, richtext::TDVTag{}, 0);
            data.AddTextItem(kTail, 0, richtext::TDVTag{}, -1);
        } else {
            data.AddTextItem(kHead + kTail, 0, richtext::TDVTag{}, 0);
        }
    }
}

}  // namespace benchtext
