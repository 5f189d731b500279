// Paste and drop of data other programs offer: the input becomes MIME
// entries (the types the clipboard table reads, and names drawn from the
// input), a selection and a drop point. The editor pastes them from the
// clipboard, then takes them as a drop. Each time the document stays as it
// was (its DVF, its style counts and its undo list) or gains one undo step
// whose undo gives its DVF back. File lists name only files of a folder the
// target owns (a picture, a text, an RTF file and a FIFO).
#include <sys/stat.h>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/UiTesting.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/view/LinearPositions.h"

using namespace richtext;
using namespace platform;

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

[[noreturn]] void Fail(const char* what, const std::string& detail = std::string()) {
    fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    abort();
}

void Pump() { Application().ProcessMessages(); }

std::string WinMime(const char* name) { return std::string("application/x-qt-windows-mime;value=\"") + name + "\""; }

const std::vector<std::string>& Types() {
    static const std::vector<std::string> types = {
        WinMime("DocView Format"), WinMime("Rich Text Format"), "text/rtf", "application/rtf", "text/richtext",
        WinMime("HTML Format"), "text/x-moz-url-priv", "text/html", "text/plain", "text/plain;charset=utf-8",
        "application/x-qt-image", "image/bmp", "image/png", "image/jpeg", "image/x-emf", "image/x-wmf",
        "text/uri-list", "text/x-moz-url", WinMime("FileGroupDescriptor"), WinMime("FileGroupDescriptorW"),
    };
    return types;
}

// The folder only this program's file lists point into.
std::string& OwnFolder() {
    static std::string folder;
    return folder;
}

const char* const kOwnFiles[] = {"a.bmp", "b.txt", "c.rtf", "d.fifo", "e.dvf", "none.txt"};

void MakeOwnFolder() {
    char tmpl[] = "/tmp/quorva_fuzz_paste_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) Fail("no folder for the file lists");
    OwnFolder() = tmpl;
    const std::vector<uint8_t> bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                      1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    std::ofstream(OwnFolder() + "/a.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    std::ofstream(OwnFolder() + "/b.txt") << "texto\r\nde prueba";
    std::ofstream(OwnFolder() + "/c.rtf") << "{\\rtf1\\ansi {\\b negrita} normal\\par}";
    std::ofstream(OwnFolder() + "/e.dvf") << "-8 1 3\r\n0 1 0 0 0 0\r\nxyz\r\n";
    const std::string fifo = OwnFolder() + "/d.fifo";
    if (mkfifo(fifo.c_str(), 0600) != 0) Fail("no FIFO for the file lists");
}

// A file list of the owned folder's names (in any order, repeated, with
// odd separators).
std::vector<uint8_t> UriList(FuzzInput& in) {
    std::string list;
    const int n = in.Below(5);
    for (int i = 0; i < n; ++i) {
        list += "file://" + OwnFolder() + "/" + kOwnFiles[in.Below(6)];
        list += in.Chance(80) ? "\r\n" : "\n";
    }
    return std::vector<uint8_t>(list.begin(), list.end());
}

Entries MakeEntries(FuzzInput& in) {
    Entries entries;
    const int n = 1 + in.Below(5);
    for (int i = 0; i < n && in.left > 0; ++i) {
        std::string type;
        if (in.Chance(90)) type = Types()[static_cast<size_t>(in.Below(static_cast<int>(Types().size())))];
        else type = in.Bytes(static_cast<size_t>(in.Below(24)));
        if (type == "text/uri-list") {
            entries.emplace_back(type, UriList(in));
            continue;
        }
        // Mostly the rest of the input for the last entry.
        size_t len = i + 1 == n ? in.left : static_cast<size_t>(in.Below(4096));
        const std::string bytes = in.Bytes(len);
        std::vector<uint8_t> v(bytes.begin(), bytes.end());
        // A DVF block mostly announces its length right.
        if (type == WinMime("DocView Format") && in.Chance(70)) {
            const auto size = static_cast<uint32_t>(v.size());
            v.insert(v.begin(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                 static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)});
        }
        entries.emplace_back(std::move(type), std::move(v));
    }
    return entries;
}

void SetClipboard(const Entries& entries) {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : entries)
        mime->setData(QString::fromStdString(type),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
    Pump();
}

struct Editor {
    TDVStyle style;
    TForm form;
    std::unique_ptr<TDocViewEdit> ed;

    Editor() {
        while (style.TextStyles().Count() < 3) style.TextStyles().Add();
        for (int i = 0; i < 3; ++i) {
            TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            f.Size = 10;
            f.Unicode = i == 2;
        }
        style.TextStyles().Items(1).Style = fsBold;
        while (style.ParaStyles().Count() < 2) style.ParaStyles().Add();
        form.SetBounds(0, 0, 320, 200);
        ed = std::make_unique<TDocViewEdit>(&form);
        ed->SetAlign(TAlign::alClient);
        ed->SetStyle(&style);
        ed->SetUndoLimit(-1);
        ed->SetAcceptDragDropFormats(0xFF);
        ed->AddStyledText("uno dos", 0, 0);
        ed->AddStyledText("tres", 1, 1);
        auto table = TDVTableItemInfo::CreateWithSize(2, 2, &ed->EditData());
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) table->GetCell(r, c)->AddStyledText("celda", 0, -1);
        table->ParaNo = 0;
        ed->EditData().AddItem("", std::move(table));
        ed->AddStyledText("\xD0\x96 cuatro", 2, 0);
        form.Show();
        ed->Format();
        ed->SetFocus();
        Pump();
    }
    ~Editor() { form.Hide(); }
    std::string DVF() {
        TMemoryStream s;
        ed->WriteDVF(s, false);
        return s.AsString();
    }
    int Styles() { return style.TextStyles().Count() + style.ParaStyles().Count() + style.ListStyles().Count(); }
    int Undos() { return ed->EditData().UndoList().Count(); }
};

// The document as it was, or one step more whose undo gives it back.
void CheckOutcome(Editor& e, const std::string& dvf, int styles, int undos, const char* what) {
    const int now = e.Undos();
    if (now == undos) {
        if (e.DVF() != dvf) Fail(what, "changed the document without an undo step");
        if (e.Styles() != styles) Fail(what, "changed the styles without an undo step");
        return;
    }
    if (now != undos + 1) Fail(what, "added more than one undo step");
    e.ed->Undo();
    Pump();  // with a cell's editor open the undo is posted to the editor around
    if (e.DVF() != dvf) Fail(what, "its undo did not give the document back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    Editor e;
    const int64_t selFrom = in.Below(40) - 1, selLen = in.Below(40) - 20;
    const int dropX = in.Below(340) - 10, dropY = in.Below(220) - 10;
    const bool ctrl = in.Chance(20);
    const Entries entries = MakeEntries(in);

    SetLinearSelection(*e.ed, selFrom, selLen);
    std::string dvf = e.DVF();
    int styles = e.Styles(), undos = e.Undos();
    SetClipboard(entries);
    e.ed->DoPaste();
    Pump();
    CheckOutcome(e, dvf, styles, undos, "a paste");

    dvf = e.DVF();
    styles = e.Styles();
    undos = e.Undos();
    const TToolkitDragData drag(entries);
    const TShiftState shift = ctrl ? (ssLeft | ssCtrl) : ssLeft;
    if (SendToolkitDrag(*e.ed, TToolkitDrag::Enter, drag, dropX, dropY, shift) != DROPEFFECT_NONE ||
        e.ed->DropTarget()->Accepted()) {
        SendToolkitDrag(*e.ed, TToolkitDrag::Move, drag, dropX, dropY, shift);
        SendToolkitDrag(*e.ed, TToolkitDrag::Drop, drag, dropX, dropY, shift);
    }
    Pump();
    CheckOutcome(e, dvf, styles, undos, "a drop");
    QGuiApplication::clipboard()->clear();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application().RequireToolkit();
    RegisterStandardItemTypes();
    RegisterTableItemType();
    SetMaxTransferBytes(size_t{1} << 20);
    MakeOwnFolder();
    RunOnceToWarmUp(512);
    return 0;
}
