// The clipboard copy of the selection of a laid-out document, and the
// selection written in the formats other programs read (TDVSelectionExport),
// which a drag out of a view offers as well.
#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/PngImage1.h"
#include "platform/gfx/Jpeg.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Clipbrd.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVClasses.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/DVSelExport.h"

namespace richtext {

namespace {

// Takes three bytes at a time as one 24-bit number and writes it as four six-bit digits, the
// highest first. One or two bytes left over are padded with '=' to a group of four, and empty
// input gives an empty string. The reserved size is exact: 4 bytes need (4 + 2) / 3 * 4 = 8
// characters.
std::string Base64Of(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
    }
    if (const size_t rest = size - i; rest > 0) {
        // The bytes that are missing count as zero. A single byte 0x4D makes v 0x4D0000, whose two
        // upper digits are 19 and 16, so the group is written as TQ==.
        uint32_t v = uint32_t{data[i]} << 16;
        if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A copy of a style sheet that a scratch document may add styles to.
void CopyStyleSheet(const TDVStyle& from, TDVStyle& to) {
    // The style collections are taken whole, so a style number taken from the source document
    // finds the same style in the copy. The lines after them carry over the settings that stand
    // outside the collections.
    to.SetTextStyles(from.TextStyles());
    to.SetParaStyles(from.ParaStyles());
    to.SetListStyles(from.ListStyles());
    to.SetStyleTemplates(from.StyleTemplates());
    to.SpacesInTab = from.SpacesInTab;
    to.DefTabWidth = from.DefTabWidth;
    to.Color = from.Color;
    to.DefUnicodeStyle = from.DefUnicodeStyle;
    to.DefCodePage = from.DefCodePage;
    to.FootnoteNumbering = from.FootnoteNumbering;
    to.EndnoteNumbering = from.EndnoteNumbering;
    to.FootnotePageReset = from.FootnotePageReset;
}

// The bytes go over as they are, with no terminating zero added.
std::vector<uint8_t> BytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

// Returns an empty string where no address can be made: for an empty graphic, for a metafile, and
// when saving wrote nothing. PNG and JPEG pictures keep their own encoding; other kinds are
// encoded again as PNG.
std::string PictureDataAddress(const platform::TGraphic& graphic) {
    if (graphic.Empty() || dynamic_cast<const platform::TMetafile*>(&graphic) != nullptr) return {};
    platform::TMemoryStream ms;
    std::string mime = "image/png";
    if (dynamic_cast<const imaging::TPNGImage*>(&graphic) != nullptr) {
        graphic.SaveToStream(ms);
    } else if (dynamic_cast<const platform::TJPEGImage*>(&graphic) != nullptr) {
        graphic.SaveToStream(ms);
        mime = "image/jpeg";
    } else {
        imaging::TPNGImage png;
        if (const auto* bitmap = dynamic_cast<const platform::TBitmap*>(&graphic)) {
            png.Assign(*bitmap);
        } else {
            platform::TBitmap drawn(graphic.Width(), graphic.Height(), platform::TPixelFormat::pf32bit);
            // The pixels are cleared first, because a graphic need not paint its whole rectangle,
            // and what it leaves untouched would otherwise be whatever the new bitmap held.
            for (int y = 0; y < drawn.Height(); ++y) std::fill_n(drawn.ScanLine(y), drawn.Width(), 0u);
            graphic.Draw(drawn.Canvas(), platform::TRect(0, 0, drawn.Width(), drawn.Height()));
            png.Assign(drawn);
        }
        png.SaveToStream(ms);
    }
    if (ms.Size() == 0) return {};
    return "data:" + mime + ";base64," + Base64Of(ms.Memory(), static_cast<size_t>(ms.Size()));
}

// ---------------------------------------------------------------------------
// The scratch document

// A document over a copy of the style sheet that reads a selection's DVF to
// write it again in other formats; its pictures go into HTML as data:
// addresses, and nothing of it is saved anywhere.
class TDVSelectionExport::TScratch : public TDVRootData {
public:
    explicit TScratch(TCustomDVData& source) {
        // The copy must be filled before Style points to it and before any DVF is read: reading
        // merges the selection's styles into sheet_, which leaves the source's own sheet
        // unchanged.
        CopyStyleSheet(*source.GetDVStyle(), sheet_);
        Style = &sheet_;
        Options = source.GetOptions();
        DVFOptions = source.GetDVFOptions();
        RTFOptions = source.GetRTFOptions();
        StateFlags = dvstMainDocument;
    }
    // Clears while sheet_ still exists: members are destroyed after this body and the base class
    // after them, when Style would already point to a dead sheet.
    ~TScratch() override { Clear(); }

    void DoHTMLSaveImage(int /*itemNo*/, const TDVHTMLSaveInfo& /*info*/, std::string& location,
                         bool& doDefault) override {
        // Every picture goes through DoSaveImage2, which has the picture itself.
        location.clear();
        doDefault = true;
    }
    void DoSaveImage2(const platform::TGraphic& graphic, TDVHTMLSaveInfo& /*info*/, std::string& fileName,
                      bool& doDefault) override {
        // The address stands where a file name would. Turning doDefault off makes it final, also
        // when it is empty, as it is for a metafile.
        fileName = PictureDataAddress(graphic);
        doDefault = false;
    }
    int GetDVFTextStylesReadMode() override { return dvf_sInsertMerge; }
    int GetDVFParaStylesReadMode() override { return dvf_sInsertMerge; }

private:
    TDVStyle sheet_;
};

// ---------------------------------------------------------------------------
// TDVSelectionExport

TDVSelectionExport::TDVSelectionExport(TCustomDVFormattedData& data, TColor color, const TDVBackground* background)
    : data_(data), color_(color), background_(background) {
    // Decided once, for the selection as it is now. A selection of table cells has no plain range
    // of items, so RTF() and PlainText() go through the scratch document for it and Picture()
    // returns null.
    cells_ = data_.ReadSelectionRange().TableItem != nullptr;
}

// Defined below TScratch, so that the class is complete where the scratch document may have to be
// destroyed.
TDVSelectionExport::~TDVSelectionExport() = default;

// Written at the first call and kept, so DVFBlock() and Scratch() work from the same bytes. A
// failed write is kept as an empty string and is not tried again; callers take empty as failure.
const std::string& TDVSelectionExport::DVF() {
    if (!dvf_) {
        platform::TMemoryStream ms;
        const bool ok = data_.WriteDVF(ms, dvfsSelection, color_, background_, nullptr);
        dvf_ = ok ? ms.AsString() : std::string();
    }
    return *dvf_;
}

// The clipboard form of the DVF: its length in four bytes, lowest first, then the stream itself. A
// stream of 300 bytes (0x12C) begins with 2C 01 00 00 and makes a block of 304. A stream whose
// length does not fit into 32 bits gives no block.
std::optional<std::vector<uint8_t>> TDVSelectionExport::DVFBlock() {
    const std::string& dvf = DVF();
    if (dvf.empty() || dvf.size() > UINT32_MAX) return std::nullopt;
    std::vector<uint8_t> block(4 + dvf.size());
    const auto n = static_cast<uint32_t>(dvf.size());
    for (int k = 0; k < 4; ++k) block[static_cast<size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
    std::memcpy(block.data() + 4, dvf.data(), dvf.size());
    return block;
}

// Builds the scratch document once and returns null when that fails. The attempt is noted before
// the work starts, so a failure is remembered as well and later formats do not repeat it.
TCustomDVData* TDVSelectionExport::Scratch() {
    if (scratchTried_) return scratch_.get();
    scratchTried_ = true;
    // TScratch dereferences the source's style sheet in its constructor, so a document without one
    // has to be turned away here.
    if (data_.GetDVStyle() == nullptr) return nullptr;
    const std::string& dvf = DVF();
    if (dvf.empty()) return nullptr;
    auto scratch = std::make_unique<TScratch>(data_);
    platform::TMemoryStream ms(std::vector<uint8_t>(dvf.begin(), dvf.end()));
    // An empty result counts as a failure: RTF() takes the last item as n - 1 and relies on there
    // being at least one.
    if (!scratch->InsertDVF(ms, 0, nullptr, nullptr, nullptr, false) || scratch->ItemListCount() == 0)
        return nullptr;
    scratch_ = std::move(scratch);
    return scratch_.get();
}

std::optional<std::string> TDVSelectionExport::RTF() {
    platform::TMemoryStream ms;
    // The scratch document holds just the selected cells, so it is written from the start of its
    // first item to the end of its last. Any other selection is written straight from the data,
    // between the selection's own bounds.
    if (cells_) {
        TCustomDVData* s = Scratch();
        if (s == nullptr) return std::nullopt;
        const int n = s->ItemListCount();
        if (!s->WriteRTF(ms, "", 0, s->ItemStartOffset(0), n - 1, s->ItemEndOffset(n - 1), false, 0, color_,
                         nullptr))
            return std::nullopt;
    } else {
        const TDVSelectionRange r = data_.ReadSelectionRange();
        // A negative item number means that nothing is selected.
        if (r.StartItemNo < 0 || r.EndItemNo < 0) return std::nullopt;
        if (!data_.WriteRTF(ms, "", r.StartItemNo, r.StartOffs, r.EndItemNo, r.EndOffs, true, 0, color_, nullptr))
            return std::nullopt;
    }
    if (ms.Size() == 0) return std::nullopt;
    return ms.AsString();
}

// With unicode set the result holds two bytes for each UTF-16 unit, which UnicodeText() puts
// together again. Text that comes out empty is reported as nullopt, so callers need not tell it
// from a failed write.
std::optional<std::string> TDVSelectionExport::PlainText(bool unicode) {
    platform::TMemoryStream ms;
    bool ok = false;
    if (cells_) {
        TCustomDVData* s = Scratch();
        if (s == nullptr) return std::nullopt;
        ok = s->WritePlainText(ms, false, unicode, false, 80, "");
    } else {
        ok = data_.WritePlainText(ms, true, unicode, false, 80, "");
    }
    if (!ok || ms.Size() == 0) return std::nullopt;
    return ms.AsString();
}

std::optional<std::u16string> TDVSelectionExport::UnicodeText() {
    std::optional<std::string> bytes = PlainText(true);
    if (!bytes) return std::nullopt;
    // Units are read low byte first, so 41 00 becomes 'A'. The casts to uint8_t keep a byte above
    // 0x7F from being sign-extended into the upper half, and a single byte left at the end is
    // dropped by the division.
    std::u16string text(bytes->size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<uint8_t>((*bytes)[2 * i]) |
                                        (static_cast<uint8_t>((*bytes)[2 * i + 1]) << 8));
    return text;
}

std::optional<std::string> TDVSelectionExport::AnsiText() { return PlainText(false); }

std::optional<std::string> TDVSelectionExport::HTML() {
    // Goes through the scratch document for every kind of selection, since its DoSaveImage2 is
    // what puts the pictures into the text itself.
    TCustomDVData* s = Scratch();
    if (s == nullptr) return std::nullopt;
    platform::TMemoryStream ms;
    TColor current = color_;
    int images = 0;
    if (!s->WriteCSSHTML(ms, "", "", "", "", "", "", dvhtmlInlineCSS | dvhtmlUTF8, color_, current, images, 0, 0, 0,
                         0, nullptr, nullptr) ||
        ms.Size() == 0)
        return std::nullopt;
    return ms.AsString();
}

const platform::TGraphic* TDVSelectionExport::Picture() { return cells_ ? nullptr : data_.GetSelectedImage(); }

// ---------------------------------------------------------------------------
// The clipboard copy

namespace {

// With none of these set and no copy handler, CopySelection has nothing to offer and returns
// before it touches the clipboard.
constexpr TDVOptions kAutoCopyOptions =
    dvoAutoCopyText | dvoAutoCopyUnicodeText | dvoAutoCopyDVF | dvoAutoCopyImage | dvoAutoCopyRTF;

void PutText(platform::TClipboard& clipboard, const std::u16string& text) {
    clipboard.SetAsText(platform::Utf16ToUtf8(text));
}

// A document nested in an item that is being edited copies for the data.
TCustomDVFormattedData* InnerEdited(TCustomDVFormattedData& data) {
    // Null means that the caller goes on with its own selection: nothing is being edited inside,
    // the selection belongs to this data itself, or the inner data is not a formatted document.
    TCustomDVData* inner = data.GetSelectionData();
    return inner != nullptr && inner != &data ? dynamic_cast<TCustomDVFormattedData*>(inner) : nullptr;
}

}  // namespace

bool TCustomDVFormattedData::CopySelection(TColor color, const TDVBackground* background) {
    // The redirection comes before the options are read, so the inner document's own options and
    // handler decide.
    if (TCustomDVFormattedData* inner = InnerEdited(*this)) return inner->CopySelection(color, background);
    const TDVOptions options = GetOptions();
    if ((options & kAutoCopyOptions) == 0 && !HasOnCopy()) return false;
    // Tested before Clear(), so a copy without a selection leaves the clipboard's contents as they
    // were.
    if (!HasSelection(true, true)) return false;
    TDVSelectionExport selection(*this, color, background);
    platform::TClipboard& clipboard = platform::Clipboard();
    // Closed however the copy leaves: a handler or a writer may raise.
    platform::TClipboardBatch batch(clipboard);
    clipboard.Clear();
    DoCopy();
    if (options & dvoAutoCopyDVF)
        if (auto block = selection.DVFBlock()) clipboard.SetAsHandle(DVClipboardFormatDVF(), *block);
    const bool text = (options & (dvoAutoCopyText | dvoAutoCopyUnicodeText)) != 0;
    std::optional<std::u16string> unicode;
    // The text is made once and put at one of two places. With dvoAutoCopyText it goes ahead of
    // the picture, with dvoAutoCopyUnicodeText alone after it. A format that cannot be made is
    // left out, and the copy still counts as done.
    if (text) unicode = selection.UnicodeText();
    if ((options & dvoAutoCopyText) && unicode) PutText(clipboard, *unicode);
    if (options & dvoAutoCopyImage)
        if (const platform::TGraphic* picture = selection.Picture()) clipboard.SetGraphic(*picture);
    if ((options & dvoAutoCopyText) == 0 && unicode) PutText(clipboard, *unicode);
    if (options & dvoAutoCopyRTF) {
        if (auto rtf = selection.RTF()) clipboard.SetAsHandle(DVClipboardFormatRTF(), BytesOf(*rtf));
        if (auto html = selection.HTML()) clipboard.SetAsHandle(DVClipboardFormatHTML(), BytesOf(*html));
    }
    // Published here, where a failure reaches the caller.
    batch.Close();
    return true;
}

// Unicode text comes back as raw bytes in a string, low byte first, so 'A' is 41 00 and the size
// is twice the number of units. A selection without text gives an empty string.
std::string TCustomDVFormattedData::GetSelText(bool unicode) {
    if (TCustomDVFormattedData* inner = InnerEdited(*this)) return inner->GetSelText(unicode);
    TDVSelectionExport selection(*this, platform::clNone, nullptr);
    if (unicode) {
        std::optional<std::u16string> text = selection.UnicodeText();
        if (!text) return {};
        std::string bytes(text->size() * 2, '\0');
        for (size_t i = 0; i < text->size(); ++i) {
            bytes[2 * i] = static_cast<char>((*text)[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<char>((*text)[i] >> 8);
        }
        return bytes;
    }
    return selection.AnsiText().value_or(std::string());
}

// The copies of a single format below share one pattern: they ignore the automatic copy options,
// call no copy handler, and build the format before they reach for the clipboard, so that on false
// it is untouched.
bool TCustomDVFormattedData::CopyText() {
    if (!HasSelection(true, true)) return false;
    TDVSelectionExport selection(*this, platform::clNone, nullptr);
    std::optional<std::u16string> text = selection.UnicodeText();
    if (!text) return false;
    PutText(platform::Clipboard(), *text);
    return true;
}

bool TCustomDVFormattedData::CopyTextW() { return CopyText(); }

bool TCustomDVFormattedData::CopyImage() {
    if (!HasSelection(true, true)) return false;
    TDVSelectionExport selection(*this, platform::clNone, nullptr);
    const platform::TGraphic* picture = selection.Picture();
    if (picture == nullptr) return false;
    platform::Clipboard().SetGraphic(*picture);
    return true;
}

bool TCustomDVFormattedData::CopyRTF() {
    if (!HasSelection(true, true)) return false;
    TDVSelectionExport selection(*this, platform::clNone, nullptr);
    std::optional<std::string> rtf = selection.RTF();
    if (!rtf) return false;
    platform::Clipboard().SetAsHandle(DVClipboardFormatRTF(), BytesOf(*rtf));
    return true;
}

bool TCustomDVFormattedData::CopyHTML() {
    if (!HasSelection(true, true)) return false;
    TDVSelectionExport selection(*this, platform::clNone, nullptr);
    std::optional<std::string> html = selection.HTML();
    if (!html) return false;
    platform::Clipboard().SetAsHandle(DVClipboardFormatHTML(), BytesOf(*html));
    return true;
}

// Unlike the other copies of one format it takes the colour and background, because the DVF is
// written with them.
bool TCustomDVFormattedData::CopyStreamToClipboard(TColor color, const TDVBackground* background) {
    if (!HasSelection(true, true)) return false;
    TDVSelectionExport selection(*this, color, background);
    std::optional<std::vector<uint8_t>> block = selection.DVFBlock();
    if (!block) return false;
    platform::Clipboard().SetAsHandle(DVClipboardFormatDVF(), *block);
    return true;
}

}  // namespace richtext
