// Shared by the formatted data's sources: the state of one formatting pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "richtext/view/CDVFData.h"

namespace richtext {

class TDVFontInfoCacheItem;

// The text of one item as the formatter reads it.
struct TDVRunText {
    bool unicode = false;
    std::string display;       // the text as drawn (same length as the stored text)
    std::string_view bytes;    // display bytes (8-bit text)
    std::u16string units;      // the stored text's UTF-16 units (Unicode text)
    std::vector<int> ext;      // partial extents of the run being placed
    int from = 0;              // the run's first character (0-based)
};

struct TDVFormatter {
    TDVFormatter(TCustomDVFormattedData& data, TDVStyle& sheet, platform::TCanvas& c);

    TCustomDVFormattedData& d;
    TDVStyle& style;
    platform::TCanvas& canvas;
    TDVResolutionInfo res;
    int64_t leftMargin = 0;

    int64_t x = 0, baseline = 0, lineDescent = 0, lineAscent = 0;
    bool newPara = true;
    int64_t lineRight = 0, lineLeft = 0;
    int drawItemNo = 0;
    int lineStart = -1;  // first draw item of the current line
    bool lineEmpty = true;
    int64_t styleShift = 0;
    int64_t paraLeftIndent = 0, paraRightIndent = 0;
    int lastTextStyleNo = -1;
    int markerItemNo = -2;  // -2: not looked up for this paragraph
    int64_t fixedAscent = 0, fixedDescent = 0;
    int charCount = 0, lineCharCount = 0, maxLength = 0;
    bool noCaching = false;
    bool skipFinish = true;
    bool hasLineRelativeItems = false;
    int pendingTabDrawItemNo = -1, pendingTabAlign = 0;
    int64_t pendingTabPos = 0;
    bool skipNextSpace = false;
    TDVFontInfoCache* cache = nullptr;
    TDVFontInfoCacheItem* fontItem = nullptr;
    platform::TTextMetric tm;
    bool wordWrap = true;
    uint16_t stateFlags = 0;
    bool collectJumps = false;
    int curItemNo = 0;
    bool recordFirst = false;  // the next piece is the item's first: the item records it
    int64_t paraStartY = 0;    // ParaStartY of the pieces of the current paragraph
    // The document's direction and options, asked of the documents that
    // enclose it once per layout instead of for every item and line.
    int docBiDi = -1;
    bool optionsKnown = false;
    TDVOptions options = 0;

    // The fixed line height of the item's paragraph (none: zero).
    void SetFixedLineHeight(int itemNo);

    TParaInfo& ParaOf(int itemNo);
    // As the document's GetParaBiDiMode, GetItemBiDiMode and GetOptions.
    TDVBiDiMode ParaBiDi(int32_t paraNo);
    TDVBiDiMode ItemBiDi(int itemNo);
    TDVOptions Options();
    int64_t ConvX(int64_t v) const;
    int64_t ConvY(int64_t v) const;
    bool WrapAllowed(int itemNo);
    TDVDrawLineInfo* DI(int index);
    void InsertDrawItem(std::unique_ptr<TDVDrawLineInfo> item);
    void DeleteDrawItem(int index);
    void SelectTextStyle(int styleNo, TDVBiDiMode biDi);
    // After an item was laid out on the canvas.
    void CanvasTouched();
    void GetItemIndents(int itemNo, bool firstLine, int64_t& left, int64_t& paraLeft, int64_t& right);
    void RaiseLine(int64_t needed);
    TDVLineSpacingType spacingType(int itemNo);
    void FinishTab();
    std::u16string PieceText(const TDVDrawLineInfo& di);
    void ClassifyTextDirection(const TDVDrawLineInfo& di, TDVBiDiMode paraMode, TDVBiDiMode& first,
                               TDVBiDiMode& last, bool& firstStrong, bool& lastStrong);
    void ReorderLine(int first, int last);
    int64_t FinishLine(bool lastLineOfPara);
    int64_t StartNextLine(bool trim);
    int TextFit(const TDVRunText& t, int from, int remaining, int64_t avail, bool wrap);
    int64_t RunWidth(const TDVRunText& t, int from, int count) const;
    void PlaceTextPiece(int itemNo, int offs, int length, int64_t width, bool fromNewLine, int64_t extra,
                        int startOffs);
    void MeasureRun(TDVRunText& t, int startOffs, int length);
    void FormatText(int itemNo, TDVRunText& t, int startOffs, int length);
    void FormatJustifiedTextItem(int itemNo, TDVRunText& t);
    void PrepareRunText(int itemNo, TDVRunText& t);
    void FormatNonText(int itemNo);
    // The steps of FormatNonText.
    void NonTextBoxSize(TCustomDVItemInfo* item, TDVDrawLineInfo& di, int64_t& w, int64_t& h);
    void FormatFullWidthItem(int itemNo, TCustomDVItemInfo* item);
    void FormatRectItem(int itemNo, TCustomDVItemInfo* item);
    void InsertRectItem(int itemNo, TCustomDVItemInfo* item, std::unique_ptr<TDVDrawLineInfo> di, int64_t w,
                        int64_t h, const TDVTabStop* tabStop);
    void FormatItem(int itemNo);
};

}  // namespace richtext
