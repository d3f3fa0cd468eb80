// The Edit and Format menus while the user types in a text field of the
// document window: the text commands act on the field, the commands on the
// canvas's selection are off and leave the canvas alone, and the commands on
// the whole document are still the canvas's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDMainMenu.h"
#include "app/ZDPasteboardServices.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "canvas/GraphicView.h"
#include "kit/Application.h"
#include "kit/KeyboardTesting.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

std::shared_ptr<kit::MenuItem> itemWithAction(kit::Menu& menu, const std::string& action) {
    for (const auto& item : menu.items()) {
        if (item->action() && item->action().name() == action) return item;
        if (item->submenu())
            if (auto found = itemWithAction(*item->submenu(), action)) return found;
    }
    return nullptr;
}

void updateAll(kit::Menu& menu) {
    menu.update();
    for (const auto& item : menu.items())
        if (item->submenu()) updateAll(*item->submenu());
}

kit::Menu* submenuTitled(kit::Menu& bar, const std::string& title) {
    for (const auto& item : bar.items())
        if (item->submenu() && item->submenu()->title() == title) return item->submenu();
    return nullptr;
}

void collectActions(kit::Menu& menu, std::vector<std::string>& out) {
    for (const auto& item : menu.items()) {
        if (item->submenu()) collectActions(*item->submenu(), out);
        else if (item->action()) out.push_back(item->action().name());
    }
}

TEST(FieldEditMenuTest, TypingInAFieldKeepsTheCanvasSelectionCommandsFromTheCanvas) {
    apptest::TempHome home;
    installPasteboardServices();  // the canvas's pasteboard commands, as at start-up
    kit::Application& app = kit::Application::shared();
    DravelWindowController::registerStoryboardController();
    auto controller = ZDMakeApplicationController();
    kit::ApplicationDelegate* previous = app.delegate();
    app.setDelegate(controller.get());
    auto bar = ZDMakeMainMenu(*controller);
    app.setMainMenu(bar);
    auto& documents = *ZDDocumentController::sharedController();
    kit::Pasteboard::general().clearContents();

    controller->newDocumentFromTemplate(controller->defaultTemplateWithFallbackIfMissing(true));
    ASSERT_EQ(documents.documents().size(), 1u);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(documents.documents().back().get());
    ASSERT_TRUE(doc && doc->portfolio());
    auto* wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_TRUE(wc && wc->viewModel() && wc->window());
    std::shared_ptr<ZDModel> canvas = wc->viewModel()->currentModel();
    ASSERT_TRUE(canvas);
    const std::size_t before = canvas->graphics().size();
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 80, 50});
    canvas->addGraphic(shape, nullptr);
    kit::Window* window = wc->window();
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(wc->graphicView() && wc->graphicView()->selection());
    ASSERT_TRUE(window->makeFirstResponder(wc->graphicView()));
    wc->graphicView()->selection()->clearAndSelectGraphics({shape});

    // Graphics on the pasteboard, as after a copy on the canvas.
    auto copyItem = itemWithAction(*bar, "copy:");
    ASSERT_TRUE(copyItem);
    ASSERT_TRUE(app.sendAction(copyItem->action(), copyItem->target(), copyItem.get()));
    kit::Pasteboard::general().setString("pasted", kit::PasteboardTypeString);

    // On the canvas, the selection commands are on.
    updateAll(*submenuTitled(*bar, "Edit"));
    for (const char* action : {"duplicate:", "copyGraphicStyle:", "copyFont:", "pasteFont:", "copyAsPDF:"})
        EXPECT_TRUE(itemWithAction(*bar, action)->isEnabled()) << action << " is off on the canvas";

    // A field of the document window (a sidebar's or the inspector's) takes the typing.
    auto* field = window->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect(4, 4, 160, 22)));
    ASSERT_TRUE(window->makeFirstResponder(field));
    field->replaceEditedText("abc");
    ASSERT_TRUE(field->isEditing());

    kit::Menu* edit = submenuTitled(*bar, "Edit");
    kit::Menu* format = submenuTitled(*bar, "Format");
    ASSERT_TRUE(edit && format);
    updateAll(*edit);
    updateAll(*format);

    // The field's text commands.
    const char* const fieldCommands[] = {"cut:", "copy:", "paste:", "pasteAsPlainText:", "pasteInPlace:",
                                         "pasteAsOutline:", "delete:", "selectAll:"};
    for (const char* action : fieldCommands)
        EXPECT_EQ(app.targetForAction(kit::Selector(action)), field) << action;

    // The canvas's selection commands: off, and answered by the field.
    struct Case {
        const char* action;
        bool kept;  // kept from the canvas while the field is edited
    } cases[] = {
        {"duplicate:", true},          {"copyGraphicStyle:", true},   {"pasteGraphicStyle:", true},
        {"copyFont:", true},           {"pasteFont:", true},          {"copyAsPDF:", true},
        {"copyAsPNG:", true},          {"editCropping:", true},       {"deselectAll:", true},
        {"selectSimilar:", true},      {"selectRelated:", true},      {"selectGraphicAbove:", true},
        {"copyMagnets:", true},        {"deleteMagnets:", true},      {"bold:", true},
        {"italicize:", true},          {"underline:", true},          {"alignCenter:", true},
        {"alignMiddle:", true},        {"increaseFontSize:", true},   {"toggleHyphenation:", true},
        // The whole document's and the panels': the user chose them for the canvas.
        {"autoLayout:", false},        {"reapplyStyle:", false},      {"pickDiagramStyle:", false},
        {"showFontPanelAction:", false}, {"toggleAutostyling:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto item = itemWithAction(*bar, c.action);
        ASSERT_TRUE(item);
        kit::Responder* target = app.targetForAction(kit::Selector(c.action));
        if (c.kept) {
            EXPECT_EQ(target, field);
            EXPECT_FALSE(item->isEnabled());
        } else {
            EXPECT_NE(target, field);
        }
    }
    // Every command of the two menus is either the field's own or kept from the
    // canvas when it is one of the canvas's selection commands.
    std::vector<std::string> actions;
    collectActions(*edit, actions);
    collectActions(*format, actions);
    for (const auto& kept : ZDCanvasCommandsKeptFromTextFields())
        EXPECT_NE(std::find(actions.begin(), actions.end(), kept.name()), actions.end())
            << kept.name() << " is in neither menu";

    // Choosing them does nothing to the canvas: Duplicate adds no graphic.
    for (const char* action : {"duplicate:", "pasteFont:", "copyGraphicStyle:", "deselectAll:"}) {
        auto item = itemWithAction(*bar, action);
        app.sendAction(item->action(), item->target(), item.get());
    }
    EXPECT_EQ(canvas->graphics().size(), before + 1);
    EXPECT_EQ(wc->graphicView()->selection()->orderedSelectedGraphics().size(), 1u);

    // Select All selects the field's text, not the canvas's graphics.
    auto selectAll = itemWithAction(*bar, "selectAll:");
    ASSERT_TRUE(selectAll->isEnabled());
    app.sendAction(selectAll->action(), selectAll->target(), selectAll.get());
    EXPECT_EQ(field->selectedText(), "abc");
    EXPECT_EQ(wc->graphicView()->selection()->orderedSelectedGraphics().size(), 1u);

    // Once the canvas takes the keys again, its commands come back.
    ASSERT_TRUE(window->makeFirstResponder(wc->graphicView()));
    updateAll(*edit);
    EXPECT_NE(app.targetForAction(kit::Selector("duplicate:")), field);
    EXPECT_TRUE(itemWithAction(*bar, "duplicate:")->isEnabled());

    window->makeFirstResponder(window);
    field->removeFromSuperview();
    for (const auto& d : std::vector<std::shared_ptr<kit::Document>>(documents.documents())) d->close();
    app.setMainMenu(nullptr);
    app.setDelegate(previous);
}

}  // namespace
