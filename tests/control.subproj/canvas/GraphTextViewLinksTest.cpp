// The canvas's text editor: a plain click in linked text places the caret,
// a Ctrl+click opens the link by the document window's rules (web and mail
// addresses at once, anything else once the user agreed); the editor's
// appearance follows the ground under the text.

#include "tests/control.subproj/ControlTestSupport.h"

#include "DravelShapes/StyleElements.h"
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
    // "Go" then "here" linked to the address, then " plain".
    void linkText(const std::string& address) {
        draw::AttributedString s("Gohere plain", draw::AttributedString::defaultAttributes());
        draw::TextAttributes linked = s.attributesAtIndex(2);
        linked.link = address;
        s.setAttributes(linked, {2, 4});
        box->textArea()->setContents(s, nullptr);
    }
    // The window point in the middle of the character at index.
    draw::Point middleOf(std::size_t index) const {
        TextArea* text = box->textArea();
        const draw::Rect a = text->layout().caretRect(index), b = text->layout().caretRect(index + 1);
        return gv->convertPointToView(text->textTransform().transformPoint({(a.x() + b.x()) / 2, a.midY()}), nullptr);
    }
    void click(GraphTextView* editor, draw::Point at, unsigned flags) {
        editor->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at, wc->window(), flags));
        editor->mouseUp(kit::Event::mouse(kit::EventType::LeftMouseUp, at, wc->window(), flags));
        app->runFor(0.01);
    }

    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    std::shared_ptr<Graphic> box;
    std::vector<std::string> opened, prompts;
    std::string answer = "Cancel";
};

TEST_F(GraphTextViewLinks, APlainClickPlacesTheCaretAndCtrlClickOpensTheLink) {
    linkText("https://example.org/a");
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({0, 0});
    std::size_t index = 99;
    EXPECT_EQ(editor->linkAtPoint(middleOf(3), &index), "https://example.org/a");
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(editor->linkAtPoint(middleOf(0)), std::nullopt) << "text without a link";
    EXPECT_EQ(editor->linkAtPoint(middleOf(8)), std::nullopt);

    click(editor, middleOf(3), 0);
    EXPECT_TRUE(opened.empty()) << "a plain click opens nothing";
    EXPECT_TRUE(editor->selectedRange().empty());
    EXPECT_TRUE(editor->selectedRange().location == 3 || editor->selectedRange().location == 4);

    editor->setSelectedRange({0, 0});
    click(editor, middleOf(3), kit::EventModifierFlags::Command);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"});
    EXPECT_TRUE(prompts.empty()) << "a web address opens at once";
    EXPECT_EQ(editor->selectedRange(), (draw::Range{0, 0})) << "the caret stays where it was";
    EXPECT_EQ(gv->editorView(), editor) << "editing goes on";

    // Ctrl+click on text without a link places the caret as a click does.
    opened.clear();
    click(editor, middleOf(8), kit::EventModifierFlags::Command);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(editor->selectedRange().location == 8 || editor->selectedRange().location == 9);
}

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

// The ground under the text: the graphic's fill when it draws, else the
// canvas background graphic's; none drawn is the white sheet.
struct GroundCase {
    const char* name;
    std::optional<draw::Color> fill;        // none: the fill does not draw
    bool background;                        // a canvas background graphic
    std::optional<draw::Color> backgroundFill;  // none: its fill does not draw
    bool dark;
};

TEST_F(GraphTextViewLinks, TheEditorIsDarkOnADarkGround) {
    const draw::Color navy = draw::Color::calibratedRGB(0.1, 0.1, 0.3, 1);
    const draw::Color yellow = draw::Color::calibratedRGB(1, 0.9, 0.3, 1);
    const GroundCase cases[] = {
        {"dark fill", navy, false, std::nullopt, true},
        {"light fill", yellow, false, std::nullopt, false},
        {"light fill on a dark canvas", yellow, true, navy, false},
        {"dark fill on a light canvas", navy, true, yellow, true},
        {"no fill on a dark canvas", std::nullopt, true, navy, true},
        {"no fill on a light canvas", std::nullopt, true, yellow, false},
        {"no fill on a canvas background that draws none", std::nullopt, true, std::nullopt, false},
        {"no fill, no canvas background", std::nullopt, false, std::nullopt, false},
        {"half-transparent black over white", draw::Color::calibratedRGB(0, 0, 0, 0.3), false, std::nullopt, false},
    };
    ZDModel* canvas = doc->canvas(0);
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        box->setFillStyle(FillStyleElement::fillWithColor(c.fill.value_or(navy))->styleWithDraws(c.fill.has_value()),
                          nullptr);
        std::shared_ptr<Graphic> background;
        if (c.background) {
            background = canvas->makeCanvasBackgroundGraphic();
            background->setFillStyle(FillStyleElement::fillWithColor(c.backgroundFill.value_or(navy))
                                         ->styleWithDraws(c.backgroundFill.has_value()),
                                     nullptr);
        }
        canvas->setCanvasBackgroundGraphic(background, nullptr);
        box->textArea()->setTextContents("Text", nullptr);
        GraphTextView* editor = gv->startEditingText(box->textArea());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->isDarkAppearance(), c.dark);
        gv->endEditing();
    }
}

}  // namespace
