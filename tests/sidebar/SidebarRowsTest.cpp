// The sidebar's rows: which rows each view type shows and how high they are,
// renaming rows in place, guide positions typed with undo, and the layer
// toggles with their Option-click (solo) forms.
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelShapes/ZDGuide.h"
#include "canvas/GraphicView.h"
#include "tests/sidebar/SidebarHost.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineTopicCellView.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/selection/GraphicMatrix.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "sidebar/selection/ZDSidebarBars.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/Targets.h"

using canvashost::addBox;

namespace {

// Adds run loop, cell and mouse helpers to the inherited sidebar host. The tests that look at rows
// call open() first with the number of canvases they need; after that `o` is the outline, `cc` its
// controller, and `undo`, `app`, `clock` and `portfolio` come from the host. The solo test builds
// its own canvases instead and uses none of them.
class SidebarRowsTest : public sidebarhost::SidebarHostTest {
protected:
    // Runs the work queued on the main run loop. Tests call it to end one event and let deferred
    // passes happen; where a test leaves it out before checking, the change has to be visible at
    // once.
    void turn() { fnd::RunLoop::main().processPending(); }
    // Tiles before asking for the cell, so the row layout is current after a change of items or
    // state. The result is null when the row's view is not a layer cell, so a caller that can't be
    // sure checks it before use.
    ZDListObjectCellView* layerCell(ZDCanvasOutlineView* o, ZDLayer* l) {
        o->tile();
        return dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, o->rowForItem(l), true));
    }
    // Aims at the middle of `r`, given in the view's own coordinates, and sends both halves of the
    // click through the window. The click therefore takes the normal event path instead of calling
    // the cell directly. `flags` go on both events, so an Option-click holds the modifier from
    // press to release.
    void clickAt(kit::View* v, draw::Rect r, unsigned flags = 0) {
        const draw::Point p = v->convertPointToView({r.midX(), r.midY()}, nullptr);
        window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, window(), flags));
        window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, window(), flags));
    }
};

// Checks order, height and level together, because they depend on each other: b2 is added after
// b1, so it is in front and listed first, which leaves b1 as the last graphic with 25 instead of
// 20. Two canvases, two layers and two graphics make the six rows.
TEST_F(SidebarRowsTest, RowsAndHeightsPerViewType) {
    open(2);
    ZDModel* a = canvasAt(0);
    auto b1 = addBox(a, 10, 10);
    auto b2 = addBox(a, 100, 10);
    a->addHorizontalGuide(std::make_shared<ZDManualGuide>(50, false), nullptr);
    a->addVerticalGuide(std::make_shared<ZDManualGuide>(70, true), nullptr);
    o->reloadData();
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(layer);
    struct Row {
        kit::OutlineItem item;
        double height;
        long level;
    };
    // Layers view: canvas, layer, its graphics front first (the last one taller), next canvas, its layer.
    const std::vector<Row> layers = {{a, 76, 0},     {layer, 38, 1},  {b2.get(), 20, 2}, {b1.get(), 25, 2},
                                     {canvasAt(1), 76, 0}, {canvasAt(1)->combinedLayers().front().get(), 38, 1}};
    // Stops the test on a wrong count, since the loop below would otherwise ask for rows that may
    // not exist.
    ASSERT_EQ(o->numberOfRows(), static_cast<long>(layers.size()));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const long row = static_cast<long>(i);
        EXPECT_EQ(o->itemAtRow(row), layers[i].item) << row;
        EXPECT_EQ(o->rectOfRow(row).size.height, layers[i].height) << row;
        EXPECT_EQ(o->levelForRow(row), layers[i].level) << row;
    }
    EXPECT_EQ(o->kindOfItem(b1.get()), ZDSidebarItemKind::Graphic);

    // Small icons: canvas and layer rows 24 high.
    cc->setUseSmallIcons(true);
    // The height is read with no reload or turn() after the setter, so switching the icon size has
    // to reach the row geometry by itself.
    EXPECT_EQ(o->rectOfRow(o->rowForItem(a)).size.height, 24);
    EXPECT_EQ(o->rectOfRow(o->rowForItem(layer)).size.height, 24);
    cc->setUseSmallIcons(false);

    // Guides view: the canvas's guides (the last one taller), a placeholder for a canvas without any.
    cc->setViewType(1);
    // Row 0 is the first canvas, rows 1 and 2 its horizontal and vertical guide, row 3 the second
    // canvas and row 4 that canvas's placeholder. The indexes used below rely on this layout.
    ASSERT_EQ(o->numberOfRows(), 5);
    EXPECT_EQ(o->kindOfItem(o->itemAtRow(1)), ZDSidebarItemKind::Guide);
    EXPECT_EQ(o->rectOfRow(1).size.height, 25);
    EXPECT_EQ(o->rectOfRow(2).size.height, 30);
    EXPECT_EQ(o->kindOfItem(o->itemAtRow(4)), ZDSidebarItemKind::Placeholder);
    EXPECT_EQ(o->rectOfRow(4).size.height, 51);
    EXPECT_EQ(cc->titleForCurrentViewType(), "Guides");
    // A placeholder keeps its identity while the view type stays.
    kit::OutlineItem placeholder = o->itemAtRow(4);
    // The item fetched before this reload is compared with the one after it, so building a fresh
    // placeholder on each reload would fail here.
    o->reloadData();
    EXPECT_EQ(o->itemAtRow(4), placeholder);
}

TEST_F(SidebarRowsTest, GroupsExpandToTheirMembers) {
    open(1);
    ZDModel* a = canvasAt(0);
    // A layer keeps its triangle while empty: it is where new graphics go.
    ASSERT_TRUE(a->graphics().empty());
    // Reloads while the layer has no graphics, so the check that follows really concerns an empty
    // layer.
    o->reloadData();
    EXPECT_TRUE(o->isExpandable(a->combinedLayers().front().get()));
    auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto y = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto group = Group::groupWithGraphics({x, y});
    a->addGraphic(group, nullptr);
    o->reloadData();
    o->expandItem(a->combinedLayers().front().get());
    EXPECT_TRUE(o->isExpandable(group.get()));
    EXPECT_FALSE(o->isExpandable(x.get()));
    // Canvas, layer and the closed group make three rows. Expanding the group adds x and y, which
    // gives the five asserted below.
    EXPECT_EQ(o->numberOfRows(), 3);
    o->expandItem(group.get());
    ASSERT_EQ(o->numberOfRows(), 5);
    EXPECT_EQ(o->parentForItem(x.get()), group.get());
    // x sits in a group inside a layer, so its canvas has to be found through more than one level
    // of parents.
    EXPECT_EQ(o->canvasOfItem(x.get()), a);
}

// An open group row follows its members at once when they are replaced
// (grouping into it, taking one out, undo), before any reload pass.
TEST_F(SidebarRowsTest, AnOpenGroupRowFollowsItsMembersAtOnce) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto y = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto z = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10});
    auto group = Group::groupWithGraphics({x, y});
    a->addGraphic(group, nullptr);
    o->reloadData();
    o->expandItem(a->combinedLayers().front().get());
    o->expandItem(group.get());
    ASSERT_GE(o->rowForItem(y.get()), 0);
    // Nothing reloads and no run loop turn happens between replacing the members and the checks,
    // so the outline must react to the change itself. The group's row also has to stay expanded
    // while its children change.
    group->setGraphics({x, y, z}, undo);
    EXPECT_GE(o->rowForItem(z.get()), 0) << "the new member's row is there";
    EXPECT_EQ(o->parentForItem(z.get()), group.get());
    EXPECT_TRUE(o->isItemExpanded(group.get()));
    // Shrinks the group from three members to one. A negative row number means that an item has no
    // row, so y and z must be gone while x keeps its row.
    group->setGraphics({x}, undo);
    EXPECT_LT(o->rowForItem(y.get()), 0);
    EXPECT_LT(o->rowForItem(z.get()), 0);
    EXPECT_GE(o->rowForItem(x.get()), 0);
    // Other view types leave the rows to the pass.
    cc->setViewType(1);
    const long rows = o->numberOfRows();
    // The members change again while the Guides view is shown. The row count taken just before
    // must hold, because updating group rows here would put graphics among the guides.
    group->setGraphics({x, y}, undo);
    EXPECT_EQ(o->numberOfRows(), rows);
    cc->setViewType(0);
}

// The guide colour preference changed: in the Guides view every guide row
// is refreshed, and a guide without a colour of its own shows the user's
// guide colour (the canvas's); a guide with its own colour keeps it.
TEST_F(SidebarRowsTest, GuideRowsFollowTheGuideColourPreference) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto plain = std::make_shared<ZDManualGuide>(50, false);
    auto coloured = std::make_shared<ZDManualGuide>(80, false);
    coloured->setColor(draw::Color::yellowColor());
    a->addHorizontalGuide(plain, nullptr);
    a->addHorizontalGuide(coloured, nullptr);
    // The colour source installed below captures this variable by reference. Assigning it later
    // changes what the guides are told without installing a new source.
    draw::Color userColour = draw::Color::calibratedRGB(0, 1, 0, 1);
    GraphicView::setGuideColorSources([&] { return userColour; }, [] { return std::optional<draw::Color>{}; });
    cc->setViewType(1);
    o->tile();
    auto cellOf = [&](ZDManualGuide* g) {
        return dynamic_cast<ZDCanvasGuideCellView*>(o->viewAtColumn(0, o->rowForItem(g), true));
    };
    // Draws the cell into a bitmap of its own and reads one pixel inside its colour swatch. The
    // height is capped at 25 because the last guide row is 30 high: both min(25, 25) and min(30,
    // 25) give int(12.5) = 12, so the same point is read whichever guide comes last.
    auto swatch = [&](ZDManualGuide* g) {
        ZDCanvasGuideCellView* cell = cellOf(g);
        draw::BitmapOptions opts;
        opts.flipped = true;
        auto target = draw::BitmapTarget::create(cell->bounds().size, opts);
        cell->drawRect(cell->bounds(), target.value()->context());
        auto image = target.value()->makeImage();
        const double h = std::min(cell->bounds().size.height, 25.0);
        return image.value()->colorAt(10, int(h / 2));
    };
    ASSERT_NE(cellOf(plain.get()), nullptr);
    ASSERT_NE(cellOf(coloured.get()), nullptr);
    EXPECT_EQ(swatch(plain.get()).g, 255);
    EXPECT_EQ(swatch(plain.get()).b, 0);
    // Update counts are taken before the change, since the colour alone could not show that the
    // row with its own colour was refreshed too.
    const long before = cellOf(plain.get())->updates(), ownBefore = cellOf(coloured.get())->updates();
    // The source's answer changes before the preference is written. The refresh set off by the
    // write must find the new colour already there, and the checks follow without a turn().
    userColour = draw::Color::calibratedRGB(1, 0, 0, 1);
    fnd::UserDefaults::standardUserDefaults().setObject("GuidesColor", fnd::Value("red"));
    EXPECT_GT(cellOf(plain.get())->updates(), before);
    EXPECT_GT(cellOf(coloured.get())->updates(), ownBefore);
    EXPECT_EQ(swatch(plain.get()).r, 255);
    EXPECT_EQ(swatch(plain.get()).g, 0);
    EXPECT_EQ(swatch(coloured.get()).r, 255);
    // Yellow and the user's new red both have full red, so the green channel is what tells them
    // apart: 255 for the guide's own colour, 0 had it taken the user's.
    EXPECT_EQ(swatch(coloured.get()).g, 255) << "its own yellow";
    // Outside the Guides view nothing is asked.
    cc->setViewType(0);
    // The standard defaults are shared by the whole process, so the key is removed again to keep
    // it from reaching later tests.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("GuidesColor");
    // The sources are static state and one of them refers to the local userColour. They have to be
    // cleared before that variable goes out of scope.
    GraphicView::setGuideColorSources(nullptr, nullptr);
}

// Runs one sequence on a canvas, a layer and a graphic: commit an empty name, then a real one,
// then undo. Each case ends with its name restored, so the next one starts from the same document.
TEST_F(SidebarRowsTest, EveryRowRenamesInPlaceAndAnEmptyNameBeeps) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto box = addBox(a, 10, 10);
    o->reloadData();
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(layer);
    // The name is a function, not a stored string, so each check reads the model as it is after
    // the commit or the undo.
    struct Case {
        kit::OutlineItem item;
        std::function<std::string()> name;
    };
    const std::vector<Case> cases = {{a, [&] { return a->sheetTitle(); }},
                                     {layer, [&] { return layer->name(); }},
                                     {box.get(), [&] { return box->graphicName(); }}};
    for (const Case& c : cases) {
        const std::string before = c.name();
        o->editColumn(0, o->rowForItem(c.item), nullptr, true);
        ASSERT_TRUE(o->isEditingTitle());
        // Ending with true commits the text. An empty one must be refused with exactly one beep
        // and leave the old name, and the row must still be editable right afterwards.
        o->titleEditor()->setStringValue("");
        const int beeps = app->beepCount();
        o->endTitleEditing(true);
        EXPECT_EQ(app->beepCount(), beeps + 1);
        EXPECT_EQ(c.name(), before);

        o->editColumn(0, o->rowForItem(c.item), nullptr, true);
        o->titleEditor()->setStringValue("Renamed");
        o->endTitleEditing(true);
        EXPECT_EQ(c.name(), "Renamed");
        // One undo has to bring the old name back, so a rename may not be split over several
        // steps.
        undo->undo();
        EXPECT_EQ(c.name(), before);
    }

    // Return on a selected row starts its editing.
    o->selectItems({}, {layer});
    // The key event goes through the window to its first responder. The outline needs the focus
    // and the layer's row the selection before Return can start editing.
    o->forceFirstResponder();
    window()->sendEvent(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", 0, 36, false, window()));
    EXPECT_TRUE(o->isEditingTitle());
    EXPECT_EQ(o->editedItem(), layer);
    // Passing false drops the edit, so the layer keeps its name.
    o->endTitleEditing(false);
}

// Covers two ways in. The editor must not open at all, and commitName(), which is called here
// without an editor, must refuse by itself. A check made only when editing starts would miss the
// second.
TEST_F(SidebarRowsTest, NothingRenamesInAReadOnlyDocument) {
    open(1, true);
    o->reloadData();
    o->editColumn(0, o->rowForItem(canvasAt(0)), nullptr, true);
    EXPECT_FALSE(o->isEditingTitle());
    o->commitName(canvasAt(0), "Other");
    EXPECT_EQ(canvasAt(0)->sheetTitle(), "Canvas 1");
}

TEST_F(SidebarRowsTest, AGuidePositionTypedIsOneUndoStep) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto guide = std::make_shared<ZDManualGuide>(50, false);
    a->addHorizontalGuide(guide, nullptr);
    // Empties the undo stack, so the canUndo() check at the end can prove that only the accepted
    // moves were recorded.
    undo->removeAllActions();
    cc->setViewType(1);
    ASSERT_EQ(o->rowForItem(guide.get()), 1);
    // `position` is the value expected after the text is committed, so a refused text repeats the
    // last accepted one, 75.5. The cases build on each other and have to run in this order.
    struct Case {
        const char* text;
        double position;
        bool beep;
    };
    // Blanks around a number are accepted, but the rest must be a finite number to its end: "12pt"
    // is refused as a whole and not read as 12, and "inf" is refused as well.
    const Case cases[] = {{"120", 120, false}, {" 75.5 ", 75.5, false}, {"abc", 75.5, true},
                          {"12pt", 75.5, true}, {"", 75.5, true},       {"inf", 75.5, true}};
    for (const Case& c : cases) {
        const int beeps = app->beepCount();
        o->commitName(guide.get(), c.text);
        turn();  // each commit is an event of its own
        EXPECT_EQ(guide->position(), c.position) << c.text;
        EXPECT_EQ(app->beepCount(), beeps + (c.beep ? 1 : 0)) << c.text;
    }
    EXPECT_EQ(undo->undoActionName(), "Move Guide");
    // The position steps back from 75.5 to 120 and then to 50. That takes two undos because a
    // turn() separated the commits; after them the stack is empty, so the four refused texts left
    // nothing on it.
    undo->undo();
    EXPECT_EQ(guide->position(), 120);
    undo->undo();
    EXPECT_EQ(guide->position(), 50);
    EXPECT_FALSE(undo->canUndo());
}

// The outcome depends on the other layers, not on the clicked one's own state. If another layer is
// on, the clicked one ends on and the others off; if no other is on, every layer comes on. The
// table has both outcomes with the clicked layer on and with it off.
TEST_F(SidebarRowsTest, OptionClickSolosALayer) {
    // Each case: the layers' states before, the clicked layer; the states after.
    struct Case {
        std::vector<bool> before;
        std::size_t clicked;
        std::vector<bool> after;
    };
    const Case cases[] = {
        {{true, false, false}, 0, {true, true, true}},    // the only one on: all the others come on
        {{true, true, false}, 0, {true, false, false}},   // others on: they go off
        {{false, true, true}, 0, {true, false, false}},   // clicked off, others on
        {{false, false, false}, 2, {true, true, true}},   // none on: all on
    };
    // Runs the same table for visibility (0), printing (1) and locking (2). Locking is inverted:
    // "on" means unlocked there, so both the reading and the setting negate isLocked().
    for (int which = 0; which < 3; ++which) {
        for (const Case& c : cases) {
            // Every combination gets a new document with its own undo manager, so neither layer
            // states nor undo steps carry over from one case to the next.
            auto d = std::make_shared<sidebarhost::Canvases>(1);
            ZDModel* m = d->canvas(0);
            while (m->combinedLayers().size() < c.before.size()) m->addLayerAtCombinedIndex(0, nullptr);
            auto state = [&](ZDLayer& l) {
                return which == 0 ? l.isVisible() : which == 1 ? l.isPrintable() : !l.isLocked();
            };
            // The starting states are set without an undo manager. The solo call is then the only
            // thing recorded, and the single undo further down must lead back to exactly these
            // states.
            for (std::size_t i = 0; i < c.before.size(); ++i) {
                ZDLayer& l = *m->combinedLayers()[i];
                if (which == 0) l.setIsVisible(c.before[i], nullptr);
                if (which == 1) l.setIsPrintable(c.before[i], nullptr);
                if (which == 2) l.setIsLocked(!c.before[i], nullptr);
            }
            // Looked up only after all layers have been added, because adding at index 0 shifts
            // the earlier ones down.
            ZDLayer& clicked = *m->combinedLayers()[c.clicked];
            fnd::UndoManager* um = d->undoManager();
            if (which == 0) ZDSoloLayerVisible(clicked, um);
            if (which == 1) ZDSoloLayerPrinting(clicked, um);
            if (which == 2) ZDSoloLayerUnlocked(clicked, um);
            for (std::size_t i = 0; i < c.after.size(); ++i)
                EXPECT_EQ(state(*m->combinedLayers()[i]), c.after[i]) << which << " layer " << i;
            // One undo step puts every layer back.
            um->undo();
            // Compares every layer, not just the clicked one, since a solo may change them all and
            // one undo has to cover the whole change.
            for (std::size_t i = 0; i < c.before.size(); ++i)
                EXPECT_EQ(state(*m->combinedLayers()[i]), c.before[i]) << which << " undo " << i;
        }
    }
}

TEST_F(SidebarRowsTest, LayerTogglesClickAndAreDisabledWhenReadOnly) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    // The new layer goes in at index 0, so it is the top one and the canvas's first layer moves to
    // index 1.
    a->addLayerAtCombinedIndex(0, nullptr);
    o->reloadData();
    ZDLayer* top = a->combinedLayers()[0].get();
    ZDLayer* bottom = a->combinedLayers()[1].get();
    ZDListObjectCellView* cell = layerCell(o, top);
    ASSERT_NE(cell, nullptr);
    // Each plain toggle is an undo step named as the Layer menu names it.
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Visible));
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(undo->undoActionName(), "Layer Change");
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Printing));
    EXPECT_FALSE(top->isPrintable());
    EXPECT_EQ(undo->undoActionName(), "Layer Change");
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Printing));
    EXPECT_TRUE(top->isPrintable());
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Locked));
    EXPECT_TRUE(top->isLocked());
    EXPECT_EQ(undo->undoActionName(), "Layer Change");
    // Option-click on the eye: this layer shows, the other hides.
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Visible), kit::EventModifierFlags::Option);
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(bottom->isVisible());
    // The pen makes the layer active.
    ZDListObjectCellView* other = layerCell(o, bottom);
    clickAt(other, other->toggleRect(ZDListObjectCellView::Active));
    EXPECT_EQ(a->activeLayer(), bottom);
    EXPECT_TRUE(other->showsActivePen());
    EXPECT_FALSE(layerCell(o, top)->showsActivePen());

    // Read-only: every toggle is disabled; a click beeps and changes nothing.
    (&host.model)->setReadOnly(true);
    // Fetches the cell again after the document became read-only, so the toggles are checked on
    // the row's current view.
    cell = layerCell(o, top);
    for (auto t : {ZDListObjectCellView::Visible, ZDListObjectCellView::Printing, ZDListObjectCellView::Locked,
                   ZDListObjectCellView::Active})
        EXPECT_FALSE(cell->isToggleEnabled(t)) << t;
    // Both clicks would show if they got through: the plain one on the eye would hide the top
    // layer, which is visible at this point. Each refused click has to beep once, hence two more.
    const int beeps = app->beepCount();
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Locked), kit::EventModifierFlags::Option);
    clickAt(cell, cell->toggleRect(ZDListObjectCellView::Visible));
    EXPECT_EQ(app->beepCount(), beeps + 2);
    EXPECT_TRUE(top->isLocked());
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(bottom->isVisible());
}

}  // namespace

namespace {

// The will and did calls bracket the change: the first comes before the model is touched, the
// second gets the object that was added. The row then starts below its full height and is selected
// only when the animation is over.
TEST_F(SidebarRowsTest, AnAddedCanvasOrLayerOpensIntoPlaceAndIsSelected) {
    open(1);
    ZDCanvasController* c = cc;
    o->reloadData();
    c->willAddModel();
    auto m = portfolio.addModelAtIndex(1, nullptr);
    c->didAddModel(m.get());
    EXPECT_TRUE(o->isAnimatingInsertion());
    EXPECT_LT(o->rectOfRow(o->rowForItem(m.get())).size.height, ZDCanvasOutlineView::CanvasRowHeight);
    // Selected once it has opened.
    EXPECT_NE(o->selectedCanvases(), std::vector<ZDModel*>{m.get()});
    turn();  // the reload pass the change asked for
    // Time is moved by hand, a little past the animation's length, so the test doesn't wait. The
    // turn() after it lets the outline notice that the time is up, finish the row's height and
    // select it.
    clock->advance(kit::OutlineView::InsertionAnimationDuration + 0.05);
    turn();
    EXPECT_FALSE(o->isAnimatingInsertion());
    EXPECT_EQ(o->rectOfRow(o->rowForItem(m.get())).size.height, ZDCanvasOutlineView::CanvasRowHeight);
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{m.get()});

    // The same protocol for a layer, added to the canvas that was itself just added. The test
    // doesn't expand that canvas, yet the layer's row must be there at its full height.
    c->willAddLayer();
    auto layer = m->addLayerAtCombinedIndex(0, nullptr);
    c->didAddLayer(layer.get());
    EXPECT_TRUE(o->isAnimatingInsertion());
    turn();
    clock->advance(kit::OutlineView::InsertionAnimationDuration + 0.05);
    turn();
    EXPECT_EQ(o->selectedLayers(), std::vector<ZDLayer*>{layer.get()});
    EXPECT_EQ(o->rectOfRow(o->rowForItem(layer.get())).size.height, ZDCanvasOutlineView::LayerRowHeight);
}

// Layers whose graphics moved show their rows as they are now at once under
// an expanded canvas; a collapsed canvas stays collapsed.
TEST_F(SidebarRowsTest, ReloadedLayersShowTheirGraphicsAtOnceUnderAnExpandedCanvas) {
    open(2);
    for (const bool expanded : {true, false}) {
        // The open case uses the first canvas and the collapsed case the second, so the rows left
        // by one run don't affect the other.
        ZDModel* a = canvasAt(expanded ? 0 : 1);
        ZDLayer* from = a->combinedLayers().front().get();
        auto b1 = addBox(a, 10, 10);
        auto b2 = addBox(a, 100, 10);
        ZDLayer* to = a->addLayerAtCombinedIndex(0, nullptr).get();
        // Lets pending passes finish and reloads before the move. What shows up later then comes
        // from reloadLayers() and not from work still waiting from the setup.
        turn();
        o->reloadData();
        if (expanded) o->expandItem(from);
        else o->collapseItem(a);
        // Only the layer was expanded explicitly, so in the first run this also confirms that the
        // canvas row was already open.
        ASSERT_EQ(o->isItemExpanded(a), expanded);
        a->moveGraphicsToLayer({b1.get()}, to, nullptr);
        // Only the layer that lost the graphic is named, and no turn() comes before the checks, so
        // its rows have to be rebuilt within this call.
        cc->reloadLayers({from});
        if (expanded) {
            const long row = o->rowForItem(from);
            ASSERT_GE(row, 0);
            // With b1 moved away, b2 is all that is left in `from` and must follow its row
            // directly. b1 has no row because the layer it went to has not been expanded here.
            EXPECT_EQ(o->itemAtRow(row + 1), b2.get());
            EXPECT_LT(o->rowForItem(b1.get()), 0);
            EXPECT_TRUE(o->isItemExpanded(from));
        } else {
            EXPECT_FALSE(o->isItemExpanded(a));
            // Under a collapsed canvas the layer has no row. Reloading it must not open the canvas
            // to make one.
            EXPECT_LT(o->rowForItem(from), 0);
        }
        // Lets this run's remaining deferred work finish before the next canvas is set up.
        turn();
    }
}

// Outside the Outline view the outline commands act on the canvas
// selection's topics: lines, and graphics of another canvas, have none.
TEST_F(SidebarRowsTest, TheCanvasSelectionsTopicsAreTakenFromTheCurrentCanvasOutline) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto b1 = addBox(a, 10, 10);
    auto b2 = addBox(a, 100, 10);
    auto line = LineGraphic::lineWithPoints({{0, 0}, {50, 50}});
    a->addGraphic(line, nullptr);
    viewModel()->currentSelection()->clearAndSelectGraphics({b2, line, b1});
    std::vector<Graphic*> topics;
    for (ZDOutlineNode* n : cc->outlineNodesForGraphicViewSelection()) topics.push_back(n->graphic().get());
    // The expected order comes from the selection's own ordered list and not from the order passed
    // in above. The topics must match that list with just the line left out.
    std::vector<Graphic*> expected;
    for (const auto& g : viewModel()->currentSelection()->orderedSelectedGraphics())
        if (g != line) expected.push_back(g.get());
    EXPECT_EQ(topics, expected);
    // Outside the Outline view both calls must give the same nodes in the same order, so commands
    // that ask for the selected nodes work on the canvas selection.
    EXPECT_EQ(cc->selectedOutlineNodes(), cc->outlineNodesForGraphicViewSelection());
}

}  // namespace

namespace {

TEST_F(SidebarRowsTest, GuidesAreAddedOneIncrementApartAndDeletedFromTheirRows) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    ZDCanvasController* c = cc;
    c->setViewType(1);
    // Row 0 is the canvas, so this is the menu offered on a canvas row while guides are shown.
    auto menu = c->menuForRows({0});
    ASSERT_NE(menu, nullptr);
    bool offered = false;
    for (auto& item : menu->items()) offered = offered || item->title() == "New Horizontal Guide";
    EXPECT_TRUE(offered);

    c->addHorizontalGuide(nullptr);
    c->addHorizontalGuide(nullptr);
    c->addVerticalGuide(nullptr);
    ASSERT_EQ(a->horizontalGuides().size(), 2u);
    // Each direction counts its own guides: the two horizontal ones land at one and two
    // increments, while the first vertical one starts again at one.
    EXPECT_EQ(a->horizontalGuides()[0]->position(), c->guideIncrement());
    EXPECT_EQ(a->horizontalGuides()[1]->position(), 2 * c->guideIncrement());
    EXPECT_EQ(a->verticalGuides().front()->position(), c->guideIncrement());
    // Adding a guide also turns the display of guides on, as a new guide would otherwise not be
    // seen.
    EXPECT_TRUE(portfolio.showGuides());
    // The new guide's row is selected with its position being edited.
    EXPECT_TRUE(o->isEditingTitle());
    // Three guides were added in a row, so the edited row must belong to the last of them, the
    // vertical one.
    EXPECT_EQ(o->editedItem(), a->verticalGuides().front().get());
    o->endTitleEditing(false);
    // Ends the event in which the guides were added. The deletion below is then an undo step of
    // its own, and undoing it brings back one guide without also taking back the additions.
    turn();

    // Delete removes the selected guide rows as one step.
    ZDManualGuide* second = a->horizontalGuides()[1].get();
    o->selectRowIndexes({o->rowForItem(second)}, false);
    o->forceFirstResponder();
    const int beeps = app->beepCount();
    o->doCommandBySelector(kit::Selector("deleteBackward:"));
    // An unchanged beep count shows that the command was accepted; the size check after it shows
    // that just the selected guide went.
    EXPECT_EQ(app->beepCount(), beeps);
    EXPECT_EQ(a->horizontalGuides().size(), 1u);
    EXPECT_EQ(undo->undoActionName(), "Delete Guide");
    undo->undo();
    EXPECT_EQ(a->horizontalGuides().size(), 2u);

    // Read-only: no guide commands.
    (&host.model)->setReadOnly(true);
    c->addHorizontalGuide(nullptr);
    // The command itself must do nothing, even when called directly. The menu check below covers
    // the other side: a menu still comes up, but without the item.
    EXPECT_EQ(a->horizontalGuides().size(), 2u);
    auto readOnlyMenu = c->menuForRows({0});
    ASSERT_NE(readOnlyMenu, nullptr);
    for (auto& item : readOnlyMenu->items()) EXPECT_NE(item->title(), "New Horizontal Guide");
}

}  // namespace

namespace {

// The Selection view type shows the selection view over the outline, its
// bins following the canvas's selection; another view type hides it again.
TEST_F(SidebarRowsTest, TheSelectionViewTypeShowsTheSelectionBins) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto b1 = addBox(a, 10, 10);
    auto b2 = addBox(a, 100, 10);
    ZDCanvasController* c = cc;
    // View type 3 is the Selection view. Its controller is asked for only after the switch, and
    // its view must already be in the window then.
    c->setViewType(3);
    ZDSelectionViewController* selection = c->selectionViewController();
    ASSERT_NE(selection, nullptr);
    kit::View* shown = selection->view();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->window() == window());
    (&host.model)->selectionForModel(a)->selectGraphics({b1, b2});
    // The bins follow the selection through deferred work, so the run loop is turned a few times
    // and an update forced before the cells are read.
    for (int i = 0; i < 4; ++i) turn();
    selection->forceUpdate();
    ASSERT_NE(selection->selectionMatrix(), nullptr);
    int bound = 0;
    // Cells without a bin may be in the matrix too, so only the ones that have a bin are counted.
    for (GraphicCell* cell : selection->selectionMatrix()->cells()) bound += cell->bin() ? 1 : 0;
    EXPECT_EQ(bound, 1);  // two boxes of one look: one bin
    c->setViewType(0);
    EXPECT_EQ(shown->window(), nullptr);
    c->setViewType(3);
    // Leaving the view type takes the view out of the window without destroying it. Coming back
    // has to show the same object, which is also why the raw pointer is still usable here.
    EXPECT_EQ(selection->view(), shown);
    EXPECT_TRUE(shown->window() == window());
}

// The header bar tops the sidebar with its two lines and names the view
// shown; the views below it never reach under it; presentation mode hides
// it and gives its room to the outline, and leaving shows it again.
TEST_F(SidebarRowsTest, TheHeaderBarTopsTheSidebarAndGoesInPresentationMode) {
    open(1);
    ZDCanvasController* c = cc;
    ZDCanvasOutlineHeader* header = c->canvasOutlineHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->window(), window());
    kit::View* pane = c->view();
    kit::View* scroll = o->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    auto inPane = [pane](kit::View* v) { return v->convertRectToView(v->bounds(), pane); };
    // Handles both orientations of the pane. In a flipped pane the distance is minY; otherwise it
    // is measured down from the top, so a view whose maxY equals the pane's gives 0.
    auto top = [&](kit::View* v) {  // the distance of v's top edge below the pane's
        const draw::Rect r = inPane(v);
        return pane->isFlipped() ? r.minY() : pane->bounds().maxY() - r.maxY();
    };
    ASSERT_EQ(header->separators().size(), 2u);
    EXPECT_EQ(top(header), 0);
    EXPECT_EQ(inPane(header).size.width, pane->bounds().size.width);
    const struct {
        int viewType;
        const char* title;
    } cases[] = {{0, "Layers"}, {1, "Guides"}, {3, "Selection"}, {0, "Layers"}};
    // Layers comes up twice, so going back from the Selection view, which covers the outline, is
    // tested as well.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        c->setViewType(k.viewType);
        EXPECT_FALSE(header->isHidden());
        bool titled = false;
        for (const auto& sub : header->subviews())
            if (auto* field = dynamic_cast<kit::TextField*>(sub.get())) titled = field->stringValue() == k.title;
        EXPECT_TRUE(titled);
        // The view under the header differs by type: the selection view for 3, the outline's
        // scroll view for the others. Both have to start at the header's lower edge.
        kit::View* below = k.viewType == 3 ? c->selectionViewController()->view() : scroll;
        EXPECT_EQ(top(below), ZDCanvasController::HeaderHeight) << "just below the header";
        EXPECT_FALSE(draw::intersectsRect(inPane(header), inPane(below)));
    }
    c->setPresentationMode(true);
    EXPECT_TRUE(header->isHidden());
    EXPECT_EQ(top(scroll), 0) << "the outline takes the header's room";
    // Moving up is not enough: the outline has to grow to the pane's full height, or a gap as high
    // as the header would be left at the bottom.
    EXPECT_EQ(inPane(scroll).size.height, pane->bounds().size.height);
    c->setPresentationMode(false);
    EXPECT_FALSE(header->isHidden());
    EXPECT_EQ(top(scroll), ZDCanvasController::HeaderHeight);
}

// The name an object row of the Layers view gives each kind of graphic: the
// first rule that applies wins, the kind of graphic only last.
TEST_F(SidebarRowsTest, ObjectRowsNameTextObjectsLabelsAndSubgraphsByTheirText) {
    open(1);
    ZDModel* a = canvasAt(0);
    // A text object: no fill, no stroke, text.
    auto textObject = [&](const std::string& text) {
        auto g = addBox(a, 300, 300, text);
        g->setFillStyle(g->fillStyle()->styleWithDraws(false), nullptr);
        g->setStrokeStyleDraws(false, nullptr);
        return g;
    };
    auto line = LineGraphic::lineWithPoints({{0, 50}, {200, 50}});
    a->addGraphic(line, nullptr);
    // Connects the box to the middle of the line, which runs from (0, 50) to (200, 50). It is this
    // connection that makes the row read "Label: " and the text.
    auto label = [&](const std::string& text) {
        auto g = addBox(a, 0, 0, text);
        g->setLabelConnection(line->createConnectionAtPoint({100, 50}, -1), nullptr);
        return g;
    };
    // A label as a double click or the text tool makes it on the line: a filled box.
    auto madeByTheLine = [&](const std::string& text) {
        std::shared_ptr<Graphic> g = line->createLabel(nullptr);
        static_cast<SolidGraphic*>(g.get())->setTextContents(text, nullptr);
        return g;
    };
    // With an empty text the background is left untouched, which gives the case where the name is
    // only "Group".
    auto subgraph = [&](const std::string& backgroundText) {
        auto sub = groupGraphicsAsSubgraph({addBox(a, 400, 10), addBox(a, 500, 10)}, nullptr);
        if (!backgroundText.empty())
            static_cast<SolidGraphic*>(sub->backgroundGraphic())->setTextContents(backgroundText, nullptr);
        return std::static_pointer_cast<Graphic>(sub);
    };
    struct Case {
        const char* what;
        std::shared_ptr<Graphic> graphic;
        std::string name;
    };
    auto named = [](std::shared_ptr<Graphic> g, const std::string& name) {
        g->setGraphicName(name, nullptr);
        return g;
    };
    // Created ahead of the table because its entry needs it twice, as the graphic and for the
    // description expected of it.
    auto filledText = addBox(a, 10, 200, "Filled");
    const Case cases[] = {
        {"a name wins over the text", named(textObject("Hello"), "Greeting"), "Greeting"},
        {"a named label", named(label("Yes"), "Answer"), "Answer"},
        {"a line label", label("Yes"), "Label: Yes"},
        {"an empty line label", label(""), "Label"},
        {"a label the line made", madeByTheLine("lbl"), "Label: lbl"},
        {"an empty label the line made", madeByTheLine(""), "Label"},
        {"a subgraph", subgraph("Cluster"), "Group: Cluster"},
        {"a subgraph with an empty background", subgraph(""), "Group"},
        {"a text object", textObject("Hello"), "Hello"},
        {"a box with text", filledText, shortHumanReadableDescription(*filledText)},
        {"a line", line, shortHumanReadableDescription(*line)},
    };
    // All the graphics were created while the table was built, so one reload now gives the layer
    // its complete set of rows.
    o->reloadData();
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(layer);
    o->tile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZDObjectRowDescription(*c.graphic, nullptr), c.name);
        // A graphic inside a group has no row of its own while only the layer is expanded. For
        // such a case the description function alone is checked.
        if (c.graphic->group()) continue;
        // The row itself says the same.
        auto* cell = dynamic_cast<ZDListGraphicCellView*>(o->viewAtColumn(0, o->rowForItem(c.graphic.get()), true));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->displayName(), c.name);
    }
    // The table compares this box with the output of a function, so this line makes sure that
    // output is not simply the text.
    EXPECT_NE(shortHumanReadableDescription(*filledText), "Filled") << "the box is not a text object";
    // Screen readers hear each graphic row by what it shows.
    const auto rows = o->accessibilityChildElements();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.graphic->group()) continue;
        const long row = o->rowForItem(c.graphic.get());
        ASSERT_GE(row, 0);
        ASSERT_LT(row, static_cast<long>(rows.size()));
        EXPECT_EQ(rows[static_cast<std::size_t>(row)]->accessibilityTitle(), c.name);
    }
}

// A topic row of the Outline view shows its shape's text; a group shows its
// kind and keeps its members' texts to them.
TEST_F(SidebarRowsTest, TopicRowsShowTheirShapesTextAndAGroupsKind) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto cell = [](const std::string& text) {
        std::shared_ptr<Graphic> g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
        if (!text.empty()) static_cast<SolidGraphic*>(g.get())->setTextContents(text, nullptr);
        return g;
    };
    auto named = cell("");
    // Gives the shape a name but no text. A topic row must still read as empty, unlike a row of
    // the Layers view, where the name comes first.
    named->setGraphicName("Start", nullptr);
    auto subgraph = groupGraphicsAsSubgraph({addBox(a, 400, 10, "Inner"), addBox(a, 500, 10)}, nullptr);
    static_cast<SolidGraphic*>(subgraph->backgroundGraphic())->setTextContents("Team", nullptr);
    // `title` is what the row shows at first; `takesText` tells whether typing may replace it. The
    // three containers hold shapes with text of their own, "Inner", which must not show up in
    // their titles.
    struct Case {
        const char* what;
        std::shared_ptr<Graphic> graphic;
        std::string title;
        bool takesText;
    } cases[] = {
        {"a shape with text", cell("Plan"), "Plan", true},
        {"a shape without text", cell(""), "", true},
        {"a named shape without text", named, "", true},
        {"a group", Group::groupWithGraphics({cell("Inner"), cell("")}), "Group", false},
        {"a subgraph", subgraph, "Subgraph", false},
        {"a table", TableGroup::tableWithGraphics({cell("Inner"), cell("")}, {0, 0, 80, 20}, 1, {20}, 2, {40, 40}),
         "Table", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.graphic);
        // The node is built directly on the graphic, so titles are checked without any outline or
        // row.
        ZDOutlineNode node(c.graphic);
        EXPECT_EQ(ZDOutlineTopicCellView::titleOfNode(node), c.title);
        // Typing into the row replaces a shape's text, even an empty one; a group's stays.
        ZDOutlineTopicCellView::setTitleOfNode(node, "Typed");
        EXPECT_EQ(ZDOutlineTopicCellView::titleOfNode(node), c.takesText ? "Typed" : c.title);
    }
    // Typing was tried on this subgraph in the loop. Its background still has the old text, so the
    // attempt was ignored and not written where the row doesn't show it.
    EXPECT_EQ(static_cast<SolidGraphic*>(subgraph->backgroundGraphic())->textArea()->string(), "Team");
}

// A text object on a shared layer reads as on the canvas it is seen on.
TEST_F(SidebarRowsTest, ASharedLayersTextObjectIsNamedAsSeenOnTheCanvasAbove) {
    open(2);
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    auto text = addBox(master.get(), 5, 5, "On <%Canvas%>");
    // Without fill and stroke the box counts as a text object, so its row is named by its text,
    // tag included.
    text->setFillStyle(text->fillStyle()->styleWithDraws(false), nullptr);
    text->setStrokeStyleDraws(false, nullptr);
    canvasAt(0)->setSheetTitle("First", nullptr);
    canvasAt(1)->setSheetTitle("Second", nullptr);
    // Both canvases get the same shared layer, so one graphic has to read differently depending on
    // the canvas passed in.
    for (int i : {0, 1}) canvasAt(i)->addMasterModel(master, 0, nullptr);
    // Finds the canvas for which the graphic is being described and puts in its title: with the
    // first canvas the tag becomes "First" and the row "On First". With another tag name or no
    // canvas it returns false and the tag stays as written, as the check with a null canvas shows.
    TextArea::setTagResolver([](const TextArea& area, const std::string& name, std::string& value) {
        ZDModel* shown = area.graphic() ? ZDDisplayModelOfGraphic(*area.graphic()) : nullptr;
        if (name != "Canvas" || !shown) return false;
        value = shown->sheetTitle();
        return true;
    });
    EXPECT_EQ(ZDObjectRowDescription(*text, canvasAt(0)), "On First");
    EXPECT_EQ(ZDObjectRowDescription(*text, canvasAt(1)), "On Second");
    EXPECT_EQ(ZDObjectRowDescription(*text, nullptr), "On <%Canvas%>") << "not in the outline yet: the plain text";
    // The resolver is static, so it is removed here to keep later tests from having their tags
    // replaced.
    TextArea::setTagResolver(nullptr);
}

// An artboard layer never prints: its printing solo item is disabled, and
// its printing toggle's tool tip says so.
TEST_F(SidebarRowsTest, AnArtboardLayersPrintingItemsAreDisabledAndSayWhy) {
    open(1);
    ZDModel* m = canvasAt(0);
    m->addLayerAtCombinedIndex(0, nullptr);
    ZDLayer* layer = m->combinedLayers()[0].get();
    // Only the layer at index 0 becomes an artboard layer. The one at index 1 stays ordinary and
    // is the comparison for the tool tips.
    layer->setIsArtboardLayer(true, nullptr);
    o->reloadData();
    auto menu = cc->menuForRows({o->rowForItem(layer)});
    bool found = false;
    for (const auto& i : menu->items())
        if (i->action() == kit::Selector("toggleOthersPrinting:")) {
            found = true;
            EXPECT_FALSE(cc->validateMenuItem(*i));
        }
    // Without this the loop would also pass if the menu had no such item at all.
    EXPECT_TRUE(found);
    // The printing toggle says why it is disabled; another layer's says what it does.
    o->tile();
    for (auto [l, tip] : {std::pair{layer, "Printing is disabled for Artboard layers"},
                          std::pair{m->combinedLayers()[1].get(), "Make current layer printing/nonprinting"}}) {
        ZDListObjectCellView* cell = layerCell(o, l);
        ASSERT_NE(cell, nullptr);
        const draw::Rect r = cell->toggleRect(ZDListObjectCellView::Printing);
        EXPECT_EQ(cell->toolTipAtPoint({r.midX(), r.midY()}), tip);
        // This only tests something for the artboard layer, since the second half of the condition
        // is false for the other one.
        EXPECT_FALSE(cell->isToggleEnabled(ZDListObjectCellView::Printing) && l->isArtboardLayer());
    }
}

// The rows' own look, drawn by the outline under the cells: the ring round
// the current canvas and its rows, the separators between its layers, the
// small ring on a collapsed row hiding selected graphics, and the rounded
// selection fill in the quieter colour while the outline has no focus.
TEST_F(SidebarRowsTest, TheCurrentCanvasIsRingedAndHiddenSelectionsAreMarked) {
    open(2);
    ZDModel* a = canvasAt(0);
    auto group = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}),
                                           ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10})});
    a->addGraphic(group, nullptr);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* top = a->combinedLayers().at(0).get();
    ZDLayer* second = a->combinedLayers().at(1).get();
    // The later checks need the group in the top layer, so adding the second layer at index 1,
    // below it, must not have moved it.
    ASSERT_EQ(group->layer(), top);
    o->reloadData();
    o->expandItem(a);
    o->expandItem(top);
    ASSERT_EQ((&host.model)->currentModel().get(), a);
    (&host.model)->currentSelection()->clearAndSelectGraphic(group);
    o->selectItems({canvasAt(1)}, {});
    o->tile();

    // Calls the outline's own drawRect() only, so the cells' names and icons can't cover the
    // sampled points. The bitmap is flipped like the row rectangles, and white makes unpainted
    // places easy to tell.
    auto render = [&] {
        draw::BitmapOptions options;
        options.flipped = true;
        options.background = draw::Color::whiteColor();
        auto target = draw::BitmapTarget::create(o->bounds().size, options);
        EXPECT_TRUE(target.ok());
        o->drawRect(o->bounds(), (*target)->context());
        return std::move(*target);
    };
    const draw::Color quiet = ZDCanvasTableRowView::selectedFillColor();
    // Allows three steps of 255 per channel for rounding and blending. A wanted 0.5 becomes
    // lround(127.5) = 128, so 125 to 131 pass.
    auto is = [](draw::Rgba8 c, const draw::Color& want) {
        auto near = [](int x, double w) { return std::abs(x - static_cast<int>(std::lround(w * 255))) <= 3; };
        return near(c.r, want.red()) && near(c.g, want.green()) && near(c.b, want.blue());
    };
    // These rectangles hold only while all rows are open. The blocks that collapse something fetch
    // the rectangle of the row they look at again.
    const draw::Rect canvasRow = o->rectOfRow(o->rowForItem(a));
    const draw::Rect topRow = o->rectOfRow(o->rowForItem(top));
    const draw::Rect groupRow = o->rectOfRow(o->rowForItem(group.get()));
    const draw::Rect secondRow = o->rectOfRow(o->rowForItem(second));
    const draw::Rect otherCanvasRow = o->rectOfRow(o->rowForItem(canvasAt(1)));
    struct Probe {
        const char* what;
        draw::Point at;
        bool ringed;
    };
    {
        SCOPED_TRACE("the canvas open on its rows");
        auto bitmap = render();
        // The offsets choose the mark: about 2 points in from an edge hits the outer ring, 5
        // points the inner one. For the separator, 30 and 60 points lie on either side of its
        // start at 40. The second layer's row is the last of this canvas, so it alone closes the
        // ring.
        const Probe probes[] = {
            {"the ring's top on the canvas row", {canvasRow.midX(), canvasRow.minY() + 2}, true},
            {"the ring's left side on the canvas row", {canvasRow.minX() + 1.5, canvasRow.midY()}, true},
            {"no bottom under the open canvas row", {canvasRow.midX(), canvasRow.maxY() - 2}, false},
            {"the sides through a layer row", {topRow.maxX() - 2, topRow.midY()}, true},
            {"no separator above the first layer", {topRow.minX() + 60, topRow.minY()}, false},
            {"the separator above the second layer", {secondRow.minX() + 60, secondRow.minY()}, true},
            {"the separator starts 40 points in", {secondRow.minX() + 30, secondRow.minY()}, false},
            {"the last row closes the ring", {secondRow.midX(), secondRow.maxY() - 2}, true},
            {"no bottom under a row that is not the last", {groupRow.midX(), groupRow.maxY() - 2}, false},
            {"no inner ring while the group's row shows", {topRow.minX() + 5, topRow.midY()}, false},
            {"no ring round another canvas", {otherCanvasRow.minX() + 1.5, otherCanvasRow.midY()}, false},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(is(bitmap->colorAtPoint(p.at), quiet), p.ringed) << p.what;
        // The selected canvas row's fill, rounded at its corners.
        EXPECT_TRUE(is(bitmap->colorAtPoint({otherCanvasRow.midX(), otherCanvasRow.midY()}), quiet));
        // This point is inside the row but outside the rounded corner, so a plain rectangular fill
        // would be caught here.
        EXPECT_FALSE(is(bitmap->colorAtPoint({otherCanvasRow.minX() + 2.5, otherCanvasRow.minY() + 2.5}), quiet));
    }
    {
        SCOPED_TRACE("the layer holding the selected group collapsed");
        // Hides the group's row while the group stays selected, so the closest row still showing,
        // the layer's, has to take over the mark.
        o->collapseItem(top);
        o->tile();
        const draw::Rect row = o->rectOfRow(o->rowForItem(top));
        auto bitmap = render();
        EXPECT_TRUE(is(bitmap->colorAtPoint({row.minX() + 5, row.midY()}), quiet)) << "the inner ring's left side";
        EXPECT_TRUE(is(bitmap->colorAtPoint({row.midX(), row.maxY() - 5}), quiet)) << "its bottom";
    }
    {
        SCOPED_TRACE("the canvas collapsed");
        o->collapseItem(a);
        o->tile();
        // The canvas row is now the only row of its canvas, so the ring has to close at its
        // bottom, at the same offset where the open row was expected to be clear.
        const draw::Rect row = o->rectOfRow(o->rowForItem(a));
        auto bitmap = render();
        EXPECT_TRUE(is(bitmap->colorAtPoint({row.midX(), row.maxY() - 2}), quiet)) << "one closed ring";
        EXPECT_FALSE(is(bitmap->colorAtPoint({row.minX() + 5, row.midY()}), quiet)) << "and no inner ring in it";
    }
}

}  // namespace

namespace {

// The pixels of a cell's drawing that stand out from the background it is drawn on.
int inkOfCell(kit::View* cell, const draw::Color& background, double right) {
    draw::BitmapOptions options;
    options.flipped = true;
    options.background = background;
    auto target = draw::BitmapTarget::create(cell->bounds().size, options);
    EXPECT_TRUE(target.ok());
    // A failed bitmap is recorded by the EXPECT above and ends the measuring here with 0.
    // ASSERT_TRUE can't be used, as it works only in functions that return void.
    if (!target.ok()) return 0;
    cell->drawRect(cell->bounds(), (*target)->context());
    // One channel stands for the whole background, so this works for greys such as the white and
    // black used below.
    const int back = static_cast<int>(std::lround(background.red() * 255));
    int ink = 0;
    for (int y = 0; y < (*target)->pixelHeight(); ++y)
        for (int x = 0; x < std::min<int>((*target)->pixelWidth(), static_cast<int>(right)); ++x) {
            const draw::Rgba8 c = (*target)->pixelAt(x, y);
            // A pixel counts when its mean is more than 100 away from the background: below 155 on
            // white, above 100 on black. Faint edge pixels are left out.
            if (std::abs((c.r + c.g + c.b) / 3 - back) > 100) ++ink;
        }
    return ink;
}

}  // namespace

// Measures weight by counting pixels: a bold name covers more than the same name in regular type.
// Each cell is measured against itself, so the length of the name doesn't matter.
TEST_F(SidebarRowsTest, ASelectedRowsNameIsBoldAndAnUnselectedOneRegular) {
    open(1);
    ZDModel* canvas = canvasAt(0);
    ZDLayer* layer = canvas->combinedLayers().at(0).get();
    o->reloadData();
    o->expandItem(canvas);
    o->tile();
    struct Row {
        const char* what;
        kit::OutlineItem item;
    };
    for (const Row& r : {Row{"a canvas row", canvas}, Row{"a layer row", layer}}) {
        SCOPED_TRACE(r.what);
        auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(o->viewAtColumn(0, o->rowForItem(r.item), true));
        ASSERT_NE(cell, nullptr);
        // Only the name's part of the row: a layer row's toggles are drawn in the row's colours.
        auto* layerRow = dynamic_cast<ZDListObjectCellView*>(cell);
        // A canvas row has no toggles, so its whole width is used. For a layer row the measuring
        // stops where the eye begins.
        const double right = layerRow ? layerRow->toggleRect(ZDListObjectCellView::Visible).minX() : cell->bounds().size.width;
        // Selected names are drawn light (on the selection's fill), others dark:
        // each is measured on the background it stands out from.
        cell->updateForSelection(false);
        const int regular = inkOfCell(cell, draw::Color::whiteColor(), right);
        cell->updateForSelection(true);
        const int bold = inkOfCell(cell, draw::Color::blackColor(), right);
        ASSERT_GT(regular, 0);
        // Asks for clearly more than the difference that light on dark drawing might make: with
        // 200 regular pixels, the bold name needs over 230.
        EXPECT_GT(bold, regular * 1.15) << "regular " << regular << ", selected " << bold;
        cell->updateForSelection(false);
        // The count must come back to exactly the first one, so a font left bold after deselecting
        // is noticed.
        EXPECT_EQ(inkOfCell(cell, draw::Color::whiteColor(), right), regular) << "back to regular when deselected";
    }
}
