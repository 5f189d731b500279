// Settings persistence, the style base class, style collections and merging,
// and text styles.
#include "richtext/model/DVStyle.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVStyleFields.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using platform::TColor;
using namespace dvfields;

// Holds the styles of a document: it keeps them in owning collections, stores them as settings in
// named sections, merges one collection into another, and writes text styles as CSS and RTF.
// Copying, comparing, settings and streaming of text styles walk two tables of field rows, one for
// TCustomDVFontInfo and one for what TFontInfo adds, so a field is described in one place. Styles
// refer to each other by index, so a merge first builds a mapping from source to target indexes
// and then rewrites the references of the appended copies through it. Settings leave out most
// values that equal their defaults, so saving and loading must agree on those defaults.
bool CompareStyleNames = false;
// Read by MergeWith: when true, styles appended by a merge lose their standard flag, while target
// styles that were merely matched keep theirs.
bool ResetStandardFlagOnMerge = true;
bool DoNotStoreListId = false;

namespace dvfields {
// Compares byte by byte through toupper, so "Arial" equals "ARIAL", and texts of different length
// differ at once. Section names, keys, colour names and font names are looked up with it.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Font names set from a style are mostly spelt alike: compared whole first.
    if (a == b) return true;
    // The casts to unsigned char are needed because toupper is undefined for negative values,
    // which a plain char above 127 can have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace dvfields

// ---------------------------------------------------------------------------
// Settings.

int32_t TDVIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) const {
    std::string s = ReadString(section, key, std::string());
    // The read uses an empty default, so a missing key and a key with an empty value both give
    // def.
    if (s.empty()) return def;
    auto v = platform::TryStrToInt(s);
    // Text that is not an integer also gives def; nothing is thrown, unlike in StrToIntOrRaise.
    return v ? *v : def;
}

void TDVIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

bool TDVIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // A marker serves as the default of the read, so that a missing key can be told from an empty
    // value: the first gives def, the second goes on to the comparison and gives false.
    const std::string kMissing("\x01");
    std::string s = ReadString(section, key, kMissing);
    if (s == kMissing) return def;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only "yes" in any letter case is true, which matches what WriteBool writes; a stored "1" or
    // "true" reads as false.
    return s == "YES";
}

void TDVIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "Yes" : "No");
}

namespace {
// Cuts spaces and tabs only, at both ends. The result is a copy, so it may outlive the text the
// view points into.
std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}
}  // namespace

// The pointer leads into sections_ and is valid only until a section is added or the list is
// cleared; callers that add one take a new pointer afterwards.
const TDVMemIniFile::Section* TDVMemIniFile::FindSection(const std::string& name) const {
    for (const auto& s : sections_)
        if (SameTextNoCase(s.Name, name)) return &s;
    return nullptr;
}

// def stands for a missing section as well as for a missing key; a key that exists with an empty
// value returns the empty text.
std::string TDVMemIniFile::ReadString(const std::string& section, const std::string& key,
                                      const std::string& def) const {
    const Section* s = FindSection(section);
    if (!s) return def;
    for (const auto& kv : s->Values)
        if (SameTextNoCase(kv.first, key)) return kv.second;
    return def;
}

void TDVMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // FindSection is const and shared with the readers; casting the const away is allowed because
    // this method itself is not const and owns the sections.
    Section* s = const_cast<Section*>(FindSection(section));
    if (!s) {
        sections_.push_back(Section{section, {}});
        // Taken only after push_back, since growing the vector may move the sections.
        s = &sections_.back();
    }
    for (auto& kv : s->Values)
        if (SameTextNoCase(kv.first, key)) {
            // An existing key keeps its place and its first spelling; only the value changes.
            kv.second = value;
            return;
        }
    s->Values.emplace_back(key, value);
}

// Keys come in stored order and with their stored spelling; an unknown section gives an empty
// list.
std::vector<std::string> TDVMemIniFile::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const auto& kv : s->Values) keys.push_back(kv.first);
    return keys;
}

std::string TDVMemIniFile::Text() const {
    std::string out;
    for (const auto& s : sections_) {
        out += "[" + s.Name + "]\r\n";
        for (const auto& kv : s.Values) out += kv.first + "=" + kv.second + "\r\n";
    }
    return out;
}

// Replaces the whole content. Blank lines and lines starting with ';' are skipped, and a line that
// cannot be used is dropped without an error.
void TDVMemIniFile::SetText(std::string_view text) {
    sections_.clear();
    Section* cur = nullptr;
    for (const std::string& raw : platform::SplitLines(text)) {
        std::string line = TrimBlanks(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // For "[Text]" the bracket is found at 5, so 4 characters from position 1 are taken.
            // Without a closing bracket the name runs to the end of the line.
            std::string name = TrimBlanks(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // A section name met again continues the earlier section instead of opening a second
            // one, which FindSection would never reach.
            cur = const_cast<Section*>(FindSection(name));
            if (!cur) {
                sections_.push_back(Section{name, {}});
                cur = &sections_.back();
            }
            continue;
        }
        // The first '=' divides key and value, so the value itself may contain more of them.
        size_t eq = line.find('=');
        // Lines before the first section header have no section to go to and are dropped, as are
        // lines without '='.
        if (!cur || eq == std::string::npos) continue;
        std::string key = TrimBlanks(line.substr(0, eq));
        std::string value = TrimBlanks(line.substr(eq + 1));
        // One matching pair of quotes is taken off after the trimming, so blanks inside the quotes
        // survive. The length check keeps a single quote character from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The first of several equal keys within a section wins, whereas WriteString replaces the
        // value.
        bool known = false;
        for (const auto& kv : cur->Values)
            if (SameTextNoCase(kv.first, key)) known = true;
        if (!known) cur->Values.emplace_back(key, value);
    }
}

// Puts name in place of the first "%s": pattern "A%sB" with name "Size" gives "ASizeB". The rest
// is copied as it stands, so later "%s" and "%%" stay. A pattern without "%s" is returned whole
// and name is not used.
std::string DVIniKey(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    while ((p = pattern.find('%', p)) != std::string_view::npos) {
        if (p + 1 < pattern.size() && pattern[p + 1] == 's') {
            std::string key(pattern.substr(0, p));
            key += name;
            key += pattern.substr(p + 2);
            return key;
        }
        // "%%" is passed over as a pair, so the 's' in "%%s" is not taken for a place to fill;
        // after any other '%' the search goes on at the next character.
        p += (p + 1 < pattern.size() && pattern[p + 1] == '%') ? 2 : 1;
    }
    return std::string(pattern);
}

// A value equal to def is not written, so the reader must pass the same def to get it back.
void DVIniWriteInt(TDVIniFile& ini, const std::string& section, const std::string& key, int32_t value, int32_t def) {
    if (value != def) ini.WriteInteger(section, key, value);
}

void DVIniWriteBool(TDVIniFile& ini, const std::string& section, const std::string& key, bool value, bool def) {
    if (value != def) ini.WriteBool(section, key, value);
}

void DVIniWriteLongString(TDVIniFile& ini, const std::string& section, const std::string& key,
                          const std::string& value) {
    // Pieces are counted in bytes and stored under key_0, key_1 and so on: 1200 bytes become
    // pieces of 500, 500 and 200. An empty value writes no piece at all.
    constexpr size_t kPiece = 500;
    for (size_t i = 0, n = 0; i < value.size(); i += kPiece, ++n)
        ini.WriteString(section, key + "_" + std::to_string(n), value.substr(i, kPiece));
}

// Joins the pieces of DVIniWriteLongString again. The number of pieces isn't stored, so the first
// missing or empty piece ends the text.
std::string DVIniReadLongString(const TDVIniFile& ini, const std::string& section, const std::string& key) {
    std::string out;
    // The limit bounds the loop however many numbered keys the settings contain.
    for (int n = 0; n < kDVIniMaxLongPieces; ++n) {
        std::string piece = ini.ReadString(section, key + "_" + std::to_string(n), std::string());
        if (piece.empty()) break;
        out += piece;
    }
    return out;
}

int32_t DVIniReadCount(const TDVIniFile& ini, const std::string& section, const std::string& key) {
    int32_t n = ini.ReadInteger(section, key, 0);
    // Callers can size loops by the result: a negative count becomes 0 and a huge one
    // kDVIniMaxCount. A missing or unreadable count is 0 as well.
    return std::clamp<int32_t>(n, 0, kDVIniMaxCount);
}

// ---------------------------------------------------------------------------
// Font text.

namespace {
struct ColorName {
    const char* Name;
    TColor Value;
};
// Serves both directions. When writing, the first entry with the value gives the name, so the
// order matters if two names share a value.
const ColorName kColorNames[] = {
    {"clBlack", platform::clBlack},       {"clMaroon", platform::clMaroon},
    {"clGreen", platform::clGreen},       {"clOlive", platform::clOlive},
    {"clNavy", platform::clNavy},         {"clPurple", platform::clPurple},
    {"clTeal", platform::clTeal},         {"clGray", platform::clGray},
    {"clSilver", platform::clSilver},     {"clRed", platform::clRed},
    {"clLime", platform::clLime},         {"clYellow", platform::clYellow},
    {"clBlue", platform::clBlue},         {"clFuchsia", platform::clFuchsia},
    {"clAqua", platform::clAqua},         {"clWhite", platform::clWhite},
    {"clNone", platform::clNone},         {"clDefault", platform::clDefault},
    {"clWindow", platform::clWindow},     {"clWindowText", platform::clWindowText},
    {"clBtnFace", platform::clBtnFace},   {"clBtnShadow", platform::clBtnShadow},
    {"clHighlight", platform::clHighlight}, {"clHighlightText", platform::clHighlightText},
};

std::string ColorToIdent(TColor c) {
    for (const auto& n : kColorNames)
        if (n.Value == c) return n.Name;
    char buf[16];
    // Colours without a name are written as '$' and eight hex digits, a form IdentToColor reads
    // back: the value 0x123456 gives "$00123456".
    std::snprintf(buf, sizeof buf, "$%.8X", static_cast<unsigned>(c));
    return buf;
}

// Reads an integer with blanks around it and throws EConvertError for anything else, so a
// malformed font text is reported and not replaced by a default.
int32_t StrToIntOrRaise(const std::string& s) {
    auto v = platform::TryStrToInt(TrimBlanks(s));
    if (!v) throw platform::EConvertError("'" + s + "' is not a valid integer value");
    return *v;
}

// Tries the names first, then the '$' hex form, then a plain integer; text that fits none of them
// ends in EConvertError.
TColor IdentToColor(const std::string& text) {
    std::string s = TrimBlanks(text);
    for (const auto& n : kColorNames)
        if (SameTextNoCase(n.Name, s)) return n.Value;
    if (!s.empty() && s[0] == '$') {
        // One to eight digits are accepted, so the value built below cannot overflow 32 bits.
        if (s.size() < 2 || s.size() > 9) throw platform::EConvertError("'" + s + "' is not a valid integer value");
        uint32_t v = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            int d = HexDigitValue(s[i]);
            if (d < 0) throw platform::EConvertError("'" + s + "' is not a valid integer value");
            // For "$1F" the value goes from 1 to 1 * 16 + 15 = 31.
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return static_cast<TColor>(v);
    }
    return StrToIntOrRaise(s);
}
}  // namespace

// Writes six fields divided by commas, in the order DVStringToFont expects. A bold italic Arial
// with height -13, pitch 0, black and charset 1 gives "Arial,-13,BI,0,clBlack,1".
std::string DVFontToString(const platform::TFont& font) {
    std::string styles;
    if (font.Style.Contains(platform::fsBold)) styles += 'B';
    if (font.Style.Contains(platform::fsItalic)) styles += 'I';
    if (font.Style.Contains(platform::fsUnderline)) styles += 'U';
    if (font.Style.Contains(platform::fsStrikeOut)) styles += 'S';
    return font.Name + "," + std::to_string(font.Height()) + "," + styles + "," +
           std::to_string(static_cast<int>(font.Pitch)) + "," + ColorToIdent(font.Color) + "," +
           std::to_string(font.Charset);
}

// Fields missing at the end leave the font's own values unchanged. A bad number throws in the
// middle, and the fields before it have then already been set.
void DVStringToFont(const std::string& text, platform::TFont& font) {
    std::vector<std::string> f;
    size_t start = 0;
    // At most six fields are taken; text after a sixth comma is ignored.
    while (f.size() < 6) {
        size_t comma = text.find(',', start);
        f.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (f.size() > 0) font.Name = TrimBlanks(f[0]);
    if (f.size() > 1) font.SetHeight(StrToIntOrRaise(f[1]));
    if (f.size() > 2) {
        platform::TFontStyles st;
        // The letters may come in either case and any order, and unknown ones are ignored. The set
        // is built apart and replaces the font's styles whole, so an empty field clears them.
        for (char c : f[2]) switch (std::toupper(static_cast<unsigned char>(c))) {
                case 'B': st.Include(platform::fsBold); break;
                case 'I': st.Include(platform::fsItalic); break;
                case 'U': st.Include(platform::fsUnderline); break;
                case 'S': st.Include(platform::fsStrikeOut); break;
                default: break;
            }
        font.Style = st;
    }
    if (f.size() > 3) {
        int p = StrToIntOrRaise(f[3]);
        // A number outside 0 to 2 becomes the default pitch, so no value outside the enumeration
        // gets into the font.
        font.Pitch = (p >= 0 && p <= 2) ? static_cast<platform::TFontPitch>(p) : platform::TFontPitch::fpDefault;
    }
    if (f.size() > 4) font.Color = IdentToColor(f[4]);
    // Only the low byte is kept, so 257 would be read as 1.
    if (f.size() > 5) font.Charset = StrToIntOrRaise(f[5]) & 0xFF;
}

// ---------------------------------------------------------------------------
// Similarity helpers.

int64_t DVCompareInts(int64_t a, int64_t b, int64_t weight) {
    // The general formula divides by a, so zero needs its own rule: equal values give the full
    // weight, and b = 3 with weight 1000 gives -2000.
    if (a == 0) return (1 - std::llabs(b)) * weight;
    // The difference is taken relative to a, so the order of arguments matters: with weight 10000,
    // a = 10 and b = 12 give 8000, but a = 12 and b = 10 give 8333. The score turns negative once
    // the difference exceeds the size of a.
    double x = (1.0 - std::fabs(static_cast<double>(a) - static_cast<double>(b)) / std::fabs(static_cast<double>(a))) *
               static_cast<double>(weight);
    return platform::RoundHalfEven(x);
}

int64_t DVCompareColors(TColor c1, TColor c2, int64_t weight, int64_t bonus) {
    bool n1 = c1 == platform::clNone, n2 = c2 == platform::clNone;
    // Two absent colours score above any pair of real ones, which reach at most bonus; one absent
    // colour against a real one scores 0.
    if (n1 && n2) return 3 * weight + bonus;
    if (n1 || n2) return 0;
    // Named system colours have to be resolved to red, green and blue before their channels can be
    // compared.
    TColor a = platform::ColorToRGB(c1), b = platform::ColorToRGB(c2);
    int ca[3] = {platform::GetRValue(a), platform::GetGValue(a), platform::GetBValue(a)};
    int cb[3] = {platform::GetRValue(b), platform::GetGValue(b), platform::GetBValue(b)};
    int64_t score = 0;
    bool brightA = false, brightB = false;
    for (int i = 0; i < 3; ++i) {
        // Each channel costs up to weight: a difference of 51 at weight 3333 costs 666, so black
        // against white loses three times the weight.
        score -= std::abs(ca[i] - cb[i]) * weight / 255;
        brightA |= ca[i] > 64;
        brightB |= cb[i] > 64;
    }
    // A colour counts as bright when any channel exceeds 64. The bonus goes to pairs that are both
    // bright or both dark, so a slightly different shade is preferred to a swap of dark and light.
    if (brightA == brightB) score += bonus;
    return score;
}

// ---------------------------------------------------------------------------
// TCustomDVInfo.

TCustomDVInfo::TCustomDVInfo(TCustomDVInfos* collection) : collection_(collection) {}
TCustomDVInfo::~TCustomDVInfo() = default;

// Searches the collection on each call, since no index is stored that deletions could make stale;
// a style outside a collection gives -1.
int TCustomDVInfo::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }
const void* TCustomDVInfo::Owner() const { return collection_; }

// The collection pointer is not copied, so a style keeps its place when it takes over another's
// content.
void TCustomDVInfo::Assign(const TCustomDVInfo& source) {
    styleName_ = source.styleName_;
    baseStyleNo_ = source.baseStyleNo_;
    standard_ = source.standard_;
    styleTemplateId_ = source.styleTemplateId_;
}

// The base class never finds two styles equal, so in a merge that reuses equal styles, a class
// without its own comparison has its styles appended every time.
bool TCustomDVInfo::IsEqual(const TCustomDVInfo&, bool, bool) const { return false; }
bool TCustomDVInfo::IsEqualWithMapping(const TCustomDVInfo&, const TDVIntegerList&) const { return false; }
// With the same score for every candidate, BestAmong settles on the first one.
int64_t TCustomDVInfo::SimilarityValue(const TCustomDVInfo&) const { return 0; }

// The name is always written, the other two only when they differ from the defaults that
// LoadFromINI passes. The template id is streamed through Class() but not kept in settings.
void TCustomDVInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    ini.WriteString(section, DVIniKey(pattern, "StyleName"), styleName_);
    DVIniWriteInt(ini, section, DVIniKey(pattern, "BaseStyleNo"), baseStyleNo_, -1);
    DVIniWriteBool(ini, section, DVIniKey(pattern, "Standard"), standard_, true);
}

void TCustomDVInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    styleName_ = ini.ReadString(section, DVIniKey(pattern, "StyleName"), DefaultStyleName());
    baseStyleNo_ = ini.ReadInteger(section, DVIniKey(pattern, "BaseStyleNo"), -1);
    standard_ = ini.ReadBool(section, DVIniKey(pattern, "Standard"), true);
}

const platform::TPropClass& TCustomDVInfo::Class() {
    // Built on first use and kept for the whole run; derived classes store a pointer to this
    // object as their parent, so it must not be a temporary.
    static const auto cls = [] {
        platform::TPropClassOf<TCustomDVInfo> c("TCustomDVInfo");
        // Streaming writes the fields directly: template parts refuse the setters.
        c.Integer("BaseStyleNo", [](const TCustomDVInfo& o) { return o.baseStyleNo_; },
                  [](TCustomDVInfo& o, int64_t v) { o.baseStyleNo_ = static_cast<int32_t>(v); }, int64_t{-1});
        c.String("StyleName", [](const TCustomDVInfo& o) { return o.styleName_; },
                 [](TCustomDVInfo& o, const std::string& v) { o.styleName_ = v; });
        c.Boolean("Standard", [](const TCustomDVInfo& o) { return o.standard_; },
                  [](TCustomDVInfo& o, int64_t v) { o.standard_ = v != 0; }, true);
        c.Integer("StyleTemplateId", [](const TCustomDVInfo& o) { return o.styleTemplateId_; },
                  [](TCustomDVInfo& o, int64_t v) { o.styleTemplateId_ = static_cast<int32_t>(v); }, int64_t{-1});
        return c;
    }();
    return cls;
}

const platform::TPropClass& TCustomDVInfo::PropClass() const { return Class(); }

// ---------------------------------------------------------------------------
// TCustomDVInfos.

TCustomDVInfos::TCustomDVInfos(TDVStyle* owner, TOwnerClass ownerClass, TFactory fallback, TFits fits)
    : owner_(owner), ownerClass_(ownerClass), fallback_(std::move(fallback)), fits_(fits) {}
TCustomDVInfos::~TCustomDVInfos() = default;

// Checks the range before touching the vector; TFontInfos::Items instead answers a bad index with
// a substitute style.
TCustomDVInfo& TCustomDVInfos::Item(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<size_t>(index)];
}

// Takes ownership and sets the back link that Index() and Owner() rely on. The items live on the
// heap, so a returned reference stays valid while the vector grows and ends with Delete or Clear.
TCustomDVInfo& TCustomDVInfos::Append(std::unique_ptr<TCustomDVInfo> item) {
    item->collection_ = this;
    items_.push_back(std::move(item));
    return *items_.back();
}

// The owning style sheet may choose the item class; without an owner, a factory or a made item,
// the collection's own fallback is used. The item belongs to no collection until Append.
std::unique_ptr<TCustomDVInfo> TCustomDVInfos::MakeItem() const {
    std::unique_ptr<TCustomDVInfo> item;
    if (owner_ && ownerClass_) {
        TFactory cls = (owner_->*ownerClass_)();
        if (cls) item = cls();
    }
    if (!item) return fallback_();
    // Derived collections cast their items with static_cast, so an item of a foreign class must be
    // refused here before it gets in.
    if (fits_ && !fits_(*item))
        throw std::invalid_argument("The style sheet's item class does not fit this collection");
    return item;
}

TCustomDVInfo& TCustomDVInfos::AddItem() { return Append(MakeItem()); }

// The copy is of this collection's item class, not necessarily of the source's class; Assign
// brings over what the two have in common.
TCustomDVInfo& TCustomDVInfos::AddCopy(const TCustomDVInfo& source) {
    TCustomDVInfo& item = AddItem();
    item.Assign(source);
    return item;
}

void TCustomDVInfos::Delete(int index) {
    // Called for its range check alone, so a bad index is reported before erase, where it would be
    // undefined behaviour.
    Item(index);
    // Later styles move down by one. Numbers stored in other styles or elsewhere are not adjusted
    // here.
    items_.erase(items_.begin() + index);
}

void TCustomDVInfos::Clear() { items_.clear(); }

// Compares addresses, not content, so an equal style from another collection gives -1.
int TCustomDVInfos::IndexOf(const TCustomDVInfo* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TCustomDVInfos::Assign(const TCustomDVInfos& source) {
    // Without this, Clear would destroy the items that are about to be copied.
    if (&source == this) return;
    Clear();
    for (const auto& it : source.items_) AddCopy(*it);
}

// Returns the index with the highest score among the items the filter lets through, the lowest
// index on a tie, and -1 when there is no candidate.
int TCustomDVInfos::BestAmong(const TCustomDVInfo& value,
                              const std::function<bool(const TCustomDVInfo&)>& filter) const {
    int best = -1;
    int64_t bestScore = 0;
    for (int j = 0; j < Count(); ++j) {
        const TCustomDVInfo& t = *items_[static_cast<size_t>(j)];
        if (filter && !filter(t)) continue;
        // The candidate is passed as the argument and acts as the reference of the relative
        // scores; swapping the two would change results, since DVCompareInts is not symmetric.
        int64_t s = value.SimilarityValue(t);
        // Scores can be negative, so the first candidate is accepted whatever its score; comparing
        // with the initial 0 alone could find nothing.
        if (best < 0 || s > bestScore) {
            best = j;
            bestScore = s;
        }
    }
    return best;
}

int TCustomDVInfos::FindMostSimilar(const TCustomDVInfo& value) const { return BestAmong(value, nullptr); }

namespace {
// Translates a style number of the source into one of the target. With the mapping {4, 7}, 1
// becomes 7, 2 lies outside and becomes -1, and a negative number, meaning no reference, stays as
// it is.
int32_t MapRef(int32_t ref, const TDVIntegerList& mapping) {
    if (ref < 0) return ref;
    return ref < mapping.Count() ? mapping[ref] : -1;
}
}  // namespace

// Rewrites the base style reference of one appended copy; subclasses extend this for their own
// references and call it first. The text mapping isn't needed at this level.
void TCustomDVInfos::RemapAppended(TCustomDVInfo& style, const TDVIntegerList& mapping,
                                   const TDVIntegerList*) const {
    style.baseStyleNo_ = MapRef(style.baseStyleNo_, mapping);
}

// Fills mapping so that entry i is the target index for source style i. Mode 1 adds nothing and
// picks the most similar target, mode 2 appends every source style, and any other mode reuses an
// equal target style or appends a copy.
void TCustomDVInfos::MergeWith(TCustomDVInfos& source, int mode, const std::function<void(int)>& onAdded,
                               TDVIntegerList& mapping, const TDVIntegerList* textMapping) {
    mapping.Clear();
    // Separates the target's own styles from those appended here. Matching looks only below this
    // limit, so two equal source styles without a match are both appended.
    const int oldCount = Count();
    auto appendCopy = [&](const TCustomDVInfo& src) {
        TCustomDVInfo& copy = AddCopy(src);
        // The list's ID is handed over explicitly, after the copy, so the appended list has the
        // same ID as its source.
        if (auto* list = dynamic_cast<TDVListInfo*>(&copy))
            list->SetListID(static_cast<const TDVListInfo&>(src).GetListID());
        int index = Count() - 1;
        // Runs while the copy still holds the source's reference numbers; they are translated only
        // in the last loop.
        if (onAdded) onAdded(index);
        return index;
    };
    if (mode == 1) {
        // Into an empty target there is nothing to choose from, so every entry becomes -1.
        for (int i = 0; i < source.Count(); ++i) mapping.Add(FindMostSimilar(source.Item(i)));
    } else if (mode == 2) {
        for (int i = 0; i < source.Count(); ++i) mapping.Add(appendCopy(source.Item(i)));
    } else {
        // Targets taken by an earlier source list that counts.
        std::vector<bool> taken(static_cast<size_t>(oldCount), false);
        for (int i = 0; i < source.Count(); ++i) {
            const TCustomDVInfo& src = source.Item(i);
            const auto* srcList = dynamic_cast<const TDVListInfo*>(&src);
            auto usable = [&](int j) {
                // Two source lists that count must not end up on one target list, as they would
                // then share one numbering.
                if (srcList && taken[static_cast<size_t>(j)]) return false;
                // The mapping is still being filled: it covers the source styles before i, so a
                // reference to a later one cannot be checked yet.
                return Item(j).IsEqualWithMapping(src, mapping);
            };
            int found = -1;
            // The same index is tried first, so merging an identical collection maps each style to
            // itself even when it holds duplicates; a plain search would send them all to the
            // first one.
            if (i < oldCount && usable(i)) found = i;
            for (int j = 0; found < 0 && j < oldCount; ++j)
                if (usable(j)) found = j;
            // An appended copy needs no mark in taken: its index is at least oldCount, which the
            // vector does not cover and the search does not visit.
            if (found < 0)
                found = appendCopy(src);
            else if (srcList && srcList->HasNumbering())
                taken[static_cast<size_t>(found)] = true;
            mapping.Add(found);
        }
    }
    // References are translated only now that the mapping is complete. A source style 0 that
    // refers to style 2 could not be resolved at the time it was appended. The target's own styles
    // are left alone.
    for (int j = oldCount; j < Count(); ++j) {
        TCustomDVInfo& s = Item(j);
        if (ResetStandardFlagOnMerge) s.standard_ = false;
        RemapAppended(s, mapping, textMapping);
    }
}

// ---------------------------------------------------------------------------
// Text styles: the field tables.

namespace {
using CF = TCustomDVFontInfo;

// The order must follow the enumeration, since the rows handle its values as plain numbers next to
// this list.
const std::vector<std::string> kBiDiNames = {"dvbdUnspecified", "dvbdLeftToRight", "dvbdRightToLeft"};
const std::vector<std::string> kUnderlineNames = {
    "dvutNormal",        "dvutThick",           "dvutDouble",        "dvutDotted",
    "dvutThickDotted",   "dvutDashed",          "dvutThickDashed",   "dvutLongDashed",
    "dvutThickLongDashed", "dvutDashDotted",    "dvutThickDashDotted", "dvutDashDotDotted",
    "dvutThickDashDotDotted"};
const std::vector<std::string> kScriptNames = {"dvsssNormal", "dvsssSubscript", "dvsssSuperScript"};
// Thirteen names for the thirteen bits that the Protection row's mask 0x1FFF lets through; a new
// flag needs both changed.
const std::vector<std::string> kProtectNames = {
    "dvprStyleProtect", "dvprStyleSplitProtect", "dvprModifyProtect", "dvprDeleteProtect",
    "dvprConcateProtect", "dvprDVFInsertProtect", "dvprDoNotAutoSwitch", "dvprParaStartProtect",
    "dvprSticking", "dvprSticking2", "dvprSticking3", "dvprStickToTop", "dvprStickToBottom"};

template <class T, class M>
int64_t GetBit(const M& set, uint32_t bit) {
    return (set & bit) ? 1 : 0;
}

// Where the comparisons differ on purpose:
//  - IsEqual compares the hover fields and JumpCursor only for hyperlinks
//    (ffEqualJump) and never BaseStyleNo (no ffEqual);
//  - IsEqualInProperties compares the hover fields always, and BaseStyleNo last.
constexpr uint32_t kAll = ffAssign | ffEqual | ffInProps | ffValid;
constexpr uint32_t kHover = ffAssign | ffEqualJump | ffInProps | ffValid;

// Each row joins a getter and a setter with a default, the operations it takes part in, its
// property id and its settings key. A field added to the class has to get a row here, or copying
// and comparing will pass it by.
const TTable<CF>& FontTable() {
    static const TTable<CF> t = [] {
        TTable<CF> t;
        t.push_back(EnumRow<CF>("BiDiMode", &kBiDiNames, [](const CF& o) -> int64_t { return static_cast<int>(o.BiDiMode); },
                                [](CF& o, int64_t v) { o.BiDiMode = static_cast<TDVBiDiMode>(v); }, 0, kAll,
                                dvfiBiDiMode, "BiDiMode", 12));
        t.push_back(BoolRow<CF>("Jump", [](const CF& o) -> int64_t { return o.Jump; },
                                [](CF& o, int64_t v) { o.Jump = v != 0; }, false, kAll, dvfiJump, "Jump", 1));
        {
            auto r = IntRow<CF>("JumpCursor", [](const CF& o) -> int64_t { return o.JumpCursor; },
                                [](CF& o, int64_t v) { o.JumpCursor = static_cast<int16_t>(v); }, 101, kHover,
                                dvfiJumpCursor, "JumpCursor", 8);
            // The setter narrows to 16 bits, so the row states the range that survives it.
            r.Min = INT16_MIN;
            r.Max = INT16_MAX;
            t.push_back(r);
        }
        t.push_back(StrRow<CF>("FontName", [](const CF& o) { return o.FontName; },
                               [](CF& o, const std::string& v) { o.FontName = v; }, "Arial", kAll, dvfiFontName,
                               "Name", 0, true));
        t.push_back(IntRow<CF>("Size", [](const CF& o) -> int64_t { return o.Size; },
                               [](CF& o, int64_t v) { o.Size = static_cast<int32_t>(v); }, 10, kAll, dvfiSize, "Size", 2));
        t.push_back(IntRow<CF>("Color", [](const CF& o) -> int64_t { return o.Color; },
                               [](CF& o, int64_t v) { o.Color = static_cast<TColor>(v); }, platform::clWindowText, kAll,
                               dvfiColor, "Color", 3));
        t.push_back(IntRow<CF>("BackColor", [](const CF& o) -> int64_t { return o.BackColor; },
                               [](CF& o, int64_t v) { o.BackColor = static_cast<TColor>(v); }, platform::clNone, kAll,
                               dvfiBackColor, "BackColor", 4));
        t.push_back(IntRow<CF>("HoverColor", [](const CF& o) -> int64_t { return o.HoverColor; },
                               [](CF& o, int64_t v) { o.HoverColor = static_cast<TColor>(v); }, platform::clNone,
                               kHover, dvfiHoverColor, "HoverColor", 6));
        t.push_back(IntRow<CF>("HoverBackColor", [](const CF& o) -> int64_t { return o.HoverBackColor; },
                               [](CF& o, int64_t v) { o.HoverBackColor = static_cast<TColor>(v); }, platform::clNone,
                               kHover, dvfiHoverBackColor, "HoverBackColor", 5));
        t.push_back(IntRow<CF>("UnderlineColor", [](const CF& o) -> int64_t { return o.UnderlineColor; },
                               [](CF& o, int64_t v) { o.UnderlineColor = static_cast<TColor>(v); }, platform::clNone,
                               kAll, dvfiUnderlineColor, "UnderlineColor", 25));
        t.push_back(IntRow<CF>("HoverUnderlineColor", [](const CF& o) -> int64_t { return o.HoverUnderlineColor; },
                               [](CF& o, int64_t v) { o.HoverUnderlineColor = static_cast<TColor>(v); },
                               platform::clNone, kHover, dvfiHoverUnderlineColor, "HoverUnderlineColor", 26));
        t.push_back(EnumRow<CF>("UnderlineType", &kUnderlineNames,
                                [](const CF& o) -> int64_t { return static_cast<int>(o.UnderlineType); },
                                [](CF& o, int64_t v) { o.UnderlineType = static_cast<TDVUnderlineType>(v); }, 0, kAll,
                                dvfiUnderlineType, "UnderlineType", 24));
        // One row stands for one bit. The setter changes that bit alone, so the other bits of the
        // same field are kept.
        t.push_back(BitRow<CF>("HoverEffects", "dvheUnderline",
                               [](const CF& o) -> int64_t { return (o.HoverEffects & dvheUnderline) != 0; },
                               [](CF& o, int64_t v) { o.HoverEffects = v ? (o.HoverEffects | dvheUnderline) : (o.HoverEffects & ~dvheUnderline); },
                               kHover, dvfiHoverUnderline, "HoverUnderline", 7));
        // The font styles have a row and a property id each, so bold can be compared or taken over
        // without touching italic, underline or strikeout.
        t.push_back(BitRow<CF>("Style", "fsBold", [](const CF& o) -> int64_t { return o.Style.Contains(platform::fsBold); },
                               [](CF& o, int64_t v) { v ? o.Style.Include(platform::fsBold) : o.Style.Exclude(platform::fsBold); },
                               kAll, dvfiBold, "Bold", 13));
        t.push_back(BitRow<CF>("Style", "fsItalic", [](const CF& o) -> int64_t { return o.Style.Contains(platform::fsItalic); },
                               [](CF& o, int64_t v) { v ? o.Style.Include(platform::fsItalic) : o.Style.Exclude(platform::fsItalic); },
                               kAll, dvfiItalic, "Italic", 16));
        t.push_back(BitRow<CF>("Style", "fsUnderline", [](const CF& o) -> int64_t { return o.Style.Contains(platform::fsUnderline); },
                               [](CF& o, int64_t v) { v ? o.Style.Include(platform::fsUnderline) : o.Style.Exclude(platform::fsUnderline); },
                               kAll, dvfiUnderline, "Underline", 14));
        t.push_back(BitRow<CF>("Style", "fsStrikeOut", [](const CF& o) -> int64_t { return o.Style.Contains(platform::fsStrikeOut); },
                               [](CF& o, int64_t v) { v ? o.Style.Include(platform::fsStrikeOut) : o.Style.Exclude(platform::fsStrikeOut); },
                               kAll, dvfiStrikeout, "StrikeOut", 15));
        t.push_back(BitRow<CF>("StyleEx", "dvfsOverline", [](const CF& o) -> int64_t { return (o.StyleEx & dvfsOverline) != 0; },
                               [](CF& o, int64_t v) { o.StyleEx = v ? (o.StyleEx | dvfsOverline) : (o.StyleEx & ~dvfsOverline); },
                               kAll, dvfiOverline, "Overline", 17));
        t.push_back(BitRow<CF>("StyleEx", "dvfsAllCaps", [](const CF& o) -> int64_t { return (o.StyleEx & dvfsAllCaps) != 0; },
                               [](CF& o, int64_t v) { o.StyleEx = v ? (o.StyleEx | dvfsAllCaps) : (o.StyleEx & ~dvfsAllCaps); },
                               kAll, dvfiAllCaps, "Caps", 18));
        t.push_back(IntRow<CF>("VShift", [](const CF& o) -> int64_t { return o.VShift; },
                               [](CF& o, int64_t v) { o.VShift = static_cast<int32_t>(v); }, 0, kAll, dvfiVShift,
                               "VShift", 22));
        {
            auto r = IntRow<CF>("Charset", [](const CF& o) -> int64_t { return o.Charset; },
                                [](CF& o, int64_t v) { o.Charset = static_cast<uint8_t>(v); }, 1, kAll, dvfiCharset,
                                "Charset", 9);
            // The field is a single byte, so the range matches what the setter's cast can hold.
            r.Min = 0;
            r.Max = 255;
            t.push_back(r);
        }
        {
            auto r = IntRow<CF>("Protection", [](const CF& o) -> int64_t { return o.Protection; },
                                [](CF& o, int64_t v) { o.Protection = static_cast<uint32_t>(v) & 0x1FFF; }, 0, kAll,
                                dvfiProtection, "Protection", 19);
            // Unlike the style bits, protection is one property: the row carries the whole set
            // under one id, and the names serve its single bits.
            r.Names = &kProtectNames;
            r.WholeSet = true;
            t.push_back(r);
        }
        t.push_back(BitRow<CF>("Options", "dvteoHTMLCode", [](const CF& o) -> int64_t { return (o.Options & dvteoHTMLCode) != 0; },
                               [](CF& o, int64_t v) { o.Options = v ? (o.Options | dvteoHTMLCode) : (o.Options & ~dvteoHTMLCode); },
                               kAll, dvfiHTMLCode, "HTMLCode", 21));
        t.push_back(BitRow<CF>("Options", "dvteoRTFCode", [](const CF& o) -> int64_t { return (o.Options & dvteoRTFCode) != 0; },
                               [](CF& o, int64_t v) { o.Options = v ? (o.Options | dvteoRTFCode) : (o.Options & ~dvteoRTFCode); },
                               kAll, dvfiRTFCode, "RTFCode", 20));
        t.push_back(IntRow<CF>("CharScale", [](const CF& o) -> int64_t { return o.CharScale; },
                               [](CF& o, int64_t v) { o.CharScale = static_cast<int32_t>(v); }, 100, kAll,
                               dvfiCharScale, "CharScale", 10));
        t.push_back(IntRow<CF>("CharSpacing", [](const CF& o) -> int64_t { return o.CharSpacing; },
                               [](CF& o, int64_t v) { o.CharSpacing = static_cast<int32_t>(v); }, 0, kAll,
                               dvfiCharSpacing, "CharSpacing", 11));
        t.push_back(EnumRow<CF>("SubSuperScriptType", &kScriptNames,
                                [](const CF& o) -> int64_t { return static_cast<int>(o.SubSuperScriptType); },
                                [](CF& o, int64_t v) { o.SubSuperScriptType = static_cast<TDVSubSuperScriptType>(v); },
                                0, kAll, dvfiSubSuperScriptType, "Script", 23));
        // Base-class fields: streamed, copied and kept in settings by the base.
        t.push_back(IntRow<CF>(nullptr, [](const CF& o) -> int64_t { return o.BaseStyleNo(); },
                               [](CF& o, int64_t v) { o.SetBaseStyleNo(static_cast<int32_t>(v)); }, -1,
                               ffInProps | ffValid, dvfiBaseStyleNo, nullptr, 0));
        // The name has no assign flag because TCustomDVInfo::Assign copies it; it takes part in
        // comparisons here.
        t.push_back(StrRow<CF>(nullptr, [](const CF& o) { return o.StyleName(); },
                               [](CF& o, const std::string& v) { o.SetStyleName(v); }, "", ffEqual | ffInProps | ffNames,
                               -1, nullptr, 0));
        return t;
    }();
    return t;
}

using FI = TFontInfo;
// Holds only what TFontInfo adds. TFontInfo's methods walk FontTable through the base class and
// this table after it, so no field belongs in both.
const TTable<FI>& FontInfoTable() {
    static const TTable<FI> t = [] {
        TTable<FI> t;
        t.push_back(BoolRow<FI>("Unicode", [](const FI& o) -> int64_t { return o.Unicode; },
                                [](FI& o, int64_t v) { o.Unicode = v != 0; }, false, kAll, dvfiUnicode, "Unicode", 1));
        // Marked as a reference because the number is an index into a collection and means nothing
        // in another one; IsEqualWithMapping and RemapAppended translate it.
        t.push_back(IntRow<FI>("NextStyleNo", [](const FI& o) -> int64_t { return o.NextStyleNo; },
                               [](FI& o, int64_t v) { o.NextStyleNo = static_cast<int32_t>(v); }, -1, kAll | ffRef,
                               dvfiNextStyleNo, "NextStyleNo", 0));
        {
            // Bits outside the known properties are cut off when set. The row has no settings key
            // and no property id, so the value is copied and streamed but not kept in settings.
            auto r = IntRow<FI>("ModifiedProperties", [](const FI& o) -> int64_t { return o.ModifiedProperties; },
                                [](FI& o, int64_t v) { o.ModifiedProperties = static_cast<uint32_t>(v) & kDVAllFontInfoProperties; },
                                0, ffAssign | ffEqual | ffInProps, -1, nullptr, 0);
            r.Min = 0;
            r.Max = kDVAllFontInfoProperties;
            t.push_back(r);
        }
        // Streamed and copied by the base class; compared here.
        t.push_back(IntRow<FI>(nullptr, [](const FI& o) -> int64_t { return o.StyleTemplateId(); }, nullptr, -1,
                               ffEqual | ffInProps, -1, nullptr, 0));
        return t;
    }();
    return t;
}
}  // namespace

// ---------------------------------------------------------------------------
// TCustomDVFontInfo.

TCustomDVFontInfo::TCustomDVFontInfo(TCustomDVInfos* collection) : TCustomDVInfo(collection) {
    styleName_ = "Font Style";
}

// Gives a new TFontInfo that belongs to no collection; the content of this style is not copied.
std::unique_ptr<TCustomDVInfo> TCustomDVFontInfo::CreateSame() const { return std::make_unique<TFontInfo>(); }

void TCustomDVFontInfo::Assign(const TCustomDVInfo& source) {
    // A source that is not a text style still gives its name, base style, standard flag and
    // template id through the base class.
    if (auto* s = dynamic_cast<const TCustomDVFontInfo*>(&source)) AssignFields(FontTable(), *this, *s);
    TCustomDVInfo::Assign(source);
}

// Takes the five properties that a font and a text style share; the remaining fields, such as
// colours of the background or hover, keep their values.
void TCustomDVFontInfo::AssignFont(const platform::TFont& font) {
    FontName = font.Name;
    Size = font.Size();
    Color = font.Color;
    Style = font.Style;
    Charset = static_cast<uint8_t>(font.Charset);
}

void TCustomDVFontInfo::AssignTo(platform::TFont& font) const {
    font.Name = FontName;
    font.SetSize(Size);
    font.Color = Color;
    font.Style = Style;
    font.Charset = Charset;
}

bool TCustomDVFontInfo::EqualFields(const TCustomDVFontInfo& value) const {
    // This style's Jump tells whether the hover fields count. Jump is itself a compared field, so
    // styles that differ in it are unequal either way.
    return dvfields::EqualFields(FontTable(), *this, value, Jump, false);
}

// The two flags matter to subclasses only, as this class has no next style to leave out.
bool TCustomDVFontInfo::IsEqual(const TCustomDVInfo& value, bool, bool) const {
    auto* v = dynamic_cast<const TCustomDVFontInfo*>(&value);
    return v && EqualFields(*v);
}

bool TCustomDVFontInfo::IsEqualInProperties(const TCustomDVFontInfo& value, TDVFontInfoProperties ignore) const {
    return EqualInProps(FontTable(), *this, value, ignore);
}

void TCustomDVFontInfo::AssignValidProperties(const TCustomDVFontInfo& source, TDVFontInfoProperties props) {
    // A template's text part has no base style (its setter refuses one).
    if (dynamic_cast<const TDVSTFontInfo*>(this)) props &= ~FontProp(dvfiBaseStyleNo);
    AssignValid(FontTable(), *this, source, props);
}

// A higher score means a closer match. In each pair the argument is the reference and this style
// is measured against it; a value of another class scores 0.
int64_t TCustomDVFontInfo::SimilarityValue(const TCustomDVInfo& value) const {
    auto* cp = dynamic_cast<const TCustomDVFontInfo*>(&value);
    if (!cp) return 0;
    const TCustomDVFontInfo& c = *cp;
    int64_t s = 0;
    // With reference size 10, size 12 scores 8000 and size 10 scores 10000; a size more than twice
    // the reference turns the part negative.
    s += DVCompareInts(c.Size, Size, 10000);
    s += DVCompareInts(c.VShift, VShift, 1000);
    s += DVCompareInts(c.CharScale, CharScale, 300);
    s += DVCompareInts(c.CharSpacing, CharSpacing, 1000);
    s += DVCompareColors(c.Color, Color, 3333, 3000);
    // The background weighs far more than the text colour: two styles without one get 3 * 10000 +
    // 50000 = 80000, and one with against one without gets 0.
    s += DVCompareColors(c.BackColor, BackColor, 10000, 50000);
    if (c.BiDiMode == BiDiMode) s += 10000;
    if (c.SubSuperScriptType == SubSuperScriptType) s += 50000;
    if (SameTextNoCase(c.FontName, FontName)) s += 10000;
    // Each font style that agrees, set or unset, is worth 50000, five times the matching font
    // name, so emphasis is kept before the typeface.
    for (auto st : {platform::fsBold, platform::fsItalic, platform::fsUnderline, platform::fsStrikeOut})
        if (c.Style.Contains(st) == Style.Contains(st)) s += 50000;
    if ((c.StyleEx & dvfsOverline) == (StyleEx & dvfsOverline)) s += 50000;
    if ((c.StyleEx & dvfsAllCaps) == (StyleEx & dvfsAllCaps)) s += 50000;
    // An extra reward when both styles have no emphasis at all or both have some.
    bool plainC = c.Style.Empty() && c.StyleEx == 0, plainS = Style.Empty() && StyleEx == 0;
    if (plainC == plainS) s += 50000;
    // Hover colours and cursor are seen only on hyperlinks, so they count when both styles are
    // links; the colour parts are halved.
    if (c.Jump && Jump) {
        if ((c.HoverEffects & dvheUnderline) == (HoverEffects & dvheUnderline)) s += 10000;
        if (c.JumpCursor == JumpCursor) s += 5000;
        s += DVCompareColors(c.HoverColor, HoverColor, 3333, 3000) / 2;
        s += DVCompareColors(c.HoverBackColor, HoverBackColor, 10000, 50000) / 2;
    }
    // A difference in protection takes away as much as two matching font styles give.
    if (c.Protection != Protection) s -= 100000;
    if ((c.Options & dvteoHTMLCode) == (Options & dvteoHTMLCode)) s += 50000;
    if ((c.Options & dvteoRTFCode) == (Options & dvteoRTFCode)) s += 50000;
    // Charset 1 is the table's default, so against any specific charset it earns a quarter of the
    // full score instead of nothing.
    if (c.Charset == Charset)
        s += 50000;
    else if (c.Charset == 1 || Charset == 1)
        s += 12500;
    return s;
}

void TCustomDVFontInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    // The base class comes first here and in LoadFromINI; it handles the name, base style and
    // standard flag, for which FontTable has no settings key.
    TCustomDVInfo::SaveToINI(ini, section, pattern);
    SaveIniFields(FontTable(), *this, ini, section, pattern);
}

void TCustomDVFontInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    TCustomDVInfo::LoadFromINI(ini, section, pattern);
    LoadIniFields(FontTable(), *this, ini, section, pattern);
}

const platform::TPropClass& TCustomDVFontInfo::Class() {
    static const auto cls = [] {
        platform::TPropClassOf<CF> c("TCustomDVFontInfo", &TCustomDVInfo::Class());
        AddStreamFields(FontTable(), c);
        return c;
    }();
    return cls;
}

const platform::TPropClass& TCustomDVFontInfo::PropClass() const { return Class(); }

void TCustomDVFontInfo::DefineProperties(platform::TPropDefiner& definer) {
    // The getter always gives the default false, while a true value met in reading is turned into
    // the two protection flags below; false leaves the protection as it is.
    definer.DefineBoolean(
        "SingleSymbols", [] { return false; },
        [this](bool v) {
            if (v) Protection |= dvprStyleProtect | dvprDoNotAutoSwitch;
        },
        false);
}

// ---------------------------------------------------------------------------
// TFontInfo.

TFontInfo::TFontInfo(TCustomDVInfos* collection) : TCustomDVFontInfo(collection) {}

std::unique_ptr<TCustomDVInfo> TFontInfo::CreateSame() const { return std::make_unique<TFontInfo>(); }

void TFontInfo::Assign(const TCustomDVInfo& source) {
    TCustomDVFontInfo::Assign(source);
    // A source that is only a TCustomDVFontInfo leaves Unicode, NextStyleNo and ModifiedProperties
    // unchanged.
    if (auto* s = dynamic_cast<const TFontInfo*>(&source)) AssignFields(FontInfoTable(), *this, *s);
}

bool TFontInfo::IsEqual(const TCustomDVInfo& value, bool ignoreNext, bool) const {
    auto* v = dynamic_cast<const TFontInfo*>(&value);
    // ignoreNext goes to the second table alone, since NextStyleNo is the row there that is marked
    // as a reference.
    return v && EqualFields(*v) && dvfields::EqualFields(FontInfoTable(), *this, *v, Jump, ignoreNext);
}

bool TFontInfo::IsEqualInProperties(const TFontInfo& value, TDVFontInfoProperties ignore) const {
    return TCustomDVFontInfo::IsEqualInProperties(value, ignore) &&
           EqualInProps(FontInfoTable(), *this, value, ignore);
}

bool TFontInfo::IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList& mapping) const {
    // Everything but the next style is compared first, because its numbers belong to two different
    // collections. Success also proves the class, which the static_cast below relies on.
    if (!IsEqual(value, true)) return false;
    int32_t next = static_cast<const TFontInfo&>(value).NextStyleNo;
    // A source without a next style, or with one the merge has not reached yet, gives nothing to
    // compare and counts as a match.
    if (next < 0 || next >= mapping.Count()) return true;
    // With the mapping {0, 5}, a source style whose next style is 1 matches only if this style's
    // next style is 5.
    return mapping[next] == NextStyleNo;
}

// Copies just the properties named in props; those of the second table are copied only when the
// source is a TFontInfo too.
void TFontInfo::AssignValidProperties(const TCustomDVFontInfo& source, TDVFontInfoProperties props) {
    TCustomDVFontInfo::AssignValidProperties(source, props);
    if (auto* s = dynamic_cast<const TFontInfo*>(&source)) AssignValid(FontInfoTable(), *this, *s, props);
}

void TFontInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    TCustomDVFontInfo::SaveToINI(ini, section, pattern);
    SaveIniFields(FontInfoTable(), *this, ini, section, pattern);
}

void TFontInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    TCustomDVFontInfo::LoadFromINI(ini, section, pattern);
    LoadIniFields(FontInfoTable(), *this, ini, section, pattern);
}

const platform::TPropClass& TFontInfo::Class() {
    static const auto cls = [] {
        platform::TPropClassOf<FI> c("TFontInfo", &TCustomDVFontInfo::Class());
        AddStreamFields(FontInfoTable(), c);
        return c;
    }();
    return cls;
}

const platform::TPropClass& TFontInfo::PropClass() const { return Class(); }

// ---------------------------------------------------------------------------
// TFontInfos.

TFontInfos::TFontInfos(TDVStyle* owner)
    : TCustomDVInfos(
          owner, &TDVStyle::GetTextStyleClass, [] { return std::unique_ptr<TCustomDVInfo>(new TFontInfo()); },
          [](const TCustomDVInfo& item) { return dynamic_cast<const TFontInfo*>(&item) != nullptr; }) {}
TFontInfos::~TFontInfos() = default;

// An index outside the list gives a substitute in white on red, so a wrong style number shows up
// in the text and does not stop the program. Every bad index yields the same object.
TFontInfo& TFontInfos::Items(int index) {
    if (index >= 0 && index < Count()) return static_cast<TFontInfo&>(Item(index));
    if (!invalid_) {
        std::unique_ptr<TCustomDVInfo> made = MakeItem();
        // The cast holds because MakeItem accepts only items that pass the collection's TFontInfo
        // check.
        invalid_.reset(static_cast<TFontInfo*>(made.release()));
        // Style 0 is copied once, when the substitute is first needed; later changes to style 0 do
        // not reach it.
        if (Count() > 0) invalid_->Assign(Item(0));
        invalid_->Color = platform::clWhite;
        invalid_->BackColor = platform::clRed;
    }
    return *invalid_;
}

TFontInfo& TFontInfos::Add() { return static_cast<TFontInfo&>(AddItem()); }

// Finds a style that agrees with sample in the properties named by props, or -1 when there is
// none.
int TFontInfos::FindEqualStyle(int styleNo, const TFontInfo& sample, TDVFontInfoProperties props) const {
    // The comparison expects the properties to leave out, so the set is turned around.
    TDVFontInfoProperties ignore = kDVAllFontInfoProperties & ~props;
    // The style already in use is tried first, so text keeps its number when an equal style stands
    // earlier in the list. A number out of range is allowed and only skips this step.
    if (styleNo >= 0 && styleNo < Count() &&
        sample.IsEqualInProperties(static_cast<const TFontInfo&>(Item(styleNo)), ignore))
        return styleNo;
    for (int i = 0; i < Count(); ++i)
        if (i != styleNo && sample.IsEqualInProperties(static_cast<const TFontInfo&>(Item(i)), ignore)) return i;
    return -1;
}

// Looks for a style that is like styleNo but is not Unicode and has the given charset; -1 when
// styleNo is out of range or no such style exists.
int TFontInfos::FindStyleWithCharset(int styleNo, uint8_t charset) const {
    if (styleNo < 0 || styleNo >= Count()) return -1;
    const auto& base = static_cast<const TFontInfo&>(Item(styleNo));
    if (base.Charset == charset && !base.Unicode) return styleNo;
    // These two are checked directly below and would otherwise rule out the very styles that are
    // wanted.
    TDVFontInfoProperties ignore = FontProp(dvfiCharset) | FontProp(dvfiUnicode);
    for (int i = 0; i < Count(); ++i) {
        if (i == styleNo) continue;
        const auto& s = static_cast<const TFontInfo&>(Item(i));
        if (!s.Unicode && s.Charset == charset && s.IsEqualInProperties(base, ignore)) return i;
    }
    return -1;
}

int TFontInfos::FindMostSimilar(const TCustomDVInfo& value) const {
    auto* v = dynamic_cast<const TFontInfo*>(&value);
    // Without TFontInfo there are no Jump and Unicode values to filter by, so the score alone
    // decides.
    if (!v) return BestAmong(value, nullptr);
    auto same = [](bool jump, bool uni, const TFontInfo* v) {
        return [=](const TCustomDVInfo& t) {
            auto& f = static_cast<const TFontInfo&>(t);
            return (!jump || f.Jump == v->Jump) && (!uni || f.Unicode == v->Unicode);
        };
    };
    // The filters get weaker step by step: same Jump and Unicode, then same Jump, then same
    // Unicode. A link therefore lands on a link style if there is one, however much better another
    // style scores.
    for (auto [jump, uni] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
        int r = BestAmong(value, same(jump, uni, v));
        if (r >= 0) return r;
    }
    // Reached when no style shares either property; an empty collection gives -1.
    return BestAmong(value, nullptr);
}

void TFontInfos::RemapAppended(TCustomDVInfo& style, const TDVIntegerList& mapping,
                               const TDVIntegerList* textMapping) const {
    TCustomDVInfos::RemapAppended(style, mapping, textMapping);
    auto& f = static_cast<TFontInfo&>(style);
    // The next style refers to this same collection, so it goes through the same mapping as the
    // base style.
    f.NextStyleNo = MapRef(f.NextStyleNo, mapping);
}

// ---------------------------------------------------------------------------
// Text style output.

namespace {
// Indexed by the value of TDVUnderlineType, so the order and the number of entries must stay those
// of the enumeration, as in kUnderlineNames.
const char* const kUnderlineRTF[] = {"ul",       "ulth",      "uldb",      "uld",        "ulthd",
                                     "uldash",   "ulthdash",  "ulldash",   "ulthldash",  "uldashd",
                                     "ulthdashd", "uldashdd", "ulthdashdd"};

const char* BiDiCSS(TDVBiDiMode m) {
    switch (m) {
        case TDVBiDiMode::dvbdLeftToRight: return "ltr";
        case TDVBiDiMode::dvbdRightToLeft: return "rtl";
        default: return "inherit";
    }
}

// A font name inside apostrophes cannot close the string, the comment or the style element.
std::string EscapeCSSName(const std::string& name) {
    std::string out;
    for (char ch : name) {
        switch (ch) {
            // The blank ends the hex escape. Without it a following letter or digit could be read
            // as part of the number: "'a" would become \27a, a different character.
            case '\'': out += "\\27 "; break;
            case '\\': out += "\\5c "; break;
            case '<': out += "\\3c "; break;
            case '>': out += "\\3e "; break;
            case '*': out += "\\2a "; break;
            case '"': out += "\\22 "; break;
            case '&': out += "\\26 "; break;
            case '\r':
            // A line break is not allowed inside a CSS string, so it becomes a blank.
            case '\n': out += ' '; break;
            default: out += ch;
        }
    }
    return out;
}

struct TFamily {
    const char* Name;
    const char* Family;
};
// The lists are ready CSS, already quoted and ending in a generic family, and are returned without
// going through EscapeCSSName.
const TFamily kFamilies[] = {
    {"Arial", "'Arial', 'Helvetica', sans-serif"},
    {"Trebuchet MS", "'Trebuchet MS', 'Helvetica', sans-serif"},
    {"Times New Roman", "'Times New Roman', 'Times', serif"},
    {"Verdana", "'Verdana', 'Geneva', sans-serif"},
    {"Tahoma", "'Tahoma', 'Geneva', sans-serif"},
    {"MS Sans Serif", "'MS Sans Serif', 'Geneva', sans-serif"},
    {"Arial Black", "'Arial Black', 'Gadget', sans-serif"},
    {"MS Serif", "'MS Serif', 'New York', serif"},
    {"Book Antiqua", "'Book Antiqua', 'Palatino', serif"},
    {"Palatino Linotype", "'Palatino Linotype', 'Palatino', serif"},
    {"Georgia", "'Georgia', serif"},
    {"Lucida Console", "'Lucida Console', 'Monaco', monospace"},
    {"Courier New", "'Courier New', 'Courier', monospace"},
    {"Comic Sans MS", "'Comic Sans MS', cursive"},
    {"Impact", "'Impact', 'Charcoal', fantasy"},
    {"Arial Unicode MS", "'Arial Unicode MS', 'Arial', 'Helvetica', sans-serif"},
};

// Tells whether CSS text-decoration can express the underline. Any other type or colour, even one
// used only on hover, needs a bottom border, which HoverUnderlineColorCSS can then recolour.
bool PlainUnderline(const TCustomDVFontInfo& f) {
    return f.UnderlineType == TDVUnderlineType::dvutNormal && f.UnderlineColor == platform::clNone &&
           f.HoverUnderlineColor == platform::clNone;
}

std::string Decoration(const TCustomDVFontInfo& f) {
    std::string d;
    // An underline that is not plain is left to UnderlineBorder; naming it here too would draw two
    // lines.
    if (f.Style.Contains(platform::fsUnderline) && PlainUnderline(f)) AppendWithSpace(d, "underline");
    if (f.Style.Contains(platform::fsStrikeOut)) AppendWithSpace(d, "line-through");
    if (f.StyleEx & dvfsOverline) AppendWithSpace(d, "overline");
    return d.empty() ? "none" : d;
}

std::string UnderlineBorder(const TCustomDVFontInfo& f) {
    // The counterpart of Decoration: for an underlined style exactly one of the two draws the
    // line.
    if (!f.Style.Contains(platform::fsUnderline) || PlainUnderline(f)) return std::string();
    int t = LineThicknessForSize(f.Size);
    std::string b;
    auto px = [](const char* kind, int w) { return std::string(kind) + " " + std::to_string(w) + "px"; };
    switch (f.UnderlineType) {
        case TDVUnderlineType::dvutThick: b = px("solid", 2 * t); break;
        case TDVUnderlineType::dvutDouble: b = "double"; break;
        case TDVUnderlineType::dvutDotted: b = px("dotted", t); break;
        case TDVUnderlineType::dvutThickDotted: b = px("dotted", 2 * t); break;
        // CSS borders know no dash-dot patterns, so these types share the dashed line. With a
        // thickness of 1 they give "dashed 1px" and the thick ones below "dashed 2px".
        case TDVUnderlineType::dvutDashed:
        case TDVUnderlineType::dvutLongDashed:
        case TDVUnderlineType::dvutDashDotted:
        case TDVUnderlineType::dvutDashDotDotted: b = px("dashed", t); break;
        case TDVUnderlineType::dvutThickDashed:
        case TDVUnderlineType::dvutThickLongDashed:
        case TDVUnderlineType::dvutThickDashDotted:
        case TDVUnderlineType::dvutThickDashDotDotted: b = px("dashed", 2 * t); break;
        // A normal underline gets here only when it has a colour of its own.
        case TDVUnderlineType::dvutNormal: b = px("solid", t); break;
    }
    if (f.UnderlineColor != platform::clNone) b += " " + ColorToHtmlCode(f.UnderlineColor, false);
    return b;
}

const char* VAlign(const TCustomDVFontInfo& f) {
    switch (f.SubSuperScriptType) {
        case TDVSubSuperScriptType::dvsssSubscript: return "sub";
        case TDVSubSuperScriptType::dvsssSuperScript: return "super";
        default: break;
    }
    // The shift is considered only when the style is neither subscript nor superscript; its amount
    // is lost and just the direction is kept.
    if (f.VShift > 0) return "super";
    if (f.VShift < 0) return "sub";
    return "";
}

// Script text has its size passed through CSSSizeStep. CSSText compares these results, so a change
// of script alone can lead to a new font-size.
int CSSSize(const TCustomDVFontInfo& f) {
    return f.SubSuperScriptType == TDVSubSuperScriptType::dvsssNormal ? f.Size : CSSSizeStep(f.Size);
}
}  // namespace

std::string TCustomDVFontInfo::CSSFontFamily(const std::string& fontName) {
    // Symbol is replaced by fonts with wide Unicode coverage, and its own name is not written.
    if (SameTextNoCase(fontName, "Symbol")) return "'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif";
    for (const auto& f : kFamilies)
        if (SameTextNoCase(fontName, f.Name)) return f.Family;
    return "'" + EscapeCSSName(fontName) + "'";
}

// With a base only the differences from it are written, for a rule that builds on another; without
// one the style is described almost in full. compact drops the line ends.
std::string TCustomDVFontInfo::CSSText(const TCustomDVFontInfo* base, bool utf8, bool compact,
                                       unsigned codePage) const {
    std::string out;
    auto decl = [&](const std::string& d) {
        out += d;
        if (!compact) out += "\r\n";
    };
    if (!base || CSSSize(*base) != CSSSize(*this)) decl(" font-size: " + std::to_string(CSSSize(*this)) + "pt;");
    // Without a base, an unspecified direction is left out, as it is the default; the letter
    // spacing below follows the same pattern.
    if (base ? base->BiDiMode != BiDiMode : BiDiMode != TDVBiDiMode::dvbdUnspecified)
        decl(std::string(" direction: ") + BiDiCSS(BiDiMode) + ";");
    if (!base || !SameTextNoCase(base->FontName, FontName)) {
        std::string family = CSSFontFamily(FontName);
        // Font names are held in the given code page, so they are converted only for UTF-8 output.
        if (utf8) family = ConvertTextToUTF8(codePage, family);
        decl(" font-family: " + family + ";");
    }
    bool italic = Style.Contains(platform::fsItalic), bold = Style.Contains(platform::fsBold);
    if (!base || base->Style.Contains(platform::fsItalic) != italic)
        decl(std::string(" font-style: ") + (italic ? "italic" : "normal") + ";");
    if (!base || base->Style.Contains(platform::fsBold) != bold)
        decl(std::string(" font-weight: ") + (bold ? "bold" : "normal") + ";");
    if (!base || base->Color != Color) decl(" color: " + ColorToHtmlCode(Color, false) + ";");
    if (base ? base->CharSpacing != CharSpacing : CharSpacing != 0)
        decl(" letter-spacing: " + std::to_string(CharSpacing) + "px;");
    bool caps = (StyleEx & dvfsAllCaps) != 0, baseCaps = base && (base->StyleEx & dvfsAllCaps);
    if (caps && !baseCaps) decl(" text-transform: uppercase;");
    // Upper case taken over from the base has to be cancelled explicitly; leaving the declaration
    // out would keep it.
    if (!caps && baseCaps) decl(" text-transform: none;");
    // Without a base, an absent background is omitted only in compact output; otherwise it is
    // written too.
    if (base ? base->BackColor != BackColor : !(BackColor == platform::clNone && compact))
        decl(" background-color: " + ColorToCSSColor(BackColor) + ";");
    std::string va = VAlign(*this);
    // If the base is raised or lowered and this style is not, "baseline" brings the text back to
    // the line.
    if (base ? va != VAlign(*base) : !va.empty()) decl(" vertical-align: " + (va.empty() ? std::string("baseline") : va) + ";");
    std::string deco = Decoration(*this);
    // For a link "none" is written even when the base has it, because browsers underline links by
    // themselves.
    if (!base || deco != Decoration(*base) || (Jump && deco == "none")) decl(" text-decoration: " + deco + ";");
    std::string border = UnderlineBorder(*this);
    if (!border.empty() && (!base || UnderlineBorder(*base) != border)) decl(" border-bottom: " + border + ";");
    return out;
}

void TCustomDVFontInfo::SaveCSS(TStream& stream, const TCustomDVFontInfo* base, bool utf8, bool compact,
                                unsigned codePage) const {
    stream.WriteString(CSSText(base, utf8, compact, codePage));
}

std::string TCustomDVFontInfo::HoverDecorationCSS() const {
    // An empty result means that hovering adds no decoration.
    return (HoverEffects & dvheUnderline) ? "underline" : "";
}

std::string TCustomDVFontInfo::HoverUnderlineColorCSS() const {
    // The colour applies to the border made by UnderlineBorder, which is used whenever
    // HoverUnderlineColor is set on an underlined style.
    return "border-bottom-color: " + ColorToHtmlCode(HoverUnderlineColor, false);
}

// Builds the RTF character properties of the style. fontIndex and the positions in colors must be
// those of the font and colour tables in the same RTF document.
std::string TCustomDVFontInfo::RTFText(int fontIndex, const TDVColorList& colors, double twipsPerPixel,
                                       uint8_t charsetOfStyle0) const {
    // A colour missing from the list gives -1, which is raised to 0, the first entry of the table,
    // since RTF has no negative colour index.
    auto colorIndex = [&](TColor c) { return std::to_string(std::max(0, colors.IndexOf(c))); };
    std::string s = "\\f" + std::to_string(fontIndex);
    if (Style.Contains(platform::fsBold)) s += "\\b";
    if (Style.Contains(platform::fsItalic)) s += "\\i";
    if (Style.Contains(platform::fsUnderline)) {
        s += std::string("\\") + kUnderlineRTF[static_cast<int>(UnderlineType)];
        if (UnderlineColor != platform::clNone) s += "\\ulc" + colorIndex(UnderlineColor);
    }
    if (Style.Contains(platform::fsStrikeOut)) s += "\\strike";
    if (SubSuperScriptType == TDVSubSuperScriptType::dvsssSubscript) s += "\\sub";
    if (SubSuperScriptType == TDVSubSuperScriptType::dvsssSuperScript) s += "\\super";
    if (VShift != 0) {
        int v = DVNearest(std::fabs(static_cast<double>(VShift)) * Size / 50.0);
        s += (VShift > 0 ? "\\up" : "\\dn") + std::to_string(v);
    }
    if (CharScale != 100) s += "\\charscalex" + std::to_string(CharScale);
    // Pixels become twips: 2 pixels at 15 twips each give \expndtw30.
    if (CharSpacing != 0) s += "\\expndtw" + std::to_string(DVNearest(CharSpacing * twipsPerPixel));
    if (StyleEx & dvfsAllCaps) s += "\\caps";
    if (BiDiMode == TDVBiDiMode::dvbdLeftToRight) s += "\\ltrch";
    if (BiDiMode == TDVBiDiMode::dvbdRightToLeft) s += "\\rtlch";
    // The language is written only for a specific charset that differs from that of style 0; a
    // charset with no matching language gives 0 and is left out.
    if (Charset != 1 && Charset != charsetOfStyle0) {
        uint16_t lang = CharsetToLanguage(Charset);
        if (lang != 0) s += "\\lang" + std::to_string(lang);
    }
    // Half-points of an absurd size stay a 32-bit number.
    s += "\\fs" + std::to_string(std::clamp<int64_t>(2 * static_cast<int64_t>(Size),
                                                      std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    if (BackColor != platform::clNone) s += "\\chcbpat" + colorIndex(BackColor);
    // The window text colour is left out, so the reader applies its own default text colour.
    if (Color != platform::clWindowText) s += "\\cf" + colorIndex(Color);
    return s;
}

void TCustomDVFontInfo::SaveRTF(TStream& stream, int fontIndex, const TDVColorList& colors, double twipsPerPixel,
                                uint8_t charsetOfStyle0) const {
    stream.WriteString(RTFText(fontIndex, colors, twipsPerPixel, charsetOfStyle0));
}

}  // namespace richtext
