// Floating inspector windows while the document window presents.

#include "ControlTestSupport.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"

using namespace controltest;

namespace {

class PresentationInspectorsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        registry->setFloatingInspectorGroups(ZDInspectorRegistry::defaultFloatingInspectorGroups());
    }
    void TearDown() override {
        registry->removeAllFloatingWindows();
        ControlTest::TearDown();
    }
    ZDInspectorRegistry* registry = nullptr;
};

TEST_F(PresentationInspectorsTest, AVisibleFloatingInspectorHidesWhilePresentingAndComesBackWithoutTheSidebar) {
    DravelWindowController* wc = open(1);
    ASSERT_FALSE(registry->controllers().empty());
    ZDInspectorController& floating = *registry->controllers().front();
    registry->showGroup(floating);
    wc->setIsShowingInspectorSidebar(false);
    ASSERT_TRUE(floating.isVisible());

    wc->showPresentation(nullptr);
    EXPECT_TRUE(wc->wasShowingFloatingInspector());
    EXPECT_FALSE(floating.isVisible());
    EXPECT_FALSE(registry->isAnyFloatingInspectorVisible());

    wc->showPresentation(nullptr);
    EXPECT_TRUE(floating.isVisible());
    EXPECT_FALSE(wc->isShowingInspectorSidebar());
}

TEST_F(PresentationInspectorsTest, HiddenFloatingInspectorsStayHidden) {
    DravelWindowController* wc = open(1);
    wc->showPresentation(nullptr);
    EXPECT_FALSE(wc->wasShowingFloatingInspector());
    wc->showPresentation(nullptr);
    EXPECT_FALSE(registry->isAnyFloatingInspectorVisible());
}

}  // namespace
