// An editor's document in a view, built from the input (8-bit and Unicode
// styles, a protected style, tabs, a picture, a break, a table, a numbered
// list, read-only and right-to-left paragraphs, checkpoints; any bytes as
// text, lone surrogates), then a script of edits at the caret drawn from the
// input: the caret anywhere, typing, text inserted from raw bytes (odd
// lengths too), Backspace, Ctrl+Backspace, Delete, Enter, a soft break, an
// item inserted, a selection deleted, DVF and RTF read at the caret from
// slices of the input, undo and redo. Each edit runs in the
// editor's insertion bracket. After each: a caret on a stop of its line
// inside the document and a layout equal to a full format's; no "Invalid
// caret position"; a stream that fails to read changes nothing. At the end
// everything undone gives the starting document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EditDocs.h"
#include "FuzzInput.h"
#include "richtext/edit/DVTable.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Forms.h"

using namespace richtext;
using namespace edittest;

namespace {

// Tested before items are added, which keeps documents small enough for the full format and the
// dumps made around each step.
constexpr int kMaxItems = 14;
constexpr int kMaxScript = 48;

// Reports and aborts, which the fuzzer records as a crash for this input. The step is the script's
// index, or -1 for the final undoing.
[[noreturn]] void Fail(const char* what, int step, const std::string& detail = std::string()) {
    fprintf(stderr, "%s at script step %d\n%s\n", what, step, detail.c_str());
    abort();
}

// Options holds a set as bits, with the enumerator's value as the bit number.
uint32_t ParaBit(TDVParaOption o) { return 1u << static_cast<int>(o); }

// The styles beyond EditDoc's: 4 an 8-bit style with protection from the
// input, 5 an 8-bit style of a double-byte page; paragraph styles 3
// read-only and 4 right to left.
void AddStyles(FuzzInput& in, EditDoc& doc) {
    TDVStyle& s = doc.style;
    while (s.TextStyles().Count() < 6) s.TextStyles().Add();
    TFontInfo& prot = s.TextStyles().Items(4);
    prot.FontName = "Arial";
    prot.Size = 12;
    // The first flag is always on; the mask lets the input byte switch on only the four others.
    prot.Protection = dvprConcateProtect | (in.Byte() & (dvprModifyProtect | dvprDeleteProtect | dvprDoNotAutoSwitch |
                                                         dvprParaStartProtect));
    TFontInfo& dbcs = s.TextStyles().Items(5);
    dbcs.FontName = "Arial";
    dbcs.Size = 10;
    dbcs.Charset = 128;
    while (s.ParaStyles().Count() < 5) s.ParaStyles().Add();
    s.ParaStyles().Items(3).Options |= ParaBit(TDVParaOption::dvpaoReadOnly);
    s.ParaStyles().Items(4).BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    s.SpacesInTab = in.Chance(50) ? 0 : 4;
}

// Asks for an even count, 2 to 2 * maxUnits, but Bytes gives no more than is left, so the last
// text of an input can still come out odd or empty.
std::string EvenBytes(FuzzInput& in, int maxUnits) {
    return in.Bytes(static_cast<size_t>(2 * (1 + in.Below(maxUnits))));
}

void AddText(FuzzInput& in, EditDoc& doc, int paraNo, uint8_t options) {
    const int styleNo = in.Below(6);
    std::string text = doc.style.TextStyles().Items(styleNo).Unicode ? EvenBytes(in, 6) : in.Bytes(1 + in.Below(8));
    // Both repairs are needed, in this order: when the input is used up, a Unicode style gets "x"
    // here and "xy" below, which is one whole UTF-16 unit.
    if (text.empty()) text = "x";
    if (doc.style.TextStyles().Items(styleNo).Unicode && text.size() % 2 != 0) text += 'y';
    doc.Text(text, styleNo, paraNo, options)->ParaNo = paraNo;
}

// Fills the document with one to five paragraphs, stopping early at kMaxItems. A break and a table
// appear at most once each; when their kind is drawn again the paragraph gets ordinary content
// instead. Checkpoints are attached last, when the item numbers are final.
void BuildDocument(FuzzInput& in, EditDoc& doc) {
    // Must come first: the text below picks among six text styles and five paragraph styles, and
    // some of them exist only after this call.
    AddStyles(in, doc);
    TDVEditDVData& d = doc.D();
    bool table = false, brk = false;
    const int paras = 1 + in.Below(5);
    for (int p = 0; p < paras && d.ItemListCount() < kMaxItems; ++p) {
        const int paraNo = in.Below(5);
        const int kind = in.Below(8);
        if (kind == 0 && !brk) {
            doc.Break()->ParaNo = paraNo;
            brk = true;
            continue;
        }
        if (kind == 1 && !table) {
            auto t = TDVTableItemInfo::CreateWithSize(1 + in.Below(2), 1 + in.Below(2), &d);
            t->ParaNo = paraNo;
            d.InsertItemAt(d.ItemListCount(), "", std::move(t));
            table = true;
            continue;
        }
        if (kind == 2) {
            doc.Text(std::string(), in.Below(4), paraNo);
            continue;
        }
        bool first = true;
        // A marker opens the paragraph itself, so the items after it must count as continuations.
        if (kind == 3) {
            doc.Marker(paraNo);
            first = false;
        }
        const int n = 1 + in.Below(4);
        for (int i = 0; i < n && d.ItemListCount() < kMaxItems; ++i) {
            // The first item has no flag and so starts a paragraph; later ones join it, or in 15
            // of 100 draws begin a new line within it. A page break is put only before a
            // paragraph's first item, and not in the first paragraph.
            uint8_t options = first ? 0 : dvioSameAsPrev;
            if (!first && in.Chance(15)) options = dvioBR;
            if (first && p > 0 && in.Chance(10)) options = dvioPageBreakBefore;
            const int what = in.Below(8);
            // Pictures and tabs are only made as continuations; drawn for a first item, these
            // numbers give text.
            if (what == 6 && !first) {
                doc.Picture(8 + in.Below(40), 6 + in.Below(20), options)->ParaNo = paraNo;
            } else if (what == 7 && !first) {
                auto tab = std::make_unique<TDVTabItemInfo>(&d);
                tab->StyleNo = dvsTab;
                tab->TextStyleNo = in.Below(4);
                tab->ParaNo = paraNo;
                tab->ItemOptions = options;
                d.InsertItemAt(d.ItemListCount(), "", std::move(tab));
            } else {
                AddText(in, doc, paraNo, options);
            }
            first = false;
        }
    }
    if (d.ItemListCount() == 0) doc.Text("x");
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (in.Chance(12)) {
            auto cp = std::make_unique<TDVCPInfo>();
            cp->Name = "cp" + std::to_string(i);
            cp->Persistent = in.Chance(50);
            d.AddItemCheckpoint(i, std::move(cp));
        }
}

// Makes an unattached item for the caret insertion, owned by the caller. StyleNo is set by hand on
// each one. Only the picture fills in text; for the other kinds the caller's string stays as it
// was.
std::unique_ptr<TCustomDVItemInfo> NewItem(FuzzInput& in, TDVEditDVData& d, std::string& text) {
    switch (in.Below(4)) {
        case 0: {
            auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(12, 10), 0);
            pic->StyleNo = dvsPicture;
            text = "pic";
            return pic;
        }
        case 1: {
            auto b = std::make_unique<TDVBreakItemInfo>(&d);
            b->StyleNo = dvsBreak;
            return b;
        }
        case 2: {
            auto tab = std::make_unique<TDVTabItemInfo>(&d);
            tab->StyleNo = dvsTab;
            tab->TextStyleNo = in.Below(4);
            return tab;
        }
        default: {
            auto m = std::make_unique<TDVMarkerItemInfo>(&d, 0, 0, 1, false);
            m->StyleNo = dvsListMarker;
            return m;
        }
    }
}

// One keystroke's worth of text. Besides plain letters it covers a surrogate pair (case 3), a base
// letter with two combining marks (4), a single unit from 0xD800 to 0xDFFF, which is a lone
// surrogate (6), and a right-to-left letter (7). The default takes any unit, with zero replaced by
// 'z'.
std::u16string TypedText(FuzzInput& in) {
    switch (in.Below(9)) {
        case 0: return u"a";
        case 1: return u"\u00f1";
        case 2: return u"\u00e1";
        case 3: return u"\U0001F600";
        case 4: return u"e\u0301\u0323";
        case 5: return u" ";
        case 6: return std::u16string(1, static_cast<char16_t>(0xD800 + in.Below(0x800)));
        case 7: return u"\u05d0";
        default: {
            const uint16_t c = static_cast<uint16_t>(in.Byte() | (in.Byte() << 8));
            return std::u16string(1, c == 0 ? u'z' : static_cast<char16_t>(c));
        }
    }
}

// Joins one to five pieces, so that line ends in both orders, lone CR or LF, tabs and form feeds
// meet each other and text. A CR piece followed by an LF piece also forms a pair across the seam.
std::string LineText(FuzzInput& in) {
    static const char16_t* pieces[] = {u"ab", u"\r\n", u"\n\r", u"\t", u"\f", u"\r", u"\n", u"\u00e9 ", u"\U0001F600"};
    std::u16string s;
    const int n = 1 + in.Below(5);
    for (int i = 0; i < n; ++i) s += pieces[in.Below(9)];
    return Wide(s);
}

}  // namespace

// Builds and formats a document, remembers its dump, runs the script with a check after each step,
// then undoes everything and compares with that dump. All choices come from one cursor, so adding
// or removing a draw anywhere shifts each later choice, and a saved input then means another
// document and script.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    EditDoc doc(200 + in.Below(300));
    TDVEditDVData& d = doc.D();
    BuildDocument(in, doc);
    doc.Format();
    d.SetCaretAt(0, 0);
    // Taken after formatting and placing the caret, and before the first edit: this is the text
    // the final undo has to reproduce.
    const std::string start = Dump(d);
    int step = 0;
    // FUZZ_CARET_TRACE set: each step's operation and document on stderr.
    static const bool trace = std::getenv("FUZZ_CARET_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "start\n%s", start.c_str());

    // Compares the layout the edit left behind with the one a full format gives for the same
    // document. step is captured by reference, so a failure names the step being checked.
    auto check = [&] {
        const int count = d.ItemListCount();
        if (count == 0 || d.DrawLines.Count() == 0) return;
        if (!d.HasCaret()) Fail("no caret", step);
        // Read before Format below, because these two numbers are what restores the caret at the
        // end.
        const int item = d.CaretItemNo(), offs = d.CaretOffsInItem();
        if (item < 0 || item >= count) Fail("caret outside the document", step);
        const std::string layout = Layout(d);
        d.Format();
        const std::string full = Layout(d);
        // A typing record is a group of its own.
        for (int g = 0; g < d.UndoList().Count(); ++g) {
            TDVUndoInfos* grp = d.UndoList().Items(g);
            for (auto& rec : grp->Records)
                if (rec->Action == dvuaTyping && grp->Count() > 1) Fail("a typing record in a larger group", step);
        }
        if (layout != full) Fail("layout differs from a full format's", step, layout + "--\n" + full + Dump(d));
        // Puts the caret back where the edit left it, so the next step starts there whatever the
        // full format did to it.
        d.SetCaretAt(item, offs);
    };
    // The editor's insertion bracket around an edit; a key with a
    // selection deletes only the selection.
    auto bracket = [&](const std::function<void()>& op, bool keyOnSelection) {
        // When changes are not possible the operation is not run at all, so callers must start
        // from results that hold for an edit that never happened.
        if (!d.CanChange()) return;
        // Read before the deletion below, which would make the answer useless.
        const bool selected = d.HasSelection(false, false);
        d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
        d.SetUndoGroupMode(true);
        try {
            // With a selection, a key such as Backspace removes just that and op is skipped.
            // Otherwise the selection goes first, and op runs only if DeleteSelection reports
            // success.
            if (keyOnSelection && selected) d.DeleteSelection();
            else if (d.DeleteSelection()) op();
        } catch (...) {
            // Group mode must not outlast the edit, since the script goes on after an expected
            // exception. The remaining clean-up is skipped on this path and is left to the
            // handler.
            d.SetUndoGroupMode(false);
            throw;
        }
        d.SetUndoGroupMode(false);
        // An edit that recorded nothing would otherwise leave an empty group, which a later undo
        // step would spend itself on.
        d.UndoList().RemoveEmptyLast();
        d.Change(true);
        d.UndoDest = dvudNowhere;
    };

    const int script = in.Below(kMaxScript + 1);
    // Stops when the input is used up, since from then on each draw would be zero and only repeat
    // operation 0.
    for (step = 0; step < script && in.left > 0; ++step) {
        const int op = in.Below(15);
        try {
            switch (op) {
                // Goes one past the valid range on purpose: with three items the item number runs
                // from -1 to 3, and the offset from -2 to 21.
                case 0: d.SetCaretAt(in.Below(d.ItemListCount() + 2) - 1, in.Below(24) - 2); break;
                case 1: {
                    const std::u16string t = TypedText(in);
                    bracket([&] { d.TypeText(t); }, false);
                    break;
                }
                case 2: {
                    const std::string raw = in.Bytes(in.Below(12));
                    const std::string before = Dump(d);
                    const int groups = d.UndoList().Count();
                    // Up to 11 raw bytes, so odd lengths occur. For those the Unicode error is the
                    // expected answer, provided that the document and the number of undo groups
                    // stay as they were.
                    try {
                        bracket([&] { d.InsertTextAtCaretW(raw, in.Chance(20)); }, false);
                    } catch (const EDocViewError& e) {
                        // An even length, or any other message, is a real failure; rethrowing
                        // takes it to the outer handler, which aborts.
                        if (raw.size() % 2 == 0 || std::strcmp(e.what(), dverr::UnicodeOperation) != 0) throw;
                        // The exception left the bracket before its last lines, so the empty group
                        // and the undo destination are tidied here, ahead of the comparison.
                        d.UndoList().RemoveEmptyLast();
                        d.UndoDest = dvudNowhere;
                        if (Dump(d) != before || d.UndoList().Count() != groups)
                            Fail("odd-length text changed the document", step);
                    }
                    break;
                }
                case 3: bracket([&] { d.BackspaceAtCaret(false, false, false); }, true); break;
                case 4: bracket([&] { d.BackspaceAtCaret(true, false, false); }, true); break;
                case 5: bracket([&] { d.DeleteAtCaret(false); }, true); break;
                case 6: bracket([&] { d.InsertParaBreak(false); }, false); break;
                case 7: bracket([&] { d.InsertParaBreak(true); }, false); break;
                case 8: {
                    std::string text;
                    // Made outside the bracket, so its draws are taken even if no change is
                    // allowed; the unused item is then freed at the end of this case.
                    auto item = NewItem(in, d, text);
                    bracket([&] { d.InsertItemAtCaret(std::move(item), text, false, in.Chance(20)); }, false);
                    break;
                }
                case 9: {
                    const int count = d.ItemListCount();
                    // The two ends are drawn independently, so the selection may run backwards or
                    // be empty.
                    d.SelectRange(in.Below(count), in.Below(12), in.Below(count), in.Below(12));
                    // The empty operation is enough, because the bracket itself deletes the
                    // selection.
                    bracket([] {}, false);
                    break;
                }
                // Undo has two numbers and redo one, so groups are undone more often than they are
                // redone.
                case 10:
                case 11:
                    if (d.UndoList().Count() > 0) d.UndoList().Undo(d);
                    break;
                case 12:
                    if (d.RedoList().Count() > 0) d.RedoList().Redo(d);
                    break;
                case 13: {
                    const std::string text = LineText(in);
                    bracket([&] { d.InsertTextAtCaretW(text, false); }, false);
                    break;
                }
                default: {
                    // Ctrl+Delete, or a DVF or RTF stream at the caret: a
                    // length byte, then that many bytes of the input.
                    const int kind = in.Below(3);
                    if (kind == 0) {
                        bracket([&] { d.DeleteAtCaret(true); }, true);
                        break;
                    }
                    const std::string bytes = in.Bytes(in.Byte());
                    const bool selected = d.HasSelection(false, false);
                    const std::string before = Dump(d);
                    const int groups = d.UndoList().Count();
                    // Stays true if the bracket never runs the reader, so a refused edit is not
                    // taken for a failed stream.
                    bool ok = true;
                    bracket([&] {
                        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
                        ok = kind == 1 ? d.InsertDVFAtCaret(ms) : d.InsertRTFAtCaret(ms);
                    }, false);
                    // Only checked without a selection: the bracket deletes a selection before the
                    // stream is read, so the document would rightly differ even though the reading
                    // failed.
                    if (!ok && !selected && (Dump(d) != before || d.UndoList().Count() != groups))
                        Fail("a failed stream changed the document", step, Dump(d) + "--instead of--\n" + before);
                    break;
                }
            }
        } catch (const std::exception& e) {
            // Every exception that gets this far counts as a failure, including the caret position
            // error; the script has no harmless ones left here.
            Fail(e.what(), step, Dump(d));
        }
        if (trace) std::fprintf(stderr, "step %d: op %d\n%s", step, op, Dump(d).c_str());
        check();
    }
    step = -1;
    try {
        // The guard ends the loop if undoing ever stops shrinking the list; the comparison below
        // then judges whatever state was reached.
        for (int guard = 0; d.UndoList().Count() > 0 && guard < 100000; ++guard) d.UndoList().Undo(d);
    } catch (const std::exception& e) {
        Fail(e.what(), step, Dump(d));
    }
    const std::string now = Dump(d);
    if (now != start) Fail("undo all differs", step, now + "--instead of--\n" + start);
    check();
    return 0;
}

// Runs once before the first input. The order matters: the platform variable has to be set before
// the toolkit starts, and the item types registered before the warm-up, which already runs a whole
// script.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Application().RequireToolkit();
    // The streams read at the caret make markers, sequence items, pictures
    // and tables by their type numbers.
    RegisterStandardItemTypes();
    RegisterTableItemType();
    RunOnceToWarmUp(512);
    return 0;
}
