// The DVF document stream of TCustomDVData: reading (load or insert).
//
// Reading is transactional: items are gathered into a detached list and
// everything the stream carries (styles, property lines, document
// parameters, layout, background) is kept aside; only when the whole stream
// was read are they applied, at once. A failed read changes nothing.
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

// The most that is asked of the stream at once; near the end Fill asks for less, just what is
// left.
constexpr size_t kInputBlock = 64 * 1024;
// A layout record of kind 0: kind, data length, six margins and widths, BiDiMode.
constexpr size_t kLayoutKind0Size = 25;

using platform::TStream;

}  // namespace

// ---------------------------------------------------------------------------
// Reading

namespace {

// The input of one read: 64 KB blocks of the stream, lines, counted binary
// blocks and Unicode lines. Nothing is reserved beyond the bytes the stream
// still holds; Finish leaves the stream right after the last byte consumed.
class TDVFInput {
public:
    // Position and remaining size are taken once. From here on the input counts for itself in
    // consumed_, so the stream must not be moved by others until Finish.
    explicit TDVFInput(TStream& stream) : s_(stream) {
        start_ = stream.Position();
        left_ = stream.Remaining();
    }
    // May read a block to find out, so the stream's own position can move although nothing is
    // consumed.
    bool AtEnd() {
        return ended_ || !Fill();
    }
    // A text line up to CR LF, LF or CR; a NUL ends the input. False when
    // nothing is left.
    bool ReadLine(std::string& line) {
        // "AB" CR LF "C" gives "AB" (4 bytes consumed), then "C", whose missing line end does no
        // harm, then false. An empty line is a line too and returns true.
        line.clear();
        if (AtEnd()) return false;
        while (Fill()) {
            const char c = buf_[pos_++];
            ++consumed_;
            if (c == '\r') {
                // The LF of a CR LF pair may be the first byte of the next block, so Fill comes
                // before the look at buf_[pos_].
                if (Fill() && buf_[pos_] == '\n') {
                    ++pos_;
                    ++consumed_;
                }
                return true;
            }
            if (c == '\n') return true;
            if (c == '\0') {
                // The NUL is consumed and the text before it still counts as a line; from the next
                // call on there is nothing more to read.
                ended_ = true;
                return true;
            }
            line += c;
        }
        return true;
    }
    bool ReadBytes(size_t count, std::string& out) {
        out.clear();
        // Refused before anything is allocated or consumed, so an absurd count costs nothing.
        if (static_cast<int64_t>(count) > Left()) return false;
        while (out.size() < count) {
            // Reached when the stream delivers fewer bytes than it announced. The bytes got so far
            // remain in out and count as consumed.
            if (!Fill()) return false;
            const size_t n = std::min(count - out.size(), len_ - pos_);
            out.append(buf_.data() + pos_, n);
            pos_ += n;
            consumed_ += static_cast<int64_t>(n);
        }
        return true;
    }
    // A 32-bit count, then that many bytes; a count below 0 or beyond what
    // is left fails.
    bool ReadBinary(std::string& out) {
        std::string count;
        if (ended_ || !ReadBytes(4, count)) return false;
        // Little-endian, whatever the machine: the bytes 05 01 00 00 give 261. The casts to
        // uint8_t keep a byte of 0x80 or more from spreading its sign over the higher bits.
        const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(count[0])) |
                                               static_cast<uint32_t>(static_cast<uint8_t>(count[1])) << 8 |
                                               static_cast<uint32_t>(static_cast<uint8_t>(count[2])) << 16 |
                                               static_cast<uint32_t>(static_cast<uint8_t>(count[3])) << 24);
        // A negative count has to stop here. With a 64-bit size_t, -1 would turn back into -1 in
        // the comparison ReadBytes makes and pass it as not greater than what is left.
        if (n < 0 || n > Left()) return false;
        return ReadBytes(static_cast<size_t>(n), out);
    }
    // UTF-16 units up to U+2029; the input ending first fails.
    bool ReadUnicodeLine(std::string& out) {
        out.clear();
        std::string unit;
        for (;;) {
            if (ended_ || !ReadBytes(2, unit)) return false;
            // U+2029 in little-endian order is 0x29, 0x20. The terminator is consumed but not
            // handed out, so out holds whole units of two bytes.
            if (unit[0] == '\x29' && unit[1] == '\x20') return true;
            out += unit;
        }
    }
    // Fill reads ahead by up to a block, so the stream usually stands beyond the last byte used;
    // seeking back lets the caller go on with whatever follows.
    void Finish() { s_.Seek(start_ + consumed_, platform::TSeekOrigin::soBeginning); }

private:
    // Counts from the bytes consumed, not from those fetched: what waits in the buffer still
    // belongs to what is left.
    int64_t Left() const { return left_ - consumed_; }
    bool Fill() {
        // Beyond this line the buffer is used up, so Left equals the bytes not yet fetched and can
        // serve as the limit of the next read.
        if (pos_ < len_) return true;
        if (Left() <= 0) return false;
        buf_.resize(kInputBlock);
        const int64_t n = s_.Read(buf_.data(), static_cast<int64_t>(std::min<int64_t>(kInputBlock, Left())));
        if (n <= 0) {
            // The stream ended before the size it had announced. Lowering left_ makes Left 0, so
            // later calls fail at once instead of reading again.
            left_ = consumed_;
            return false;
        }
        pos_ = 0;
        len_ = static_cast<size_t>(n);
        return true;
    }

    TStream& s_;
    int64_t start_ = 0, left_ = 0, consumed_ = 0;
    std::vector<char> buf_;
    size_t pos_ = 0, len_ = 0;
    bool ended_ = false;
};

// The reader stops by this; it never leaves the reader.
struct TDVFAbort {};

// A missing item counts as not full-line, so callers can pass the neighbour of a first item
// without a test.
bool IsFullLine(const TCustomDVItemInfo* item) { return item != nullptr && item->GetBoolProperty(0); }

// Kinds that carry a text style of their own (drawn in it).
bool CarriesTextStyle(const TCustomDVItemInfo& item) {
    // Style number -201 lies between these and is left out on purpose of the test: -200 and -202
    // to -205 match, -201 does not.
    return item.StyleNo == dvsTab || item.StyleNo == -200 || (item.StyleNo <= -202 && item.StyleNo >= -205);
}

// The markers and sequence items of an item and of the documents it holds,
// in document order (the item before what it holds).
void CollectNumbered(TCustomDVItemInfo* item, std::vector<TDVMarkerItemInfo*>& markers,
                     std::vector<TDVSeqItemInfo*>& seqs, int depth) {
    // The item is added before its documents are entered; Commit relies on this order when it
    // chains each marker behind the one before.
    if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item)) markers.push_back(m);
    if (auto* s = dynamic_cast<TDVSeqItemInfo*>(item)) seqs.push_back(s);
    if (depth > kDVFMaxNestingLevel) return;
    for (TCustomDVData* d : SubDocumentsOf(item))
        for (int i = 0; i < d->ItemListCount(); ++i) CollectNumbered(d->GetItem(i), markers, seqs, depth + 1);
}

// Controls read into a document get their view back (inserting them while
// reading leaves them without one) and the document hears of each of them,
// also of those in the documents the items hold.
void AfterLoadControls(TCustomDVData& data, int first, int last, int depth) {
    // The item count is asked again in each round because NotifyControlAction runs inside the loop
    // and the list may be shorter afterwards.
    for (int i = first; i < last && i < data.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = data.GetItem(i);
        if (auto* c = dynamic_cast<TDVControlItemInfo*>(item); c != nullptr && c->Control) {
            c->Control->SetParentView(data.GetControl());
            data.NotifyControlAction(TDVControlAction::dvcaAfterDVFLoad, i, item);
        }
        if (depth >= kDVFMaxNestingLevel) continue;
        // A nested document is gone through as a whole; the range first to last limits just the
        // document the items were read into.
        for (TCustomDVData* d : SubDocumentsOf(item)) AfterLoadControls(*d, 0, d->ItemListCount(), depth + 1);
    }
}

}  // namespace

// Gathers one stream and then applies it. Read parses records into the members below, Finish puts
// the stream position right, Commit moves the result into the document; the order matters, and
// Commit may follow only a Read that returned true. Until Commit the document's items and styles
// stay as they are; the load flags are the exception, as SetFlag writes them at once.
class TDVFReader {
public:
    TDVFReader(TCustomDVData& data, TStream& stream, int index, bool load, TColor* color,
               TDVBackground* background, TDVLayoutInfo* layout, int depth, bool atCaret)
        : d_(data), in_(stream), index_(index), load_(load), color_(color), background_(background),
          layout_(layout), depth_(depth), atCaret_(atCaret) {
        style_ = data.GetDVStyle();
        options_ = data.GetDVFOptions();
        pchars_ = data.TagsArePChars();
        if (style_ != nullptr) {
            effText_ = &style_->TextStyles();
            effPara_ = &style_->ParaStyles();
            effList_ = &style_->ListStyles();
        }
        // A load clears the document first, so nothing there can be continued; an insertion at 0
        // has no item before it either.
        if (!load && index > 0) before_ = data.GetItem(index - 1);
    }

    bool Read();
    void Finish() { in_.Finish(); }
    void Commit(int& index);
    // Public because ReadDVF fills it from the outer read and makes it the document's current
    // maps, where nested reads and items find it.
    TDVFStyleMaps Maps;

private:
    // Leaves however deep the parsing is; ReadDVF catches the exception and Commit is skipped.
    [[noreturn]] void Fail() { throw TDVFAbort{}; }
    void Check(bool ok) {
        if (!ok) Fail();
    }
    // Adds to the flags already set and takes effect immediately, so the caller finds them also
    // after a read that failed.
    void SetFlag(uint8_t flag) { d_.SetDVFLoadFlags(static_cast<uint8_t>(d_.GetDVFLoadFlags() | flag)); }
    bool ConvToZero() const { return (options_ & dvfoConvUnknownStylesToZero) != 0; }
    // With version 1.2 asked for, 1.1 fails, 1.2 passes, and 2.0 passes by its major number
    // although its minor is smaller.
    bool VersionAtLeast(int major, int minor) const {
        return major_ > major || (major_ == major && minor_ >= minor);
    }
    std::string Line() {
        std::string line;
        // A line that has to be there: the end of the input is a failure here, unlike in the loop
        // of Read, where it ends the document.
        Check(in_.ReadLine(line));
        return line;
    }
    std::string Binary() {
        std::string bytes;
        Check(in_.ReadBinary(bytes));
        return bytes;
    }
    // A data line: a binary block for save type 2, else hex.
    std::string DataLine(int saveType) {
        if (saveType == 2) return Binary();
        std::string bytes;
        Check(HexToString(Line(), bytes));
        return bytes;
    }
    // A style number through a map and against a collection: out of range
    // sets flag 4 and fails unless such numbers become 0.
    int32_t CheckStyle(int32_t no, bool byName, const std::vector<int>& map, const TCustomDVInfos* styles);

    void ReadRecord(const std::string& header);
    void ReadTextRecord(int32_t styleNo, bool styleByName, int count, int32_t para, bool paraByName,
                        uint8_t options, int saveType, const TDVTag& tag, std::string_view rest);
    void ReadItemRecord(int32_t type, int count, int32_t para, bool paraByName, uint8_t options, int saveType,
                        const TDVTag& tag, std::string_view rest);
    void ReadSection(int kind, int count, int saveType);
    void ReadStyleSection(int kind, const std::string& bytes);
    void ReadLayout(const std::string& bytes);
    void ReadNumberingState(const std::string& bytes);
    // A list number read from the stream, through the map and checked.
    int32_t CheckListNo(int32_t listNo);
    void ReadBackground(int count, int saveType, std::string_view rest);
    void SkipLines(int count, int saveType);
    void AddItem(std::string text, std::unique_ptr<TCustomDVItemInfo> item, int32_t para);
    bool StyleIsUnicode(int32_t styleNo, int32_t paraNo, unsigned& codePage) const;
    // A number without an entry in the collection counts as unprotected.
    bool InsertProtected(int32_t styleNo) const {
        return effText_ != nullptr && styleNo >= 0 && styleNo < effText_->Count() &&
               (static_cast<const TFontInfo&>(effText_->Item(styleNo)).Protection & dvprDVFInsertProtect) != 0;
    }
    void CommitAtCaret(int& index, int first);

    TCustomDVData& d_;
    TDVFInput in_;
    int index_;
    bool load_;
    TColor* color_;
    TDVBackground* background_;
    TDVLayoutInfo* layout_;
    int depth_;
    bool atCaret_;
    TDVStyle* style_ = nullptr;
    uint16_t options_ = 0;
    bool pchars_ = false;
    // In force until a version record sets them, so a stream without one is read as 1.0, whose
    // headers have no options field.
    int major_ = 1, minor_ = 0;

    // The collections references are checked against: the sheet's, the read
    // ones that replace them on Load, or the merged copies.
    const TCustomDVInfos* effText_ = nullptr;
    const TCustomDVInfos* effPara_ = nullptr;
    const TCustomDVInfos* effList_ = nullptr;
    // Own the collections to be assigned to the sheet by Commit; the eff pointers and Maps may
    // point into them, so they must live as long as the read.
    std::unique_ptr<TCustomDVInfos> newText_, newPara_, newList_;
    // Keeps the collections of an insertion alive: Maps.NameText and its siblings point to them
    // while later items are read.
    std::vector<std::unique_ptr<TCustomDVInfos>> readSections_;
    // Indexed by section kind. Just the first section of a kind counts.
    bool seenSection_[8] = {};

    // What the stream carries, applied by Commit.
    TDVItemList items_;
    TCustomDVItemInfo* before_ = nullptr;  // the document's item before the insertion point
    // Belongs to the next item added; if none follows, Commit decides what becomes of it.
    std::unique_ptr<TDVCPInfo> pendingCP_;
    bool haveProps_ = false;
    std::vector<std::string> props_;
    std::unique_ptr<TDVDocParameters> params_;
    bool haveLayout_ = false;
    TDVLayoutInfo layoutRead_;
    std::unique_ptr<TDVMarkerList> numberingRead_;
    bool haveBack_ = false;
    TColor backColor_ = platform::clNone;
    int backStyle_ = 0;
    std::unique_ptr<platform::TGraphic> backImage_;
};

int32_t TDVFReader::CheckStyle(int32_t no, bool byName, const std::vector<int>& map, const TCustomDVInfos* styles) {
    // The number for the default style passes unmapped and unchecked; StyleIsUnicode resolves it
    // later through the paragraph.
    if (no == dvsDefStyle && !byName) return no;
    bool bad = no < 0;
    // With the map {0, 3, -1}, number 1 becomes 3, while 2 (no counterpart) and 3 (beyond the map)
    // are bad. Numbers found by name are left alone: ReadRecord looked them up in the effective
    // collection, so they are not the stream's numbers.
    if (!bad && !byName && !map.empty()) {
        if (no >= static_cast<int32_t>(map.size()) || map[static_cast<size_t>(no)] < 0) bad = true;
        else no = map[static_cast<size_t>(no)];
    }
    // Tests the mapped number, not the one in the stream, since it is the effective collection the
    // item will refer to.
    if (!bad && (styles == nullptr || no >= styles->Count())) bad = true;
    if (bad) {
        // The flag is set in both cases, so the caller can tell a read with numbers replaced by 0
        // from an exact one.
        SetFlag(dvflStyleOutOfRange);
        if (!ConvToZero()) Fail();
        no = 0;
    }
    return no;
}

bool TDVFReader::StyleIsUnicode(int32_t styleNo, int32_t paraNo, unsigned& codePage) const {
    // Set before any return, so the caller has a code page also when the answer is false.
    codePage = style_ != nullptr ? style_->DefCodePage : 0;
    if (effText_ == nullptr || effText_->Count() == 0) return false;
    // The default style stands for the paragraph's DefStyleNo if that exists in the text
    // collection, and for text style 0 otherwise.
    if (styleNo == dvsDefStyle) {
        styleNo = 0;
        if (effPara_ != nullptr && paraNo >= 0 && paraNo < effPara_->Count()) {
            const int32_t def = static_cast<TParaInfo&>(effPara_->Item(paraNo)).DefStyleNo;
            if (def >= 0 && def < effText_->Count()) styleNo = def;
        }
    }
    if (styleNo < 0 || styleNo >= effText_->Count()) return false;
    const auto& font = static_cast<const TFontInfo&>(effText_->Item(styleNo));
    // A definite charset decides the code page; DEFAULT_CHARSET leaves the sheet's in place.
    if (font.Charset != platform::DEFAULT_CHARSET)
        codePage = CharsetToStyleCodePage(static_cast<uint8_t>(font.Charset), codePage);
    return font.Unicode;
}

bool TDVFReader::Read() {
    // A document read inside another stream checks against what that one read.
    if (Maps.EffText != nullptr) effText_ = Maps.EffText;
    if (Maps.EffPara != nullptr) effPara_ = Maps.EffPara;
    if (Maps.EffList != nullptr) effList_ = Maps.EffList;
    // Each record consumes its own lines, as many as its header counts, so the next line read here
    // is a header again. A record that took one line too few or too many would throw off
    // everything after it.
    std::string header;
    while (in_.ReadLine(header)) ReadRecord(header);
    // A list marker that ends its paragraph is followed by an empty text item.
    if (!items_.empty() && items_.back().Item->StyleNo == dvsListMarker) {
        // The item that will follow the last one read. After a load there is none, as the old
        // content goes away.
        const TCustomDVItemInfo* next = !load_ && index_ < d_.ItemListCount() ? d_.GetItem(index_) : nullptr;
        if (next == nullptr || next->StartsParagraph()) {
            auto text = CreateItemByStyleNo(0, &d_);
            // Keeps the empty text in the marker's paragraph instead of opening a new one. The
            // entry goes straight into items_, so a checkpoint still pending is not attached to
            // it.
            text->ItemOptions = dvioSameAsPrev;
            text->ParaNo = items_.back().Item->ParaNo;
            if (effText_ == nullptr || effText_->Count() == 0) Fail();
            items_.push_back(TDVItemEntry{{}, std::move(text)});
        }
    }
    // There is no false from here: failures leave as exceptions and ReadDVF turns them into its
    // result.
    return true;
}

void TDVFReader::ReadRecord(const std::string& header) {
    // The fields are taken from the front of rest one by one, so their order here is the order in
    // the stream: type, count, paragraph, options, save type, tag. Whatever remains is for the
    // kind of record.
    std::string_view rest = header;
    int32_t type = 0;
    bool typeByName = false;
    Check(ReadDVFStyleRef(rest, effText_, type, typeByName));
    // The version record has a short header of its own and no lines. It governs the headers after
    // it, hence it must come before records that use later fields.
    if (type == -8 && !typeByName) {
        int32_t major = 0, minor = 0;
        Check(ReadDVFInteger(rest, major) && ReadDVFInteger(rest, minor) && major >= 0 && minor >= 0);
        major_ = major;
        minor_ = minor;
        return;
    }
    int32_t count = 0, para = 0, options = 0, saveType = 0;
    bool paraByName = false;
    // The count says how many lines follow the header; a negative one would make the loops read
    // nothing and leave the reader at a wrong place.
    Check(ReadDVFInteger(rest, count) && count >= 0);
    Check(ReadDVFStyleRef(rest, effPara_, para, paraByName));
    // From 1.2 on "0 1 0 0 0" is style 0, one line, paragraph 0, options 0, save type 0; before
    // that the options are absent and "0 1 0 0" says the same.
    if (VersionAtLeast(1, 2)) Check(ReadDVFInteger(rest, options));
    Check(ReadDVFInteger(rest, saveType));
    TDVTag tag;
    Check(ReadDVFTag(rest, pchars_, major_ > 1 || (major_ == 1 && minor_ > 2), tag));
    // Bits outside the stored set are dropped, so a stream cannot switch on options that are kept
    // for use in memory.
    const auto opts = static_cast<uint8_t>(options & kDVItemOptionsStored);
    // A style given by name is text whatever its number; among plain numbers the negative ones are
    // other kinds of records and items.
    if (typeByName || type >= 0) {
        ReadTextRecord(type, typeByName, count, para, paraByName, opts, saveType, tag, rest);
        return;
    }
    switch (type) {
        case -9: {
            int32_t kind = 0;
            Check(ReadDVFInteger(rest, kind));
            ReadSection(kind, count, saveType);
            return;
        }
        case -7: ReadBackground(count, saveType, rest); return;
        case -2: {
            int32_t raise = 0, persistent = 0;
            // Both fields may be missing at the end of the header and then count as 0.
            if (!ReadDVFInteger(rest, raise)) raise = 0;
            else if (!ReadDVFInteger(rest, persistent)) persistent = 0;
            std::string name;
            for (int i = 0; i < count; ++i) {
                // The lines are consumed in full, though just the first one, the name, is used; a
                // binary block can stand only in the last place.
                std::string line = saveType == 2 && i == count - 1 ? Binary() : Line();
                if (i == 0) name = UnescapeDVFLine(line);
            }
            // Of several checkpoints in a row before one item the first is kept, the others are
            // read and dropped.
            if (!pendingCP_) {
                pendingCP_ = std::make_unique<TDVCPInfo>();
                pendingCP_->Name = std::move(name);
                pendingCP_->Tag = tag;
                pendingCP_->RaiseEvent = raise != 0;
                pendingCP_->Persistent = persistent != 0;
            }
            return;
        }
        // Negative numbers without a case above are items. ReadItemRecord skips those no item can
        // be created for, so unknown kinds do not stop the read.
        default: ReadItemRecord(type, count, para, paraByName, opts, saveType, tag, rest); return;
    }
}

void TDVFReader::SkipLines(int count, int saveType) {
    // A binary block must be read by its count: its bytes may include line ends, and reading it as
    // lines would stop inside it.
    for (int i = 0; i < count; ++i)
        if (saveType == 2 && i == count - 1) Binary();
        else Line();
}

void TDVFReader::ReadTextRecord(int32_t styleNo, bool styleByName, int count, int32_t para, bool paraByName,
                                uint8_t options, int saveType, const TDVTag& tag, std::string_view rest) {
    styleNo = CheckStyle(styleNo, styleByName, Maps.Text, effText_);
    // Paragraph number -1 means that the record continues the paragraph before it. A paragraph
    // style given by name is a number of its own.
    const bool continues = para == -1 && !paraByName;
    if (!continues) para = CheckStyle(para, paraByName, Maps.Para, effPara_);
    std::string hint;
    // The hint is optional, but what stands here must be one quoted string with nothing but spaces
    // behind it.
    if (rest.find_first_not_of(' ') != std::string_view::npos) {
        Check(ReadDVFQuotedString(rest, hint) && rest.find_first_not_of(' ') == std::string_view::npos);
        hint = UnescapeDVFLine(hint);
    }
    for (int i = 0; i < count; ++i) {
        std::string text;
        // Save type 3 holds the text as hex, for Unicode and other text alike, so it is tested
        // before the Unicode option.
        if (saveType == 3) {
            Check(HexToString(Line(), text));
        } else if ((options & dvioUnicodeText) != 0) {
            Check(in_.ReadUnicodeLine(text));
        } else {
            text = Line();
        }
        // Hex can hold an odd number of bytes, which is no UTF-16 text; ReadUnicodeLine yields
        // pairs anyway.
        if ((options & dvioUnicodeText) != 0) Check(text.size() % 2 == 0);
        // The editor does not paste into text styles protected against it.
        if (atCaret_ && InsertProtected(styleNo)) continue;
        auto item = CreateItemByStyleNo(styleNo, &d_);
        Check(item != nullptr);
        item->ItemOptions = options;
        item->Hint = hint;
        item->Tag = tag;
        // Lines after the first open paragraphs of their own, so the option copied from the header
        // must not link them to the line before.
        if (i > 0) item->ItemOptions &= static_cast<uint8_t>(~dvioSameAsPrev);
        // With -1 and three lines after a paragraph numbered 4, the first line gets -1 and joins
        // it, the other two get 4 and start new paragraphs. items_ is not empty for them: the
        // lines share one style, so if the first was left out as protected, so were the rest.
        AddItem(std::move(text), std::move(item), i == 0 && continues ? -1 : (continues ? items_.back().Item->ParaNo : para));
    }
}

void TDVFReader::ReadItemRecord(int32_t type, int count, int32_t para, bool paraByName, uint8_t options,
                                int saveType, const TDVTag& tag, std::string_view rest) {
    auto item = CreateItemByStyleNo(type, &d_);
    if (!item) {
        // The lines still have to be consumed, or the next of them would be taken for a header.
        SkipLines(count, saveType);
        return;
    }
    const bool continues = para == -1 && !paraByName;
    if (!continues) para = CheckStyle(para, paraByName, Maps.Para, effPara_);
    // The Unicode option describes the text of text items; AddItem converts just those, so on
    // another kind it would stay set without meaning.
    item->ItemOptions = static_cast<uint8_t>(options & ~dvioUnicodeText);
    item->Tag = tag;
    // The item learns the save type before it gets its header fields and lines.
    item->BeginDVFRead(saveType);
    Check(item->ReadDVFHeaderTail(rest, &d_));
    std::string text;
    // Tells which of the lines is the item's text; an index that matches none leaves the text
    // empty.
    const int nameLine = item->GetDVFNameLine();
    for (int i = 0; i < count; ++i) {
        const std::string line = saveType == 2 && i == count - 1 ? Binary() : Line();
        Check(item->ReadDVFLine(line, &d_, i, count));
        if (i == nameLine) text = UnescapeDVFLine(line);
    }
    // Done after the lines, since until then the item may not have the number it was saved with.
    // It is a number of the stream and goes through the same map as a text record's style.
    if (CarriesTextStyle(*item))
        item->SetAssociatedTextStyleNo(CheckStyle(item->GetAssociatedTextStyleNo(), false, Maps.Text, effText_));
    if (auto* marker = dynamic_cast<TDVMarkerItemInfo*>(item.get())) marker->ListNo = CheckListNo(marker->ListNo);
    AddItem(std::move(text), std::move(item), continues ? -1 : para);
}

int32_t TDVFReader::CheckListNo(int32_t listNo) {
    // -1 stands for no list and is not mapped. With the map {2, -1}, list 0 becomes 2, while list
    // 1 has no counterpart and becomes 0 with the flag set.
    if (listNo >= 0 && !Maps.List.empty()) {
        if (listNo >= static_cast<int32_t>(Maps.List.size()) || Maps.List[static_cast<size_t>(listNo)] < 0) {
            SetFlag(dvflStyleOutOfRange);
            listNo = 0;
        } else {
            listNo = Maps.List[static_cast<size_t>(listNo)];
        }
    }
    const int lists = effList_ != nullptr ? effList_->Count() : 0;
    // Without any list there is nothing to refer to, not even list 0, so the marker gets -1 and no
    // flag is set.
    if (lists == 0) return -1;
    if (listNo < -1 || listNo >= lists) {
        SetFlag(dvflStyleOutOfRange);
        listNo = 0;
    }
    return listNo;
}

void TDVFReader::AddItem(std::string text, std::unique_ptr<TCustomDVItemInfo> item, int32_t para) {
    // For the first item read the neighbour is the document's item before the insertion point, so
    // the text inserted can continue an existing paragraph.
    const TCustomDVItemInfo* prev = !items_.empty() ? items_.back().Item.get() : before_;
    if (prev == nullptr || IsFullLine(prev) || IsFullLine(item.get())) {
        // Nothing to continue: the item starts a paragraph.
        item->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR));
        // With -1, a full-line item after text of paragraph style 3 takes 3; text with -1 after a
        // full-line item has nothing to take over and gets 0.
        item->ParaNo = para < 0 ? (prev != nullptr && !IsFullLine(prev) ? prev->ParaNo : 0) : para;
        if (para < 0 && prev == nullptr) item->ParaNo = 0;
    } else if (para < 0) {
        // An item inside a paragraph can neither begin a line by itself nor carry a page break, so
        // these options go when the link to the one before is set.
        item->ItemOptions = static_cast<uint8_t>((item->ItemOptions & ~(dvioBR | dvioPageBreakBefore)) |
                                                 dvioSameAsPrev);
        item->ParaNo = prev->ParaNo;
    } else {
        // A paragraph number of its own: the item does not continue the one
        // before, whatever its options say (they would contradict it).
        item->ItemOptions &= static_cast<uint8_t>(~dvioSameAsPrev);
        item->ParaNo = para;
    }
    // Empties pendingCP_, so the next checkpoint record can fill it again.
    if (pendingCP_) item->Checkpoint = std::move(pendingCP_);
    if (item->StyleNo >= 0) {
        unsigned codePage = 0;
        // Needs the final ParaNo, which decides the style behind the default one; hence the
        // conversion comes after the paragraph is settled.
        const bool styleUnicode = StyleIsUnicode(item->StyleNo, item->ParaNo, codePage);
        const bool itemUnicode = (item->ItemOptions & dvioUnicodeText) != 0;
        // Text and style must agree on the encoding, since the style decides how the bytes are
        // taken. The text is converted to suit the style, not the other way round, and the flag
        // tells the caller; from Unicode, characters outside the code page can be lost.
        if (itemUnicode && !styleUnicode) {
            text = ConvertFromUnicodeText(codePage, text);
            item->ItemOptions &= static_cast<uint8_t>(~dvioUnicodeText);
            SetFlag(dvflConvertedFromUnicode);
        } else if (!itemUnicode && styleUnicode) {
            text = ConvertToUnicodeText(codePage, text);
            item->ItemOptions |= dvioUnicodeText;
            SetFlag(dvflConvertedToUnicode);
        }
    }
    items_.push_back(TDVItemEntry{std::move(text), std::move(item)});
}

void TDVFReader::ReadSection(int kind, int count, int saveType) {
    std::vector<std::string> lines;
    // All lines are taken before the kind is looked at, so sections that are switched off or
    // unknown are passed over correctly.
    for (int i = 0; i < count; ++i) {
        // In these kinds the second line holds data, as hex or as a binary block; the others
        // consist of plain lines.
        const bool data = (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6) && i == 1;
        if (data) lines.push_back(DataLine(saveType));
        else lines.push_back(Line());
    }
    switch (kind) {
        case 1: case 2: case 4:
            if (count >= 2) ReadStyleSection(kind, lines[1]);
            return;
        case 3:
            // The layout is for a caller who loads and gave a place for it; an insertion must not
            // change the margins of the document around it.
            if (count >= 2 && load_ && layout_ != nullptr && (options_ & dvfoLoadLayout)) ReadLayout(lines[1]);
            return;
        case 6:
            // The numbering state belongs to the outermost document; a cell or other nested
            // document has none to restore.
            if (count >= 2 && load_ && (options_ & dvfoLoadLayout) && d_.GetOutermostData() == &d_)
                ReadNumberingState(lines[1]);
            return;
        case 5:
            if (load_ && (options_ & dvfoLoadDocProperties)) {
                haveProps_ = true;
                for (const std::string& l : lines) props_.push_back(UnescapeDVFLine(l));
            }
            return;
        case 7:
            if (load_ && (options_ & dvfoLoadDocProperties)) {
                // Several sections of this kind add up in one object, later lines acting on what
                // the earlier ones set.
                if (!params_) params_ = std::make_unique<TDVDocParameters>();
                for (const std::string& l : lines) params_->ReadLine(l);
            }
            return;
        default: return;
    }
}

void TDVFReader::ReadStyleSection(int kind, const std::string& bytes) {
    if (style_ == nullptr || seenSection_[kind]) return;
    seenSection_[kind] = true;
    // List styles have no mode of their own and follow the one for paragraph styles.
    const int mode = kind == 1 ? d_.GetDVFTextStylesReadMode() : d_.GetDVFParaStylesReadMode();
    // Ignoring applies to insertions; a load takes the stream's styles. With the section ignored
    // no map is made here and numbers are checked against the collection in force.
    if (!load_ && mode == dvf_sIgnore) return;
    std::unique_ptr<TCustomDVInfos> read;
    if (kind == 1) read = std::make_unique<TFontInfos>(style_);
    else if (kind == 2) read = std::make_unique<TParaInfos>(style_);
    else read = std::make_unique<TDVListInfos>(style_);
    // An empty block is not an error by itself: it gives an empty collection, which is acceptable
    // for lists.
    if (!bytes.empty()) {
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        TDVFCollectionHolder holder(*read);
        if (!platform::ReadPropStream(ms, holder)) {
            // A damaged style section is reported by the flag but does not end the read; items go
            // on being checked against the collection in force before.
            SetFlag(dvflStyleSectionError);
            return;
        }
    }
    // An empty text or paragraph sheet would leave every item without a style.
    if (kind != 4 && read->Count() == 0) Fail();
    // References to the members, so the code below serves the three kinds alike and assigns to the
    // right one.
    const TCustomDVInfos*& eff = kind == 1 ? effText_ : kind == 2 ? effPara_ : effList_;
    const TCustomDVInfos*& effShared = kind == 1 ? Maps.EffText : kind == 2 ? Maps.EffPara : Maps.EffList;
    std::unique_ptr<TCustomDVInfos>& pending = kind == 1 ? newText_ : kind == 2 ? newPara_ : newList_;
    const TCustomDVInfos*& names = kind == 1 ? Maps.NameText : kind == 2 ? Maps.NamePara : Maps.NameList;
    if (load_) {
        // On a load the read collection takes the place of the sheet's. Later items are checked
        // against it, while the sheet itself changes in Commit.
        pending = std::move(read);
        eff = effShared = pending.get();
        names = eff;
        return;
    }
    std::unique_ptr<TCustomDVInfos> merged;
    if (kind == 1) merged = std::make_unique<TFontInfos>(style_);
    else if (kind == 2) merged = std::make_unique<TParaInfos>(style_);
    else merged = std::make_unique<TDVListInfos>(style_);
    // Has to be set before Assign and MergeWith, so that the working copy keeps the lists'
    // identifiers.
    if (kind == 4) static_cast<TDVListInfos&>(*merged).CopyListIDs = true;
    // The merge works on a copy, because the read can still fail after this section. eff is not
    // null here, as style_ is set.
    merged->Assign(*eff);
    TDVIntegerList mapping;
    TDVIntegerList textMapping;
    // Paragraph styles refer to text styles by number (DefStyleNo). When the text section came
    // first, its mapping goes along so that these references can follow.
    for (int v : Maps.Text) textMapping.Add(v);
    merged->MergeWith(*read, mode == dvf_sInsertMerge ? 0 : 1, [](int) {}, mapping,
                      kind == 2 && !Maps.Text.empty() ? &textMapping : nullptr);
    std::vector<int>& map = kind == 1 ? Maps.Text : kind == 2 ? Maps.Para : Maps.List;
    map.clear();
    for (int i = 0; i < mapping.Count(); ++i) map.push_back(mapping[i]);
    // In the other modes the merged copy is dropped: the map stays, but the sheet gains no styles
    // and remains what numbers are checked against.
    if (mode == dvf_sInsertMerge) {
        pending = std::move(merged);
        eff = effShared = pending.get();
    }
    // Names read by items give the stream's numbers, which the map turns
    // into the sheet's.
    names = read.get();
    // Moves the owner, not the collection, so the pointer just stored in names stays valid.
    readSections_.push_back(std::move(read));
}

void TDVFReader::ReadLayout(const std::string& bytes) {
    platform::TByteCursor cur(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    int32_t kind = 0, length = 0;
    // The length is tested against the bytes that are there before a part of that size is taken.
    Check(cur.ReadLE(kind) && cur.ReadLE(length) && length >= 0 && cur.Has(static_cast<size_t>(length)));
    // Begins with the caller's values, so fields the record does not hold keep them.
    TDVLayoutInfo l = *layout_;
    platform::TByteCursor data;
    Check(cur.Sub(static_cast<size_t>(length), data));
    if (kind == 0) {
        // "Invalid DVF format": a kind-0 record without its margins.
        if (bytes.size() < kLayoutKind0Size) Fail();
        Check(data.ReadLE(l.LeftMargin) && data.ReadLE(l.RightMargin) && data.ReadLE(l.TopMargin) &&
              data.ReadLE(l.BottomMargin) && data.ReadLE(l.MinTextWidth) && data.ReadLE(l.MaxTextWidth) &&
              data.ReadU8(l.BiDiMode));
    }
    // These fields are optional: a record that ends after BiDiMode is complete without them.
    if (data.Has(16)) {
        Check(data.ReadLE(l.StartsMidParagraph) && data.ReadLE(l.EndsMidParagraph) &&
              data.ReadLE(l.StartMarkerListNo) && data.ReadLE(l.StartMarkerLevel));
        // The list number is one of the stream's and needs the map as a marker's does; without a
        // counterpart it becomes -1, no list, instead of list 0.
        if (l.StartsMidParagraph != 0 && l.StartMarkerListNo >= 0 && !Maps.List.empty()) {
            const auto n = static_cast<size_t>(l.StartMarkerListNo);
            l.StartMarkerListNo = n < Maps.List.size() ? Maps.List[n] : -1;
        }
    }
    // Tells LoadDVFWithLayout that the stream held a layout and there is something to apply.
    l.Loaded = true;
    layoutRead_ = l;
    haveLayout_ = true;
}

void TDVFReader::ReadNumberingState(const std::string& bytes) {
    auto state = std::make_unique<TDVMarkerList>();
    Check(state->LoadFromBinaryString(bytes, style_));
    // Checked against the lists in force at this point, so a list section has to come before the
    // numbering state to count for it.
    for (int i = 0; i < state->Count(); ++i) state->Items(i)->ListNo = CheckListNo(state->Items(i)->ListNo);
    numberingRead_ = std::move(state);
}

void TDVFReader::ReadBackground(int count, int saveType, std::string_view rest) {
    int32_t bstyle = 0, color = platform::clNone;
    if (ReadDVFInteger(rest, bstyle)) {
        if (!ReadDVFInteger(rest, color)) color = platform::clNone;
    }
    std::string className, data;
    for (int i = 0; i < count; ++i) {
        // The image data is binary by its place, the second line, not by being the last one as in
        // other records.
        if (i == 1 && saveType == 2) data = Binary();
        else if (i == 1) Check(HexToString(Line(), data));
        else if (i == 0) className = UnescapeDVFLine(Line());
        else SkipLines(1, 0);
    }
    // The test comes after the lines were read, so an unwanted background is consumed like a
    // wanted one.
    if (!(options_ & dvfoLoadBack) || (color_ == nullptr && background_ == nullptr)) return;
    haveBack_ = true;
    backColor_ = color;
    // Kept in 0 to 8 because Commit casts it to TBackgroundStyle: -3 becomes 0, and 12 becomes 8.
    backStyle_ = std::clamp<int32_t>(bstyle, 0, 8);
    if (count >= 2 && background_ != nullptr) {
        backImage_ = LoadGraphicFromString(className, data);
        // An image that cannot be made fails the whole read; a background without its picture is
        // not applied.
        Check(backImage_ != nullptr);
    }
}

void TDVFReader::Commit(int& index) {
    if (load_) {
        // The old content goes only now, when the new one is complete. The caller's index refers
        // to items that no longer exist, so it starts from 0.
        d_.Clear();
        index = 0;
    }
    // The styles come before the items, whose numbers already refer to the new collections.
    if (style_ != nullptr) {
        if (newText_) style_->TextStyles().Assign(*newText_);
        if (newPara_) style_->ParaStyles().Assign(*newPara_);
        if (newList_) {
            // The lists keep the identifiers they were saved with.
            TDVListInfos& lists = style_->ListStyles();
            // The setting belongs to the sheet and is put back after the copy.
            const bool copyIds = lists.CopyListIDs;
            lists.CopyListIDs = true;
            lists.Assign(*newList_);
            lists.CopyListIDs = copyIds;
        }
    }
    if (haveProps_)
        if (platform::TStringList* lines = d_.GetPropertyLines()) {
            lines->Clear();
            for (std::string& l : props_) lines->Add(std::move(l));
        }
    if (params_)
        if (TDVDocParameters* p = d_.GetDocParameters()) p->Assign(*params_);
    if (haveLayout_ && layout_ != nullptr) *layout_ = layoutRead_;
    if (haveBack_) {
        if (color_ != nullptr) *color_ = backColor_;
        if (background_ != nullptr) {
            background_->Style = static_cast<TBackgroundStyle>(backStyle_);
            // Without an image in the stream this hands over null, so the background's earlier
            // picture does not stay with the new style.
            background_->AssignImage(std::move(backImage_));
        }
    }

    // A loaded document continues the numbering state it was read with, if any.
    if (load_ && d_.GetOutermostData() == &d_) {
        // Also assigned when nothing was read: the state of the former document must not go on
        // counting in the new one. The marker list is pointed to the new state right after, as the
        // old one is gone.
        d_.numberingState_ = std::move(numberingRead_);
        if (d_.markerList_) d_.markerList_->PrevMarkerList = d_.numberingState_.get();
    }

    index = std::clamp(index, 0, d_.ItemListCount());
    const int first = index;
    if (atCaret_) {
        CommitAtCaret(index, first);
        return;
    }
    const int n = static_cast<int>(items_.size());
    // Every item is told before it enters the list and, below, again once all are in, so Inserted
    // sees the final item numbers.
    for (TDVItemEntry& e : items_) e.Item->Inserting(&d_, e.Text, true);
    TDVItemList& list = *d_.items_;
    list.insert(list.begin() + first, std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    for (int i = first; i < first + n; ++i) d_.GetItem(i)->Inserted(&d_, i);

    // Checkpoints in item order, and the one read last waits for the next item.
    const bool appended = first + n == d_.ItemListCount();
    // A checkpoint read last can wait for the next item only if the insertion ends the document;
    // in front of existing items it is dropped.
    if (pendingCP_ && appended && d_.notAddedCP_ == nullptr) d_.notAddedCP_ = std::move(pendingCP_);
    pendingCP_.reset();
    // The chain is built anew over the whole document, since the items behind the insertion have
    // moved and their ItemNo with them.
    d_.firstCP_ = d_.lastCP_ = nullptr;
    int cps = 0;
    for (int i = 0; i < d_.ItemListCount(); ++i) {
        TCustomDVItemInfo* item = d_.GetItem(i);
        TDVCPInfo* cp = item->Checkpoint.get();
        if (cp == nullptr) continue;
        cp->ItemInfo = item;
        cp->ItemNo = i;
        cp->Next = nullptr;
        cp->Prev = d_.lastCP_;
        if (d_.lastCP_ != nullptr) d_.lastCP_->Next = cp;
        else d_.firstCP_ = cp;
        d_.lastCP_ = cp;
        ++cps;
    }
    // The waiting checkpoint counts although it is not in the chain.
    d_.cpCount_ = cps + (d_.notAddedCP_ ? 1 : 0);

    // Markers and sequence items, also those inside documents held by the
    // items read, join the document's lists in document order; each touched
    // list (and sequence name) counts again once.
    std::vector<TDVMarkerItemInfo*> readMarkers;
    std::vector<TDVSeqItemInfo*> readSeqs;
    // A document read inside another stream waits for its holder to register.
    if (depth_ == 0)
        for (int i = first; i < first + n; ++i) CollectNumbered(d_.GetItem(i), readMarkers, readSeqs, 0);
    if (!readMarkers.empty())
        if (TDVMarkerList* markers = d_.GetMarkerList(true)) {
            // The last marker before the insertion; each one read goes behind its predecessor,
            // which gives document order without a search for every marker.
            TDVMarkerItemInfo* prev = d_.FindPreviousMarker(first, 0);
            std::map<int32_t, int> touched;
            for (TDVMarkerItemInfo* marker : readMarkers) {
                markers->InsertAfter(marker, prev);
                prev = marker;
                // Remains right while the loop goes on, because later markers go in behind this
                // one. For lists 2, 5, 2 the map keeps the first place of 2 and that of 5.
                const int at = marker->GetIndexInList(markers);
                if (touched.find(marker->ListNo) == touched.end()) touched[marker->ListNo] = at;
            }
            if (style_ != nullptr)
                for (const auto& [listNo, at] : touched) markers->RecalcCountersOfList(at, listNo, *style_);
        }
    if (!readSeqs.empty())
        if (TDVSeqList* seqs = d_.GetSeqList(true)) {
            TDVSeqItemInfo* prev = d_.FindPreviousSeqItem(first, 0);
            std::vector<TDVSeqItemInfo*> firstOfName;
            // Same scheme as for the markers, with the name in place of the list number: the first
            // item of a name is kept, and counting restarts there after all are in.
            for (TDVSeqItemInfo* seq : readSeqs) {
                seqs->InsertAfter(seq, prev);
                prev = seq;
                bool known = false;
                for (TDVSeqItemInfo* f : firstOfName) known = known || SameSeqName(f->SeqName, seq->SeqName);
                if (!known) firstOfName.push_back(seq);
            }
            for (TDVSeqItemInfo* f : firstOfName) seqs->RecalcCounters(f->GetIndexInList(seqs));
        }

    if (n > 0) {
        // Nothing continues a break or another full-line item: the item after
        // one inserted last starts a paragraph, as it would when read.
        if (first + n < d_.ItemListCount() && IsFullLine(d_.GetItem(first + n - 1)))
            d_.GetItem(first + n)->SetContinuesPara(false);
        // Items of one paragraph must share a ParaNo. The insertion can join the paragraph before
        // it, and its end can join the text after it, so both places are evened out.
        d_.SyncParagraphParaNo(first);
        if (first + n < d_.ItemListCount()) d_.SyncParagraphParaNo(first + n);
    }
    // Nested documents leave this to the outermost read, which reaches their controls through the
    // items; otherwise the controls would be announced twice.
    if (depth_ == 0) AfterLoadControls(d_, first, first + n, 0);
    index = first + n;
}

void TDVFReader::CommitAtCaret(int& index, int first) {
    // The editing data inserts each item (undoably), registers markers and
    // sequence items, and links the checkpoints, which are only attached here.
    int at = first;
    for (TDVItemEntry& e : items_) {
        // Taken before the move, as e.Item is empty once it was handed to InsertItemAt.
        TCustomDVItemInfo* raw = e.Item.get();
        if (raw->Checkpoint) raw->Checkpoint->ItemInfo = raw;
        // An item refused ends the insertion. Those before it stay, the rest are destroyed with
        // items_, and index ends behind the last one that went in.
        if (!d_.InsertItemAt(at, e.Text, std::move(e.Item))) break;
        ++at;
    }
    items_.clear();
    const bool appended = at == d_.ItemListCount();
    if (pendingCP_ && appended && d_.notAddedCP_ == nullptr) {
        d_.notAddedCP_ = std::move(pendingCP_);
        // Just the waiting checkpoint is added here; the ones attached to items are counted as
        // these are inserted.
        ++d_.cpCount_;
    }
    pendingCP_.reset();
    if (depth_ == 0) AfterLoadControls(d_, first, at, 0);
    index = at;
}

bool TCustomDVData::ReadDVF(TStream& stream, int& index, TColor* color, TDVBackground* background,
                            TDVLayoutInfo* layout, bool load, int depth, bool atCaret) {
    // Limits the recursion of documents within items; refused before the stream or the flags are
    // touched.
    if (depth > kDVFMaxNestingLevel) return false;
    // A nested read keeps what the outer one has noted.
    if (depth == 0) SetDVFLoadFlags(0);
    index = std::clamp(index, 0, ItemListCount());
    TDVFReader reader(*this, stream, index, load, color, background, layout, depth, atCaret);
    // A document read inside another stream uses that stream's maps; the
    // maps in force for this read are this document's until it ends.
    TDVFStyleMaps* outer = GetDVFStyleMaps();
    // A copy, so style sections in the nested document do not change the outer maps. The
    // collections it points to stay with the outer reader, which outlives this read.
    if (outer != nullptr) reader.Maps = *outer;
    reader.Maps.Depth = depth;
    // The reader's maps die with it: the ones before come back however the
    // read ends, also when an item's handler raises while the items go in.
    struct TRestoreMaps {
        TCustomDVData& data;
        TDVFStyleMaps* const saved;
        // Covers exceptions from Commit too, which runs outside the try block below and lets them
        // through to the caller.
        ~TRestoreMaps() { data.SetDVFStyleMaps(saved); }
    } restoreMaps{*this, dvfStyleMaps_};
    // Must be in place before Read, as items look up names and maps through the document while
    // they parse their lines.
    SetDVFStyleMaps(&reader.Maps);
    bool ok = false;
    try {
        ok = reader.Read();
    } catch (const TDVFAbort&) {
        ok = false;
    } catch (const std::exception&) {
        ok = false;
    }
    // Also after a failure, so the stream stands behind what was consumed in either case; done
    // before Commit, which needs no more input.
    reader.Finish();
    if (ok) reader.Commit(index);
    // Put back before DoneDVFReading runs, so that call gets this read's maps through its argument
    // and no longer through the document.
    SetDVFStyleMaps(restoreMaps.saved);
    DoneDVFReading(reader.Maps, atCaret, ok);
    return ok;
}

bool TCustomDVData::InsertDVF(TStream& stream, int index, TColor* color, TDVBackground* background,
                              TDVLayoutInfo* layout, bool load, bool atCaret) {
    // The index is a copy here, so the caller does not learn where the insertion ended; ReadDVF
    // reports that through its reference.
    return ReadDVF(stream, index, color, background, layout, load, 0, atCaret);
}

bool TCustomDVData::LoadDVF(TStream& stream, TColor* color, TDVBackground* background, TDVLayoutInfo* layout) {
    int index = 0;
    return ReadDVF(stream, index, color, background, layout, true);
}

bool TCustomDVData::LoadDVFWithLayout(TStream& stream) {
    TDVFInput in(stream);
    std::string bytes;
    // The document is wrapped in a block with its length in front. Reading just that block leaves
    // whatever follows it for the caller.
    const bool ok = in.ReadBinary(bytes);
    in.Finish();
    if (!ok) return false;
    platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TDVLayoutInfo layout;
    const uint16_t saved = GetDVFOptions();
    // The option is switched on for this one load and then restored, as otherwise ReadSection
    // would pass over the layout.
    SetDVFOptions(static_cast<uint16_t>(saved | dvfoLoadLayout));
    const bool read = LoadDVF(ms, nullptr, nullptr, &layout);
    SetDVFOptions(saved);
    // A document without a layout section loads normally and leaves the present layout alone.
    if (read && layout.Loaded) ApplyLayoutInfo(layout);
    return read;
}

const TCustomDVInfos* TCustomDVData::GetDVFNameStyles(int kind) {
    const TDVFStyleMaps* maps = GetDVFStyleMaps();
    // Outside a read there are no maps, hence no names to resolve.
    if (maps == nullptr) return nullptr;
    return kind == 1 ? maps->NameText : kind == 2 ? maps->NamePara : maps->NameList;
}

TDVFStyleMaps* TCustomDVData::GetDVFStyleMaps() {
    // A document's own maps come first; a nested one without any asks the top document, so items
    // at any depth find the maps of the read in progress.
    if (dvfStyleMaps_ != nullptr) return dvfStyleMaps_;
    TCustomDVData* top = GetTopData();
    if (top != nullptr && top != this) return top->GetDVFStyleMaps();
    return dvfStyleMaps_;
}

}  // namespace richtext
