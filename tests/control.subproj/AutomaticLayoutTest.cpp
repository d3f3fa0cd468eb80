/*
 * Exercises automatic layout by posting model notifications and moving a test clock, with a
 * starter that records instead of laying out. Started layouts add their model to laidOut, and the
 * latest run object is kept in run. Posting alone starts nothing: processEvents ends the turn and
 * arms the delay, then clock->advance past the delay and a further processEvents let it fire.
 * Turning layout on is itself a change, so the tests let that layout pass and clear laidOut before
 * they measure.
 */
#include "ControlTestSupport.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "foundation/UserDefaults.h"
#include "control.subproj/ZDWindowLayoutCommands.h"

using namespace controltest;

namespace {

struct CountingRun : ZDAutomaticLayoutRun {
    void stopLayout() override { ++stops; }
    int stops = 0;
};

class AutomaticLayoutTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Half a second is the delay the clock steps are built around: advancing by 1 passes it,
        // advancing by 0.3 does not.
        fnd::UserDefaults::standardUserDefaults().setDouble("LMGraphVizLayoutDelay", 0.5);
        ZDWindowLayoutCommands::setAutomaticLayoutStarter([this](ZDModel& m) {
            laidOut.push_back(&m);
            run = std::make_shared<CountingRun>();
            return run;
        });
    }
    void TearDown() override {
        // The starter is set through a static function and its lambda captures this, so it has to
        // go before the fixture does.
        ZDWindowLayoutCommands::setAutomaticLayoutStarter(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("LMGraphVizLayoutDelay");
        ControlTest::TearDown();
    }
    void setAutomatic(ZDModel* m, bool on) {
        LayoutInfo info = m->layoutInfo();
        // Only the automatic bit changes; the other flags and the rest of the layout info are
        // written back as read.
        info.flags = on ? (info.flags | ZDLayoutFlagAutomatic) : (info.flags & ~ZDLayoutFlagAutomatic);
        m->setLayoutInfo(info, nullptr);
    }
    void post(ZDModel* m, fnd::Value info = {}) {
        fnd::NotificationCenter::defaultCenter().post(ModelDidChangeNotification, m, info);
    }
    std::vector<ZDModel*> laidOut;
    std::shared_ptr<CountingRun> run;
};

TEST_F(AutomaticLayoutTest, ChangesOfOneTurnGiveOneDelayedLayout) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    setAutomatic(m, true);  // itself a change: laid out after the delay
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    laidOut.clear();
    for (int i = 0; i < 3; ++i) post(m);
    EXPECT_FALSE(wc->layoutCommands().hasPendingAutomaticLayout());  // queued for the end of the turn
    app->processEvents();
    EXPECT_TRUE(wc->layoutCommands().hasPendingAutomaticLayout());
    clock->advance(0.3);
    app->processEvents();
    // The first request would fire at 0.5. This post at 0.3 restarts the wait, so the layout is
    // due at 0.8: nothing at 0.6, one layout at 0.9.
    post(m);  // a later change arms the delay again
    app->processEvents();
    clock->advance(0.3);
    app->processEvents();
    EXPECT_TRUE(laidOut.empty());
    clock->advance(0.3);
    app->processEvents();
    ASSERT_EQ(laidOut.size(), 1u);
    EXPECT_EQ(laidOut[0], m);
    EXPECT_FALSE(wc->layoutCommands().hasPendingAutomaticLayout());

    // Cancelling stops the running layout; once it is gone nothing happens.
    wc->tryToPerform("cancelModalLayout:", nullptr);
    EXPECT_EQ(run->stops, 1);
    run.reset();
    wc->cancelModalLayout(nullptr);
}

TEST_F(AutomaticLayoutTest, SizeAndViewSettingChangesAndLayoutOffLayNothingOut) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    setAutomatic(m, true);
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    laidOut.clear();
    fnd::Value size{fnd::Dictionary{}};
    size.set(ModelDidChangeCanvasSizeKey, true);
    // The size key in the info dictionary is what sets this post apart from the plain post(m),
    // which does arm a layout.
    post(m, size);
    fnd::Value view{fnd::Dictionary{}};
    view.set(ModelViewSettingChangeKey, true);
    post(m, view);
    app->processEvents();
    EXPECT_FALSE(wc->layoutCommands().hasPendingAutomaticLayout());

    setAutomatic(m, false);
    post(m);
    fnd::NotificationCenter::defaultCenter().post(StructuralChangeNotification, m);
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    EXPECT_TRUE(laidOut.empty());

    // A structural change of the current canvas lays out when layout is on.
    setAutomatic(m, true);
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    laidOut.clear();
    fnd::NotificationCenter::defaultCenter().post(StructuralChangeNotification, m);
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    EXPECT_EQ(laidOut.size(), 1u);
}

}  // namespace

namespace {

TEST_F(AutomaticLayoutTest, ChangesWhileTheFirstLayoutIsUndoneLayNothingOut) {
    DravelWindowController* wc = open(1);
    ZDModel* m = doc->canvas(0);
    setAutomatic(m, true);
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    laidOut.clear();
    m->setIsUndoingFirstLayoutPass(true);
    post(m);
    fnd::NotificationCenter::defaultCenter().post(StructuralChangeNotification, m);
    // A real edit, besides the two posted notifications, so that changes made by the model itself
    // are covered too.
    addBox(m, 0, 0);
    app->processEvents();
    // A request already queued finds the flag set when it runs.
    wc->layoutCommands().layoutCurrentModel();
    EXPECT_FALSE(wc->layoutCommands().hasPendingAutomaticLayout());
    clock->advance(1);
    app->processEvents();
    EXPECT_TRUE(laidOut.empty());

    // The same post now gives a layout, which shows that the flag alone held the earlier ones
    // back. The count of 1 also shows that the suppressed changes were not saved up.
    m->setIsUndoingFirstLayoutPass(false);
    post(m);
    app->processEvents();
    clock->advance(1);
    app->processEvents();
    EXPECT_EQ(laidOut.size(), 1u);
}

}  // namespace
