// The main window created headless for a test, with recording hooks, a
// scratch folder as the current one, and helpers to run menus and load files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UiHooks.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "workbench/UArranque.h"
#include "workbench/UMainP.h"

namespace wbtest {

using namespace platform;
using namespace quorva;

class MainWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application().RequireToolkit();
        RegisterDocumentClasses();
    }

    void SetUp() override {
        buildDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.Dir());
        win = std::make_unique<TfrmMain>();
        win->FormCreate();
        hook.Take();
    }
    void TearDown() override {
        win.reset();
        std::filesystem::current_path(buildDir_);
    }

    // Runs a main-menu entry by its caption (sub-menus included).
    void Menu(const std::string& caption) {
        TMenuItem* item = win->MainMenu1.Items().Find(caption);
        if (!item) item = win->MainMenu1.Items().Find("Ayuda")->Find(caption);
        ASSERT_NE(item, nullptr) << caption;
        item->Click();
    }

    // Writes an answers file with the example header and loads it through the menu.
    std::string LoadThroughMenu(const std::string& name, const std::string& lines) {
        const std::string path = dir.Path(name);
        WriteFile(path, ExampleHeaderFile() + lines);
        hook.files.push_back(path);
        Menu("Selección Archivo");
        return path;
    }

    std::vector<TControl*> Areas() { return {&win->Panel1, &win->Panel2, &win->Panel3, &win->Panel4, &win->DVE}; }
    void ExpectOnlyShown(TControl* area) {
        for (TControl* a : Areas()) EXPECT_EQ(a->Visible(), a == area) << a->Name();
        EXPECT_EQ(win->ShownPanel, area);
    }

    ScratchDir dir{"main"};
    RecordingHook hook;
    RecordingUi ui;
    std::unique_ptr<TfrmMain> win;
    // The test's own folder in the build tree.
    std::filesystem::path buildDir_;
};

}  // namespace wbtest
