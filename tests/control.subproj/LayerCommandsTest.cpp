// The window's layer commands in the cases where the layers are shared,
// lines carry labels or the document has one canvas; and the validation of
// moving the selection to a layer.
#include <algorithm>

#include "ControlTestSupport.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Alert.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

// Fixture for the layer command tests. Each test opens a document with a given number of canvases,
// builds its layers straight on the model, then sends the command through the window controller
// and checks the model afterwards. The names doc and app are inherited, and doc is the document
// opened last.
class LayerCommandsTest : public ControlTest {
protected:
    std::string undoName() const { return doc->undoManager()->undoActionName(); }
    // A shared layer on canvas a showing a new master canvas with one box.
    ZDLayerClone* sharedLayerWithBox(ZDModel* a, std::size_t at) {
        // The setup passes null in place of an undo manager, so it leaves no undo step. A later
        // undo() in a test then reaches the command under test and not this preparation.
        auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
        // The master's sheet title serves as the shared layer's name: tests that copy or convert
        // this layer expect "Header" on the result.
        master->setSheetTitle("Header", nullptr);
        addBox(master.get(), 5, 5, "title");
        // The downcast is unchecked and relies on addMasterModel handing back a shared layer. The
        // raw pointer is good only while something, normally the canvas, still holds the layer.
        return static_cast<ZDLayerClone*>(a->addMasterModel(master, at, nullptr).get());
    }
    // Compares by identity, so a copy with the same shape and place does not count as the graphic
    // asked for.
    static bool contains(const std::vector<std::shared_ptr<Graphic>>& list, const Graphic* g) {
        return std::any_of(list.begin(), list.end(), [&](auto& x) { return x.get() == g; });
    }
};

// Duplicating a shared layer must not give a second view of the same master, or an edit to the
// copy would change the source too. So the test looks for a second master with its own graphic,
// then does the same for an own layer.
TEST_F(LayerCommandsTest, DuplicatedSharedLayerGetsAMasterOfItsOwnWithCopiesNameAndFlags) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayerClone* source = sharedLayerWithBox(a, 0);
    // Locked and not printable differ from the values a new layer has, so finding them on the copy
    // shows they were carried over. Visible is left as it was, to catch a flag that is flipped by
    // mistake.
    source->setIsLocked(true, nullptr);
    source->setIsPrintable(false, nullptr);
    const Graphic* original = source->graphics().front().get();

    kit::MenuItem item("Duplicate", "duplicateLayer:");
    // The represented object is a std::any, which gives a pointer back only under the exact type
    // it was stored with. Without the cast it would hold a ZDLayerClone*, and a lookup for
    // ZDLayer* would find nothing.
    item.setRepresentedObject(static_cast<ZDLayer*>(source));
    wc->duplicateLayer(&item);
    ASSERT_EQ(a->sharedLayers().size(), 2u);
    EXPECT_EQ(doc->portfolio.masterModels().size(), 2u);
    auto* copy = dynamic_cast<ZDLayerClone*>(a->combinedLayers()[0].get());  // in front of its source
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_NE(copy->masterModel(), source->masterModel());
    ASSERT_EQ(copy->graphics().size(), 1u);
    EXPECT_NE(copy->graphics().front().get(), original);
    EXPECT_EQ(copy->name(), "Header");
    EXPECT_TRUE(copy->isLocked());
    EXPECT_FALSE(copy->isPrintable());
    EXPECT_TRUE(copy->isVisible());
    EXPECT_EQ(source->masterModel()->graphics().size(), 1u);  // the source keeps its graphic
    EXPECT_EQ(undoName(), "Duplicate Layer");
    doc->undoManager()->endAutomaticGroupIfOpen();  // the end of the event closes its undo group

    // An own layer: a new own layer with copies, the same name and flags.
    ZDLayer* own = a->layers().front().get();
    own->setName("Notes", nullptr);
    own->setIsVisible(false, nullptr);
    auto box = addBox(a, 0, 0);
    box->setIsLocked(false, nullptr);
    own->setIsLocked(false, nullptr);
    wc->dupeLayer(own);
    // layers() lists the canvas's own layers and sharedLayers() the shared ones, while
    // combinedLayers() holds both kinds in front-to-back order. Here that is two own layers beside
    // two shared ones.
    ASSERT_EQ(a->layers().size(), 2u);
    ZDLayer* ownCopy = a->layers().front().get();
    EXPECT_EQ(ownCopy->name(), "Notes");
    EXPECT_FALSE(ownCopy->isVisible());
    ASSERT_EQ(ownCopy->graphics().size(), 1u);
    EXPECT_NE(ownCopy->graphics().front(), box);

    // One undo step takes the copy and its graphics away again.
    doc->undoManager()->undo();
    EXPECT_EQ(a->layers().size(), 1u);
    // One is the box on the own layer. The shared layers show a box each as well, but the canvas's
    // graphics() leaves those out.
    EXPECT_EQ(a->graphics().size(), 1u);
    // The shared copy made first survives because its undo group was closed before the second
    // command. In one common group, this single undo would have removed it too and left one.
    EXPECT_EQ(a->sharedLayers().size(), 2u);
}

// A label follows its line even when the user selected the line alone. Moving to a shared layer
// puts copies in the master and removes the originals from the canvas, and both halves have to
// come back with one undo.
TEST_F(LayerCommandsTest, MovingALineToASharedLayerTakesItsUnselectedLabelsInOneUndoStep) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto line = LineGraphic::lineWithPoints({{0, 50}, {200, 50}});
    a->addGraphic(line, nullptr);
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 10});
    a->addGraphic(label, nullptr);
    // The line runs from (0, 50) to (200, 50), so (100, 50) is its middle. This connection is what
    // turns the plain rectangle into a line label.
    label->setLabelConnection(line->createConnectionAtPoint({100, 50}, -1), nullptr);
    ASSERT_TRUE(label->isLineLabel());
    ZDLayerClone* shared = sharedLayerWithBox(a, 0);
    ZDModel* master = shared->masterModel().get();
    // Empties the undo stack, so the undo below can only take back the move.
    doc->undoManager()->removeAllActions();

    // The label is left out of the selection on purpose; it has to come along through its
    // connection.
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(line);
    kit::MenuItem item("Shared", "moveToLayerAction:");
    item.setRepresentedObject(static_cast<ZDLayer*>(shared));
    EXPECT_TRUE(wc->validateMenuItem(item));
    wc->moveToLayerAction(&item);
    EXPECT_EQ(master->graphics().size(), 3u);  // its box, the line and the label
    EXPECT_TRUE(a->graphics().empty());
    EXPECT_EQ(undoName(), "Move to Layer");
    // The copied label still rides on the copied line.
    const Graphic* copiedLine = nullptr;
    // The kind is enough to find the copy, since neither the box nor the label is a line.
    for (auto& g : master->graphics())
        if (g->isLineGraphic()) copiedLine = g.get();
    ASSERT_NE(copiedLine, nullptr);
    int riding = 0;
    // Counts the labels tied to the copied line itself. A label still connected to the original
    // line would give 0 here, though the count of three graphics above would look right.
    for (auto& g : master->graphics())
        if (g->isLineLabel() && g->labelConnectionLine() == copiedLine) ++riding;
    EXPECT_EQ(riding, 1);

    doc->undoManager()->undo();
    EXPECT_EQ(master->graphics().size(), 1u);
    // Undo brings back the very objects that were moved, not new copies, as contains() compares
    // pointers.
    EXPECT_TRUE(contains(a->graphics(), line.get()));
    EXPECT_TRUE(contains(a->graphics(), label.get()));
}

// The menu item is on only if the selection has something that can move: a graphic already on the
// target does not count, nor does a member of a group, which can only go with its group.
TEST_F(LayerCommandsTest, MoveToLayerIsOffForGraphicsAlreadyThereOrInsideAGroup) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayerClone* shared = sharedLayerWithBox(a, 0);
    auto* sel = wc->viewModel()->currentSelection().get();
    kit::MenuItem toShared("Shared", "moveToLayerAction:");
    toShared.setRepresentedObject(static_cast<ZDLayer*>(shared));

    // The master's own graphic is already on the shared layer.
    sel->clearAndSelectGraphic(shared->graphics().front());
    EXPECT_FALSE(wc->validateMenuItem(toShared));

    // Only a member of a group selected: nothing can move, and nothing does.
    auto m1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 100, 10, 10});
    auto m2 = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 100, 10, 10});
    auto group = Group::groupWithGraphics({m1, m2});
    a->addGraphic(group, nullptr);
    sel->clearAndSelectGraphic(m1);
    EXPECT_FALSE(wc->validateMenuItem(toShared));
    // The action is called although its item is off, since it must hold its ground without the
    // validation before it.
    wc->moveToLayerAction(&toShared);
    EXPECT_EQ(m1->group(), group.get());
    EXPECT_EQ(shared->masterModel()->graphics().size(), 1u);

    // The group itself can go.
    sel->clearAndSelectGraphic(group);
    EXPECT_TRUE(wc->validateMenuItem(toShared));
}

// Deleting a shared layer that is the last one showing its master asks first in a document of
// several canvases. The sheet is asynchronous: removeLayers returns with the layers still in
// place, and the answer does the deletion.
TEST_F(LayerCommandsTest, LastCopySheetDeleteGoesOnAndOneCanvasNeverAsks) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDLayerClone* shared = sharedLayerWithBox(a, 0);
    // The shared layer is at 0 and the canvas's first own layer at 1, so index 2 puts this one at
    // the back.
    ZDLayer* other = a->addLayerAtCombinedIndex(2, nullptr).get();
    wc->removeLayers({shared, other});
    kit::Window* sheet = wc->window()->attachedSheet();
    ASSERT_NE(sheet, nullptr);
    // Nothing is gone yet: the shared layer, the first own layer and the added one make three.
    EXPECT_EQ(a->combinedLayers().size(), 3u);
    wc->window()->endSheet(sheet, kit::AlertFirstButtonReturn);  // "Delete"
    EXPECT_TRUE(a->sharedLayers().empty());
    EXPECT_EQ(a->layers().size(), 1u);
    EXPECT_EQ(undoName(), "Delete Layer");
    EXPECT_EQ(wc->window()->attachedSheet(), nullptr);

    // A document of one canvas deletes the same list without asking.
    DravelWindowController* one = open(1);
    ZDModel* only = doc->canvas(0);
    ZDLayerClone* s = sharedLayerWithBox(only, 0);
    ZDLayer* b = only->addLayerAtCombinedIndex(2, nullptr).get();
    one->removeLayers({s, b});
    EXPECT_EQ(one->window()->attachedSheet(), nullptr);
    EXPECT_TRUE(only->sharedLayers().empty());
    EXPECT_EQ(only->layers().size(), 1u);
}

// The outline can hold selected layers of several canvases at once, but Delete Layer acts on the
// current canvas alone.
TEST_F(LayerCommandsTest, DeleteLayerLeavesLayersOfOtherCanvasesOut) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    a->addLayerAtCombinedIndex(0, nullptr);
    b->addLayerAtCombinedIndex(0, nullptr);
    // The expectations below depend on which canvas is current, so this is checked before anything
    // is selected.
    ASSERT_EQ(wc->currentModel(), a);
    auto* outline = wc->canvasController()->canvasOutlineView();
    kit::MenuItem item("Delete", "deleteLayer:");

    // Only a layer of the other canvas selected: nothing to delete here.
    outline->selectItems({}, {b->layers().front().get()});
    EXPECT_FALSE(wc->validateMenuItem(item));
    int beeps = app->beepCount();
    wc->deleteLayer(nullptr);
    // With nothing to delete the command beeps once and leaves the layers alone. The count is
    // compared with the one before, as earlier code may have beeped.
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(b->layers().size(), 2u);

    // With one of the current canvas's layers too, that one goes.
    outline->selectItems({}, {b->layers().front().get(), a->layers().front().get()});
    EXPECT_TRUE(wc->validateMenuItem(item));
    wc->deleteLayer(nullptr);
    EXPECT_EQ(a->layers().size(), 1u);
    EXPECT_EQ(b->layers().size(), 2u);
}

// The pending sheet holds a list of layers made when it was opened. A layer removed in the
// meantime may no longer exist, so the answer has to check the list against the canvas before it
// uses an entry.
TEST_F(LayerCommandsTest, LayersGoneWhileTheSheetIsUpAreSkipped) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDLayerClone* shared = sharedLayerWithBox(a, 0);
    ZDLayer* gone = a->addLayerAtCombinedIndex(2, nullptr).get();
    // The order is now shared 0, first own layer 1, gone 2, kept 3. Once gone is removed, kept
    // moves up to the place gone had, so a deletion by remembered position would hit the wrong
    // layer.
    ZDLayer* kept = a->addLayerAtCombinedIndex(3, nullptr).get();
    wc->removeLayers({shared, gone});
    ASSERT_NE(wc->window()->attachedSheet(), nullptr);
    a->removeLayer(gone, nullptr);  // by other means, with no undo keeping it
    ASSERT_EQ(a->layers().size(), 2u);
    wc->window()->endSheet(wc->window()->attachedSheet(), kit::AlertFirstButtonReturn);
    EXPECT_TRUE(a->sharedLayers().empty());
    // The first own layer and kept are left, so nothing was deleted in place of the missing one.
    ASSERT_EQ(a->layers().size(), 2u);
    EXPECT_GE(a->indexOfLayer(kept), 0);
}

// New Layer works on the canvas of the layer its item carries, even if another canvas is current,
// and makes that canvas current. New Shared Layer takes a list of canvases instead and gives them
// one common master.
TEST_F(LayerCommandsTest, NewLayerFromAnotherCanvasShowsItAndNewSharedLayerReachesEveryListedCanvas) {
    DravelWindowController* wc = open(2);
    ZDModel* c = doc->canvas(1);
    c->addLayerAtCombinedIndex(0, nullptr);
    ZDLayer* l = c->layers().back().get();  // the lower of its two layers
    kit::MenuItem item("New Layer", "newLayer:");
    item.setRepresentedObject(l);
    wc->newLayer(&item);
    EXPECT_EQ(wc->currentModel(), c);
    ASSERT_EQ(c->layers().size(), 3u);
    EXPECT_EQ(c->layers()[2].get(), l);  // the new one sits in L's place, L behind it
    // The order front to back is now the first layer, the new one at 1 and the clicked one at 2,
    // and the new one becomes active.
    EXPECT_EQ(c->activeLayer(), c->layers()[1].get());
    EXPECT_EQ(undoName(), "New Layer");
    doc->undoManager()->undo();
    EXPECT_EQ(c->layers().size(), 2u);

    ZDModel* a = doc->canvas(0);
    kit::MenuItem shared("Shared", "newSharedLayer:");
    shared.setRepresentedObject(std::vector<ZDModel*>{a, c});
    wc->newSharedLayer(&shared);
    ASSERT_EQ(a->sharedLayers().size(), 1u);
    ASSERT_EQ(c->sharedLayers().size(), 1u);
    // The same master object on both canvases, so a graphic drawn on one shows on the other.
    EXPECT_EQ(a->sharedLayers().front()->masterModel(), c->sharedLayers().front()->masterModel());
    EXPECT_EQ(c->activeLayer(), c->sharedLayers().front().get());  // c is current
    EXPECT_EQ(undoName(), "Add Shared Layer");
}

// Validation does more than switch the item on or off: it sets the state from the selected layers
// and stores them in the item for the action to use.
TEST_F(LayerCommandsTest, FlagItemsOverAnOwnAndASharedLayerShowTheMixedState) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayer* own = a->layers().front().get();
    ZDLayerClone* shared = sharedLayerWithBox(a, 0);
    // One layer visible and one hidden gives Mixed for visibility. Printable and unlocked are the
    // same on both layers and stay On. Converting is Mixed because one layer is shared and the
    // other is not, and it is off for such a selection.
    shared->setIsVisible(false, nullptr);
    wc->canvasController()->canvasOutlineView()->selectItems({}, {own, shared});
    struct Case {
        const char* action;
        kit::ControlState state;
        bool enabled;
    };
    for (const Case& c : {Case{"setLayerVisible:", kit::ControlState::Mixed, true},
                          Case{"setLayerPrintable:", kit::ControlState::On, true},
                          Case{"setLayerUnlocked:", kit::ControlState::On, true},
                          Case{"convertLayer:", kit::ControlState::Mixed, false},
                          Case{"convertLayerToArtboards:", kit::ControlState::Off, true}}) {
        // A new item for each case, so no state or layer list is left over from the one before.
        kit::MenuItem item("item", c.action);
        EXPECT_EQ(wc->validateMenuItem(item), c.enabled) << c.action;
        EXPECT_EQ(item.state(), c.state) << c.action;
        auto* list = std::any_cast<std::vector<ZDLayer*>>(&item.representedObject());
        ASSERT_TRUE(list) << c.action;
        EXPECT_EQ(*list, (std::vector<ZDLayer*>{own, shared})) << c.action;
    }
    // The mixed visible item shows both.
    kit::MenuItem visible("Visible", "setLayerVisible:");
    // Needed before the action: this call puts the two layers into the new item.
    wc->validateMenuItem(visible);
    wc->setLayerVisible(&visible);
    EXPECT_TRUE(own->isVisible());
    EXPECT_TRUE(shared->isVisible());
}

// Shared works both ways: from the Canvas menu (the active layer) and from the
// sidebar's layer menu (the clicked row).
TEST_F(LayerCommandsTest, SharedTogglesBackToAnOwnLayerWithCopiesInOneUndoStep) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    ZDModel* b = doc->canvas(1);
    auto um = doc->undoManager();
    // Stands for the end of an event. Without it, several commands would fall into one undo group
    // and the single undo() calls below would take back too much.
    auto endEvent = [&] { um->endAutomaticGroupIfOpen(); };
    kit::MenuItem shared("Shared", "convertLayer:");
    // Converts the given layer the way the Canvas menu does and returns the state the item had
    // before: Off for an own layer, On for a shared one. The item is validated anew each time
    // because the active layer has changed.
    auto viaMenu = [&](ZDLayer* active) {
        a->setActiveLayer(active);
        EXPECT_TRUE(wc->validateMenuItem(shared));
        const kit::ControlState before = shared.state();
        wc->convertLayer(&shared);
        endEvent();
        return before;
    };

    // An own layer with a box: Shared twice gives it back at its place.
    ZDLayer* first = a->layers().front().get();
    first->setName("Sketch", nullptr);
    auto box = addBox(a, 10, 20);
    a->addLayerAtCombinedIndex(1, nullptr);
    EXPECT_EQ(viaMenu(first), kit::ControlState::Off);
    auto* clone = dynamic_cast<ZDLayerClone*>(a->combinedLayers()[0].get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(viaMenu(clone), kit::ControlState::On);
    ZDLayer* back = a->combinedLayers()[0].get();
    ASSERT_FALSE(back->isLayerClone());
    EXPECT_EQ(back->name(), "Sketch");
    ASSERT_EQ(back->graphics().size(), 1u);
    // Bounds are compared, not pointers, since the conversion makes copies of the graphics.
    EXPECT_EQ(back->graphics().front()->bounds(), box->bounds());
    EXPECT_TRUE(doc->portfolio.masterModels().empty());  // nothing shows it any more
    wc->validateMenuItem(shared);
    EXPECT_EQ(shared.state(), kit::ControlState::Off);
    EXPECT_EQ(a->activeLayer(), back);
    // Undo and redo bring back the active layer too: the layer commands stay on.
    kit::MenuItem newLayerItem("New Layer", "newLayer:");
    um->undo();
    EXPECT_TRUE(a->combinedLayers()[0]->isLayerClone());
    EXPECT_EQ(doc->portfolio.masterModels().size(), 1u);
    EXPECT_EQ(a->activeLayer(), a->combinedLayers()[0].get());
    EXPECT_TRUE(wc->validateMenuItem(newLayerItem));
    um->redo();
    EXPECT_FALSE(a->combinedLayers()[0]->isLayerClone());
    EXPECT_TRUE(doc->portfolio.masterModels().empty());
    // This compares pointers, so redo has to put back the same layer object and make it active,
    // not build another one.
    EXPECT_EQ(a->activeLayer(), back);
    EXPECT_TRUE(wc->validateMenuItem(newLayerItem));
    // Both steps undone: the own layer is active again; redone: its shared form.
    um->undo();
    um->undo();
    EXPECT_EQ(a->activeLayer(), a->combinedLayers()[0].get());
    EXPECT_FALSE(a->combinedLayers()[0]->isLayerClone());
    um->redo();
    EXPECT_TRUE(a->combinedLayers()[0]->isLayerClone());
    EXPECT_EQ(a->activeLayer(), a->combinedLayers()[0].get());
    um->redo();
    EXPECT_EQ(a->activeLayer(), back);

    // A master two canvases show: a's own copy leaves b's shared layer alone.
    ZDLayerClone* onA = sharedLayerWithBox(a, 1);
    onA->setIsLocked(true, nullptr);
    onA->setIsPrintable(false, nullptr);
    auto master = onA->masterModel();
    auto* onB = static_cast<ZDLayerClone*>(b->addMasterModel(master, 0, nullptr).get());
    EXPECT_EQ(viaMenu(onA), kit::ControlState::On);
    ZDLayer* own = a->combinedLayers()[1].get();
    ASSERT_FALSE(own->isLayerClone());
    EXPECT_EQ(own->name(), "Header");
    EXPECT_TRUE(own->isLocked());
    EXPECT_FALSE(own->isPrintable());
    ASSERT_EQ(own->graphics().size(), 1u);
    // The own layer gets copies, because the master and its graphic must stay as they are for the
    // other canvas.
    EXPECT_NE(own->graphics().front(), master->graphics().front());
    EXPECT_EQ(own->graphics().front()->bounds(), master->graphics().front()->bounds());
    EXPECT_EQ(a->activeLayer(), own);
    EXPECT_EQ(b->combinedLayers()[0].get(), onB);
    EXPECT_EQ(doc->portfolio.masterModels().size(), 1u);

    // b's copy from the sidebar's layer menu: the master goes in the same step.
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    // The layers changed since the outline was last read, and a layer has a row only while its
    // canvas is expanded. Both steps come before rowForItem.
    o->reloadData();
    o->expandItem(b);
    o->selectRowIndexes({o->rowForItem(onB)}, false);
    kit::MenuItem* item = nullptr;
    // The item found below is a plain pointer into this menu, so the menu has to stay in scope
    // until convertLayer has used it.
    auto menu = cc->menuForRows({o->rowForItem(onB)});
    for (auto& entry : menu->items())
        if (entry->title() == "Layer Settings" && entry->submenu())
            for (auto& setting : entry->submenu()->items())
                if (setting->title() == "Shared Layer") item = setting.get();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->state(), kit::ControlState::On);
    wc->convertLayer(item);
    endEvent();
    EXPECT_FALSE(b->combinedLayers()[0]->isLayerClone());
    // No layer shows the master any more, so it went with the last one. The undo that follows must
    // restore it together with the shared layer.
    EXPECT_TRUE(doc->portfolio.masterModels().empty());
    um->undo();
    EXPECT_EQ(doc->portfolio.masterModels().size(), 1u);
    EXPECT_TRUE(b->combinedLayers()[0]->isLayerClone());
    // The first undo reaches only the conversion on the second canvas; the earlier one on this
    // canvas is a step of its own and still stands.
    EXPECT_FALSE(a->combinedLayers()[1]->isLayerClone());
    um->undo();
    EXPECT_TRUE(a->combinedLayers()[1]->isLayerClone());
    EXPECT_EQ(a->combinedLayers().size(), 3u);
    um->redo();
    um->redo();
    EXPECT_FALSE(a->combinedLayers()[1]->isLayerClone());
    EXPECT_FALSE(b->combinedLayers()[0]->isLayerClone());
    EXPECT_TRUE(doc->portfolio.masterModels().empty());
}

// The only layer of a canvas made shared stays the one the layer commands
// act on: New Layer, Duplicate Layer and Select All in Layer stay available,
// and undo gives the own layer back as the active one.
TEST_F(LayerCommandsTest, ALayerMadeSharedStaysTheActiveLayer) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto um = doc->undoManager();
    ZDLayer* only = a->layers().front().get();
    addBox(a, 10, 20);
    a->setActiveLayer(only);
    kit::MenuItem shared("Shared", "convertLayer:");
    ASSERT_TRUE(wc->validateMenuItem(shared));
    wc->convertLayer(&shared);
    um->endAutomaticGroupIfOpen();
    auto* clone = dynamic_cast<ZDLayerClone*>(a->combinedLayers()[0].get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(a->activeLayer(), clone);
    for (const char* action : {"newLayer:", "duplicateLayer:", "selectAllInLayer:"}) {
        kit::MenuItem item("", kit::Selector(action), "");
        EXPECT_TRUE(wc->validateMenuItem(item)) << action;
    }
    um->undo();
    ASSERT_FALSE(a->combinedLayers()[0]->isLayerClone());
    EXPECT_EQ(a->activeLayer(), a->combinedLayers()[0].get());
}

TEST_F(LayerCommandsTest, StencilsButtonToolTipFollowsWhereStencilsShow) {
    DravelWindowController* wc = open(1);
    kit::ToolbarItem item("ShowStencils");
    item.setAction(kit::Selector("showStencils:"));
    struct Case {
        long mode;
        const char* tip;
    };
    // The tip for mode 2 depends on whether stencil windows are cached, which is state of the
    // registry and not of this test. The expected text is therefore worked out from the registry's
    // answer.
    const bool cached = ZDInspectorRegistry::inspectorRegistryForMainWindow()->hasCachedStencilWindows();
    for (const Case& c : {Case{0, "Show/Hide Stencils"}, Case{1, "Show/Hide Stencils"},
                          Case{2, cached ? "Show/Hide Stencils" : "Show Stencils"},
                          Case{3, "Show/Hide Stencils"}}) {
        // The source is static and the lambda holds a reference to the loop variable, so it is
        // good for this pass only.
        DravelWindowController::setStencilDisplayPreferenceSource([&] { return c.mode; });
        EXPECT_TRUE(wc->validateToolbarItem(item));
        EXPECT_EQ(item.toolTip(), c.tip) << c.mode;
    }
    // Takes the last lambda out again. Left in place, it would refer to a variable that is gone
    // and would reach into later tests.
    DravelWindowController::setStencilDisplayPreferenceSource(nullptr);
    // A heading in the menu: the controller responds to its action, but validation keeps it off so
    // it can't be chosen.
    kit::MenuItem title("Auto Styling", "autoStylingMenuTitleNoOp:");
    EXPECT_TRUE(wc->respondsTo(kit::Selector("autoStylingMenuTitleNoOp:")));
    EXPECT_FALSE(wc->validateMenuItem(title));
}

}  // namespace
