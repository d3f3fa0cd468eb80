// The line and magnet tools highlight, while the pointer moves, the graphic a
// click would act on together with the magnet it would take (the canvas
// view's line target and its target info: a magnet's index + 1, or 0 for the
// body); Option, Command and the visible canvas decide for the line tool.

#include <cmath>

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/OverlayView.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "foundation/UserDefaults.h"
#include "kit/HapticFeedback.h"
#include "kit/Layer.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "tests/gadgets.subproj/PulseTime.h"
#include "support/RealLoopSteps.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;

class ConnectionHover : public ToolCanvasHostTest {
protected:
    template <class T>
    T* pick(const char* label) {
        modes()->switchToTool(modes()->toolWithLabel(label), true);
        return dynamic_cast<T*>(modes()->currentTool());
    }
    void move(draw::Point at, unsigned flags = 0) {
        modes()->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), window(), flags));
    }
    // A box with one magnet on its left edge; answers the magnet's location.
    std::shared_ptr<ZDMagneticGraphic> boxWithMagnet(double x, double y, draw::Point* magnet) {
        auto g = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, x, y));
        EXPECT_TRUE(g);
        if (!g) return nullptr;
        const int index = g->createMagnetAtViewLocation({x, y + 20}, nullptr);
        EXPECT_GE(index, 0);
        *magnet = g->magnetLocations().at(static_cast<std::size_t>(index));
        EXPECT_EQ(g->magnetLocations().size(), static_cast<std::size_t>(index) + 1);
        return g;
    }
};

TEST_F(ConnectionHover, TheLineToolHighlightsTheMagnetALineWouldTake) {
    draw::Point magnet;
    auto box = boxWithMagnet(100, 100, &magnet);
    ASSERT_TRUE(box);
    const int magnetInfo = static_cast<int>(box->magnetLocations().size());  // the last magnet's index + 1
    auto* tool = pick<ZDLineTool>("Line");
    ASSERT_NE(tool, nullptr);
    const draw::Rect v = gv->visibleRect();
    struct Case {
        const char* name;
        draw::Point at;
        unsigned flags;
        Graphic* target;
        int info;
    };
    const Case cases[] = {
        {"the body", {125, 120}, 0, box.get(), 0},
        {"the magnet", magnet, 0, box.get(), magnetInfo},
        {"back on the body", {125, 120}, 0, box.get(), 0},
        {"Command held", {125, 120}, F::Command, nullptr, 0},
        {"Option held over a shape that takes lines", {125, 120}, F::Option, nullptr, 0},
        {"empty canvas", {400, 400}, 0, nullptr, 0},
        {"off the visible canvas", {v.maxX() + 40, v.y() + 10}, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        move(c.at, c.flags);
        EXPECT_EQ(gv->directEditing().lineTarget(), c.target) << c.name;
        EXPECT_EQ(gv->directEditing().lineTargetInfo(), c.info) << c.name;
        EXPECT_EQ(tool->hoverTarget(), c.target) << c.name;
    }

    // A prototype that refuses connections searches only with Option held,
    // and then overrides the shape's own refusal.
    box->setAllowConnections(false, nullptr);
    auto proto = tool->prototype()->copy();
    proto->setAllowConnectionsToBeMade(false, nullptr);
    tool->setPrototype(proto);
    move({125, 120});
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
    move({125, 120}, F::Option);
    EXPECT_EQ(gv->directEditing().lineTarget(), box.get());

    // No highlight outlives the tool.
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
}

struct RecordingPerformer : kit::HapticFeedbackPerformer {
    int calls = 0;
    void performFeedbackPattern(kit::HapticFeedbackPattern pattern, kit::HapticFeedbackPerformanceTime time) override {
        EXPECT_EQ(pattern, kit::HapticFeedbackPattern::Alignment);
        EXPECT_EQ(time, kit::HapticFeedbackPerformanceTime::DrawCompleted);
        ++calls;
    }
};

// With the haptic feedback preferences on, each change of the magnet a line
// would take is felt once; the body, a resting pointer and empty canvas are not.
TEST_F(ConnectionHover, EachNewMagnetUnderTheLineToolIsFeltOnceWhenPreferred) {
    draw::Point left;
    auto box = boxWithMagnet(100, 100, &left);
    ASSERT_TRUE(box);
    ASSERT_GE(box->createMagnetAtViewLocation({150, 120}, nullptr), 0);
    ASSERT_EQ(box->magnetLocations().size(), 2u);
    const draw::Point right = box->magnetLocations().at(1);
    auto performer = std::make_shared<RecordingPerformer>();
    kit::HapticFeedbackManager::setDefaultPerformer(performer);
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    struct Step {
        draw::Point at;
        int felt;  // calls so far
    };
    const Step steps[] = {
        {{125, 120}, 0},  // the body
        {left, 1},        // a magnet
        {left, 1},        // resting on it
        {right, 2},       // another magnet of the same target
        {{400, 400}, 2},  // off every target
        {{125, 120}, 2},  // the body again
        {right, 3},
    };
    for (bool on : {false, true}) {
        defaults.setBool("EnableHapticFeedback", on);
        defaults.setBool("EnableHapticFeedbackForGuides", on);
        pick<ZDTool>("Selection");
        auto* tool = pick<ZDLineTool>("Line");  // reads the preference as it becomes active
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->hapticFeedback(), on);
        move({400, 400});
        performer->calls = 0;
        for (const Step& s : steps) {
            move(s.at);
            EXPECT_EQ(performer->calls, on ? s.felt : 0) << "preference " << on << " at " << s.at.x << "," << s.at.y;
        }
    }
    // Only one of the two preferences is not enough.
    defaults.setBool("EnableHapticFeedback", true);
    defaults.setBool("EnableHapticFeedbackForGuides", false);
    pick<ZDTool>("Selection");
    EXPECT_FALSE(pick<ZDLineTool>("Line")->hapticFeedback());
    defaults.removeObjectForKey("EnableHapticFeedback");
    defaults.removeObjectForKey("EnableHapticFeedbackForGuides");
    kit::HapticFeedbackManager::setDefaultPerformer(nullptr);
}

// The highlight promises what the line's creation does: it attaches to the
// graphics of the canvas's visible, unlocked layers, the active one or not,
// and never to one on a locked or hidden layer.
TEST_F(ConnectionHover, TheLineToolHighlightsOnlyWhatALineWouldAttachTo) {
    ZDLayer* active = canvas->activeLayer();
    ASSERT_NE(active, nullptr);
    auto onLayer = [&](const char* name, double x, bool locked, bool visible) {
        auto layer = ZDLayer::create(name);
        canvas->insertLayer(layer, canvas->combinedLayers().size(), nullptr);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 100, 50, 40});
        layer->addGraphic(g, nullptr);
        layer->setIsLocked(locked, nullptr);
        layer->setIsVisible(visible, nullptr);
        return g;
    };
    auto own = addBox(canvas, 100, 100);
    auto other = onLayer("Other", 200, false, true);
    auto locked = onLayer("Locked", 300, true, true);
    auto hidden = onLayer("Hidden", 400, false, false);
    ASSERT_EQ(canvas->activeLayer(), active);
    auto* tool = pick<ZDLineTool>("Line");
    ASSERT_NE(tool, nullptr);
    struct Case {
        const char* name;
        draw::Point at;
        Graphic* target;
    };
    const Case cases[] = {
        {"the active layer's shape", {125, 120}, own.get()},
        {"a shape of another layer", {225, 120}, other.get()},
        {"a shape of a locked layer", {325, 120}, nullptr},
        {"a shape of a hidden layer", {425, 120}, nullptr},
    };
    for (const Case& c : cases) {
        move(c.at);
        EXPECT_EQ(gv->directEditing().lineTarget(), c.target) << c.name;
        EXPECT_EQ(tool->hoverTarget(), c.target) << c.name;
    }
}

TEST_F(ConnectionHover, TheMagnetToolHighlightsTheGraphicOrMagnetAClickWouldTake) {
    draw::Point magnet;
    auto box = boxWithMagnet(100, 100, &magnet);
    ASSERT_TRUE(box);
    const int magnetInfo = static_cast<int>(box->magnetLocations().size());
    auto line = LineGraphic::lineWithPoints({{300, 100}, {400, 100}});
    canvas->addGraphic(line, nullptr);
    auto* tool = pick<ZDMagnetTool>("Magnet");
    ASSERT_NE(tool, nullptr);
    const draw::Rect v = gv->visibleRect();
    struct Case {
        const char* name;
        draw::Point at;
        Graphic* target;
        int info;
    };
    const Case cases[] = {
        {"the body", {125, 120}, box.get(), 0},
        {"the magnet", magnet, box.get(), magnetInfo},
        {"a line, which has no magnets", {350, 100}, nullptr, 0},
        {"empty canvas", {400, 400}, nullptr, 0},
        {"the magnet again", magnet, box.get(), magnetInfo},
        {"off the visible canvas", {v.maxX() + 40, v.y() + 10}, nullptr, 0},
    };
    for (const Case& c : cases) {
        move(c.at);
        EXPECT_EQ(gv->directEditing().lineTarget(), c.target) << c.name;
        EXPECT_EQ(gv->directEditing().lineTargetInfo(), c.info) << c.name;
        EXPECT_EQ(tool->hoverGraphic(), c.target) << c.name;
        if (c.target) {
            EXPECT_EQ(gv->targetHighlightMode(), ZDTargetHighlightConnection) << c.name;
        }
    }

    // Over a body the tool's own cursor is the arrow.
    move({125, 120});
    EXPECT_EQ(tool->cursorForGraphicView(*gv), kit::Cursor::arrow());

    // After an Option-click deletes the magnet the graphic stays
    // highlighted as a whole.
    move(magnet);
    pulsetime::passDuringNextEvents(*clock);  // the highlight pulses on the clock
    click(magnet, F::Option);
    EXPECT_EQ(box->magnetLocations().size(), static_cast<std::size_t>(magnetInfo - 1));
    EXPECT_EQ(gv->directEditing().lineTarget(), box.get());
    EXPECT_EQ(gv->directEditing().lineTargetInfo(), 0);

    move({125, 120});
    ASSERT_EQ(gv->directEditing().lineTarget(), box.get());
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_EQ(gv->directEditing().lineTarget(), nullptr);
}

// An Option-click deletes the magnet under the pointer: its mark leaves the
// highlight at once (also while the pointer stays on the graphic), and a
// 20-point puff there fades out on the clock and goes.
TEST_F(ConnectionHover, OptionDeletingAMagnetDropsItsMarkAtOnceAndPuffs) {
    draw::Point magnet;
    auto box = boxWithMagnet(100, 100, &magnet);
    ASSERT_TRUE(box);
    ASSERT_FALSE(canvas->portfolio() && canvas->portfolio()->magnetsVisible()) << "the overlay marks the magnets";
    auto* tool = pick<ZDMagnetTool>("Magnet");
    ASSERT_NE(tool, nullptr);
    OverlayView* overlay = gv->overlayView();
    ASSERT_NE(overlay, nullptr);
    // Besides the outline and the puffs: a mark at every magnet.
    auto marks = [&] { return overlay->animationLayerCount() - overlay->puffCount() - 1; };
    auto onMarkAt = [&](draw::Point canvasPoint) {
        // The highlight is built when the overlay next draws.
        window()->displayIfNeeded();
        const draw::Point c = overlay->convertPointFromView(canvasPoint, gv);
        int n = 0;
        for (const auto& l : overlay->layer()->sublayers())
            if (l->bounds().width() <= OverlayView::PuffSize && draw::pointInRect(c, l->bounds())) ++n;
        // The only puff is where the magnet was.
        return n - static_cast<int>(overlay->puffCount());
    };
    move(magnet);
    ASSERT_EQ(gv->directEditing().lineTargetInfo(), static_cast<int>(box->magnetLocations().size()));
    ASSERT_GE(onMarkAt(magnet), 1) << "the hovered magnet is marked";
    tool->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, win(magnet), window(), F::Option), *gv);
    EXPECT_EQ(gv->directEditing().lineTarget(), box.get());
    EXPECT_EQ(gv->directEditing().lineTargetInfo(), 0);
    EXPECT_EQ(marks(), box->magnetLocations().size());
    EXPECT_EQ(onMarkAt(magnet), 0) << "no mark where the deleted magnet was";
    move({magnet.x + 1, magnet.y + 1});  // still on the same graphic
    EXPECT_EQ(onMarkAt(magnet), 0);
    EXPECT_EQ(marks(), box->magnetLocations().size());

    // The puff: centred on the click, 20 by 20, fading out.
    ASSERT_EQ(overlay->puffCount(), 1u);
    std::shared_ptr<kit::Layer> puff;
    for (const auto& l : overlay->layer()->sublayers())
        if (l->bounds().width() == OverlayView::PuffSize) puff = l;
    ASSERT_TRUE(puff);
    EXPECT_DOUBLE_EQ(puff->bounds().height(), OverlayView::PuffSize);
    const draw::Point centre = overlay->convertPointFromView(magnet, gv);
    EXPECT_NEAR(puff->bounds().center().x, centre.x, 1e-6);
    EXPECT_NEAR(puff->bounds().center().y, centre.y, 1e-6);
    const double start = clock->now();
    EXPECT_NEAR(puff->presentationOpacity(start), 1, 1e-6);
    clock->advance(OverlayView::PuffDuration / 2);
    window()->displayIfNeeded();
    EXPECT_NEAR(puff->presentationOpacity(clock->now()), 0.5, 0.05);
    // A new target highlight leaves it fading.
    move({125, 120});
    move(magnet);
    EXPECT_EQ(overlay->puffCount(), 1u);
    for (int i = 0; i < 4; ++i) {
        clock->advance(OverlayView::PuffDuration / 2);
        window()->displayIfNeeded();
    }
    EXPECT_EQ(overlay->puffCount(), 0u) << "gone once faded";
}

}  // namespace

namespace {

// The puff fades and goes on the real event loop and clock too.
class MagnetPuffRealLoop : public ToolCanvasRealLoopTest {};

TEST_F(MagnetPuffRealLoop, APuffFadesOutAndGoes) {
    OverlayView* overlay = gv->overlayView();
    ASSERT_NE(overlay, nullptr);
    auto& loop = fnd::RunLoop::main();
    std::size_t shown = 0, after = 9;
    double start = 0, elapsed = 0;
    std::vector<testsupport::RealLoopSteps::Step> steps{[&] {
        overlay->showPuff({200, 200});
        shown = overlay->puffCount();
        start = loop.now();
    }};
    // Steps at least 0.05 s apart: well past the fade.
    const int waits = static_cast<int>(std::ceil((OverlayView::PuffDuration + 0.3) / 0.05));
    for (int i = 0; i < waits; ++i) steps.push_back([] {});
    steps.push_back([&] {
        elapsed = loop.now() - start;
        after = overlay->puffCount();
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(shown, 1u);
    EXPECT_GT(elapsed, OverlayView::PuffDuration);
    EXPECT_EQ(after, 0u) << "faded out and gone";
}

}  // namespace

