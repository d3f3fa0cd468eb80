// Before outline mode adds topics the canvas has an active layer to take them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelOutlining.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UndoManager.h"

namespace {

// A portfolio with one canvas of two layers, where index 0 of the combined list is the front. The
// layer pointers are borrowed from the model, so they are good only as long as this struct and the
// layers in it live.
struct Canvas {
    ZDPortfolio portfolio;
    fnd::UndoManager um;
    ZDModel* model = nullptr;
    ZDLayer *front = nullptr, *back = nullptr;
    Canvas() {
        portfolio.setUndoManager(&um);
        model = portfolio.addModelAtIndex(0, nullptr).get();
        model->addLayerAtCombinedIndex(0, nullptr);
        front = model->combinedLayers()[0].get();
        back = model->combinedLayers()[1].get();
        // Building the canvas may leave actions behind; they are dropped so that a later undo can
        // only reach the change under test.
        um.removeAllActions();
    }
};

TEST(ModelOutlining, TheActiveLayerGivesWayOnlyWhenItCannotTakeTopics) {
    struct Case {
        const char* what;
        std::function<void(Canvas&)> setUp;
        // A pointer to member, because every case builds its own Canvas: the table can say "back"
        // before the layer it stands for exists, and c.*k.expected finds it later.
        ZDLayer* Canvas::*expected;
    };
    const std::vector<Case> cases = {
        {"an unlocked, visible own layer stays", [](Canvas& c) { c.model->setActiveLayer(c.back); }, &Canvas::back},
        {"a locked one gives way to the first that takes topics",
         [](Canvas& c) {
             c.model->setActiveLayer(c.front);
             c.front->setIsLocked(true, nullptr);
         },
         &Canvas::back},
        {"a hidden one too",
         [](Canvas& c) {
             c.model->setActiveLayer(c.back);
             c.back->setIsVisible(false, nullptr);
         },
         &Canvas::front},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        k.setUp(c);
        // The case's own set-up must not count either, since canUndo() is then read as "the active
        // layer was changed".
        c.um.removeAllActions();
        ZDLayer* before = c.model->activeLayer();
        ensureActiveLayerIsAvailableForOutlining(*c.model, &c.um);
        EXPECT_EQ(c.model->activeLayer(), c.*k.expected);
        // With one usable layer left, another one is picked and none is added.
        EXPECT_EQ(c.model->combinedLayers().size(), 2u);
        // A change of the active layer is one undo step, and redone.
        EXPECT_EQ(c.um.canUndo(), before != c.*k.expected);
        // In the first case the back layer was active and stays so; there is no step to undo, and
        // the rest would have nothing to test.
        if (!c.um.canUndo()) continue;
        c.um.undo();
        EXPECT_EQ(c.model->activeLayer(), before);
        c.um.redo();
        EXPECT_EQ(c.model->activeLayer(), c.*k.expected);
    }
}

TEST(ModelOutlining, ASharedLayerAsTheActiveOneGivesWayToTheFirstOwnLayer) {
    Canvas c;
    // The conversion yields a clone that shows the shared layer in this canvas; the front layer
    // remains the canvas's only own layer.
    auto clone = c.model->convertLayerToShared(c.back, nullptr);
    ASSERT_NE(clone, nullptr);
    c.model->setActiveLayer(clone.get());
    c.um.removeAllActions();
    leaveSharedActiveLayer(*c.model, &c.um);
    ASSERT_NE(c.model->activeLayer(), nullptr);
    EXPECT_FALSE(c.model->activeLayer()->isLayerClone());
    c.um.undo();
    EXPECT_EQ(c.model->activeLayer(), clone.get());
    // An own layer stays.
    c.model->setActiveLayer(c.front);
    leaveSharedActiveLayer(*c.model, &c.um);
    EXPECT_EQ(c.model->activeLayer(), c.front);
}

TEST(ModelOutlining, WithNoLayerToTakeTopicsANewOneIsAddedWithUndo) {
    Canvas c;
    // With both layers locked no existing layer can be chosen, which forces the third one.
    c.front->setIsLocked(true, nullptr);
    c.back->setIsLocked(true, nullptr);
    ensureActiveLayerIsAvailableForOutlining(*c.model, &c.um);
    ASSERT_EQ(c.model->combinedLayers().size(), 3u);
    ZDLayer* made = c.model->activeLayer();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isLocked());
    // The new layer becomes active and also comes first in the combined list.
    EXPECT_EQ(made, c.model->combinedLayers().front().get());
    // A single undo has to take the layer away again, from 3 back to 2.
    c.um.undo();
    EXPECT_EQ(c.model->combinedLayers().size(), 2u);
}

}  // namespace
