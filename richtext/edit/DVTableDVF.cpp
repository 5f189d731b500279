// The table's record in the document stream: a header, the name line, the
// extra properties, a line "1" and one block holding the table, its rows and
// its cells as a property stream. Cells keep their documents as nested DVF
// blocks inside that stream.
#include <algorithm>
#include <cstring>

#include "platform/rtl/PropStream.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTablePrint.h"
#include "richtext/model/DVFMisc.h"

namespace richtext {

namespace {

using platform::EReadError;
using platform::TPropClassOf;
using platform::TPropDefiner;
using platform::TPropObject;

// Shared by TSeqReader and ReadCells for nearly every structural failure in the cell block,
// whatever the exact cause. The text does not reach the caller of ReadDVFLine, which turns a
// thrown platform::Exception into a plain false.
const char* const kWrongEndOfCells = "Wrong end of cells list";

// Tables being read inside one another on this thread. Each cell's document
// is its own DVF block, so the property stream's nesting bound never sees
// how deep tables lie: the count is carried here.
thread_local int gTableReadDepth = 0;

// Scope guard for gTableReadDepth: ReadDVFLine creates one before parsing a block, and the
// destructor takes the count back on normal return and on exceptions alike. Copying is deleted
// because a copy would decrement on destruction without ever having incremented.
class TTableReadDepth {
public:
    TTableReadDepth() { ++gTableReadDepth; }
    ~TTableReadDepth() { --gTableReadDepth; }
    TTableReadDepth(const TTableReadDepth&) = delete;
    TTableReadDepth& operator=(const TTableReadDepth&) = delete;
    // The constructor has already counted this table, so the sum includes the level about to be
    // read. The comparison is strict: a sum equal to kDVTableMaxNesting is still read, one more is
    // refused.
    bool TooDeep() const { return gTableReadDepth + TDVTableReadNesting::OuterDepth() > kDVTableMaxNesting; }
};

// --- The integer and list sequence of the defined properties ---

constexpr uint8_t kTagInt = 1, kTagListStart = 2, kTagListEnd = 3, kTagBlock = 4;

// Nine bytes per integer: the tag, then the value with its lowest byte first. 258 becomes 01 02 01
// 00 00 00 00 00 00. The cast to unsigned makes the shifts well defined for negative values, and
// TSeqReader::Int reverses it.
void PutInt(std::string& out, int64_t v) {
    out.push_back(static_cast<char>(kTagInt));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
}

// A tag, a 32-bit length with the lowest byte first, then the raw bytes: "abc" becomes 04 03 00 00
// 00 61 62 63. The length lets the reader step over content that may itself contain tag values.
void PutBlock(std::string& out, const std::string& bytes) {
    out.push_back(static_cast<char>(kTagBlock));
    const auto n = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out += bytes;
}

// A forward-only cursor over the sequence made by PutInt, PutBlock and the list tags. It keeps a
// reference to the string, which must therefore outlive the reader. pos_ never passes the end, so
// the subtractions s_.size() - pos_ used in the length checks cannot wrap around.
class TSeqReader {
public:
    explicit TSeqReader(const std::string& bytes) : s_(bytes) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    // Peeks without consuming, which is how callers look for the end of a list. At the end of the
    // input it is false for any tag.
    bool NextIs(uint8_t tag) const { return pos_ < s_.size() && static_cast<uint8_t>(s_[pos_]) == tag; }
    // Running out of input counts as a mismatch, since NextIs is false there, so truncated data
    // throws instead of reading past the end.
    void Expect(uint8_t tag) {
        if (!NextIs(tag)) throw EReadError(kWrongEndOfCells);
        ++pos_;
    }
    // Reads what PutInt wrote. All eight bytes must be present before the first is touched; the
    // bytes are gathered unsigned and converted to a signed value only at the end, so -1 comes
    // back from eight FF bytes.
    int64_t Int() {
        Expect(kTagInt);
        if (s_.size() - pos_ < 8) throw EReadError(kWrongEndOfCells);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t{static_cast<uint8_t>(s_[pos_ + i])} << (8 * i);
        pos_ += 8;
        return static_cast<int64_t>(v);
    }
    // Reads what PutBlock wrote and returns a copy, leaving the cursor just behind the block.
    std::string Block() {
        Expect(kTagBlock);
        if (s_.size() - pos_ < 4) throw EReadError(kWrongEndOfCells);
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(s_[pos_ + i])} << (8 * i);
        pos_ += 4;
        // The size is checked against the bytes left before anything is taken.
        if (n > s_.size() - pos_) throw EReadError(kWrongEndOfCells);
        std::string out = s_.substr(pos_, n);
        pos_ += n;
        return out;
    }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

// --- Pictures: a 32-bit length, the class name, the picture's bytes ---

std::string PictureToBytes(const platform::TGraphic& graphic) {
    // The class name travels with the data because the reader has to create an object of the right
    // class before it can load the bytes. Only the name has a length; the picture takes everything
    // after it. A seven-letter name puts the picture's bytes at offset 11.
    const std::string name = graphic.ClassName();
    std::string out;
    const auto n = static_cast<uint32_t>(name.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    out += name;
    out += GraphicToString(graphic);
    return out;
}

// Only classes the picture factory knows are made; anything else fails the read.
std::unique_ptr<platform::TGraphic> PictureFromBytes(const std::string& bytes) {
    // This check has to come first: it guarantees that bytes.size() - 4 below cannot wrap around
    // when the claimed name length is compared with what is really there.
    if (bytes.size() < 4) throw EReadError("Invalid picture");
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    if (n > bytes.size() - 4) throw EReadError("Invalid picture");
    const std::string name = bytes.substr(4, n);
    auto graphic = LoadGraphicFromString(name, std::string_view(bytes).substr(4 + n));
    if (graphic == nullptr) throw EReadError("Invalid picture");
    return graphic;
}

// Bit order is left, top, right, bottom, the same as the order of kSides. Left and right alone
// give 1 + 4 = 5; all four sides give 15, the default passed for both VisibleBorders properties.
int64_t BordersToMask(const TDVBooleanRect& b) {
    return (b.Left ? 1 : 0) | (b.Top ? 2 : 0) | (b.Right ? 4 : 0) | (b.Bottom ? 8 : 0);
}

// Inverse of BordersToMask. Bits above the lowest four are ignored, so any number gives a valid
// set of sides.
void MaskToBorders(TDVBooleanRect& b, int64_t m) { b.SetValues((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0); }

// The clamp works on the 64-bit value before it is narrowed. 4294967296 therefore becomes
// kDVTableMaxLength; narrowing first would have turned it into 0.
int32_t ClampLength(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -kDVTableMaxLength, kDVTableMaxLength));
}

// Counterpart of the getters, which publish colors as unsigned 32-bit numbers. A color with its
// top bit set is thus streamed as a positive value, and taking the low 32 bits restores the same
// bit pattern.
TColor ToColor(int64_t v) { return static_cast<TColor>(static_cast<uint32_t>(v)); }

// In this list and the two below, position matters: the sides follow the bits of BordersToMask,
// the alignments and border styles follow the numeric enum values the getters return. Reordering
// or inserting a name in the middle would pair names with the wrong values.
const std::vector<std::string> kSides = {"dvbLeft", "dvbTop", "dvbRight", "dvbBottom"};
const std::vector<std::string> kVAligns = {"dvcTop", "dvcMiddle", "dvcBottom", "dvcVDefault"};
const std::vector<std::string> kBorderStyles = {"dvtbRaised", "dvtbLowered", "dvtbColor", "dvtbRaisedColor",
                                                "dvtbLoweredColor"};

// --- One cell being streamed ---

class TD : public TPropObject {
public:
    // Holds a reference to the cell and a plain pointer to the holder, owning neither. WriteCells
    // and ReadCells make one of these per cell on the stack. The holder may be null; ReadDocument
    // uses it only to find the nesting depth.
    TD(TDVTableCellData& cell, TCustomDVData* holder) : cell_(cell), holder_(holder) {}

    // Only part of the document is written: the range, or nothing at all
    // (an empty cell) when range is null.
    void SetPart(const TDVSelectionRange* range) {
        // The two fields together give three states: partOnly_ false writes the whole document,
        // true with a range writes that range, true with null writes no bytes. Only the pointer is
        // kept, so the caller's range has to stay alive until the cell has been written.
        partOnly_ = true;
        range_ = range;
    }

    const platform::TPropClass& PropClass() const override {
        // Built on first use and shared by all TD objects, which is why the accessors receive the
        // object as an argument and capture nothing.
        static const TPropClassOf<TD> cls = [] {
            TPropClassOf<TD> c("TD");
            c.Integer("Color", [](const TD& o) { return static_cast<uint32_t>(o.cell_.Color); },
                      [](TD& o, int64_t v) { o.cell_.Color = ToColor(v); }, static_cast<uint32_t>(platform::clNone));
            c.Integer("BorderColor", [](const TD& o) { return static_cast<uint32_t>(o.cell_.BorderColor); },
                      [](TD& o, int64_t v) { o.cell_.BorderColor = ToColor(v); },
                      static_cast<uint32_t>(platform::clNone));
            c.Integer("BorderLightColor", [](const TD& o) { return static_cast<uint32_t>(o.cell_.BorderLightColor); },
                      [](TD& o, int64_t v) { o.cell_.BorderLightColor = ToColor(v); },
                      static_cast<uint32_t>(platform::clNone));
            // The width keeps its sign within the clamp, while BestHeight below raises negative
            // values to 0.
            c.Integer("BestWidth", [](const TD& o) { return o.cell_.BestWidth; },
                      [](TD& o, int64_t v) { o.cell_.BestWidth = ClampLength(v); }, 0);
            c.Integer("BestHeight", [](const TD& o) { return o.cell_.BestHeight; },
                      [](TD& o, int64_t v) { o.cell_.BestHeight = std::max(0, ClampLength(v)); }, 0);
            c.Set("VisibleBorders", kSides, [](const TD& o) { return BordersToMask(o.cell_.VisibleBorders); },
                  [](TD& o, int64_t v) { MaskToBorders(o.cell_.VisibleBorders, v); }, 15);
            c.Enum("VAlign", kVAligns, [](const TD& o) { return static_cast<int>(o.cell_.VAlign); },
                   [](TD& o, int64_t v) {
                       // A number outside the four alignments leaves the cell's current value
                       // alone. The check must precede the cast, or a damaged stream could store a
                       // value that is not one of the enumerators.
                       if (v >= 0 && v <= 3) o.cell_.VAlign = static_cast<TDVCellVAlign>(v);
                   },
                   static_cast<int>(TDVCellVAlign::dvcVDefault));
            c.Integer("BackgroundStyle", [](const TD& o) { return static_cast<int>(o.cell_.GetBackgroundStyle()); },
                      [](TD& o, int64_t v) {
                          if (v >= 0 && v <= 8) o.cell_.SetBackgroundStyle(static_cast<TBackgroundStyle>(v));
                      },
                      0);
            c.String("BackgroundImageFileName", [](const TD& o) { return o.cell_.GetBackgroundImageFileName(); },
                     [](TD& o, const std::string& v) { o.cell_.SetBackgroundImageFileName(v); }, std::string());
            c.String("Hint", [](const TD& o) { return o.cell_.GetHint(); },
                     [](TD& o, const std::string& v) { o.cell_.SetHint(v); }, std::string());
            return c;
        }();
        return cls;
    }

    void DefineProperties(TPropDefiner& d) override {
        // The final argument tells the definer whether there is a picture to write, so a cell
        // without one need not carry an empty entry that PictureFromBytes would reject for being
        // shorter than four bytes.
        d.DefineBinary(
            "BackgroundImage",
            [this] {
                const platform::TGraphic* g = cell_.GetBackgroundImage();
                return g != nullptr ? PictureToBytes(*g) : std::string();
            },
            [this](const std::string& v) {
                auto g = PictureFromBytes(v);
                cell_.SetBackgroundImage(g.get());
            },
            cell_.GetBackgroundImage() != nullptr);
        d.DefineBinary(
            "Document",
            [this] {
                platform::TMemoryStream ms;
                // An open cell editor holds the items.
                TCustomDVData& content = *cell_.GetEditingData();
                // With partOnly_ set and no range neither branch runs and the stream stays empty.
                // ReadDocument recognises those zero bytes and builds an empty cell from them.
                if (!partOnly_) content.WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr);
                else if (range_ != nullptr) content.WriteDVF(ms, dvfsPage, platform::clNone, nullptr, nullptr, range_);
                return ms.AsString();
            },
            [this](const std::string& v) { ReadDocument(v); });
    }

private:
    // Replaces the cell's content with a nested document. The depth passed on is one more than
    // that of the holder's style maps, or 1 when there are none. Bytes left over after the
    // document count as a failure, just like a document that cannot be read.
    void ReadDocument(const std::string& bytes) {
        const TDVFStyleMaps* maps = holder_ != nullptr ? holder_->GetDVFStyleMaps() : nullptr;
        const int depth = maps != nullptr ? maps->Depth : 0;
        // Cleared before either branch, so that the empty case ends up with just the one blank
        // text item and a real document is not appended to earlier content.
        cell_.Clear();
        if (bytes.empty()) {
            // A cell whose content ended on an earlier page.
            cell_.AddTextItem("", 0, TDVTag{}, 0);
            return;
        }
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        int index = 0;
        if (!cell_.ReadDVF(ms, index, nullptr, nullptr, nullptr, true, depth + 1) || ms.Remaining() != 0)
            throw EReadError("Cell document not read");
    }

    TDVTableCellData& cell_;
    TCustomDVData* holder_;
    bool partOnly_ = false;
    const TDVSelectionRange* range_ = nullptr;
};

// The save range and what is being saved.
struct TSaveRange {
    // With Print set, the rows come from the slice and FirstRow and RowCount are not used to
    // choose them, but the columns still come from FirstCol and ColCount. The all-zero range
    // selects no rows; ReadDVFLine relies on that. Slice has a meaning only together with Print.
    int FirstRow = 0, FirstCol = 0, RowCount = 0, ColCount = 0;
    bool SelectedOnly = false;
    // A printed slice: its draw item and index in the parts list.
    const TDVTablePrintInfo* Print = nullptr;
    int Slice = -1;
};

// The saved rows in order, each with the end (exclusive) of the run of rows
// it belongs to: a printed slice saves the heading rows, then its own.
std::vector<std::pair<int, int>> SavedRows(const TSaveRange& range) {
    // The run end keeps row spans from crossing between heading and body. With one heading row and
    // a slice showing rows 4 to 6 the result is (0,1), (4,7), (5,7), (6,7): a heading cell may
    // span up to row 1, a body cell up to row 7.
    std::vector<std::pair<int, int>> rows;
    if (range.Print != nullptr) {
        const TDVTablePrintPart* part = range.Print->Slice(range.Slice);
        // A slice that does not exist or has no rows saves nothing at all, not even the heading
        // rows.
        if (part == nullptr || part->RowCount() <= 0) return rows;
        for (int r = 0; r < range.Print->HR; ++r) rows.emplace_back(r, range.Print->HR);
        // RowIndex is used only for its last entry; the loop below takes every row from the
        // slice's first one to that entry without gaps.
        const int last = (*part->RowIndex)[part->RowCount() - 1];
        for (int r = part->FirstRow(); r <= last; ++r) rows.emplace_back(r, last + 1);
        return rows;
    }
    // Without a slice there is a single run. Three rows from row 2 give (2,5), (3,5), (4,5).
    for (int r = range.FirstRow; r < range.FirstRow + range.RowCount; ++r)
        rows.emplace_back(r, range.FirstRow + range.RowCount);
    return rows;
}

// --- The table's published properties ---

class TTableProps : public TPropObject {
public:
    explicit TTableProps(TDVTableItemInfo& t) : t_(t) {}

    const platform::TPropClass& PropClass() const override {
        // One shared description for all tables, built on first use. Accessors reach the table
        // through the wrapper's t_.
        static const TPropClassOf<TTableProps> cls = [] {
            using P = TTableProps;
            TPropClassOf<P> c("TDVTableItemInfo");
            // A throwaway table supplies most of the default values, so they follow what its
            // constructor sets and need not be repeated here.
            TDVTableItemInfo defaults(nullptr);
            // Registers one color field. The inner lambdas copy the member pointer because they
            // outlive this helper; the reference to c is used only while the description is being
            // built.
            auto color = [&c](const char* name, TColor TDVTableItemInfo::*field, TColor def) {
                c.Integer(name, [field](const P& o) { return static_cast<uint32_t>(o.t_.*field); },
                          [field](P& o, int64_t v) { o.t_.*field = ToColor(v); }, static_cast<uint32_t>(def));
            };
            // Same idea for lengths, with a lower bound applied after the clamp. A bound of 0
            // turns a streamed -5 into 0; fields that may be negative pass -kDVTableMaxLength,
            // which leaves the clamped value as it is.
            auto length = [&c](const char* name, int32_t TDVTableItemInfo::*field, int32_t def, int32_t low) {
                c.Integer(name, [field](const P& o) { return o.t_.*field; },
                          [field, low](P& o, int64_t v) { o.t_.*field = std::max(low, ClampLength(v)); }, def);
            };
            // The mask keeps the low 13 bits, so higher bits in a stream are dropped and do not
            // end up in the table. PrintOptions does the same with its low three bits: 9 is read
            // as 1.
            c.Integer("Options", [](const P& o) { return o.t_.Options; },
                      [](P& o, int64_t v) { o.t_.Options = static_cast<TDVTableOptions>(v & 0x1FFF); },
                      defaults.Options);
            c.Integer("PrintOptions", [](const P& o) { return o.t_.PrintOptions; },
                      [](P& o, int64_t v) { o.t_.PrintOptions = static_cast<TDVTablePrintOptions>(v & 7); },
                      defaults.PrintOptions);
            length("BestWidth", &TDVTableItemInfo::BestWidth, 0, -kDVTableMaxLength);
            color("Color", &TDVTableItemInfo::Color, defaults.Color);
            length("HeadingRowCount", &TDVTableItemInfo::HeadingRowCount, 0, 0);
            c.String("TextRowSeparator", [](const P& o) { return o.t_.TextRowSeparator; },
                     [](P& o, const std::string& v) { o.t_.TextRowSeparator = v; }, defaults.TextRowSeparator);
            c.String("TextColSeparator", [](const P& o) { return o.t_.TextColSeparator; },
                     [](P& o, const std::string& v) { o.t_.TextColSeparator = v; }, defaults.TextColSeparator);
            length("BorderWidth", &TDVTableItemInfo::BorderWidth, 0, 0);
            color("BorderColor", &TDVTableItemInfo::BorderColor, defaults.BorderColor);
            color("BorderLightColor", &TDVTableItemInfo::BorderLightColor, defaults.BorderLightColor);
            c.Enum("BorderStyle", kBorderStyles, [](const P& o) { return static_cast<int>(o.t_.BorderStyle); },
                   [](P& o, int64_t v) {
                       if (v >= 0 && v <= 4) o.t_.BorderStyle = static_cast<TDVTableBorderStyle>(v);
                   },
                   0);
            length("BorderHSpacing", &TDVTableItemInfo::BorderHSpacing, 2, -kDVTableMaxLength);
            length("BorderVSpacing", &TDVTableItemInfo::BorderVSpacing, 2, -kDVTableMaxLength);
            c.Set("VisibleBorders", kSides, [](const P& o) { return BordersToMask(o.t_.VisibleBorders); },
                  [](P& o, int64_t v) { MaskToBorders(o.t_.VisibleBorders, v); }, 15);
            length("CellBorderWidth", &TDVTableItemInfo::CellBorderWidth, 0, 0);
            color("CellBorderColor", &TDVTableItemInfo::CellBorderColor, defaults.CellBorderColor);
            color("CellBorderLightColor", &TDVTableItemInfo::CellBorderLightColor, defaults.CellBorderLightColor);
            // The default here is 1, the second style in the list, whereas the outer border's
            // default is 0. Out-of-range numbers are again ignored.
            c.Enum("CellBorderStyle", kBorderStyles, [](const P& o) { return static_cast<int>(o.t_.CellBorderStyle); },
                   [](P& o, int64_t v) {
                       if (v >= 0 && v <= 4) o.t_.CellBorderStyle = static_cast<TDVTableBorderStyle>(v);
                   },
                   1);
            length("CellHSpacing", &TDVTableItemInfo::CellHSpacing, 2, -kDVTableMaxLength);
            length("CellVSpacing", &TDVTableItemInfo::CellVSpacing, 2, -kDVTableMaxLength);
            // One padding when both agree, else each on its own.
            c.Integer("CellPadding", [](const P& o) { return o.t_.CellHPadding; },
                      [](P& o, int64_t v) { o.t_.SetCellPadding(std::max(0, ClampLength(v))); })
                .Stored([](const P& o) { return o.t_.CellHPadding == o.t_.CellVPadding && o.t_.CellHPadding != 1; });
            // Used only when the two paddings differ, and the value 1 is left out in every case.
            // Horizontal 3 and vertical 3 store CellPadding alone; 3 and 1 store only
            // CellHPadding; 3 and 2 store both single values; 1 and 1 store nothing.
            c.Integer("CellHPadding", [](const P& o) { return o.t_.CellHPadding; },
                      [](P& o, int64_t v) { o.t_.CellHPadding = std::max(0, ClampLength(v)); })
                .Stored([](const P& o) { return o.t_.CellHPadding != o.t_.CellVPadding && o.t_.CellHPadding != 1; });
            c.Integer("CellVPadding", [](const P& o) { return o.t_.CellVPadding; },
                      [](P& o, int64_t v) { o.t_.CellVPadding = std::max(0, ClampLength(v)); })
                .Stored([](const P& o) { return o.t_.CellHPadding != o.t_.CellVPadding && o.t_.CellVPadding != 1; });
            length("HRuleWidth", &TDVTableItemInfo::HRuleWidth, 0, 0);
            length("VRuleWidth", &TDVTableItemInfo::VRuleWidth, 0, 0);
            color("HRuleColor", &TDVTableItemInfo::HRuleColor, defaults.HRuleColor);
            color("VRuleColor", &TDVTableItemInfo::VRuleColor, defaults.VRuleColor);
            c.Boolean("HOutermostRule", [](const P& o) { return o.t_.HOutermostRule; },
                      [](P& o, int64_t v) { o.t_.HOutermostRule = v != 0; }, false);
            c.Boolean("VOutermostRule", [](const P& o) { return o.t_.VOutermostRule; },
                      [](P& o, int64_t v) { o.t_.VOutermostRule = v != 0; }, false);
            c.Integer("BackgroundStyle", [](const P& o) { return static_cast<int>(o.t_.GetBackgroundStyle()); },
                      [](P& o, int64_t v) {
                          if (v >= 0 && v <= 8) o.t_.SetBackgroundStyle(static_cast<TBackgroundStyle>(v));
                      },
                      0);
            return c;
        }();
        return cls;
    }

    void DefineProperties(TPropDefiner& d) override {
        // The key differs from the cells' "BackgroundImage". Both are part of the stored format,
        // so making them uniform would stop existing documents from finding their picture.
        d.DefineBinary(
            "BackgroundImg",
            [this] {
                const platform::TGraphic* g = t_.GetBackgroundImage();
                return g != nullptr ? PictureToBytes(*g) : std::string();
            },
            [this](const std::string& v) {
                auto g = PictureFromBytes(v);
                t_.SetBackgroundImage(g.get());
            },
            t_.GetBackgroundImage() != nullptr);
    }

private:
    TDVTableItemInfo& t_;
};

// --- The table block ---

class TDVTableSW : public TPropObject {
public:
    // props_ wraps the same table, so values read under "T" go straight into it. The range matters
    // only for writing; reading passes an empty one.
    TDVTableSW(TDVTableItemInfo& table, TSaveRange range) : table_(table), props_(table), range_(range) {}

    const platform::TPropClass& PropClass() const override {
        static const TPropClassOf<TDVTableSW> cls = [] {
            TPropClassOf<TDVTableSW> c("TDVTableSW");
            // Hands out the address of a member, so the object stays owned by this one and must
            // not be deleted by the receiver.
            c.Object("T", [](TDVTableSW& o) -> TPropObject* { return &o.props_; });
            return c;
        }();
        return cls;
    }

    void DefineProperties(TPropDefiner& d) override {
        // The cells are defined ahead of the row lists because ReadRowList can store only into
        // rows that already exist, and ReadCells is what creates them.
        d.DefineBinary("C", [this] { return WriteCells(); }, [this](const std::string& v) { ReadCells(v); });
        // Row lists are wanted only if some saved row differs from top alignment or starts a page.
        // Only saved rows are looked at, so a slice is not given a list because of a row outside
        // it. During reading the range is empty and the loop visits no rows.
        bool anyAlign = false, anyBreak = false;
        for (const auto& [r, end] : SavedRows(range_)) {
            anyAlign |= table_.Rows().GetItem(r)->VAlign != TDVCellVAlign::dvcTop;
            anyBreak |= table_.Rows().GetItem(r)->PageBreakBefore;
        }
        d.DefineBinary(
            "RowVAlign",
            [this] {
                return RowList([](const TDVTableRow& row) { return static_cast<int64_t>(row.VAlign); });
            },
            [this](const std::string& v) {
                ReadRowList(v, [](TDVTableRow& row, int64_t x) {
                    if (x >= 0 && x <= 3) row.VAlign = static_cast<TDVCellVAlign>(x);
                });
            },
            anyAlign);
        d.DefineBinary(
            "RowPageBreakBefore",
            [this] { return RowList([](const TDVTableRow& row) { return int64_t{row.PageBreakBefore ? 1 : 0}; }); },
            [this](const std::string& v) {
                ReadRowList(v, [](TDVTableRow& row, int64_t x) { row.PageBreakBefore = x != 0; });
            },
            anyBreak);
    }

private:
    template <class F>
    std::string RowList(F value) const {
        // Holds one integer per saved row between the list tags, without a count. Order is that of
        // SavedRows: for a slice with heading row 0 and body rows 4 to 6, the values belong to
        // rows 0 to 3 of the table that is read back.
        std::string out;
        out.push_back(static_cast<char>(kTagListStart));
        for (const auto& [r, end] : SavedRows(range_)) PutInt(out, value(*table_.Rows().GetItem(r)));
        out.push_back(static_cast<char>(kTagListEnd));
        return out;
    }

    // Values past the last row are ignored.
    template <class F>
    void ReadRowList(const std::string& bytes, F store) {
        // The loop ends at the end tag. Anything that is neither that tag nor an integer,
        // including the end of the input, makes Int throw, so broken data cannot keep it running.
        TSeqReader in(bytes);
        in.Expect(kTagListStart);
        for (int r = 0; !in.NextIs(kTagListEnd); ++r) {
            const int64_t v = in.Int();
            if (r < table_.RowCount()) store(*table_.Rows().GetItem(r), v);
        }
        in.Expect(kTagListEnd);
    }

    // Layout: row count, column count, then a list with column span, row span and a property block
    // for each written cell, row by row. No positions are stored; ReadCells works them out from
    // the spans, so both loops must visit slots in the same order and skip the same ones.
    std::string WriteCells() const {
        const TDVTableRows& rows = table_.Rows();
        std::string out;
        const std::vector<std::pair<int, int>> saved = SavedRows(range_);
        PutInt(out, static_cast<int64_t>(saved.size()));
        // An empty selection of rows is the single number 0, with no column count and no list.
        // ReadCells returns at the same point.
        if (saved.empty()) return out;
        PutInt(out, range_.ColCount);
        out.push_back(static_cast<char>(kTagListStart));
        TCustomDVData* holder = table_.HoldingData();
        const TDVTablePrintPart* part = range_.Print != nullptr ? range_.Print->Slice(range_.Slice) : nullptr;
        const int lastCol = range_.FirstCol + range_.ColCount;
        for (size_t s = 0; s < saved.size(); ++s) {
            const int r = saved[s].first, lastRow = saved[s].second;
            // True on the first row of each run. For the ends 1, 7, 7, 7 that is the heading row
            // and the first body row, the two places where a span may have been cut off from its
            // main cell.
            const bool runStart = s == 0 || saved[s - 1].second != lastRow;
            for (int c = range_.FirstCol; c < lastCol; ++c) {
                TDVTableCellData* cell = rows.GetItem(r)->GetCell(c);
                // Position of the cell that owns the slot. It differs from r and c only when one
                // of the two branches below finds a merged cell that begins outside the saved rows
                // or columns.
                int mainRow = r, mainCol = c;
                if (cell == nullptr && part != nullptr && runStart) {
                    // A span reaching into the slice's first row from above is
                    // written at its first column.
                    TDVTableCellData* main = rows.GetMainCell(r, c, mainRow, mainCol);
                    // Requiring the main column writes the cell once, not for each column it
                    // covers. On a miss the position is put back, because GetMainCell has already
                    // written to both variables.
                    if (main != nullptr && mainCol == c) cell = main;
                    else mainRow = r, mainCol = c;
                }
                if (cell == nullptr && range_.SelectedOnly && (r == range_.FirstRow || c == range_.FirstCol)) {
                    // A span reaching into the range from above or the left
                    // is written once, at the first slot of the range it covers.
                    TDVTableCellData* main = rows.GetMainCell(r, c, mainRow, mainCol);
                    // A cell at row 1, column 1 spanning 3 by 3, saved from row 2, column 2 on, is
                    // written at (2,2), since both maxima are 2. At (2,3) the column test fails,
                    // so it is not written a second time.
                    if (main != nullptr && r == std::max(mainRow, range_.FirstRow) &&
                        c == std::max(mainCol, range_.FirstCol))
                        cell = main;
                }
                if (cell == nullptr) continue;
                // The part of the span before this slot is taken off, and the rest is cut at the
                // last saved column. A cell at column 1 with span 3, written at column 2 with
                // lastCol 3, gets min(3 - 1, 3 - 2) = 1.
                const int64_t colSpan =
                    std::min<int64_t>(int64_t{cell->ColSpan} - (c - mainCol), int64_t{lastCol} - c);
                // Rows work the same way but stop at the end of the run. A cell at row 2 spanning
                // 5 rows, written at row 4 of a slice ending at 7, gets min(5 - 2, 7 - 4) = 3.
                const int64_t rowSpan =
                    std::min<int64_t>(int64_t{cell->RowSpan} - (r - mainRow), int64_t{lastRow} - r);
                // A span below 1 would make ReadCells reject the whole table, hence the lower
                // limit on both numbers.
                PutInt(out, std::max<int64_t>(colSpan, 1));
                PutInt(out, std::max<int64_t>(rowSpan, 1));
                TD td(*cell, holder);
                // Declared outside the branches because td keeps only a pointer to it, and that
                // pointer is followed later, inside WritePropStream.
                TDVSelectionRange pageRange;
                // Cells that begin in a heading row are written whole in every slice, as are all
                // cells when no slice is being printed.
                if (part != nullptr && mainRow >= range_.Print->HR) {
                    // Only the page of the cell's printable content that the
                    // slice shows.
                    const int page = range_.Print->CellPage(*part, mainRow, mainCol);
                    TCellPtblDVData* content = range_.Print->Content(mainRow, mainCol);
                    // These start values already mean "no lines", so the test below also covers
                    // the case where GetPageDrawRange is not called.
                    int first = -1, last = -2;
                    if (page != 0 && content != nullptr) content->GetPageDrawRange(page, first, last);
                    // Page 0 or an unusable line range leaves the cell empty. A positive page
                    // restricts it to the lines shown; a negative page with a usable range sets no
                    // part, so the document is written whole.
                    if (page == 0 || first < 0 || last < first) {
                        td.SetPart(nullptr);
                    } else if (page > 0) {
                        const TDVDrawLineInfo* a = content->DrawLines.At(first);
                        const TDVDrawLineInfo* b = content->DrawLines.At(last);
                        // Items with StyleNo of 0 or more are text and can be cut inside, so the
                        // draw line's offsets apply. Other items are taken whole, from their start
                        // offset to their end offset.
                        const bool textA = cell->GetItem(a->ItemNo)->StyleNo >= 0;
                        const bool textB = cell->GetItem(b->ItemNo)->StyleNo >= 0;
                        pageRange.StartItemNo = a->ItemNo;
                        pageRange.StartOffs = textA ? a->Offs : cell->ItemStartOffset(a->ItemNo);
                        pageRange.EndItemNo = b->ItemNo;
                        // For text the end lies just behind the last character shown: a line at
                        // offset 11 with length 20 ends at 31.
                        pageRange.EndOffs = textB ? b->Offs + b->Length : cell->ItemEndOffset(b->ItemNo);
                        td.SetPart(&pageRange);
                    }
                }
                // Each cell gets its own property stream wrapped in a block, so the reader can
                // confine it to its length and check that it was used up completely.
                platform::TMemoryStream ms;
                platform::WritePropStream(ms, td);
                PutBlock(out, ms.AsString());
            }
        }
        out.push_back(static_cast<char>(kTagListEnd));
        return out;
    }

    // Rebuilds the grid from the sequence written by WriteCells. Any mismatch throws and may leave
    // the rows half made; ReadDVFLine clears them in that case, and any other caller would have to
    // do the same.
    void ReadCells(const std::string& bytes) {
        TDVTableRows& rows = table_.Rows();
        // Formatting and selection describe the old grid, so both are dropped before its rows are
        // replaced.
        table_.FormattingInfo().Clear();
        table_.DeselectCells();
        TSeqReader in(bytes);
        const int64_t rowCount = in.Int();
        if (rowCount == 0) {
            rows.Clear();
            table_.Changed();
            return;
        }
        const int64_t colCount = in.Int();
        // Sizes from the file are checked before anything is made.
        if (rowCount < 0 || colCount < 0) throw EReadError(kWrongEndOfCells);
        // Has to stay ahead of the narrowing to int and of the product rowCount * colCount, which
        // sizes the coverage map below.
        CheckTableSize(rowCount, colCount);
        const int rc = static_cast<int>(rowCount), cc = static_cast<int>(colCount);
        in.Expect(kTagListStart);
        rows.Clear();
        // Which slots a cell read so far covers. Rows are made as they are
        // reached, cells only where one is read.
        std::vector<uint8_t> covered(static_cast<size_t>(rowCount * colCount), 0);
        TCustomDVData* holder = table_.HoldingData();
        for (int r = 0; r < rc; ++r) {
            TDVTableRow* row = rows.AddRow(0);
            // Every slot exists as an empty one before cells are placed, so PutCell has an index
            // to fill and slots under merged cells simply stay empty.
            for (int c = 0; c < cc; ++c) row->InsertEmpty(c);
            for (int c = 0; c < cc; ++c) {
                // The writer stored nothing for a slot under a merged cell, so reading an entry
                // here would shift all later cells.
                if (covered[static_cast<size_t>(r) * cc + c] != 0) continue;
                if (in.NextIs(kTagListEnd)) throw EReadError(kWrongEndOfCells);
                int64_t colSpan = in.Int();
                int64_t rowSpan = in.Int();
                if (colSpan < 1 || rowSpan < 1) throw EReadError(kWrongEndOfCells);
                // Spans reaching past the grid are trimmed, not refused: with four columns, a span
                // of 5 at column 3 becomes 1. Only values below 1 are an error.
                colSpan = std::min<int64_t>(colSpan, cc - c);
                rowSpan = std::min<int64_t>(rowSpan, rc - r);
                // A rectangle over a slot already covered would cover it twice
                // or cut a merged cell.
                for (int64_t rr = r; rr < r + rowSpan; ++rr)
                    for (int64_t c2 = c; c2 < c + colSpan; ++c2) {
                        uint8_t& slot = covered[static_cast<size_t>(rr * colCount + c2)];
                        // Example: the cell at (0,1) spans two rows and so covers (1,1). If the
                        // cell at (1,0) then claims two columns, it meets that slot and the read
                        // fails.
                        if (slot != 0) throw EReadError(kWrongEndOfCells);
                        slot = 1;
                    }
                // The row takes ownership; the pointer fetched next is only borrowed while the
                // cell is being filled.
                row->PutCell(c, std::make_unique<TDVTableCellData>(row));
                TDVTableCellData* cell = row->GetCell(c);
                cell->ColSpan = static_cast<int32_t>(colSpan);
                cell->RowSpan = static_cast<int32_t>(rowSpan);
                TD td(*cell, holder);
                const std::string block = in.Block();
                platform::TMemoryStream ms(std::vector<uint8_t>(block.begin(), block.end()));
                std::string error;
                if (!platform::ReadPropStream(ms, td, &error) || ms.Remaining() != 0)
                    throw EReadError(error.empty() ? kWrongEndOfCells : error);
            }
        }
        // Once all slots are covered the list has to end, and nothing may follow it. Surplus cells
        // are therefore an error and are not silently dropped.
        in.Expect(kTagListEnd);
        if (!in.AtEnd()) throw EReadError(kWrongEndOfCells);
        table_.Changed();
    }

    TDVTableItemInfo& table_;
    TTableProps props_;
    TSaveRange range_;
};

// Sets dvfoSaveBinary on the document for its lifetime.
class TBinaryCells {
public:
    // Accepts null and then does nothing, which lets WriteRecord create it unconditionally. The
    // full option set is remembered, so the destructor restores it exactly, also when writing
    // throws.
    explicit TBinaryCells(TCustomDVData* doc) : doc_(doc) {
        if (doc_ == nullptr) return;
        saved_ = doc_->GetDVFOptions();
        doc_->SetDVFOptions(static_cast<uint16_t>(saved_ | dvfoSaveBinary));
    }
    ~TBinaryCells() {
        if (doc_ != nullptr) doc_->SetDVFOptions(saved_);
    }
    TBinaryCells(const TBinaryCells&) = delete;
    TBinaryCells& operator=(const TBinaryCells&) = delete;

private:
    TCustomDVData* doc_;
    uint16_t saved_ = 0;
};

void WriteRecord(const TDVTableItemInfo& table, TStream& stream, TDVDocumentHooks* data, int32_t paraNo,
                 const std::string& text, bool forceContinue, TSaveRange range) {
    // Taken before TBinaryCells changes the document's options. Asking again after that point
    // would give true and choose the wrong form for the outer block.
    const bool binary = data != nullptr && (data->GetDVFOptions() & dvfoSaveBinary) != 0;
    // The three fixed lines are the name, the "1" and the block. ReadDVFLine finds its lines by
    // counting, so this number must equal what is written below: with one extra property there are
    // 4 lines, indexes 0 to 3. Save type 2 marks a binary block, 0 a hexadecimal one.
    WriteDVFItemHeader(stream, data, table, 3 + table.GetDVFExtraPropertyCount(), paraNo, binary ? 2 : 0,
                       forceContinue);
    WriteStreamLine(stream, EscapeDVFLine(text));
    table.SaveDVFExtraProperties(stream);
    WriteStreamLine(stream, "1");
    // TDVTableSW serves both directions and needs a mutable table, hence the cast. The parts of it
    // that produce the rows and cells, WriteCells and RowList, are const.
    TDVTableSW sw(const_cast<TDVTableItemInfo&>(table), range);
    platform::TMemoryStream ms;
    {
        // The block becomes hexadecimal text as a whole; the cells' documents
        // inside it are kept binary, or every nesting level would double the
        // size of the levels below it.
        TCustomDVData* doc = dynamic_cast<TCustomDVData*>(data);
        // Null is passed when the document already saves binary, as there is nothing to switch.
        // The inner scope ends before the block is output, so the options are back in place by
        // then.
        TBinaryCells binaryCells(binary ? nullptr : doc);
        platform::WritePropStream(ms, sw);
    }
    if (binary) WriteDVFBinaryBlock(stream, ms.AsString());
    else WriteStreamLine(stream, StringToHex(ms.AsString()));
}

}  // namespace

int TDVTableItemInfo::GetDVFExtraPropertyCount() const {
    // Must count exactly the lines SaveDVFExtraProperties writes, under the same condition,
    // because the record header announces the number in advance.
    return TDVFullLineItemInfo::GetDVFExtraPropertyCount() + (BackgroundImageFileName.empty() ? 0 : 1);
}

void TDVTableItemInfo::SaveDVFExtraProperties(TStream& stream) const {
    TDVFullLineItemInfo::SaveDVFExtraProperties(stream);
    // The number 3 identifies the file name in the stream. ReadStrAttribute and WriteStrAttribute
    // use the same number, so the three have to change together.
    if (!BackgroundImageFileName.empty()) WriteDVFExtraStrProperty(stream, 3, BackgroundImageFileName);
}

bool TDVTableItemInfo::ReadStrAttribute(int number, std::string& text) const {
    // Numbers other than 3 go to the base class, whose result tells whether the attribute is
    // known.
    if (number != 3) return TDVFullLineItemInfo::ReadStrAttribute(number, text);
    text = BackgroundImageFileName;
    return true;
}

bool TDVTableItemInfo::WriteStrAttribute(int number, const std::string& text) {
    if (number != 3) return TDVFullLineItemInfo::WriteStrAttribute(number, text);
    BackgroundImageFileName = text;
    return true;
}

void TDVTableItemInfo::WriteDVFRecord(TStream& stream, TDVDocumentHooks* data, int, int32_t paraNo,
                                      const std::string& text, bool forceContinue) const {
    WriteRecord(*this, stream, data, paraNo, text, forceContinue, TSaveRange{0, 0, RowCount(), ColCount(), false});
}

void TDVTableItemInfo::WriteDVFPrintedPart(TStream& stream, TDVDocumentHooks* data, int32_t paraNo,
                                           const std::string& text, const TDVTablePrintInfo& info, int slice,
                                           bool forceContinue) const {
    TSaveRange range{0, 0, RowCount(), ColCount(), false};
    // If the print information belongs to another table, or the slice does not exist, the range
    // stays as set above and the whole table is written.
    if (info.Table == this && info.Slice(slice) != nullptr) {
        range.Print = &info;
        range.Slice = slice;
    }
    WriteRecord(*this, stream, data, paraNo, text, forceContinue, range);
}

void TDVTableItemInfo::WriteDVFCellRange(TStream& stream, TDVDocumentHooks* data, int32_t paraNo,
                                         const std::string& text, int firstRow, int firstCol, int rowCount,
                                         int colCount, bool forceContinue) const {
    TSaveRange range;
    // The start is clamped first, then the count to what remains behind it. In a table of 5 rows,
    // a request for 10 rows from row 3 gives 2. A negative start moves to 0 without shortening the
    // count.
    range.FirstRow = std::clamp(firstRow, 0, RowCount());
    range.FirstCol = std::clamp(firstCol, 0, ColCount());
    range.RowCount = static_cast<int>(std::clamp<int64_t>(rowCount, 0, int64_t{RowCount()} - range.FirstRow));
    range.ColCount = static_cast<int>(std::clamp<int64_t>(colCount, 0, int64_t{ColCount()} - range.FirstCol));
    // Rows without columns are turned into no rows, so WriteCells writes its short empty form.
    if (range.ColCount == 0) range.RowCount = 0;
    range.SelectedOnly = true;
    WriteRecord(*this, stream, data, paraNo, text, forceContinue, range);
}

// Stores an anchor cell and signed offsets to the opposite corner; offsets of 0 select the anchor
// alone. Nothing is checked against the table here, since GetNormalizedSelectionBounds does the
// ordering and clipping.
void TDVTableItemInfo::SelectCells(int startRow, int startCol, int rowOffs, int colOffs) {
    SelStartRow = startRow;
    SelStartCol = startCol;
    SelRowOffs = rowOffs;
    SelColOffs = colOffs;
    State |= kStateCellsSelected;
}

// Resets the coordinates as well as the flag; GetNormalizedSelectionBounds tests both before it
// uses the offsets.
void TDVTableItemInfo::DeselectCells() {
    SelStartRow = SelStartCol = -1;
    SelRowOffs = SelColOffs = 0;
    State &= static_cast<uint16_t>(~kStateCellsSelected);
}

// Orders the two corners and clips them to the table. Start row 4 with offset -2 gives top row 2
// and a count of 3. The sums are made in 64 bits so extreme offsets cannot overflow.
bool TDVTableItemInfo::GetNormalizedSelectionBounds(int& topRow, int& leftCol, int& rowCount, int& colCount) const {
    if ((State & kStateCellsSelected) == 0 || SelStartRow < 0 || SelStartCol < 0) return false;
    const int64_t r1 = SelStartRow, c1 = SelStartCol;
    const int64_t r2 = r1 + SelRowOffs, c2 = c1 + SelColOffs;
    const int64_t top = std::max<int64_t>(std::min(r1, r2), 0), left = std::max<int64_t>(std::min(c1, c2), 0);
    const int64_t bottom = std::min<int64_t>(std::max(r1, r2), int64_t{RowCount()} - 1);
    const int64_t right = std::min<int64_t>(std::max(c1, c2), int64_t{ColCount()} - 1);
    // Reached when the selection lies wholly outside the table or the table has no rows or
    // columns. As with the earlier return, the output arguments are left untouched.
    if (top > bottom || left > right) return false;
    topRow = static_cast<int>(top);
    leftCol = static_cast<int>(left);
    rowCount = static_cast<int>(bottom - top + 1);
    colCount = static_cast<int>(right - left + 1);
    return true;
}

bool TDVTableItemInfo::WriteDVFSelectedCells(TStream& stream, TDVDocumentHooks* data, int paraNo) {
    int top = 0, left = 0, rows = 0, cols = 0;
    // Without a usable selection nothing is written to the stream, and the result tells the caller
    // so.
    if (!GetNormalizedSelectionBounds(top, left, rows, cols)) return false;
    WriteDVFCellRange(stream, data, paraNo, "", top, left, rows, cols, false);
    return true;
}

// Called line by line; the position decides the meaning. The first line and the one before last
// are accepted without looking at their content, the lines between go to the base class, and the
// last one holds the block. Fewer than three lines cannot form a record.
bool TDVTableItemInfo::ReadDVFLine(std::string_view line, TDVDocumentHooks* data, int lineIndex, int lineCount) {
    if (lineCount < 3) return false;
    if (lineIndex == 0) return true;
    if (lineIndex == lineCount - 2) return true;
    if (lineIndex != lineCount - 1) return TDVFullLineItemInfo::ReadDVFLine(line, data, lineIndex, lineCount);
    // Created only for the block line, the one place where nested tables can be reached, and kept
    // until the function returns.
    TTableReadDepth depth;
    if (depth.TooDeep()) return false;
    std::string bytes;
    if (dvfSaveType_ == 2) bytes.assign(line);
    else if (!HexToString(line, bytes)) return false;
    // Done before the cells are read, since ReadCells asks the table for its holder. An owner that
    // is already set is kept.
    if (rows_->DVData == nullptr) rows_->DVData = dynamic_cast<TCustomDVData*>(data);
    // The range is empty because DefineProperties consults SavedRows while reading too, and at
    // that point there are no rows it could name.
    TDVTableSW sw(*this, TSaveRange{0, 0, 0, 0, false});
    platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    bool read = false;
    try {
        // Success also requires that the block was used up; trailing bytes make the table
        // unreadable.
        read = platform::ReadPropStream(ms, sw) && ms.Remaining() == 0;
    } catch (const platform::Exception&) {
        read = false;
    }
    // A table that was not read whole keeps no half-built grid.
    if (!read) rows_->Clear();
    return read;
}

}  // namespace richtext
