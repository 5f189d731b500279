// The RTF writer of document data: the tables (fonts, colours, the Word-97
// list table and its overrides), the header with the style sheet, the
// paragraph words and the body. Items other than text write themselves with
// the save context built here; nested documents are written into the same
// file with the same context.
#include "richtext/model/CDVData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "platform/rtl/BufferedStream.h"
#include "platform/rtl/CodePages.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// The default colour of the colour table's first, empty entry: the text
// colour that styles do not write as "\cf".
constexpr TColor kRTFDefaultColorEntry = platform::clWindowText;
// A background equal to this colour is not added to the colour table by WriteRTF.
constexpr TColor kWindowColor = platform::clWindow;
// Colours every table starts with: the default colour, then the sixteen
// highlight colours in their RTF order.
constexpr TColor kFixedColors[17] = {kRTFDefaultColorEntry, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                     0x0000FF, 0x00FFFF, 0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080,
                                     0x000080, 0x008080, 0x808080, 0xC0C0C0};
// Identifiers of lists are drawn from 0 .. kListIdRange - 1.
constexpr int32_t kListIdRange = 2147483647;
// Draws before a clash is resolved by counting up.
constexpr int kListIdDraws = 64;
// A level text's length is one byte.
constexpr size_t kMaxLevelText = 255;

// Takes 64 bits so that sums such as a style index plus a count can be formed without wrapping
// before they are printed.
std::string Num(int64_t v) { return std::to_string(v); }

// A length in pixels as twips: rounded, halves to the even neighbour,
// clamped to 32 bits.
int32_t Twips(int64_t pixels, double twipsPerPixel) {
    // At 96 pixels an inch the factor is 1440 / 96 = 15, so 10 pixels give 150 twips. The 64-bit
    // argument lets callers pass a sum or difference of two indents that need not fit in 32 bits.
    return DVNearest(static_cast<double>(pixels) * twipsPerPixel);
}

// A name in a table entry: backslashes and braces replaced, ";" (which ends
// the entry) removed, bytes outside ASCII as \'hh.
std::string RTFTableName(std::string_view name) {
    // NUL bytes go as well. The filter runs before the escaping, so it cannot remove anything the
    // escaping adds: "A;B" comes out as "AB".
    std::string s;
    s.reserve(name.size());
    for (char c : name)
        if (c != ';' && c != '\0') s += c;
    return RTFEscapeName(s);
}

// A colour that is not in the table, or a missing table, gives 0, the default entry. The result is
// valid in the file because the colour table is written in this same order, so colours must be
// collected before any paragraph is written.
int ColorIndex(const TDVRTFSaveInfo& info, TColor color) {
    return info.ColorTable != nullptr ? std::max(0, info.ColorTable->IndexOf(color)) : 0;
}

// A list identifier distinct from every one drawn for this file.
int32_t DrawListId(std::unordered_set<int32_t>& used) {
    int32_t id = DVRandom(kListIdRange);
    // The first draw counts, so there are at most 64 in all. After that the number counts up and
    // wraps from 2147483646 to 0, which always ends because only a few numbers are in use.
    for (int n = 1; used.count(id) != 0 && n < kListIdDraws; ++n) id = DVRandom(kListIdRange);
    // A source that keeps repeating: the next free number.
    while (used.count(id) != 0) id = id >= kListIdRange - 1 ? 0 : id + 1;
    // Template identifiers and list identifiers are entered in the same set by the list table, so
    // the two kinds do not clash with each other either.
    used.insert(id);
    return id;
}

// Gives the RTF \levelnfc number. An image list counter counts like a decimal level, and all types
// that do not count fall to 23, the bullet; the list table relies on that value to leave out the
// start number.
int LevelNumberFormat(TDVListType type) {
    switch (type) {
        case TDVListType::dvlstDecimal:
        case TDVListType::dvlstImageListCounter: return 0;
        case TDVListType::dvlstLowerAlpha: return 4;
        case TDVListType::dvlstUpperAlpha: return 3;
        case TDVListType::dvlstLowerRoman: return 2;
        case TDVListType::dvlstUpperRoman: return 1;
        default: return 23;
    }
}

// One byte of a level text: placeholders (below 9) and bytes outside ASCII
// as \'hh, backslash and braces escaped.
void AppendLevelTextByte(std::string& out, uint8_t b) {
    // The caller's placeholders are the bytes 0 to 8, so they take the hex form here and byte 0,
    // the number of the first level, goes out as \'00.
    if (b < 32 || b >= 128) {
        out += '\\';
        out += RTFHexByte(b);
    } else {
        if (b == '\\' || b == '{' || b == '}') out += '\\';
        out += static_cast<char>(b);
    }
}

// "{\leveltext...;}{\levelnumbers...;}" of a level (nullptr: a list without
// levels, written with an empty text).
std::string LevelTextGroups(const TDVListLevel* lvl, unsigned codePage, bool duplicateUnicode) {
    // The text begins with its length byte, so a length of zero is the empty text. It stays for a
    // null level and for types that show neither a bullet nor a number as text.
    std::string text = "\\'00";
    std::string numbers;
    if (lvl != nullptr && lvl->ListType == TDVListType::dvlstUnicodeBullet) {
        std::u16string w;
        // Units below 9 are dropped because a reader would take them for level placeholders.
        for (char16_t c : lvl->FormatStringW)
            if (c >= 9) w += c;
        // The limit has to hold before the length is cast to one byte. If the 255th unit is the
        // first half of a surrogate pair it goes too, and the length becomes 254.
        if (w.size() > kMaxLevelText) {
            w.resize(kMaxLevelText);
            if (w.back() >= 0xD800 && w.back() <= 0xDBFF) w.pop_back();  // keep pairs whole
        }
        // The "\u" words carry their own fallback count, whatever the file's is.
        text = "\\uc" + std::string(duplicateUnicode ? "1" : "0") + "\\" + RTFHexByte(static_cast<uint8_t>(w.size())) +
               RTFUnicodeText(CopyWideStringToBytes(w), codePage, false, duplicateUnicode);
    } else if (lvl != nullptr && (lvl->ListType == TDVListType::dvlstBullet || lvl->HasTextNumbering() ||
                                  lvl->ListType == TDVListType::dvlstImageListCounter)) {
        // Literal characters below 9 would be taken for placeholders.
        std::string format;
        for (char c : lvl->FormatString)
            if (static_cast<uint8_t>(c) >= 9) format += c;
        std::string raw;
        if (lvl->ListType == TDVListType::dvlstBullet) {
            raw = FormatListString(format, {});
        } else {
            // Each level number is replaced by a single byte holding the level's index, so the
            // formatted string is already the level text with its placeholders in place.
            std::vector<std::string> args;
            for (int i = 0; i < 9; ++i) args.emplace_back(1, static_cast<char>(i));
            raw = FormatListString(format, args);
        }
        if (raw.size() > kMaxLevelText) raw.resize(kMaxLevelText);  // placeholders are one byte each
        text = "\\" + RTFHexByte(static_cast<uint8_t>(raw.size()));
        for (size_t i = 0; i < raw.size(); ++i) {
            const auto b = static_cast<uint8_t>(raw[i]);
            AppendLevelTextByte(text, b);
            // Positions count from 1, because the length byte stands at 0. A format showing two
            // level numbers, each followed by a dot, gives the bytes 0 . 1 . with length 4, and
            // the placeholders are listed at positions 1 and 3.
            if (b < 9 && lvl->ListType != TDVListType::dvlstBullet)
                numbers += "\\" + RTFHexByte(static_cast<uint8_t>(i + 1));
        }
    }
    return "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}";
}

// The sign of StyleNo tells the kinds apart: text items hold the number of a text style, other
// items a negative value.
bool IsTextItem(const TCustomDVItemInfo* item) { return item->StyleNo >= 0; }

// The nested documents of an item, in order.
template <class F>
void ForEachSubData(TCustomDVItemInfo* item, TCustomDVData* owner, F&& f) {
    for (TCustomDVData* d : SubDocumentsOf(item, owner)) f(d);
}

// Keeps the caller's running state across a nested document: RTF restores
// the enclosing group's formatting at "}", so after a nested document the
// caller must write its own words again as if nothing had been written.
class TRunningStateGuard {
public:
    // The values are saved first, then set to ones that match no style, so the nested body writes
    // its first paragraph and text words in full. CheckpointCount is left alone on purpose of
    // numbering: generated checkpoint names run on through nested documents and stay distinct.
    TRunningStateGuard(TDVRTFSaveInfo& info, int level)
        : info_(info), textStyle_(info.CurTextStyle), paraNo_(info.CurParaNo), listLevel_(info.CurListLevel),
          level_(info.Level) {
        info.CurTextStyle = -1;
        info.CurParaNo = -1;
        info.CurListLevel = nullptr;
        info.Level = level;
    }
    // Puts the caller's values back, also when the nested write throws. An item that ends its
    // paragraph itself needs more than this, and WriteOtherItem resets the state again after it.
    ~TRunningStateGuard() {
        info_.CurTextStyle = textStyle_;
        info_.CurParaNo = paraNo_;
        info_.CurListLevel = listLevel_;
        info_.Level = level_;
    }
    // A copy would put the saved values back a second time, possibly over newer ones.
    TRunningStateGuard(const TRunningStateGuard&) = delete;
    TRunningStateGuard& operator=(const TRunningStateGuard&) = delete;

private:
    TDVRTFSaveInfo& info_;
    int32_t textStyle_;
    int32_t paraNo_;
    const TDVListLevel* listLevel_;
    int level_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Hooks

std::string TCustomDVData::DoSaveRTFExtra(TDVRTFSaveArea area, const void* object, int index, int column,
                                          bool inStyleSheet) {
    // Nested documents ask the outermost one, so there is a single place that answers for the
    // whole file. The default adds nothing, and callers write their own space after the result.
    TCustomDVData* root = GetOutermostData();
    return root != this ? root->DoSaveRTFExtra(area, object, index, column, inStyleSheet) : std::string();
}

void TCustomDVData::WriteHyperlink(int jumpNo, TCustomDVData* data, int itemNo, TDVSaveFormat format,
                                   std::string& target, std::string& extra) {
    // The climb keeps data and itemNo as they were, so the outermost document can tell which
    // nested item is meant. By default both strings come back empty, whatever the caller had in
    // them.
    TCustomDVData* root = GetOutermostData();
    if (root != this) {
        root->WriteHyperlink(jumpNo, data, itemNo, format, target, extra);
        return;
    }
    target.clear();
    extra.clear();
}

// ---------------------------------------------------------------------------
// Tables

void TCustomDVData::MakeRTFTables(TDVRTFSaveInfo& info, bool clear, int firstItemNo, int lastItemNo) {
    // Runs in three steps: with clear set it starts the colours and override counts afresh, then
    // lets the items of the range add theirs, then numbers the overrides. WriteRTF calls it for
    // the body with clear set, then for header and footer without it, so these add to the same
    // tables.
    TDVStyle* style = GetDVStyle();
    const int listCount = style != nullptr && !DVListStylesOff ? style->ListStyles().Count() : 0;
    if (clear) {
        info.ListOverrideCounts.Clear();
        info.ListRestarts.clear();
        if (info.ColorTable != nullptr) {
            TDVColorList& colors = *info.ColorTable;
            colors.Clear();
            // Added without a test for duplicates, so that the positions stay fixed: black is
            // always 1 and 0xC0C0C0 always 16. TColor holds red in the low byte, so 0xFF0000 at
            // position 2 is blue.
            for (TColor c : kFixedColors) colors.Add(c);
            if (style != nullptr) {
                for (int i = 0; i < style->TextStyles().Count(); ++i) {
                    const TFontInfo& f = style->TextStyles().Items(i);
                    for (TColor c : {f.Color, f.BackColor, f.HoverColor, f.HoverBackColor, f.UnderlineColor,
                                     f.HoverUnderlineColor})
                        colors.AddUnique(c);
                }
                for (int i = 0; i < style->ParaStyles().Count(); ++i) {
                    const TParaInfo& p = style->ParaStyles().Items(i);
                    if (p.Border.Width > 0) colors.AddUnique(p.Border.Color);
                    colors.AddUnique(p.Background.Color);
                }
                for (int i = 0; i < listCount; ++i) {
                    const TDVListInfo& list = style->ListStyles().Items(i);
                    for (int k = 0; k < list.Levels.Count(); ++k) {
                        const TDVListLevel& lvl = list.Levels.Items(k);
                        // A level that uses a font but has none of its own adds no colour.
                        if (lvl.UsesFont() && lvl.FontOrNull() != nullptr) colors.AddUnique(lvl.FontOrNull()->Color);
                    }
                }
            }
        }
        // Each list style starts with one override, the plain one without a restart.
        for (int i = 0; i < listCount; ++i) info.ListOverrideCounts.Add(1);
    }
    // Every item of the range and of the documents nested in it, in
    // document order: the restarts are counted once, in the order the body
    // meets them.
    int unused = 0;
    const TDVEnumItemsProc fill = [&info](TCustomDVData* data, int itemNo, bool&, int&, void*) {
        TCustomDVItemInfo* item = data->GetItem(itemNo);
        if (!IsTextItem(item)) item->FillRTFTables(info, data);
    };
    // Both ends are clamped, so a caller may pass a range wider than the document; for an empty
    // document last is -1 and the loop does not run.
    const int last = std::min(lastItemNo, ItemListCount() - 1);
    for (int i = std::max(0, firstItemNo); i <= last; ++i) {
        bool cont = true;
        fill(this, i, cont, unused, nullptr);
        // Nested documents are visited straight after the item that holds them, before the next
        // item of this document.
        for (TCustomDVData* d : SubDocumentsOf(GetItem(i), this)) d->EnumItems(fill, unused, nullptr);
    }

    // The "\ls" numbers: per list style its first one, then its restarts.
    info.ListOverrideBase.Clear();
    // Numbered anew at each call, because restarts found in a header or footer shift the numbers
    // of the lists after them. With the counts 1, 3, 1 the bases are 1, 2, 5, and the two restarts
    // of the second list get 3 and 4.
    std::vector<int32_t> next;
    int64_t n = 1;
    for (int i = 0; i < info.ListOverrideCounts.Count(); ++i) {
        // The running sum is 64 bits wide and the stored base stops at the largest 32-bit value.
        info.ListOverrideBase.Add(static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max())));
        next.push_back(info.ListOverrideBase[i] + 1);
        n += info.ListOverrideCounts[i];
    }
    info.RestartOverrideNo.clear();
    for (TDVRTFSaveInfo::TListRestart& r : info.ListRestarts) {
        // A restart that names no list style gets no number; WriteRTFListOverrides leaves it out
        // by a similar test.
        if (r.ListNo < 0 || r.ListNo >= static_cast<int32_t>(next.size())) continue;
        r.OverrideNo = next[static_cast<size_t>(r.ListNo)]++;
        // Keyed by the marker, so that the override number can be found from the marker alone when
        // the body is written.
        info.RestartOverrideNo[r.Marker] = r.OverrideNo;
    }
}

namespace {

void CollectFonts(TDVStyle& style, TDVRTFSaveInfo& info) {
    info.FontTable.Clear();
    info.StyleFonts.Clear();
    for (int i = 0; i < style.TextStyles().Count(); ++i) {
        const TFontInfo& f = style.TextStyles().Items(i);
        // StyleFonts runs parallel to the text styles and holds the index that Add returns, which
        // is the number written after \f. It must be filled before the style sheet or any text is
        // written.
        info.StyleFonts.Add(info.FontTable.Add(f.FontName, f.Charset));
    }
    if (DVListStylesOff) return;
    const TDVMarkerFont defaultFont;
    for (int i = 0; i < style.ListStyles().Count(); ++i) {
        const TDVListInfo& list = style.ListStyles().Items(i);
        for (int k = 0; k < list.Levels.Count(); ++k) {
            const TDVListLevel& lvl = list.Levels.Items(k);
            if (!lvl.UsesFont()) continue;
            // A level that uses a font without having its own takes the default marker font, so
            // that font is in the table as well.
            const platform::TFont& font = lvl.FontOrNull() != nullptr ? *lvl.FontOrNull() : defaultFont;
            info.FontTable.Add(font.Name, static_cast<uint8_t>(font.Charset));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Header

namespace {

// The font table and the colour table of the file.
void WriteRTFFontAndColorTables(platform::TStream& stream, const TDVRTFSaveInfo& info) {
    // Fonts.
    std::string s = "{\\fonttbl";
    // The position in the table is the font's number, so the table must not be reordered once
    // StyleFonts is filled.
    for (int i = 0; i < info.FontTable.Count(); ++i) {
        const TDVRTFFontTableItem& f = info.FontTable.Items(i);
        s += "{\\f" + Num(i) + "\\fnil";
        // The default charset is left out, which leaves the choice to the reader.
        if (f.Charset != platform::DEFAULT_CHARSET) s += "\\fcharset" + Num(f.Charset);
        s += " " + RTFTableName(f.FontName) + ";}";
    }
    s += "}";
    WriteStreamLine(stream, s);

    // Colours: entry 0 is the default colour, written empty.
    s = "{\\colortbl;";
    // The loop starts at 1 because the semicolon in the opening string already closes entry 0.
    // Writing entry 0 here as well would shift every later colour by one.
    if (info.ColorTable != nullptr)
        for (int i = 1; i < info.ColorTable->Count(); ++i) {
            // System colours are resolved to real ones first. The low byte is red, so 0xFF0000 is
            // written as \red0\green0\blue255.
            const TColor rgb = platform::ColorToRGB((*info.ColorTable)[i]);
            s += "\\red" + Num(rgb & 0xFF) + "\\green" + Num((rgb >> 8) & 0xFF) + "\\blue" + Num((rgb >> 16) & 0xFF) +
                 ";";
        }
    s += "}";
    WriteStreamLine(stream, s);
}

// The style sheet: the standard paragraph styles, then the standard text
// styles as character styles numbered after them.
void WriteRTFStyleSheet(TCustomDVData& data, platform::TStream& stream, TDVRTFSaveInfo& info, TDVStyle& style,
                        int charset0) {
    const double tpp = info.TwipsPerPixel;
    std::string s;
    const int paraCount = style.ParaStyles().Count();
    WriteStreamString(stream, "{\\stylesheet");
    for (int i = 0; i < paraCount; ++i) {
        TParaInfo& p = style.ParaStyles().Items(i);
        // Styles that are not standard are skipped but keep their number, so the numbers in the
        // sheet may have gaps. The body writes \s with the same index and only for standard
        // styles, so it never names a style the sheet lacks.
        if (!p.Standard()) continue;
        WriteStreamString(stream, "{\\s" + Num(i));
        data.WriteRTFParaProps(stream, i, info, true, nullptr);
        WriteStreamString(stream, RTFTableName(p.StyleName()) + ";}");
    }
    for (int i = 0; i < style.TextStyles().Count(); ++i) {
        TFontInfo& f = style.TextStyles().Items(i);
        if (!f.Standard()) continue;
        // Character styles are numbered after all paragraph styles to keep the two ranges apart:
        // with 5 paragraph styles, text style 2 becomes \cs7. WriteTextItem forms the same sum,
        // and the two must change together.
        s = "{\\*\\cs" + Num(int64_t{i} + paraCount);
        // ColorTable is dereferenced without a test, so it must be set before the style sheet is
        // written; WriteRTF points it at its own list.
        s += f.RTFText(info.StyleFonts[i], *info.ColorTable, tpp, static_cast<uint8_t>(charset0));
        s += data.DoSaveRTFExtra(TDVRTFSaveArea::dv_rtfs_TextStyle, &f, i, -1, true) + " ";
        s += RTFTableName(f.StyleName()) + ";}";
        WriteStreamString(stream, s);
    }
    WriteStreamLine(stream, "}");
}

// The list table: one list a list style, nine levels unless it is simple.
void WriteRTFListTable(platform::TStream& stream, TDVRTFSaveInfo& info, TDVStyle& style, int listCount,
                       unsigned codePage, bool duplicateUnicode, int charset0) {
    const double tpp = info.TwipsPerPixel;
    std::string s;
    // ListTemplateIDs and ListIDs are built parallel to the list styles. The override table reads
    // ListIDs by style index, so this table has to be written first.
    info.ListIDs.Clear();
    info.ListTemplateIDs.Clear();
    std::unordered_set<int32_t> used;
    WriteStreamString(stream, "{\\*\\listtable");
    for (int i = 0; i < listCount; ++i) {
        const TDVListInfo& list = style.ListStyles().Items(i);
        const int levels = list.Levels.Count();
        info.ListTemplateIDs.Add(DrawListId(used));
        WriteStreamLine(stream, "{\\list\\listtemplateid" + Num(info.ListTemplateIDs[i]) +
                                    (levels <= 1 ? "\\listsimple1" : ""));
        // A list of at most one level is written as simple with one level; any other list gets
        // nine.
        const int written = levels <= 1 ? 1 : 9;
        for (int k = 0; k < written; ++k) {
            // Missing levels repeat the last one: with 3 levels, entries 3 to 8 are all written
            // from level 2.
            const TDVListLevel* lvl = levels == 0 ? nullptr : &list.Levels.Items(std::min(k, levels - 1));
            if (lvl == nullptr) {
                // A list without levels keeps its place in the numbering.
                WriteStreamLine(stream, "{\\listlevel\\levelnfc255\\leveljc0\\li0\\fi0" +
                                            LevelTextGroups(nullptr, codePage, duplicateUnicode) + "}");
                continue;
            }
            const int nfc = LevelNumberFormat(lvl->ListType);
            const int jc = lvl->MarkerAlignment == TDVMarkerAlignment::dvmaRight    ? 2
                           : lvl->MarkerAlignment == TDVMarkerAlignment::dvmaCenter ? 1
                                                                                     : 0;
            // The first-line indent is relative to the left indent, hence the subtraction. With a
            // left indent of 24 pixels, marker and first indents of 0 and 15 twips a pixel this
            // gives \li360, \fi-360 and \tx360. WriteRTFParaProps writes the same values for a
            // paragraph with this marker.
            s = "{\\listlevel\\levelnfc" + Num(nfc) + "\\leveljc" + Num(jc) + "\\li" +
                Num(Twips(lvl->LeftIndent, tpp)) + "\\fi" +
                Num(Twips(int64_t{lvl->MarkerIndent} - lvl->LeftIndent, tpp)) + "\\jclisttab\\tx" +
                Num(Twips(int64_t{lvl->FirstIndent} + lvl->LeftIndent, tpp));
            // Bullets do not count, so a start number is written only for the other formats.
            if (nfc != 23) s += "\\levelstartat" + Num(lvl->StartFrom);
            if (lvl->Options & dvloLegalStyleNumbering) s += "\\levellegal1";
            // RTF restarts a level after a higher one by default, so the word is needed only when
            // the level is not to be reset.
            if (!(lvl->Options & dvloLevelReset)) s += "\\levelnorestart1";
            s += LevelTextGroups(lvl, codePage, duplicateUnicode);
            if (lvl->UsesFont()) s += RTFListLevelFontCodes(*lvl, info, charset0);
            WriteStreamLine(stream, s + "}");
        }
        info.ListIDs.Add(DrawListId(used));
        WriteStreamString(stream, "\\listid" + Num(info.ListIDs[i]) + "}");
    }
    WriteStreamLine(stream, "}");
}

void WriteRTFListOverrides(platform::TStream& stream, TDVRTFSaveInfo& info, int listCount) {
    std::string s;
    // Overrides: one per list style, then one per restart of it.
    std::vector<std::vector<const TDVRTFSaveInfo::TListRestart*>> restarts(static_cast<size_t>(listCount));
    for (const TDVRTFSaveInfo::TListRestart& r : info.ListRestarts)
        if (r.ListNo >= 0 && r.ListNo < listCount) restarts[static_cast<size_t>(r.ListNo)].push_back(&r);
    WriteStreamString(stream, "{\\*\\listoverridetable");
    for (int i = 0; i < listCount && i < info.ListOverrideBase.Count(); ++i) {
        const std::string id = Num(info.ListIDs[i]);
        s = "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + Num(info.ListOverrideBase[i]) + "}";
        for (const TDVRTFSaveInfo::TListRestart* r : restarts[static_cast<size_t>(i)]) {
            // Overrides are listed from the first level on, so the levels above the restarted one
            // need empty entries. A restart of level 2 at 5 is written with count 3: two empty
            // entries, then one with \levelstartat5.
            s += "{\\listoverride\\listid" + id + "\\listoverridecount" + Num(r->Level + 1);
            for (int k = 0; k < r->Level; ++k) s += "{\\lfolevel}";
            s += "{\\lfolevel\\listoverridestartat\\levelstartat" + Num(r->StartFrom) + "}\\ls" +
                 Num(r->OverrideNo) + "}";
        }
        WriteStreamLine(stream, s);
    }
    WriteStreamLine(stream, "}");
}

}  // namespace

void TCustomDVData::WriteRTFHeader(platform::TStream& stream, TDVRTFSaveInfo& info, TCustomDVData* header,
                                   TCustomDVData* footer) {
    // The style sheet is taken as present, which WriteRTF has checked. The font, colour and
    // override tables must be complete by now, because everything written from here on refers to
    // them by number.
    TDVStyle& style = *GetDVStyle();
    const bool duplicateUnicode = (info.RTFOptions & dvrtfDuplicateUnicode) != 0;
    const int charset0 = style.TextStyles().Count() > 0 ? style.TextStyles().Items(0).Charset : 1;
    const uint16_t lang0 = CharsetToLanguage(static_cast<uint8_t>(charset0));
    // A sheet without a default code page takes that of the system, so \ansicpg always names a
    // concrete one.
    const unsigned codePage = style.DefCodePage != 0 ? style.DefCodePage : platform::GetACP();

    std::string s = "{\\rtf1\\ansi\\ansicpg" + Num(codePage) + "\\uc1\\deff0\\deflang" + Num(lang0) +
                    "\\deflangfe" + Num(lang0);
    // When the direction is unspecified neither word is written.
    const uint8_t biDi = GetBiDiMode();
    if (biDi == static_cast<uint8_t>(TDVBiDiMode::dvbdLeftToRight)) s += "\\ltrdoc";
    else if (biDi == static_cast<uint8_t>(TDVBiDiMode::dvbdRightToLeft)) s += "\\rtldoc";
    WriteStreamString(stream, s);
    if (info.RTFOptions & dvrtfSaveDocParameters) {
        // Without document parameters a fixed page is written. At 1440 twips an inch its margins
        // are 1.25 inches at the sides and 1 inch at top and bottom.
        if (TDVDocParameters* params = GetDocParameters()) params->WriteRTF(stream);
        else WriteStreamLine(stream, "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440");
    }

    WriteRTFFontAndColorTables(stream, info);

    // Style sheet.
    if (info.RTFOptions & dvrtfSaveStyleSheet) WriteRTFStyleSheet(*this, stream, info, style, charset0);

    // Lists.
    const int listCount = DVListStylesOff ? 0 : style.ListStyles().Count();
    // Without list styles only the line is ended, and neither list table appears.
    if (listCount == 0) {
        WriteStreamLine(stream, "");
    } else {
        WriteRTFListTable(stream, info, style, listCount, codePage, duplicateUnicode, charset0);
        WriteRTFListOverrides(stream, info, listCount);
    }

    // Header and footer documents, with the file's own Unicode fallback count.
    if (info.RTFOptions & dvrtfSaveHeaderFooter) {
        const char* uc = duplicateUnicode ? "\\uc1 " : "\\uc0 ";
        for (auto [doc, word] : {std::pair{header, "{\\header "}, std::pair{footer, "{\\footer "}}) {
            if (doc == nullptr) continue;
            WriteStreamString(stream, std::string(word) + uc);
            // Passing info selects the nested path of WriteRTF, which writes only the body and
            // uses the tables already made. An empty document is given the range 0 to -1, so no
            // item is written.
            doc->WriteRTF(stream, "", 0, doc->ItemListCount() > 0 ? doc->ItemStartOffset(0) : 0,
                          doc->ItemListCount() - 1,
                          doc->ItemListCount() > 0 ? doc->ItemEndOffset(doc->ItemListCount() - 1) : 0, false, 0,
                          platform::clNone, &info);
            WriteStreamLine(stream, "}");
        }
    }
    WriteStreamLine(stream, DoSaveRTFExtra(TDVRTFSaveArea::dv_rtfs_Doc, nullptr, -1, -1, false));
}

// ---------------------------------------------------------------------------
// Paragraph words

void TCustomDVData::WriteRTFParaProps(platform::TStream& stream, int32_t paraNo, TDVRTFSaveInfo& info,
                                      bool inStyleSheet, const TDVListLevel* markerLevel) {
    TDVStyle& style = *GetDVStyle();
    // An unknown paragraph style falls back to style 0, which must exist; WriteRTF refuses to run
    // without any paragraph style.
    if (paraNo < 0 || paraNo >= style.ParaStyles().Count()) paraNo = 0;
    TParaInfo& p = style.ParaStyles().Items(paraNo);
    const double tpp = info.TwipsPerPixel;
    std::string s;

    switch (p.LineSpacingType) {
        case TDVLineSpacingType::dvlsPercent:
            // With \slmult1 the unit is 1/240 of a line, so 150 percent becomes \sl360. Single
            // spacing is the default and is left out.
            if (p.LineSpacing != 100) s += "\\sl" + Num(int64_t{p.LineSpacing} * 240 / 100) + "\\slmult1";
            break;
        case TDVLineSpacingType::dvlsLineHeightAtLeast:
            s += "\\sl" + Num(Twips(p.LineSpacing, tpp)) + "\\slmult0";
            break;
        case TDVLineSpacingType::dvlsLineHeightExact:
            // The minus sign is what makes the height exact in RTF; a positive value is a minimum,
            // as in the case above. 20 pixels at 15 twips a pixel give \sl-300.
            s += "\\sl" + Num(-int64_t{Twips(p.LineSpacing, tpp)}) + "\\slmult0";
            break;
        case TDVLineSpacingType::dvlsSpaceBetween: break;
    }
    if (p.Options & dvpaoKeepLinesTogether) s += "\\keep";
    if (p.Options & dvpaoKeepWithNext) s += "\\keepn";

    int64_t markerTab = 0;
    if (markerLevel != nullptr) {
        // The tab after the marker, in pixels. It stays 0 without a marker, which the loop over
        // the tabs below relies on.
        markerTab = int64_t{markerLevel->FirstIndent} + markerLevel->LeftIndent;
        s += "\\li" + Num(Twips(markerLevel->LeftIndent, tpp)) + "\\fi" +
             Num(Twips(int64_t{markerLevel->MarkerIndent} - markerLevel->LeftIndent, tpp)) + "\\jclisttab\\tx" +
             Num(Twips(markerTab, tpp));
    } else {
        s += "\\fi" + Num(Twips(p.FirstIndent, tpp)) + "\\li" + Num(Twips(p.LeftIndent, tpp));
    }
    for (int i = 0; i < p.Tabs.Count(); ++i) {
        const TDVTabInfo& tab = p.Tabs[i];
        // Tabs at or before the marker's tab are dropped, so that the text after the marker stops
        // at the marker's own tab. Without a marker only positions of 0 or less are dropped.
        if (tab.Position() <= markerTab) continue;
        // Alignment and leader apply to the \tx word that follows them, so both have to be written
        // before it.
        if (tab.Align == TDVTabAlign::dvtaRight) s += "\\tqr";
        else if (tab.Align == TDVTabAlign::dvtaCenter) s += "\\tqc";
        if (!tab.Leader.empty()) {
            const char c = tab.Leader[0];
            // Only the first byte of the leader counts, and any character without an RTF word of
            // its own becomes dots.
            s += c == '-' ? "\\tlhyph" : c == '=' ? "\\tleq" : c == '_' ? "\\tlul" : c == '\xB7' ? "\\tlmdot" : "\\tldot";
        }
        s += "\\tx" + Num(Twips(tab.Position(), tpp));
    }
    static const char* const kAlign[] = {"l", "r", "c", "j"};
    // The mask keeps the index inside the four entries whatever value the alignment holds.
    s += std::string("\\q") + kAlign[static_cast<int>(p.Alignment) & 3] + "\\ri" + Num(Twips(p.RightIndent, tpp)) +
         "\\sb" + Num(Twips(p.SpaceBefore, tpp)) + "\\sa" + Num(Twips(p.SpaceAfter, tpp));
    if (p.BiDiMode == TDVBiDiMode::dvbdLeftToRight) s += "\\ltrpar";
    else if (p.BiDiMode == TDVBiDiMode::dvbdRightToLeft) s += "\\rtlpar";
    if (p.Background.Color != platform::clNone) s += "\\cbpat" + Num(ColorIndex(info, p.Background.Color));

    const TDVBorder& b = p.Border;
    if (b.Style != TDVBorderStyle::dvbNone && b.Color != platform::clNone) {
        s += "\\brdrbtw";
        const bool sides[4] = {b.VisibleBorders.Left, b.VisibleBorders.Top, b.VisibleBorders.Right,
                               b.VisibleBorders.Bottom};
        const int32_t offsets[4] = {b.BorderOffsets.Left, b.BorderOffsets.Top, b.BorderOffsets.Right,
                                    b.BorderOffsets.Bottom};
        static const char* const kSide[4] = {"\\brdrl", "\\brdrt", "\\brdrr", "\\brdrb"};
        for (int k = 0; k < 4; ++k) {
            if (!sides[k]) continue;
            // The thick and thin words describe the pair of lines in one fixed direction, so left
            // and top need the mirror image of the word used for right and bottom.
            const bool leftTop = k < 2;
            int64_t width = b.Width;
            const char* word = "\\brdrs";
            switch (b.Style) {
                case TDVBorderStyle::dvbDouble: word = "\\brdrdb"; break;
                case TDVBorderStyle::dvbTriple: word = "\\brdrtriple"; break;
                case TDVBorderStyle::dvbThickInside:
                    word = leftTop ? "\\brdrthtnmg" : "\\brdrtnthmg";
                    width *= 2;
                    break;
                case TDVBorderStyle::dvbThickOutside:
                    word = leftTop ? "\\brdrtnthmg" : "\\brdrthtnmg";
                    width *= 2;
                    break;
                default: break;
            }
            // The side word comes first, since the spacing, line kind, colour and width after it
            // belong to the side last named.
            s += std::string(kSide[k]) + "\\brsp" + Num(Twips(offsets[k], tpp)) + word + "\\brdrcf" +
                 Num(ColorIndex(info, b.Color)) + "\\brdrw" + Num(Twips(width, tpp));
        }
    }
    // The nesting level belongs to a place in the document and not to a style, so the style sheet
    // leaves it out. In the body level 0 gives \itap0 alone, and a deeper level also gets \intbl.
    if (!inStyleSheet) {
        s += "\\itap" + Num(info.Level);
        if (info.Level > 0) s += "\\intbl";
    }
    // The closing space ends the last control word; without it a letter or digit that follows
    // would be read as part of that word.
    s += DoSaveRTFExtra(TDVRTFSaveArea::dv_rtfs_ParaStyle, &p, paraNo, -1, inStyleSheet) + " ";
    WriteStreamString(stream, s);
}

// ---------------------------------------------------------------------------
// The document

namespace {

// Writes the body of a document, the items first..last with their paragraph
// starts, checkpoints and hyperlink fields; both the outermost and a nested
// call write it.
class TRTFBodyWriter {
public:
    // Members are set in the order of their declaration, and last is computed from count, so count
    // must stay declared before it. Text style 0 is read here, which is why WriteRTF checks for an
    // empty sheet beforehand.
    TRTFBodyWriter(TCustomDVData& data, TDVStyle& style, platform::TStream& out, TDVRTFSaveInfo& ctx,
                   int startItemNo, int startOffs, int endItemNo, int endOffs, bool selectionOnly)
        : d(data), style(&style), out(out), ctx(ctx), startOffs(startOffs), endOffs(endOffs),
          selectionOnly(selectionOnly), count(data.ItemListCount()), first(std::max(0, startItemNo)),
          last(std::min(endItemNo, count - 1)), duplicateUnicode((ctx.RTFOptions & dvrtfDuplicateUnicode) != 0),
          paraCount(style.ParaStyles().Count()), textCount(style.TextStyles().Count()),
          charset0(style.TextStyles().Items(0).Charset),
          saveStyleSheet((ctx.RTFOptions & dvrtfSaveStyleSheet) != 0) {
        // Only this body is a cell's: the notes and tables inside it are not.
        closedByCell = ctx.ClosedByCell;
        ctx.ClosedByCell = false;
    }

    void Write() {
        for (int i = first; i <= last; ++i) {
            TCustomDVItemInfo* item = d.GetItem(i);
            const int32_t paraNo = item->ParaNo >= 0 && item->ParaNo < paraCount ? item->ParaNo : 0;

            // Paragraph and line starts.
            if (i == first || !item->GetContinuesPara()) WriteParaStart(i, item, paraNo);

            // Cleared only now, because WriteParaStart has just read what the previous item left
            // in it.
            afterFullWidth = false;
            if (item->Checkpoint) WriteCheckpoint(*item->Checkpoint);

            // What part of the item is written.
            const bool text = IsTextItem(item);
            std::string itemText = d.GetItemRawText(i);
            // An item outside the selection is skipped only after its paragraph start and
            // checkpoint have been written.
            if (!TakeWrittenPart(i, item, itemText)) continue;

            // A hyperlink becomes a field around the item.
            const bool link = item->GetStyledBoolProperty(2, *style);
            if (link) OpenHyperlinkField(i, item);

            if (text) WriteTextItem(item, itemText);
            else WriteOtherItem(i, item, paraNo, itemText);

            // Closes the result group and the field. The formatting set inside them ends there, so
            // the remembered style is dropped and the next text writes its words again.
            if (link) {
                WriteStreamString(out, "}}");
                ctx.CurTextStyle = -1;
            }
        }
        WriteEnd();
    }

private:
    TCustomDVData& d;
    TDVStyle* style;
    platform::TStream& out;
    TDVRTFSaveInfo& ctx;
    const int startOffs, endOffs;
    const bool selectionOnly;
    bool closedByCell = false;
    const int count;
    const int first;
    const int last;
    const bool duplicateUnicode;
    const int paraCount;
    const int textCount;
    const int charset0;
    const bool saveStyleSheet;
    bool firstParagraph = true;
    bool prevParaHadMarker = false;
    // A full-width item (a table, a break) ends its paragraph itself: a
    // "\par" after it would read as one more, empty paragraph.
    bool afterFullWidth = false;

    // Start and end are written together, so the bookmark marks a point and covers no text.
    void WriteCheckpoint(const TDVCPInfo& cp) {
        std::string name = RTFTableName(cp.Name);
        if (cp.Name.empty()) name = "DocViewCheckpoint" + Num(ctx.CheckpointCount);
        // Named checkpoints are counted as well, and the count lives in the shared context, so a
        // generated name is not given twice in one file.
        ++ctx.CheckpointCount;
        WriteStreamString(out, "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
    }

    void WriteParaStart(int i, TCustomDVItemInfo* item, int32_t paraNo) {
        // A line break inside a paragraph becomes \line and keeps the paragraph's formatting. The
        // first item written is treated as a paragraph start instead, since there is no line
        // before it to break.
        const bool newLine = i != first && item->GetLineBreakBefore() && !item->GetContinuesPara();
        WriteStreamLine(out, "");
        if (newLine) {
            WriteStreamString(out, "\\line ");
        } else {
            // \par closes the previous paragraph, so it is written when the next one begins, and
            // the last paragraph is left to WriteEnd.
            if (!firstParagraph && !afterFullWidth) {
                WriteStreamString(out, "\\par ");
                // After a paragraph with a marker the character formatting is reset, and the
                // remembered style with it, so the next text writes its words in full.
                if (prevParaHadMarker) {
                    WriteStreamString(out, "\\plain");
                    ctx.CurTextStyle = -1;
                }
            }
            if (i != first && item->GetPageBreakBefore()) WriteStreamString(out, "\\page ");
            firstParagraph = false;
            const TDVListLevel* markerLevel = nullptr;
            // With list styles switched off a marker is treated as having no level, and the
            // paragraph uses its own indents.
            if (auto* marker = dynamic_cast<TDVMarkerItemInfo*>(item))
                markerLevel = DVListStylesOff ? nullptr : marker->GetLevelInfo(*style);
            prevParaHadMarker = markerLevel != nullptr;
            // An empty last paragraph of a cell, closed by "\cell"
            // alone, shows itself by its own "\pard": without it
            // the "\par" before would read as the cell's end.
            const bool emptyLastOfCell = closedByCell && i == last && i != first &&
                                         IsTextItem(item) && d.GetItemRawText(i).empty();
            // Formatting carries over \par, so the words are repeated only when the style or the
            // marker's level changes. Levels are compared by address, so two levels that look
            // alike still count as different.
            if (paraNo != ctx.CurParaNo || markerLevel != ctx.CurListLevel || emptyLastOfCell) {
                std::string s = "\\pard";
                if (saveStyleSheet && style->ParaStyles().Items(paraNo).Standard()) s += "\\s" + Num(paraNo);
                WriteStreamString(out, s);
                d.WriteRTFParaProps(out, paraNo, ctx, false, markerLevel);
                ctx.CurParaNo = paraNo;
                ctx.CurListLevel = markerLevel;
            }
        }
    }

    // Cuts a text item to the selection; false when an item other than text is left out.
    bool TakeWrittenPart(int i, TCustomDVItemInfo* item, std::string& itemText) {
        const bool text = IsTextItem(item);
        bool skip = false;
        if (text) {
            const bool unicode = (item->ItemOptions & dvioUnicodeText) != 0;
            // Offsets count characters while the text is held in bytes, two for each character of
            // a Unicode item.
            const size_t unit = unicode ? 2 : 1;
            const int64_t len = static_cast<int64_t>(itemText.size() / unit);
            // Offsets are 1-based and the end is exclusive. For "Hello" with start 2 and end 4,
            // from is 2 and to is 4, so two characters from index 1 are kept: "el".
            int64_t from = 1, to = len + 1;
            if (selectionOnly && i == first) from = std::clamp<int64_t>(startOffs, 1, len + 1);
            // The lower bound is from and not 1, so the length below cannot be negative when both
            // ends fall in the same item.
            if (selectionOnly && i == last) to = std::clamp<int64_t>(endOffs, from, len + 1);
            itemText = itemText.substr(static_cast<size_t>(from - 1) * unit, static_cast<size_t>(to - from) * unit);
        } else if (selectionOnly) {
            // An item other than text has no inside: it is left out when the selection starts
            // behind it (offset 1 or more) or ends before it (offset 0 or less).
            skip = (i == first && startOffs >= 1) || (i == last && endOffs <= 0);
        }
        return !skip;
    }

    void OpenHyperlinkField(int i, TCustomDVItemInfo* item) {
        std::string target, extra;
        d.WriteHyperlink(item->JumpID + d.GetFirstJumpNo(), &d, i, TDVSaveFormat::dvsfRTF, target, extra);
        // A target beginning with "#" is a place in the document itself. The sign goes, and the
        // field switch \l takes its place in front of the other switches.
        if (!target.empty() && target[0] == '#') {
            target.erase(0, 1);
            extra = extra.empty() ? std::string("\\l") : "\\l " + extra;
        }
        // A NUL in the extra text divides the switches written before the target from those
        // written after it. Without one everything goes before.
        const size_t zero = extra.find('\0');
        std::string before = extra.substr(0, zero);
        std::string after = zero == std::string::npos ? std::string() : extra.substr(zero + 1);
        // Field escapes for backslashes and quotes of the argument,
        // then the RTF ones.
        std::string arg;
        // Two layers of escaping apply, the field's first and RTF's after it, so a single
        // backslash in the target ends up as four in the file. NUL characters are left out.
        for (char c : target) {
            if (c == '\0') continue;
            if (c == '\\' || c == '"') arg += '\\';
            arg += c;
        }
        std::string inst = "HYPERLINK ";
        if (!before.empty()) inst += RTFEscapeText(before, false, false) + " ";
        inst += "\"" + RTFEscapeText(arg, false, false) + "\"";
        if (!after.empty()) inst += " " + RTFEscapeText(after, false, false);
        // Leaves two groups open, the field and its result; Write closes both after the item.
        WriteStreamString(out, "{\\field{\\*\\fldinst " + inst + "}{\\fldrslt ");
        // Makes a text item inside the result write its full style words, even if the text before
        // the link has the same style.
        ctx.CurTextStyle = -1;
    }

    void WriteTextItem(TCustomDVItemInfo* item, const std::string& itemText) {
        int32_t styleNo = d.ResolveStyleNo(item->StyleNo, item->ParaNo);
        // A style number outside the sheet falls back to style 0, so the lookups below stay in
        // range.
        if (styleNo < 0 || styleNo >= textCount) styleNo = 0;
        TFontInfo& font = style->TextStyles().Items(styleNo);
        // Style words are written only on a change, so a run of items in one style has them once.
        // Code that closes a group or resets the formatting must set CurTextStyle to -1, or the
        // next text goes out unstyled.
        if (styleNo != ctx.CurTextStyle) {
            std::string s = "\\plain ";
            if (saveStyleSheet && font.Standard()) s += "\\cs" + Num(int64_t{styleNo} + paraCount);
            s += font.RTFText(ctx.StyleFonts.Count() > styleNo ? ctx.StyleFonts[styleNo] : 0, *ctx.ColorTable,
                              ctx.TwipsPerPixel, static_cast<uint8_t>(charset0));
            s += d.DoSaveRTFExtra(TDVRTFSaveArea::dv_rtfs_TextStyle, &font, styleNo, -1, false) + " ";
            WriteStreamString(out, s);
            ctx.CurTextStyle = styleNo;
        }
        std::string supplied = itemText;
        // The handler is given the text already cut to the selection. What it supplies is written
        // unescaped, so it has to be RTF; on a false answer its copy is ignored.
        if (d.DoSaveItemToFile(TDVSaveFormat::dvsfRTF, item, supplied)) {
            WriteStreamString(out, supplied);
        } else {
            const bool rtfCode = (font.Options & dvteoRTFCode) != 0;
            if (item->ItemOptions & dvioUnicodeText) {
                // NUL characters are not written.
                std::string w;
                w.reserve(itemText.size());
                // Walks whole two-byte units and ignores an odd last byte. A unit is dropped only
                // when both bytes are zero, since one zero byte is normal: "A" is stored as 41 00.
                for (size_t k = 0; k + 1 < itemText.size(); k += 2)
                    if (itemText[k] != 0 || itemText[k + 1] != 0) w.append(itemText, k, 2);
                WriteStreamString(out, RTFUnicodeText(w, d.GetStyleCodePage(styleNo), rtfCode, duplicateUnicode));
            } else {
                std::string a;
                a.reserve(itemText.size());
                for (char c : itemText)
                    if (c != '\0') a += c;
                WriteStreamString(out, RTFEscapeCodePageText(a, d.GetStyleCodePage(styleNo), rtfCode));
            }
        }
    }

    void WriteOtherItem(int i, TCustomDVItemInfo* item, int32_t paraNo, const std::string& itemText) {
        std::string supplied = itemText;
        if (d.DoSaveItemToFile(TDVSaveFormat::dvsfRTF, item, supplied)) {
            WriteStreamString(out, supplied);
        } else {
            TParaInfo& p = style->ParaStyles().Items(paraNo);
            // The paragraph's own direction decides, and the document's is asked only when the
            // paragraph leaves it unspecified.
            const bool rtl = p.BiDiMode == TDVBiDiMode::dvbdRightToLeft ||
                             (p.BiDiMode == TDVBiDiMode::dvbdUnspecified &&
                              d.GetBiDiMode() == static_cast<uint8_t>(TDVBiDiMode::dvbdRightToLeft));
            // In a right-to-left paragraph the item is written between \ltrpar and \rtlpar, so the
            // second word must follow whatever the item writes.
            if (rtl) WriteStreamString(out, "\\ltrpar");
            item->WriteRTF(out, &d, i, itemText, ctx);
            if (rtl) WriteStreamString(out, "\\rtlpar");
        }
        // A full-line item ends its own paragraph with new words.
        afterFullWidth = item->GetBoolProperty(0);
        if (afterFullWidth) {
            // The remembered words no longer hold after such an item, so the next paragraph and
            // text write theirs in full.
            ctx.CurTextStyle = -1;
            ctx.CurParaNo = -1;
            ctx.CurListLevel = nullptr;
        }
    }

    void WriteEnd() {
        // The end of the document.
        const bool whole = last == count - 1;
        // This checkpoint belongs behind the last item, so it is written only when the range
        // reaches the end of the document. That holds for an empty document too, where last and
        // count - 1 are both -1.
        if (whole && d.NotAddedCP() != nullptr) WriteCheckpoint(*d.NotAddedCP());
        // The selection stops within a paragraph when the next item continues it or the end offset
        // lies before the end of the last item. No \par is written then, so the text can join what
        // follows where it is inserted.
        const bool endsInside = selectionOnly && last >= 0 && last >= first &&
                                ((last + 1 < count && !d.StartsParagraph(last + 1)) || endOffs < d.ItemEndOffset(last));
        // In a cell the final \cell ends the last paragraph, and a \par before it would add an
        // empty one.
        if (!endsInside && !closedByCell) WriteStreamString(out, "\\par");
    }
};

}  // namespace

bool TCustomDVData::WriteRTF(platform::TStream& stream, const std::string& path, int startItemNo, int startOffs,
                             int endItemNo, int endOffs, bool selectionOnly, int level, TColor color,
                             TDVRTFSaveInfo* info, TCustomDVData* header, TCustomDVData* footer) {
    (void)path;
    TDVStyle* style = GetDVStyle();
    // Refused before anything is written, so the stream is untouched on false. The code below
    // reads text style 0 and paragraph style 0 without further tests.
    if (style == nullptr || style->TextStyles().Count() == 0 || style->ParaStyles().Count() == 0) return false;

    // The body, written by both calls.
    auto writeBody = [&](platform::TStream& out, TDVRTFSaveInfo& ctx) {
        TRTFBodyWriter(*this, *style, out, ctx, startItemNo, startOffs, endItemNo, endOffs, selectionOnly).Write();
    };

    if (info != nullptr) {
        // A nested document: the body alone, into the caller's stream, with
        // the caller's running state kept aside.
        TRunningStateGuard guard(*info, level);
        // The caller's tables are used as they are, so the outermost call must have run
        // MakeRTFTables over this document as well.
        writeBody(stream, *info);
        return true;
    }

    // The outermost call: its own tables and a buffer in front of the stream.
    TDVColorList colors;
    TDVRTFSaveInfo ctx;
    // The context points at a local list, so it must not be kept beyond this call.
    ctx.ColorTable = &colors;
    ctx.RTFOptions = GetRTFOptions();
    int ppi = GetScreenPixelsPerInchY();
    // A missing resolution counts as 96, which also avoids the division by zero below; the factor
    // is then 15 twips a pixel.
    if (ppi < 1) ppi = 96;
    ctx.TwipsPerPixel = 1440.0 / ppi;
    ctx.Level = level;
    CollectFonts(*style, ctx);
    // The tables are built in a full pass over the items before any output, because RTF puts them
    // ahead of the text that refers to them.
    MakeRTFTables(ctx, true, startItemNo, endItemNo);
    const bool withHeaderFooter = (ctx.RTFOptions & dvrtfSaveHeaderFooter) != 0;
    if (withHeaderFooter) {
        // Header and footer add to the body's tables without clearing them, and only when they are
        // going to be written.
        if (header != nullptr) header->MakeRTFTables(ctx, false);
        if (footer != nullptr) footer->MakeRTFTables(ctx, false);
    }
    if (color != kWindowColor) colors.AddUnique(color);

    platform::TBufferedWriteStream out(stream);
    try {
        WriteRTFHeader(out, ctx, withHeaderFooter ? header : nullptr, withHeaderFooter ? footer : nullptr);
        WriteStreamString(out, (ctx.RTFOptions & dvrtfDuplicateUnicode) ? "\\uc1" : "\\uc0");
        writeBody(out, ctx);
        WriteStreamString(out, "}");
        // Flushed inside the try block, so a failure to write the last buffered bytes reaches the
        // caller instead of being followed by true.
        out.Flush();
    } catch (...) {
        // What was buffered before the failure is still passed on. A second failure while doing so
        // is swallowed, so that the caller gets the first one, which is the cause.
        try {
            out.Flush();
        } catch (...) {
        }
        throw;
    }
    return true;
}

}  // namespace richtext
