// Text tags from the Insert menu: into the open text editor at its selection,
// or as a new text graphic of the canvas, each one undo step; the items are
// enabled only where the tag has somewhere to go.

#include "support/CanvasHost.h"

#include <optional>

#include "DravelShapes/TextTag.h"
#include "DravelShapes/TextTagCatalog.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDToolModes.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

// The first tag of the catalogue that does (or does not) need a graphic of its own.
TextTagDefinition tagNeedingGraphic(bool needs) {
    // One mask test serves both questions. With needs false the result is the first tag without
    // the graphic bit, whatever other type bits it has.
    for (const auto& tag : TextTagDefinition::allTextTags())
        if (((tag.tagTypes & TextTagTypeGraphic) != 0) == needs) return tag;
    // A function that returns a value cannot use the ASSERT macros, so a plain failure is recorded
    // and an empty definition lets the caller run on to its own checks.
    ADD_FAILURE() << "no such tag in the catalogue";
    return {};
}

// Builds the item as a menu would send it. No target is set, so whether it is enabled depends on
// who stands in the responder chain at that moment. Without a tag the item keeps its action but
// has no represented object, the case validation must turn down.
std::shared_ptr<kit::MenuItem> insertItem(const std::optional<TextTagDefinition>& tag) {
    auto item = std::make_shared<kit::MenuItem>(tag ? tag->name : "Tag", kit::Selector("insertTextTag:"), "");
    if (tag) item->setRepresentedObject(*tag);
    return item;
}

class TextTagTest : public CanvasHostTest {
protected:
    void SetUp() override {
        // The base set-up comes first: the host, the view and the undo manager used below are
        // members of the base class.
        CanvasHostTest::SetUp();
        // The text tool's prototype: a text shape of its own size.
        auto prototype = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 24});
        prototype->textArea()->setTextContents("Text", nullptr);
        host.modes->textPrototype = prototype;
        openWindow(false);
    }
    // Opens no new window: it sets the document's read-only state and makes the canvas view first
    // responder, so that a menu item sent with no target can reach it. A test may call it again to
    // change the state that SetUp chose.
    void openWindow(bool readOnly) {
        viewModel()->setReadOnly(readOnly);
        ASSERT_TRUE(window()->makeFirstResponder(gv));
        // The tests take back one step and then expect canUndo() to be false, which proves
        // something only if the set-up has left no steps of its own.
        undo->removeAllActions();
    }
    fnd::UndoManager& undoSteps() { return *undo; }
};

TEST_F(TextTagTest, InTheEditorTheTagReplacesTheSelectionAsOneUndoStep) {
    auto box = canvashost::addBox(canvas, 20, 20, "Hello world");
    viewModel()->currentSelection()->clearAndSelectGraphic(box);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(window()->firstResponder(), editor);
    // Location 6 and length 5 reach exactly to the end of the 11 characters, so after the
    // insertion nothing may follow the tag.
    editor->setSelectedRange({6, 5});  // "world"
    const TextTagDefinition tag = tagNeedingGraphic(true);  // the edited text has its graphic
    const std::size_t graphicsBefore = canvas->graphics().size();

    auto item = insertItem(tag);
    ASSERT_TRUE(kit::Menu::validateItem(*item));
    ASSERT_TRUE(item->performAction());

    // The expected text comes from the same function that writes tags, so the test does not depend
    // on the tag syntax. A tag wrapped twice would still differ from it.
    const std::string written = TextTag::tagString(tag.name);
    EXPECT_EQ(box->textArea()->string(), "Hello " + written) << "the tag is written once, not wrapped again";
    // The editor is left with an insertion point just behind the tag, so typing goes on after it
    // instead of replacing it.
    EXPECT_EQ(editor->selectedRange().location, 6 + written.size());
    EXPECT_EQ(editor->selectedRange().length, 0u);
    EXPECT_EQ(canvas->graphics().size(), graphicsBefore) << "no new graphic while editing";
    EXPECT_EQ(undoSteps().undoActionName(), "Typing");

    // A single undo has to bring back the replaced word as well as remove the tag. Had deletion
    // and insertion been two steps, canUndo() would still be true.
    undoSteps().undo();
    EXPECT_EQ(box->textArea()->string(), "Hello world");
    EXPECT_FALSE(undoSteps().canUndo());
}

TEST_F(TextTagTest, OnTheCanvasTheTagBecomesANewSelectedTextGraphicUndoneInOneStep) {
    // A graphic with text is selected beforehand, so the test can tell a new graphic from a tag
    // written into the selected one.
    auto other = canvashost::addBox(canvas, 300, 300, "Other");
    viewModel()->currentSelection()->clearAndSelectGraphic(other);
    const std::size_t graphicsBefore = canvas->graphics().size();
    const TextTagDefinition tag = tagNeedingGraphic(false);

    auto item = insertItem(tag);
    ASSERT_TRUE(kit::Menu::validateItem(*item));
    ASSERT_TRUE(item->performAction());

    ASSERT_EQ(canvas->graphics().size(), graphicsBefore + 1);
    auto& selected = viewModel()->currentSelection()->selectedGraphics();
    ASSERT_EQ(selected.size(), 1u);
    // The shared pointer is copied out of the selection's list, which the test holds by reference
    // and which may change later.
    std::shared_ptr<Graphic> added = selected.front();
    EXPECT_NE(added, other);
    ASSERT_NE(added->textArea(), nullptr);
    EXPECT_EQ(added->textArea()->string(), TextTag::tagString(tag.name));
    EXPECT_EQ(other->textArea()->string(), "Other") << "the selected graphic's text is left alone";
    // Its bottom-right corner lies on the middle of the visible area.
    const draw::Point centre = gv->centerOfVisibleRect();
    const draw::Rect r = added->geometricBounds();
    EXPECT_NEAR(r.origin.x + r.size.width, centre.x, 1e-6);
    EXPECT_NEAR(r.origin.y + r.size.height, centre.y, 1e-6);
    // An empty rectangle placed on the centre would pass the two corner checks as well, so the
    // width is checked too.
    EXPECT_GT(r.size.width, 0);

    undoSteps().undo();
    EXPECT_EQ(canvas->graphics().size(), graphicsBefore);
    EXPECT_FALSE(undoSteps().canUndo()) << "one undo step";
}

TEST_F(TextTagTest, OnTheCanvasTheTagTakesTheTextToolsPrototype) {
    ZDToolModes* modes = host.modeController();
    ASSERT_NE(modes, nullptr);
    std::shared_ptr<Graphic> prototype = modes->textToolPrototype();
    ASSERT_NE(prototype, nullptr);
    const std::string kept = prototype->notesString();
    // The notes serve as a mark. The insertion replaces the text, so the text could not show where
    // the new graphic came from, but notes that were copied along do.
    prototype->setNotesString("from the text tool", nullptr);

    ASSERT_TRUE(insertItem(tagNeedingGraphic(false))->performAction());
    auto& selected = viewModel()->currentSelection()->selectedGraphics();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_NE(selected.front(), prototype) << "a copy is inserted";
    EXPECT_EQ(selected.front()->notesString(), "from the text tool");
    prototype->setNotesString(kept, nullptr);
}

TEST_F(TextTagTest, TheCanvasMakesALayerWhenNoneTakesGraphics) {
    ZDLayer* only = canvas->layers().front().get();
    // Locking the canvas's one layer leaves no layer that can take the graphic, which forces the
    // insertion to make one.
    only->setIsLocked(true, nullptr);
    const std::size_t layersBefore = canvas->layers().size();
    ASSERT_TRUE(insertItem(tagNeedingGraphic(false))->performAction());
    ASSERT_EQ(canvas->layers().size(), layersBefore + 1);
    ZDLayer* active = canvas->activeLayer();
    ASSERT_NE(active, only);
    EXPECT_EQ(active->graphics().size(), 1u);
    EXPECT_TRUE(only->graphics().empty());
    // Layer and graphic must belong to the same step: one undo takes both away, and no empty layer
    // stays behind.
    undoSteps().undo();
    EXPECT_EQ(canvas->layers().size(), layersBefore) << "the new layer goes with the graphic";
}

TEST_F(TextTagTest, ItemsAreEnabledOnlyWithATarget) {
    auto box = canvashost::addBox(canvas, 20, 20, "Text");
    const TextTagDefinition plain = tagNeedingGraphic(false);
    const TextTagDefinition ofGraphic = tagNeedingGraphic(true);

    // The canvas view: tags that need no graphic of their own.
    EXPECT_TRUE(kit::Menu::validateItem(*insertItem(plain)));
    // The same kind of item is accepted further down, once the editor is open. The answer depends
    // on the responder that would take the tag, not on the tag alone.
    EXPECT_FALSE(kit::Menu::validateItem(*insertItem(ofGraphic))) << "a new graphic's own tag has no graphic yet";
    EXPECT_FALSE(kit::Menu::validateItem(*insertItem(std::nullopt))) << "no tag";
    gv->setPresentationMode(true);
    EXPECT_FALSE(kit::Menu::validateItem(*insertItem(plain))) << "presenting";
    // Presentation mode has to be off again before the editor part, or a refusal there could come
    // from the mode.
    gv->setPresentationMode(false);

    // The editor: any tag that applies to the edited graphic.
    ASSERT_NE(gv->startEditingText(box->textArea()), nullptr);
    EXPECT_TRUE(kit::Menu::validateItem(*insertItem(ofGraphic)));
    EXPECT_TRUE(kit::Menu::validateItem(*insertItem(plain)));
    EXPECT_FALSE(kit::Menu::validateItem(*insertItem(std::nullopt)));
    gv->endEditing();

    // Nothing takes the command when the canvas is not in the responder chain.
    window()->makeFirstResponder(nullptr);
    auto item = insertItem(plain);
    EXPECT_FALSE(kit::Menu::validateItem(*item));
    const std::size_t graphicsBefore = canvas->graphics().size();
    // With no taker the action reports false and changes nothing, so a caller can tell that the
    // command went nowhere.
    EXPECT_FALSE(item->performAction());
    EXPECT_EQ(canvas->graphics().size(), graphicsBefore);
}

TEST_F(TextTagTest, AReadOnlyDocumentTakesNoTag) {
    openWindow(true);
    ASSERT_TRUE(viewModel()->isReadOnly());
    auto item = insertItem(tagNeedingGraphic(false));
    EXPECT_FALSE(kit::Menu::validateItem(*item));
    const std::size_t before = canvas->graphics().size();
    // The direct call goes past the menu's check, so the method itself has to refuse a read-only
    // document.
    gv->insertTextTag(item.get());  // sent without validation, as a script could
    EXPECT_EQ(canvas->graphics().size(), before);
}

}  // namespace
