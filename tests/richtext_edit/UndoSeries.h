// Random documents and random series of undoable changes, drawn from a
// source of numbers (a seeded generator in the tests, the input in the fuzz
// target). A series mixes single-primitive steps, grouped steps, typing runs
// and joins; every step keeps each paragraph in one paragraph style, as the
// editor's operations do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "EditDocs.h"

namespace edittest {

// Every random choice goes through next, so the same numbers give the same document and series.
// Adding, dropping or reordering a draw changes everything that follows it for a given seed or
// input.
struct TNumbers {
    std::function<uint32_t()> next;
    // 0..n-1 (0 when n is 0).
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // Uses up one number whatever the percentage. 0 never succeeds and 100 always does.
    bool Chance(int percent) { return Below(100) < percent; }
};

// Never returns an empty string. maxLen counts characters, not bytes, and the long word added now
// and then comes on top of it.
inline std::string RandomChars(TNumbers& r, bool unicode, int maxLen) {
    // The bounds 8 and 9 used below are the lengths of these two strings without their closing
    // zero, so a change to either string needs a change to its bound.
    static const char16_t wide[] = u"ab \u0416\u00e9\u4e2dzy";
    static const char narrow[] = "abc xyz-Q";
    const int n = 1 + r.Below(maxLen);
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (unicode) s += Wide(std::u16string(1, wide[r.Below(8)]));
        else s += narrow[r.Below(9)];
    }
    // One time in ten the text gets 19 letters without a space, which gives line wrapping a piece
    // with no space to break at. In Unicode that is 38 bytes.
    if (r.Chance(10)) {
        const std::string word = "longunbreakableword";
        s += unicode ? Wide(std::u16string(word.begin(), word.end())) : word;
    }
    return s;
}

inline TDVTag RandomTag(TNumbers& r) {
    switch (r.Below(4)) {
        case 0: return TDVTag();
        case 1: return TDVTag::FromInt(r.Below(5) + 1);
        case 2: return TDVTag::FromString("t" + std::to_string(r.Below(3)));
        default: return TDVTag::FromString("");
    }
}

inline std::unique_ptr<TDVCPInfo> RandomCheckpoint(TNumbers& r) {
    auto cp = std::make_unique<TDVCPInfo>();
    // Only ten names are possible, so several checkpoints of one document can share a name.
    cp->Name = "cp" + std::to_string(r.Below(10));
    cp->Persistent = r.Chance(30);
    cp->RaiseEvent = r.Chance(30);
    cp->Tag = RandomTag(r);
    return cp;
}

// A new item for insertion: a text of either encoding or a picture.
inline TDVItemEntry RandomItem(TNumbers& r, TDVEditDVData& d, bool startsPara) {
    TDVItemEntry e;
    // For a text the kind is also its style number: 0 and 1 are 8-bit, 2 and 3 Unicode. The value
    // 4 makes a picture.
    const int kind = r.Below(5);
    if (kind == 4) {
        auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(10 + r.Below(60), 12), 0);
        pic->StyleNo = dvsPicture;
        e.Item = std::move(pic);
        e.Text = "pic";
    } else {
        auto t = std::make_unique<TDVTextItemInfo>(&d);
        t->StyleNo = kind;
        if (kind >= 2) t->ItemOptions |= dvioUnicodeText;
        e.Text = r.Chance(10) ? std::string() : RandomChars(r, kind >= 2, 6);
        e.Item = std::move(t);
    }
    // Drawn even for an item that continues a paragraph, where it may differ from its neighbours.
    // The series calls KeepParagraphStyles after each primitive to even this out.
    e.Item->ParaNo = r.Below(3);
    if (!startsPara) e.Item->ItemOptions |= dvioSameAsPrev;
    else if (r.Chance(20)) e.Item->ItemOptions |= dvioBR;
    e.Item->Tag = RandomTag(r);
    if (r.Chance(15)) e.Item->Checkpoint = RandomCheckpoint(r);
    return e;
}

// A document of a few paragraphs: texts of both encodings, pictures, a
// break, a list marker, line breaks, checkpoints (one at the end) and tags.
inline void RandomDocument(TNumbers& r, EditDoc& doc) {
    const int paras = 1 + r.Below(5);
    // Allows one list marker at most in a document.
    bool marker = false;
    for (int p = 0; p < paras; ++p) {
        const int paraNo = r.Below(3);
        const int kind = r.Below(10);
        // A break takes a whole round to itself and never comes first. If the first round draws
        // it, the round makes an ordinary paragraph instead.
        if (kind == 0 && p > 0) {
            doc.Break();
            continue;
        }
        bool first = true;
        if (kind == 1 && !marker) {
            doc.Marker(paraNo);
            marker = true;
            first = false;
        }
        const int n = 1 + r.Below(3);
        for (int i = 0; i < n; ++i) {
            // A later item continues the line or, one time in five, has dvioBR in place of
            // dvioSameAsPrev. A page break is drawn only for an item that opens a paragraph other
            // than the first.
            uint8_t options = first ? 0 : dvioSameAsPrev;
            if (!first && r.Chance(20)) options = dvioBR;
            if (first && p > 0 && r.Chance(10)) options = dvioPageBreakBefore;
            TCustomDVItemInfo* item;
            const int what = r.Below(6);
            // A picture never opens a paragraph: when 5 is drawn for a first item, the next branch
            // takes it and makes a Unicode text.
            if (what == 5 && !first) item = doc.Picture(20 + r.Below(30), 15, options);
            else if (what >= 3) item = doc.Text(RandomChars(r, true, 8), 2 + r.Below(2), paraNo, options);
            else item = doc.Text(RandomChars(r, false, 8), r.Below(2), paraNo, options);
            // Needed for pictures, since Picture() is not given a paragraph number.
            item->ParaNo = paraNo;
            item->Tag = RandomTag(r);
            first = false;
        }
    }
    // Runs once all the items exist and visits each of them once, so no item is given a second
    // checkpoint.
    for (int i = 0; i < doc.D().ItemListCount(); ++i)
        if (r.Chance(15)) doc.D().AddItemCheckpoint(i, RandomCheckpoint(r));
    if (r.Chance(30)) doc.D().SetEndCheckpoint(RandomCheckpoint(r));
}

// Every paragraph takes the style of its first item (recorded, as the
// operations that change paragraphs do).
inline void KeepParagraphStyles(TDVEditDVData& d) {
    // Read once, which is enough because Do_Para changes styles and not the number of items.
    const int count = d.ItemListCount();
    int first = 0;
    while (first < count) {
        const int last = d.GetLastItemOfPara(first);
        for (int i = first + 1; i <= last; ++i)
            if (d.GetItem(i)->ParaNo != d.GetItem(first)->ParaNo) {
                // One call covers the rest of the paragraph, so the search can stop at the first
                // difference. Styles 1, 1, 2, 0 differ at the third item, and the call for items
                // two to four makes them all 1.
                bool fr = false;
                d.Do_Para(first + 1, last, fr, d.GetItem(first)->ParaNo);
                break;
            }
        first = last + 1;
    }
}

// One typed character, as the editor types it.
inline void TypeChar(TDVEditDVData& d, int itemNo, int offs, const std::string& ch) {
    // Offsets start at 1 and count characters, so offset 3 is byte 2 in an 8-bit text and byte 4
    // in a Unicode one. ch must be a single character in the item's own encoding.
    std::string text = d.GetItemRawText(itemNo);
    const bool unicode = (d.GetItem(itemNo)->ItemOptions & dvioUnicodeText) != 0;
    text.insert(static_cast<size_t>(offs - 1) * (unicode ? 2 : 1), ch);
    d.SetItemRawText(itemNo, text);
    // The record is told the place and the encoding but not the character, which is by now in the
    // text.
    d.UndoList().AddTyping(itemNo, offs, unicode);
}

// Starts at a random item and goes round once, so it finds a text whenever there is one: with 4
// items and a start at 3 it tries 3, 0, 1, 2. A style number of 0 or more marks a text. Returns -1
// if there is none.
inline int RandomTextItem(TNumbers& r, TDVEditDVData& d) {
    const int count = d.ItemListCount();
    if (count == 0) return -1;
    const int from = r.Below(count);
    for (int k = 0; k < count; ++k) {
        const int i = (from + k) % count;
        if (d.GetItem(i)->StyleNo >= 0) return i;
    }
    return -1;
}

// One primitive with arguments that fit the document.
inline void RandomPrimitive(TNumbers& r, TDVEditDVData& d) {
    const int count = d.ItemListCount();
    bool fr = false;
    // Covers cases 0 to 15 and the default, so a new case needs a larger bound. When the primitive
    // drawn does not fit the document, nothing is done and the step stays without a record.
    const int op = r.Below(17);
    const int any = count > 0 ? r.Below(count) : -1;
    const int text = RandomTextItem(r, d);
    switch (op) {
        case 0:
            if (text >= 0) {
                const bool u = (d.GetItem(text)->ItemOptions & dvioUnicodeText) != 0;
                // The offset may also be the place behind the last character: a text of length 3
                // takes 1 to 4.
                d.Do_InsertSubstring(text, 1 + r.Below(d.ItemLength(text) + 1), RandomChars(r, u, 4));
            }
            break;
        case 1:
            if (text >= 0 && d.ItemLength(text) > 0) {
                const int offs = 1 + r.Below(d.ItemLength(text));
                // The count runs from 0 to what is left of the text. With length 5 and offset 4
                // that is 0 to 2.
                d.Do_DeleteSubstring(text, offs, r.Chance(30) ? -1 : r.Below(d.ItemLength(text) - offs + 2));
            }
            break;
        case 2:
            if (any >= 0) d.Do_DeleteItem(any, fr);
            break;
        case 3:
            // Removes up to three items in a row, cut off at the last item.
            if (any >= 0) d.Do_DeleteItems(any, std::min(count - 1, any + r.Below(3)), fr);
            break;
        case 4: {
            const int at = r.Below(count + 1);
            // Nothing stands before position 0 that an item could continue, so an item put there
            // must start a paragraph.
            TDVItemEntry e = RandomItem(r, d, at == 0 || r.Chance(40));
            d.Do_InsertItem(at, e.Text, std::move(e.Item), false, fr);
            break;
        }
        case 5: {
            const int at = r.Below(count + 1);
            TDVItemList items;
            const int n = 1 + r.Below(3);
            for (int i = 0; i < n; ++i) items.push_back(RandomItem(r, d, (at == 0 && i == 0) || r.Chance(40)));
            d.Do_InsertItems(at, items, fr, false);
            break;
        }
        case 6:
            if (text >= 0) {
                const bool u = (d.GetItem(text)->ItemOptions & dvioUnicodeText) != 0;
                // Stays within the two styles of the same encoding, because the raw bytes of the
                // text are not converted.
                d.Do_StyleNo(text, (u ? 2 : 0) + r.Below(2));
            }
            break;
        case 7:
            if (any >= 0) {
                // The range is widened to the whole paragraph, so that the change leaves it in one
                // style.
                int first = d.GetFirstParaItem(any), last = d.GetLastItemOfPara(any);
                d.Do_Para(first, last, fr, r.Below(3));
            }
            break;
        case 8:
            if (any >= 0) d.Do_NewLine(any, r.Chance(50), fr, r.Chance(20) ? -1 : r.Below(3));
            break;
        case 9:
            if (any >= 0) d.Do_BR(any, r.Chance(50), fr);
            break;
        case 10:
            if (any >= 0) d.Do_PageBreak(any, r.Chance(50));
            break;
        case 11:
            if (any >= 0) d.Do_Tag(any, RandomTag(r), false);
            break;
        case 12: {
            const int at = (count == 0 || r.Chance(20)) ? -1 : any;
            // A place holds one checkpoint, so a free one gets a checkpoint and a taken one loses
            // it. Position -1 stands for the checkpoint at the end of the document.
            const bool taken = at == -1 ? d.NotAddedCP() != nullptr : d.ItemCheckpoint(at) != nullptr;
            if (!taken) d.Do_AddCP(at, RandomCheckpoint(r));
            else d.Do_DeleteCP(at);
            break;
        }
        case 13:
            if (count > 1) d.Do_MoveCP(any, r.Below(count));
            break;
        case 14:
            if (text >= 0 && text + 1 < count && d.GetItem(text + 1)->StyleNo >= 0) {
                // Two texts are joined only if their bytes can stand in one string: both in the
                // same encoding, or one of them empty.
                const bool differ = (d.GetItem(text)->ItemOptions & dvioUnicodeText) !=
                                    (d.GetItem(text + 1)->ItemOptions & dvioUnicodeText);
                if (!differ || d.GetItemRawText(text).empty() || d.GetItemRawText(text + 1).empty())
                    d.Do_Concate(text);
            }
            break;
        case 15:
            if (text >= 0) {
                const bool u = (d.GetItem(text)->ItemOptions & dvioUnicodeText) != 0;
                d.Do_ChangeText(text, r.Chance(20) ? std::string() : RandomChars(r, u, 6));
            }
            break;
        default:
            if (any >= 0) d.Do_ExtraIntProperty(any, 7 + r.Below(3), r.Below(4));
            break;
    }
}

// A series of steps. Returns the number of steps made.
inline int RandomSeries(TNumbers& r, EditDoc& doc, int steps) {
    TDVEditDVData& d = doc.D();
    for (int s = 0; s < steps; ++s) {
        // Out of ten steps, on average, two are typing runs, two are groups and six are single
        // primitives.
        const int kind = r.Below(10);
        if (kind < 2) {
            // A typing run at one place.
            const int item = RandomTextItem(r, d);
            if (item < 0) continue;
            const bool u = (d.GetItem(item)->ItemOptions & dvioUnicodeText) != 0;
            int offs = 1 + r.Below(d.ItemLength(item) + 1);
            const int n = 1 + r.Below(4);
            // Each character goes right behind the one before, which keeps them in one run. The
            // cut to one character is needed because RandomChars may add its long word even for a
            // length of 1.
            for (int k = 0; k < n; ++k) TypeChar(d, item, offs++, RandomChars(r, u, 1).substr(0, u ? 2 : 1));
        } else if (kind < 4) {
            // A grouped step: several primitives in one group.
            d.SetUndoGroupMode(true);
            const int n = 1 + r.Below(3);
            for (int k = 0; k < n; ++k) {
                d.BeginUndoSequence(static_cast<uint8_t>(1 + r.Below(5)), true);
                RandomPrimitive(r, d);
                KeepParagraphStyles(d);
            }
            d.SetUndoGroupMode(false);
        } else {
            d.BeginUndoSequence(static_cast<uint8_t>(1 + r.Below(5)), true);
            RandomPrimitive(r, d);
            // Called while the step is still open, so the correction is recorded with the
            // primitive that made it necessary and is undone together with it.
            KeepParagraphStyles(d);
        }
    }
    return steps;
}

}  // namespace edittest
