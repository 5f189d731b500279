// The plain-text writer of a document: the items of the document or of its
// selection in order, each as its text, with line ends between paragraphs
// and lines, 8-bit or UTF-16.
#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/BufferedStream.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVUni.h"

namespace richtext {

bool TextPageBreakFormFeed = false;

namespace {

bool IsTextItem(const TCustomDVItemInfo* item) { return item->StyleNo >= 0; }


// One writing of a range: the output form and the stream.
class TPlainTextWriter {
public:
    TPlainTextWriter(TCustomDVData& data, TStream& stream, bool unicode, int lineWidth)
        : data_(data), stream_(stream), unicode_(unicode), lineWidth_(lineWidth) {}

    void WriteByteOrderMark() { Write("\xFF\xFE"); }

    void WriteLineEnd(bool pageBreak) {
        if (pageBreak && TextPageBreakFormFeed) Write(unicode_ ? std::string_view("\f\0", 2) : "\f");
        else Write(unicode_ ? std::string_view("\r\0\n\0", 4) : "\r\n");
    }

    // Characters from..to-1 (from 1) of text item itemNo, in the output form
    // unless the host supplies the text itself.
    void WriteTextItem(int itemNo, TCustomDVItemInfo* item, int from, int to) {
        const std::string& raw = data_.GetItemRawText(itemNo);
        const unsigned options = item->ItemOptions;
        const int length = ItemTextLength(raw, options);
        to = std::min(to, length + 1);
        if (from >= to) return;
        // The host may change the text it is handed; a buffer kept from item
        // to item spares an allocation for each.
        if (from <= 1 && to > length) text_.assign(raw);
        else text_ = ItemTextCopy(raw, from, to - from, options);
        if (data_.DoSaveItemToFile(TDVSaveFormat::dvsfText, item, text_)) {
            Write(text_);
            return;
        }
        const bool itemUnicode = (options & dvioUnicodeText) != 0;
        if (itemUnicode == unicode_) {
            Write(text_);
            return;
        }
        const unsigned codePage = data_.GetStyleCodePage(data_.ItemStyleNo(itemNo));
        if (!unicode_) {
            Write(ConvertFromUnicodeText(codePage, text_));
            return;
        }
        if (const char16_t* table = SingleByteTable(codePage)) {
            converted_.resize(text_.size());
            for (size_t i = 0; i < text_.size(); ++i) converted_[i] = table[static_cast<unsigned char>(text_[i])];
            if constexpr (std::endian::native == std::endian::little)
                Write(std::string_view(reinterpret_cast<const char*>(converted_.data()), converted_.size() * 2));
            else
                Write(CopyWideStringToBytes(converted_));
            return;
        }
        Write(ConvertToUnicodeText(codePage, text_));
    }

    // The text form of any other item: the host's, else the item's own,
    // which items give in the output form (UTF-16 when asked for Unicode).
    void WriteOtherItem(int itemNo, TCustomDVItemInfo* item) {
        text_.assign(data_.GetItemRawText(itemNo));
        if (!data_.DoSaveItemToFile(TDVSaveFormat::dvsfText, item, text_)) {
            text_.clear();
            item->GetPlainText(text_, &data_, itemNo, lineWidth_, unicode_);
        }
        Write(text_);
    }

private:
    // The characters of the 256 bytes of a code page that gives one
    // character for every byte, whatever stands around it; nullptr for
    // other pages (those of two-byte characters), whose text goes through
    // the whole conversion. Asked once per page and write.
    const char16_t* SingleByteTable(unsigned codePage) {
        for (const auto& [page, table] : tables_)
            if (page == codePage) return table.empty() ? nullptr : table.data();
        std::string all(256, '\0');
        for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
        const std::string whole = ConvertToUnicodeText(codePage, all);
        std::u16string table;
        if (whole.size() == 512) {
            table.resize(256);
            for (int b = 0; b < 256 && !table.empty(); ++b) {
                const std::string one = ConvertToUnicodeText(codePage, all.substr(static_cast<size_t>(b), 1));
                const size_t at = static_cast<size_t>(b) * 2;
                if (one.size() != 2 || one[0] != whole[at] || one[1] != whole[at + 1]) table.clear();
                else table[static_cast<size_t>(b)] = static_cast<char16_t>(static_cast<unsigned char>(one[0]) |
                                                                           static_cast<unsigned char>(one[1]) << 8);
            }
        }
        tables_.emplace_back(codePage, std::move(table));
        return tables_.back().second.empty() ? nullptr : tables_.back().second.data();
    }

    // UTF-16 output never takes an odd byte: it would shift every character
    // after it.
    void Write(std::string_view bytes) {
        if (unicode_ && (bytes.size() & 1) != 0) bytes.remove_suffix(1);
        if (!bytes.empty()) stream_.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }

    TCustomDVData& data_;
    TStream& stream_;
    bool unicode_;
    int lineWidth_;
    std::string text_;
    std::u16string converted_;
    std::vector<std::pair<unsigned, std::u16string>> tables_;
};

}  // namespace

bool TCustomDVData::WritePlainText(TStream& stream, bool selectionOnly, bool unicode, bool withByteOrderMark,
                                   int lineWidth, const std::string& /*path*/) {
    const int count = ItemListCount();
    TDVSelectionRange r;
    if (selectionOnly) {
        r = ReadSelectionRange();
    } else if (count > 0) {
        r.StartItemNo = 0;
        r.StartOffs = ItemStartOffset(0);
        r.EndItemNo = count - 1;
        r.EndOffs = ItemEndOffset(count - 1);
    }
    if (r.StartItemNo < 0 || r.StartItemNo >= count || r.EndItemNo < 0 || r.EndItemNo >= count) return true;
    if (r.StartItemNo > r.EndItemNo || (r.StartItemNo == r.EndItemNo && r.StartOffs > r.EndOffs)) {
        std::swap(r.StartItemNo, r.EndItemNo);
        std::swap(r.StartOffs, r.EndOffs);
    }
    r.StartOffs = std::clamp(r.StartOffs, ItemStartOffset(r.StartItemNo), ItemEndOffset(r.StartItemNo));
    r.EndOffs = std::clamp(r.EndOffs, ItemStartOffset(r.EndItemNo), ItemEndOffset(r.EndItemNo));
    if (r.StartItemNo == r.EndItemNo && r.StartOffs >= r.EndOffs) return true;

    return platform::WriteThroughBuffer(stream, [&](TStream& s) {
        TPlainTextWriter writer(*this, s, unicode, lineWidth);
        if (unicode && withByteOrderMark) writer.WriteByteOrderMark();
        const int first = r.StartItemNo, last = r.EndItemNo;
        // A range that starts inside a list paragraph, past its marker,
        // begins with the marker's text.
        const int paraStart = GetFirstParaItem(first);
        const bool markerFirst = GetItem(paraStart)->StyleNo == dvsListMarker &&
                                 (paraStart != first || r.StartOffs >= ItemEndOffset(first));
        if (markerFirst) writer.WriteOtherItem(paraStart, GetItem(paraStart));
        for (int i = first; i <= last; ++i) {
            TCustomDVItemInfo* item = GetItem(i);
            if (i > first && !item->GetContinuesPara()) writer.WriteLineEnd(item->GetPageBreakBefore());
            if (IsTextItem(item)) {
                const int from = i == first ? r.StartOffs : 1;
                const int to = i == last ? r.EndOffs : std::numeric_limits<int>::max();
                if (from < to) writer.WriteTextItem(i, item, from, to);
            } else {
                const bool before = i == first && r.StartOffs >= 1;  // the range starts after it
                const bool after = i == last && r.EndOffs <= 0;      // the range ends before it
                if (!before && !after) writer.WriteOtherItem(i, item);
            }
        }
        return true;
    });
}

}  // namespace richtext
