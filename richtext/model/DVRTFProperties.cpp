// Property keywords of the RTF reader: each property action applied to the
// table, record or group state that the current destination fills.
#include <algorithm>
#include <memory>

#include "richtext/model/DVRTFImpl.h"

namespace richtext {

using namespace dvrtf;

namespace {

// Red sits in the low byte, as the colour table case in ApplyProperty packs it, so 0xFF0000 is
// blue here. Highlight number p reads entry p - 1: 2 gives 0xFF0000 and 16 gives 0xC0C0C0.
const TColor kHighlightColors[16] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
                                     0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

}  // namespace

// Leaves color untouched when it returns false, so a caller that tests the result keeps its
// earlier colour on a bad index. A found entry may still be kRTFDefaultColor, which the background
// cases turn into kRTFNoColor themselves.
bool TDVRTFReader::Impl::ColorAt(int index, TColor& color) const {
    if (index < 0 || index >= r.ColorTable.Count()) return false;
    color = r.ColorTable.Get(index);
    return true;
}

// Returns the cell still being described, which is the last one in the row. An empty or finalized
// row first gets a new cell, and Finalized is cleared so that the next call returns this same cell
// instead of adding another.
TDVRTFCellProperties& TDVRTFReader::Impl::CurCell() {
    TDVRTFRowProperties& row = St().Row();
    if (row.Finalized || row.Cells.empty()) {
        row.Finalized = false;
        row.Cells.emplace_back();
    }
    return row.Cells.back();
}

// Works like CurCell: the last tab is the open one, and a finalized or empty list is reopened with
// a new entry. Alignment and leader keywords therefore have a tab to write to before its position
// is known.
TDVRTFTab& TDVRTFReader::Impl::CurTab() {
    TDVRTFTabList& tabs = Para().Tabs.Edit();
    if (tabs.Finalized || tabs.empty()) {
        tabs.Finalized = false;
        tabs.emplace_back();
    }
    return tabs.back();
}

// BorderTarget says whose border the width, colour, spacing and type keywords change: 1 the
// paragraph, 2 the row, 3 the current cell. The values 0 and 4 give nullptr, and callers then
// ignore the keyword. The clamp keeps the side index within the four sides.
TDVRTFBorderSide* TDVRTFReader::Impl::CurBorderSide() {
    TDVRTFReaderState& st = St();
    switch (st.BorderTarget) {
    case 1: {
        TDVRTFParaProperties& pp = Para();
        // The paragraph border is allocated on first use, so a paragraph without border keywords
        // carries none.
        if (!pp.Border) pp.Border = std::make_unique<TDVRTFParaBorder>();
        return &pp.Border->Sides[static_cast<size_t>(std::clamp(pp.CurBorderSide, 0, 3))];
    }
    case 2: {
        TDVRTFRowProperties& row = st.Row();
        return &row.Border[static_cast<size_t>(std::clamp(row.CurBorderSide, 0, 3))];
    }
    case 3: {
        TDVRTFCellProperties& cell = CurCell();
        return &cell.Border[static_cast<size_t>(std::clamp(cell.CurBorderSide, 0, 3))];
    }
    default:
        return nullptr;
    }
}

// Picks the marker that the pn keywords fill: the reader's own pnMarker in a PN group, or a
// numbering level of the section in a SectPN group. pnSectLevel counts from 1, hence the bounds
// test and the - 1. The result can be null.
TDVRTFCustomMarkerProperties* TDVRTFReader::Impl::CurMarker() {
    TDVRTFReaderState& st = St();
    if (st.Destination == rtf_dest_PN) return pnMarker.get();
    if (st.Destination == rtf_dest_SectPN && pnSectLevel >= 1 &&
        pnSectLevel <= static_cast<int>(st.SectProps.PNLevels.size()))
        return &st.SectProps.PNLevels[static_cast<size_t>(pnSectLevel - 1)];
    return nullptr;
}

void TDVRTFReader::Impl::ApplyMarkerProperty(int action, int p) {
    TDVRTFCustomMarkerProperties* m = CurMarker();
    if (!m) return;
    // Level and Hang exist only on the derived marker type, so full is null for a plain custom
    // marker and those two keywords are then skipped.
    auto* full = dynamic_cast<TDVRTFMarkerProperties*>(m);
    switch (action) {
    case rtf_pa_pnlvl:
        if (p < 1 || p > kRTFPNLevelCount || !full) break;
        // Choosing a level in a PN group starts from the section's settings for that level. The
        // assignment replaces the whole marker, so font index, size and colour given earlier in
        // the group are put back by their FontOverrides bits (1, 2 and 4). With a font set before
        // the level, bit 1 is on and FontIndex survives, while an indent set before it is
        // replaced.
        if (St().Destination == rtf_dest_PN && !St().SectProps.PNLevels.empty()) {
            const TDVRTFMarkerProperties keep = *full;
            *full = St().SectProps.PNLevels[static_cast<size_t>(p - 1)];
            full->FontOverrides = keep.FontOverrides;
            if (keep.FontOverrides & 1) full->FontIndex = keep.FontIndex;
            if (keep.FontOverrides & 2) full->FontSize = keep.FontSize;
            if (keep.FontOverrides & 4) full->Color = keep.Color;
        }
        full->Level = p;
        break;
    case rtf_pa_pnhang: if (full) full->Hang = p != 0; break;
    case rtf_pa_pndec: m->NumberType = p; break;
    case rtf_pa_pnb: SetStyle(m->FontStyle, platform::fsBold, p != 0); break;
    case rtf_pa_pni: SetStyle(m->FontStyle, platform::fsItalic, p != 0); break;
    case rtf_pa_pnuldash: SetStyle(m->FontStyle, platform::fsUnderline, p != 0); break;
    case rtf_pa_pnstrike: SetStyle(m->FontStyle, platform::fsStrikeOut, p != 0); break;
    case rtf_pa_pncf: {
        TColor c;
        if (ColorAt(p, c)) m->Color = c;
        m->FontOverrides |= 4;
        break;
    }
    case rtf_pa_pnf:
        m->FontIndex = r.FontTable.GetFontIndex(p, St().DefFont);
        m->FontOverrides |= 1;
        break;
    case rtf_pa_pnfs:
        // The keyword counts half points: 24 is stored as 12.
        m->FontSize = static_cast<int>(RoundDiv(p, 2));
        m->FontOverrides |= 2;
        break;
    case rtf_pa_pnindent: m->Indent = p; break;
    case rtf_pa_pnsp: m->Space = p; break;
    case rtf_pa_pnqc: m->Alignment = p; break;
    case rtf_pa_pnstart: m->StartAt = p; break;
    default: break;
    }
}

// Fills the list level that CurLevel returns and does nothing when there is none. Paragraph and
// character actions such as rtf_pa_li or rtf_pa_b are reused here, but they change the level and
// not the group's own formatting.
void TDVRTFReader::Impl::ApplyListLevelProperty(int action, int p) {
    TDVRTFListLevel97* level = CurLevel();
    if (!level) return;
    switch (action) {
    case rtf_pa_levelnfc: {
        static const std::pair<int, int> kMap[] = {{0, 1}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {23, 6}};
        // Number formats absent from the map fall back to 1. For example, 4 becomes 2, 23 becomes
        // 6, and 7 stays at 1.
        level->NumberType = 1;
        for (const auto& [from, to] : kMap)
            if (p == from) level->NumberType = to;
        break;
    }
    // Values 1 and 2 swap places between the file and the record: 1 is stored as 2, 2 as 1, and
    // the rest as 0.
    case rtf_pa_leveljc: level->Alignment = p == 1 ? 2 : p == 2 ? 1 : 0; break;
    case rtf_pa_levelstartat: level->StartAt = p; break;
    case rtf_pa_levelold: level->Old = p != 0; break;
    case rtf_pa_levelindent: level->Indent = p; break;
    case rtf_pa_levelspace: level->Space = p; break;
    case rtf_pa_levelfollow: level->Follow = p; break;
    case rtf_pa_levellegal: level->Legal = p != 0; break;
    case rtf_pa_levelnorestart: level->NoRestart = p != 0; break;
    case rtf_pa_li: level->LeftIndent = p; break;
    case rtf_pa_fi: level->FirstIndent = p; break;
    case rtf_pa_tx: level->TabPos = p; break;
    case rtf_pa_f: level->FontIndex = r.FontTable.GetFontIndex(p, St().DefFont); break;
    case rtf_pa_af:
        // This font counts only while no other is set (-1). One given by rtf_pa_f wins in either
        // order, because that case overwrites without a test.
        if (level->FontIndex == -1) level->FontIndex = r.FontTable.GetFontIndex(p, St().DefFont);
        break;
    case rtf_pa_cf: {
        TColor c;
        if (ColorAt(p, c)) level->Color = c;
        break;
    }
    case rtf_pa_b: SetStyle(level->FontStyle, platform::fsBold, p != 0); break;
    case rtf_pa_i: SetStyle(level->FontStyle, platform::fsItalic, p != 0); break;
    case rtf_pa_strike: SetStyle(level->FontStyle, platform::fsStrikeOut, p != 0); break;
    case rtf_pa_ul: SetStyle(level->FontStyle, platform::fsUnderline, p != 0); break;
    case rtf_pa_fs:
        level->FontSize = static_cast<int>(RoundDiv(p, 2));
        level->FontSizeSet = true;
        break;
    default: break;
    }
}

// The keywords describe the open picture record; without one they are dropped.
void TDVRTFReader::Impl::ApplyPictureProperty(int action, int p) {
    if (!picture) return;
    TDVRTFPicture& pic = *picture;
    switch (action) {
    case rtf_pa_picw: pic.PicW = p; break;
    case rtf_pa_pich: pic.PicH = p; break;
    case rtf_pa_picscalex: pic.ScaleX = p; break;
    case rtf_pa_picscaley: pic.ScaleY = p; break;
    case rtf_pa_picwgoal: pic.WidthGoal = p; break;
    case rtf_pa_pichgoal: pic.HeightGoal = p; break;
    case rtf_pa_wbmwidthbytes: pic.WidthBytes = p; break;
    case rtf_pa_wbmbitspixel: pic.BitsPixel = p; break;
    case rtf_pa_wbmplanes: pic.Planes = p; break;
    case rtf_pa_emfblip:
        pic.PicType = p;
        // The gap is made only while the stream is empty, since moving the position after bytes
        // have been stored would misplace the data that follows. DibHeaderReserved records that
        // the data starts at offset 14.
        if (p == 6 && pic.Data.Size() == 0) {
            pic.Data.Seek(14, platform::TSeekOrigin::soBeginning);
            pic.DibHeaderReserved = true;
        }
        break;
    case rtf_pa_wmetafile:
        // Here the parameter is the mapping mode, not the kind of picture, so the kind is set to 5
        // directly.
        pic.PicType = 5;
        pic.MetafileMapMode = p;
        break;
    case rtf_pa_picbmp: pic.IsBitmap = p != 0; break;
    default: break;
    }
}

void TDVRTFReader::Impl::SetHidden(bool hidden) {
    TDVRTFCharProperties& cp = Char();
    if (cp.Hidden == hidden) return;
    const bool normal = St().Destination == rtf_dest_Normal;
    if (normal) FlushOnly(false);
    if (normal && hidden && pending.empty() && pendingUnicode.empty() && position != rtf_ts_ContinuePara) {
        // The paragraph or line start goes out on its own, still visible,
        // so that a receiver that drops hidden pieces keeps the break.
        force = true;
        FlushOnly(false);
    }
    cp.Hidden = hidden;
    // Runs after the flag is set: with nothing pending, force makes FlushOnly send a piece even
    // so, and this one already carries the hidden state.
    if (normal && hidden && pending.empty()) {
        force = true;
        FlushOnly(false);
    }
}

// Entry point for a property keyword. The current destination decides what it means: table, record
// and list destinations use what they know, drop the rest and return. The other destinations, body
// text among them, go on to ApplyStateProperty. Nothing is applied in a skipped group.
void TDVRTFReader::Impl::ApplyProperty(int action, int32_t p) {
    TDVRTFReaderState& st = St();
    const TDVRTFDestination dest = st.Destination;
    if (dest == rtf_dest_Skip) return;
    // "\u" and "\uc" act wherever text is read
    if (action == rtf_pa_u) {
        UnicodeChar(p);
        return;
    }
    if (action == rtf_pa_uc) {
        st.UCSkip = std::clamp(p, 0, 255);
        return;
    }
    // Met outside a marker group, this keyword itself switches the destination, with p passed on
    // as the level.
    if (action == rtf_pa_pnseclvl && dest != rtf_dest_PN && dest != rtf_dest_SectPN) {
        ChangeDestination(rtf_di_pnseclvl, p);
        return;
    }
    switch (dest) {
    case rtf_dest_ColorTable:
        if (action == rtf_pa_red || action == rtf_pa_green || action == rtf_pa_blue) {
            // Components always go into the last entry, so an empty table needs one first.
            if (r.ColorTable.Count() == 0) r.ColorTable.Add(kRTFDefaultColor);
            const int last = r.ColorTable.Count() - 1;
            TColor c = r.ColorTable.Get(last);
            // The default marker is not a real colour, so it is cleared to 0 before a component is
            // merged in; otherwise its bits would leak into the other two. Red 255 gives 0x0000FF,
            // and green 128 after it gives 0x0080FF.
            if (c == kRTFDefaultColor) c = 0;
            const int shift = action == rtf_pa_red ? 0 : action == rtf_pa_green ? 8 : 16;
            // Only the byte of the named component is replaced, so the three may come in any order
            // and a repeated one overrides the earlier value.
            c = (c & ~(0xFF << shift)) | (std::clamp(p, 0, 255) << shift);
            r.ColorTable.Put(last, c);
            r.ColorTable.LastOpenUnfilled = false;
        }
        return;
    case rtf_dest_StyleSheetEntry: {
        // The keywords fill the style added last, so the entry must be in the sheet before they
        // arrive.
        if (r.StyleSheet.Empty()) return;
        TDVRTFStyleSheetEntry& e = *r.StyleSheet.Last();
        switch (action) {
        case rtf_pa_s: e.Number = p; e.StyleType = 1; break;
        case rtf_pa_cs: e.Number = p; e.StyleType = 0; break;
        case rtf_pa_ds: e.Number = p; e.StyleType = 2; break;
        // Style numbers are turned into references at once, against the sheet as it stands at this
        // moment.
        case rtf_pa_sbasedon: e.BasedOn = r.StyleSheet.FindByNumber(p); break;
        case rtf_pa_snext: e.Next = r.StyleSheet.FindByNumber(p); break;
        case rtf_pa_additive: e.Additive = true; break;
        case rtf_pa_shidden: e.Hidden = true; break;
        default: break;
        }
        return;
    }
    case rtf_dest_Picture:
        // The range test relies on the picture actions being numbered in one run from rtf_pa_picw
        // to rtf_pa_picbmp. A new picture action has to be placed inside that run, or it is
        // dropped here. The marker actions below follow the same rule.
        if (action >= rtf_pa_picw && action <= rtf_pa_picbmp) ApplyPictureProperty(action, p);
        return;
    case rtf_dest_Object:
        if (object) {
            if (action == rtf_pa_objemb) object->ObjType = p;
            else if (action == rtf_pa_objw) object->Width = p;
            else if (action == rtf_pa_objh) object->Height = p;
        }
        return;
    case rtf_dest_PN:
    case rtf_dest_SectPN:
        if (action >= rtf_pa_pnlvl && action <= rtf_pa_pnstart) ApplyMarkerProperty(action, p);
        return;
    case rtf_dest_List:
        if (!r.ListTable.Empty()) {
            if (action == rtf_pa_listid) r.ListTable.Last()->ListID = p;
            else if (action == rtf_pa_listsimple) r.ListTable.Last()->Simple = p != 0;
        }
        return;
    case rtf_dest_ListLevel:
        ApplyListLevelProperty(action, p);
        return;
    case rtf_dest_ListOverride:
        if (!r.ListOverrideTable.Empty()) {
            TDVRTFListOverride97& o = *r.ListOverrideTable.Last();
            // The override keeps the result of the lookup and not the ID itself, so the list has
            // to be in ListTable by now.
            if (action == rtf_pa_listid) o.ListIndex = r.ListTable.FindListID(p);
            else if (action == rtf_pa_listoverridecount) o.Count = p;
            else if (action == rtf_pa_ls) o.Number = p;
        }
        return;
    case rtf_dest_ListOverrideLevel:
        if (!r.ListOverrideTable.Empty() && !r.ListOverrideTable.Last()->Empty()) {
            TDVRTFListOverrideLevel97& l = *r.ListOverrideTable.Last()->Last();
            if (action == rtf_pa_levelstartat) l.StartAt = p;
            else if (action == rtf_pa_listoverridestartat) l.OverrideStart = p != 0;
        }
        return;
    default:
        break;
    }
    ApplyStateProperty(action, p);
}

// Applies the character formatting of the group; false if the action is none of them.
bool TDVRTFReader::Impl::ApplyCharStateProperty(int action, int32_t p) {
    TDVRTFReaderState& st = St();
    const TDVRTFDestination dest = st.Destination;
    TDVRTFCharProperties& cp = st.CharProps;
    TColor color;
    switch (action) {
    case rtf_pa_b: SetStyle(cp.Style, platform::fsBold, p != 0); break;
    case rtf_pa_i: SetStyle(cp.Style, platform::fsItalic, p != 0); break;
    case rtf_pa_strike: SetStyle(cp.Style, platform::fsStrikeOut, p != 0); break;
    // Plain underline also resets the kind to 0, so a special line chosen earlier does not carry
    // over.
    case rtf_pa_ul:
        SetStyle(cp.Style, platform::fsUnderline, p != 0);
        cp.UnderlineType = 0;
        break;
    case rtf_pa_uld:
        // A kind other than 0 switches underlining on by itself; 0 resets the kind but leaves the
        // style flag as it was.
        cp.UnderlineType = p;
        if (p != 0) cp.Style.Include(platform::fsUnderline);
        break;
    case rtf_pa_ulc: if (ColorAt(p, color)) cp.UnderlineColor = color; break;
    case rtf_pa_charscalex: cp.CharScaleX = p; break;
    case rtf_pa_expndtw: cp.CharSpacing = p; break;
    case rtf_pa_sub: cp.SScriptType = static_cast<uint8_t>(std::clamp(p, 0, 2)); break;
    case rtf_pa_up: cp.VShift = p; break;
    // Raising and lowering share VShift, so the later keyword wins; lowering by 6 stores -6.
    case rtf_pa_dn: cp.VShift = Negate(p); break;
    case rtf_pa_caps:
        if (p != 0) cp.StyleEx |= kRTFStyleExAllCaps; else cp.StyleEx &= ~kRTFStyleExAllCaps;
        break;
    case rtf_pa_fs: cp.Size = static_cast<int>(RoundDiv(p, 2)); break;
    case rtf_pa_cf: if (ColorAt(p, color)) cp.Color = color; break;
    case rtf_pa_chcbpat:
        // A default entry means no background here, not a colour to paint.
        if (ColorAt(p, color)) cp.BackColor = color == kRTFDefaultColor ? kRTFNoColor : color;
        break;
    case rtf_pa_highlight:
        // With fixed colours, a number outside 1 to 16 clears the background. With the colour
        // table, an index that is not found leaves it unchanged. In other modes the keyword has no
        // effect. BackColor is shared with rtf_pa_chcbpat, so whichever comes last wins.
        if (r.ConvertHighlight == rtf_hl_FixedColors) {
            cp.BackColor = (p >= 1 && p <= 16) ? kHighlightColors[p - 1] : kRTFNoColor;
        } else if (r.ConvertHighlight == rtf_hl_ColorTable && ColorAt(p, color)) {
            cp.BackColor = color == kRTFDefaultColor ? kRTFNoColor : color;
        }
        break;
    case rtf_pa_lang: cp.Language = p; break;
    case rtf_pa_plain:
        // The default font is known at first only by its number. Its index is looked up at the
        // first reset that needs it, with -1 meaning not looked up yet, and then kept in the
        // state.
        if (st.DefFontIndex == -1) st.DefFontIndex = r.FontTable.GetFontIndex(st.DefFont, st.DefFont);
        cp.Reset(st.DefFontIndex, st.DefLanguage);
        break;
    case rtf_pa_f:
        // In the font table this keyword starts a new font record, and the family and charset
        // keywords then fill that last record, so it has to come before them. In the style sheet
        // it sets the font of the last style. Elsewhere it selects the font of the text, stored as
        // a table index and not as the file's number.
        if (dest == rtf_dest_FontTable) {
            auto font = std::make_unique<TDVRTFFont>();
            font->Number = p;
            r.FontTable.Add(std::move(font));
        } else if (dest == rtf_dest_StyleSheet) {
            if (!r.StyleSheet.Empty())
                r.StyleSheet.Last()->CharProps.FontIndex = r.FontTable.GetFontIndex(p, st.DefFont);
        } else {
            cp.FontIndex = r.FontTable.GetFontIndex(p, st.DefFont);
        }
        break;
    case rtf_pa_fnil:
        if (dest == rtf_dest_FontTable && !r.FontTable.Empty()) r.FontTable.Last()->Family = p;
        break;
    case rtf_pa_fcharset:
        if (dest == rtf_dest_FontTable && !r.FontTable.Empty()) {
            // Values above 255 become 77 and negative ones 0, so the cast to a byte cannot wrap:
            // 300 gives 77, not 44.
            r.FontTable.Last()->Charset = static_cast<uint8_t>(p > 255 ? 77 : std::max(p, 0));
            r.FontTable.Last()->CharsetGiven = true;
        }
        break;
    // Goes through SetHidden and not straight to the field, because collected text must be flushed
    // under the old setting first.
    case rtf_pa_v: SetHidden(p != 0); break;
    default:
        return false;
    }
    return true;
}

// Applies the paragraph formatting of the group, its borders, tabs and list; false if the action is none of them.
bool TDVRTFReader::Impl::ApplyParaStateProperty(int action, int32_t p) {
    TColor color;
    TDVRTFReaderState& st = St();
    const TDVRTFDestination dest = st.Destination;
    TDVRTFParaProperties& pp = st.ParaProps;
    switch (action) {
    case rtf_pa_sl: pp.LineSpacing = p; break;
    case rtf_pa_slmult: pp.LineSpacingMulti = p; break;
    case rtf_pa_li: pp.LeftIndent = p; break;
    case rtf_pa_ri: pp.RightIndent = p; break;
    case rtf_pa_fi: pp.FirstIndent = p; break;
    case rtf_pa_qc: pp.Alignment = p; break;
    case rtf_pa_pard:
        pp.Reset();
        // Remembers that the paragraph reset came after a paragraph break. The rtf_pa_cell case
        // needs this to tell an empty last paragraph from the plain end of a cell.
        if (dest == rtf_dest_Normal && parBreak) pardAfterPar = true;
        break;
    case rtf_pa_sb: pp.SpaceBefore = p; break;
    case rtf_pa_sa: pp.SpaceAfter = p; break;
    case rtf_pa_brdrnone:
        if (TDVRTFBorderSide* side = CurBorderSide()) {
            // The first type other than 0 stays; later ones do not replace it. A side that has a
            // type but no width gets 10, while a width given earlier is kept and one given later
            // overwrites the 10.
            if (side->BorderType == 0) side->BorderType = p;
            if (side->BorderType != 0 && side->Width == 0) side->Width = 10;
        }
        break;
    // Selects the side and makes the paragraph the border target, so it must precede the type,
    // width and colour keywords meant for that side.
    case rtf_pa_brdrl:
        pp.CurBorderSide = std::clamp(p, 0, 3);
        st.BorderTarget = 1;
        break;
    case rtf_pa_brdrw: if (TDVRTFBorderSide* side = CurBorderSide()) side->Width = p; break;
    case rtf_pa_brdrcf:
        if (TDVRTFBorderSide* side = CurBorderSide())
            if (ColorAt(p, color)) side->Color = color;
        break;
    case rtf_pa_brsp: if (TDVRTFBorderSide* side = CurBorderSide()) side->Spacing = p; break;
    case rtf_pa_cbpat: if (ColorAt(p, color)) pp.Background = color; break;
    case rtf_pa_cfpat: if (ColorAt(p, color)) pp.ShadingColor = color; break;
    case rtf_pa_shading: pp.Shading = std::clamp(p, 0, 10000); break;
    case rtf_pa_keep: pp.KeepLines = p != 0; break;
    case rtf_pa_keepn: pp.KeepWithNext = p != 0; break;
    case rtf_pa_tx: {
        // The position completes the open tab, and a new one is opened for the alignment and
        // leader keywords that precede the next position. Positions 1000 and 2000 on an empty list
        // leave two filled tabs and a third open. Once the list is longer than kRTFMaxTabsPerPara,
        // no tab is added and further positions overwrite the last one.
        CurTab().Position = p;
        TDVRTFTabList& tabs = pp.Tabs.Edit();
        if (tabs.size() <= static_cast<size_t>(kRTFMaxTabsPerPara)) tabs.emplace_back();
        break;
    }
    case rtf_pa_tqr: CurTab().Align = static_cast<uint8_t>(std::clamp(p, 0, 3)); break;
    case rtf_pa_tldot: CurTab().Leader = static_cast<uint8_t>(std::clamp(p, 0, 5)); break;
    case rtf_pa_jclisttab: CurTab().ListTab = true; break;
    case rtf_pa_ls:
        // Keeps the result of looking up the override number, so the override table must be read
        // before the paragraphs that use it.
        pp.ListOverrideIndex = r.ListOverrideTable.FindByNumber(p);
        pp.InList = true;
        break;
    case rtf_pa_ilvl: pp.ListLevel = p; break;
    case rtf_pa_trbrdrl:
        st.Row().CurBorderSide = std::clamp(p, 0, 3);
        st.BorderTarget = 2;
        break;
    // No case of CurBorderSide handles 4, so the border keywords that follow are ignored and do
    // not alter the side selected before. rtf_pa_chbrdr does the same with 0.
    case rtf_pa_trbrdrh: st.BorderTarget = 4; break;
    case rtf_pa_clbrdrl:
        CurCell().CurBorderSide = std::clamp(p, 0, 3);
        st.BorderTarget = 3;
        break;
    case rtf_pa_absnoovrlp: pp.NoTableEnd = true; break;
    default:
        return false;
    }
    return true;
}

// Applies the document and section properties, page breaks and notes; false if the action is none of them.
bool TDVRTFReader::Impl::ApplySectionStateProperty(int action, int32_t p) {
    TDVRTFReaderState& st = St();
    const bool text = st.Destination == rtf_dest_Normal;
    TDVRTFParaProperties& pp = st.ParaProps;
    switch (action) {
    case rtf_pa_deflang: st.DefLanguage = p; break;
    case rtf_pa_cols: st.SectProps.Columns = p; break;
    case rtf_pa_pgnx: st.SectProps.PageNumberX = p; break;
    case rtf_pa_pgny: st.SectProps.PageNumberY = p; break;
    case rtf_pa_headery: st.SectProps.HeaderY = p; break;
    case rtf_pa_footery: st.SectProps.FooterY = p; break;
    case rtf_pa_paperw: st.DocProps.PaperWidth = p; break;
    case rtf_pa_paperh: st.DocProps.PaperHeight = p; break;
    case rtf_pa_margl: st.DocProps.LeftMargin = p; break;
    case rtf_pa_margr: st.DocProps.RightMargin = p; break;
    case rtf_pa_margt: st.DocProps.TopMargin = p; break;
    case rtf_pa_margb: st.DocProps.BottomMargin = p; break;
    case rtf_pa_pgnstart: st.DocProps.PageNumberStart = p; break;
    case rtf_pa_sbknone: st.SectProps.SectionBreak = p; break;
    case rtf_pa_pgndec: st.SectProps.PageNumberFormat = p; break;
    case rtf_pa_facingp: st.DocProps.FacingPages = p != 0; break;
    case rtf_pa_margmirror: st.DocProps.MirrorMargins = p != 0; break;
    case rtf_pa_landscape: st.DocProps.Landscape = p != 0; break;
    case rtf_pa_viewscale: st.DocProps.ViewScale = p; break;
    case rtf_pa_viewzk: st.DocProps.ViewZoomKind = p; break;
    case rtf_pa_sectd: st.SectProps.Reset(); break;
    case rtf_pa_deff: st.DefFont = p; break;
    case rtf_pa_chbrdr: st.BorderTarget = 0; break;
    // Zero and negative values are ignored, and the code page already set stays in force.
    case rtf_pa_ansicpg: if (p > 0) r.CodePage = p; break;
    case rtf_pa_page:
        if (text && r.OnRequiredPageBreak) {
            // Text collected so far goes out first, so the handler is called after the text that
            // precedes the break.
            FlushOnly(true);
            r.OnRequiredPageBreak(r);
        }
        break;
    case rtf_pa_ftnalt:
        if (text && st.InNote && r.OnNote) r.OnNote(r, rtf_ne_EndNote, position);
        break;
    case rtf_pa_chftn:
        if (text && r.OnNote) {
            // The order matters: pending text is delivered and the paragraph settings are
            // finalized before the handler runs. The handler gets the position as it stands, and
            // only then is it set to ContinuePara, so that text after the note mark stays in the
            // same paragraph.
            FlushOnly(true);
            pp.Finalize();
            r.OnNote(r, rtf_ne_Character, position);
            position = rtf_ts_ContinuePara;
        }
        break;
    default:
        return false;
    }
    return true;
}

// Applies the row and cell properties, and the ends of rows and cells; false if the action is none of them.
bool TDVRTFReader::Impl::ApplyTableStateProperty(int action, int32_t p) {
    TDVRTFReaderState& st = St();
    TDVRTFParaProperties& pp = st.ParaProps;
    const bool text = st.Destination == rtf_dest_Normal;
    TColor color;
    switch (action) {
    case rtf_pa_row:
        if (!text) break;
        // The row is finalized before the row end is reported, so the handler sees its finished
        // settings. Clearing the break flags keeps a paragraph break from this row from affecting
        // the first cell of the next.
        st.Row().Finalize();
        SyncTableLevel(true);
        parBreak = pardAfterPar = false;
        FireTable(dvf_tbl_RowEnd);
        break;
    case rtf_pa_cell:
        if (!text) break;
        SyncTableLevel(true);
        // "a\par\pard\cell": the cell's last paragraph is an empty one of
        // its own. "a\par\cell" (as files were once written) and "a\cell"
        // both end with the paragraph "a".
        if (pardAfterPar && position == rtf_ts_NewPara && pending.empty() && pendingUnicode.empty()) force = true;
        // The cell's remaining text is flushed before CellEnd is fired, so it still belongs to
        // this cell. The flags and position are then reset, and the next cell begins with a new
        // paragraph.
        Flush(false, rtf_ts_ContinuePara);
        parBreak = pardAfterPar = false;
        position = rtf_ts_NewPara;
        FireTable(dvf_tbl_CellEnd);
        break;
    case rtf_pa_intbl: pp.InTable = true; break;
    case rtf_pa_itap:
        pp.NestingLevel = std::clamp(p, 0, kRTFMaxNestingLevel);
        // A nesting level above 0 implies being in a table; level 0 does not clear InTable.
        if (pp.NestingLevel > 0) pp.InTable = true;
        break;
    case rtf_pa_lastrow: st.Row().LastRow = true; break;
    case rtf_pa_trowd: st.RowProps.Fresh(); break;
    case rtf_pa_trql:
        // Kept on the reader and not in the group's state, so it is not undone when a group
        // closes.
        r.RowAlignment = p;
        r.RowAlignmentSet = true;
        break;
    case rtf_pa_trgaph: st.Row().GapH = p; break;
    case rtf_pa_trleft: st.Row().Left = p; break;
    // The sign is dropped, so -300 and 300 give the same height.
    case rtf_pa_trrh: st.Row().Height = p < 0 ? Negate(p) : p; break;
    case rtf_pa_trhdr: st.Row().Heading = p != 0; break;
    case rtf_pa_trpaddl: st.Row().PaddingLeft = p; break;
    case rtf_pa_trpaddr: st.Row().PaddingRight = p; break;
    case rtf_pa_trpaddt: st.Row().PaddingTop = p; break;
    case rtf_pa_trpaddb: st.Row().PaddingBottom = p; break;
    // Padding and spacing each come as a value and a unit. Only unit 3 switches the value on;
    // another unit switches it off but leaves the number stored.
    case rtf_pa_trpaddfl: st.Row().UsePaddingLeft = p == 3; break;
    case rtf_pa_trpaddfr: st.Row().UsePaddingRight = p == 3; break;
    case rtf_pa_trpaddft: st.Row().UsePaddingTop = p == 3; break;
    case rtf_pa_trpaddfb: st.Row().UsePaddingBottom = p == 3; break;
    case rtf_pa_trspdl: st.Row().SpacingLeft = p; break;
    case rtf_pa_trspdr: st.Row().SpacingRight = p; break;
    case rtf_pa_trspdt: st.Row().SpacingTop = p; break;
    case rtf_pa_trspdb: st.Row().SpacingBottom = p; break;
    case rtf_pa_trspdfl: st.Row().UseSpacingLeft = p == 3; break;
    case rtf_pa_trspdfr: st.Row().UseSpacingRight = p == 3; break;
    case rtf_pa_trspdft: st.Row().UseSpacingTop = p == 3; break;
    case rtf_pa_trspdfb: st.Row().UseSpacingBottom = p == 3; break;
    case rtf_pa_trwWidth: {
        TDVRTFRowProperties& row = st.Row();
        // A percentage is stored as a negative width, and value and unit may come in either order.
        // If 2500 comes first, unit 2 later turns it into -2500; if unit 2 comes first, the flag
        // makes the 2500 negative here.
        row.BestWidth = row.BestWidthPercent ? Negate(p) : p;
        break;
    }
    case rtf_pa_trftsWidth: {
        TDVRTFRowProperties& row = st.Row();
        if (p == 2) {
            // The flag is tested so that a repeated unit 2 does not flip the sign back.
            if (!row.BestWidthPercent) row.BestWidth = Negate(row.BestWidth);
            row.BestWidthPercent = true;
        } else if (p == 1) {
            row.BestWidth = 0;
        }
        break;
    }
    case rtf_pa_clvmrg: {
        TDVRTFCellProperties& cell = CurCell();
        // Once the cell holds 1, later merge keywords do not change it.
        if (cell.VMerge != 1) cell.VMerge = p;
        break;
    }
    case rtf_pa_clmrg: CurCell().HMerge = p; break;
    case rtf_pa_clwWidth: {
        TDVRTFCellProperties& cell = CurCell();
        // Uses the same negative form for percentages as the row width above.
        cell.BestWidth = cell.BestWidthPercent ? Negate(p) : p;
        break;
    }
    case rtf_pa_clftsWidth: {
        TDVRTFCellProperties& cell = CurCell();
        if (p == 2) {
            if (!cell.BestWidthPercent) cell.BestWidth = Negate(cell.BestWidth);
            cell.BestWidthPercent = true;
        } else if (p == 1) {
            cell.BestWidth = 0;
        }
        break;
    }
    case rtf_pa_clcbpat:
        if (ColorAt(p, color)) CurCell().Color = color == kRTFDefaultColor ? kRTFNoColor : color;
        break;
    case rtf_pa_clcfpat: if (ColorAt(p, color)) CurCell().PatternColor = color; break;
    case rtf_pa_clshdng: CurCell().Shading = std::clamp(p, 0, 10000); break;
    case rtf_pa_clvertalt: CurCell().VAlign = p; break;
    case rtf_pa_cellx: {
        // The right boundary closes the description of a cell, so the cell's other keywords must
        // come before it. The next cell is opened at once. When the row already holds more than
        // kRTFMaxCellsPerRow cells, none is added and later keywords overwrite the last one.
        CurCell().RightBoundary = p;
        TDVRTFRowProperties& row = st.Row();
        if (row.Cells.size() <= static_cast<size_t>(kRTFMaxCellsPerRow)) row.Cells.emplace_back();
        break;
    }
    case rtf_pa_docviewcbw:
        // Writes the same field as rtf_pa_clwWidth, with PixelWidth set to tell the two apart. It
        // must come before the cell's right boundary, after which CurCell normally returns the
        // next cell.
        CurCell().BestWidth = p;
        CurCell().PixelWidth = true;
        st.Row().DVExtra = true;
        break;
    case rtf_pa_docviewcbh:
        CurCell().BestHeight = p;
        st.Row().DVExtra = true;
        break;
    case rtf_pa_docviewtbw:
        st.Row().BestWidth = p;
        st.Row().PixelWidth = true;
        st.Row().DVExtra = true;
        break;
    default:
        return false;
    }
    return true;
}

// Tries the four groups in turn and stops at the first that knows the action. To add an action,
// put a case in one of them; the default there must go on returning false, or the later groups are
// never asked. What none of them knows is dropped silently.
void TDVRTFReader::Impl::ApplyStateProperty(int action, int32_t p) {
    // keywords of other destinations, "s" and "af" in body text are none of these
    if (ApplyCharStateProperty(action, p)) return;
    if (ApplyParaStateProperty(action, p)) return;
    if (ApplySectionStateProperty(action, p)) return;
    ApplyTableStateProperty(action, p);
}

}  // namespace richtext
