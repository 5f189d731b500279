// Word painters: decorations over a run of characters of a text item, drawn
// by the layout after the text. The misspelling painter is the wavy underline
// of a misspelt word.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Graphics.h"
#include "richtext/model/DVClasses.h"

namespace richtext {

class TDVStyle;
class TDVDrawLineInfo;

class TDVWordPainter {
public:
    // Characters startOffs .. startOffs + length - 1 of the item (from 1).
    TDVWordPainter(int32_t startOffs, int32_t length) : StartOffs(startOffs), Length(length) {}
    virtual ~TDVWordPainter() = default;

    int32_t StartOffs;
    int32_t Length;

    // Draws the decoration over rect (canvas coordinates); the base draws nothing.
    virtual void Paint(platform::TCanvas& canvas, const platform::TRect& rect, const TDVStyle& style,
                       const TDVDrawLineInfo* drawItem);
    // Whether this is the mark of a misspelt word.
    virtual bool IsMisspelling() const { return false; }
};

class TDVWordMisspellPainter : public TDVWordPainter {
public:
    using TDVWordPainter::TDVWordPainter;
    // A wave along the bottom of rect in the sheet's LiveSpellingColor, at most
    // kMaxPoints points two pixels apart; the pen is left as it was.
    void Paint(platform::TCanvas& canvas, const platform::TRect& rect, const TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    bool IsMisspelling() const override { return true; }

    static constexpr int kMaxPoints = 1024;
};

// The painters of one text item, in the order they were added; owns them.
class TDVWordPainterList : public TDVList<TDVWordPainter> {
public:
    TDVWordPainter* GetItem(int index) const { return Items(index); }
};

}  // namespace richtext
