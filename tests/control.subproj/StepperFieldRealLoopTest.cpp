// An inspector's distance field with its own stepper arrows, on the real
// event loop with clicks as the window system delivers them: a click on an
// arrow steps the value while the field's text is being edited, as it does
// when the field is not edited. An alarm bounds a run that stalls.
#include <unistd.h>

#include <memory>
#include <string>

#include "ControlTestSupport.h"
#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

using StepperFieldRealLoopTest = controltest::RealLoopControlTest;

TEST_F(StepperFieldRealLoopTest, TheFieldsOwnArrowsStepTheValueWhileItsTextIsEdited) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 300, 100});
    auto scale = std::make_shared<ZDScale>();
    scale->setDisplay(1, ZDScaleUnits::Points, 1, ZDScaleUnits::Points, nullptr);
    auto* field = window->contentView()->addSubview(std::make_unique<UnitTextField>(draw::Rect{20, 40, 90, 22}));
    field->setScale(scale);
    field->setDoubleValue(1);
    auto arrowPoint = [&](kit::Button* arrow) {
        const draw::Rect b = arrow->bounds();
        return arrow->convertPointToView({b.midX(), b.midY()}, nullptr);
    };
    std::string whileEditing, afterUpClicks, afterDownClick;
    bool editing = false;
    testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     window->makeKeyAndOrderFront(nullptr);
                     kit::testing::activateFromWindowSystem(*window);
                 },
                 [&] {
                     window->makeFirstResponder(field);
                     if (!field->isEditing()) field->beginEditing();
                 },
                 [&] {
                     editing = field->isEditing();
                     whileEditing = field->stringValue();
                     for (int i = 0; i < 3; ++i) kit::testing::sendWindowSystemClick(*window, arrowPoint(field->upButton()));
                 },
                 [&] { afterUpClicks = field->stringValue(); },
                 [&] { kit::testing::sendWindowSystemClick(*window, arrowPoint(field->downButton())); },
                 [&] { afterDownClick = field->stringValue(); },
             });
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_TRUE(editing);
    EXPECT_EQ(whileEditing, "1 pt");
    EXPECT_EQ(afterUpClicks, "4 pt");
    EXPECT_EQ(afterDownClick, "3 pt");
    window->close();
}

}  // namespace
