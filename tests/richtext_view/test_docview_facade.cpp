// The view's document operations: RTF appended and written back, DVF with
// the view's layout record applied to another view, plain text, clearing.
#include "DocViewTestSupport.h"

#include <fstream>
#include <sstream>

#include "platform/rtl/Classes.h"
#include "platform/ui/DocControls.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"

using namespace docviewtest;

namespace {

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string and no error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool AppendFile(TDocView& v, const std::string& path) {
    platform::TMemoryStream ms;
    const std::string bytes = ReadFile(path);
    ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the stream at its end, and reading goes on from the current position, so it
    // has to be rewound first.
    ms.SetPosition(0);
    return v.AppendRTF(ms);
}

// The text is taken from the items, so this also works on a view that has not been formatted yet.
std::string PlainText(TDocView& v) {
    platform::TMemoryStream ms;
    v.WriteText(ms, 80, false, false);
    return ms.AsString();
}

// The plain ASCII words of a text, in order.
std::vector<std::string> AsciiWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        bool ascii = !w.empty();
        // The loop variable is unsigned because isalpha is undefined for negative values, which
        // bytes above 127 would be as plain char.
        for (unsigned char c : w) ascii = ascii && std::isalpha(c);
        // A word with a digit or punctuation attached, such as "end,", is dropped whole. Words of
        // one or two letters are left out as well, since they would easily be found inside longer
        // ones.
        if (ascii && w.size() > 2) words.push_back(w);
    }
    return words;
}

// Has to run before AppendRTF, which reads with the settings in force at that moment.
void PrepareImport(TDocView& v) {
    TDVRTFReaderProperties* p = v.RTFReadProperties();
    p->UnicodeMode = dvruMixed;
    p->TextStyleMode = dvrsAddIfNeeded;
    p->ParaStyleMode = dvrsAddIfNeeded;
}

}  // namespace

TEST(DocViewFacade, AppendRTFReadsTheDocumentAndWritesItBack) {
    const std::string base = std::string(QUORVA_TEST_DATA) + "/rtf/lo_doc";
    ViewForm f;
    PrepareImport(*f.view);
    ASSERT_TRUE(AppendFile(*f.view, base + ".rtf"));
    const std::string text = PlainText(*f.view);
    // Every plain word of the producer's text, in its order.
    size_t at = 0;
    for (const std::string& w : AsciiWords(ReadFile(base + ".txt"))) {
        // Each search starts behind the previous match, so a word that occurs twice must be found
        // twice, and a word out of order fails. Extra text between the words is accepted.
        const size_t found = text.find(w, at);
        ASSERT_NE(found, std::string::npos) << w << "\n" << text;
        at = found + w.size();
    }
    const int items = f.view->ItemCount();
    // Appending does not clear: the same document twice.
    ASSERT_TRUE(AppendFile(*f.view, base + ".rtf"));
    // Exactly twice the count also shows that the second copy's first item was not joined to the
    // last item of the first copy.
    EXPECT_EQ(f.view->ItemCount(), 2 * items);
    // Written and read again without error, into a view of its own.
    platform::TMemoryStream rtf;
    ASSERT_TRUE(f.view->WriteRTF(rtf, false));
    rtf.SetPosition(0);
    // The second view has a form and style sheet of its own, so nothing left over from the first
    // can help the reading.
    ViewForm g;
    PrepareImport(*g.view);
    EXPECT_TRUE(g.view->AppendRTF(rtf));
    EXPECT_GT(g.view->ItemCount(), 0);
    f.Show();
    // The document height is a result of the layout, so it is checked only after Format.
    f.view->Format();
    EXPECT_GT(f.view->GetDocumentHeight(), 100);
}

TEST(DocViewFacade, TabLeadersWrittenBackAfterLayout) {
    // Stops with each RTF leader: laying the document out hands the tabs
    // their leaders, and the stops are written back to RTF as they were
    // read, before and after layout alike; HTML writes each tab's leader.
    const char* leaders[] = {"\\tldot", "\\tlmdot", "\\tlhyph", "\\tlul", "\\tlth", "\\tleq", ""};
    // \tlth is read as an underline, so its paragraph shares the one before.
    const char* written[] = {"\\tldot", "\\tlmdot", "\\tlhyph", "\\tlul", "\\tleq", ""};
    std::string body;
    // Each leader gets a paragraph of its own; the first is \pard\tqr\tldot\tx3000 a\tab b\par.
    // \pard resets the paragraph settings, so the stops do not add up from one paragraph to the
    // next.
    for (const char* l : leaders) body += std::string("\\pard\\tqr") + l + "\\tx3000 a\\tab b\\par ";
    ViewForm f;
    PrepareImport(*f.view);
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + body + "}";
    platform::TMemoryStream in;
    in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    in.SetPosition(0);
    ASSERT_TRUE(f.view->AppendRTF(in));
    // Called once before and once after Format, so that the two outputs can be compared as whole
    // strings.
    auto writeRtf = [&f]() {
        platform::TMemoryStream ms;
        EXPECT_TRUE(f.view->WriteRTF(ms, false));
        return ms.AsString();
    };
    auto writeHtml = [&f]() {
        platform::TMemoryStream ms;
        int counter = 0;
        EXPECT_TRUE(f.Data().WriteHTML(ms, "", "T", "img", 0, platform::clNone, counter, 0, 0, 0, 0, nullptr,
                                       nullptr));
        return ms.AsString();
    };
    const std::string before = writeRtf();
    f.view->Format();
    std::vector<std::string> got;
    for (int i = 0; i < f.view->ItemCount(); ++i)
        if (auto* tab = dynamic_cast<TDVTabItemInfo*>(f.view->GetItem(i))) got.push_back(tab->Leader);
    // One entry for each tab, in the order of the leaders above: \tlmdot gives the middle dot
    // 0xB7, \tlul and \tlth both give an underline, and the stop without a leader gives an empty
    // string.
    EXPECT_EQ(got, (std::vector<std::string>{".", "\xB7", "-", "_", "_", "=", ""}));
    const std::string after = writeRtf();
    EXPECT_EQ(after, before);
    size_t at = 0;
    for (const char* w : written) {
        // Searching on from the previous stop checks the order too. The loop looks for six stops
        // although seven were read, because the two underlined ones are written as one.
        const std::string stop = std::string("\\tqr") + w + "\\tx3000";
        const size_t found = after.find(stop, at);
        ASSERT_NE(found, std::string::npos) << stop << "\n" << after;
        at = found + stop.size();
    }
    // HTML is written after Format because it uses the leader that the layout stored in each tab.
    const std::string html = writeHtml();
    EXPECT_NE(html.find("a........b"), std::string::npos) << html;
    EXPECT_NE(html.find("a--------b"), std::string::npos) << html;
    // Without a leader the gap is eight blanks, alternately plain and non-breaking, because a
    // browser would collapse a run of plain spaces into one.
    EXPECT_NE(html.find("a &nbsp; &nbsp; &nbsp; &nbsp;b"), std::string::npos) << html;
}

// The input ends with two groups still open. The answer is false, but the paragraph before the
// break stays in the document, so a caller must not take false to mean that nothing changed.
TEST(DocViewFacade, BrokenRTFAnswersFalseAndKeepsWhatWasRead) {
    ViewForm f;
    platform::TMemoryStream ms;
    const std::string bytes = "{\\rtf1\\ansi kept text\\par {\\*\\unclosed";
    ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    ms.SetPosition(0);
    EXPECT_FALSE(f.view->AppendRTF(ms));
    EXPECT_NE(PlainText(*f.view).find("kept text"), std::string::npos);
}

TEST(DocViewFacade, WriteDVFCarriesTheLayoutThatApplyLayoutSets) {
    ViewForm f;
    // The flag is added to the options already set. The writing view needs dvfoSaveLayout and the
    // reading view dvfoLoadLayout for the record to travel.
    f.view->SetDVFOptions(f.view->DVFOptions() | dvfoSaveLayout);
    f.view->SetLeftMargin(20);
    f.view->SetRightMargin(20);
    f.view->SetTopMargin(20);
    f.view->SetBottomMargin(20);
    f.view->SetMinTextWidth(150);
    f.view->AddStyledText("Laid out", 0, 0);
    platform::TMemoryStream dvf;
    ASSERT_TRUE(f.view->WriteDVF(dvf, false));
    dvf.SetPosition(0);

    ViewForm g;
    g.view->SetDVFOptions(g.view->DVFOptions() | dvfoLoadLayout);
    TDVLayoutInfo layout;
    platform::TColor color = platform::clNone;
    // Loading only fills the record and leaves the view's margins to ApplyLayout. The record is
    // checked first, so a failure shows whether reading or applying went wrong.
    ASSERT_TRUE(g.Data().LoadDVF(dvf, &color, &g.view->Background(), &layout));
    ASSERT_TRUE(layout.Loaded);
    EXPECT_EQ(layout.LeftMargin, 20);
    EXPECT_EQ(layout.BottomMargin, 20);
    EXPECT_EQ(layout.MinTextWidth, 150);
    g.view->ApplyLayout(layout);
    EXPECT_EQ(g.view->LeftMargin(), 20);
    EXPECT_EQ(g.view->RightMargin(), 20);
    EXPECT_EQ(g.view->TopMargin(), 20);
    EXPECT_EQ(g.view->BottomMargin(), 20);
    EXPECT_EQ(g.view->MinTextWidth(), 150);
    EXPECT_EQ(g.view->GetItemText(0), "Laid out");
}

TEST(DocViewFacade, ApplyLayoutSetsTheDirectionWithoutFormatting) {
    ViewForm f;
    f.view->AddStyledText("text", 0, 0);
    f.Show();
    f.view->ResetLayout();  // showing laid it out
    TDVLayoutInfo layout;
    // The record keeps the direction as a plain byte, hence the cast; ApplyLayout turns it back
    // into the enum.
    layout.BiDiMode = static_cast<uint8_t>(TDVBiDiMode::dvbdRightToLeft);
    f.view->ApplyLayout(layout);
    EXPECT_EQ(f.view->BiDiMode(), TDVBiDiMode::dvbdRightToLeft);
    // No draw lines means that nothing was laid out: after ApplyLayout the caller has to format by
    // itself.
    EXPECT_EQ(f.Data().DrawLines.Count(), 0);
    // A direction set by itself formats.
    f.view->SetBiDiMode(TDVBiDiMode::dvbdLeftToRight);
    EXPECT_GT(f.Data().DrawLines.Count(), 0);
}

// Both calls must drop the item focus, because an index kept from before would point into a layout
// or a document that is gone.
TEST(DocViewFacade, ClearAndResetLayoutLeaveNothingToReadFrom) {
    ViewForm f;
    f.view->AddStyledText("one ", 0, 0);
    f.view->AddStyledText("link", 1, -1);
    f.Show();
    f.view->Format();
    f.view->SetFocus();
    // Item 0 is plain text, so the first forward Tab lands on the link, item 1.
    f.Data().TabKey(false);
    ASSERT_EQ(f.Data().FocusedItem, 1);
    f.view->ResetLayout();
    EXPECT_EQ(f.Data().FocusedItem, -1);
    int left = 1, top = 1;
    EXPECT_FALSE(f.Data().ItemDocumentPosition(1, left, top));
    f.view->Repaint();  // paints nothing from a gone layout
    f.view->Format();
    // The link takes the focus again, so that Clear really has one to drop.
    f.Data().TabKey(false);
    f.view->Clear();
    EXPECT_EQ(f.view->ItemCount(), 0);
    EXPECT_EQ(f.Data().FocusedItem, -1);
    EXPECT_FALSE(f.view->HasSelection());
    f.view->Repaint();
    // With no items left, Tab must come back without finding anything and leave the focus at -1.
    f.Data().TabKey(false);
    EXPECT_EQ(f.Data().FocusedItem, -1);
}

TEST(DocViewFacade, InsertedControlsArePlacedInTheView) {
    ViewForm f;
    f.view->AddStyledText("Before the control", 0, 0);
    auto edit = std::make_unique<platform::TEdit>(f.view.get());
    edit->SetBounds(0, 0, 80, 22);
    // The edit is moved into its wrapper, the wrapper into the item and the item into the
    // document, which owns them from then on. The raw pointers are taken before each move and hold
    // only as long as the item lives.
    platform::TEdit* raw = edit.get();
    auto item = std::make_unique<TDVControlItemInfo>(
        &f.Data(), std::make_unique<platform::TWidgetDocControl>(std::move(edit), "TEdit"), 0);
    TDVControlItemInfo* ctl = item.get();
    f.view->AddItem("edit", std::move(item));
    f.Show();
    f.view->Format();
    Pump();
    EXPECT_EQ(ctl->Control->ParentView(), static_cast<platform::TWinControl*>(f.view.get()));
    EXPECT_TRUE(raw->Showing());
    int left = 0, top = 0;
    ASSERT_TRUE(f.Data().ItemDocumentPosition(1, left, top));
    // A control is placed in client coordinates: the item's top in the document, plus its spacing,
    // less what is scrolled away.
    EXPECT_EQ(ctl->Control->Top(), top + ctl->Spacing - f.Data().GetVertScrollOffset());
    // Formatted again while scrolled: still where its item shows.
    for (int i = 0; i < 60; ++i) f.view->AddStyledText("More text " + std::to_string(i), 0, 0);
    f.view->Format();
    f.view->SetVPos(2, true);
    ASSERT_EQ(f.view->VPos(), 2);
    f.view->Reformat();
    // Formatting again must keep the scroll position; a jump back to 0 would make the placement
    // below prove nothing.
    ASSERT_EQ(f.view->VPos(), 2);
    ASSERT_TRUE(f.Data().ItemDocumentPosition(1, left, top));
    EXPECT_EQ(ctl->Control->Top(), top + ctl->Spacing - f.Data().GetVertScrollOffset());
    // The same place in plain numbers: position 2 times a unit of 10 is 20 pixels, so a wrong
    // scroll offset cannot cancel itself out.
    EXPECT_EQ(ctl->Control->Top(), top + ctl->Spacing - 20);
}

// A paragraph above the controls gains lines and only it is laid out again:
// the controls below move with their draw items.
TEST(DocViewFacade, ControlsBelowAPartialLayoutMoveWithTheirDrawItems) {
    ViewForm f;
    f.view->AddStyledText("Arriba", 0, 0);
    std::vector<TDVControlItemInfo*> controls;
    for (int k = 0; k < 2; ++k) {
        auto edit = std::make_unique<platform::TEdit>(f.view.get());
        edit->SetBounds(0, 0, 80, 22);
        auto item = std::make_unique<TDVControlItemInfo>(
            &f.Data(), std::make_unique<platform::TWidgetDocControl>(std::move(edit), "TEdit"), 0);
        controls.push_back(item.get());
        f.view->AddItem("edit", std::move(item));
        f.view->AddStyledText("Texto entre controles", 0, 0);
    }
    f.Show();
    f.view->Format();
    Pump();
    // The text added first is item 0, and each control is followed by a text, so the controls are
    // items 1 and 3.
    const int items[2] = {1, 3};
    int before[2] = {0, 0};
    // The layout places a control by its tag (the top it waits to take).
    const auto placed = [&](int k) { return static_cast<int>(controls[k]->Control->Tag()); };
    for (int k = 0; k < 2; ++k) before[k] = placed(k);
    std::string text = "Arriba";
    // Forty more words do not fit on one line of a form 400 wide, so the first paragraph grows and
    // pushes down what follows.
    for (int i = 0; i < 40; ++i) text += " palabra";
    f.Data().SetItemRawText(0, text);
    // Lays out only the paragraph of draw item 0. The controls stand in later paragraphs, so they
    // get their new places by being moved and not by a layout of their own.
    f.Data().ReformatParaOfDrawItem(0, 0, false, 0);
    for (int k = 0; k < 2; ++k) {
        int left = 0, top = 0;
        ASSERT_TRUE(f.Data().ItemDocumentPosition(items[k], left, top));
        EXPECT_EQ(placed(k), top + controls[k]->Spacing - f.Data().GetVertScrollOffset()) << k;
        // The equality above would also hold if nothing had moved, so the new place must be lower
        // than the one noted before.
        EXPECT_GT(placed(k), before[k]) << k;
    }
}
