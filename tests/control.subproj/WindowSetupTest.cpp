/*
 * Opens document windows and checks how the controller ties together the document, its view model,
 * the panes and the title. Most tests get a controller from open() or attach(), change the
 * document or the controller, and compare what the other side reports. The view model is the
 * shared link: it carries the current canvas and the selection, and detaching the document takes
 * it away. One test swaps the process-wide document resolver to connect a document class of its
 * own, and restores it afterwards.
 */
#include "ControlTestSupport.h"
#include "ZorvFoundation/ZFPreference.h"
#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "helpers.subproj/FontHelper.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/ChildProcess.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"

using namespace controltest;

namespace {

using WindowSetupTest = ControlTest;

TEST_F(WindowSetupTest, StoryboardMakesTheWindowWithThreePanesInOrder) {
    DravelWindowController* wc = open(2);
    ASSERT_TRUE(wc->isWindowLoaded());
    ZDSplitView* split = wc->splitView();
    ASSERT_NE(split, nullptr);
    // Other code finds the panes by position, so the order matters as much as the count: canvas
    // list, graphic view, inspectors. Asserted, since the items are indexed below.
    ASSERT_EQ(split->splitViewItems().size(), 3u);
    EXPECT_EQ(wc->canvasController(), split->splitViewItems()[0].viewController.get());
    EXPECT_EQ(wc->graphicViewController(), split->splitViewItems()[1].viewController.get());
    EXPECT_EQ(wc->inspectorViewController(), split->splitViewItems()[2].viewController.get());
    ASSERT_NE(wc->graphicView(), nullptr);
    EXPECT_NE(wc->graphicView()->enclosingScrollView(), nullptr);
    EXPECT_EQ(wc->window()->windowController(), wc);
    EXPECT_EQ(wc->window()->minSize().width, 865);

    // The view model came with the document and reaches every pane.
    ASSERT_NE(wc->viewModel(), nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));
    EXPECT_EQ(wc->canvasController()->viewModel(), wc->viewModel());
    EXPECT_EQ(wc->graphicViewController()->viewModel(), wc->viewModel());
    EXPECT_EQ(wc->graphicView()->viewModel(), wc->viewModel());
    EXPECT_EQ(wc->undoManager(), doc->undoManager());
    EXPECT_FALSE(wc->shouldCascadeWindows());

    // So does the window itself, handed to each pane as it was made.
    const ZDDocumentWindow* window = wc;
    // The controller itself is what the panes know as their document window, so its pointer is
    // compared in that type.
    for (const ZDSplitViewItem& item : split->splitViewItems())
        EXPECT_EQ(item.viewController->documentWindow(), window);
}

// The window's defuzz preference is there once the window is set up, off
// unless the user turned it on; on a screen of scale 1 the canvas snaps its
// lines to pixels whatever it says.
TEST_F(WindowSetupTest, TheDefuzzPreferenceIsMadeWithTheWindowAndOffByDefault) {
    DravelWindowController* wc = open();
    ZFPreference* defuzz = wc->defuzzPreference();
    ASSERT_NE(defuzz, nullptr);
    EXPECT_EQ(defuzz->key(), "ShouldDefuzzOnRetinaPreference");
    EXPECT_FALSE(defuzz->boolValue());
    // The next check holds only up to scale 1, where the canvas defuzzes although the preference
    // was just seen to be off.
    ASSERT_LE(wc->window()->backingScaleFactor(), 1.0);
    EXPECT_TRUE(wc->graphicView()->drawingProperties().defuzz);
}

// Above scale 1 the canvas follows the window's preference: off by default,
// so lines are drawn where they fall; on, they are snapped to device pixels.
// The preference is the user default, so turning it off again is seen too.
TEST_F(WindowSetupTest, OnAScaledScreenTheCanvasDefuzzesAsThePreferenceSays) {
    // Qt reads QT_SCALE_FACTOR when the application starts, so setting it in this process would
    // come too late. The body runs in a child process started with it, and where the call gives
    // false the test ends here.
    if (!testsupport::inChildProcess({"QT_SCALE_FACTOR=2"})) return;
    DravelWindowController* wc = open();
    ASSERT_DOUBLE_EQ(wc->window()->backingScaleFactor(), 2.0) << "Qt did not take QT_SCALE_FACTOR";
    ZFPreference* defuzz = wc->defuzzPreference();
    ASSERT_NE(defuzz, nullptr);
    GraphicView* view = wc->graphicView();
    EXPECT_FALSE(view->drawingProperties().defuzz);
    EXPECT_FALSE(view->shouldDefuzz());
    // No events are processed between setting and reading, so the view has to see the new value at
    // once.
    defuzz->setBoolValue(true);
    EXPECT_TRUE(view->drawingProperties().defuzz);
    EXPECT_TRUE(view->shouldDefuzz());
    defuzz->setBoolValue(false);
    EXPECT_FALSE(view->drawingProperties().defuzz);
}

// An unknown name gives null, not an error. The second check finds a controller in the same
// storyboard, so the null is down to the name and not to a storyboard that could not be found.
TEST_F(WindowSetupTest, UnknownStoryboardIdentifierMakesNothing) {
    EXPECT_EQ(kit::Storyboard::instantiateController("ZDDocument", "No Such Controller"), nullptr);
    EXPECT_TRUE(kit::Storyboard::hasController("ZDDocument", "Dravel Window Controller"));
}

TEST_F(WindowSetupTest, TitlesNameCanvasKindCopyAndReadOnly) {
    DravelWindowController* wc = open(1);
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName("Plan"), "Plan");  // one canvas: the bare name

    // With more than one canvas the title gains a colon and the canvas title. The colon stays when
    // that title is empty, hence "Plan: ".
    doc->portfolio.addModelAtIndex(1, nullptr);
    doc->portfolio.addModelAtIndex(2, nullptr);
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName("Plan"), "Plan: Canvas 1");
    doc->canvas(0)->setSheetTitle("", nullptr);
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName("Plan"), "Plan: ");

    // A window number appears once the document has two windows: the first had none until now, the
    // second reads "(2)", and from here on the first reads "(1)".
    DravelWindowController* second = attach();
    EXPECT_EQ(second->windowTitleForDocumentDisplayName("Plan"), "Plan (2): ");

    // Stencil and template titles carry a prefix and the window number but no canvas title, even
    // with three canvases. The palette flag is cleared before the template one is set, so each
    // prefix is seen alone.
    doc->palette = true;
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName("Shapes"), "Stencil: Shapes (1)");
    doc->palette = false;
    doc->isTemplate = true;
    doc->readOnly = true;
    EXPECT_EQ(wc->windowTitleForDocumentDisplayName("Form"), "Template: Form (1) [READ ONLY]");
}

TEST_F(WindowSetupTest, DetachingLeavesNoObserverBehind) {
    DravelWindowController* wc = open(2);
    display();
    int updates = wc->inspectorCoordinator().inspectorUpdateCount();
    ZDModel* canvas = doc->canvas(0);
    wc->setDocument(nullptr);
    EXPECT_EQ(wc->viewModel(), nullptr);
    // Counted again because detaching may itself update the inspectors. Everything after this
    // point is measured against the new count.
    int after = wc->inspectorCoordinator().inspectorUpdateCount();
    EXPECT_GE(after, updates);
    // Changes of the old document reach nothing now.
    addBox(canvas, 0, 0);
    // The notification is posted by hand with the old document as its sender, which an observer
    // still registered for it would answer. The display() that follows gives a postponed update
    // its chance to show up in the count.
    fnd::NotificationCenter::defaultCenter().post(DocumentRevertedNotification, doc.get());
    display();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), after);
}

TEST_F(WindowSetupTest, ViewModelFollowsTheCanvasShownAndTheTitleNamesIt) {
    DravelWindowController* wc = open(2);
    // One call has to change three things together: the view model's current canvas, the
    // portfolio's active canvas and the window title.
    wc->displayModel(doc->canvas(1));
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    EXPECT_EQ(doc->portfolio.activeModel(), doc->canvas(1));
    EXPECT_EQ(wc->window()->title(), wc->windowTitleForDocumentDisplayName(doc->displayName()));
    EXPECT_NE(wc->window()->title().find("Canvas 2"), std::string::npos);

    // A canvas of another document is never shown.
    TestDocument other(1);
    // The request is ignored without an error, and the second canvas stays current.
    wc->displayModel(other.canvas(0));
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
}

TEST_F(WindowSetupTest, RemovedGraphicsLeaveTheCurrentSelection) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 10, 10);
    auto h = addBox(doc->canvas(0), 100, 10);
    // Both boxes are selected and one is then removed from the canvas itself, not from the
    // selection. The selection has to notice, or it would keep a graphic that the canvas no longer
    // has.
    wc->viewModel()->currentSelection()->selectGraphics({g, h});
    doc->canvas(0)->removeGraphics({g.get()}, doc->undoManager());
    ASSERT_EQ(wc->viewModel()->currentSelection()->count(), 1u);
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics().front(), h);
}

TEST_F(WindowSetupTest, DeletingTheCurrentCanvasShowsAnotherOne) {
    // With three canvases and the middle one shown, there is a neighbour on both sides, so the
    // test can tell which of them is chosen.
    DravelWindowController* wc = open(3);
    wc->displayModel(doc->canvas(1));
    ZDModel* first = doc->canvas(0);
    doc->portfolio.deleteModels({doc->canvas(1)}, {}, doc->undoManager());
    // The canvas before the deleted one becomes current.
    EXPECT_EQ(wc->currentModel(), first);
}

}  // namespace

#include "kit/Toolbar.h"

namespace {

TEST_F(WindowSetupTest, ToolbarComesFromItsConfigurationWithCommandItemsDisabled) {
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->identifier(), "ZorvDravel5alpha1 Toolbar");
    EXPECT_EQ(wc->toolbarConfigurationName(), "ZorvDravelKelm");
    // Asserted before the item is used on the next line, as an unknown identifier could not be
    // asked for its action.
    ASSERT_NE(toolbar->itemWithIdentifier("NewCanvas"), nullptr);
    EXPECT_EQ(toolbar->itemWithIdentifier("NewCanvas")->action(), kit::Selector("newCanvas:"));
    ASSERT_NE(toolbar->itemWithIdentifier("Group"), nullptr);
    EXPECT_TRUE(wc->isToolbarShown());
    // Toggled twice, so both directions are covered and the toolbar ends up shown, as it began.
    wc->toggleToolbarShown(nullptr);
    EXPECT_FALSE(wc->isToolbarShown());
    wc->toggleToolbarShown(nullptr);
    EXPECT_TRUE(wc->isToolbarShown());
}

}  // namespace

namespace {

TEST_F(WindowSetupTest, ScriptingPageAndSelection) {
    DravelWindowController* wc = open(2);
    TestDocument other(1);
    // A page from another document is refused silently: the first canvas stays the page.
    wc->setPage(other.canvas(0));
    EXPECT_EQ(wc->page(), doc->canvas(0));
    wc->setPage(doc->canvas(1));
    EXPECT_EQ(wc->page(), doc->canvas(1));

    auto a = addBox(doc->canvas(1), 0, 0);
    auto b = addBox(doc->canvas(1), 50, 0);
    // This box belongs to the canvas that is not shown, so it has to drop out of the selection.
    // The others are passed as b, a, the reverse of their creation, to show that the given order
    // is kept.
    auto elsewhere = addBox(doc->canvas(0), 0, 0);
    wc->setSelection({b, elsewhere, a});
    EXPECT_EQ(wc->selection(), (std::vector<std::shared_ptr<Graphic>>{b, a}));  // selection order, this canvas only
}

}  // namespace

#include "control.subproj/core/ZDWindowDocumentAdapter.h"

namespace {

// A document class that offers the usual accessors but knows nothing of windows.
class PlainDocument : public kit::Document {
public:
    // The second canvas is made the active one, so a window that simply took the first would be
    // noticed.
    PlainDocument() : portfolio_(std::make_shared<ZDPortfolio>()) {
        portfolio_->addModelAtIndex(0, nullptr);
        portfolio_->addModelAtIndex(1, nullptr);
        portfolio_->setActiveModel(portfolio_->models()[1].get());
    }
    const std::shared_ptr<ZDPortfolio>& portfolio() const { return portfolio_; }
    const fnd::Value& windowInfo() const { return info_; }
    void setWindowInfo(fnd::Value v) { info_ = std::move(v); }
    // Fixed to true so that the view model and the title can be seen to take the answer from this
    // class.
    bool readOnly() const { return true; }
    bool isPalette() const { return false; }
    bool isTemplate() const { return false; }
    bool isDiagramStyle() const { return false; }

private:
    std::shared_ptr<ZDPortfolio> portfolio_;
    fnd::Value info_;
};

// Puts back the resolver that was installed before, whatever the test does.
class ResolverRestorer {
public:
    ResolverRestorer() : previous_(windowDocumentResolver()) {}
    // Runs at the end of the scope, also after a failed ASSERT, so the adapter for PlainDocument
    // does not stay installed for later tests.
    ~ResolverRestorer() { setWindowDocumentResolver(previous_); }

private:
    ZDWindowDocumentResolver previous_;
};

TEST_F(WindowSetupTest, AnAdaptedDocumentClassGetsItsWindow) {
    // Has to come before the adapter is installed, because the constructor remembers whichever
    // resolver is in place at that moment.
    ResolverRestorer restorer;
    installWindowDocumentAdapter<PlainDocument>();
    auto plain = std::make_shared<PlainDocument>();
    auto wc = DravelWindowController::makeFromStoryboard();
    // The plain pointer is taken while wc still owns the controller. Ownership then moves to the
    // document, wc is empty, and the pointer is not used once the document has been closed.
    auto* raw = DravelWindowController::fromWindowController(wc.get());
    ASSERT_NE(raw, nullptr);
    plain->addWindowController(std::move(wc));
    EXPECT_EQ(raw->currentModel(), plain->portfolio()->models()[1].get());  // the active canvas
    EXPECT_TRUE(raw->viewModel()->isReadOnly());
    EXPECT_NE(raw->windowTitleForDocumentDisplayName("Plan").find("[READ ONLY]"), std::string::npos);
    plain->close();
    // Pending events run while the document still exists and the adapter is still installed, as
    // the restorer is the last local to be destroyed.
    app->processEvents();
}

}  // namespace

namespace {

// A flipped view counts y downwards from its top edge, and the expected frame size is 300 by 30.
TEST_F(WindowSetupTest, TheCanvasViewGetsTheRulersAccessoryView) {
    DravelWindowController* wc = open(1);
    ASSERT_NE(wc->graphicView()->rulerAccessoryView(), nullptr);
    EXPECT_TRUE(wc->graphicView()->rulerAccessoryView()->isFlipped());
    EXPECT_EQ(wc->graphicView()->rulerAccessoryView()->frame().size, (draw::Size{300, 30}));
}

}  // namespace

namespace {

TEST_F(WindowSetupTest, EachWindowHasItsOwnFontHelperActingOnItsDocument) {
    DravelWindowController* first = open(1);
    // A second window on the same document, so the helpers differ while the graphics they act on
    // are shared.
    DravelWindowController* second = attach();
    FontHelper& helper = first->fontHelper();
    EXPECT_EQ(&helper, &first->fontHelper()) << "made once, with the window";
    EXPECT_NE(&helper, &second->fontHelper());

    auto box = addBox(doc->canvas(0), 0, 0, "Label");
    // Clears the history left by setting up the box, so the single undo below takes back the
    // bolding and nothing earlier.
    doc->undoManager()->removeAllActions();
    const FontHelper::Graphics graphics{box};
    ASSERT_FALSE(helper.isTextBoldedForGraphics(graphics));
    // The window's undo manager is the document's own, which is why the change can be undone
    // through the document.
    helper.bold(graphics, first->undoManager());
    EXPECT_TRUE(helper.isTextBoldedForGraphics(graphics));
    EXPECT_TRUE(second->fontHelper().isTextBoldedForGraphics(graphics)) << "both windows read the same text";
    ASSERT_TRUE(doc->undoManager()->canUndo());
    doc->undoManager()->undo();
    EXPECT_FALSE(helper.isTextBoldedForGraphics(graphics));
}

}  // namespace
