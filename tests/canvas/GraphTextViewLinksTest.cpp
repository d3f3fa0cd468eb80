// The canvas's text editor: a plain click in linked text places the caret,
// a Ctrl+click hands the link's address to the document window (which
// decides whether it opens at once or asks first); the editor's appearance
// follows the ground under the text.

#include "support/CanvasHost.h"
#include "tests/canvas/LinkedTextSupport.h"

#include "DravelShapes/LinkWindowController.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "draw/TextLayout.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

// The window's link services: the addresses it was asked to open, in order.
class FakeLinks : public LinkWindowController {
public:
    std::vector<std::string> opened;
    std::string baseURL;

    void setActivatedLinkGraphic(Graphic*) override {}
    void performJump(const DocumentJump&) override {}
    void performHideShowLayers(const LayersActionLink&) override {}
    void displayError(const fnd::Dictionary&) override {}
    void invokeJavascriptAction(const std::string&, const std::string&) override {}
    std::optional<fnd::Dictionary> runLinkScript(const std::string&) override { return std::nullopt; }
    void openLinkURL(const std::string& url) override { opened.push_back(url); }
    void openLinkFile(const std::string&) override {}
    std::string linkBaseURL() const override { return baseURL; }
};

class GraphTextViewLinks : public canvashost::CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        box = canvashost::addBox(canvas, 40, 60);
        GraphicView::WindowServices services = gv->windowServices();
        services.links = &links;
        gv->setWindowServices(services);
    }
    void linkText(const std::string& address) { linkedtext::setLinkedText(*box, address); }
    // The window point in the middle of the character at index.
    draw::Point middleOf(std::size_t index) const {
        return gv->convertPointToView(linkedtext::middleOfCharacter(box->textArea(), index), nullptr);
    }
    void click(GraphTextView* editor, draw::Point at, unsigned flags) { linkedtext::clickEditor(editor, at, window(), flags); }

    FakeLinks links;
    std::vector<std::string>& opened = links.opened;
    std::shared_ptr<Graphic> box;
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
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"}) << "the window is asked once";
    EXPECT_EQ(editor->selectedRange(), (draw::Range{0, 0})) << "the caret stays where it was";
    EXPECT_EQ(gv->editorView(), editor) << "editing goes on";

    // Ctrl+click on text without a link places the caret as a click does.
    opened.clear();
    click(editor, middleOf(8), kit::EventModifierFlags::Command);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(editor->selectedRange().location == 8 || editor->selectedRange().location == 9);
}

// The ground under the text: the graphic's fill when it draws, else the
// canvas background graphic's; none drawn is the white sheet.
struct GroundCase {
    const char* name;
    std::optional<draw::Color> fill;        // none: the fill does not draw
    bool background;                        // a canvas background graphic
    // Read only when background is true.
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
