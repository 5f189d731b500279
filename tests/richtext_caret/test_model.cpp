// Random documents edited at the caret by random series of edits, each
// played through the editor's insertion bracket, against a small reference
// model: paragraphs of units (a character of a text style, an item, a line
// break) and a caret as paragraph and unit index. The model applies each
// edit plainly and answers the document and caret to expect, a refusal, no
// change, or "not predicted" where the exact result depends on details it
// does not keep (tables and breaks nearby, persistent checkpoints, read-only
// paragraphs in a selection, line-break boundaries, page breaks at a
// paragraph start); those steps are checked only for what every edit keeps.
// After each edit: the document in canonical form and the caret equal the
// model's; a refusal beeps and leaves the document and the undo lists; no
// lone surrogate; the caret on a stop and never inside a character; the
// partial layout equal to a full one; a hit test at each stop of the caret
// line giving that stop; persistent checkpoints kept; each paragraph in one
// paragraph style. At the end everything undone gives the starting document
// and everything redone the final one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Sanitized.h"
#include "BeepCounter.h"
#include "EditDocs.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVUni.h"

// A namespace of its own: the test sources of this folder build as one.
namespace caretmodel {

using namespace edittest;

using testsupport::BeepCounter;

// Text style 4: 8-bit, nothing may be appended to its items; paragraph
// style 3 read-only, 4 right to left.
constexpr int kConcateStyle = 4;
constexpr int kProtectedPara = 2;  // style-protected (EditDoc's)
constexpr int kReadOnlyPara = 3;
constexpr int kRTLPara = 4;

// ---------------------------------------------------------------------------
// The model

enum class UK : char { Char = 'c', LineBreak = '/', Picture = 'P', Tab = 'T', Break = 'B', Marker = '#', Table = 'X' };

struct Unit {
    UK kind = UK::Char;
    int32_t style = 0;    // of a character
    char16_t ch = 0;      // a UTF-16 unit (Unicode styles) or a byte (8-bit)
    int item = -1;        // the item it was read from (for the word rule)
    bool persistent = false;
};

struct Para {
    int32_t paraNo = 0;
    bool pageBreak = false;
    bool persistentCP = false;  // an item of it carries a persistent checkpoint
    std::vector<Unit> u;
    bool HasMarker() const { return !u.empty() && u[0].kind == UK::Marker; }
    int Start() const { return HasMarker() ? 1 : 0; }
    bool WholeLine() const {
        for (const Unit& x : u)
            if (x.kind == UK::Break || x.kind == UK::Table) return true;
        return false;
    }
    bool OnlyMarker() const { return u.size() == 1 && HasMarker(); }
};

struct Model {
    std::vector<Para> p;
    int cp = 0, pos = 0;  // the caret: paragraph and unit index
};

// Styles 2 and 3 are Unicode; those after the five of the document are the
// Unicode twins typing adds for characters an 8-bit style's page lacks.
bool IsUnicodeStyle(int32_t style) { return style == 2 || style == 3 || style > kConcateStyle; }

std::string UnitsText(const std::vector<Unit>& u) {
    std::ostringstream o;
    int32_t run = -1;
    for (const Unit& x : u) {
        if (x.kind != UK::Char) {
            if (run >= 0) o << '>';
            run = -1;
            o << static_cast<char>(x.kind);
            continue;
        }
        if (x.style != run) {
            if (run >= 0) o << '>';
            o << "<s" << x.style << ':';
            run = x.style;
        }
        if (x.ch >= 32 && x.ch < 127) o << static_cast<char>(x.ch);
        else o << "\\u" << std::hex << static_cast<unsigned>(x.ch) << std::dec << ';';
    }
    if (run >= 0) o << '>';
    return o.str();
}

// The canonical form: paragraph styles, page breaks, maximal runs of
// same-style text, items and line breaks; empty text items vanish.
std::string Canonical(const Model& m) {
    std::ostringstream o;
    for (const Para& q : m.p) o << "p" << q.paraNo << (q.pageBreak ? "^" : "") << ' ' << UnitsText(q.u) << '\n';
    return o.str();
}

std::string CaretText(const Model& m) { return std::to_string(m.cp) + ":" + std::to_string(m.pos); }

// The document and caret as the model sees them.
Model Read(TDVEditDVData& d, std::vector<std::string>* faults = nullptr) {
    Model m;
    std::vector<int> itemPara(d.ItemListCount()), itemStart(d.ItemListCount());
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* it = d.GetItem(i);
        if (i == 0 || it->StartsParagraph()) {
            m.p.push_back(Para{it->ParaNo, it->GetPageBreakBefore(), false, {}});
        } else {
            if (faults && it->ParaNo != m.p.back().paraNo)
                faults->push_back("item " + std::to_string(i) + " of paragraph style " + std::to_string(it->ParaNo) +
                                  " in a paragraph of " + std::to_string(m.p.back().paraNo));
            if (it->GetLineBreakBefore()) m.p.back().u.push_back(Unit{UK::LineBreak});
        }
        Para& q = m.p.back();
        const bool persistent = it->Checkpoint && it->Checkpoint->Persistent;
        if (persistent) q.persistentCP = true;
        itemPara[i] = static_cast<int>(m.p.size()) - 1;
        itemStart[i] = static_cast<int>(q.u.size());
        if (it->StyleNo >= 0) {
            const std::string raw = d.GetItemRawText(i);
            if (it->ItemOptions & dvioUnicodeText) {
                for (size_t k = 0; k + 1 < raw.size(); k += 2)
                    q.u.push_back(Unit{UK::Char, it->StyleNo,
                                       static_cast<char16_t>(static_cast<unsigned char>(raw[k]) |
                                                             (static_cast<unsigned char>(raw[k + 1]) << 8)),
                                       i});
                if (faults) {
                    for (size_t k = 0; k + 1 < raw.size(); k += 2) {
                        const unsigned c = static_cast<unsigned char>(raw[k]) | (static_cast<unsigned char>(raw[k + 1]) << 8);
                        const unsigned next = k + 3 < raw.size() ? (static_cast<unsigned char>(raw[k + 2]) |
                                                                    (static_cast<unsigned char>(raw[k + 3]) << 8))
                                                                 : 0;
                        if (c >= 0xD800 && c < 0xDC00) {
                            if (next >= 0xDC00 && next < 0xE000) k += 2;
                            else faults->push_back("a lone high surrogate in item " + std::to_string(i));
                        } else if (c >= 0xDC00 && c < 0xE000) {
                            faults->push_back("a lone low surrogate in item " + std::to_string(i));
                        }
                    }
                }
            } else {
                for (unsigned char c : raw) q.u.push_back(Unit{UK::Char, it->StyleNo, static_cast<char16_t>(c), i});
            }
            continue;
        }
        UK kind = UK::Picture;
        switch (it->StyleNo) {
            case dvsTab: kind = UK::Tab; break;
            case dvsBreak: kind = UK::Break; break;
            case dvsListMarker: kind = UK::Marker; break;
            case dvsTable: kind = UK::Table; break;
            default: break;
        }
        q.u.push_back(Unit{kind, 0, 0, i, persistent});
    }
    const int item = d.CaretItemNo(), offs = d.CaretOffsInItem();
    if (item >= 0 && item < d.ItemListCount()) {
        m.cp = itemPara[item];
        m.pos = itemStart[item] + (d.GetItem(item)->StyleNo >= 0 ? offs - 1 : offs);
    }
    return m;
}

// What the model expects of an edit.
struct Expect {
    enum Kind { Exact, Refused, Same, Unknown } kind = Unknown;
    Model after;
};

Expect Exactly(Model m) { return Expect{Expect::Exact, std::move(m)}; }
Expect Refused() { return Expect{Expect::Refused, {}}; }
Expect Same() { return Expect{Expect::Same, {}}; }
Expect Unknown() { return Expect{Expect::Unknown, {}}; }

bool ReadOnly(const Para& q) { return q.paraNo == kReadOnlyPara; }

bool IsMark(char16_t c) { return c >= 0x300 && c < 0x370; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

bool LineBoundary(const Para& q, int pos) {
    return (pos > 0 && q.u[pos - 1].kind == UK::LineBreak) ||
           (pos < static_cast<int>(q.u.size()) && q.u[pos].kind == UK::LineBreak);
}

// Characters as the style stores them (8-bit: the style's code page).
std::vector<Unit> Chars(TDVEditDVData& d, std::u16string_view s, int32_t style) {
    std::vector<Unit> r;
    if (IsUnicodeStyle(style)) {
        for (char16_t c : s) r.push_back(Unit{UK::Char, style, c});
    } else {
        for (unsigned char c : ConvertFromUnicodeText(d.GetStyleCodePage(style), Wide(s)))
            r.push_back(Unit{UK::Char, style, static_cast<char16_t>(c)});
    }
    return r;
}

// The style typed or inserted text takes: the current one, or its Unicode
// twin when its code page lacks a character.
int32_t TypedStyle(TDVEditDVData& d, std::u16string_view s) {
    const int item = d.CaretItemNo();
    const int32_t para = item >= 0 ? d.GetItem(item)->ParaNo : 0;
    return d.TextStyleForUnicode(d.CurTextStyleNo, para, CopyWideStringToBytes(std::u16string(s)));
}

Expect Type(TDVEditDVData& d, Model m, std::u16string_view s) {
    Para& q = m.p[m.cp];
    if (ReadOnly(q)) return Refused();
    // An item with a persistent checkpoint after the new content may be
    // made to start a paragraph of its own.
    if (q.WholeLine() || q.persistentCP) return Unknown();
    const std::vector<Unit> c = Chars(d, s, TypedStyle(d, s));
    q.u.insert(q.u.begin() + m.pos, c.begin(), c.end());
    m.pos += static_cast<int>(c.size());
    return Exactly(std::move(m));
}

// InsertTextAtCaretW: CR LF, LF CR, CR and LF start paragraphs, a form feed a
// paragraph on a new page, tabs become tab items.
Expect InsertText(TDVEditDVData& d, Model m, std::u16string_view s) {
    Para& q = m.p[m.cp];
    if (ReadOnly(q)) return Refused();
    if (q.WholeLine() || LineBoundary(q, m.pos) || q.persistentCP) return Unknown();
    struct Line {
        std::vector<Unit> u;
        bool page = false;
    };
    std::vector<Line> lines(1);
    std::u16string run;
    const int32_t style = TypedStyle(d, s);
    auto flush = [&] {
        const std::vector<Unit> c = Chars(d, run, style);
        lines.back().u.insert(lines.back().u.end(), c.begin(), c.end());
        run.clear();
    };
    for (size_t k = 0; k < s.size(); ++k) {
        const char16_t c = s[k];
        if (c == u'\r' || c == u'\n' || c == u'\f') {
            flush();
            if (c != u'\f' && k + 1 < s.size() && (s[k + 1] == u'\r' || s[k + 1] == u'\n') && s[k + 1] != c) ++k;
            lines.push_back(Line{{}, c == u'\f'});
        } else if (c == u'\t') {
            flush();
            lines.back().u.push_back(Unit{UK::Tab});
        } else {
            run += c;
        }
    }
    flush();
    const bool marker = q.HasMarker();
    std::vector<Unit> tail(q.u.begin() + m.pos, q.u.end());
    q.u.resize(m.pos);
    q.u.insert(q.u.end(), lines[0].u.begin(), lines[0].u.end());
    const Para model = q;
    int at = m.cp;
    int caret = static_cast<int>(q.u.size());
    for (size_t k = 1; k < lines.size(); ++k) {
        Para n{model.paraNo, lines[k].page, false, {}};
        if (marker) n.u.push_back(Unit{UK::Marker});
        n.u.insert(n.u.end(), lines[k].u.begin(), lines[k].u.end());
        caret = static_cast<int>(n.u.size());
        m.p.insert(m.p.begin() + ++at, n);
    }
    m.p[at].u.insert(m.p[at].u.end(), tail.begin(), tail.end());
    m.cp = at;
    m.pos = caret;
    return Exactly(std::move(m));
}

// Joins paragraph k + 1 to paragraph k (Backspace at its start, Delete at
// the end of k): an empty one simply goes.
// caretEmpty: the caret stands in an empty text item (not after a lone
// list marker).
Expect JoinParas(Model m, int k, bool backspace, bool caretEmpty = false) {
    Para& a = m.p[k];
    Para& b = m.p[k + 1];
    // The caret's paragraph read-only refuses; the other one's depends on
    // which item goes.
    if (ReadOnly(backspace ? b : a)) return Refused();
    if (ReadOnly(a) || ReadOnly(b)) return Unknown();
    if (a.WholeLine() || b.WholeLine() || a.persistentCP || b.persistentCP) return Unknown();
    // A style-protected paragraph may keep its style.
    if (a.paraNo != b.paraNo && (a.paraNo == kProtectedPara || b.paraNo == kProtectedPara)) return Unknown();
    if (backspace) {
        // The caret's empty item goes: the rest of its paragraph joins the
        // one before (below).
        if (caretEmpty && !a.u.empty() && a.u.back().kind == UK::LineBreak && b.u.empty()) return Unknown();
        // An empty last line before: it goes, the caret's paragraph stays.
        if (!caretEmpty && !a.u.empty() && a.u.back().kind == UK::LineBreak) {
            a.u.pop_back();
            m.cp = k + 1;
            m.pos = 0;
            return Exactly(std::move(m));
        }
        if (b.u.empty()) {
            m.p.erase(m.p.begin() + k + 1);
            m.cp = k;
            m.pos = static_cast<int>(m.p[k].u.size());
            return Exactly(std::move(m));
        }
        if (a.u.empty() && !caretEmpty) {
            m.p.erase(m.p.begin() + k);
            m.cp = k;
            m.pos = 0;
            return Exactly(std::move(m));
        }
        if (a.OnlyMarker() && !caretEmpty) return Unknown();
    } else {
        if (a.u.empty() || (a.OnlyMarker() && caretEmpty)) {
            // The empty item (and its marker) goes; the caret to the start of
            // the next paragraph.
            m.p.erase(m.p.begin() + k);
            m.cp = k;
            // At the start of the item after its marker (on the marker's
            // line or, after a line break, the next one).
            m.pos = m.p[k].Start();
            if (m.pos == 1 && m.p[k].u.size() > 1 && m.p[k].u[1].kind == UK::LineBreak) m.pos = 2;
            return Exactly(std::move(m));
        }
        // The caret's empty item after others of its paragraph goes alone;
        // the caret to the next paragraph's start.
        if (caretEmpty && !a.OnlyMarker()) {
            m.cp = k + 1;
            m.pos = m.p[k + 1].Start();
            if (m.pos == 1 && m.p[k + 1].u.size() > 1 && m.p[k + 1].u[1].kind == UK::LineBreak) m.pos = 2;
            return Exactly(std::move(m));
        }
        if (b.u.empty() || b.OnlyMarker()) {
            m.p.erase(m.p.begin() + k + 1);
            return Exactly(std::move(m));
        }
    }
    const int joint = static_cast<int>(a.u.size());
    std::vector<Unit> rest(b.u.begin() + b.Start(), b.u.end());
    a.u.insert(a.u.end(), rest.begin(), rest.end());
    m.p.erase(m.p.begin() + k + 1);
    m.cp = k;
    m.pos = joint;
    return Exactly(std::move(m));
}

const std::u16string kDelimiters = u" .;,:(){}\"/\\<>!?[]";
bool IsDelimiter(char16_t c) { return kDelimiters.find(c) != std::u16string::npos; }

// caretEmpty: the caret stands in an empty text item; afterMarker: its
// item comes right after the paragraph's list marker.
Expect Backspace(Model m, bool word, bool caretEmpty, bool afterMarker) {
    Para& q = m.p[m.cp];
    if (ReadOnly(q)) return Refused();
    if (q.WholeLine()) return Unknown();
    // The item right after the list marker on a line of its own: the marker
    // goes and the item starts the paragraph.
    if (afterMarker && q.HasMarker() && m.pos == 2 && q.u[1].kind == UK::LineBreak) {
        if (q.u[0].persistent || q.pageBreak) return Unknown();
        q.u.erase(q.u.begin(), q.u.begin() + 2);
        m.pos = 0;
        return Exactly(std::move(m));
    }
    if (m.pos <= q.Start()) {
        if (q.pageBreak) {
            q.pageBreak = false;
            return Exactly(std::move(m));
        }
        if (q.HasMarker()) {
            if (q.u[0].persistent) return Unknown();
            q.u.erase(q.u.begin());
            m.pos = 0;
            return Exactly(std::move(m));
        }
        if (m.cp == 0) return Same();
        return JoinParas(std::move(m), m.cp - 1, true, caretEmpty);
    }
    const Unit& before = q.u[m.pos - 1];
    if (before.kind == UK::LineBreak) {
        if (q.persistentCP) return Unknown();
        q.u.erase(q.u.begin() + m.pos - 1);
        --m.pos;
        return Exactly(std::move(m));
    }
    if (before.kind != UK::Char) {
        if (before.persistent) return Unknown();
        q.u.erase(q.u.begin() + m.pos - 1);
        --m.pos;
        return Exactly(std::move(m));
    }
    int n = 1;
    if (word) {
        // Back over the word and the spaces after it, within its item.
        int first = m.pos - 1;
        while (first > 0 && q.u[first - 1].kind == UK::Char && q.u[first - 1].item == before.item) --first;
        for (int j = m.pos - 2; j >= first; --j) {
            const bool dj = IsDelimiter(q.u[j].ch), dn = IsDelimiter(q.u[j + 1].ch);
            if ((dj && !dn) || (!dj && dn && q.u[j + 1].ch != u' ')) break;
            ++n;
        }
    } else if (IsUnicodeStyle(before.style) && IsLow(before.ch) && m.pos >= 2 && q.u[m.pos - 2].kind == UK::Char &&
               q.u[m.pos - 2].item == before.item && IsHigh(q.u[m.pos - 2].ch)) {
        n = 2;
    }
    q.u.erase(q.u.begin() + m.pos - n, q.u.begin() + m.pos);
    m.pos -= n;
    return Exactly(std::move(m));
}

Expect Delete(Model m, bool caretEmpty) {
    Para& q = m.p[m.cp];
    if (ReadOnly(q)) return Refused();
    if (q.WholeLine()) return Unknown();
    const int len = static_cast<int>(q.u.size());
    if (m.pos >= len) {
        // At the document's end only an empty last item goes (Backspace
        // removes it): an empty last line, or an empty last paragraph.
        if (m.cp + 1 >= static_cast<int>(m.p.size())) {
            if (len > 0 && q.u[len - 1].kind == UK::LineBreak) {
                if (q.persistentCP) return Unknown();
                q.u.pop_back();
                m.pos = len - 1;
                return Exactly(std::move(m));
            }
            return q.u.empty() && m.cp > 0 ? Unknown() : Same();
        }
        // At the end of an empty last line, the line goes.
        if (len > 0 && q.u[len - 1].kind == UK::LineBreak) return Unknown();
        return JoinParas(std::move(m), m.cp, false, caretEmpty);
    }
    const Unit& next = q.u[m.pos];
    int n = 1;
    if (next.kind == UK::LineBreak) {
        if (q.persistentCP) return Unknown();
    } else if (next.kind != UK::Char) {
        if (next.persistent) return Unknown();
    } else if (IsUnicodeStyle(next.style)) {
        // A whole character: a pair, a letter with its combining marks.
        auto same = [&](int k) { return k < len && q.u[k].kind == UK::Char && q.u[k].item == next.item; };
        if (IsHigh(next.ch) && same(m.pos + 1) && IsLow(q.u[m.pos + 1].ch)) n = 2;
        while (same(m.pos + n) && IsMark(q.u[m.pos + n].ch)) ++n;
    }
    q.u.erase(q.u.begin() + m.pos, q.u.begin() + m.pos + n);
    return Exactly(std::move(m));
}

Expect Enter(Model m, bool soft) {
    Para& q = m.p[m.cp];
    const int len = static_cast<int>(q.u.size());
    const bool boundary = m.pos <= q.Start() || m.pos >= len;
    if (q.WholeLine()) return Unknown();
    if (ReadOnly(q) && (soft || !boundary || q.OnlyMarker())) return Refused();
    if (LineBoundary(q, m.pos)) return Unknown();
    if (soft) {
        if (m.pos <= q.Start()) return Unknown();
        q.u.insert(q.u.begin() + m.pos, Unit{UK::LineBreak});
        ++m.pos;
        return Exactly(std::move(m));
    }
    if (q.OnlyMarker()) {
        // An empty list item: the list ends, an empty paragraph follows. (On
        // a new page, Backspace takes the page break first and the list goes
        // on.)
        if (q.u[0].persistent || q.pageBreak) return Unknown();
        q.u.clear();
        m.p.insert(m.p.begin() + m.cp + 1, Para{q.paraNo, false, false, {}});
        ++m.cp;
        m.pos = 0;
        return Exactly(std::move(m));
    }
    if (q.pageBreak && m.pos <= q.Start()) return Unknown();
    Para second{q.paraNo, false, false, {}};
    if (q.HasMarker()) second.u.push_back(Unit{UK::Marker});
    second.u.insert(second.u.end(), q.u.begin() + m.pos, q.u.end());
    q.u.resize(m.pos);
    m.p.insert(m.p.begin() + m.cp + 1, second);
    ++m.cp;
    m.pos = m.p[m.cp].Start();
    return Exactly(std::move(m));
}

// emptyHeads: the caret stands in an empty text item that starts a
// paragraph or follows the paragraph's list marker.
Expect InsertItem(Model m, UK kind, int32_t curPara, bool emptyHeads) {
    Para& q = m.p[m.cp];
    if (curPara == kReadOnlyPara || ReadOnly(q)) return Refused();
    if (q.WholeLine() || q.persistentCP) return Unknown();
    switch (kind) {
        case UK::Marker:
            // Into text or beside an item the marker is dropped; it takes
            // the place of an empty text item (which the model does not
            // keep) that starts a paragraph or follows the paragraph's
            // marker (replacing that one too).
            if (!emptyHeads) return Same();
            if (!q.HasMarker()) q.u.insert(q.u.begin(), Unit{UK::Marker});
            m.pos = 1;
            return Exactly(std::move(m));
        case UK::Break: {
            if (LineBoundary(q, m.pos)) return Unknown();
            // Right after a list marker the marker keeps its line: the break
            // goes after the text item there (or after the marker).
            const bool afterMarker = q.HasMarker() && m.pos == 1;
            if ((q.HasMarker() && !afterMarker) || (q.pageBreak && !afterMarker)) return Unknown();
            // Before a paragraph on a new page the break may get an empty
            // paragraph after it for the caret.
            if (m.cp + 1 < static_cast<int>(m.p.size()) && m.p[m.cp + 1].pageBreak) return Unknown();
            const int size = static_cast<int>(q.u.size());
            int split = m.pos;
            // (The caret's empty item there is that first item.)
            if (afterMarker && !emptyHeads && split < size && q.u[split].kind == UK::Char)
                for (const int item = q.u[split].item; split < size && q.u[split].kind == UK::Char &&
                                                        q.u[split].item == item;)
                    ++split;
            std::vector<Para> ps;
            if (split > 0) ps.push_back(Para{q.paraNo, q.pageBreak, false, {q.u.begin(), q.u.begin() + split}});
            ps.push_back(Para{0, false, false, {Unit{UK::Break}}});
            const int at = m.cp + static_cast<int>(ps.size()) - 1;
            // The rest starts a paragraph (a line break there goes).
            int rest = split;
            if (rest < size && q.u[rest].kind == UK::LineBreak) ++rest;
            if (rest < size) ps.push_back(Para{q.paraNo, false, false, {q.u.begin() + rest, q.u.end()}});
            m.p.erase(m.p.begin() + m.cp);
            m.p.insert(m.p.begin() + m.cp, ps.begin(), ps.end());
            m.cp = at;
            m.pos = 1;
            return Exactly(std::move(m));
        }
        default:
            q.u.insert(q.u.begin() + m.pos, Unit{kind});
            ++m.pos;
            return Exactly(std::move(m));
    }
}

Expect DeleteRange(Model m, int pa, int sa, int pb, int sb, int32_t curPara) {
    if (pa > pb || (pa == pb && sa > sb)) {
        std::swap(pa, pb);
        std::swap(sa, sb);
    }
    if (pa == pb && sa == sb) return Same();
    if (curPara == kReadOnlyPara) return Unknown();
    for (int k = pa; k <= pb; ++k)
        if (ReadOnly(m.p[k]) || m.p[k].WholeLine() || m.p[k].persistentCP ||
            (pb > pa && m.p[k].paraNo == kProtectedPara))
            return Unknown();
    Para& a = m.p[pa];
    std::vector<Unit> rest(m.p[pb].u.begin() + sb, m.p[pb].u.end());
    // A line deleted from its start to the paragraph's end goes with its
    // line break (only a paragraph start keeps an empty item).
    if (sa > 0 && a.u[sa - 1].kind == UK::LineBreak) {
        if (!rest.empty() && rest[0].kind == UK::LineBreak) return Unknown();
        if (rest.empty()) --sa;
    }
    a.u.resize(sa);
    a.u.insert(a.u.end(), rest.begin(), rest.end());
    m.p.erase(m.p.begin() + pa + 1, m.p.begin() + pb + 1);
    m.cp = pa;
    m.pos = sa;
    return Exactly(std::move(m));
}

// ---------------------------------------------------------------------------
// Random documents

using Rng = std::mt19937;

int Below(Rng& r, int n) { return n <= 0 ? 0 : static_cast<int>(r() % static_cast<uint32_t>(n)); }
bool Chance(Rng& r, int percent) { return Below(r, 100) < percent; }

void AddStyles(EditDoc& doc) {
    TDVStyle& s = doc.style;
    while (s.TextStyles().Count() < 5) s.TextStyles().Add();
    TFontInfo& prot = s.TextStyles().Items(kConcateStyle);
    prot.FontName = "Arial";
    prot.Size = 12;
    prot.Protection = dvprConcateProtect;
    while (s.ParaStyles().Count() < 5) s.ParaStyles().Add();
    s.ParaStyles().Items(kReadOnlyPara).Options |= 1u << static_cast<int>(TDVParaOption::dvpaoReadOnly);
    s.ParaStyles().Items(kRTLPara).BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    s.SpacesInTab = 0;
}

std::u16string Words(Rng& r, bool unicode, int maxLen) {
    static const char16_t wide[] = u"ab e,\u00e9\u05d0\u05d1x";
    static const char16_t narrow[] = u"abc xy,.z";
    std::u16string s;
    const int n = 1 + Below(r, maxLen);
    for (int i = 0; i < n; ++i) s += unicode ? wide[Below(r, 9)] : narrow[Below(r, 9)];
    if (unicode && Chance(r, 15)) s += u"\U0001F600";
    if (unicode && Chance(r, 10)) s += u"e\u0301";
    return s;
}

void AddText(Rng& r, EditDoc& doc, int paraNo, uint8_t options) {
    const int style = Below(r, 5);
    const std::u16string w = Words(r, IsUnicodeStyle(style), 7);
    if (IsUnicodeStyle(style)) doc.UText(w, style, paraNo, options);
    else doc.Text(std::string(w.begin(), w.end()), style, paraNo, options);
}

void BuildDocument(Rng& r, EditDoc& doc) {
    AddStyles(doc);
    TDVEditDVData& d = doc.D();
    bool table = false, brk = false, list = false;
    const int paras = 2 + Below(r, 5);
    for (int p = 0; p < paras; ++p) {
        const int paraNo = Below(r, 5);
        const int kind = Below(r, 12);
        if (kind == 0 && !brk && p > 0) {
            doc.Break();
            brk = true;
            continue;
        }
        if (kind == 1 && !table && p > 0) {
            auto t = TDVTableItemInfo::CreateWithSize(1 + Below(r, 2), 1 + Below(r, 2), &d);
            t->ParaNo = paraNo;
            d.InsertItemAt(d.ItemListCount(), "", std::move(t));
            table = true;
            continue;
        }
        if (kind == 2) {
            doc.Text(std::string(), Below(r, 4), paraNo);
            continue;
        }
        bool first = true;
        if (kind <= 4 && (!list || Chance(r, 50))) {
            doc.Marker(paraNo);
            list = true;
            first = false;
        }
        const int n = 1 + Below(r, 3);
        for (int i = 0; i < n; ++i) {
            uint8_t options = first ? 0 : dvioSameAsPrev;
            if (!first && Chance(r, 15)) options = dvioBR;
            const int what = Below(r, 8);
            if (what == 6 && !first) {
                doc.Picture(10 + Below(r, 30), 8 + Below(r, 14), options)->ParaNo = paraNo;
            } else if (what == 7 && !first) {
                auto tab = std::make_unique<TDVTabItemInfo>(&d);
                tab->StyleNo = dvsTab;
                tab->TextStyleNo = Below(r, 4);
                tab->ParaNo = paraNo;
                tab->ItemOptions = options;
                d.InsertItemAt(d.ItemListCount(), "", std::move(tab));
            } else {
                AddText(r, doc, paraNo, options);
            }
            first = false;
        }
    }
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (d.GetItem(i)->StyleNo != dvsListMarker && Chance(r, 8)) {
            auto cp = std::make_unique<TDVCPInfo>();
            cp->Name = "cp" + std::to_string(i);
            cp->Persistent = Chance(r, 50);
            d.AddItemCheckpoint(i, std::move(cp));
        }
}

int PersistentCheckpoints(TDVEditDVData& d) {
    int n = 0;
    for (int i = 0; i < d.ItemListCount(); ++i)
        if (d.GetItem(i)->Checkpoint && d.GetItem(i)->Checkpoint->Persistent) ++n;
    return n;
}

// ---------------------------------------------------------------------------
// The checks

// What every moment keeps; faults are collected as text.
void CheckSound(TDVEditDVData& d, std::vector<std::string>& faults) {
    if (!d.HasCaret()) {
        faults.push_back("no caret");
        return;
    }
    if (d.CaretOffs < 0 || d.CaretOffs >= d.CharEnds.Count()) {
        faults.push_back("CaretOffs " + std::to_string(d.CaretOffs) + " names no stop");
        return;
    }
    if (d.CharEnds[d.CaretOffs].DrawItemNo != d.CaretDrawItemNo) faults.push_back("the caret's stop is off its draw item");
    // Never inside a character.
    const int item = d.CaretItemNo(), offs = d.CaretOffsInItem();
    if (d.GetItem(item)->StyleNo >= 0 && (d.GetItem(item)->ItemOptions & dvioUnicodeText)) {
        const std::string raw = d.GetItemRawText(item);
        const size_t at = static_cast<size_t>(offs - 1) * 2;
        if (at >= 2 && at + 1 < raw.size()) {
            const char16_t prev = static_cast<char16_t>(static_cast<unsigned char>(raw[at - 2]) |
                                                        (static_cast<unsigned char>(raw[at - 1]) << 8));
            const char16_t next = static_cast<char16_t>(static_cast<unsigned char>(raw[at]) |
                                                        (static_cast<unsigned char>(raw[at + 1]) << 8));
            if ((IsHigh(prev) && IsLow(next)) || (!IsMark(prev) && IsMark(next) && !IsHigh(prev)))
                faults.push_back("the caret inside a character at " + std::to_string(item) + ":" + std::to_string(offs));
        }
    }
    // A hit test at each stop of the caret line gives that stop (in a
    // right-to-left paragraph, one at a piece's edge may give the stop of
    // the neighbouring piece: the caret line is checked in the exact cases).
    const bool rightToLeft = d.GetItem(item)->ParaNo == kRTLPara;
    for (int k = 0; k < d.CharEnds.Count(); ++k) {
        const TDVCharPos& stop = d.CharEnds[k];
        const TDVDrawLineInfo* di = d.DrawLines.Items(stop.DrawItemNo);
        int hit = -1, hoffs = -1;
        d.FindDrawItemAtPoint(stop.X, di->Top + di->Height / 2, false, hit, hoffs);
        d.NormalizeDrawItemPos(hit, hoffs);
        // Where runs of both directions meet, two stops share a place: the
        // hit may give the other one.
        bool same = hit == stop.DrawItemNo && hoffs == stop.Offset;
        for (int j = 0; j < d.CharEnds.Count() && !same; ++j)
            same = d.CharEnds[j].DrawItemNo == hit && d.CharEnds[j].Offset == hoffs &&
                   std::abs(d.CharEnds[j].X - stop.X) <= 1;
        if (!same && rightToLeft && (stop.X == di->Left || stop.X == di->Left + di->Width)) same = true;
        if (!same) {
            faults.push_back("hit test at stop " + std::to_string(k) + " (" + std::to_string(stop.DrawItemNo) + "," +
                             std::to_string(stop.Offset) + ") gives (" + std::to_string(hit) + "," +
                             std::to_string(hoffs) + ")");
            break;
        }
    }
    const std::string layout = Layout(d);
    if (layout != FullLayout(d)) faults.push_back("the layout differs from a full format's:\n" + layout);
}

enum Op {
    kCaret, kType, kText, kBackspace, kCtrlBackspace, kDelete, kEnter, kSoftBreak, kPicture, kBreakItem, kTabItem,
    kMarker, kSelection, kUndoRedo, kOpCount
};

const char* const kOpNames[] = {"caret",   "type",  "text",   "backspace", "ctrl+backspace", "delete",    "enter",
                                "soft br", "picture", "break", "tab",      "marker",         "selection", "undo+redo"};

std::u16string TypedText(Rng& r) {
    static const char16_t* const typed[] = {u"a", u"z", u" ", u",", u"\u00f1", u"\u00e1", u"\U0001F600",
                                            u"e\u0301\u0323"};
    return typed[Below(r, 8)];
}

std::u16string LineText(Rng& r) {
    static const char16_t* const pieces[] = {u"ab", u"\r\n", u"\n\r", u"\t", u"\f", u"\r", u"\n", u"\u00e9 ", u"x"};
    std::u16string s;
    const int n = 1 + Below(r, 4);
    for (int i = 0; i < n; ++i) s += pieces[Below(r, 9)];
    return s;
}

// Places the caret at a random item and offset; answers the place taken.
void RandomCaret(Rng& r, TDVEditDVData& d) {
    const int item = Below(r, d.ItemListCount());
    d.SetCaretAt(item, Below(r, d.ItemLength(item) + 3) - 1);
}

struct Stats {
    int steps = 0, exact = 0, refused = 0, unknown = 0;
};

// One series on one document; answers the faults found (empty: none).
std::vector<std::string> RunSeries(uint32_t seed, int steps, Stats& stats) {
    Rng r(seed);
    EditDoc doc(200 + Below(r, 300));
    TDVEditDVData& d = doc.D();
    BuildDocument(r, doc);
    doc.Format();
    d.SetCaretAt(0, 0);
    const std::string start = Dump(d);
    const int persistent = PersistentCheckpoints(d);
    std::vector<std::string> faults;
    std::ostringstream log;
    BeepCounter sound;

    for (int s = 0; s < steps && faults.empty(); ++s) {
        const Op op = static_cast<Op>(Below(r, kOpCount));
        log << "step " << s << ": " << kOpNames[op];
        Model before = Read(d);
        const std::string dumpBefore = Dump(d);
        const int undoBefore = d.UndoList().Count(), redoBefore = d.RedoList().Count();
        const int beepsBefore = sound.beeps;
        Expect expect;
        auto bracket = [&](const std::function<void()>& edit) {
            if (!d.CanChange()) return;
            d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
            d.SetUndoGroupMode(true);
            if (d.DeleteSelection()) edit();
            d.SetUndoGroupMode(false);
            d.UndoList().RemoveEmptyLast();
            d.Change(true);
            d.UndoDest = dvudNowhere;
        };
        auto item = [&](UK kind) {
            const int ci = d.CaretItemNo();
            const bool emptyHeads = ci >= 0 && d.GetItem(ci)->StyleNo >= 0 && d.ItemLength(ci) == 0 &&
                                    (d.StartsParagraph(ci) || (ci > 0 && d.GetItem(ci - 1)->StyleNo == dvsListMarker &&
                                                               d.GetItem(ci)->GetContinuesPara()));
            expect = InsertItem(before, kind, d.CurParaStyleNo, emptyHeads);
            std::unique_ptr<TCustomDVItemInfo> it;
            std::string text;
            if (kind == UK::Picture) {
                auto pic = std::make_unique<TDVGraphicItemInfo>(&d, std::make_unique<platform::TBitmap>(14, 10), 0);
                pic->StyleNo = dvsPicture;
                text = "pic";
                it = std::move(pic);
            } else if (kind == UK::Break) {
                it = std::make_unique<TDVBreakItemInfo>(&d);
                it->StyleNo = dvsBreak;
            } else if (kind == UK::Tab) {
                auto tab = std::make_unique<TDVTabItemInfo>(&d);
                tab->StyleNo = dvsTab;
                tab->TextStyleNo = d.CurTextStyleNo;
                it = std::move(tab);
            } else {
                it = std::make_unique<TDVMarkerItemInfo>(&d, 0, 0, 1, false);
                it->StyleNo = dvsListMarker;
            }
            bracket([&] { d.InsertItemAtCaret(std::move(it), text, false, false); });
        };
        try {
            switch (op) {
                case kCaret:
                    RandomCaret(r, d);
                    expect = Same();
                    break;
                case kType: {
                    const std::u16string t = TypedText(r);
                    log << " '" << Hex(Wide(t)) << "' in style " << d.CurTextStyleNo;
                    expect = Type(d, before, t);
                    bracket([&] { d.TypeText(t); });
                    break;
                }
                case kText: {
                    const std::u16string t = LineText(r);
                    log << " '" << Hex(Wide(t)) << "' in style " << d.CurTextStyleNo;
                    expect = InsertText(d, before, t);
                    bracket([&] { d.InsertTextAtCaretW(Wide(t), false); });
                    break;
                }
                case kBackspace:
                case kCtrlBackspace:
                {
                    const int ci = d.CaretItemNo();
                    const bool afterMarker = ci > 0 && d.GetItem(ci - 1)->StyleNo == dvsListMarker &&
                                             !d.GetItem(ci)->StartsParagraph();
                    expect = Backspace(before, op == kCtrlBackspace,
                                       d.GetItem(ci)->StyleNo >= 0 && d.ItemLength(ci) == 0, afterMarker);
                }
                    bracket([&] { d.BackspaceAtCaret(op == kCtrlBackspace, false, false); });
                    break;
                case kDelete: {
                    // Delete runs on into an empty item that continues the
                    // caret item's line.
                    const int ci = d.CaretItemNo();
                    auto empty = [&](int i) { return d.GetItem(i)->StyleNo >= 0 && d.ItemLength(i) == 0; };
                    const bool intoEmpty = d.CaretOffsInItem() >= d.ItemEndOffset(ci) && ci + 1 < d.ItemListCount() &&
                                           d.GetItem(ci + 1)->GetContinuesPara() && empty(ci + 1);
                    expect = Delete(before, empty(ci) || intoEmpty);
                    bracket([&] { d.DeleteAtCaret(false); });
                    break;
                }
                case kEnter:
                case kSoftBreak:
                    expect = Enter(before, op == kSoftBreak);
                    bracket([&] { d.InsertParaBreak(op == kSoftBreak); });
                    break;
                case kPicture: item(UK::Picture); break;
                case kBreakItem: item(UK::Break); break;
                case kTabItem: item(UK::Tab); break;
                case kMarker: item(UK::Marker); break;
                case kSelection: {
                    RandomCaret(r, d);
                    const int ai = d.CaretItemNo(), ao = d.CaretOffsInItem();
                    const Model a = Read(d);
                    RandomCaret(r, d);
                    const int bi = d.CaretItemNo(), bo = d.CaretOffsInItem();
                    before = Read(d);
                    log << " " << ai << ":" << ao << "-" << bi << ":" << bo;
                    d.SelectRange(ai, ao, bi, bo);
                    expect = DeleteRange(before, a.cp, a.pos, before.cp, before.pos, d.CurParaStyleNo);
                    bracket([] {});
                    break;
                }
                case kUndoRedo:
                    expect = Unknown();
                    if (d.UndoList().Count() > 0) {
                        d.UndoList().Undo(d);
                        d.RedoList().Redo(d);
                        if (Dump(d) != dumpBefore) faults.push_back("undo and redo change the document");
                    }
                    break;
                default: break;
            }
        } catch (const std::exception& e) {
            faults.push_back(std::string("raised: ") + e.what());
            break;
        }
        log << " caret " << CaretText(before) << '\n';
        ++stats.steps;
        const std::string dumpAfter = Dump(d);
        // A single series traced: each step's document and undo lists.
        if (std::getenv("QUORVA_MODEL_SEED"))
            log << dumpAfter << "undo " << d.UndoList().Count() << " redo " << d.RedoList().Count() << '\n';
        Model now = Read(d, &faults);
        const bool changed = dumpAfter != dumpBefore;
        if (!changed && op != kUndoRedo && op != kCaret &&
            (d.UndoList().Count() != undoBefore || d.RedoList().Count() != redoBefore))
            faults.push_back("an edit that changed nothing left a trace in the undo lists");
        if (changed && op != kUndoRedo && d.UndoList().Count() != undoBefore + 1 &&
            !(op == kType && d.UndoList().Count() == undoBefore))
            faults.push_back("an edit made " + std::to_string(d.UndoList().Count() - undoBefore) + " steps");
        if (PersistentCheckpoints(d) != persistent) faults.push_back("a persistent checkpoint was lost");
        switch (expect.kind) {
            case Expect::Refused:
                ++stats.refused;
                if (changed) faults.push_back("a refused edit changed the document");
                if (sound.beeps == beepsBefore) faults.push_back("a refused edit did not beep");
                break;
            case Expect::Same:
                if (changed && op != kCaret) faults.push_back("the document changed");
                break;
            case Expect::Exact:
                ++stats.exact;
                if (Canonical(now) != Canonical(expect.after))
                    faults.push_back("the document differs from the model's:\n" + Canonical(now) + "instead of\n" +
                                     Canonical(expect.after));
                else if (CaretText(now) != CaretText(expect.after))
                    faults.push_back("the caret at " + CaretText(now) + " instead of " + CaretText(expect.after));
                if (sound.beeps != beepsBefore) faults.push_back("an edit that should succeed beeped");
                break;
            case Expect::Unknown: ++stats.unknown; break;
        }
        CheckSound(d, faults);
        if (!faults.empty())
            faults.push_back("before:\n" + Canonical(before) + "after:\n" + Canonical(now) + Dump(d) + Layout(d) +
                             (std::getenv("QUORVA_MODEL_SEED") ? "dump before:\n" + dumpBefore : std::string()));
    }
    if (faults.empty()) {
        const std::string final = Dump(d);
        for (int guard = 0; d.UndoList().Count() > 0 && guard < 10000; ++guard) d.UndoList().Undo(d);
        if (Dump(d) != start) faults.push_back("undoing everything does not give the start:\n" + Dump(d) + "instead of\n" + start);
        CheckSound(d, faults);
        for (int guard = 0; d.RedoList().Count() > 0 && guard < 10000; ++guard) d.RedoList().Redo(d);
        if (Dump(d) != final) faults.push_back("redoing everything does not give the end");
        CheckSound(d, faults);
    }
    if (!faults.empty()) faults.insert(faults.begin(), "seed " + std::to_string(seed) + "\n" + log.str());
    return faults;
}

using testsupport::kSanitized;

// Triage: QUORVA_MODEL_SUMMARY=1 prints one line per disagreeing series
// (and fails once at the end); QUORVA_MODEL_SEED=k runs series k alone with
// each step's document and the dumps before and after the failing step.
TEST(CaretEditModel, RandomSeriesAgreeWithTheModel) {
    const int series = kSanitized ? 300 : 2500;
    Stats stats;
    int failed = 0;
    const bool summary = std::getenv("QUORVA_MODEL_SUMMARY") != nullptr;
    const char* only = std::getenv("QUORVA_MODEL_SEED");
    const int from = only ? std::atoi(only) : 0, to = only ? from + 1 : series;
    for (int k = from; k < to && (failed < 3 || summary); ++k) {
        const std::vector<std::string> faults = RunSeries(0x5eed0000u + static_cast<uint32_t>(k), 14, stats);
        if (faults.empty()) continue;
        if (summary && !only) {
            // The series, its last step and the first fault's first line.
            ++failed;
            const std::string& log = faults[0];
            const size_t step = log.rfind("step ");
            const std::string last = step == std::string::npos ? "" : log.substr(step, log.find('\n', step) - step);
            const std::string first = faults.size() > 1 ? faults[1].substr(0, faults[1].find('\n')) : "";
            std::printf("SUM %d | %s | %s\n", k, last.c_str(), first.c_str());
            continue;
        }
        ++failed;
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        ADD_FAILURE() << all;
    }
    std::printf("%d steps: %d exact, %d refused, %d invariants only\n", stats.steps, stats.exact, stats.refused,
                stats.unknown);
    // The summary lists the series without failing each one: fail once.
    if (summary && !only) {
        EXPECT_EQ(failed, 0) << "series disagree with the model";
    }
}

}  // namespace caretmodel
