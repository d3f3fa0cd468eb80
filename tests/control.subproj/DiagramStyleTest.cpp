// The window's diagram style commands: automatic styling of the current
// canvas (undoable, with its check mark), and the style chooser: one sheet
// at a time, for the selected canvases, forgotten when its sheet ends.

#include <filesystem>
#include <fstream>

#include "ControlTestSupport.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Menu.h"
#include "kit/Window.h"

using namespace controltest;
namespace fs = std::filesystem;

namespace {

// Applies a chosen style the way the application does: the canvas's outline
// style, with the canvas's undo manager.
struct StyleDelegate : ZUIResourceBrowserDelegate {
    fs::path folder;
    std::vector<std::string> UTIsForResourceType(int type) const override {
        return type == ZUIResourceTypeTemplate ? std::vector<std::string>{fnd::TypeTemplate} : std::vector<std::string>{};
    }
    std::string URLForResourceType(int type) const override {
        return type == ZUIResourceTypeTemplate ? folder.string() : std::string();
    }
    void applyTemplate(const std::string& url, ZDModel* model) override {
        if (model) model->setOutlineStyleURL(url, model->undoManager());
    }
};

class DiagramStyleTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "zdstyles-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        delegate.folder = root / "Templates";
        fs::create_directories(delegate.folder);
        std::ofstream(delegate.folder / "Org Chart.dvtemplate") << "style";
        fs::create_directories(root / "bundle");
        manager = std::make_unique<ZUIResourceManager>(delegate, fnd::Bundle::bundleWithPath((root / "bundle").string()));
        manager->setUserDefaults(&defaults);
        DravelWindowController::setResourceManagerSource([this] { return manager.get(); });
    }
    void TearDown() override {
        ControlTest::TearDown();
        DravelWindowController::setResourceManagerSource(nullptr);
        fnd::RunLoop::main().removeAllPending();
        fs::remove_all(root);
    }
    std::string style() const { return (delegate.folder / "Org Chart.dvtemplate").string(); }
    fs::path root;
    StyleDelegate delegate;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<ZUIResourceManager> manager;
};

TEST_F(DiagramStyleTest, AutostylingTogglesTheCurrentCanvasWithUndoAndCheckMark) {
    DravelWindowController* wc = open(2);
    wc->displayModel(doc->canvas(1));
    kit::MenuItem item("Automatic Styling", "toggleAutostyling:");
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Off);

    wc->perform(kit::Selector("toggleAutostyling:"), &item);
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_TRUE(doc->canvas(1)->layoutInfo().autoStyle);
    EXPECT_FALSE(doc->canvas(0)->layoutInfo().autoStyle);  // only the current canvas
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::On);

    doc->undoManager()->undo();
    EXPECT_FALSE(doc->canvas(1)->layoutInfo().autoStyle);
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Off);
}

TEST_F(DiagramStyleTest, AutostylingIsOffInAReadOnlyDocument) {
    DravelWindowController* wc = open(1, {}, true);
    doc->portfolio.setReadOnly(true);
    kit::MenuItem item("Automatic Styling", "toggleAutostyling:");
    EXPECT_FALSE(wc->validateMenuItem(item));
    kit::MenuItem pick("Pick Diagram Style", "pickDiagramStyle:");
    EXPECT_FALSE(wc->validateMenuItem(pick));
}

TEST_F(DiagramStyleTest, PickedStyleIsAppliedToTheCurrentCanvasAndUndoneInOneStep) {
    DravelWindowController* wc = open(2);
    wc->displayModel(doc->canvas(1));
    kit::MenuItem pick("Pick Diagram Style", "pickDiagramStyle:");
    EXPECT_TRUE(wc->validateMenuItem(pick));
    wc->perform(kit::Selector("pickDiagramStyle:"), &pick);
    ZUIResourceBrowserController* chooser = wc->diagramStyleBrowser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->mode(), ZUIResourceBrowserController::Mode::TemplateStyleChooser);
    EXPECT_EQ(chooser->models(), (std::vector<ZDModel*>{doc->canvas(1)}));
    EXPECT_EQ(chooser->defaultFolderPreferenceKey(), "StyleBrowser:LastFolder");
    EXPECT_EQ(chooser->autosaveExpansionKey(), "StyleBrowser");
    EXPECT_EQ(wc->window()->attachedSheet(), &chooser->window());
    // Asked again while it is up: still the one chooser.
    wc->perform(kit::Selector("pickDiagramStyle:"), &pick);
    EXPECT_EQ(wc->diagramStyleBrowser(), chooser);
    // While the sheet is up the window's menu items are off.
    EXPECT_FALSE(wc->validateMenuItem(pick));

    ASSERT_TRUE(chooser->selectItemWithURL(style()));
    chooser->chooseSelection();
    EXPECT_EQ(doc->canvas(1)->outlineStyleURL(), style());
    EXPECT_TRUE(doc->canvas(0)->outlineStyleURL().empty());
    // The sheet ended and the chooser is forgotten; a new one can open.
    EXPECT_EQ(wc->diagramStyleBrowser(), nullptr);
    EXPECT_EQ(wc->window()->attachedSheet(), nullptr);
    fnd::RunLoop::main().runOnce();  // the chooser is let go; its group of changes closes

    ASSERT_TRUE(doc->undoManager()->canUndo());
    doc->undoManager()->undo();
    EXPECT_TRUE(doc->canvas(1)->outlineStyleURL().empty());
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(DiagramStyleTest, CancellingTheChooserChangesNothingAndForgetsIt) {
    DravelWindowController* wc = open(1);
    wc->pickDiagramStyle(nullptr);
    ZUIResourceBrowserController* chooser = wc->diagramStyleBrowser();
    ASSERT_NE(chooser, nullptr);
    chooser->close();
    EXPECT_EQ(wc->diagramStyleBrowser(), nullptr);
    EXPECT_EQ(wc->window()->attachedSheet(), nullptr);
    EXPECT_TRUE(doc->canvas(0)->outlineStyleURL().empty());
    EXPECT_FALSE(doc->undoManager()->canUndo());
    // Without the application's resources there is no chooser to open.
    DravelWindowController::setResourceManagerSource(nullptr);
    wc->pickDiagramStyle(nullptr);
    EXPECT_EQ(wc->diagramStyleBrowser(), nullptr);
}

}  // namespace
