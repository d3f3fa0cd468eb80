/*
 * Builds menu and toolbar items by hand, gives them to the window controller's validators and
 * checks the answer together with what validation writes back into the item: its state, title,
 * image or represented object. The tests differ in the situation they set up first, such as the
 * number of canvases and layers, the selection, a read-only document, an open sheet or a running
 * presentation. Several also call the command itself, so that a refused item and a command that
 * changes nothing are held to one rule. Each test calls open() before it touches doc, the document
 * that its window and its direct model checks share.
 */
#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "kit/Alert.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "control.subproj/ZDWindowFind.h"
#include "control.subproj/ZDWindowToolbar.h"

using namespace controltest;

namespace {

class ValidationTest : public ControlTest {
protected:
    // Makes a new item for each question, so no state or title from an earlier validation can
    // carry over. Tests that read back what the validator wrote build their own item instead.
    bool enabled(DravelWindowController* wc, const char* action, std::any represented = {}, long tag = 0) {
        kit::MenuItem item("item", action);
        item.setTag(tag);
        // Without a represented object the item stays as constructed, and the validator has to
        // find its target in the window.
        if (represented.has_value()) item.setRepresentedObject(std::move(represented));
        return wc->validateMenuItem(item);
    }
    // The least a toolbar validation needs: an action and a fixed tag of 0. Tests that look at the
    // button's image use kit::ToolbarItem, since this type has nowhere to keep one.
    struct ToolbarItem : kit::UserInterfaceItem {
        explicit ToolbarItem(kit::Selector s) : sel(s) {}
        kit::Selector action() const override { return sel; }
        long tag() const override { return 0; }
        kit::Selector sel;
    };
};

// Asks about one canvas with one empty layer first, then repeats the questions with a second
// canvas, a second layer and a box, so each refusal is tied to what was lacking.
TEST_F(ValidationTest, WindowRulesForCanvasesAndLayers) {
    DravelWindowController* wc = open(1);
    EXPECT_TRUE(enabled(wc, "newLayer:"));
    EXPECT_TRUE(enabled(wc, "newWorksheet:"));
    EXPECT_FALSE(enabled(wc, "deleteWorksheet:"));  // one canvas
    EXPECT_FALSE(enabled(wc, "nextWorksheet:"));
    EXPECT_FALSE(enabled(wc, "mergeLayerDown:"));  // nothing below
    EXPECT_FALSE(enabled(wc, "deleteLayer:"));     // the only own layer
    EXPECT_FALSE(enabled(wc, "selectAllInLayer:"));
    // An action that no rule knows is refused, not enabled by default.
    EXPECT_FALSE(enabled(wc, "noSuchAction:"));

    doc->portfolio.addModelAtIndex(1, nullptr);
    ZDModel* a = doc->canvas(0);
    a->addLayerAtCombinedIndex(1, nullptr);
    addBox(a, 0, 0);
    EXPECT_TRUE(enabled(wc, "deleteWorksheet:"));
    EXPECT_TRUE(enabled(wc, "nextWorksheet:"));
    EXPECT_TRUE(enabled(wc, "deleteLayer:"));
    EXPECT_TRUE(enabled(wc, "selectAllInLayer:"));
    // The list names both canvases, and removing them would leave the document with none. Naming
    // one of the two is accepted.
    EXPECT_FALSE(enabled(wc, "removeCanvasesAction:", std::vector<ZDModel*>{doc->canvas(0), doc->canvas(1)}));
    EXPECT_TRUE(enabled(wc, "removeCanvasesAction:", std::vector<ZDModel*>{doc->canvas(1)}));
}

// Compares three things for each selection: the item's answer, whether the canvas loses a layer,
// and the beep that marks a refusal.
TEST_F(ValidationTest, DeleteLayerIsEnabledExactlyWhenTheCommandActs) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    ZDLayer* shared = a->addMasterModel(master, 0, nullptr).get();
    ZDLayer* own = a->layers().front().get();
    a->addLayerAtCombinedIndex(2, nullptr);  // two own layers now
    auto* outline = wc->canvasController()->canvasOutlineView();

    // Table: the selected layers, and whether the command would remove them.
    struct Case {
        std::vector<ZDLayer*> selected;
        bool acts;
    };
    // A shared layer and an own layer can each be deleted alone, but a selection that mixes the
    // two is refused.
    const Case cases[] = {{{own}, true}, {{shared}, true}, {{shared, own}, false}};
    for (const auto& c : cases) {
        // Both the validation and the command take their layers from the sidebar, so the selection
        // must be set before either runs.
        outline->selectItems({}, c.selected);
        bool menu = enabled(wc, "deleteLayer:");
        EXPECT_EQ(menu, c.acts);
        std::size_t before = a->combinedLayers().size();
        int beeps = app->beepCount();
        wc->deleteLayer(nullptr);
        EXPECT_EQ(a->combinedLayers().size() < before, menu) << "enabled must mean the command acts";
        if (!menu) {
            EXPECT_EQ(app->beepCount(), beeps + 1);
        }
        // Restores the layers for the next row. If the command did nothing, undo may reverse an
        // earlier step instead; the count then differs from before and redo puts it back. The rows
        // hold raw layer pointers, so this relies on undo bringing back the same layer objects.
        doc->undoManager()->undo();
        if (a->combinedLayers().size() != before) doc->undoManager()->redo();
    }
}

TEST_F(ValidationTest, ReadOnlyDocumentDisablesTheChangingCommandsInMenuAndToolbar) {
    // The third argument opens the document read-only. With two canvases, deleteWorksheet: cannot
    // be refused for being asked to remove the last one.
    DravelWindowController* wc = open(2, {}, true);
    for (const char* action : {"newLayer:", "newCanvas:", "deleteWorksheet:", "checkSpelling:", "newWorksheet:"})
        EXPECT_FALSE(enabled(wc, action)) << action;
    EXPECT_FALSE(wc->validateToolbarItem(ToolbarItem("newLayer:")));
    EXPECT_FALSE(wc->validateToolbarItem(ToolbarItem("newCanvas:")));
    // Rulers and paging change what the window shows and not the document, so they stay enabled.
    EXPECT_TRUE(wc->validateToolbarItem(ToolbarItem("toggleRulers:")));
    EXPECT_TRUE(enabled(wc, "nextWorksheet:"));
    EXPECT_TRUE(wc->viewModel()->isReadOnly());

    // The layer flags show their state but neither the items nor the
    // commands change the layer.
    ZDLayer* layer = doc->canvas(0)->activeLayer();
    ASSERT_NE(layer, nullptr);
    struct Flag {
        const char* action;
        void (DravelWindowController::*command)(kit::Object*);
    };
    const Flag flags[] = {{"setLayerVisible:", &DravelWindowController::setLayerVisible},
                          {"setLayerPrintable:", &DravelWindowController::setLayerPrintable},
                          {"setLayerUnlocked:", &DravelWindowController::setLayerUnlocked},
                          {"convertLayer:", &DravelWindowController::convertLayer},
                          {"convertLayerToArtboards:", &DravelWindowController::convertLayerToArtboards}};
    // The item is validated first, then the command is called directly. That way the command's own
    // refusal is tested and not just the disabled item.
    for (const Flag& f : flags) {
        kit::MenuItem item("item", f.action);
        EXPECT_FALSE(wc->validateMenuItem(item)) << f.action;
        // Names the layer outright, so the command cannot have done nothing merely for want of a
        // target.
        item.setRepresentedObject(std::vector<ZDLayer*>{layer});
        (wc->*f.command)(&item);
        // All the flags are checked after each command, because a command could also disturb a
        // flag other than its own.
        EXPECT_TRUE(layer->isVisible()) << f.action;
        EXPECT_TRUE(layer->isPrintable()) << f.action;
        EXPECT_FALSE(layer->isLocked()) << f.action;
        EXPECT_FALSE(layer->isLayerClone()) << f.action;
        EXPECT_FALSE(layer->isArtboardLayer()) << f.action;
        EXPECT_EQ(doc->canvas(0)->activeLayer(), layer) << f.action;
    }
    EXPECT_FALSE(doc->undoManager()->canUndo());

    // Nor do the other commands that change graphics or layers.
    auto g = addBox(doc->canvas(0), 0, 0);
    // With a graphic selected, the refusals below cannot be put down to an empty selection.
    wc->viewModel()->currentSelection()->selectGraphic(g);
    kit::MenuItem magnets("item", "magnetPosition:");
    magnets.setTag(1);
    EXPECT_FALSE(wc->validateMenuItem(magnets));
    EXPECT_FALSE(enabled(wc, "removeGraphicsAction:", std::vector<std::shared_ptr<Graphic>>{g}));
    kit::MenuItem remove("item", "removeGraphicsAction:");
    remove.setRepresentedObject(std::vector<std::shared_ptr<Graphic>>{g});
    wc->removeGraphicsAction(&remove);
    // The box still belongs to its canvas, so the direct call removed nothing.
    EXPECT_EQ(g->model(), doc->canvas(0));
}

// The display flags of magnets, links, notes, origin and handles are the
// document's, changed with undo: a read-only document shows their state but
// neither the items (menu and toolbar) nor the commands change them. The
// rulers, a flag of the window only, stay.
TEST_F(ValidationTest, ReadOnlyDocumentKeepsItsStoredDisplayFlags) {
    DravelWindowController* wc = open(1, {}, true);
    ZDPortfolio* p = &doc->portfolio;
    // Gives one flag a known value, so the On state can be checked below. The null undo manager
    // leaves no step behind, which the final canUndo check depends on.
    p->setMagnetsVisible(true, nullptr);
    // Pairs each command with a flag it would change in a writable document. Extras changes
    // several flags, and the notes flag stands for them.
    struct Toggle {
        const char* action;
        void (DravelWindowController::*command)(kit::Object*);
        bool (ZDPortfolio::*flag)() const;
    };
    const Toggle toggles[] = {
        {"toggleMagnetsVisible:", &DravelWindowController::toggleMagnetsVisible, &ZDPortfolio::magnetsVisible},
        {"toggleLinksVisible:", &DravelWindowController::toggleLinksVisible, &ZDPortfolio::linksVisible},
        {"toggleNotesVisible:", &DravelWindowController::toggleNotesVisible, &ZDPortfolio::notesVisible},
        {"toggleOriginVisible:", &DravelWindowController::toggleOriginVisible, &ZDPortfolio::originVisible},
        {"toggleMovementHandleVisible:", &DravelWindowController::toggleMovementHandleVisible,
         &ZDPortfolio::movementHandleVisible},
        {"toggleExtras:", &DravelWindowController::toggleExtras, &ZDPortfolio::notesVisible}};
    for (const Toggle& t : toggles) {
        kit::MenuItem item("item", t.action);
        EXPECT_FALSE(wc->validateMenuItem(item)) << t.action;
        if (std::string(t.action) == "toggleMagnetsVisible:") {
            EXPECT_EQ(item.state(), kit::ControlState::On);
        }
        EXPECT_FALSE(wc->validateToolbarItem(ToolbarItem(t.action))) << t.action;
        // The flag is compared with its own earlier value, so the table need not know the
        // defaults.
        const bool before = (p->*t.flag)();
        (wc->*t.command)(&item);
        EXPECT_EQ((p->*t.flag)(), before) << t.action;
    }
    EXPECT_TRUE(p->magnetsVisible());
    EXPECT_FALSE(doc->undoManager()->canUndo());
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_TRUE(enabled(wc, "toggleRulers:"));
    EXPECT_TRUE(wc->validateToolbarItem(ToolbarItem("toggleRulers:")));
}

TEST_F(ValidationTest, TheRulersButtonShowsWhetherTheRulersShow) {
    DravelWindowController* wc = open(1);
    kit::ToolbarItem item("Rulers");
    item.setAction(kit::Selector("toggleRulers:"));
    // Two rounds visit both states, whichever one the window starts in. If the rulers show, round
    // 0 expects "ShowRulers" and round 1 "HideRulers". The assertion at the end makes sure the
    // toggle really changed the state between them.
    for (int round = 0; round < 2; ++round) {
        const bool shown = wc->viewModel()->rulersVisible();
        EXPECT_TRUE(wc->validateToolbarItem(item));
        EXPECT_EQ(item.imageName(), shown ? "ShowRulers" : "HideRulers");
        wc->toggleRulers(nullptr);
        ASSERT_NE(wc->viewModel()->rulersVisible(), shown);
    }
}

TEST_F(ValidationTest, AnOpenSheetDisablesEveryMenuItemButNotTheToolbar) {
    DravelWindowController* wc = open(2);
    kit::Alert alert;
    alert.setMessageText("Busy");
    alert.beginSheetModalForWindow(wc->window(), [](kit::ModalResponse) {});
    ASSERT_NE(wc->window()->attachedSheet(), nullptr);
    EXPECT_FALSE(enabled(wc, "nextWorksheet:"));
    // Even an item that concerns just the window's search is refused while the sheet is open.
    EXPECT_FALSE(enabled(wc, "changeSearchParameters:", {}, 1));
    EXPECT_TRUE(wc->validateToolbarItem(ToolbarItem("newCanvas:")));
    // Ending the sheet brings the same item back, which shows that the sheet was the reason for
    // the refusal.
    wc->window()->endSheet(wc->window()->attachedSheet());
    EXPECT_TRUE(enabled(wc, "nextWorksheet:"));
}

TEST_F(ValidationTest, ItemsGetTheirStatesTitlesAndLayers) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayer* first = a->layers().front().get();
    ZDLayer* second = a->addLayerAtCombinedIndex(1, nullptr).get();
    // One visible and one hidden layer are what later give the Mixed state.
    second->setIsVisible(false, nullptr);

    // Nothing selected in the sidebar: the active layer is the item's list.
    kit::MenuItem visible("Visible", "setLayerVisible:");
    EXPECT_TRUE(wc->validateMenuItem(visible));
    // The pointer form of any_cast gives null for an empty or differently typed object instead of
    // throwing, so the assertion fails cleanly before the list is read.
    auto* list = std::any_cast<std::vector<ZDLayer*>>(&visible.representedObject());
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, std::vector<ZDLayer*>{a->activeLayer()});

    // The item still carries the list from the first validation. Mixed is possible only if the new
    // sidebar selection replaces it, as a single layer gives On or Off.
    wc->canvasController()->canvasOutlineView()->selectItems({}, {first, second});
    EXPECT_TRUE(wc->validateMenuItem(visible));
    EXPECT_EQ(visible.state(), kit::ControlState::Mixed);

    kit::MenuItem search("Names", "changeSearchParameters:");
    // The tag picks the search flag: the same 2 is passed to setSearchFlag below.
    search.setTag(2);
    wc->finder().setSearchFlag(2, false);
    EXPECT_TRUE(wc->validateMenuItem(search));
    EXPECT_EQ(search.state(), kit::ControlState::Off);

    kit::MenuItem present("Presentation", "showPresentation:");
    EXPECT_TRUE(wc->validateMenuItem(present));
    EXPECT_EQ(present.title(), "Start Presentation");
    kit::MenuItem rulers("Rulers", "toggleRulers:");
    wc->setRulersShouldBeVisible(true);
    EXPECT_TRUE(wc->validateMenuItem(rulers));
    EXPECT_EQ(rulers.state(), kit::ControlState::On);
}

TEST_F(ValidationTest, CanvasViewActionsAreValidatedByTheCanvasView) {
    DravelWindowController* wc = open(1);
    EXPECT_FALSE(enabled(wc, "delete:"));  // nothing selected
    auto g = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    EXPECT_TRUE(enabled(wc, "delete:"));
    EXPECT_TRUE(enabled(wc, "selectAll:"));
}

TEST_F(ValidationTest, PresentationModeLeavesOnlyCanvasPagingEnabled) {
    // Two canvases, so that paging has somewhere to go while presenting.
    DravelWindowController* wc = open(2);
    wc->showPresentation(nullptr);
    ASSERT_TRUE(wc->isPresenting());
    EXPECT_TRUE(enabled(wc, "nextWorksheet:"));
    EXPECT_FALSE(enabled(wc, "newLayer:"));
    kit::MenuItem present("Presentation", "showPresentation:");
    EXPECT_TRUE(wc->validateMenuItem(present));
    EXPECT_EQ(present.title(), "End Presentation");
    // The same command ends the presentation it started.
    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->isPresenting());
}

}  // namespace

#include "DravelShapes/Group.h"

namespace {

TEST_F(ValidationTest, CombineMenuKeepsItsShapeAndTheToolbarItemWantsTwoFreeShapes) {
    DravelWindowController* wc = open(1);
    // Asks for the menu twice, so a second call that appended its items again would show up as
    // more than six.
    for (int pass = 0; pass < 2; ++pass) {
        kit::Menu& menu = wc->toolbarHelper().combineShapesMenu();
        // Must hold before the fixed positions 1, 4 and 5 are read.
        ASSERT_EQ(menu.numberOfItems(), 6u);
        EXPECT_EQ(menu.items()[1]->action(), kit::Selector("unionShapes:"));
        EXPECT_TRUE(menu.items()[4]->isSeparatorItem());
        EXPECT_EQ(menu.items()[5]->action(), kit::Selector("uncombineShapes:"));
    }
    ToolbarItem combine("combineShapesToolbarAction:");
    ZDModel* a = doc->canvas(0);
    auto s1 = addBox(a, 0, 0);
    auto s2 = addBox(a, 60, 0);
    wc->viewModel()->currentSelection()->selectGraphic(s1);
    EXPECT_FALSE(wc->validateToolbarItem(combine));
    // Selecting adds to the selection: s1 alone was too few, s1 and s2 together are enough.
    wc->viewModel()->currentSelection()->selectGraphic(s2);
    EXPECT_TRUE(wc->validateToolbarItem(combine));
    // A selected member of a group disables it at once.
    auto m1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 100, 10, 10});
    auto m2 = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 100, 10, 10});
    a->addGraphic(Group::groupWithGraphics({m1, m2}), nullptr);
    // The selection now holds s1, s2 and m1. Two free shapes are still among them, yet the one
    // group member is enough to refuse.
    wc->viewModel()->currentSelection()->selectGraphic(m1);
    EXPECT_FALSE(wc->validateToolbarItem(combine));
}

}  // namespace
