// The type panes while text is edited on the canvas: text-level changes go
// to the edited text alone, the font pane shows the editor's typing font,
// and a size chosen in the pane reaches the text being edited.
#include "canvas/GraphTextView.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDTypeInspectors.h"
#include "kit/ComboBox.h"
#include "kit/Window.h"
#include "tests/inspectors.subproj/object/TypePaneTestSupport.h"

using namespace typetest;

namespace {

// Puts a text editor on one shape's text area inside a key and main window, then sets a size and a
// kerning through the font pane and reads them back from both shapes. The test calls edit() before
// it makes the pane, so the editor is already first responder when the pane examines the graphics.
class TypePaneEditingTest : public TypePaneTest {
protected:
    void edit(const std::shared_ptr<ShapedGraphic>& g) {
        window = std::make_unique<kit::Window>(draw::Rect{50, 50, 400, 300});
        g->textArea()->beginEditing();
        auto editor = std::make_unique<GraphTextView>(nullptr, g->textArea(), draw::Rect{0, 0, 200, 100});
        // The plain pointer is taken before the move, since the content view owns the editor
        // afterwards and makeFirstResponder() still needs it.
        GraphTextView* e = editor.get();
        window->contentView()->addSubview(std::move(editor));
        window->makeKeyAndOrderFront(nullptr);
        window->makeMainWindow();
        window->makeFirstResponder(e);
    }
    void TearDown() override {
        // The editor inside the window works on a text area of the canvas, so the window goes
        // before the base class takes the rest down.
        window.reset();
        TypePaneTest::TearDown();
    }
    std::unique_ptr<kit::Window> window;
};

TEST_F(TypePaneEditingTest, TheEditedTextAloneTakesTextChangesAndShowsItsTypingFont) {
    auto a = textShape("first", helvetica(12)), edited = textShape("second", draw::Font::withFamily("Nimbus Roman", 20));
    edit(edited);
    ASSERT_TRUE(ZDITypeAbstract::isEditingTextOnCanvas());
    // The edited shape comes first and the Helvetica one second, so a pane that mixed in later
    // graphics would show more than Nimbus Roman.
    ZDITypeFont* p = pane<ZDITypeFont>("ZDITypeFont", "TypeCharacterInspector", {edited, a});
    EXPECT_EQ(p->selectedTextAreas(), (std::vector<TextArea*>{edited->textArea()}));
    EXPECT_EQ(p->inspectingSolidGraphics().size(), 2u);
    EXPECT_EQ(p->fontFamilyPopUp->selectedFontFamilyNames(), std::vector<std::string>{"Nimbus Roman"})
        << "graphics after the edited one are not examined";
    EXPECT_EQ(p->fontSizeTextField->stringValue(), "20");
    p->fontSizeTextField->setStringValue("30");
    step([&] { p->fontSizeAction(p->fontSizeTextField); });
    // Read from textStorage(), the text under edit; the other shape is read through contents().
    EXPECT_EQ(edited->textArea()->textStorage()->attributedString().attributesAtIndex(0).fontOrDefault().pointSize(), 30)
        << "the text being edited takes the size";
    p->characterSpacingTextField->setStringValue("2");
    step([&] { p->characterSpacingAction(p->characterSpacingTextField); });
    EXPECT_EQ(edited->textArea()->textStorage()->attributedString().attributesAtIndex(0).kerning, std::optional<double>(2));
    EXPECT_FALSE(a->textArea()->contents().attributesAtIndex(0).kerning.has_value()) << "only the edited text";
}

}  // namespace
