// The RTF reader. One pass over the stream through a small read buffer; a
// stack of group states; control words through the sorted keyword table;
// text, pictures, objects, fields, notes and table structure reported through
// the reader's events. Every limit on hostile input is a named constant in
// the headers; internal failures travel as RTFError up to ReadFromStream,
// which turns them (and any exception of an event handler) into a code.
// This unit holds the input, the main loop, control words, groups and the
// delivery of text; the members of other concerns are in the other DVRTF*
// sources beside it.
#include "richtext/model/DVRTF.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVRTFImpl.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace dvrtf;

// The constructor and every ReadFromStream start here, so the tables filled by one parse stay
// readable until the next one begins. PixelsPerInch is the exception among the settings: once
// filled in, it is kept for later parses.
void TDVRTFReader::Impl::Reset() {
    r.StyleSheet.Clear();
    r.FontTable.Clear();
    r.ColorTable.Clear();
    r.ColorTable.LastOpenUnfilled = false;
    r.ListTable.Clear();
    r.ListOverrideTable.Clear();
    r.RTFState.Reset();
    pending.clear();
    pendingUnicode.clear();
    // position tells the next delivered text how it follows what came before; starting at NewPara
    // lets the first run open a paragraph.
    position = rtf_ts_NewPara;
    hasPushback = false;
    picture.reset();
    object.reset();
    pnMarker.reset();
    r.CodePage = r.DefCodePage;
    groupLevel = 0;
    stack.clear();
    r.tableLevel_ = 0;
    noteTableLevels.clear();
    bodyPositions.clear();
    force = false;
    parBreak = pardAfterPar = false;
    if (r.PixelsPerInch == 0) r.PixelsPerInch = GetScreenPixelsPerInchY();
    shpPictInserted = false;
    objectInserted = false;
    optionalDest = false;
    binCount = 0;
    binDrop = false;
    hexHalf = false;
    ucSkipLeft = 0;
    // Starting below zero lets the first refill report 0 percent, since only a rise is reported.
    lastPercent = -1;
    r.RowAlignment = 0;
    r.RowAlignmentSet = false;
}

// ---------------------------------------------------------------------------
// Input

bool TDVRTFReader::Impl::Refill() {
    // End of data and a failed read look the same here: both give false and leave the buffer
    // fields as they were.
    const int64_t n = stream->Read(buffer.data(), kReadBufferSize);
    if (n <= 0) return false;
    bufferLen = static_cast<size_t>(n);
    bufferPos = 0;
    if (progress) {
        // The share counts from where the parse began, not from the start of the stream. With a
        // start at 1000, a size of 5000 and a position of 3000, 2000 of 4000 bytes are done: 50
        // percent.
        const int64_t total = streamSize - streamStart;
        const int64_t done = stream->Position() - streamStart;
        const int percent = total > 0 ? ClampInt(done * 100 / total, 0, 100) : 100;
        if (percent > lastPercent) {
            lastPercent = percent;
            r.OnProgress(r, dvprtfprRunning, static_cast<uint8_t>(percent));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Events and text

void TDVRTFReader::Impl::FireUpdateMarker() {
    // Without a handler the marker is not filled in either; the work below only serves the event.
    if (!r.OnUpdateMarker) return;
    TDVRTFMarkerProperties* m = Para().Marker.get();
    if (m) {
        const TDVRTFCharProperties& cp = Char();
        // Each bit of FontOverrides protects one property the marker has set for itself; the
        // others follow the current character format. A value of 5 (1 + 4) keeps the marker's font
        // index and colour, while size, bold, italic and strikeout are taken over.
        if (!(m->FontOverrides & 4)) m->Color = cp.Color;
        if (!(m->FontOverrides & 1)) m->FontIndex = cp.FontIndex;
        if (!(m->FontOverrides & 2)) m->FontSize = cp.Size;
        if (!(m->FontOverrides & 8)) SetStyle(m->FontStyle, platform::fsBold, cp.Style.Contains(platform::fsBold));
        if (!(m->FontOverrides & 16))
            SetStyle(m->FontStyle, platform::fsItalic, cp.Style.Contains(platform::fsItalic));
        if (!(m->FontOverrides & 64))
            SetStyle(m->FontStyle, platform::fsStrikeOut, cp.Style.Contains(platform::fsStrikeOut));
    }
    r.OnUpdateMarker(r);
}

// The marker is brought up to date before the event. The result is the handler's answer, true
// unless it clears processed, so without a handler every table event counts as accepted.
bool TDVRTFReader::Impl::FireTable(TDVRTFTableEventKind kind) {
    FireUpdateMarker();
    bool processed = true;
    if (r.OnTable) r.OnTable(r, kind, processed);
    return processed;
}

// Moves the reported table level to the paragraph's, one event per step: from level 0 to a
// paragraph nested at 2, TableStart fires twice. With closeAllowed false only the opening half
// runs, and a lower level waits for a later call.
void TDVRTFReader::Impl::SyncTableLevel(bool closeAllowed) {
    const TDVRTFParaProperties& pp = Para();
    int level = pp.InTable ? pp.NestingLevel : 0;
    // A note's tables are its own. Writers repeat the "\intbl" and "\itap"
    // of the cell that holds the note in the note's paragraphs, and write the
    // note's own tables one level deeper: the levels count from that cell's.
    if (St().InNote && !noteTableLevels.empty()) level = std::max(0, level - noteTableLevels.back());
    while (r.tableLevel_ < level) {
        // Raised before the event, so that a handler asking TableLevel() sees the level of the
        // table being started.
        ++r.tableLevel_;
        r.RowAlignmentSet = false;
        FireTable(dvf_tbl_TableStart);
    }
    if (closeAllowed && !Para().NoTableEnd) {
        while (r.tableLevel_ > level) {
            // Lowered only after the event, so the handler still sees the level of the table being
            // closed. A refusal stops the loop and leaves that table open; the next sync that may
            // close offers it again.
            if (!FireTable(dvf_tbl_TableEnd)) break;
            --r.tableLevel_;
        }
    }
}

// Delivers the pending text. isBreak: a paragraph end or line break
// (brk) follows; otherwise a flush only.
void TDVRTFReader::Impl::Flush(bool isBreak, TDVRTFPosition brk) {
    // Nothing to deliver. After text, a break is only noted in position and reaches the handler
    // with the next run. When a break is already waiting, a second one falls through and delivers
    // an empty text, so "a", two paragraph ends and "b" arrive as "a", "" and "b", the last two
    // marked NewPara. A mere flush leaves the waiting break alone.
    if (pending.empty() && pendingUnicode.empty() && !force) {
        if (position == rtf_ts_ContinuePara) {
            if (isBreak) {
                position = brk;
                parBreak = brk == rtf_ts_NewPara;
                pardAfterPar = false;
            }
            return;
        }
        if (!isBreak) return;
    }
    Para().Finalize();
    try {
        // pendingUnicode holds pairs of an offset into pending and the unit that belongs there.
        // The bytes between two offsets go through the code page and the unit is put in as it is:
        // pending "ab" with a unit at offset 1 gives "a", the unit, "b". This relies on the
        // offsets not descending.
        if (!pendingUnicode.empty() && r.OnNewUnicodeText) {
            // One code page serves the whole run. That holds because TranslateKeyword flushes
            // before a character property, and with it the font, can change.
            const unsigned cp = r.CurrentCodePage();
            std::u16string text;
            size_t from = 0;
            for (const auto& [offset, unit] : pendingUnicode) {
                text += ToWide(cp, std::string_view(pending).substr(from, offset - from));
                text += unit;
                from = offset;
            }
            text += ToWide(cp, std::string_view(pending).substr(from));
            r.OnNewUnicodeText(r, text, position);
        } else if (r.OnNewText) {
            r.OnNewText(r, pending, position);
        }
    } catch (...) {
        // The failed run is dropped before the error goes up, so no later flush hands it over
        // again.
        pending.clear();
        pendingUnicode.clear();
        force = false;
        throw RTFError{rtf_err_EventException};
    }
    pending.clear();
    pendingUnicode.clear();
    force = false;
    // A break colours the run after it, not the one just delivered: that one was sent with the old
    // position.
    position = isBreak ? brk : rtf_ts_ContinuePara;
    parBreak = isBreak && brk == rtf_ts_NewPara;
    pardAfterPar = false;
}

// The sync comes first so that a table start reaches its handler before the text inside that
// table.
void TDVRTFReader::Impl::FlushOnly(bool sync) {
    if (sync) SyncTableLevel(true);
    Flush(false, rtf_ts_ContinuePara);
}

// Three codes act as commands instead of text: 10 ends the paragraph, 13 breaks the line and 0
// only flushes. Parse passes over raw CR and LF in the stream, so line ends in the source don't
// turn into breaks here.
void TDVRTFReader::Impl::OutputText(uint8_t c, bool sync) {
    if (sync) SyncTableLevel(true);
    // The tab becomes a delivery of its own: "a", tab, "b" reaches the handler as three texts. The
    // first flush clears what came before it, the second keeps later text apart.
    if (c == 9 && r.TabAsSeparateChar) {
        Flush(false, rtf_ts_ContinuePara);
        pending += '\t';
        Flush(false, rtf_ts_ContinuePara);
        return;
    }
    if (c != 0 && c != 10 && c != 13) {
        pending += static_cast<char>(c);
        return;
    }
    if (c == 10) Flush(true, rtf_ts_NewPara);
    else if (c == 13) Flush(true, rtf_ts_NewLine);
    else Flush(false, rtf_ts_ContinuePara);
}

// One way in for plain characters, hex bytes, binary data and a handler's replacement text; the
// destination of the current group alone decides where the byte goes. Destinations not listed drop
// it.
void TDVRTFReader::Impl::OutputChar(uint8_t c) {
    TDVRTFReaderState& st = St();
    switch (st.Destination) {
    case rtf_dest_Normal:
        // The marker event runs on both sides of the break: before the pending text of the
        // paragraph is handed over, and again once the break is recorded.
        if (c == 10 || c == 13) {
            FireUpdateMarker();
            OutputText(c, true);
            FireUpdateMarker();
        } else {
            OutputText(c, true);
        }
        break;
    case rtf_dest_FontTable:
        // The semicolon ends a font name and isn't part of it.
        if (c != ';' && !r.FontTable.Empty()) r.FontTable.Last()->Name += static_cast<char>(c);
        break;
    case rtf_dest_ColorTable:
        // A semicolon closes one colour and opens the next with the default colour.
        // ChangeDestination has already added the first entry, so a table with two semicolons
        // holds three here; Finish removes the last one while it is still marked unfilled, which
        // leaves two.
        if (c == ';') {
            r.ColorTable.Add(kRTFDefaultColor);
            r.ColorTable.LastOpenUnfilled = true;
        }
        break;
    case rtf_dest_StyleSheetEntry:
        if (c != ';' && !r.StyleSheet.Empty()) r.StyleSheet.Last()->Name += static_cast<char>(c);
        break;
    case rtf_dest_Picture:
        // No record exists when nobody handles OnNewPicture; the data is then read and dropped.
        if (!picture) break;
        if (st.InternalState == rtf_input_Binary) picture->Data.WriteBuffer(&c, 1);
        else HexSweep(c, picture->Data);
        break;
    case rtf_dest_ObjData:
        if (!object) break;
        if (st.InternalState == rtf_input_Binary) object->Data.WriteBuffer(&c, 1);
        else HexSweep(c, object->Data);
        break;
    case rtf_dest_Bookmark:
        st.BookmarkName += static_cast<char>(c);
        break;
    case rtf_dest_FieldInst:
        st.FieldInstruction.Append(static_cast<char>(c));
        break;
    case rtf_dest_PNTextAfter:
        if (pnMarker) pnMarker->TextAfter += static_cast<char>(c);
        break;
    case rtf_dest_PNTextBefore:
        if (pnMarker) pnMarker->TextBefore += static_cast<char>(c);
        break;
    case rtf_dest_ListName:
        if (!r.ListTable.Empty()) r.ListTable.Last()->Name += static_cast<char>(c);
        break;
    case rtf_dest_LevelText:
        if (TDVRTFListLevel97* level = CurLevel()) {
            level->Text += static_cast<char>(c);
            // TextW takes part only once something has started it; until then Text alone holds the
            // level's text.
            if (!level->TextW.empty()) level->TextW += ToWide(r.CurrentCodePage(), std::string(1, static_cast<char>(c)));
        }
        break;
    case rtf_dest_LevelNumbers:
        if (TDVRTFListLevel97* level = CurLevel()) level->Numbers += static_cast<char>(c);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Groups

void TDVRTFReader::Impl::PushState() {
    // Nesting is bounded here: 1000 open groups are accepted, the next brace ends the parse.
    if (groupLevel >= kRTFMaxGroupDepth) throw RTFError{rtf_err_StackOverflow};
    // The stack receives a copy of the outer group's state, and St() goes on as the inner group's.
    // Whatever the inner group doesn't change is thereby inherited, its destination included.
    stack.push_back(std::make_unique<TDVRTFReaderState>(St()));
    St().InternalState = rtf_input_Normal;
    ++groupLevel;
    // Each group directly inside the style sheet is one style. The entry is added now so that the
    // group's text can go into its name; PopState fills in its properties.
    if (St().Destination == rtf_dest_StyleSheet) {
        r.StyleSheet.Add(std::make_unique<TDVRTFStyleSheetEntry>());
        St().Destination = rtf_dest_StyleSheetEntry;
    }
}

// The order matters: cur is still the inner group's state up to AssignState, so events, flushes
// and everything to be carried outward come before it, and what is to be changed in the outer
// group comes after.
void TDVRTFReader::Impl::PopState() {
    if (stack.empty()) throw RTFError{rtf_err_StackUnderflow};
    TDVRTFReaderState& saved = *stack.back();
    TDVRTFReaderState& cur = St();
    // The outermost group is ending. OnEndParsing runs while its state is still current, ahead of
    // the flush below.
    if (stack.size() == 1) {
        FireUpdateMarker();
        if (r.OnEndParsing) r.OnEndParsing(r);
    }
    // The style's formatting exists only in the inner state, which is about to be replaced.
    if (cur.Destination == rtf_dest_StyleSheetEntry && saved.Destination == rtf_dest_StyleSheet &&
        !r.StyleSheet.Empty()) {
        r.StyleSheet.Last()->CharProps = cur.CharProps;
        r.StyleSheet.Last()->ParaProps = cur.ParaProps;
    }
    // The enclosing group's instruction as it was before this group ends.
    TDVRTFAppendText replacedInstruction;
    const TDVRTFAppendText* enclosingInstruction = &saved.FieldInstruction;
    if (cur.Destination == rtf_dest_FieldInst) {
        if (cur.Destination != saved.Destination) {
            // Kept aside because the next step overwrites it, while EndDestination still needs the
            // former text.
            replacedInstruction = std::move(saved.FieldInstruction);
            enclosingInstruction = &replacedInstruction;
        }
        // Instruction text travels outward, so the field's group has it when the result follows.
        // Replacing loses nothing when a plain group inside the instruction ends: that group began
        // with a copy of the text and appended to it.
        saved.FieldInstruction = cur.FieldInstruction;
        saved.SkipFieldResult = cur.SkipFieldResult;
    }
    // The group's text has to go out while its own formatting is still in St().
    if (cur.Destination == rtf_dest_Normal) Flush(false, rtf_ts_ContinuePara);
    if (cur.Destination != saved.Destination) EndDestination(cur.Destination, *enclosingInstruction);
    if (cur.HFType != saved.HFType && cur.HFType != 0 && r.OnHeaderFooter) {
        SyncTableLevel(true);
        bool supported = true;
        r.OnHeaderFooter(r, static_cast<TDVRTFHeaderFooterType>(cur.HFType), false, supported);
    }
    const bool noteEnded = cur.InNote && !saved.InNote;
    // Repeated after EndDestination, so a flag set in there also reaches the field's group, from
    // which the result's group inherits it.
    if (cur.Destination == rtf_dest_FieldInst && cur.SkipFieldResult) saved.SkipFieldResult = true;
    const bool pnEnded = cur.Destination == rtf_dest_PN && saved.Destination != rtf_dest_PN;
    const bool sectPnEnded = cur.Destination == rtf_dest_SectPN && saved.Destination != rtf_dest_SectPN;
    std::vector<TDVRTFMarkerProperties> pnLevels;
    // The section's numbering levels must outlive their group. They are taken out before
    // AssignState overwrites them and put back after it.
    if (sectPnEnded) pnLevels = cur.SectProps.PNLevels;
    if (noteEnded) {
        // The note's own tables close inside the note, finished or not:
        // none of them goes on after it.
        while (r.tableLevel_ > 0) {
            // A refused end is followed by a forced one, and the level drops either way, so this
            // loop comes to an end whatever the handler answers.
            if (!FireTable(dvf_tbl_TableEnd)) FireTable(dvf_tbl_TableForcedEnd);
            --r.tableLevel_;
        }
    }
    cur.AssignState(saved);
    if (sectPnEnded) cur.SectProps.PNLevels = std::move(pnLevels);
    if (noteEnded) {
        // The text around the note goes on at the table level it had.
        if (!noteTableLevels.empty()) {
            r.tableLevel_ = noteTableLevels.back();
            noteTableLevels.pop_back();
        }
        // The position passed is the note's own; the body's is restored further down.
        if (r.OnNote) r.OnNote(r, rtf_ne_End, position);
    }
    if (pnEnded) {
        // Stored after AssignState, which makes it the marker of the paragraph around the group
        // instead of one that vanishes with the group.
        if (pnMarker) cur.ParaProps.Marker = std::make_unique<TDVRTFMarkerProperties>(*pnMarker);
        pnMarker.reset();
    }
    // A group that switched from its picture or object to another
    // destination leaves them unfinished: they end with it all the same.
    if (picture && pictureLevel == groupLevel) picture.reset();
    if (object && objectLevel == groupLevel) object.reset();
    // A header, footer or note that ends gives the body back its place.
    if (!bodyPositions.empty() && bodyPositions.back().level == groupLevel) {
        position = bodyPositions.back().position;
        bodyPositions.pop_back();
    }
    // saved refers to the top of the stack, so the entry may go only when nothing reads it any
    // more.
    stack.pop_back();
    --groupLevel;
}

// ---------------------------------------------------------------------------
// Control words

// The two digits of "\'": CR and LF between them are passed over.
uint8_t TDVRTFReader::Impl::ReadHexPair() {
    int value = 0;
    for (int n = 0; n < 2;) {
        const int c = GetChar();
        if (c == '\r' || c == '\n') continue;
        const int v = HexValue(c);
        if (v < 0) throw RTFError{rtf_err_InvalidHex};
        // Example: "e9" gives 14 * 16 + 9 = 233.
        value = value * 16 + v;
        ++n;
    }
    return static_cast<uint8_t>(value);
}

// Reads what follows a backslash: a run of letters, then an optional minus sign and digits. A
// non-letter is a keyword by itself and takes no parameter.
void TDVRTFReader::Impl::ParseKeyword() {
    int c = GetChar();
    if (c < 0) throw RTFError{rtf_err_EndOfFile};
    if (!IsAsciiLetter(c)) {
        TranslateKeyword(std::string(1, static_cast<char>(c)), 0, false);
        return;
    }
    // Letters beyond the longest keyword end in "#", which no keyword holds.
    char letters[kRTFMaxKeywordLetters + 1];
    size_t count = 0;
    while (c >= 0 && IsAsciiLetter(c)) {
        // A word of 40 letters is stored as 32 letters and "#". The count then stands at 33,
        // neither branch applies, and the remaining letters are read without being stored, so the
        // array can't overflow.
        if (count < static_cast<size_t>(kRTFMaxKeywordLetters)) letters[count++] = static_cast<char>(c);
        else if (count == static_cast<size_t>(kRTFMaxKeywordLetters)) letters[count++] = '#';
        c = GetChar();
    }
    const std::string keyword(letters, count);
    bool negative = false, hasParam = false, converts = true;
    int64_t value = 0;
    int digits = 0;
    if (c == '-') {
        negative = true;
        hasParam = true;
        c = GetChar();
    }
    while (c >= '0' && c <= '9') {
        hasParam = true;
        // Ten digits fit easily into 64 bits, so value can't overflow here; later digits are read
        // but not counted in.
        if (digits < kRTFMaxKeywordDigits) value = value * 10 + (c - '0');
        else converts = false;
        ++digits;
        c = GetChar();
    }
    if (negative) value = -value;
    // A number out of range becomes 0 but still counts as given: both 3000000000 and any number of
    // 11 digits end up as 0 with hasParam true.
    if (!converts || value > INT32_MAX || value < INT32_MIN) value = 0;
    // One space belongs to the control word and is swallowed. Any other character, such as a brace
    // or the next backslash, goes back for the main loop.
    if (c >= 0 && c != ' ') PushBack(c);
    TranslateKeyword(keyword, static_cast<int32_t>(value), hasParam);
}

void TDVRTFReader::Impl::TranslateKeyword(const std::string& keyword, int32_t param, bool hasParam) {
    TDVRTFReaderState& st = St();
    if (ucSkipLeft > 0) {  // a control word standing in for a "\u" character
        --ucSkipLeft;
        if (keyword == "'" && st.Destination != rtf_dest_Skip) {
            SkipFallbackChar(ReadHexPair());
        } else if (keyword == "bin" && param > 0) {
            // The keyword and its data together count as one fallback character. The bytes are
            // still counted through, since they could contain braces, but Parse discards them.
            binCount = param;
            binDrop = true;
            st.InternalState = rtf_input_Binary;
        }
        return;
    }
    if (r.OnTranslateKeyword) {
        std::string text;
        bool doDefault = true;
        r.OnTranslateKeyword(r, keyword, param, hasParam, text, doDefault);
        // The handler's text goes the same way as document text, so it lands in the current
        // destination. The keyword itself is still carried out unless doDefault was cleared.
        for (char ch : text) OutputChar(static_cast<uint8_t>(ch));
        if (!doDefault) return;
    }
    const int index = FindRTFKeyword(keyword);
    // An unknown word after "\*" makes its whole group skipped; without the star only the word is
    // ignored and the group's text is still read.
    if (index < 0) {
        if (optionalDest) st.Destination = rtf_dest_Skip;
        optionalDest = false;
        return;
    }
    optionalDest = false;
    const TDVRTFKeywordInfo& info = RTFKeywords[index];
    switch (info.Kind) {
    case rtf_kind_Char:
    case rtf_kind_TypoChar:
        OutputKeywordChar(info);
        break;
    case rtf_kind_Destination:
        ChangeDestination(info.Action, 0);
        break;
    case rtf_kind_Property: {
        const int32_t p = RTFKeywordParam(info, hasParam, param);
        // Text gathered so far was written in the old format and must go out before the format
        // changes. Tables may be opened for it, but not closed.
        if (info.PropGroup == rtf_group_Char && st.Destination == rtf_dest_Normal) {
            SyncTableLevel(false);
            Flush(false, rtf_ts_ContinuePara);
        }
        ApplyProperty(info.Action, p);
        break;
    }
    case rtf_kind_Special:
        // In a skipped group only "bin" is still obeyed: its raw bytes could contain braces that
        // would upset the group count.
        if (st.Destination == rtf_dest_Skip && info.Action != 0) return;
        switch (info.Action) {
        case 0:  // "bin"
            binCount = hasParam ? param : 0;
            binDrop = false;
            st.InternalState = rtf_input_Binary;
            break;
        case 1:  // "'"
            OutputChar(ReadHexPair());
            break;
        case 2:  // "*"
            optionalDest = true;
            break;
        default:
            throw RTFError{rtf_err_BadTable};
        }
        break;
    default:
        throw RTFError{rtf_err_BadTable};
    }
}

// ---------------------------------------------------------------------------
// Main loop

TDVRTFErrorCode TDVRTFReader::Impl::Parse() {
    while (true) {
        const int c = GetChar();
        if (c < 0) break;
        if (groupLevel < 0) return rtf_err_StackUnderflow;
        TDVRTFReaderState& st = St();
        // Tested before the braces and backslash, because in binary data these are plain bytes.
        if (st.InternalState == rtf_input_Binary) {
            if (!binDrop) OutputChar(static_cast<uint8_t>(c));
            // After "bin3" the third byte brings the count to 0, and the next character is read as
            // RTF again.
            if (--binCount <= 0) {
                St().InternalState = rtf_input_Normal;
                binDrop = false;
            }
            continue;
        }
        switch (c) {
        case '{':
            optionalDest = false;
            ucSkipLeft = 0;
            PushState();
            break;
        case '}':
            optionalDest = false;
            ucSkipLeft = 0;
            PopState();
            // The outermost group has closed; anything after it in the stream is left unread.
            if (groupLevel == 0) return Finish();
            break;
        case '\\':
            ParseKeyword();
            break;
        case '\r':
        case '\n':
            break;
        default:
            if (st.InternalState != rtf_input_Normal) return rtf_err_Assertion;
            optionalDest = false;
            if (ucSkipLeft > 0) {
                --ucSkipLeft;
                SkipFallbackChar(static_cast<uint8_t>(c));
            } else {
                OutputChar(static_cast<uint8_t>(c));
            }
            break;
        }
    }
    return Finish();
}

// After the main loop: the trailing text, then the tables still open,
// then the colour table's unfinished entry.
TDVRTFErrorCode TDVRTFReader::Impl::Finish() {
    FireUpdateMarker();
    if (groupLevel < 0) return rtf_err_StackUnderflow;
    if (!pending.empty() || !pendingUnicode.empty()) FlushOnly(true);
    // A stream can end inside a note. The note's tables are closed first, then the level around
    // the note is taken back and closed in turn: level 1 in a note whose cell was at level 2 gives
    // one forced end, then two more.
    while (true) {
        while (r.tableLevel_ > 0) {
            FireTable(dvf_tbl_TableForcedEnd);
            --r.tableLevel_;
        }
        if (noteTableLevels.empty()) break;
        r.tableLevel_ = noteTableLevels.back();
        noteTableLevels.pop_back();
    }
    if (r.ColorTable.Count() > 0 && r.ColorTable.LastOpenUnfilled) {
        r.ColorTable.Delete(r.ColorTable.Count() - 1);
        r.ColorTable.LastOpenUnfilled = false;
    }
    return groupLevel > 0 ? rtf_err_UnmatchedBrace : rtf_err_OK;
}

// ---------------------------------------------------------------------------

TDVRTFReader::TDVRTFReader() : impl_(std::make_unique<Impl>(*this)) { impl_->Reset(); }

TDVRTFReader::~TDVRTFReader() = default;

// The font's charset comes first, if the font table gave one, then the document's code page. The
// system's is the last resort, used when neither yields a valid one.
unsigned TDVRTFReader::CurrentCodePage() const {
    unsigned cp = 0;
    const int fi = RTFState.CharProps.FontIndex;
    if (fi >= 0 && fi < FontTable.Count() && FontTable.Items(fi)->CharsetGiven)
        cp = CharsetToCodePage(FontTable.Items(fi)->Charset);
    if (cp == 0) cp = CodePage > 0 ? static_cast<unsigned>(CodePage) : 0;
    if (cp == 0 || !platform::IsValidCodePage(cp)) cp = platform::GetACP();
    return cp;
}

TDVRTFErrorCode TDVRTFReader::ReadFromStream(platform::TStream& stream) {
    Impl& im = *impl_;
    im.Reset();
    im.stream = &stream;
    TDVRTFErrorCode code = rtf_err_OK;
    try {
        im.streamStart = stream.Position();
        im.streamSize = stream.Size();
        // Short input is parsed without progress events.
        im.progress = OnProgress && im.streamSize - im.streamStart > kProgressThreshold;
        im.buffer.assign(kReadBufferSize, 0);
        im.bufferLen = im.bufferPos = 0;
        if (im.progress) OnProgress(*this, dvprtfprStarting, 0);
        code = im.Parse();
    } catch (const RTFError& e) {
        code = e.code;
    } catch (...) {
        code = rtf_err_ParseException;
    }
    // The buffer is needed only during a parse, so its memory is given back.
    im.buffer.clear();
    im.buffer.shrink_to_fit();
    if (im.progress) {
        try {
            // The closing event is sent after a failed parse too. An exception in it changes the
            // result only if there was no error before, so the first error is the one reported.
            OnProgress(*this, dvprtfprEnding, 0);
        } catch (...) {
            if (code == rtf_err_OK) code = rtf_err_ParseException;
        }
    }
    // A parse that broke off may leave these half read.
    im.picture.reset();
    im.object.reset();
    im.stream = nullptr;
    return code;
}

}  // namespace richtext
