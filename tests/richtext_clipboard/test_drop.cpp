// Drops on the editor, through its window's drop events: the effect
// chosen, automatic scroll, files, URLs, the application's hooks and a move
// inside one editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardDoc.h"
#include "TempPath.h"
#include "platform/ui/DragDrop.h"
#include "richtext/view/DVDragDrop.h"

using namespace cliptest;
using platform::DROPEFFECT_COPY;
using platform::DROPEFFECT_LINK;
using platform::DROPEFFECT_MOVE;
using platform::DROPEFFECT_NONE;
using richtext::TCustomDocViewEdit;

namespace {

// Data of a drag begun in this process.
class OwnData : public platform::TDataObject {
public:
    OwnData(const Entries& entries, platform::TDataSource* source)
        : inner_(platform::MimeDataObject(entries)), source_(source) {}
    std::vector<platform::TClipboardFormat> Formats() const override { return inner_->Formats(); }
    std::optional<std::vector<uint8_t>> Bytes(platform::TClipboardFormat f) const override { return inner_->Bytes(f); }
    std::unique_ptr<platform::TGraphic> Picture(platform::TClipboardFormat f) const override {
        return inner_->Picture(f);
    }
    std::vector<std::string> FileNames() const override { return inner_->FileNames(); }
    platform::TDataSource* OwnSource() const override { return source_; }

private:
    std::unique_ptr<platform::TDataObject> inner_;
    platform::TDataSource* source_;
};

class NoSource : public platform::TDataSource {
public:
    std::vector<platform::TClipboardFormat> Formats() const override { return {}; }
    std::optional<std::vector<uint8_t>> Render(platform::TClipboardFormat) override { return std::nullopt; }
};

// The middle height of a line of the editor, and a point past its end.
int LineY(ClipEditor& e, int itemNo) {
    for (int k = 0; k < e.D().DrawLines.Count(); ++k) {
        const richtext::TDVDrawLineInfo* di = e.D().DrawLines.Items(k);
        if (di->ItemNo == itemNo) return di->Top + di->Height / 2 - e.D().GetVertScrollOffset();
    }
    return -1;
}

int DropAt(ClipEditor& e, const platform::TDataObject& data, int x, int y, int keys = 0,
           int allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    if (e.ed->DragEnter(data, keys, x, y, allowed) == DROPEFFECT_NONE && !e.ed->DropTarget()->Accepted())
        return DROPEFFECT_NONE;
    e.ed->DragOver(keys, x, y, allowed);
    return e.ed->Drop(data, keys, x, y, allowed);
}

}  // namespace

TEST(DropEffect, ChoiceFollowsCtrlTheSourceAndItsEffects) {
    using richtext::TDVDropTarget;
    struct Case {
        int keys, allowed;
        bool here;
        int effect;
    };
    const std::vector<Case> cases = {
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_MOVE},
        {platform::MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, DROPEFFECT_COPY},
        {0, DROPEFFECT_COPY | DROPEFFECT_MOVE, false, DROPEFFECT_COPY},
        {0, DROPEFFECT_COPY, true, DROPEFFECT_COPY},
        {0, DROPEFFECT_LINK, false, DROPEFFECT_LINK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDVDropTarget::ChooseEffect(c.keys, c.allowed, c.here), c.effect)
            << c.keys << " " << c.allowed << " " << c.here;
}

TEST(Drop, TextFromAnotherProgramIsInsertedAndSelected) {
    ClipEditor e({"uno", "dos"});
    auto data = platform::MimeDataObject({{"text/plain", Bytes("XY")}});
    EXPECT_EQ(DropAt(e, *data, 2, LineY(e, 1)), DROPEFFECT_COPY);
    EXPECT_EQ(e.Text(), "uno\nXYdos");
    EXPECT_EQ(e.Selected(), "XY");
    EXPECT_EQ(e.UndoCount(), 1);
    EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
    EXPECT_FALSE(e.ed->DragScrollActive());
}

TEST(Drop, AutoScrollNearTheEdgesWithNoButtonHeld) {
    std::vector<std::string> lines(80, "linea");
    ClipEditor e(lines, 200);
    auto data = platform::MimeDataObject({{"text/plain", Bytes("x")}});
    const int h = e.ed->ClientHeight();
    ASSERT_NE(e.ed->DragEnter(*data, 0, 50, h / 2, DROPEFFECT_COPY), DROPEFFECT_NONE);
    EXPECT_TRUE(e.ed->DragScrollActive());
    struct Case {
        int y, direction;
    };
    for (const Case& c : std::vector<Case>{{19, -1}, {21, 0}, {h / 2, 0}, {h - 21, 0}, {h - 19, 1}}) {
        e.ed->DragOver(0, 50, c.y, DROPEFFECT_COPY);
        EXPECT_EQ(e.ed->DropScrollDirection(), c.direction) << c.y;
    }
    // Ticks scroll down while no button is held.
    e.ed->DragOver(0, 50, h - 5, DROPEFFECT_COPY);
    const int before = e.ed->VPos();
    e.ed->TimerTick(1);
    e.ed->TimerTick(1);
    EXPECT_GT(e.ed->VPos(), before);
    e.ed->DragLeave();
    EXPECT_FALSE(e.ed->DragScrollActive());
    EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
}

TEST(Drop, FilesGoInOneStepSkippingWhatIsNoRegularFile) {
    const std::string dir = testsupport::TempPath("drop_files");
    std::filesystem::create_directories(dir);
    const std::string bmp = dir + "/a.bmp", fifo = dir + "/b.fifo", txt = dir + "/c.txt";
    {
        const std::vector<uint8_t> b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                        1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
        std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        std::ofstream(txt) << "texto";
    }
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ClipEditor e({"ab"});
    const std::string list = "file://" + bmp + "\r\nfile://" + fifo + "\r\nfile://" + txt + "\r\n";
    auto data = platform::MimeDataObject({{"text/uri-list", Bytes(list)}});
    EXPECT_EQ(DropAt(e, *data, 2, LineY(e, 0)), DROPEFFECT_COPY);
    EXPECT_EQ(e.UndoCount(), 1);
    EXPECT_LT(e.D().GetItem(0)->StyleNo, 0);
    EXPECT_NE(e.Text().find("texto"), std::string::npos);
    int si = -1, so = 0, ei = -1, eo = 0;
    e.D().DoGetSelBounds(si, so, ei, eo, true);
    EXPECT_EQ(si, 0);
    EXPECT_EQ(so, 0);
    e.ed->Undo();
    EXPECT_EQ(e.Text(), "ab");
    std::filesystem::remove_all(dir);
}

TEST(Drop, OnOleDropWithoutDefaultInsertsNothing) {
    ClipEditor e({"ab"});
    int calls = 0;
    e.ed->OnOleDrop = [&](TCustomDocViewEdit*, const platform::TDataObject&, platform::TShiftState, int, int,
                          richtext::TDVOleDropEffects, richtext::TDVOleDropEffect& effect, bool& doDefault) {
        ++calls;
        effect = richtext::dvdeLink;
        doDefault = false;
    };
    auto data = platform::MimeDataObject({{"text/plain", Bytes("x")}});
    EXPECT_EQ(DropAt(e, *data, 2, LineY(e, 0)), DROPEFFECT_LINK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.Text(), "ab");
    EXPECT_EQ(e.UndoCount(), 0);
}

// A dropped link: its title from the browser's title line or a shortcut's
// file descriptor (its extension cut), inserted through OnReadHyperlink, or
// the URL itself without the handler.
TEST(Drop, URLWithAndWithoutReadHyperlink) {
    auto descriptor = [](const std::string& name, size_t size) {
        std::vector<uint8_t> b(size, 0);
        b[0] = 1;
        for (size_t i = 0; i < name.size() && 76 + i < size; ++i) b[76 + i] = static_cast<uint8_t>(name[i]);
        return b;
    };
    const std::string url = "https://ejemplo.org/";
    struct Case {
        const char* what;
        Entries entries;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"browser title", {{"text/x-moz-url", Bytes(url + "\nSitio")}}, "Sitio"},
        {"shortcut descriptor",
         {{"text/x-moz-url", Bytes(url)}, {WinMime("FileGroupDescriptor"), descriptor("Sitio.url", 4 + 72 + 260)}},
         "Sitio"},
        {"name of four characters", {{"text/x-moz-url", Bytes(url)}, {WinMime("FileGroupDescriptor"), descriptor("a.ur", 4 + 72 + 260)}},
         url},
        {"descriptor cut short", {{"text/x-moz-url", Bytes(url)}, {WinMime("FileGroupDescriptor"), descriptor("a.url", 100)}},
         url},
    };
    for (const Case& c : cases) {
        for (bool handler : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (handler ? ", OnReadHyperlink" : ", no handler"));
            ClipEditor e({"ab"});
            e.ed->SetAcceptDragDropFormats(richtext::dvddURL);
            std::string target, extra;
            int calls = 0;
            if (handler)
                e.ed->OnReadHyperlink = [&](richtext::TCustomDocView*, const std::string& t, const std::string& x,
                                            richtext::TDVLoadFormat, int32_t& styleNo, richtext::TDVTag&) {
                    ++calls;
                    target = t;
                    extra = x;
                    styleNo = 99;  // outside the sheet: ignored
                };
            auto data = platform::MimeDataObject(c.entries);
            EXPECT_EQ(DropAt(e, *data, 2, LineY(e, 0)), DROPEFFECT_COPY);
            EXPECT_EQ(e.UndoCount(), 1);
            if (!handler) {
                EXPECT_EQ(e.Text(), url + "ab");
                continue;
            }
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(target, url);
            EXPECT_EQ(extra, c.title);
            EXPECT_EQ(e.Text(), c.title + "ab");
            EXPECT_EQ(e.ed->CurTextStyleNo(), 0);
        }
    }
}

TEST(Drop, ReadOnlyEditorRefusesUnlessItsFlagAllows) {
    ClipEditor e({"ab"});
    e.ed->SetReadOnly(true);
    auto data = platform::MimeDataObject({{"text/plain", Bytes("x")}});
    EXPECT_EQ(e.ed->DragEnter(*data, 0, 2, LineY(e, 0), DROPEFFECT_COPY), DROPEFFECT_NONE);
    e.ed->DragLeave();
    EXPECT_EQ(e.D().GetDragDropCaretInfo(), nullptr);
    e.ed->SetFlags(e.ed->Flags() | 0x0200);
    EXPECT_EQ(e.ed->DragEnter(*data, 0, 2, LineY(e, 0), DROPEFFECT_COPY), DROPEFFECT_COPY);
    e.ed->DragLeave();
}

// A word dragged inside one editor moves as one step; the source deletes
// nothing more.
TEST(DragMove, InsideOneEditorIsOneStep) {
    struct Case {
        const char* what;
        int64_t from, to;  // the dragged range
        int line;          // dropped past the end of this line
        bool atStart;      // or before its first character
        std::string text;
    };
    const std::vector<Case> cases = {
        {"forward", 0, 4, 0, false, "dosuno \ntres"},
        {"backward", 4, 7, 0, true, "dosuno \ntres"},
        {"into another paragraph", 0, 4, 1, false, "dos\ntresuno "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipEditor e({"uno dos", "tres"});
        const std::string before = e.DVF();
        e.Select(c.from, c.to);
        const std::string dvf = e.SelectionDVF();
        NoSource source;
        EXPECT_EQ(e.D().DragSourceStarting(), DROPEFFECT_COPY | DROPEFFECT_MOVE);
        OwnData data({{WinMime("DocView Format"), DVFBlock(dvf)}}, &source);
        const int y = LineY(e, c.line);
        const int effect = DropAt(e, data, c.atStart ? 1 : e.ed->ClientWidth() - 5, y);
        e.D().DragSourceEnded(effect);
        EXPECT_EQ(effect, DROPEFFECT_MOVE);
        EXPECT_EQ(e.Text(), c.text);
        ASSERT_EQ(e.UndoCount(), 1);
        e.ed->Undo();
        EXPECT_EQ(e.DVF(), before);
    }
}

TEST(DragMove, DropInsideTheRangeChangesNothing) {
    ClipEditor e({"uno dos", "tres"});
    e.Select(0, 7);
    const std::string before = e.DVF();
    NoSource source;
    e.D().DragSourceStarting();
    OwnData data({{WinMime("DocView Format"), DVFBlock(e.SelectionDVF())}}, &source);
    const int effect = DropAt(e, data, 20, LineY(e, 0));
    e.D().DragSourceEnded(effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(e.DVF(), before);
    EXPECT_EQ(e.UndoCount(), 0);
}

TEST(DragMove, AMoveElsewhereDeletesTheRangeAtTheEnd) {
    ClipEditor e({"uno dos"});
    e.Select(0, 4);
    EXPECT_EQ(e.D().DragSourceStarting(), DROPEFFECT_COPY | DROPEFFECT_MOVE);
    e.D().DragSourceEnded(DROPEFFECT_MOVE);
    EXPECT_EQ(e.Text(), "dos");
    EXPECT_EQ(e.UndoCount(), 1);
}
