// Links in the canvas's text editor on the real event loop, with a desktop
// whose opener fails: the presses go through the window to the editor, a
// plain click places the caret and runs nothing, a Ctrl+click hands the
// address to the desktop once, and its failure shows in one alert naming
// the address. An alarm bounds a run that stalls.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CanvasInteractionSupport.h"

#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "draw/TextLayout.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"
#include "kit/Workspace.h"
#include "support/RealLoopSteps.h"
#include "tests/canvas/LinkedTextSupport.h"

namespace fs = std::filesystem;
using namespace controltest;
using namespace interactiontest;

namespace {

struct SeenAlert {
    std::string message, informative;
};

class RealLoopLinks : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        char pattern[] = "/tmp/zd-links-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        // An opener that notes each address it is given and fails, as
        // xdg-open does when nothing on the desktop handles it.
        opener = folder / "opener";
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> '" << (folder / "asked").string() << "'\nexit 3\n";
        fs::permissions(opener, fs::perms::owner_all);
        kit::testing::setDesktopPrograms(opener.string(), "false");
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back({a.messageText(), a.informativeText()});
            return long(kit::AlertFirstButtonReturn);
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setDesktopPrograms("", "");
        ::alarm(0);
        std::error_code ec;
        fs::remove_all(folder, ec);
        InteractionTest::TearDown();
    }
    std::string asked() const {
        std::ifstream in(folder / "asked");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The canvas point in the middle of the character at index.
    draw::Point middleOf(TextArea* text, std::size_t index) const { return linkedtext::middleOfCharacter(text, index); }
    static void wait(std::vector<testsupport::RealLoopSteps::Step>& steps) {
        for (int i = 0; i < 8; ++i) steps.push_back([] {});
    }

    fs::path folder, opener;
    std::vector<SeenAlert> alerts;
};

TEST_F(RealLoopLinks, ACtrlClickedLinkTheDesktopCannotOpenIsNamedInAnAlert) {
    const std::string address = "https://example.invalid/zorv-link";
    auto box = addBox(canvas, 40, 60);
    draw::AttributedString s("Gohere plain", draw::AttributedString::defaultAttributes());
    draw::TextAttributes linked = s.attributesAtIndex(2);
    linked.link = address;
    s.setAttributes(linked, {2, 4});
    box->textArea()->setContents(s, nullptr);
    GraphTextView* editor = nullptr;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        editor = gv->startEditingText(box->textArea());
        ASSERT_NE(editor, nullptr);
        editor->setSelectedRange({0, 0});
        // A plain click on the link.
        post(kit::EventType::LeftMouseDown, middleOf(box->textArea(), 3));
        post(kit::EventType::LeftMouseUp, middleOf(box->textArea(), 3));
    });
    wait(steps);
    steps.push_back([&] {
        ASSERT_EQ(gv->editorView(), editor);
        EXPECT_NE(editor->selectedRange().location, 0u) << "the click placed the caret in the link";
        EXPECT_EQ(asked(), "");
        EXPECT_TRUE(alerts.empty());
        post(kit::EventType::LeftMouseDown, middleOf(box->textArea(), 3), kit::EventModifierFlags::Command);
        post(kit::EventType::LeftMouseUp, middleOf(box->textArea(), 3), kit::EventModifierFlags::Command);
    });
    wait(steps);
    steps.push_back([&] {
        EXPECT_EQ(asked(), address + "\n") << "the desktop was asked once";
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, "The address could not be opened.");
        EXPECT_NE(alerts[0].informative.find(address), std::string::npos) << alerts[0].informative;
        EXPECT_EQ(gv->editorView(), editor) << "editing goes on";
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    ASSERT_TRUE(app->hasTerminated());
}

}  // namespace
