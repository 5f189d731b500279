/*
 * Covers style templates: naming, ids, the parent tree, and how their properties flow into text
 * and paragraph styles. A template contributes the properties in its valid sets; a search goes up
 * through its parents, then on to the paragraph's template where one is given, and finally to the
 * template named Normal or to style 0 of the sheet. Properties that a style marks as modified can
 * hold out against this, depending on the reset argument. The tree must stay free of cycles, which
 * the parent setter enforces during editing and loading enforces by cutting a link. References to
 * templates are kept across later Add calls, so adding must not move existing ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "richtext/model/DVStyle.h"
#include "StyleTestUtil.h"

using namespace richtext;

namespace {
// Returns the message of the refusal, or an empty string when the parent was accepted. Exceptions
// of other types pass through and fail the test.
std::string CircularMessage(TDVStyleTemplate& t, int32_t parent) {
    try {
        t.SetParentId(parent);
    } catch (const EDocViewError& e) {
        return e.what();
    }
    return "";
}
}  // namespace

TEST(StyleTemplates, NewTemplatesAreNamedFromTheCounter) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    EXPECT_EQ(c.Add().Name(), "Style 1");
    EXPECT_EQ(c.Add().Name(), "Style 2");
    // The names are now Style 3 and Style 2. The next number would be 3, which is in use, so the
    // search goes on to 4.
    c.Items(0).SetName("Style 3");
    EXPECT_EQ(c.Add().Name(), "Style 4");  // 3 is taken
    c.Clear();
    EXPECT_EQ(c.Add().Name(), "Style 1");
    // Deleting the last remaining template starts the count again, just as Clear does.
    c.Delete(0);
    EXPECT_EQ(c.Add().Name(), "Style 1");
}

TEST(StyleTemplates, NamePatternIsFilledLiterallyAndTheSearchEnds) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    // Just the %d is replaced. The %s and the doubled percent sign come out unchanged, so the
    // pattern is not run through a printf-style formatter.
    c.DefStyleName = "%s %d%%";
    EXPECT_EQ(c.Add().Name(), "%s 1%%");
    c.DefStyleName = "Fixed";
    c.Add();
    EXPECT_EQ(c.Add().Name(), "Fixed");  // no counter in the pattern: the loop still ends
}

TEST(StyleTemplates, IdsAreDrawnFromOneAndUnique) {
    {
        // A source stuck on one value: ids still differ and are never 0.
        styletest::TScriptedRandom rnd({0});
        styletest::TRandomScope scope(&rnd);
        TDVStyle sheet;
        auto& c = sheet.StyleTemplates();
        TDVStyleTemplate& a = c.Add();
        TDVStyleTemplate& b = c.Add();
        TDVStyleTemplate& d = c.Add();
        std::vector<int32_t> ids{d.Id(), a.Id(), b.Id()};
        // Sorted because the test fixes the set of ids, not which template receives which.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
        // FindById returns an index, so the second template is 1; an unknown id gives -1.
        EXPECT_EQ(c.FindById(b.Id()), 1);
        EXPECT_EQ(c.FindById(123456), -1);
    }
    // The top of the range: 0x7FFFFFFD plus one is 0x7FFFFFFE, which still fits in a signed 32-bit
    // id.
    styletest::TScriptedRandom top({0x7FFFFFFD});
    styletest::TRandomScope scope(&top);
    TDVStyle sheet;
    EXPECT_EQ(sheet.StyleTemplates().Add().Id(), 0x7FFFFFFE);
}

TEST(StyleTemplates, CircularParentsAreRefused) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    TDVStyleTemplate& a = c.Add();
    TDVStyleTemplate& b = c.Add();
    TDVStyleTemplate& d = c.Add();
    EXPECT_EQ(CircularMessage(a, a.Id()), "Circular references are not allowed");
    // A refused change must leave the old parent in place; -1 means no parent.
    EXPECT_EQ(a.ParentId(), -1);
    EXPECT_EQ(a.Parent(), nullptr);
    b.SetParentId(a.Id());
    d.SetParentId(b.Id());
    EXPECT_EQ(d.Parent(), &b);
    EXPECT_EQ(a.Children(), std::vector<TDVStyleTemplate*>{&b});
    // b hangs below a and d below b, so putting a below d would close the loop a, d, b, a.
    EXPECT_EQ(CircularMessage(a, d.Id()), "Circular references are not allowed");
    EXPECT_EQ(a.ParentId(), -1);
    b.SetParentId(-1);
    EXPECT_TRUE(a.Children().empty());
    a.SetParentId(d.Id());  // no cycle any more
    EXPECT_EQ(a.Parent(), &d);
}

TEST(StyleTemplates, NearestTemplateInTheChainWins) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    TDVStyleTemplate& parent = c.Add();
    TDVStyleTemplate& child = c.Add();
    child.SetParentId(parent.Id());
    parent.TextStyle.Color = 0x0000FF;
    parent.TextStyle.Size = 20;
    // The valid set decides what a template offers; a value assigned without its bit is ignored.
    parent.ValidTextProperties = FontProp(dvfiColor) | FontProp(dvfiSize);
    child.TextStyle.Color = 0x00FF00;
    child.ValidTextProperties = FontProp(dvfiColor);
    parent.ParaStyle.SpaceAfter = 6;
    // Paragraph properties are spread over two sets, so each bit has to go into the matching one.
    parent.ValidParaProperties1 = ParaProps1(ParaProp(dvpiSpaceAfter));
    child.ParaStyle.BiDiMode = TDVBiDiMode::dvbdRightToLeft;
    child.ValidParaProperties2 = ParaProps2(ParaProp(dvpiBiDiMode));

    TFontInfo f;
    f.Style = platform::fsBold;
    f.Style.Include(platform::fsItalic);
    f.FontName = "Courier New";
    // Size and bold are marked as modified, italic is not. That is why bold survives the call
    // below and italic is reset.
    f.ModifiedProperties = FontProp(dvfiSize) | FontProp(dvfiBold);
    // The result reports what came from the template chain. Size is missing because it was
    // protected, and the font name because it came from text style 0.
    TDVFontInfoProperties applied = child.ApplyToTextStyle(f, nullptr, false);
    EXPECT_EQ(f.Color, 0x00FF00);
    EXPECT_EQ(f.Size, 10);  // modified: kept
    EXPECT_EQ(applied, FontProp(dvfiColor));
    // The rest comes from text style 0 of the sheet (no normal template),
    // except what the style itself modified.
    EXPECT_TRUE(f.Style.Contains(platform::fsBold));
    EXPECT_FALSE(f.Style.Contains(platform::fsItalic));
    EXPECT_EQ(f.FontName, "Arial");

    TFontInfo g;
    g.ModifiedProperties = FontProp(dvfiSize);
    // With reset, the modified mark no longer protects the size, so the parent's 20 is taken. The
    // marks are cleared and the style is tied to the template.
    child.ApplyToTextStyle(g, nullptr, true);
    EXPECT_EQ(g.Size, 20);
    EXPECT_EQ(g.ModifiedProperties, 0u);
    EXPECT_EQ(g.StyleTemplateId(), child.Id());

    TParaInfo p;
    child.ApplyToParaStyle(p, true);
    EXPECT_EQ(p.SpaceAfter, 6);
    EXPECT_EQ(p.BiDiMode, TDVBiDiMode::dvbdRightToLeft);
    EXPECT_EQ(p.StyleTemplateId(), child.Id());
}

TEST(StyleTemplates, NormalTemplateFollowsItsName) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    // Differs from the default of 10, so the fallback to text style 0 can be recognised further
    // down.
    sheet.TextStyles().Items(0).Size = 13;
    TDVStyleTemplate& n = c.Add();
    n.SetName("Normal");
    n.TextStyle.Size = 30;
    n.ValidTextProperties = FontProp(dvfiSize);
    EXPECT_EQ(c.NormalStyleTemplate(), &n);
    TFontInfo f;
    c.ResetTextStyle(f, nullptr);
    EXPECT_EQ(f.Size, 30);
    EXPECT_EQ(f.StyleTemplateId(), n.Id());
    // The lookup goes by name, so renaming the template leaves the collection without a normal
    // template.
    n.SetName("Body");
    EXPECT_EQ(c.NormalStyleTemplate(), nullptr);
    TFontInfo g;
    g.ModifiedProperties = FontProp(dvfiColor);
    // With no normal template the size comes from text style 0, the marks are cleared, and the
    // template id is -1.
    c.ResetTextStyle(g, nullptr);
    EXPECT_EQ(g.Size, 13);
    EXPECT_EQ(g.ModifiedProperties, 0u);
    EXPECT_EQ(g.StyleTemplateId(), -1);

    TParaInfo p;
    // Any nonzero value would do; the reset has to clear it.
    p.ModifiedProperties1 = 3;
    p.SpaceBefore = 9;
    c.ResetParaStyle(p);
    EXPECT_EQ(p.SpaceBefore, 0);
    EXPECT_EQ(p.ModifiedProperties1, 0u);
}

TEST(StyleTemplates, TemplatePartsRefuseStyleIdentity) {
    TDVStyle sheet;
    TDVStyleTemplate& t = sheet.StyleTemplates().Add();
    // The parts inside a template have no identity of their own as styles, so the setters for
    // name, base style, standard flag and template id raise.
    EXPECT_THROW(t.TextStyle.SetStyleName("x"), EDocViewError);
    EXPECT_THROW(t.ParaStyle.SetBaseStyleNo(1), EDocViewError);
    EXPECT_THROW(t.ListStyle.SetStandard(false), EDocViewError);
    EXPECT_THROW(t.TextStyle.SetStyleTemplateId(1), EDocViewError);
    try {
        t.TextStyle.SetStyleName("x");
    } catch (const EDocViewError& e) {
        EXPECT_STREQ(e.what(), "This property is not valid here");
    }
    EXPECT_EQ(t.TextStyle.Owner(), &t);
}

TEST(StyleTemplates, AssignKeepsTheTreeByIndexOrById) {
    TDVStyle from;
    auto& src = from.StyleTemplates();
    TDVStyleTemplate& a = src.Add();
    TDVStyleTemplate& b = src.Add();
    b.SetParentId(a.Id());
    b.ValidTextProperties = FontProp(dvfiItalic);
    TDVStyle to;
    // The parent is checked by position and pointer here, as Assign need not keep the ids.
    to.StyleTemplates().Assign(src);
    auto& dst = to.StyleTemplates();
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_EQ(dst[1].Parent(), &dst[0]);
    EXPECT_EQ(dst[1].Name(), "Style 2");
    EXPECT_EQ(dst[1].ValidTextProperties, FontProp(dvfiItalic));
    TDVStyle same;
    // With true the ids are copied as well, so the parent id of the source is valid in the copy.
    same.StyleTemplates().AssignStyleTemplates(src, true);
    EXPECT_EQ(same.StyleTemplates()[0].Id(), a.Id());
    EXPECT_EQ(same.StyleTemplates()[1].ParentId(), a.Id());
    EXPECT_EQ(same.StyleTemplates()[1].Parent(), &same.StyleTemplates()[0]);
}

TEST(StyleTemplates, StreamKeepsIdsAndCutsACycleWithoutRaising) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    TDVStyleTemplate& a = c.Add();
    TDVStyleTemplate& b = c.Add();
    a.SetName("Normal");
    b.SetParentId(a.Id());
    b.TextStyle.Color = 0x00FF00;
    b.ValidTextProperties = FontProp(dvfiColor);
    TDVStyle copy;
    {
        platform::TMemoryStream m;
        sheet.SaveToStream(m);
        m.Seek(0, platform::TSeekOrigin::soBeginning);
        ASSERT_TRUE(copy.LoadFromStream(m));
    }
    auto& cc = copy.StyleTemplates();
    ASSERT_EQ(cc.Count(), 2);
    EXPECT_EQ(cc[0].Id(), a.Id());
    EXPECT_EQ(cc[1].Parent(), &cc[0]);
    EXPECT_EQ(cc.NormalStyleTemplate(), &cc[0]);
    EXPECT_EQ(cc[1].TextStyle.Color, 0x00FF00);
    EXPECT_EQ(cc[1].TextStyle.StyleName(), "Font Style");

    // Close a cycle behind the setter's back, as a stream can.
    copy.SetLoading(true);
    cc[0].SetParentId(cc[1].Id());
    copy.SetLoading(false);
    TDVStyle third;
    {
        platform::TMemoryStream m;
        copy.SaveToStream(m);
        m.Seek(0, platform::TSeekOrigin::soBeginning);
        // Loading must succeed in spite of the cycle in the data.
        ASSERT_TRUE(third.LoadFromStream(m));
    }
    auto& tc = third.StyleTemplates();
    // The first template keeps its link, so the second one is where the loop would close.
    EXPECT_EQ(tc[0].Parent(), &tc[1]);
    EXPECT_EQ(tc[1].ParentId(), -1);  // the template that closes the cycle loses its parent
    EXPECT_EQ(tc[1].Parent(), nullptr);
}

// ApplyToTextStyle takes, for each property: the template's own chain first,
// then the chain of the paragraph's template, then the normal template's
// chain (or, without one, text style 0). Each row fixes the sources and
// checks where every probed property came from.
TEST(StyleTemplates, TextPropertiesComeFromTemplateThenParagraphThenNormal) {
    // None leaves the paragraph without a template, Own ties it to paraT, and Missing gives it an
    // id that matches no template.
    enum class ParaTemplate { None, Own, Missing };
    struct Row {
        const char* what;
        bool normal;            // a "Normal" template exists
        ParaTemplate para;      // the paragraph style's template
        bool reset;
        bool sizeModified;      // the destination marks Size as modified
        bool styleOnParaTemplate;  // the destination's StyleTemplateId is the paragraph's template
        int32_t size;
        const char* fontName;
        bool italic;
        int32_t vShift;
        // Counts what came from the two template chains; italic from the normal template is not
        // reported.
        TDVFontInfoProperties applied;
        TDVFontInfoProperties modifiedAfter;
    };
    const TDVFontInfoProperties color = FontProp(dvfiColor), size = FontProp(dvfiSize),
                                name = FontProp(dvfiFontName);
    const Row rows[] = {
        // Size from the paragraph's template (nearer than its parent), the
        // name from that template's parent, italic from the normal template,
        // VShift defined nowhere: untouched.
        {"paragraph chain and normal", true, ParaTemplate::Own, false, false, false, 20, "Times New Roman", true, 7,
         color | size | name, 0},
        // Without a normal template the rest is text style 0.
        {"paragraph chain and style 0", false, ParaTemplate::Own, false, false, false, 20, "Times New Roman", false,
         -2, color | size | name, 0},
        // No paragraph template (absent or unknown): only the own chain.
        {"no paragraph template", true, ParaTemplate::None, false, false, false, 11, "Arial", true, 7, color, 0},
        {"unknown paragraph template", true, ParaTemplate::Missing, false, false, false, 11, "Arial", true, 7, color,
         0},
        // Without reset, a modified property is never taken.
        {"modified kept", true, ParaTemplate::Own, false, true, true, 11, "Times New Roman", true, 7, color | name,
         size},
        // With reset, the paragraph's chain still skips modified properties of
        // a style that belongs to another template ...
        {"reset, other template", true, ParaTemplate::Own, true, true, false, 11, "Times New Roman", true, 7,
         color | name, size},
        // ... but overrides them in a style of the paragraph's own template.
        {"reset, same template", true, ParaTemplate::Own, true, true, true, 20, "Times New Roman", true, 7,
         color | size | name, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TDVStyle sheet;
        // The destination starts with VShift 7, so -2 can come from nowhere but text style 0.
        sheet.TextStyles().Items(0).VShift = -2;
        auto& c = sheet.StyleTemplates();
        TDVStyleTemplate& own = c.Add();
        own.TextStyle.Color = 0x0000FF;
        own.ValidTextProperties = color;
        TDVStyleTemplate& paraParent = c.Add();
        paraParent.TextStyle.FontName = "Times New Roman";
        // Loses to the 20 of paraT, which is nearer in the chain, while the font name set here is
        // still reached.
        paraParent.TextStyle.Size = 30;
        paraParent.ValidTextProperties = name | size;
        TDVStyleTemplate& paraT = c.Add();
        paraT.SetParentId(paraParent.Id());
        paraT.TextStyle.Color = 0x00FF00;  // loses to the own template
        paraT.TextStyle.Size = 20;
        paraT.ValidTextProperties = color | size;
        TDVStyleTemplate& normal = c.Add();
        // The template exists in both cases; under the name Body it does not act as the normal
        // template.
        normal.SetName(r.normal ? "Normal" : "Body");
        normal.TextStyle.Style = platform::fsItalic;
        normal.TextStyle.Size = 40;  // outside its valid set: never taken
        normal.ValidTextProperties = FontProp(dvfiItalic);

        TParaInfo para;
        if (r.para == ParaTemplate::Own) para.SetStyleTemplateId(paraT.Id());
        if (r.para == ParaTemplate::Missing) para.SetStyleTemplateId(0x7FFFFFF0);
        TFontInfo f;
        f.Size = 11;
        f.VShift = 7;
        // Marked after the size is set, so the rows can tell a protected 11 from the 20 of the
        // paragraph's template.
        if (r.sizeModified) f.ModifiedProperties = size;
        if (r.styleOnParaTemplate) f.SetStyleTemplateId(paraT.Id());

        // For the plain paragraph row, colour comes from own, size 20 from paraT and the font name
        // from paraParent. Italic follows from the normal template, and VShift stays 7 because no
        // template defines it.
        EXPECT_EQ(own.ApplyToTextStyle(f, &para, r.reset), r.applied);
        EXPECT_EQ(f.Color, 0x0000FF);
        EXPECT_EQ(f.Size, r.size);
        EXPECT_EQ(f.FontName, r.fontName);
        EXPECT_EQ(f.Style.Contains(platform::fsItalic), r.italic);
        EXPECT_EQ(f.VShift, r.vShift);
        EXPECT_EQ(f.ModifiedProperties, r.modifiedAfter);
        // Without reset the destination keeps the template id it had, -1 if none was set.
        EXPECT_EQ(f.StyleTemplateId(), r.reset ? own.Id() : (r.styleOnParaTemplate ? paraT.Id() : -1));
    }
}

TEST(StyleTemplates, ParagraphRestComesFromTheNormalChainOrStyleZero) {
    for (bool normal : {true, false}) {
        SCOPED_TRACE(normal);
        TDVStyle sheet;
        // Marks paragraph style 0, so a left indent of 12 shows that the fallback went there.
        sheet.ParaStyles().Items(0).LeftIndent = 12;
        auto& c = sheet.StyleTemplates();
        TDVStyleTemplate& base = c.Add();
        base.ParaStyle.SpaceBefore = 4;
        base.ValidParaProperties1 = ParaProps1(ParaProp(dvpiSpaceBefore));
        TDVStyleTemplate& n = c.Add();
        n.SetName(normal ? "Normal" : "Body");
        n.SetParentId(base.Id());  // the normal template's chain reaches its parent
        TDVStyleTemplate& t = c.Add();
        t.ParaStyle.SpaceAfter = 6;
        t.ValidParaProperties1 = ParaProps1(ParaProp(dvpiSpaceAfter));
        TParaInfo p;
        // With a normal template, 9 becomes 4 through its parent, and the indent of 5 stays
        // because no template in the chain defines it. Without one, both are overwritten from
        // paragraph style 0 with 0 and 12.
        p.SpaceBefore = 9;
        p.LeftIndent = 5;
        t.ApplyToParaStyle(p, false);
        EXPECT_EQ(p.SpaceAfter, 6);
        EXPECT_EQ(p.SpaceBefore, normal ? 4 : 0);
        EXPECT_EQ(p.LeftIndent, normal ? 5 : 12);
    }
}

TEST(StyleTemplates, ApplyingToAnotherTemplatesPartSkipsTheBaseStyle) {
    TDVStyle sheet;
    auto& c = sheet.StyleTemplates();
    TDVStyleTemplate& from = c.Add();
    TDVStyleTemplate& to = c.Add();
    from.TextStyle.Color = 0x123456;
    from.TextStyle.Size = 15;
    // The full set includes the base style number, which a template part refuses, so the copy has
    // to leave that one out to avoid raising.
    from.ValidTextProperties = kDVAllFontInfoProperties;
    EXPECT_NO_THROW(from.AssignTo(to.TextStyle));
    EXPECT_EQ(to.TextStyle.Color, 0x123456);
    EXPECT_EQ(to.TextStyle.Size, 15);
    EXPECT_EQ(to.TextStyle.BaseStyleNo(), -1);
    from.TextStyle.Size = 16;
    // Asking for the base style explicitly must not raise either, and the size named beside it is
    // still copied.
    EXPECT_NO_THROW(to.TextStyle.AssignValidProperties(from.TextStyle, FontProp(dvfiBaseStyleNo) | FontProp(dvfiSize)));
    EXPECT_EQ(to.TextStyle.Size, 16);
    // An ordinary text style still takes the base style.
    TFontInfo src, dst;
    // Neither style belongs to a template, so the base style number is copied like other
    // properties.
    src.SetBaseStyleNo(3);
    dst.AssignValidProperties(src, FontProp(dvfiBaseStyleNo));
    EXPECT_EQ(dst.BaseStyleNo(), 3);
}
