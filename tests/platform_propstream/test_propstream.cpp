/*
 * Tests that objects described by a TPropClass survive being written to a property stream and read
 * back, and that damaged input is refused. The sample types register getters and setters by
 * property name; WritePropStream walks these to produce bytes and ReadPropStream uses them to fill
 * an object. MakeFull, Write and Read serve the round trips, while Bytes builds streams by hand to
 * pin the exact layout and reach the reader's error paths. That layout is a signature, then name,
 * tag and value for a property, with a zero byte where the next name would start closing the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"

using namespace platform;

namespace {

// A collection item.
struct TTab : TPropObject {
    int64_t Position = 0;
    std::string Leader;
    const TPropClass& PropClass() const override { return Class(); }
    static const TPropClass& Class() {
        // Built once on the first call and kept for the whole run, so references and pointers to
        // it, such as the base pointer TSample passes on, stay valid.
        static const TPropClassOf<TTab> c = [] {
            TPropClassOf<TTab> k("TTab");
            k.Integer("Position", [](const TTab& o) { return o.Position; }, [](TTab& o, int64_t v) { o.Position = v; });
            // The trailing empty string is the default, so a tab without a leader writes no Leader
            // at all.
            k.String("Leader", [](const TTab& o) { return o.Leader; },
                     [](TTab& o, const std::string& v) { o.Leader = v; }, std::string());
            return k;
        }();
        return c;
    }
};

struct TBorder : TPropObject {
    int64_t Width = 1;
    bool Visible = true;
    const TPropClass& PropClass() const override { return Class(); }
    static const TPropClass& Class() {
        static const TPropClassOf<TBorder> c = [] {
            TPropClassOf<TBorder> k("TBorder");
            // The default 1 here must match the member's initial value: a width equal to it is
            // left out of the stream, and a fresh object has to supply it on reading.
            k.Integer("Width", [](const TBorder& o) { return o.Width; }, [](TBorder& o, int64_t v) { o.Width = v; }, 1);
            k.Boolean("Visible", [](const TBorder& o) { return o.Visible; },
                      [](TBorder& o, int64_t v) { o.Visible = v != 0; }, true);
            return k;
        }();
        return c;
    }
};

// A base class and a derived one, as style classes are built.
struct TBase : TPropObject {
    std::string StyleName = "Normal";
    int64_t Number = 0;
    const TPropClass& PropClass() const override { return BaseClass(); }
    static const TPropClassOf<TBase>& BaseClass() {
        static const TPropClassOf<TBase> c = [] {
            TPropClassOf<TBase> k("TBase");
            k.String("StyleName", [](const TBase& o) { return o.StyleName; },
                     [](TBase& o, const std::string& v) { o.StyleName = v; });
            k.Integer("Number", [](const TBase& o) { return o.Number; }, [](TBase& o, int64_t v) { o.Number = v; }, 0);
            return k;
        }();
        return c;
    }
};

enum class TSampleAlign { Left, Right, Center };

struct TSample : TBase {
    double Scale = 1.0;
    TSampleAlign Align = TSampleAlign::Left;
    uint64_t Styles = 0;  // bits: Bold, Italic, Underline
    std::string Blob;
    bool Hidden = false;
    bool StoreHidden = true;
    TBorder Border;
    std::vector<std::unique_ptr<TTab>> Tabs;
    // A defined property and a legacy one that is only read.
    int64_t ListId = 0;
    bool LegacySeen = false;

    const TPropClass& PropClass() const override { return Class(); }
    static const TPropClass& Class() {
        static const TPropClassOf<TSample> c = [] {
            // Linking to the base class puts StyleName and Number in front of the properties added
            // here and makes them findable through this class.
            TPropClassOf<TSample> k("TSample", &BaseClass());
            k.Float("Scale", [](const TSample& o) { return o.Scale; }, [](TSample& o, double v) { o.Scale = v; }, 1.0);
            // The names are indexed by enum value, so their order must follow TSampleAlign: index
            // 2 is alCenter, as Center is 2.
            k.Enum("Align", {"alLeft", "alRight", "alCenter"}, [](const TSample& o) { return static_cast<int>(o.Align); },
                   [](TSample& o, int64_t v) { o.Align = static_cast<TSampleAlign>(v); }, 0);
            // Name i stands for bit i, so 0b101 is written as fsBold and fsUnderline.
            k.Set("Styles", {"fsBold", "fsItalic", "fsUnderline"}, [](const TSample& o) { return o.Styles; },
                  [](TSample& o, int64_t v) { o.Styles = static_cast<uint64_t>(v); }, 0);
            k.Binary("Blob", [](const TSample& o) { return o.Blob; },
                     [](TSample& o, const std::string& v) { o.Blob = v; });
            k.Boolean("Hidden", [](const TSample& o) { return o.Hidden; },
                      [](TSample& o, int64_t v) { o.Hidden = v != 0; })
                .Stored([](const TSample& o) { return o.StoreHidden; });
            k.Object("Border", [](TSample& o) { return &o.Border; });
            // The callbacks count, fetch, clear and append. Reading clears first and then fills
            // the items that the last callback appends.
            k.Collection(
                "Tabs", [](const TSample& o) { return o.Tabs.size(); },
                [](TSample& o, int i) -> TTab& { return *o.Tabs[static_cast<size_t>(i)]; },
                [](TSample& o) { o.Tabs.clear(); },
                [](TSample& o) -> TTab& {
                    o.Tabs.push_back(std::make_unique<TTab>());
                    return *o.Tabs.back();
                });
            return k;
        }();
        return c;
    }
    void DefineProperties(TPropDefiner& d) override {
        // The last argument decides whether the value is written: an id of 0 leaves LstID out. The
        // second property has no getter and passes false, so it is only ever read.
        d.DefineInteger("LstID", [this] { return ListId; }, [this](int64_t v) { ListId = v; }, ListId != 0);
        d.DefineBoolean("SingleSymbols", nullptr, [this](bool v) { LegacySeen = v; }, false);
    }
};

// Gives every registered property a value other than its default, so that a property lost on the
// way shows up. The first tab keeps an empty Leader, which covers an omitted default inside an
// item.
TSample MakeFull() {
    TSample s;
    s.StyleName = "Heading";
    s.Number = -42;
    s.Scale = 2.5;
    s.Align = TSampleAlign::Center;
    s.Styles = 0b101;
    // The explicit length 3 is needed because the data starts with a zero byte, where a plain C
    // string would end.
    s.Blob = std::string("\0\x01\xff", 3);
    s.Hidden = true;
    s.Border.Width = 3;
    s.Border.Visible = false;
    for (int p : {10, 20}) {
        s.Tabs.push_back(std::make_unique<TTab>());
        s.Tabs.back()->Position = p;
        s.Tabs.back()->Leader = p == 20 ? "." : "";
    }
    s.ListId = 77;
    return s;
}

std::string Write(TPropObject& obj) {
    TMemoryStream m;
    WritePropStream(m, obj);
    return m.AsString();
}

bool Read(const std::string& bytes, TPropObject& obj, std::string* error = nullptr) {
    TMemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return ReadPropStream(m, obj, error);
}

// Hand-made streams for the reader's fault paths.
struct Bytes {
    // Starts with the signature, so a case only has to append properties.
    std::string s{kPropStreamSignature, 4};
    Bytes& U8(int v) { s += static_cast<char>(v); return *this; }
    // Lowest byte first: 3 becomes 03 00 00 00.
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
        return *this;
    }
    // One length byte precedes the characters, so a name can have at most 255 of them. A length of
    // 0 is the end mark of a property list.
    Bytes& Name(const std::string& n) { U8(static_cast<int>(n.size())); s += n; return *this; }
    Bytes& Double(double d) {
        char b[8];
        std::memcpy(b, &d, 8);
        s.append(b, 8);
        return *this;
    }
};

}  // namespace

TEST(PropStream, PropertiesListBaseClassFirstInDeclarationOrder) {
    std::vector<std::string> names;
    for (const TPropInfo* p : TSample::Class().Properties()) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"StyleName", "Number", "Scale", "Align", "Styles", "Blob", "Hidden",
                                               "Border", "Tabs"}));
    EXPECT_NE(TSample::Class().Find("StyleName"), nullptr);
    EXPECT_EQ(TBase::BaseClass().Find("Scale"), nullptr);
}

TEST(PropStream, RoundTripsEveryKindAndDefinedProperties) {
    TSample a = MakeFull();
    std::string bytes = Write(a);
    TSample b;
    b.Tabs.push_back(std::make_unique<TTab>());  // replaced: reading a collection empties it first
    std::string error;
    ASSERT_TRUE(Read(bytes, b, &error)) << error;
    EXPECT_EQ(b.StyleName, "Heading");
    EXPECT_EQ(b.Number, -42);
    EXPECT_EQ(b.Scale, 2.5);
    EXPECT_EQ(b.Align, TSampleAlign::Center);
    EXPECT_EQ(b.Styles, 0b101u);
    EXPECT_EQ(b.Blob, std::string("\0\x01\xff", 3));
    EXPECT_TRUE(b.Hidden);
    EXPECT_EQ(b.Border.Width, 3);
    EXPECT_FALSE(b.Border.Visible);
    ASSERT_EQ(b.Tabs.size(), 2u);
    EXPECT_EQ(b.Tabs[0]->Position, 10);
    EXPECT_EQ(b.Tabs[1]->Leader, ".");
    EXPECT_EQ(b.ListId, 77);
    // Writing the copy again and comparing bytes also covers what is not checked singly above,
    // such as the first tab's empty Leader.
    EXPECT_EQ(Write(b), bytes);
}

TEST(PropStream, WritesOnlyStoredPropertiesThatDifferFromTheirDefaults) {
    TSample s;
    s.StyleName.clear();  // no default declared: always written
    std::string bytes = Write(s);
    // StyleName, Blob and Hidden (no default), Border with nothing inside,
    // empty Tabs; no LstID.
    Bytes expect;
    expect.Name("StyleName").U8(5).U32(0);
    expect.Name("Blob").U8(8).U32(0);
    // A boolean has no value bytes; the tag itself carries it, 2 for false and 3 for true.
    expect.Name("Hidden").U8(2);
    // Width 1 and Visible true equal their defaults, so the object holds only its closing zero.
    expect.Name("Border").U8(9).U8(0);
    expect.Name("Tabs").U8(10).U8(0);
    expect.U8(0);
    EXPECT_EQ(bytes, expect.s);

    s.StoreHidden = false;  // the stored predicate wins over the value
    s.Hidden = true;
    EXPECT_EQ(Write(s).find("Hidden"), std::string::npos);
}

// The reader must consume a skipped value to its exact end, or the following names would be read
// from the wrong place. The known properties placed after the unknown ones prove that it does.
TEST(PropStream, SkipsUnknownNamesAndValuesThatDoNotFit) {
    Bytes b;
    b.Name("Unknown").U8(5).U32(3);
    b.s += "abc";
    // An unknown object holding one integer: tag 1, eight value bytes, then the zero that closes
    // the object.
    b.Name("Nested").U8(9).Name("Deep").U8(1);
    b.s.append(8, '\x07');
    b.U8(0);
    // An unknown collection with one item: marker 1 opens the item, X is true, the first zero ends
    // the item's properties and the second ends the collection.
    b.Name("OldTabs").U8(10).U8(1).Name("X").U8(3).U8(0).U8(0);
    b.Name("Align").U8(6).Name("alJustify");          // unknown identifier: ignored
    // Two names follow the count. fsItalic sets bit 1 and fsShadow is dropped, which leaves 0b10
    // instead of losing the whole set.
    b.Name("Styles").U8(7).U32(2).Name("fsItalic").Name("fsShadow");
    b.Name("Number").U8(5).U32(1);                    // a string for an integer: ignored
    b.s += "9";
    b.Name("Scale").U8(1);                            // an integer for a float: accepted
    b.s += std::string("\x03\0\0\0\0\0\0\0", 8);
    b.Name("SingleSymbols").U8(3);                    // legacy defined property
    b.U8(0);
    TSample s;
    std::string error;
    ASSERT_TRUE(Read(b.s, s, &error)) << error;
    EXPECT_EQ(s.Align, TSampleAlign::Left);
    EXPECT_EQ(s.Styles, 0b10u);
    EXPECT_EQ(s.Number, 0);
    EXPECT_EQ(s.Scale, 3.0);
    EXPECT_TRUE(s.LegacySeen);
}

// The read still succeeds, and Scale keeps its initial 1.0 instead of taking the bad value.
TEST(PropStream, IgnoresFloatsThatAreNotFinite) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Bytes b;
        b.Name("Scale").U8(4).Double(bad).U8(0);
        TSample s;
        ASSERT_TRUE(Read(b.s, s));
        EXPECT_EQ(s.Scale, 1.0);
    }
}

TEST(PropStream, RejectsMalformedStreams) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"bad signature", std::string("QPS2\0", 5)});
    cases.push_back({"empty", ""});
    {
        Bytes b;
        // The length claims almost 4 GiB while no bytes follow, so it has to be checked against
        // what remains.
        b.Name("StyleName").U8(5).U32(0xFFFFFFF0u);  // longer than the stream
        cases.push_back({"long string", b.s});
    }
    {
        Bytes b;
        b.Name("Styles").U8(7).U32(1000000);
        cases.push_back({"set count beyond the bytes", b.s});
    }
    {
        Bytes b;
        b.Name("X").U8(99);
        cases.push_back({"unknown tag", b.s});
    }
    {
        Bytes b;
        // Only 1 (an item follows) and 0 (the end) may stand here.
        b.Name("Tabs").U8(10).U8(2);
        cases.push_back({"bad item marker", b.s});
    }
    {
        Bytes b;
        // Opens kMaxPropNesting + 2 objects; the next loop adds one zero more than that, closing
        // them and the root list. The stream is thus complete, and depth alone can make it fail.
        // TBorder has no Border property, so the levels below the first are unknown names and the
        // limit must hold while skipping too.
        for (int i = 0; i <= kMaxPropNesting + 1; ++i) b.Name("Border").U8(9);
        for (int i = 0; i <= kMaxPropNesting + 2; ++i) b.U8(0);
        cases.push_back({"nesting", b.s});
    }
    for (const Case& c : cases) {
        TSample s;
        std::string error;
        EXPECT_FALSE(Read(c.bytes, s, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PropStream, EveryTruncationFailsCleanly) {
    TSample a = MakeFull();
    std::string bytes = Write(a);
    // Stops one short of the full size. The longest prefix lacks only the zero that ends the root
    // list, and even that must be an error.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TSample s;
        EXPECT_FALSE(Read(bytes.substr(0, n), s)) << n;
    }
}

// A property stream may be embedded in a larger one, so the position afterwards matters on success
// and on failure.
TEST(PropStream, LeavesTheStreamAfterWhatWasRead) {
    TSample a = MakeFull();
    const std::string body = Write(a);
    Bytes unknown;
    unknown.Name("X").U8(99);
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        size_t taken;  // bytes the reader took
    } cases[] = {
        {"a whole stream", body, true, body.size()},
        {"an unknown tag", unknown.s, false, unknown.s.size()},
        {"a wrong signature", "QPS2", false, 4},
    };
    for (const Case& c : cases) {
        // Bytes before and after the body show that reading starts at the current position and
        // does not run into what follows.
        const std::string bytes = "ab" + c.bytes + "tail";
        TMemoryStream m(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        m.SetPosition(2);
        TSample s;
        EXPECT_EQ(ReadPropStream(m, s), c.ok) << c.what;
        EXPECT_EQ(m.Position(), static_cast<int64_t>(2 + c.taken)) << c.what;
    }
}

TEST(PropStream, EnumOutOfRangeIsAWriteError) {
    TSample s;
    // Only indexes 0 to 2 have names, so 7 cannot be written as an identifier, and the writer
    // raises instead of producing a stream.
    s.Align = static_cast<TSampleAlign>(7);
    TMemoryStream m;
    EXPECT_THROW(WritePropStream(m, s), EWriteError);
}
