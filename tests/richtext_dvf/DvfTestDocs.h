// Documents for the DVF tests: a root with property lines, document
// parameters, read modes and picture hook, a style sheet with named styles,
// the every-kind document, and helpers that save, load and compare.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace dvftest {

using namespace richtext;

// Builds a document, turns it into bytes, reads the bytes back and compares the two.
// BuildEveryKind fills a TDvfDoc, SaveDVF returns its bytes, LoadDVF or InsertDVF feeds them to
// another document, and ExpectSameItems walks both in step. The items name text styles 0 to 2,
// paragraph styles 0 and 1 and list 0, so the style sheet has to go through SetUpSheet first. The
// root answers the model's hooks from its public fields, which a test sets before loading.
// TFixedSeed changes global state and has to stay alive for as long as repeatable output is
// needed.
class TDvfDoc : public TDVRootData {
public:
    platform::TStringList Props;
    TDVDocParameters Params;
    // Both modes reach the model through the getters below, so a different treatment of styles has
    // to be set here before loading.
    int TextMode = dvf_sInsertMap;
    int ParaMode = dvf_sInsertMap;
    int PicturesAsked = 0;
    // Selection has no effect while this is false; the base class then answers instead.
    bool HasSelection = false;
    TDVSelectionRange Selection;

    TDVSelectionRange ReadSelectionRange() override {
        return HasSelection ? Selection : TDVRootData::ReadSelectionRange();
    }

    // Hands out the member's own address, so changes made through the pointer show up in Props,
    // and the document keeps ownership.
    platform::TStringList* GetPropertyLines() override { return &Props; }
    TDVDocParameters* GetDocParameters() override { return &Params; }
    int GetDVFTextStylesReadMode() override { return TextMode; }
    int GetDVFParaStylesReadMode() override { return ParaMode; }
    // Ignores the name and tag and gives a new 3 x 3 bitmap for each call. BuildEveryKind uses 4 x
    // 2, 2 x 2 and 2 x 3, so a picture that came from this hook can be told by its size.
    std::unique_ptr<platform::TGraphic> DoDVFPictureNeeded(const std::string&, const TDVTag&) override {
        ++PicturesAsked;
        return std::make_unique<platform::TBitmap>(3, 3);
    }
};

// Text styles "Normal", "Heading", "Wide" (Unicode); paragraph styles
// "Body", "Quote"; the lists of the marker tests.
inline void SetUpSheet(TDVStyle& style) {
    while (style.TextStyles().Count() < 3) style.TextStyles().Add();
    // The loop above adds only what is lacking up to three styles, so entries already in the sheet
    // are kept and renamed.
    style.TextStyles().Items(0).SetStyleName("Normal");
    style.TextStyles().Items(1).SetStyleName("Heading");
    style.TextStyles().Items(1).Size = 16;
    style.TextStyles().Items(2).SetStyleName("Wide");
    // Text in this style is held as wide characters packed into bytes, so callers encode it with
    // Wide first.
    style.TextStyles().Items(2).Unicode = true;
    while (style.ParaStyles().Count() < 2) style.ParaStyles().Add();
    style.ParaStyles().Items(0).SetStyleName("Body");
    style.ParaStyles().Items(1).SetStyleName("Quote");
    style.ParaStyles().Items(1).LeftIndent = 30;
    // Lists are appended without looking at the count, unlike the styles above, so a second call
    // on the same sheet adds two more. Each has a single level, hence markers use level 0.
    for (int l = 0; l < 2; ++l) {
        TDVListInfo& list = style.ListStyles().Add();
        list.SetStyleName(l == 0 ? "Numbers" : "Outline");
        TDVListLevel& a = list.Levels.Add();
        a.ListType = TDVListType::dvlstDecimal;
        a.FormatString = "%0:s.";
    }
}

inline std::string Wide(std::u16string_view text) { return CopyWideStringToBytes(text); }

// A failed write is recorded as a non-fatal failure and the bytes written so far are still
// returned, so the calling test carries on.
inline std::string SaveDVF(TCustomDVData& doc, TColor color = platform::clNone,
                           const TDVBackground* back = nullptr, const TDVLayoutInfo* layout = nullptr) {
    platform::TMemoryStream ms;
    EXPECT_TRUE(doc.WriteDVF(ms, dvfsWhole, color, back, layout));
    return ms.AsString();
}

// Returns the loader's answer instead of checking it, so a test can expect a failure as well as a
// success.
inline bool LoadDVF(TCustomDVData& doc, const std::string& bytes, TColor* color = nullptr,
                    TDVBackground* back = nullptr, TDVLayoutInfo* layout = nullptr) {
    platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return doc.LoadDVF(ms, color, back, layout);
}

inline bool InsertDVF(TCustomDVData& doc, const std::string& bytes, int index) {
    platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return doc.InsertDVF(ms, index, nullptr, nullptr, nullptr, false);
}

// Gives a style sheet as one string, so two sheets can be compared with a plain equality check.
inline std::string SheetBytes(TDVStyle& style) {
    platform::TMemoryStream ms;
    platform::WritePropStream(ms, style);
    return ms.AsString();
}

// The source of list identifiers fixed, and the screen at 96 pixels per inch.
class TFixedSeed {
public:
    TFixedSeed() : random_(7) {
        // The source is installed by address, so random_ must be constructed before this and
        // outlive its use. Members are destroyed after the destructor body, which has put the
        // previous source back by then.
        previous_ = SetDVRandomSource(&random_);
        ppi_ = DVScreenPixelsPerInchOverride;
        // At 96 pixels per inch a pixel is 1440 / 96 = 15 twips, whatever screen the test runs on.
        DVScreenPixelsPerInchOverride = 96;
    }
    // Restores what this object found, so nested instances must end in reverse order of creation.
    ~TFixedSeed() {
        SetDVRandomSource(previous_);
        DVScreenPixelsPerInchOverride = ppi_;
    }
    // A copy would restore the globals a second time, possibly after other code had changed them.
    TFixedSeed(const TFixedSeed&) = delete;
    TFixedSeed& operator=(const TFixedSeed&) = delete;

private:
    TDVLinearRandom random_;
    TDVRandomSource* previous_ = nullptr;
    int ppi_ = 0;
};

inline std::string RTFOf(TCustomDVData& doc) {
    platform::TMemoryStream ms;
    const int n = doc.ItemListCount();
    // An empty document gives a last item of -1 and offsets of 0, so no offset is asked of an item
    // that does not exist.
    EXPECT_TRUE(doc.WriteRTF(ms, "", 0, n > 0 ? doc.ItemStartOffset(0) : 0, n - 1,
                             n > 0 ? doc.ItemEndOffset(n - 1) : 0, false, 0, platform::clNone, nullptr));
    return ms.AsString();
}

// Every kind of item built so far, with checkpoints, tags, hints, page and
// line breaks, and a hint, a picture name and a Unicode text that hold line
// ends or a paragraph separator.
inline void BuildEveryKind(TDvfDoc& doc, bool stringTags) {
    auto tag = [&](int n) { return stringTags ? TDVTag::FromString("t" + std::to_string(n) + " \"q\"") : TDVTag::FromInt(n); };
    doc.AddCheckpoint("start", true, tag(1));
    doc.AddTextItem("Hello world", 0, tag(2), 0);
    // A paragraph number of -1 continues the current paragraph; 0 or 1 names a paragraph style and
    // starts a new one.
    doc.AddTextItem(" and more", 1, {}, -1);
    doc.GetItem(1)->Hint = "two\r\nlines";
    doc.AddTextItem("second paragraph", 0, {}, 1);
    doc.AddTextItem("third paragraph", 0, {}, 1);
    doc.AddTextItem(Wide(u"wide \u00e9\u2029text"), 2, {}, 0);
    doc.AddTextItem("eight\r\nbit", 0, {}, 0);
    // Properties are set through the local pointer before the item is moved into the document,
    // because the pointer is null afterwards.
    auto brk = std::make_unique<TDVBreakItemInfo>(&doc);
    brk->StyleNo = dvsBreak;
    // Colours keep red in the low byte, so this is red.
    brk->Color = 0x0000FF;
    brk->Style = 2;
    brk->LineWidth = 3;
    brk->ParaNo = 0;
    doc.AddItem("", std::move(brk));
    auto tab = std::make_unique<TDVTabItemInfo>(&doc);
    tab->StyleNo = dvsTab;
    tab->TextStyleNo = 1;
    tab->ParaNo = 0;
    doc.AddItem("", std::move(tab));
    doc.AddTextItem("after tab", 0, {}, -1);
    auto bullet = std::make_unique<TDVBulletItemInfo>(&doc);
    bullet->StyleNo = dvsBullet;
    bullet->ParaNo = -1;
    bullet->Alt = "bullet alt";
    doc.AddItem("bullet", std::move(bullet));
    auto hot = std::make_unique<TDVHotspotItemInfo>(&doc);
    hot->StyleNo = dvsHotspot;
    hot->ParaNo = -1;
    hot->HotImageIndex = 0;
    doc.AddItem("hotspot", std::move(hot));
    doc.AddCheckpoint("pic", false, tag(3));
    doc.AddPicture("picture\r\nname", std::make_unique<platform::TBitmap>(4, 2), 1, 1, tag(4));
    auto hotPic = std::make_unique<TDVHotGraphicItemInfo>(&doc, std::make_unique<platform::TBitmap>(2, 2), 0);
    hotPic->StyleNo = dvsHotPicture;
    hotPic->ParaNo = -1;
    hotPic->Alt = "alt";
    doc.AddItem("hot picture", std::move(hotPic));
    // Markers registered as an editor inserts them.
    auto m1 = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 1, false);
    m1->StyleNo = dvsListMarker;
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(m1));
    doc.AddTextItem("first item", 0, {}, -1);
    // Start value 5 with the reset flag makes numbering restart at 5 instead of going on to 2.
    auto m2 = std::make_unique<TDVMarkerItemInfo>(&doc, 0, 0, 5, true);
    m2->StyleNo = dvsListMarker;
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(m2));
    doc.AddTextItem("restarted item", 0, {}, -1);
    auto label = std::make_unique<TDVLabelItemInfo>(&doc, "label\r\ntext", 1);
    label->ParaNo = 0;
    label->MinWidth = 40;
    label->Alignment = 1;
    doc.AddItem("label", std::move(label));
    const struct { const char* name; TDVSeqType type; bool reset; int32_t from; } seqs[] = {
        {"Figure", TDVSeqType::dvseqDecimal, false, 0}, {"Table", TDVSeqType::dvseqUpperRoman, false, 0},
        {"figure", TDVSeqType::dvseqLowerAlpha, true, 3}, {"Table", TDVSeqType::dvseqUpperAlpha, false, 0}};
    for (const auto& q : seqs) {
        // The constructor takes the start value before the reset flag, the reverse of the table's
        // columns. Swapping them would still compile, since bool and int convert to each other.
        auto s = std::make_unique<TDVSeqItemInfo>(&doc, q.name, q.type, 0, q.from, q.reset);
        s->ParaNo = 0;
        // ParaNo is a real style number here, so joining the current paragraph needs this separate
        // flag.
        s->SetContinuesPara(true);
        doc.InsertItemAt(doc.ItemListCount(), "", std::move(s));
    }
    // Notes with documents of their own: a reference and a sequence item in
    // the footnote, a picture in the endnote.
    auto foot = std::make_unique<TDVFootnoteItemInfo>(&doc, 1, 0, false);
    foot->ParaNo = 0;
    foot->SetContinuesPara(true);
    // The note's items are built against the note's own document, not the root. The reference is
    // used only before foot is moved into the root.
    TDVNoteData& fd = *foot->Document;
    auto ref = std::make_unique<TDVNoteReferenceItemInfo>(&fd, 1);
    ref->ParaNo = 0;
    fd.AddItem("ref", std::move(ref));
    fd.AddTextItem(" footnote words", 0, {}, -1);
    auto inner = std::make_unique<TDVSeqItemInfo>(&fd, "Figure", TDVSeqType::dvseqDecimal, 0, 0, false);
    inner->ParaNo = 0;
    inner->SetContinuesPara(true);
    fd.AddItem("", std::move(inner));
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(foot));
    auto end = std::make_unique<TDVEndnoteItemInfo>(&doc, 0, 0, false);
    end->ParaNo = 0;
    end->SetContinuesPara(true);
    end->Document->AddTextItem("endnote words", 0, {}, 0);
    end->Document->AddPicture("note picture", std::make_unique<platform::TBitmap>(2, 3), -1, 0);
    doc.InsertItemAt(doc.ItemListCount(), "", std::move(end));
    doc.AddTextItem("new page", 0, {}, 0);
    // The break belongs to an existing item, so the text is added first and then reached as the
    // last index.
    doc.SetPageBreakBefore(doc.ItemListCount() - 1, true);
    doc.AddTextItem("line two", 0, {}, 0);
    doc.GetItem(doc.ItemListCount() - 1)->SetLineBreakBefore(true);
    doc.Props.Add("Title=every\r\nkind");
    doc.Props.Add("Author=QUORVA");
    doc.Params.ZoomPercent = 150;
    doc.Params.MirrorMargins = true;
}

// A fatal check leaves only the current call. Inside a note, the outer comparison therefore goes
// on with its next item.
inline void ExpectSameItems(TCustomDVData& a, TCustomDVData& b) {
    ASSERT_EQ(a.ItemListCount(), b.ItemListCount());
    for (int i = 0; i < a.ItemListCount(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        TCustomDVItemInfo* x = a.GetItem(i);
        TCustomDVItemInfo* y = b.GetItem(i);
        EXPECT_EQ(&x->ItemClass(), &y->ItemClass());
        EXPECT_EQ(x->StyleNo, y->StyleNo);
        EXPECT_EQ(x->ParaNo, y->ParaNo);
        // Only the option bits that are stored are compared; the others may differ after loading.
        EXPECT_EQ(x->ItemOptions & kDVItemOptionsStored, y->ItemOptions & kDVItemOptionsStored);
        EXPECT_EQ(a.GetItemRawText(i), b.GetItemRawText(i));
        // A tag holds either a string or a number, so both readings are compared.
        EXPECT_EQ(x->Tag.AsString(), y->Tag.AsString());
        EXPECT_EQ(x->Tag.AsInteger(), y->Tag.AsInteger());
        EXPECT_EQ(x->Hint, y->Hint);
        // Stops unless both or neither have a checkpoint, which lets the block below dereference
        // y's after testing only x's.
        ASSERT_EQ(x->Checkpoint != nullptr, y->Checkpoint != nullptr);
        if (x->Checkpoint) {
            EXPECT_EQ(x->Checkpoint->Name, y->Checkpoint->Name);
            EXPECT_EQ(x->Checkpoint->RaiseEvent, y->Checkpoint->RaiseEvent);
            EXPECT_EQ(x->Checkpoint->Tag.AsString(), y->Checkpoint->Tag.AsString());
            EXPECT_EQ(x->Checkpoint->Tag.AsInteger(), y->Checkpoint->Tag.AsInteger());
            // The checkpoint must point back to the item in its own document, so it is compared
            // with y and not with x's link.
            EXPECT_EQ(y->Checkpoint->ItemInfo, y);
        }
        EXPECT_EQ(x->GetAssociatedTextStyleNo(), y->GetAssociatedTextStyleNo());
        if (auto* gx = dynamic_cast<TDVGraphicItemInfo*>(x)) {
            auto* gy = dynamic_cast<TDVGraphicItemInfo*>(y);
            ASSERT_NE(gy, nullptr);
            ASSERT_NE(gy->Image, nullptr);
            // Pictures are compared by their serialized content. The first document's image is
            // dereferenced unchecked, so it must have one.
            EXPECT_EQ(GraphicToString(*gx->Image), GraphicToString(*gy->Image));
            EXPECT_EQ(gx->Alt, gy->Alt);
            EXPECT_EQ(gx->VAlign, gy->VAlign);
        }
        if (auto* lx = dynamic_cast<TDVLabelItemInfo*>(x)) {
            auto* ly = dynamic_cast<TDVLabelItemInfo*>(y);
            ASSERT_NE(ly, nullptr);
            EXPECT_EQ(lx->Text, ly->Text);
            EXPECT_EQ(lx->MinWidth, ly->MinWidth);
            EXPECT_EQ(lx->Alignment, ly->Alignment);
        }
        if (auto* nx = dynamic_cast<TCustomDVNoteItemInfo*>(x)) {
            auto* ny = dynamic_cast<TCustomDVNoteItemInfo*>(y);
            ASSERT_NE(ny, nullptr);
            // Recurses into the note's document; the trace messages pile up, so a failure shows
            // the item index at each depth.
            ExpectSameItems(*nx->Document, *ny->Document);
        }
        if (auto* mx = dynamic_cast<TDVMarkerItemInfo*>(x)) {
            auto* my = dynamic_cast<TDVMarkerItemInfo*>(y);
            ASSERT_NE(my, nullptr);
            EXPECT_EQ(mx->ListNo, my->ListNo);
            EXPECT_EQ(mx->Reset, my->Reset);
            EXPECT_EQ(mx->StartFrom, my->StartFrom);
            // The counter results from numbering, so this also checks that the second document's
            // markers were counted alike.
            EXPECT_EQ(mx->Counter, my->Counter);
        }
    }
    EXPECT_EQ(a.CPCount(), b.CPCount());
}

}  // namespace dvftest
