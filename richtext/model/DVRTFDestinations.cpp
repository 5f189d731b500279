// Destinations of the RTF reader: what a destination keyword starts in the
// current group, and what the end of a destination's group finishes.
#include <cstdint>
#include <cstring>
#include <memory>

#include "richtext/model/DVRTFImpl.h"

namespace richtext {

using namespace dvrtf;

namespace {

// Destinations that live only inside another one: the numbering texts
// inside "pn", and the parts of the list and list-override tables. Inside
// its parent, and when the part it fills exists, such a keyword adds its
// part and starts its destination; anywhere else its group is skipped.
struct TChildDestination {
    int32_t id;
    TDVRTFDestination parent;
    TDVRTFDestination child;
    TListPart needs;  // the part that must exist (None: nothing)
    TListPart adds;   // the part the keyword adds (None: nothing)
};

// Reading a row: "listlevel" is accepted directly in a list, needs an existing list, adds a level
// to it and makes that level the group's destination.
constexpr TChildDestination kChildDestinations[] = {
    {rtf_di_pntxta, rtf_dest_PN, rtf_dest_PNTextAfter, TListPart::None, TListPart::None},
    {rtf_di_pntxtb, rtf_dest_PN, rtf_dest_PNTextBefore, TListPart::None, TListPart::None},
    {rtf_di_list, rtf_dest_ListTable, rtf_dest_List, TListPart::None, TListPart::List},
    {rtf_di_listname, rtf_dest_List, rtf_dest_ListName, TListPart::List, TListPart::None},
    {rtf_di_listlevel, rtf_dest_List, rtf_dest_ListLevel, TListPart::List, TListPart::Level},
    {rtf_di_leveltext, rtf_dest_ListLevel, rtf_dest_LevelText, TListPart::Level, TListPart::None},
    {rtf_di_levelnumbers, rtf_dest_ListLevel, rtf_dest_LevelNumbers, TListPart::Level, TListPart::None},
    {rtf_di_listoverride, rtf_dest_ListOverrideTable, rtf_dest_ListOverride, TListPart::None, TListPart::Override},
    {rtf_di_lfolevel, rtf_dest_ListOverride, rtf_dest_ListOverrideLevel, TListPart::Override,
     TListPart::OverrideLevel},
};

// Null means the keyword isn't tied to a parent, and ChangeDestination goes on to its other cases.
const TChildDestination* FindChildDestination(int id) {
    for (const TChildDestination& child : kChildDestinations)
        if (child.id == id) return &child;
    return nullptr;
}

}  // namespace

// Texts and numbers of a level go to the newest level of the newest list. Null means there is none
// yet, and the callers test for it.
TDVRTFListLevel97* TDVRTFReader::Impl::CurLevel() {
    if (r.ListTable.Empty() || r.ListTable.Last()->Empty()) return nullptr;
    return r.ListTable.Last()->Last();
}

bool TDVRTFReader::Impl::HasListPart(TListPart part) {
    switch (part) {
    case TListPart::None: return true;
    case TListPart::List: return !r.ListTable.Empty();
    case TListPart::Level: return CurLevel() != nullptr;
    case TListPart::Override: return !r.ListOverrideTable.Empty();
    case TListPart::OverrideLevel: return !r.ListOverrideTable.Empty() && !r.ListOverrideTable.Last()->Empty();
    }
    return false;
}

// Level and OverrideLevel reach for the last list or override without a test. ChangeDestination
// keeps this in order: the table rows that add them need that parent, and HasListPart is asked
// first.
void TDVRTFReader::Impl::AddListPart(TListPart part) {
    switch (part) {
    case TListPart::None: break;
    case TListPart::List: r.ListTable.Add(std::make_unique<TDVRTFList97>()); break;
    case TListPart::Level: r.ListTable.Last()->Add(std::make_unique<TDVRTFListLevel97>()); break;
    case TListPart::Override: r.ListOverrideTable.Add(std::make_unique<TDVRTFListOverride97>()); break;
    case TListPart::OverrideLevel:
        r.ListOverrideTable.Last()->Add(std::make_unique<TDVRTFListOverrideLevel97>());
        break;
    }
}

// Changes only the current group's state; the destination around it comes back when PopState ends
// the group.
void TDVRTFReader::Impl::ChangeDestination(int id, int param) {
    TDVRTFReaderState& st = St();
    // Skipping is final for a group. Groups inside it inherit it through the copied state, so a
    // whole subtree is passed over.
    if (st.Destination == rtf_dest_Skip || id == 0) return;
    // A reference into the group's state: assigning to d switches the destination at once, and
    // conditions on d have to be read before that.
    TDVRTFDestination& d = st.Destination;
    if (const TChildDestination* child = FindChildDestination(id)) {
        if (d == child->parent && HasListPart(child->needs)) {
            AddListPart(child->adds);
            d = child->child;
        } else {
            d = rtf_dest_Skip;
        }
        return;
    }
    if (StartPictureOrObject(id, d)) return;
    switch (id) {
    case rtf_di_skip:
        d = rtf_dest_Skip;
        break;
    case rtf_di_fonttbl:
        r.FontTable.Clear();
        d = rtf_dest_FontTable;
        break;
    case rtf_di_stylesheet:
        r.StyleSheet.Clear();
        d = rtf_dest_StyleSheet;
        break;
    case rtf_di_colortbl:
        r.ColorTable.Clear();
        // The first colour is open before any semicolon arrives. It isn't marked unfilled, so a
        // table without a single semicolon keeps this one default entry in Finish.
        r.ColorTable.Add(kRTFDefaultColor);
        r.ColorTable.LastOpenUnfilled = false;
        d = rtf_dest_ColorTable;
        break;
    case rtf_di_bkmkstart:
        // Text before the bookmark is delivered first, so that the bookmark event comes at its
        // true place in the text.
        FlushOnly(true);
        st.BookmarkName.clear();
        d = rtf_dest_Bookmark;
        break;
    case rtf_di_field:
        // A field inside another field's instruction is marked, and its result will be skipped. No
        // flush is made there, as instruction text doesn't go through the pending text.
        if (d == rtf_dest_FieldInst) st.InFieldInstruction = true;
        else FlushOnly(true);
        d = rtf_dest_Field;
        break;
    case rtf_di_fldinst:
        if (d == rtf_dest_Field) {
            // The state was copied from the groups around it and may carry the values of an outer
            // field.
            st.FieldInstruction.Clear();
            st.FieldPictureInserted = false;
            st.SkipFieldResult = false;
            st.FieldGraphic.reset();
            d = rtf_dest_FieldInst;
        } else {
            d = rtf_dest_Skip;
        }
        break;
    case rtf_di_fldrslt:
        // A result is read as normal text unless it belongs to a field inside an instruction, or
        // the instruction has asked for it to be skipped. That request is used up here.
        if (st.InFieldInstruction) {
            d = rtf_dest_Skip;
        } else if (st.SkipFieldResult) {
            d = rtf_dest_Skip;
            st.SkipFieldResult = false;
        } else {
            d = rtf_dest_Normal;
        }
        break;
    case rtf_di_nesttableprops:
        d = rtf_dest_Normal;
        break;
    case rtf_di_header:
    case rtf_di_footer: {
        // Body text gathered so far belongs to the body, not to the header.
        if (r.OnHeaderFooter && d == rtf_dest_Normal) FlushOnly(true);
        // Taken after the flush, so it says how the body's next text continues once the header is
        // over.
        const TDVRTFPosition bodyPosition = position;
        // Set before the handler answers. PopState compares this value, so the handler is told of
        // the end of a header it refused as well.
        st.HFType = id == rtf_di_header ? rtf_hf_Header : rtf_hf_Footer;
        // Support has to be granted: with no handler, or one that leaves this alone, the group is
        // skipped.
        bool supported = false;
        if (r.OnHeaderFooter) r.OnHeaderFooter(r, static_cast<TDVRTFHeaderFooterType>(st.HFType), true, supported);
        if (!supported) d = rtf_dest_Skip;
        else bodyPositions.push_back({groupLevel, bodyPosition});
        break;
    }
    case rtf_di_footnote:
        // Only notes in the main text are taken; one inside another note, a header or a footer is
        // skipped.
        if (r.OnNote && !st.InNote && st.HFType == 0) {
            FlushOnly(true);
            // The group level is the key by which PopState finds out that this entry's group is
            // ending and gives the body its position back.
            bodyPositions.push_back({groupLevel, position});
            r.OnNote(r, rtf_ne_Start, position);
            d = rtf_dest_Normal;
            // The note's text starts outside any table, even when its mark stands in a cell.
            st.ParaProps.InTable = false;
            st.ParaProps.NestingLevel = 0;
            st.InNote = true;
            // The surrounding level is set aside and the note counts from 0. SyncTableLevel
            // subtracts the saved value, so in a note placed at level 1, a paragraph at level 2 is
            // in the note's first table.
            noteTableLevels.push_back(r.tableLevel_);
            r.tableLevel_ = 0;
        } else {
            d = rtf_dest_Skip;
        }
        break;
    case rtf_di_pn:
        d = rtf_dest_PN;
        // The marker is built apart from the paragraph's properties, which are those of an inner
        // group; PopState copies it to the outer paragraph.
        pnMarker = std::make_unique<TDVRTFMarkerProperties>();
        break;
    case rtf_di_pnseclvl:
        if (param >= 1 && param <= kRTFPNLevelCount) {
            pnSectLevel = param;
            // All levels are created at the first one, so they can arrive in any order.
            if (st.SectProps.PNLevels.empty()) st.SectProps.PNLevels.resize(kRTFPNLevelCount);
            d = rtf_dest_SectPN;
        } else {
            d = rtf_dest_Skip;
        }
        break;
    case rtf_di_listtable:
        r.ListTable.Clear();
        d = rtf_dest_ListTable;
        break;
    case rtf_di_listoverridetable:
        r.ListOverrideTable.Clear();
        d = rtf_dest_ListOverrideTable;
        break;
    default:
        d = rtf_dest_Skip;
        break;
    }
}

// Pictures and objects, with the alternatives written beside them; false
// for any other keyword.
bool TDVRTFReader::Impl::StartPictureOrObject(int id, TDVRTFDestination& d) {
    switch (id) {
    case rtf_di_shppict:
        d = rtf_dest_ShpPict;
        shpPictInserted = false;
        break;
    case rtf_di_nonshppict:
        // The two groups are alternatives of one picture: this one is read only if the other
        // didn't insert its own.
        d = shpPictInserted ? rtf_dest_Skip : rtf_dest_Normal;
        break;
    case rtf_di_pict:
        // Only one picture can be open at a time; one inside another ends the parse.
        if (picture) throw RTFError{rtf_err_InvalidPicture};
        if (r.OnNewPicture) {
            picture = std::make_unique<TDVRTFPicture>();
            // Must be noted before d is switched to the picture itself.
            picture->ShpPict = d == rtf_dest_ShpPict;
            pictureLevel = groupLevel;
        }
        // Switched even without a handler, so that the picture's digits aren't taken for text.
        d = rtf_dest_Picture;
        // A digit left over from earlier data must not pair up with the first digit of this one.
        hexHalf = false;
        break;
    case rtf_di_object:
        if (object) throw RTFError{rtf_err_InvalidPicture};
        // With nobody to take the object, its group is read as normal text. The data is then
        // skipped, since it is accepted only directly in an object, and the result stands in for
        // it.
        if (r.OnNewObject) {
            object = std::make_unique<TDVRTFObject>();
            objectLevel = groupLevel;
            d = rtf_dest_Object;
        } else {
            d = rtf_dest_Normal;
        }
        break;
    case rtf_di_objdata:
        if (d == rtf_dest_Object) {
            d = rtf_dest_ObjData;
            objectInserted = false;
            hexHalf = false;
        } else {
            d = rtf_dest_Skip;
        }
        break;
    case rtf_di_result:
        // The result is the object's substitute, read only when the handler hasn't inserted the
        // object.
        d = objectInserted ? rtf_dest_Skip : rtf_dest_Normal;
        break;
    default:
        return false;
    }
    return true;
}

// Called by PopState while the ending group's state is still current, so st holds what that group
// gathered.
void TDVRTFReader::Impl::EndDestination(TDVRTFDestination dest, const TDVRTFAppendText& enclosingInstruction) {
    TDVRTFReaderState& st = St();
    switch (dest) {
    case rtf_dest_FontTable: {
        // Removes a script name from the end of a font name when it fits the font's charset,
        // whatever its case: "Arial CYR" with charset 204 has 9 characters, loses 4 and becomes
        // "Arial". A name made up of nothing but the suffix is left whole.
        static const struct { int charset; const char* suffix; } kSuffixes[] = {
            {161, " greek"}, {162, " tur"}, {186, " baltic"}, {204, " cyr"}, {238, " ce"}};
        for (const auto& font : r.FontTable) {
            for (const auto& s : kSuffixes) {
                const size_t len = std::strlen(s.suffix);
                if (font->Charset != s.charset || font->Name.size() <= len) continue;
                if (UpperAscii(font->Name.substr(font->Name.size() - len)) == UpperAscii(s.suffix))
                    font->Name.resize(font->Name.size() - len);
            }
        }
        break;
    }
    case rtf_dest_Picture:
        // Text before the picture has to reach the handler first.
        FlushOnly(true);
        EndPicture();
        break;
    case rtf_dest_Object:
        object.reset();
        break;
    case rtf_dest_ObjData:
        FlushOnly(true);
        if (object && r.OnNewObject) {
            Para().Finalize();
            // Writing left the data at its end; the handler is to read it from the start.
            object->Data.Seek(0, platform::TSeekOrigin::soBeginning);
            try {
                r.OnNewObject(r, *object, position, objectInserted);
            } catch (...) {
                throw RTFError{rtf_err_EventException};
            }
            // The object used up the waiting break, so what follows continues its paragraph.
            position = rtf_ts_ContinuePara;
        }
        break;
    case rtf_dest_Bookmark:
        if (r.OnBookmarkStart) r.OnBookmarkStart(r, st.BookmarkName);
        st.BookmarkName.clear();
        break;
    case rtf_dest_Field:
        // A graphic loaded by the field is delivered when the field ends, with a null picture
        // record and the instruction's text as the file name. Whatever the handler doesn't move
        // out is freed below.
        if (r.OnNewPicture && st.FieldGraphic) {
            Para().Finalize();
            bool inserted = false;
            r.OnNewPicture(r, nullptr, st.FieldGraphic, position, st.FieldInstruction.Str(), inserted);
            position = rtf_ts_ContinuePara;
        }
        st.FieldGraphic.reset();
        break;
    case rtf_dest_FieldInst:
        // PopState has already replaced the enclosing group's instruction, which is why its former
        // text comes in as a parameter.
        FieldIncludePicture(enclosingInstruction);
        FieldSymbol();
        FieldSeq();
        break;
    case rtf_dest_LevelText:
    case rtf_dest_LevelNumbers:
        if (TDVRTFListLevel97* level = CurLevel()) {
            std::string& s = dest == rtf_dest_LevelText ? level->Text : level->Numbers;
            // The first character holds the length, and anything beyond it is cut off: with a
            // first byte of 2 and 5 bytes in all, 1 + 2 = 3 remain, which also drops a closing
            // semicolon. The cast keeps lengths above 127 from turning negative.
            if (!s.empty()) s.resize(std::min(s.size(), size_t{1} + static_cast<uint8_t>(s[0])));
            if (dest == rtf_dest_LevelText && !level->TextW.empty())
                level->TextW.resize(std::min(level->TextW.size(), size_t{1} + level->TextW[0]));
        }
        break;
    default:
        break;
    }
}

}  // namespace richtext
