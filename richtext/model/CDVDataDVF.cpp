// The DVF document stream of TCustomDVData: writing (whole document,
// selection, page).
#include <algorithm>
#include <limits>
#include <map>

#include "platform/rtl/ByteCursor.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/CDVDataImpl.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace cdvdata;

namespace {

// WriteHead puts both numbers into the opening line, which reads "-8 1 3".
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;

using platform::TStream;

// Writes the lowest byte first, whatever the machine's own order: 258 gives the bytes 02 01 00 00.
// The unsigned cast keeps the shifts well defined for negative values, so -1 gives four FF bytes.
void WriteInt32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::string CollectionBytes(TCustomDVInfos& items) {
    platform::TMemoryStream ms;
    TDVFCollectionHolder holder(items);
    platform::WritePropStream(ms, holder);
    return ms.AsString();
}

// The length 3 is given because the set itself contains a zero byte, at which a plain C string
// would end.
bool HasLineEnd(const std::string& text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; }

// Looks for U+2029, stored low byte first as 29 20. Stepping by two keeps to whole characters, so
// a 29 ending one character and a 20 starting the next do not match.
bool HasParaSeparator(const std::string& utf16) {
    for (size_t i = 0; i + 1 < utf16.size(); i += 2)
        if (utf16[i] == '\x29' && utf16[i + 1] == '\x20') return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

class TDVFWriter {
public:
    // The options are read once, so a change to the document's options must come before the writer
    // is made, as in WriteDVFBlock.
    TDVFWriter(TCustomDVData& data, TStream& stream) : d_(data), s_(stream) {
        options_ = data.GetDVFOptions();
        style_ = data.GetDVStyle();
        names_ = (options_ & dvfoUseStyleNames) != 0;
        binary_ = (options_ & dvfoSaveBinary) != 0;
        pchars_ = data.TagsArePChars();
    }

    bool Write(int scope, TColor color, const TDVBackground* background, const TDVLayoutInfo* layout,
               const TDVSelectionRange* pageRange);
    // A selection of table cells: the head of a selection, then the
    // table's record of those cells.
    void WriteCells(const std::string& tableRecord) {
        WriteHead(dvfsSelection);
        WriteStreamString(s_, tableRecord);
    }

private:
    // The version line and the style sections (and the background and
    // document properties where the scope takes them).
    void WriteHead(int scope, TColor color = platform::clNone, const TDVBackground* background = nullptr);
    void WriteBackground(TColor color, const TDVBackground* background);
    void WriteStyleSection(int kind, TCustomDVInfos& items);
    void WriteLayout(const TDVLayoutInfo& layout, bool nested);
    void WriteCheckpoint(const TDVCPInfo& cp);
    // A text record of items first..last (all text items), or one line with
    // text when partial is set.
    void WriteTextRecord(int first, int last, int32_t paraField, const std::string* partial);
    // Whether a text item must stand alone in a record of save type 3.
    bool NeedsOwnRecord(int itemNo) const;
    bool CanJoin(int first, int next) const;
    std::string TextStyleField(int32_t styleNo) const { return MakeDVFTextStyleString(styleNo, style_, names_); }
    // A negative number is written as -1, which marks text that carries on the paragraph before
    // it.
    std::string ParaField(int32_t paraNo) const {
        return paraNo < 0 ? std::string("-1") : MakeDVFParaStyleString(paraNo, style_, names_);
    }

    // Both are references, so the document and the stream must outlive the writer.
    TCustomDVData& d_;
    TStream& s_;
    uint16_t options_ = 0;
    TDVStyle* style_ = nullptr;
    bool names_ = false, binary_ = false, pchars_ = false;
};

// Without a usable image one line holds only the style and the color. With one, the header is
// followed by the image's class name and its data.
void TDVFWriter::WriteBackground(TColor color, const TDVBackground* background) {
    const int bstyle = background != nullptr ? static_cast<int>(background->Style) : 0;
    const platform::TGraphic* image = background != nullptr ? background->GetImage() : nullptr;
    // Style 0 leaves the image out even if one is set.
    if (image == nullptr || image->Empty() || bstyle == 0) {
        WriteStreamLine(s_, "-7 0 -1 0 0 0 " + std::to_string(bstyle) + " " + std::to_string(color));
        return;
    }
    // In these records 2 announces raw binary data and 0 a line of hex digits.
    const int saveType = binary_ ? 2 : 0;
    WriteStreamLine(s_, "-7 2 0 0 " + std::to_string(saveType) + " 0 " + std::to_string(bstyle) + " " +
                            std::to_string(color));
    WriteStreamLine(s_, EscapeDVFLine(image->ClassName()));
    if (binary_) DVFSaveGraphicBinary(s_, *image);
    else WriteStreamLine(s_, GraphicToHex(*image));
}

// Writes three parts: a header with the kind, a name line, then the serialized collection.
// WriteHead uses kind 1 for text styles, 2 for paragraph styles and 4 for list styles.
void TDVFWriter::WriteStyleSection(int kind, TCustomDVInfos& items) {
    const int saveType = binary_ ? 2 : 0;
    WriteStreamLine(s_, "-9 2 0 0 " + std::to_string(saveType) + " 0 " + std::to_string(kind));
    WriteStreamLine(s_, style_ != nullptr ? "TDVStyle" : "");
    const std::string bytes = CollectionBytes(items);
    if (binary_) WriteDVFBinaryBlock(s_, bytes);
    else WriteStreamLine(s_, StringToHex(bytes));
}

// The record is a nested flag, the size of the data, then the data. The size varies: a top
// document has six numbers and one byte, 25 bytes, and 16 more if it starts or ends inside a
// paragraph; a nested one has 0 or 16.
void TDVFWriter::WriteLayout(const TDVLayoutInfo& layout, bool nested) {
    std::string data;
    const bool mid = layout.StartsMidParagraph != 0 || layout.EndsMidParagraph != 0;
    if (!nested) {
        for (int32_t v : {layout.LeftMargin, layout.RightMargin, layout.TopMargin, layout.BottomMargin,
                          layout.MinTextWidth, layout.MaxTextWidth})
            WriteInt32(data, v);
        data += static_cast<char>(layout.BiDiMode);
    }
    if (mid)
        for (int32_t v : {layout.StartsMidParagraph, layout.EndsMidParagraph, layout.StartMarkerListNo,
                          layout.StartMarkerLevel})
            WriteInt32(data, v);
    std::string record;
    WriteInt32(record, nested ? 1 : 0);
    // The size can only be written once the data is complete, hence the separate string.
    WriteInt32(record, static_cast<int32_t>(data.size()));
    record += data;
    const int saveType = binary_ ? 2 : 0;
    WriteStreamLine(s_, "-9 2 0 0 " + std::to_string(saveType) + " 0 3");
    // The empty line takes the place of the name line that a style section has.
    WriteStreamLine(s_, "");
    if (binary_) WriteDVFBinaryBlock(s_, record);
    else WriteStreamLine(s_, StringToHex(record));
}

// Has no item number in it, so the callers write it directly before the record of the item it
// belongs to.
void TDVFWriter::WriteCheckpoint(const TDVCPInfo& cp) {
    WriteStreamLine(s_, "-2 1 0 0 0 " + MakeDVFTagString(cp.Tag, pchars_) + " " + (cp.RaiseEvent ? "1" : "0") +
                            " " + (cp.Persistent ? "1" : "0"));
    WriteStreamLine(s_, EscapeDVFLine(cp.Name));
}

// Unicode text is in danger only in binary mode, as text mode turns it into hex anyway. Code page
// text is in danger from line ends and zero bytes in either mode.
bool TDVFWriter::NeedsOwnRecord(int itemNo) const {
    const TCustomDVItemInfo* item = d_.GetItem(itemNo);
    const std::string& text = d_.GetItemRawText(itemNo);
    if (item->ItemOptions & dvioUnicodeText) return binary_ && HasParaSeparator(text);
    return HasLineEnd(text);
}

// Items share a record when one header can describe them: next must start its own paragraph and
// match the first in style, options, tag and hint. A checkpoint needs a record of its own in
// front, so it ends the run.
bool TDVFWriter::CanJoin(int first, int next) const {
    const TCustomDVItemInfo* a = d_.GetItem(first);
    const TCustomDVItemInfo* b = d_.GetItem(next);
    // Negative style numbers are items that are not text and write their own records.
    return b->StyleNo >= 0 && !b->GetContinuesPara() && b->StyleNo == a->StyleNo && b->ParaNo == a->ParaNo &&
           (b->ItemOptions & kDVItemOptionsStored) == (a->ItemOptions & kDVItemOptionsStored) &&
           // Tags as they are written: an empty text tag and the number 0 are one tag in the stream.
           MakeDVFTagString(b->Tag, pchars_) == MakeDVFTagString(a->Tag, pchars_) &&
           b->Hint == a->Hint && b->Checkpoint == nullptr && !NeedsOwnRecord(next);
}

// Writes one header, then a line of text per item. With partial set, first and last must be the
// same item, because that one string is used for each line.
void TDVFWriter::WriteTextRecord(int first, int last, int32_t paraField, const std::string* partial) {
    const TCustomDVItemInfo* item = d_.GetItem(first);
    // A local copy, so that the Unicode bit added below reaches the header but not the item.
    uint8_t options = item->ItemOptions & kDVItemOptionsStored;
    const bool unicode = (options & dvioUnicodeText) != 0;
    const std::string& firstText = partial != nullptr ? *partial : d_.GetItemRawText(first);
    // Text that would break the framing goes as Unicode hex.
    const bool own = unicode ? binary_ && HasParaSeparator(firstText) : HasLineEnd(firstText);
    // Type 0 is the text as it stands and type 3 is hex. Code page text with a line end becomes
    // Unicode and goes as 3; Unicode text goes as 3 in text mode, and in binary mode only if it
    // holds a paragraph separator.
    int saveType = 0;
    if (own) {
        saveType = 3;
        options |= dvioUnicodeText;
    } else if (unicode && !binary_) {
        saveType = 3;
    }
    // The second field is the number of text lines that follow: items 4 to 6 give 3.
    std::string header = TextStyleField(item->StyleNo) + " " + std::to_string(last - first + 1) + " " +
                         ParaField(paraField) + " " + std::to_string(options) + " " + std::to_string(saveType) +
                         " " + MakeDVFTagString(item->Tag, pchars_);
    if (!item->Hint.empty()) header += " " + MakeDVFQuotedString(EscapeDVFLine(item->Hint));
    WriteStreamLine(s_, header);
    for (int i = first; i <= last; ++i) {
        const std::string& text = partial != nullptr ? *partial : d_.GetItemRawText(i);
        // Only code page text has to be converted first, using the code page of its style.
        if (own && !unicode) {
            const std::string wide = ConvertToUnicodeText(d_.GetStyleCodePage(item->StyleNo), text);
            WriteStreamLine(s_, StringToHex(wide));
        } else {
            WriteDVFTextLine(s_, text, unicode || own, saveType == 3);
        }
    }
}

// Writes the parts in a fixed order: version, background, styles, document properties. Which ones
// appear depends on the options, the scope and whether this is the main document.
void TDVFWriter::WriteHead(int scope, TColor color, const TDVBackground* background) {
    WriteStreamLine(s_, "-8 " + std::to_string(kVersionMajor) + " " + std::to_string(kVersionMinor));
    if ((options_ & dvfoSaveBack) && scope != dvfsSelection) WriteBackground(color, background);
    // A selection counts as a main document, so it brings its styles along even from a nested one.
    const bool main = (d_.GetStateFlags() & dvstMainDocument) != 0 || scope == dvfsSelection;
    if (main && style_ != nullptr) {
        if (options_ & dvfoSaveTextStyles) WriteStyleSection(1, style_->TextStyles());
        // Paragraph and list styles are written only from the topmost document.
        if ((options_ & dvfoSaveParaStyles) && d_.GetTopData() == &d_) {
            WriteStyleSection(2, style_->ParaStyles());
            WriteStyleSection(4, style_->ListStyles());
        }
    }
    if (main && (options_ & dvfoSaveDocProperties) && scope != dvfsPage) {
        if (platform::TStringList* lines = d_.GetPropertyLines(); lines != nullptr && lines->Count() > 0) {
            // The header tells how many lines follow, and escaping is applied per property line.
            WriteStreamLine(s_, "-9 " + std::to_string(lines->Count()) + " 0 0 0 0 5");
            for (int i = 0; i < lines->Count(); ++i) WriteStreamLine(s_, EscapeDVFLine((*lines)[i]));
        }
        if (TDVDocParameters* params = d_.GetDocParameters(); params != nullptr && !params->HasDefaultValues()) {
            WriteStreamLine(s_, "-9 " + std::to_string(params->GetNonDefaultCount()) + " 0 0 0 0 7");
            params->SaveToLines(s_);
        }
    }
}

// Settles the range first, then writes the head, the earlier markers of a page, the layout and
// finally the items. When there is nothing to write it returns true and leaves the stream
// untouched.
bool TDVFWriter::Write(int scope, TColor color, const TDVBackground* background, const TDVLayoutInfo* layout,
                       const TDVSelectionRange* pageRange) {
    if (d_.ItemListCount() == 0) return true;
    int firstItem = 0, firstOffs = 0, lastItem = d_.ItemListCount() - 1;
    int lastOffs = d_.ItemEndOffset(lastItem);
    if (scope == dvfsSelection || scope == dvfsPage) {
        // A page without a range of its own falls back to the selection.
        const TDVSelectionRange r = scope == dvfsPage && pageRange != nullptr ? *pageRange : d_.ReadSelectionRange();
        if (r.StartItemNo < 0 || r.EndItemNo < 0) return true;
        firstItem = r.StartItemNo;
        firstOffs = r.StartOffs;
        lastItem = r.EndItemNo;
        lastOffs = r.EndOffs;
        // A range given backwards is turned round, since the loops below run from first to last.
        if (firstItem > lastItem || (firstItem == lastItem && firstOffs > lastOffs)) {
            std::swap(firstItem, lastItem);
            std::swap(firstOffs, lastOffs);
        }
        d_.ClampItemNo(firstItem);
        d_.ClampItemNo(lastItem);
        // A selection only touching an item that is not text, right after
        // its end or right before its start, leaves it out, as the editor
        // leaves it out when it deletes or drags the range. Both ends are
        // judged on the range as selected: one from the end of such an item
        // to the start of the next holds neither, only the break between,
        // and writes nothing, as no selection does.
        if (scope == dvfsSelection && firstItem < lastItem) {
            const bool afterFirst = d_.GetItem(firstItem)->StyleNo < 0 && firstOffs >= d_.ItemEndOffset(firstItem);
            const bool beforeLast = d_.GetItem(lastItem)->StyleNo < 0 && lastOffs <= d_.ItemStartOffset(lastItem);
            if (afterFirst) {
                // The range now begins at the start of the following item, so that item is not
                // cut.
                ++firstItem;
                firstOffs = d_.ItemStartOffset(firstItem);
            }
            if (beforeLast) {
                --lastItem;
                lastOffs = d_.ItemEndOffset(lastItem);
            }
            // With the range from the end of picture 3 to the start of picture 4, first becomes 4
            // and last becomes 3, and nothing is left.
            if (firstItem > lastItem) return true;
        }
    }
    WriteHead(scope, color, background);
    // A page carries the markers before it, so that its numbers continue.
    if (scope == dvfsPage && layout != nullptr && d_.GetTopData() == &d_)
        if (TDVMarkerList* markers = d_.GetMarkerList(false))
            if (TDVMarkerItemInfo* before = d_.FindPreviousMarker(firstItem, 0)) {
                // The index counts from 0, so a marker at index 4 means saving the first 5. An
                // index of -1 gives 0 and skips the section.
                const int count = before->GetIndexInList(markers) + 1;
                if (count > 0) {
                    platform::TMemoryStream ms;
                    markers->SaveBinary(ms, false, count);
                    const std::string bytes = ms.AsString();
                    WriteStreamLine(s_, std::string("-9 2 0 0 ") + (binary_ ? "2" : "0") + " 0 6");
                    WriteStreamLine(s_, "");
                    if (binary_) WriteDVFBinaryBlock(s_, bytes);
                    else WriteStreamLine(s_, StringToHex(bytes));
                }
            }
    if (layout != nullptr && (options_ & dvfoSaveLayout) && scope != dvfsSelection) {
        TCustomDVData* parent = nullptr;
        int parentItem = -1;
        d_.GetParentItemPosition(parent, parentItem);
        // A document with a parent or an enclosing document is nested, and its margins are then
        // left out.
        WriteLayout(*layout, parent != nullptr || d_.GetEnclosingData() != nullptr);
    }

    // A range inside one text item.
    auto partialText = [&](int itemNo, int from, int to) {
        const TCustomDVItemInfo* item = d_.GetItem(itemNo);
        // Offsets count characters from 1, while the text is held in bytes. From 3 to 5 is bytes 2
        // up to 4 in code page text and bytes 4 up to 8 in Unicode.
        const int unit = (item->ItemOptions & dvioUnicodeText) ? 2 : 1;
        const std::string& raw = d_.GetItemRawText(itemNo);
        // Both ends are limited to the text's size, because substr throws on a start beyond it.
        const size_t a = std::min(raw.size(), static_cast<size_t>(std::max(0, from - 1)) * unit);
        const size_t b = std::min(raw.size(), static_cast<size_t>(std::max(0, to - 1)) * unit);
        return raw.substr(a, b > a ? b - a : 0);
    };
    const bool ranged = scope != dvfsWhole;
    int from = firstItem;
    // A selection inside a list paragraph takes the paragraph's marker along,
    // and its first text joins the marker's paragraph.
    if (scope == dvfsSelection) {
        const int paraStart = d_.GetFirstParaItem(firstItem);
        TCustomDVItemInfo* first = d_.GetItem(firstItem);
        // Holds only when the selection starts in text behind the marker. If the marker itself is
        // selected, the loop below writes it.
        if (paraStart < firstItem && d_.GetItem(paraStart)->StyleNo == dvsListMarker && first->StyleNo >= 0) {
            TCustomDVItemInfo* marker = d_.GetItem(paraStart);
            marker->WriteDVFRecord(s_, &d_, paraStart, marker->ParaNo, d_.GetItemRawText(paraStart), true);
            const bool cutEnd = firstItem == lastItem && lastOffs < d_.ItemEndOffset(firstItem);
            const std::string part = partialText(firstItem, std::max(firstOffs, d_.ItemStartOffset(firstItem)),
                                                 cutEnd ? lastOffs : d_.ItemEndOffset(firstItem));
            // The text follows the marker in one paragraph, so it gets the same-paragraph bit and
            // loses the bits for a page or line break before it. The record's paragraph field is
            // -1 for the same reason.
            const auto options = static_cast<uint8_t>(
                ((first->ItemOptions & kDVItemOptionsStored) & ~(dvioPageBreakBefore | dvioBR)) | dvioSameAsPrev);
            const bool own = (options & dvioUnicodeText) ? binary_ && HasParaSeparator(part) : HasLineEnd(part);
            if (!own) {
                const bool unicode = (options & dvioUnicodeText) != 0;
                WriteStreamLine(s_, TextStyleField(first->StyleNo) + " 1 -1 " + std::to_string(options) + " " +
                                        (unicode && !binary_ ? "3" : "0") + " " +
                                        MakeDVFTagString(first->Tag, pchars_));
                WriteDVFTextLine(s_, part, unicode, !binary_);
                // The first text is already written, so the loop starts behind it. If it was not
                // written here, from still points to it.
                from = firstItem + 1;
            }
        }
    }
    // The branches advance i themselves, because a joined record covers several items.
    for (int i = from; i <= lastItem;) {
        TCustomDVItemInfo* item = d_.GetItem(i);
        const bool isFirst = i == firstItem;
        // The first item of a range may continue a paragraph that the stream does not contain, so
        // it can be made to carry its paragraph number.
        const bool force = isFirst && ranged;
        if (item->StyleNo >= 0) {
            const bool cutStart = ranged && isFirst && firstOffs > d_.ItemStartOffset(i);
            const bool cutEnd = ranged && i == lastItem && lastOffs < d_.ItemEndOffset(i);
            if (cutStart || cutEnd) {
                const std::string part = partialText(i, cutStart ? firstOffs : 1,
                                                     cutEnd ? lastOffs : d_.ItemEndOffset(i));
                // A checkpoint stands at the start of its item, so it is left out when that start
                // is cut off.
                if (!cutStart && item->Checkpoint) WriteCheckpoint(*item->Checkpoint);
                // Text cut at its start gets -1, as it begins in the middle of a paragraph.
                const int32_t para = (!cutStart && (item->StartsParagraph() || force)) ? item->ParaNo : -1;
                WriteTextRecord(i, i, para, &part);
                ++i;
                continue;
            }
            int last = i;
            // Three matching paragraphs in items 0 to 2 become one record, and i goes on at 3. A
            // last item that the range cuts short is not joined, since it needs the partial text.
            if (!NeedsOwnRecord(i))
                while (last + 1 <= lastItem && CanJoin(i, last + 1) &&
                       !(ranged && last + 1 == lastItem && lastOffs < d_.ItemEndOffset(last + 1)))
                    ++last;
            if (item->Checkpoint) WriteCheckpoint(*item->Checkpoint);
            const int32_t para = item->GetContinuesPara() && !force ? -1 : item->ParaNo;
            WriteTextRecord(i, last, para, nullptr);
            i = last + 1;
            continue;
        }
        if (item->Checkpoint) WriteCheckpoint(*item->Checkpoint);
        auto* marker = scope == dvfsPage ? dynamic_cast<TDVMarkerItemInfo*>(item) : nullptr;
        if (marker != nullptr) {
            // A page must show the numbers it has in the whole document. A marker whose counter is
            // 7 is therefore written as one that resets and starts from 7.
            const int32_t startFrom = marker->StartFrom;
            const bool reset = marker->Reset;
            marker->StartFrom = marker->Counter;
            marker->Reset = true;
            marker->WriteDVFRecord(s_, &d_, i, item->ParaNo, d_.GetItemRawText(i), force);
            // The marker is the document's own object and not a copy, so its real values are put
            // back after writing.
            marker->StartFrom = startFrom;
            marker->Reset = reset;
        } else {
            item->WriteDVFRecord(s_, &d_, i, item->ParaNo, d_.GetItemRawText(i), force);
        }
        ++i;
    }
    return true;
}

// For a selection, tries the innermost place first: a document inside this one that holds the
// selection, then selected table cells. Otherwise the writer handles the range or the whole
// document.
bool TCustomDVData::WriteDVF(TStream& stream, int scope, TColor color, const TDVBackground* background,
                             const TDVLayoutInfo* layout, const TDVSelectionRange* pageRange) {
    if (scope == dvfsSelection) {
        // Comparing with this keeps the call from repeating itself without end.
        if (TCustomDVData* sel = GetSelectionData(); sel != nullptr && sel != this)
            return sel->WriteDVF(stream, dvfsSelection, platform::clNone, nullptr, nullptr);
        if (TCustomDVItemInfo* table = ReadSelectionRange().TableItem) {
            platform::TMemoryStream cells;
            // The cells go to memory first, because the head must precede them and is written only
            // if the table reports success. If it does not, the ordinary way below is taken.
            if (table->WriteDVFSelectedCells(cells, this, 0)) {
                TDVFWriter writer(*this, stream);
                writer.WriteCells(cells.AsString());
                return true;
            }
        }
    }
    TDVFWriter writer(*this, stream);
    return writer.Write(scope, color, background, layout, pageRange);
}

// Gives a choice of selection or whole document only; a page has to go through WriteDVF with its
// range.
bool TCustomDVData::WriteDVFDocument(TStream& stream, bool selectionOnly, TColor color,
                                     const TDVBackground* background, const TDVLayoutInfo* layout) {
    return WriteDVF(stream, selectionOnly ? dvfsSelection : dvfsWhole, color, background, layout);
}

// Writes the document being edited as one binary block. The background option is switched off just
// for this call, and the bytes are gathered in memory so that the block is written in one piece.
void TCustomDVData::WriteDVFBlock(TStream& stream) {
    TCustomDVData* data = GetEditingData();
    const uint16_t saved = data->GetDVFOptions();
    data->SetDVFOptions(static_cast<uint16_t>(saved & ~dvfoSaveBack));
    platform::TMemoryStream ms;
    try {
        data->WriteDVFDocument(ms, false, platform::clNone, nullptr, nullptr);
    } catch (...) {
        // The options belong to the document, so they are restored on a failure too before the
        // exception goes on.
        data->SetDVFOptions(saved);
        throw;
    }
    data->SetDVFOptions(saved);
    WriteDVFBinaryBlock(stream, ms.AsString());
}

}  // namespace richtext
