// The inspector groups' base: what it inspects, which canvases may change,
// colour wells shown without acting, and the closing flag of inspector windows.
#include "InspectorTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvInspector/ZIInspectorWindow.h"
#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/framework/InspectorPanel.h"
#include "inspectors.subproj/framework/ZDUtilityWindowTableView.h"
#include "kit/ColorWell.h"

using namespace inspectortest;

namespace {

// The least a concrete group needs: an identifier in its configuration, a nib name and a label.
// The tests use only what the base class does with the inspected objects and colours.
class Group : public InspectorPanel {
public:
    Group() : InspectorPanel(fnd::Value(fnd::Dictionary{{"identifier", fnd::Value("group")}})) {}
    std::string nibName() const override { return "Group"; }
    std::string label() const override { return "Group"; }
};

// Adds a canvas at the end of the document, so canvases keep the order in which they were made.
std::shared_ptr<ZDModel> canvasOf(ZDPortfolio& p) { return p.addModelAtIndex(p.models().size(), nullptr); }

TEST_F(RegistryTest, WithoutACanvasThereIsNoModelDocumentOrModelToChange) {
    Group g;
    // The null entry stands for something that is not a graphic: two objects go in and one is
    // kept. The second list, the canvases, is empty.
    g.setInspectedObjects({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr}, {});
    EXPECT_EQ(g.selectedGraphics().size(), 1u) << "only graphics are inspected";
    EXPECT_EQ(g.graphModel(), nullptr);
    EXPECT_EQ(g.graphDocument(), nullptr);
    EXPECT_TRUE(g.selectedModels().empty());
}

TEST_F(RegistryTest, CanvasesOfReadOnlyDocumentsAreNotChanged) {
    auto open = ZDPortfolio::newPortfolio();
    auto locked = ZDPortfolio::newPortfolio();
    locked->setReadOnly(true);
    auto a = canvasOf(*open), b = canvasOf(*locked), c = canvasOf(*open);
    Group g;
    // The locked canvas is put first on purpose. graphModel() still answers with it, as the first
    // canvas inspected, while selectedModels() drops it and keeps the order of the others.
    g.setInspectedObjects({}, {b, a, c});
    EXPECT_EQ(g.graphModel(), b.get());
    EXPECT_EQ(g.selectedModels(), (std::vector<ZDModel*>{a.get(), c.get()}));
}

TEST_F(RegistryTest, AColourShownInAWellDoesNotAct) {
    kit::ColorWell well({0, 0, 40, 24}, draw::Color::calibratedRGB(1, 0, 0, 1));
    struct Counter : kit::Responder {
        int sent = 0;
        void hit(kit::Object*) { ++sent; }
        const kit::ActionTable& actionTable() const override {
            static const kit::ActionTable t = kit::ActionTable::of<Counter>(kit::Responder::actionTable(), {{"hit:", &Counter::hit}});
            return t;
        }
    } counter;
    well.setTarget(&counter);
    well.setAction(kit::Selector("hit:"));
    // The colour it already shows: nothing changes.
    well.setEnabled(false);
    // The well is already red, so this call must leave it alone, including its disabled state.
    InspectorPanel::setColorForWell(draw::Color::calibratedRGB(1, 0, 0, 1), well);
    EXPECT_FALSE(well.isEnabled());
    well.setEnabled(true);
    // Red to blue is a real change of colour. The well has a target and an action and is enabled,
    // so an action sent along with the change would reach the counter.
    InspectorPanel::setColorForWell(draw::Color::calibratedRGB(0, 0, 1, 1), well);
    EXPECT_EQ(well.color(), draw::Color::calibratedRGB(0, 0, 1, 1));
    EXPECT_TRUE(well.isEnabled());
    // Covers both calls above, the one with the same colour and the one with a new colour.
    EXPECT_EQ(counter.sent, 0);
}

TEST_F(RegistryTest, AnInspectorWindowIsClosingOnlyWhileItIsOrderedOut) {
    registry->setFloatingInspectorGroups(ZDInspectorRegistry::defaultFloatingInspectorGroups());
    auto controller = registry->controllers().front();
    controller->orderFront();
    kit::Window* window = controller->window();
    // The window has to be the key window first, or ordering it out would not make it resign that
    // state and the observer would not run.
    window->makeKeyWindow();
    std::vector<bool> during;
    // The flag is true only inside orderOut, so it is sampled from a notification posted during
    // that call. The test expects exactly one sample.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::WindowDidResignKeyNotification, window,
        [&](const fnd::Notification&) { during.push_back(ZIInspectorWindow::isClosing()); });
    EXPECT_FALSE(ZIInspectorWindow::isClosing());
    controller->orderOut();
    EXPECT_FALSE(ZIInspectorWindow::isClosing());
    EXPECT_EQ(during, std::vector<bool>{true});
}

TEST_F(RegistryTest, AUtilityTableTakesTheFirstClickAndListsItsRowLabels) {
    // One object serves as both data source and delegate. Row 2 gives an empty label to show how
    // such a row is treated.
    struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
        long numberOfRowsInTableView(kit::TableView&) override { return 4; }
        std::string typeSelectString(kit::TableView&, const kit::TableColumn*, long row) override {
            return row == 2 ? std::string() : "Row " + std::to_string(row);
        }
    } rows;
    ZDUtilityWindowTableView table({0, 0, 200, 100});
    table.addTableColumn({"name", "Name", 190, false});
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.reloadData();
    EXPECT_TRUE(table.acceptsFirstMouse(nullptr));
    // The row with the empty label is left out, so positions in this list are not row numbers:
    // "Row 3" is at index 2.
    EXPECT_EQ(table.typeAheadSelectionItems(), (std::vector<std::string>{"Row 0", "Row 1", "Row 3"}));
}

}  // namespace
