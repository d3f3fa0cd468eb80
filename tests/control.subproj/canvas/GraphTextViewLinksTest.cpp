// A Ctrl+click in the canvas's text editor opens the link by the document
// window's rules: web and mail addresses at once, anything else once the
// user agreed, an address without a scheme from the document's folder.

#include "tests/control.subproj/ControlTestSupport.h"
#include "tests/canvas/LinkedTextSupport.h"

#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "draw/TextLayout.h"
#include "kit/Alert.h"
#include "kit/Event.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace {

using controltest::ControlTest;

class GraphTextViewLinks : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(1, {}, false);
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        wc->window()->makeKeyAndOrderFront();
        box = controltest::addBox(doc->canvas(0), 40, 60);
        kit::testing::setWorkspaceRecorder([this](const std::string& op, const std::vector<std::string>& args) {
            if (op == "openURL") opened.insert(opened.end(), args.begin(), args.end());
        });
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            prompts.push_back(a.informativeText());
            return a.responseForTitle(answer);
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setWorkspaceRecorder(nullptr);
        if (wc && wc->window()) wc->window()->orderOut();
        ControlTest::TearDown();
    }
    void linkText(const std::string& address) { linkedtext::setLinkedText(*box, address); }
    // The window point in the middle of the character at index.
    draw::Point middleOf(std::size_t index) const {
        return gv->convertPointToView(linkedtext::middleOfCharacter(box->textArea(), index), nullptr);
    }
    void click(GraphTextView* editor, draw::Point at, unsigned flags) { linkedtext::clickEditor(editor, at, wc->window(), flags); }

    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    std::shared_ptr<Graphic> box;
    std::vector<std::string> opened, prompts;
    std::string answer = "Cancel";
};

// What a Ctrl+click on a link does, by its address.
struct LinkCase {
    const char* address;
    const char* answer;  // the prompt's button pressed
    bool prompted;
    bool opens;
};

TEST_F(GraphTextViewLinks, OnlyWebAndMailAddressesOpenWithoutAsking) {
    const LinkCase cases[] = {
        {"http://example.org/", "Cancel", false, true},
        {"HTTPS://example.org/", "Cancel", false, true},
        {"mailto:someone@example.org", "Cancel", false, true},
        {"file:///etc/hosts", "Cancel", true, false},
        {"file:///etc/hosts", "Open", true, true},
        {"zorvdravel:/change-preference?key=GridSpacing&value=3", "Cancel", true, false},
        {"ssh://example.org", "Open", true, true},
        // An address without a scheme is one relative to the document (an
        // unsaved one has no folder): asked about first, as any address
        // that is not for the web or mail.
        {"www.example.com", "Cancel", true, false},
        {"www.example.com", "Open", true, true},
        {"notes/plan:2.html", "Open", true, true},
        // Text that is no address.
        {"no scheme here", "Open", false, false},
        {":missing", "Open", false, false},
        {"www.example.com\n", "Open", false, false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " answered " + c.answer);
        opened.clear();
        prompts.clear();
        answer = c.answer;
        linkText(c.address);
        GraphTextView* editor = gv->startEditingText(box->textArea());
        ASSERT_NE(editor, nullptr);
        click(editor, middleOf(3), kit::EventModifierFlags::Command);
        ASSERT_EQ(prompts.size(), c.prompted ? 1u : 0u);
        if (c.prompted) {
            EXPECT_EQ(prompts[0], c.address) << "the prompt names the address";
        }
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{});
        gv->endEditing();
    }
    // A saved document's folder is where an address without a scheme lies.
    doc->setFileURL("/tmp/plans/diagram.dravel");
    opened.clear();
    prompts.clear();
    answer = "Open";
    linkText("www.example.com");
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    click(editor, middleOf(3), kit::EventModifierFlags::Command);
    EXPECT_EQ(prompts, std::vector<std::string>{"/tmp/plans/www.example.com"});
    EXPECT_EQ(opened, std::vector<std::string>{"/tmp/plans/www.example.com"});
    gv->endEditing();
}

}  // namespace
