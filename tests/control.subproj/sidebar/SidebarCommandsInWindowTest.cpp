// Delete and Duplicate on the sidebar rows in a document window, where the
// window carries out the canvas and layer commands: each command one undo
// step; the last canvas stays (a beep); and rows copied or cut go to another
// document's paste.
#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDGuide.h"
#include "control.subproj/ControlTestSupport.h"
#include "tests/sidebar/SidebarHost.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

// Drives the outline's delete, duplicate, copy, cut and paste commands and checks the document's
// model, the undo stack and the row selection that result. SetUp opens three canvases, a, b and c,
// gives a a second layer and one box, and then empties the undo stack. From there a test selects
// rows, sends a command and lets the run loop turn before it looks at the outcome. Because the
// stack starts empty, a single undo that leaves nothing to undo proves the command was one step.
// The canvases are compared by address, so undo has to bring back the same objects, not equal
// ones.
class SidebarCommandsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(3);
        wc->window()->display();
        a = doc->canvas(0);
        b = doc->canvas(1);
        c = doc->canvas(2);
        a->addLayerAtCombinedIndex(1, nullptr);
        box = addBox(a, 10, 10);
        // Must follow the edits above: a leftover step for the layer or the box would keep
        // canUndo() true after a test's single undo.
        doc->undoManager()->removeAllActions();
        cc = wc->canvasController();
        o = cc->canvasOutlineView();
        turn();
        o->expandItem(box->layer());
        wc->window()->display();
    }
    // Three passes, since work done in one pass may queue more for the next; the fixed count keeps
    // the wait bounded.
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    void select(const std::vector<kit::OutlineItem>& items) { sidebarhost::selectItems(*o, items); }
    void pressDelete() {
        sidebarhost::pressDelete(*wc->window());
        turn();
    }
    // Reads doc at the time of the call, so the answer follows whichever document doc holds then.
    std::vector<ZDModel*> canvases() const { return sidebarhost::canvasesOf(doc->portfolio); }
    DravelWindowController* wc = nullptr;
    ZDCanvasController* cc = nullptr;
    ZDCanvasOutlineView* o = nullptr;
    ZDModel *a = nullptr, *b = nullptr, *c = nullptr;
    // Shared ownership keeps the box alive while a test has it deleted from its canvas.
    std::shared_ptr<Graphic> box;
};

TEST_F(SidebarCommandsTest, DeleteRemovesTheRowsObjectsAsOneUndoStep) {
    struct Case {
        const char* what;
        // A function rather than a list, so that the layer is looked up when its case runs, after
        // the earlier cases have deleted and restored a's contents.
        std::function<std::vector<kit::OutlineItem>()> rows;
        std::function<bool()> deleted;
        const char* undoName;
    };
    const std::vector<Case> cases = {
        {"a canvas", [&] { return std::vector<kit::OutlineItem>{b}; },
         [&] { return canvases() == std::vector<ZDModel*>{a, c}; }, "Delete Canvas"},
        {"two canvases", [&] { return std::vector<kit::OutlineItem>{a, c}; },
         [&] { return canvases() == std::vector<ZDModel*>{b}; }, "Delete Canvas"},
        {"a layer", [&] { return std::vector<kit::OutlineItem>{a->combinedLayers()[1].get()}; },
         [&] { return a->combinedLayers().size() == 1; }, "Delete Layer"},
        {"a graphic",
         [&] {
             // Earlier cases removed and restored canvases and layers, so the parents are opened
             // again, outermost first, to give the graphic a row to select.
             o->expandItem(a);
             o->expandItem(box->layer());
             return std::vector<kit::OutlineItem>{box.get()};
         },
         [&] { return a->graphics().empty(); }, "Delete Graphic"},
        {"a canvas with its layer: the layer goes with it",
         [&] { return std::vector<kit::OutlineItem>{a, a->combinedLayers()[1].get()}; },
         [&] { return canvases() == std::vector<ZDModel*>{b, c}; }, "Delete Canvas"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        select(k.rows());
        // Counted after the selection, so only a beep from the delete itself can fail the check.
        const int beeps = app->beepCount();
        pressDelete();
        EXPECT_EQ(app->beepCount(), beeps);
        EXPECT_TRUE(k.deleted());
        // Has to be read before undo(), which takes this step off the stack.
        EXPECT_EQ(doc->undoManager()->undoActionName(), k.undoName);
        doc->undoManager()->undo();
        turn();
        EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, b, c}));
        EXPECT_EQ(a->combinedLayers().size(), 2u);
        EXPECT_EQ(a->graphics().size(), 1u);
        // For two canvases this is what shows one step: with a step for each, one undo would bring
        // back one canvas and leave the other still to undo.
        EXPECT_FALSE(doc->undoManager()->canUndo());
    }
}

TEST_F(SidebarCommandsTest, DeletingTheBottomRowOfItsParentSelectsTheRowAbove) {
    // The only graphic of its layer, then the last layer of its canvas.
    o->expandItem(a);
    o->expandItem(box->layer());
    // Taken while the box is still on the layer, as the check after the delete needs it.
    ZDLayer* holder = box->layer();
    // The box is the only graphic of its layer, so the row just above it is the layer's own; the
    // assertion confirms that before the delete relies on it.
    const long above = o->rowForItem(box.get()) - 1;
    ASSERT_EQ(o->itemAtRow(above), holder);
    select({box.get()});
    pressDelete();
    ASSERT_TRUE(a->graphics().empty());
    EXPECT_EQ(o->selectedItems(), std::vector<kit::OutlineItem>{holder});

    ZDLayer* last = a->combinedLayers().back().get();
    // Looked up before the delete, because afterwards the layer has no row to count from. It must
    // be above 0, or there would be no row above to select.
    const long lastRow = o->rowForItem(last);
    ASSERT_GT(lastRow, 0);
    const kit::OutlineItem rowAbove = o->itemAtRow(lastRow - 1);
    select({last});
    pressDelete();
    ASSERT_EQ(a->combinedLayers().size(), 1u);
    EXPECT_EQ(o->selectedItems(), std::vector<kit::OutlineItem>{rowAbove});
}

TEST_F(SidebarCommandsTest, DeletingEveryCanvasBeepsAndKeepsThemAndTheirGraphics) {
    select({a, b, c});
    // Selects a graphic as well as the rows, so a refused canvas delete that fell through to the
    // selected graphics would show up as a missing box.
    wc->viewModel()->currentSelection()->selectGraphic(box);
    const int beeps = app->beepCount();
    pressDelete();
    // Exactly one beep for the whole command, not one for each of the three rows.
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, b, c}));
    EXPECT_EQ(a->graphics().size(), 1u);
}

TEST_F(SidebarCommandsTest, DuplicatePutsEachCopyNextToItsSourceAsOneStep) {
    // Two canvases: each copy follows its source, in row order.
    select({a, c});
    ASSERT_TRUE(o->tryToPerform(kit::Selector("duplicate:"), nullptr));
    turn();
    // Three canvases and two copies make five. The copy of a takes index 1, which moves b from 1
    // to 2 and c from 2 to 3 and leaves index 4 for the copy of c.
    ASSERT_EQ(canvases().size(), 5u);
    EXPECT_EQ(canvases()[0], a);
    EXPECT_EQ(canvases()[2], b);
    EXPECT_EQ(canvases()[3], c);
    EXPECT_EQ(canvases()[1]->graphics().size(), 1u);  // a copy of a
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Duplicate");
    doc->undoManager()->undo();
    turn();
    EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, b, c}));
    EXPECT_FALSE(doc->undoManager()->canUndo());

    // A layer: the copy lies next to it on its canvas, with its graphics.
    ZDLayer* first = a->combinedLayers()[0].get();
    select({first});
    ASSERT_TRUE(o->tryToPerform(kit::Selector("duplicate:"), nullptr));
    turn();
    ASSERT_EQ(a->combinedLayers().size(), 3u);
    // The canvas had one graphic, the box, so two here means the copied layer brought its own copy
    // of the box.
    EXPECT_EQ(a->graphics().size(), 2u);
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Duplicate");
    doc->undoManager()->undo();
    EXPECT_EQ(a->combinedLayers().size(), 2u);
    EXPECT_EQ(a->graphics().size(), 1u);
}

}  // namespace

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Pasteboard.h"

namespace {

// Copy and Cut on canvas and layer rows put the canvases or layers on the
// clipboard (not their graphics); Paste with another document's sidebar in
// front adds them there. Cut deletes the rows' objects in one "Cut" step.
TEST_F(SidebarCommandsTest, CopyAndCutOfCanvasAndLayerRowsGoToAnotherDocumentsPaste) {
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    // The sheet title here and the layer name below identify the pasted objects in the other
    // document, where addresses can't be compared.
    b->setSheetTitle("Second", nullptr);
    addBox(b, 200, 20);
    addBox(b, 300, 20);
    a->combinedLayers()[1]->setName("Top", nullptr);
    auto onTop = addBox(a, 40, 200);
    // Puts a graphic on the second layer, so that a pasted layer can be checked for its contents
    // and not just its name.
    a->moveGraphicsToLayer({onTop.get()}, a->combinedLayers()[1].get(), nullptr);
    const std::size_t onTopCount = a->combinedLayers()[1]->graphics().size();
    ASSERT_GE(onTopCount, 1u);
    doc->undoManager()->removeAllActions();
    turn();
    const struct {
        const char* what;
        const char* action;
        bool layer;  // else the canvas b
    } cases[] = {{"copy a canvas", "copy:", false}, {"cut a canvas", "cut:", false},
                 {"copy a layer", "copy:", true}, {"cut a layer", "cut:", true}};
    // Keeps hold of the first document while doc is reset and pointed at another one further down.
    auto first = doc;
    // The loop variable c hides the fixture's canvas c, so the canvas gets another name here.
    ZDModel* const c_ = this->c;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc = first;
        // Looked up anew for each case, since a cut and its undo may have taken the layer out and
        // put it back in between.
        ZDLayer* top = a->combinedLayers()[1].get();
        select({c.layer ? kit::OutlineItem(top) : kit::OutlineItem(b)});
        kit::Pasteboard& general = kit::Pasteboard::general();
        // Without this, the content left by the previous case could satisfy the type checks below.
        general.clearContents();
        ASSERT_TRUE(o->tryToPerform(kit::Selector(c.action), nullptr));
        turn();
        EXPECT_TRUE(general.availableTypeFromArray({GraphicsPasteboardType}).empty()) << "no graphics";
        EXPECT_FALSE(general.propertyListForType(c.layer ? LayerPasteboardType : ModelPasteboardType).empty());
        const bool cut = std::string(c.action) == "cut:";
        if (cut) {
            EXPECT_EQ(doc->undoManager()->undoActionName(), "Cut");
            // A cut layer leaves a with one of its two layers; a cut canvas b leaves a and c.
            if (c.layer) { EXPECT_EQ(a->combinedLayers().size(), 1u); }
            else EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, c.layer ? b : c_}));
        } else {
            EXPECT_EQ(canvases().size(), 3u);
            EXPECT_EQ(a->combinedLayers().size(), 2u);
        }

        // Another document, its sidebar in front: Paste adds the canvas or layer.
        doc.reset();
        // From here until doc is set back to first, doc is the new document with one canvas, while
        // o, a and b still belong to the first.
        DravelWindowController* other = open(1);
        other->window()->display();
        ZDCanvasOutlineView* otherOutline = other->canvasController()->canvasOutlineView();
        turn();
        // Gives the paste a selected row, the only canvas, and the outline the focus, as if the
        // user had clicked there.
        otherOutline->selectRowIndexes({0}, false);
        otherOutline->forceFirstResponder();
        ASSERT_TRUE(otherOutline->tryToPerform(kit::Selector("paste:"), nullptr));
        turn();
        if (c.layer) {
            ZDModel* target = doc->canvas(0);
            ASSERT_EQ(target->combinedLayers().size(), 2u);
            // Counted rather than looked up at an index, so the check doesn't depend on whether
            // the pasted layer lands above or below the existing one.
            std::size_t named = 0;
            for (const auto& l : target->combinedLayers())
                if (l->name() == "Top") {
                    ++named;
                    EXPECT_EQ(l->graphics().size(), onTopCount);
                }
            EXPECT_EQ(named, 1u);
        } else {
            ASSERT_EQ(doc->portfolio.models().size(), 2u);
            EXPECT_EQ(doc->canvas(1)->sheetTitle(), "Second");
            // The two boxes added to b at the start of the test.
            EXPECT_EQ(doc->canvas(1)->graphics().size(), 2u);
            // The pasted canvas is shown, its row selected.
            EXPECT_EQ(other->currentModel(), doc->canvas(1));
            EXPECT_EQ(otherOutline->selectedCanvases(), (std::vector<ZDModel*>{doc->canvas(1)}));
        }
        doc->close();
        doc = first;
        // Only a cut changed the first document; its undo puts back what the next case selects.
        if (cut) {
            first->undoManager()->undo();
            turn();
        }
        EXPECT_EQ(canvases(), (std::vector<ZDModel*>{a, b, c_}));
        EXPECT_EQ(a->combinedLayers().size(), 2u);
        // Also drops the redo step the undo has just left, so each case starts with an empty
        // stack.
        first->undoManager()->removeAllActions();
    }
}

}  // namespace
