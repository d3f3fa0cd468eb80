// Renaming a canvas in place in the sidebar outline: the window's command
// opens the title field on the canvas's row; Return and leaving the field
// rename it with one undo step, Escape and empty names keep the old title;
// the window's focus rules for the outline and its field.
#include "ControlTestSupport.h"
#include "foundation/UserDefaults.h"
#include "canvas/GraphicView.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class CanvasTitleEditingTest : public ControlTest {
protected:
    ZDCanvasOutlineView* outline(DravelWindowController* wc) { return wc->canvasController()->canvasOutlineView(); }
    // A new row is renamed once it has opened.
    void afterTheRowsOpened(DravelWindowController* wc) {
        fnd::RunLoop::main().processPending();
        wc->window()->display();
        clock->advance(kit::OutlineView::InsertionAnimationDuration + 0.05);
        fnd::RunLoop::main().processPending();
    }
    void key(DravelWindowController* wc, const std::string& chars) {
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, chars, chars, 0, 0, false, wc->window()));
        app->processEvents();
    }
    void type(DravelWindowController* wc, const std::string& text) {
        for (char c : text) key(wc, std::string(1, c));
    }
    bool enabled(DravelWindowController* wc, std::any represented = {}) {
        kit::MenuItem item("Rename", "editCanvasTitle:");
        if (represented.has_value()) item.setRepresentedObject(std::move(represented));
        return wc->validateMenuItem(item);
    }
};

TEST_F(CanvasTitleEditingTest, CommandOpensTheFieldOnTheCurrentCanvasRowWithItsTitleSelected) {
    DravelWindowController* wc = open(3);
    wc->displayModel(doc->canvas(1));
    ZDCanvasOutlineView* o = outline(wc);
    long row = o->rowForItem(doc->canvas(1));
    ASSERT_GT(row, o->rowForItem(doc->canvas(0)));
    EXPECT_EQ(o->rowForItem(nullptr), -1);

    // Sent through the responder chain as a menu item without a canvas: the current canvas.
    kit::MenuItem item("Rename", "editCanvasTitle:");
    ASSERT_TRUE(wc->respondsTo(item.action()));
    wc->perform(item.action(), &item);
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->editedCanvas(), doc->canvas(1));
    kit::TextField* field = o->titleEditor();
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isHidden());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->stringValue(), "Canvas 2");
    EXPECT_EQ(wc->window()->firstResponder(), field);
    // The field lies over the canvas's row.
    EXPECT_NEAR(field->frame().origin.y, o->rectOfRow(row).origin.y, 0.5);

    // The title is selected: typing replaces it.
    type(wc, "Plan");
    EXPECT_EQ(field->stringValue(), "Plan");
    EXPECT_EQ(doc->canvas(1)->sheetTitle(), "Canvas 2");  // nothing renamed before Return
}

TEST_F(CanvasTitleEditingTest, ReturnRenamesWithOneUndoStepAndEscapeKeepsTheTitle) {
    DravelWindowController* wc = open(2);
    ZDCanvasOutlineView* o = outline(wc);
    fnd::UndoManager* um = doc->undoManager();
    um->removeAllActions();

    wc->editCanvasTitle(doc->canvas(0));
    type(wc, "Floor");
    key(wc, "\r");
    EXPECT_EQ(doc->canvas(0)->sheetTitle(), "Floor");
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_TRUE(o->titleEditor()->isHidden());
    EXPECT_EQ(wc->window()->firstResponder(), o);  // the outline keeps the focus
    ASSERT_TRUE(um->canUndo());
    um->undo();
    EXPECT_EQ(doc->canvas(0)->sheetTitle(), "Canvas 1");
    EXPECT_FALSE(um->canUndo());  // one step
    um->redo();
    EXPECT_EQ(doc->canvas(0)->sheetTitle(), "Floor");

    // Escape: the title stays, nothing to undo is added.
    um->removeAllActions();
    wc->editCanvasTitle(doc->canvas(1));
    type(wc, "Nope");
    key(wc, "\x1b");
    EXPECT_EQ(doc->canvas(1)->sheetTitle(), "Canvas 2");
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_FALSE(um->canUndo());
    EXPECT_EQ(wc->window()->firstResponder(), o);

    // The next editing shows the title as it is, not the cancelled text.
    wc->editCanvasTitle(doc->canvas(1));
    EXPECT_EQ(o->titleEditor()->stringValue(), "Canvas 2");
}

// The window's title names the canvas it shows: a rename, its undo and a
// rename of another canvas keep it in step.
TEST_F(CanvasTitleEditingTest, RenamingTheShownCanvasRetitlesTheWindow) {
    DravelWindowController* wc = open(2);
    wc->displayModel(doc->canvas(1));
    auto title = [&] { return wc->window()->title(); };
    ASSERT_NE(title().find("Canvas 2"), std::string::npos);
    wc->editCanvasTitle(doc->canvas(1));
    type(wc, "Roof");
    key(wc, "\r");
    ASSERT_EQ(doc->canvas(1)->sheetTitle(), "Roof");
    EXPECT_NE(title().find("Roof"), std::string::npos) << title();
    EXPECT_EQ(title(), wc->windowTitleForDocumentDisplayName(doc->displayName()));
    doc->undoManager()->undo();
    EXPECT_NE(title().find("Canvas 2"), std::string::npos) << title();
    // Another canvas's new name leaves the title alone.
    doc->canvas(0)->setSheetTitle("Cellar", doc->undoManager());
    EXPECT_EQ(title().find("Cellar"), std::string::npos) << title();
    EXPECT_NE(title().find("Canvas 2"), std::string::npos) << title();
}

TEST_F(CanvasTitleEditingTest, EmptyTitleIsRefusedAndLeavingTheFieldCommits) {
    DravelWindowController* wc = open(2);
    ZDCanvasOutlineView* o = outline(wc);
    fnd::UndoManager* um = doc->undoManager();
    um->removeAllActions();

    // Deleting the selected title and pressing Return: beep, the old title stays.
    wc->editCanvasTitle(doc->canvas(0));
    int beeps = app->beepCount();
    key(wc, "\x7f");  // Delete replaces the selected title with nothing
    EXPECT_EQ(o->titleEditor()->stringValue(), "");
    key(wc, "\r");
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(doc->canvas(0)->sheetTitle(), "Canvas 1");
    EXPECT_FALSE(um->canUndo());

    // Focus moving to the canvas view ends the editing with the new title.
    wc->editCanvasTitle(doc->canvas(1));
    type(wc, "Roof");
    ASSERT_NE(wc->graphicView(), nullptr);
    EXPECT_TRUE(wc->window()->makeFirstResponder(wc->graphicView()));
    EXPECT_EQ(doc->canvas(1)->sheetTitle(), "Roof");
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(wc->window()->firstResponder(), wc->graphicView());
}

TEST_F(CanvasTitleEditingTest, CanvasLeavingTheDocumentEndsTheEditingWithoutRenaming) {
    DravelWindowController* wc = open(2);
    ZDCanvasOutlineView* o = outline(wc);
    auto keep = doc->portfolio.models().at(1);
    wc->editCanvasTitle(keep.get());
    type(wc, "Gone");
    doc->portfolio.deleteModels({keep.get()}, {}, nullptr);
    o->reloadData();
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_EQ(keep->sheetTitle(), "Canvas 2");
    EXPECT_EQ(o->rowForItem(keep.get()), -1);
    // A canvas without a row: nothing happens.
    wc->editCanvasTitle(keep.get());
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_FALSE(enabled(wc, keep.get()));
}

TEST_F(CanvasTitleEditingTest, ValidationAndReadOnlyDocuments) {
    {
        DravelWindowController* wc = open(2);
        EXPECT_TRUE(enabled(wc));
        EXPECT_TRUE(enabled(wc, doc->canvas(1)));
        // With a sheet on the window every item is disabled.
        auto sheet = std::make_unique<kit::Window>(draw::Rect{0, 0, 200, 100});
        wc->window()->beginSheet(sheet.get(), [](kit::ModalResponse) {});
        EXPECT_FALSE(enabled(wc));
        wc->window()->endSheet(sheet.get());
        EXPECT_TRUE(enabled(wc));
        doc->close();
    }
    DravelWindowController* wc = open(2, {}, true);
    EXPECT_FALSE(enabled(wc));
    EXPECT_FALSE(enabled(wc, doc->canvas(1)));
    // Sent anyway: the title is not opened for editing.
    wc->editCanvasTitle(doc->canvas(0));
    EXPECT_FALSE(outline(wc)->isEditingTitle());
    EXPECT_EQ(doc->canvas(0)->sheetTitle(), "Canvas 1");
}

TEST_F(CanvasTitleEditingTest, OutlineTakesFocusOnlyThroughTheWindowAndMayRefuseTextFields) {
    DravelWindowController* wc = open(1);
    ZDCanvasOutlineView* o = outline(wc);
    kit::Window* w = wc->window();
    EXPECT_FALSE(o->acceptsFirstResponder());
    EXPECT_TRUE(w->makeFirstResponder(o));  // allowed while the window makes it first responder
    EXPECT_EQ(w->firstResponder(), o);
    EXPECT_FALSE(o->acceptsFirstResponder());  // and disallowed again
    EXPECT_TRUE(o->hasFocus() || !w->isKeyWindow());

    // A text field elsewhere in the window takes the focus from the outline...
    auto* other = w->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 0, 80, 20}));
    EXPECT_TRUE(w->makeFirstResponder(other));
    EXPECT_EQ(w->firstResponder(), other);
    // ...and from the canvas view; with a sheet up it does not.
    EXPECT_TRUE(w->makeFirstResponder(wc->graphicView()));
    auto sheet = std::make_unique<kit::Window>(draw::Rect{0, 0, 200, 100});
    w->beginSheet(sheet.get(), [](kit::ModalResponse) {});
    EXPECT_FALSE(w->makeFirstResponder(other));
    w->endSheet(sheet.get());
    // With a sheet up the title field does not open either.
    w->beginSheet(sheet.get(), [](kit::ModalResponse) {});
    wc->editCanvasTitle(doc->canvas(0));
    EXPECT_FALSE(o->isEditingTitle());
    w->endSheet(sheet.get());
    other->removeFromSuperview();
}

}  // namespace

namespace {

TEST_F(CanvasTitleEditingTest, NewCanvasIsPutIntoRenamingOnlyWhenTheUserAsksForIt) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    DravelWindowController* wc = open(1);
    ZDCanvasOutlineView* o = outline(wc);
    wc->newCanvas(nullptr);
    afterTheRowsOpened(wc);
    EXPECT_FALSE(o->isEditingTitle());

    defaults.setBool("RenameCanvasAndLayerUponCreation", true);
    wc->newCanvas(nullptr);
    EXPECT_FALSE(o->isEditingTitle()) << "not before the row has opened";
    afterTheRowsOpened(wc);
    defaults.removeObjectForKey("RenameCanvasAndLayerUponCreation");
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->editedCanvas(), wc->currentModel());
    EXPECT_EQ(o->editedCanvas(), doc->canvas(2));
    type(wc, "Garden");
    key(wc, "\r");
    EXPECT_EQ(doc->canvas(2)->sheetTitle(), "Garden");
}

TEST_F(CanvasTitleEditingTest, NewLayerIsPutIntoRenamingOnlyWhenTheUserAsksForIt) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    DravelWindowController* wc = open(1);
    ZDCanvasOutlineView* o = outline(wc);
    ZDModel* canvas = wc->currentModel();
    ASSERT_TRUE(canvas);
    wc->newLayer(nullptr);
    afterTheRowsOpened(wc);
    EXPECT_FALSE(o->isEditingTitle());

    defaults.setBool("RenameCanvasAndLayerUponCreation", true);
    const std::size_t before = canvas->layers().size();
    wc->newLayer(nullptr);
    afterTheRowsOpened(wc);
    defaults.removeObjectForKey("RenameCanvasAndLayerUponCreation");
    ASSERT_EQ(canvas->layers().size(), before + 1);
    ASSERT_TRUE(o->isEditingTitle());
    ZDLayer* made = canvas->activeLayer();
    ASSERT_TRUE(made);
    EXPECT_EQ(kit::itemAs<ZDLayer>(o->editedItem()), made);
    type(wc, "Trees");
    key(wc, "\r");
    EXPECT_EQ(made->name(), "Trees");
}

}  // namespace
