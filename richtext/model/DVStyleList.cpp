// List styles and their levels.
#include <algorithm>

#include "richtext/model/DVStyle.h"
#include "richtext/model/DVStyleFields.h"

namespace richtext {

using namespace dvfields;

namespace {

// The order must match the numeric values of TDVListType, because ListType is cast straight to an
// index here. The size also sets the row's upper limit: with ten names a loaded value may be 0 to
// 9, and a 12 read from settings becomes the default 0, dvlstBullet.
const std::vector<std::string> kListTypeNames = {
    "dvlstBullet",     "dvlstPicture",    "dvlstImageList",  "dvlstDecimal",         "dvlstLowerAlpha",
    "dvlstUpperAlpha", "dvlstLowerRoman", "dvlstUpperRoman", "dvlstImageListCounter", "dvlstUnicodeBullet"};
const std::vector<std::string> kMarkerAlignNames = {"dvmaLeft", "dvmaRight", "dvmaCenter"};

// High digit first, in upper case, so the byte B7 becomes the text "B7". The loop variable is
// unsigned because a signed byte of 0x80 or more would give a negative index into kDigits.
std::string HexEncode(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Pairs of hexadecimal digits; false (and nothing decoded) on anything else.
bool HexDecode(std::string_view hex, std::string& out) {
    out.clear();
    // Empty input passes this test and succeeds with an empty result, which callers rely on to
    // read a missing value as an empty string.
    if (hex.size() % 2) return false;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int a = HexDigitValue(hex[i]), b = HexDigitValue(hex[i + 1]);
        if (a < 0 || b < 0) {
            out.clear();
            return false;
        }
        out += static_cast<char>(a * 16 + b);
    }
    return true;
}

// The low byte goes first whatever the byte order of the machine, so U+2022 becomes 22 20.
// BytesToU16 must keep the same order.
std::string U16ToBytes(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Reverse of U16ToBytes: 22 20 gives 0x22 | 0x20 << 8 = 0x2022. A leftover odd byte at the end is
// dropped, and the unsigned casts keep bytes of 0x80 and above from spreading their sign into the
// other half.
std::u16string BytesToU16(std::string_view b) {
    std::u16string s;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        s += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
    return s;
}

std::string GraphicBytes(const platform::TGraphic& g) {
    TDVMemoryStream ms;
    g.SaveToStream(ms);
    return ms.AsString();
}

// No picture object, a picture without a graphic and an empty graphic all count as the same
// "nothing". Only when both sides have content are class and size compared, and the graphics are
// streamed to memory last because that is the costly step.
bool PicturesEqual(const platform::TPicture* a, const platform::TPicture* b) {
    const platform::TGraphic* ga = a ? a->Graphic() : nullptr;
    const platform::TGraphic* gb = b ? b->Graphic() : nullptr;
    bool ea = !ga || ga->Empty(), eb = !gb || gb->Empty();
    if (ea && eb) return true;
    if (ea != eb) return false;
    return ga->ClassName() == gb->ClassName() && ga->Width() == gb->Width() && ga->Height() == gb->Height() &&
           GraphicBytes(*ga) == GraphicBytes(*gb);
}

// A level without a font object equals one whose font has the default values, so creating a font
// through Font() does not by itself make two levels differ. A missing font against a non-default
// one is unequal.
bool FontsEqual(const TDVMarkerFont* a, const TDVMarkerFont* b) {
    bool da = !a || a->IsDefault(), db = !b || b->IsDefault();
    if (da && db) return true;
    return a && b && a->IsEqual(*b);
}

using L = TDVListLevel;
constexpr uint32_t kLevel = ffAssign | ffEqual;

// StartFrom is compared only for levels that count (ffEqualJump: the row's condition).
const TTable<L>& LevelTable() {
    // Built once and kept for the life of the program. AddStreamFields captures pointers to these
    // rows in its callbacks, so the vector must not be changed, moved or destroyed after it is
    // returned.
    static const TTable<L> t = [] {
        TTable<L> t;
        t.push_back(EnumRow<L>("ListType", &kListTypeNames, [](const L& o) -> int64_t { return static_cast<int>(o.ListType); },
                               [](L& o, int64_t v) { o.ListType = static_cast<TDVListType>(v); }, 0, kLevel, -1,
                               "ListType", 0));
        // This row has no key, so the settings methods pass over StartFrom; it takes part in
        // copying and property streaming, and in IsEqual under the jump condition.
        t.push_back(IntRow<L>("StartFrom", [](const L& o) -> int64_t { return o.StartFrom; },
                              [](L& o, int64_t v) { o.StartFrom = static_cast<int32_t>(v); }, 1, ffAssign | ffEqualJump,
                              -1, nullptr, 0));
        t.push_back(IntRow<L>("ImageIndex", [](const L& o) -> int64_t { return o.ImageIndex; },
                              [](L& o, int64_t v) { o.ImageIndex = static_cast<int32_t>(v); }, 0, kLevel, -1,
                              "ImageIndex", 1));
        // The null name keeps the raw bytes out of AddStreamFields; DefineProperties streams them
        // as hexadecimal instead. The default is the single byte B7, and the same literal is
        // repeated there.
        t.push_back(StrRow<L>(nullptr, [](const L& o) { return o.FormatString; },
                              [](L& o, const std::string& v) { o.FormatString = v; }, "\xB7", kLevel, -1,
                              "FormatString", 2));
        t.push_back(IntRow<L>("LeftIndent", [](const L& o) -> int64_t { return o.LeftIndent; },
                              [](L& o, int64_t v) { o.LeftIndent = static_cast<int32_t>(v); }, 0, kLevel, -1,
                              "LeftIndent", 3));
        t.push_back(IntRow<L>("FirstIndent", [](const L& o) -> int64_t { return o.FirstIndent; },
                              [](L& o, int64_t v) { o.FirstIndent = static_cast<int32_t>(v); }, 10, kLevel, -1,
                              "FirstIndent", 4));
        t.push_back(IntRow<L>("MarkerIndent", [](const L& o) -> int64_t { return o.MarkerIndent; },
                              [](L& o, int64_t v) { o.MarkerIndent = static_cast<int32_t>(v); }, 0, kLevel, -1,
                              "MarkerIndent", 5));
        t.push_back(EnumRow<L>("MarkerAlignment", &kMarkerAlignNames,
                               [](const L& o) -> int64_t { return static_cast<int>(o.MarkerAlignment); },
                               [](L& o, int64_t v) { o.MarkerAlignment = static_cast<TDVMarkerAlignment>(v); }, 0,
                               kLevel, -1, "MarkerAlignment", 6));
        {
            // The three Options rows share one set name, so AddStreamFields joins them into one
            // property whose bit numbers follow the row order: 1, 2 and 4. Reordering the rows
            // would change the meaning of streamed sets.
            auto r = BitRow<L>("Options", "dvloContinuous", [](const L& o) -> int64_t { return (o.Options & dvloContinuous) != 0; },
                               [](L& o, int64_t v) { o.Options = v ? (o.Options | dvloContinuous) : (o.Options & ~dvloContinuous); },
                               kLevel, -1, "Continuous", 9);
            // BitRow always starts with a default of off. This bit and the next are on by default,
            // which makes the default of the gathered set 1 | 2 = 3.
            r.Def = 1;
            t.push_back(r);
        }
        {
            auto r = BitRow<L>("Options", "dvloLevelReset", [](const L& o) -> int64_t { return (o.Options & dvloLevelReset) != 0; },
                               [](L& o, int64_t v) { o.Options = v ? (o.Options | dvloLevelReset) : (o.Options & ~dvloLevelReset); },
                               kLevel, -1, "LevelReset", 10);
            r.Def = 1;
            t.push_back(r);
        }
        // Has no key of its own, so this option is carried by the streamed set but not by the
        // settings. Its default stays off.
        t.push_back(BitRow<L>("Options", "dvloLegalStyleNumbering",
                              [](const L& o) -> int64_t { return (o.Options & dvloLegalStyleNumbering) != 0; },
                              [](L& o, int64_t v) {
                                  o.Options = v ? (o.Options | dvloLegalStyleNumbering) : (o.Options & ~dvloLegalStyleNumbering);
                              },
                              kLevel, -1, nullptr, 0));
        return t;
    }();
    return t;
}

}  // namespace

namespace dvfields {
// A picture without a graphic gives an empty string, the same as no picture, which
// PictureFromStreamBytes turns back into null.
std::string PictureToStreamBytes(const platform::TPicture* picture) {
    const platform::TGraphic* g = picture ? picture->Graphic() : nullptr;
    if (!g) return std::string();
    // The length has to fit the single byte in front of the name, hence the cut at 255 characters.
    std::string name = g->ClassName().substr(0, 255);
    return std::string(1, static_cast<char>(name.size())) + name + GraphicBytes(*g);
}

std::unique_ptr<platform::TPicture> PictureFromStreamBytes(const std::string& v) {
    if (v.empty()) return nullptr;
    // Read as unsigned, otherwise a name longer than 127 characters would give a huge length after
    // conversion to size_t.
    const size_t n = static_cast<unsigned char>(v[0]);
    // The length byte and the whole name must be present: a length of 7 needs at least 8 bytes.
    // With exactly 8 the graphic is asked to load from an empty stream.
    if (n + 1 > v.size()) return nullptr;
    std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(v.substr(1, n));
    if (!g) return nullptr;
    try {
        TDVMemoryStream ms;
        ms.WriteString(std::string_view(v).substr(1 + n));
        // Writing leaves the position at the end of the stream, so without this step the graphic
        // would find nothing to read.
        ms.Seek(0, platform::TSeekOrigin::soBeginning);
        g->LoadFromStream(ms);
    } catch (const platform::Exception&) {
        return nullptr;
    }
    auto picture = std::make_unique<platform::TPicture>();
    picture->SetGraphic(std::move(g));
    return picture;
}
}  // namespace dvfields

// ---------------------------------------------------------------------------
// TDVMarkerFont.

bool TDVMarkerFont::IsDefault() const {
    // FontsEqual treats a font that meets all these conditions as if there were none. The name is
    // compared without regard to case, as in IsEqual.
    return Size() == 8 && Color == platform::clWindowText && Charset == 1 && Style.Empty() &&
           SameTextNoCase(Name, "Arial");
}

bool TDVMarkerFont::IsEqual(const TDVMarkerFont& f) const {
    return Height() == f.Height() && Style == f.Style && Color == f.Color && Charset == f.Charset &&
           SameTextNoCase(Name, f.Name);
}

// ---------------------------------------------------------------------------
// TDVListLevel.

void TDVListLevel::SetPicture(const platform::TPicture* picture) {
    // Passing null or a picture without a graphic removes the level's picture. Otherwise the
    // content is copied into a picture the level owns, and the caller keeps its own object.
    if (!picture || !picture->Graphic()) {
        picture_.reset();
        return;
    }
    // Guards against assigning the level's own picture to itself.
    if (picture == picture_.get()) return;
    if (!picture_) picture_ = std::make_unique<platform::TPicture>();
    picture_->Assign(*picture);
}

// Creates the font on first use, so even a call that only reads leaves a font behind, and the
// level then writes a Font value when saved. Code that only wants to know whether there is a font
// must test font_.
TDVMarkerFont& TDVListLevel::Font() {
    if (!font_) font_ = std::make_unique<TDVMarkerFont>();
    return *font_;
}

// Null removes the font, so the level goes back to having none; anything else is copied into the
// level's own object.
void TDVListLevel::SetFont(const platform::TFont* font) {
    if (!font) {
        font_.reset();
        return;
    }
    if (font == font_.get()) return;
    Font().Assign(*font);
}

// A range test that depends on the order of the enumeration: dvlstDecimal through
// dvlstImageListCounter count, while dvlstUnicodeBullet lies after the range. A new type must be
// placed with this and HasTextNumbering in mind.
bool TDVListLevel::HasNumbering() const {
    return ListType >= TDVListType::dvlstDecimal && ListType <= TDVListType::dvlstImageListCounter;
}
bool TDVListLevel::HasTextNumbering() const {
    return ListType >= TDVListType::dvlstDecimal && ListType <= TDVListType::dvlstUpperRoman;
}
bool TDVListLevel::UsesFont() const {
    return ListType == TDVListType::dvlstBullet || HasTextNumbering() || ListType == TDVListType::dvlstUnicodeBullet;
}
bool TDVListLevel::HasPicture() const { return picture_ && picture_->Graphic() && !picture_->Graphic()->Empty(); }
int TDVListLevel::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// The rows copy the plain fields; what follows has no row and must be copied by hand, as must any
// new field without one. The image list is shared by pointer, while picture and font are
// duplicated. The level stays in its own collection.
void TDVListLevel::Assign(const TDVListLevel& source) {
    if (&source == this) return;
    AssignFields(LevelTable(), *this, source);
    ImageList = source.ImageList;
    FormatStringW = source.FormatStringW;
    SetPicture(source.picture_.get());
    SetFont(source.font_.get());
}

// StartFrom matters only if the level counts: two bullets starting from 1 and 5 are equal, two
// decimal levels are not. Asking only this side is enough, since levels of different types already
// fail on the ListType row.
bool TDVListLevel::IsEqual(const TDVListLevel& v) const {
    return EqualFields(LevelTable(), *this, v, HasNumbering(), false) && ImageList == v.ImageList &&
           FormatStringW == v.FormatStringW && FontsEqual(font_.get(), v.font_.get()) &&
           PicturesEqual(picture_.get(), v.picture_.get());
}

// Scores how close two levels are, for choosing a near match when none is equal. The same type
// gives 5000, while all other points together reach only 1300, so type outweighs everything else;
// identical levels score 6300. Unlike in IsEqual, StartFrom counts here even for bullets.
int64_t TDVListLevel::SimilarityValue(const TDVListLevel& v) const {
    int64_t s = 0;
    if (ListType == v.ListType) s += 5000;
    if (StartFrom == v.StartFrom) s += 100;
    if (ImageList == v.ImageList) s += 100;
    if (ImageIndex == v.ImageIndex) s += 100;
    if (FormatString == v.FormatString) s += 100;
    if (FormatStringW == v.FormatStringW) s += 100;
    if (LeftIndent == v.LeftIndent) s += 100;
    if (FirstIndent == v.FirstIndent) s += 200;
    if (MarkerIndent == v.MarkerIndent) s += 100;
    if (MarkerAlignment == v.MarkerAlignment) s += 100;
    if (Options == v.Options) s += 100;
    if (FontsEqual(font_.get(), v.font_.get())) s += 100;
    if (PicturesEqual(picture_.get(), v.picture_.get())) s += 100;
    return s;
}

// The order is left, marker, first indent: a decimal level with 24, 0 and 10 reads "dvlstDecimal
// 24/0/10". ListType is used as an index without a check, so it must hold a declared value.
std::string TDVListLevel::DisplayName() const {
    return kListTypeNames[static_cast<size_t>(ListType)] + " " + std::to_string(LeftIndent) + "/" +
           std::to_string(MarkerIndent) + "/" + std::to_string(FirstIndent);
}

std::string TDVListLevel::GetIndentCSS() const {
    auto n = [](int64_t v) { return std::to_string(v); };
    // A marker left of the text gives a hanging indent: with LeftIndent 24 and MarkerIndent 0 the
    // result is text-indent -24px, padding-left 24px, margin-left 0px. Otherwise the first line
    // moves right: 10 and 30 give text-indent 20px and margin-left 10px. Subtracting in 64 bits
    // keeps extreme indents from overflowing.
    if (MarkerIndent < LeftIndent)
        return "text-indent: " + n(int64_t{MarkerIndent} - LeftIndent) + "px; padding-left: " +
               n(int64_t{LeftIndent} - MarkerIndent) + "px; margin-left: " + n(MarkerIndent) + "px;";
    return "text-indent: " + n(int64_t{MarkerIndent} - LeftIndent) + "px; margin-left: " + n(LeftIndent) + "px;";
}

void TDVListLevel::HTMLOpenTag(TStream& stream, bool useCSS) const {
    std::string style;
    if (useCSS) {
        int i = Index();
        // Nested HTML lists add up their margins, so only the distance from the previous level is
        // written: a level at 48 after one at 24 gets margin-left 24px. The first level, or one
        // outside a collection, is measured from 0.
        int64_t prev = (i > 0 && collection_) ? collection_->Items(i - 1).LeftIndent : 0;
        std::string css;
        if (LeftIndent > MarkerIndent)
            css = "text-indent: " + std::to_string(FirstIndent) + "px; margin-left: " + std::to_string(LeftIndent - prev) +
                  "px; list-style-position: outside;";
        else
            css = "text-indent: " + std::to_string(int64_t{MarkerIndent} - LeftIndent) + "px; margin-left: " +
                  std::to_string(LeftIndent - prev) + "px; list-style-position: inside;";
        style = " style=\"" + css + "\"";
    }
    if (HasNumbering()) {
        std::string type;
        switch (ListType) {
            case TDVListType::dvlstLowerAlpha: type = " type=\"a\""; break;
            case TDVListType::dvlstUpperAlpha: type = " type=\"A\""; break;
            case TDVListType::dvlstLowerRoman: type = " type=\"i\""; break;
            case TDVListType::dvlstUpperRoman: type = " type=\"I\""; break;
            // Decimal and image list counters get no type attribute, which leaves the browser's
            // decimal numbering.
            default: break;
        }
        stream.WriteString("<ol" + type + style + ">");
    } else {
        stream.WriteString("<ul" + style + ">");
    }
}

// Chooses the tag by the same test as HTMLOpenTag, so ListType must not change between the two
// calls or the tags will not match.
void TDVListLevel::HTMLCloseTag(TStream& stream) const { stream.WriteString(HasNumbering() ? "</ol>" : "</ul>"); }

// Walks the rows itself instead of calling SaveIniFields, because the picture and font keys go
// between the rows with order 0 to 6 and the option rows 9 and 10.
void TDVListLevel::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    for (const auto* f : IniRows(LevelTable())) {
        // Stopping here is right only because IniRows returns the rows sorted by IniOrder.
        if (f->IniOrder > 6) break;
        std::string key = DVIniKey(pattern, f->Ini);
        if (f->Kind == FK::Str) {
            if (f->GetS(*this) != f->DefS) ini.WriteString(section, key, f->GetS(*this));
        } else {
            DVIniWriteInt(ini, section, key, static_cast<int32_t>(f->Get(*this)), static_cast<int32_t>(f->Def));
        }
    }
    // The class name is stored beside the data because loading must create a graphic of that class
    // before it can read the bytes. An empty graphic writes neither key.
    if (HasPicture()) {
        ini.WriteString(section, DVIniKey(pattern, "GraphicClass"), picture_->Graphic()->ClassName());
        DVIniWriteLongString(ini, section, DVIniKey(pattern, "Picture"), HexEncode(GraphicBytes(*picture_->Graphic())));
    }
    // Depends on whether the font object exists, not on its values, so a font with default values
    // is written too.
    if (font_) ini.WriteString(section, DVIniKey(pattern, "Font"), DVFontToString(*font_));
    for (const auto* f : IniRows(LevelTable()))
        if (f->IniOrder > 6)
            DVIniWriteBool(ini, section, DVIniKey(pattern, f->Ini), f->Get(*this) != 0, f->Def != 0);
    if (!FormatStringW.empty())
        ini.WriteString(section, DVIniKey(pattern, "FormatStringW"), HexEncode(U16ToBytes(FormatStringW)));
}

// Every value with a key is replaced, including those missing from the settings, which get their
// defaults; numbers outside a row's range fall back to the default as well. StartFrom, ImageList
// and the legal numbering option have no key and keep what they had.
void TDVListLevel::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    LoadIniFields(LevelTable(), *this, ini, section, pattern);
    // Cleared first, so that loading into a level already in use cannot keep its old picture when
    // the settings hold none or a bad one.
    picture_.reset();
    std::string cls = ini.ReadString(section, DVIniKey(pattern, "GraphicClass"), std::string());
    if (!cls.empty()) {
        // An unknown class or bad picture data skips the picture.
        std::unique_ptr<platform::TGraphic> g = platform::TPicture::CreateGraphic(cls);
        std::string bytes;
        if (g && HexDecode(DVIniReadLongString(ini, section, DVIniKey(pattern, "Picture")), bytes)) {
            try {
                TDVMemoryStream ms;
                ms.WriteString(bytes);
                ms.Seek(0, platform::TSeekOrigin::soBeginning);
                g->LoadFromStream(ms);
                // The picture is created only after the graphic has loaded, so a failed load
                // leaves the level without one rather than with a half-read graphic.
                picture_ = std::make_unique<platform::TPicture>();
                picture_->SetGraphic(std::move(g));
            } catch (const platform::Exception&) {
                picture_.reset();
            }
        }
    }
    font_.reset();
    std::string font = ini.ReadString(section, DVIniKey(pattern, "Font"), std::string());
    if (!font.empty()) DVStringToFont(font, Font());
    std::string bytes;
    // A missing key reads as an empty string, which decodes to nothing; bad digits also leave the
    // wide format string empty.
    FormatStringW.clear();
    if (HexDecode(ini.ReadString(section, DVIniKey(pattern, "FormatStringW"), std::string()), bytes))
        FormatStringW = BytesToU16(bytes);
}

const platform::TPropClass& TDVListLevel::PropClass() const {
    static const auto cls = [] {
        platform::TPropClassOf<L> c("TDVListLevel");
        AddStreamFields(LevelTable(), c);
        // Uses the length, name and data layout of PictureToStreamBytes. Data that cannot be read
        // gives null, which removes the picture while the rest of the level goes on loading.
        c.Binary(
            "Picture", [](const L& o) { return PictureToStreamBytes(o.HasPicture() ? o.picture_.get() : nullptr); },
            [](L& o, const std::string& v) { o.picture_ = PictureFromStreamBytes(v); });
        // Stored takes no property name, so its place in the sequence matters: each call stands
        // directly after the property it belongs to.
        c.Stored([](const L& o) { return o.HasPicture(); });
        c.String(
            "Font", [](const L& o) { return o.font_ ? DVFontToString(*o.font_) : std::string(); },
            [](L& o, const std::string& v) {
                // The text is parsed into a temporary font and copied over only on success. A bad
                // value therefore leaves the level's present font as it was and does not stop the
                // stream.
                try {
                    TDVMarkerFont f;
                    DVStringToFont(v, f);
                    o.SetFont(&f);
                } catch (const platform::Exception&) {
                }
            });
        c.Stored([](const L& o) { return o.font_ != nullptr; });
        return c;
    }();
    return cls;
}

void TDVListLevel::DefineProperties(platform::TPropDefiner& definer) {
    TDVListInfos* infos = (collection_ && collection_->Owner()) ? collection_->Owner()->ListInfos() : nullptr;
    // An image list is a pointer and cannot be streamed, so only its Tag is, with 0 for none. The
    // ReadingDocument callback turns the tag back into an image list; unless it is set, the
    // property is not defined at all.
    if (infos && infos->ReadingDocument) {
        definer.DefineInteger(
            "ILTag", [this] { return ImageList ? ImageList->Tag : 0; },
            [this, infos](int64_t tag) { ImageList = infos->ReadingDocument(static_cast<int32_t>(tag)); });
    }
    // Hexadecimal text keeps every character intact in the stream. It is marked as stored only
    // when not empty, and a value that does not decode leaves the string unchanged.
    definer.DefineString(
        "FormatStringWCode", [this] { return HexEncode(U16ToBytes(FormatStringW)); },
        [this](const std::string& v) {
            std::string b;
            if (HexDecode(v, b)) FormatStringW = BytesToU16(b);
        },
        !FormatStringW.empty());
    // Takes the place of the unnamed FormatString row. The last argument leaves out the default
    // byte B7, so it must agree with the default in LevelTable.
    definer.DefineString(
        "FormatStringCode", [this] { return HexEncode(FormatString); },
        [this](const std::string& v) {
            std::string b;
            if (HexDecode(v, b)) FormatString = b;
        },
        FormatString != "\xB7");
}

// ---------------------------------------------------------------------------
// TDVListLevelCollection.

TDVListLevel& TDVListLevelCollection::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<size_t>(index)];
}

// Each level is a separate heap object, so references returned here survive growth of the vector.
// They end when the collection is cleared or assigned to.
TDVListLevel& TDVListLevelCollection::Add() {
    items_.push_back(std::make_unique<TDVListLevel>(this));
    return *items_.back();
}

// Searches by address, not by value, so an equal level from another collection gives -1.
int TDVListLevelCollection::IndexOf(const TDVListLevel* level) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == level) return static_cast<int>(i);
    return -1;
}

void TDVListLevelCollection::Assign(const TDVListLevelCollection& source) {
    // Needed because clearing items_ would otherwise destroy the very levels about to be copied.
    if (&source == this) return;
    items_.clear();
    for (const auto& l : source.items_) Add().Assign(*l);
}

bool TDVListLevelCollection::IsEqual(const TDVListLevelCollection& v) const {
    if (Count() != v.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).IsEqual(v.Items(i))) return false;
    return true;
}

// ---------------------------------------------------------------------------
// TDVListInfo.

TDVListInfo::TDVListInfo(TCustomDVInfos* collection) : TCustomDVInfo(collection) { styleName_ = "List Style"; }

// Returns a new, blank object of the same class, not a copy; the contents have to be assigned
// afterwards.
std::unique_ptr<TCustomDVInfo> TDVListInfo::CreateSame() const { return std::make_unique<TDVListInfo>(); }

// The ID is drawn on first request, with 0 meaning "none yet"; the loop repeats in case the random
// number is 0 itself. Although const, the call can change listID_, so merely comparing two lists
// may give them IDs.
int32_t TDVListInfo::GetListID() const {
    while (listID_ == 0) listID_ = DVRandom(0x7FFFFFFF);
    return listID_;
}

// Null when the list stands alone or belongs to some other kind of collection, so callers must
// check.
TDVListInfos* TDVListInfo::ListInfos() const { return dynamic_cast<TDVListInfos*>(collection_); }

void TDVListInfo::Assign(const TCustomDVInfo& source) {
    if (auto* s = dynamic_cast<const TDVListInfo*>(&source)) {
        Levels.Assign(s->Levels);
        OneLevelPreview = s->OneLevelPreview;
        TDVListInfos* infos = ListInfos();
        // Unless the target collection asks for it, the list keeps its own ID, since a copy is
        // normally a separate list. The raw field is copied, so a source without an ID passes on 0
        // and each side later draws its own.
        if (infos && infos->CopyListIDs) listID_ = s->listID_;
    }
    // Runs for a source of any class, so the common style properties are copied even when the list
    // part does not apply.
    TCustomDVInfo::Assign(source);
}

// The second parameter is not used, as levels hold no references to other styles by number. Unless
// ignoreId is set, the IDs must match too, so two lists with the same levels but IDs drawn
// separately count as different.
bool TDVListInfo::IsEqual(const TCustomDVInfo& value, bool, bool ignoreId) const {
    auto* v = dynamic_cast<const TDVListInfo*>(&value);
    if (!v || OneLevelPreview != v->OneLevelPreview || Levels.Count() != v->Levels.Count()) return false;
    if (!ignoreId && GetListID() != v->GetListID()) return false;
    if (!Levels.IsEqual(v->Levels)) return false;
    return !CompareStyleNames || StyleName() == v->StyleName();
}

// The mapping has no effect for lists; this is a plain comparison that includes the ID.
bool TDVListInfo::IsEqualWithMapping(const TCustomDVInfo& value, const TDVIntegerList&) const {
    return IsEqual(value, true, false);
}

// Two identical lists of one level score 100 + 50 + 6300 = 6450. Levels are compared in pairs up
// to the shorter count, and each surplus level costs 100. The result can go below 0, so the 0 for
// another class is not the lowest score.
int64_t TDVListInfo::SimilarityValue(const TCustomDVInfo& value) const {
    auto* v = dynamic_cast<const TDVListInfo*>(&value);
    if (!v) return 0;
    int64_t s = 0;
    if (OneLevelPreview == v->OneLevelPreview) s += 100;
    if (GetListID() == v->GetListID()) s += 50;
    int n = std::min(Levels.Count(), v->Levels.Count());
    for (int i = 0; i < n; ++i) s += Levels.Items(i).SimilarityValue(v->Levels.Items(i));
    s -= 100 * static_cast<int64_t>(std::abs(Levels.Count() - v->Levels.Count()));
    return s;
}

bool TDVListInfo::HasNumbering() const {
    for (int i = 0; i < Levels.Count(); ++i)
        if (Levels.Items(i).HasNumbering()) return true;
    return false;
}

bool TDVListInfo::HasTextNumbering() const {
    for (int i = 0; i < Levels.Count(); ++i)
        if (Levels.Items(i).HasTextNumbering()) return true;
    return false;
}

void TDVListInfo::SaveToINI(TDVIniFile& ini, const std::string& section, const std::string& pattern) const {
    TCustomDVInfo::SaveToINI(ini, section, pattern);
    DVIniWriteInt(ini, section, DVIniKey(pattern, "LevelsCount"), Levels.Count(), 0);
    DVIniWriteBool(ini, section, DVIniKey(pattern, "OneLevelPreview"), OneLevelPreview, false);
    // Writes the raw field, so saving does not draw an ID; a list without one stores 0 and draws
    // it later, after loading.
    DVIniWriteInt(ini, section, DVIniKey(pattern, "ListId"), listID_, 0);
    // The level number goes after the placeholder, so level 2 saves its LeftIndent under a key
    // ending in "LvlLeftIndent2". LoadFromINI must build the same pattern.
    std::string prefix = DVIniKey(pattern, "") + "Lvl%s";
    for (int i = 0; i < Levels.Count(); ++i) Levels.Items(i).SaveToINI(ini, section, prefix + std::to_string(i));
}

void TDVListInfo::LoadFromINI(const TDVIniFile& ini, const std::string& section, const std::string& pattern) {
    TCustomDVInfo::LoadFromINI(ini, section, pattern);
    int n = DVIniReadCount(ini, section, DVIniKey(pattern, "LevelsCount"));
    OneLevelPreview = ini.ReadBool(section, DVIniKey(pattern, "OneLevelPreview"), false);
    listID_ = ini.ReadInteger(section, DVIniKey(pattern, "ListId"), 0);
    // Old levels are dropped and new ones added, so values without a key start from those of a new
    // level rather than from leftovers.
    Levels.Clear();
    std::string prefix = DVIniKey(pattern, "") + "Lvl%s";
    for (int i = 0; i < n; ++i) Levels.Add().LoadFromINI(ini, section, prefix + std::to_string(i));
}

// Static, so that the description can be had without an object, as this one does with its
// parent's. The collection callbacks give the streaming code the count, one item, clearing and
// adding, in that order.
const platform::TPropClass& TDVListInfo::Class() {
    static const auto cls = [] {
        using T = TDVListInfo;
        platform::TPropClassOf<T> c("TDVListInfo", &TCustomDVInfo::Class());
        c.Collection(
            "Levels", [](const T& o) { return o.Levels.Count(); },
            [](T& o, int i) -> platform::TPropObject& { return o.Levels.Items(i); }, [](T& o) { o.Levels.Clear(); },
            [](T& o) -> platform::TPropObject& { return o.Levels.Add(); });
        c.Boolean("OneLevelPreview", [](const T& o) { return o.OneLevelPreview; },
                  [](T& o, int64_t v) { o.OneLevelPreview = v != 0; }, false);
        return c;
    }();
    return cls;
}

const platform::TPropClass& TDVListInfo::PropClass() const { return Class(); }

void TDVListInfo::DefineProperties(platform::TPropDefiner& definer) {
    // With this switch on, the ID is neither written nor read. Otherwise it is fetched through
    // GetListID, so a streamed list carries a nonzero ID, unlike in SaveToINI.
    if (DoNotStoreListId) return;
    definer.DefineInteger("LstID", [this] { return GetListID(); },
                          [this](int64_t v) { listID_ = static_cast<int32_t>(v); });
}

// ---------------------------------------------------------------------------
// TDVListInfos.

TDVListInfos::TDVListInfos(TDVStyle* owner)
    : TCustomDVInfos(
          owner, &TDVStyle::GetListStyleClass, [] { return std::unique_ptr<TCustomDVInfo>(new TDVListInfo()); },
          [](const TCustomDVInfo& item) { return dynamic_cast<const TDVListInfo*>(&item) != nullptr; }) {}

// The cast relies on the item check given to the constructor, which accepts only TDVListInfo and
// classes derived from it.
TDVListInfo& TDVListInfos::Add() { return static_cast<TDVListInfo&>(AddItem()); }

// Levels only point to image lists and do not own them, so this has to run before an image list is
// destroyed, or the levels would keep dangling pointers.
void TDVListInfos::RemoveImageList(const TDVImageList* imageList) {
    for (int i = 0; i < Count(); ++i) {
        TDVListInfo& l = Items(i);
        for (int j = 0; j < l.Levels.Count(); ++j)
            if (l.Levels.Items(j).ImageList == imageList) l.Levels.Items(j).ImageList = nullptr;
    }
}

}  // namespace richtext
