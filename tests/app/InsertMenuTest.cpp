// The Insert menu offers the model's text tags, and its items reach the
// first responder with the tag as their represented object.

#include <gtest/gtest.h>

#include "DravelShapes/TextTag.h"
#include "DravelShapes/TextTagCatalog.h"
#include "app/DravelAppDelegate.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

// Checks the Insert menu from both ends. This view stands in for a text editor: as first responder
// it receives insertTextTag: through its action table and notes the tag string carried by the
// sending item. The first test builds the menu directly and performs its items against the view;
// the second lets the application delegate build it during launch and checks items and separators.
class TextEditorView : public kit::View {
public:
    using kit::View::View;
    std::vector<std::string> inserted;
    // Lets makeFirstResponder succeed, so that the menu's actions reach this view.
    bool acceptsFirstResponder() const override { return true; }
    const kit::ActionTable& actionTable() const override {
        // Built once on first use and chained to the base class's table, so the actions of
        // kit::View still work.
        static const kit::ActionTable table =
            kit::ActionTable::of<TextEditorView>(kit::View::actionTable(), {{"insertTextTag:", &TextEditorView::insertTextTag}});
        return table;
    }
    void insertTextTag(kit::Object* sender) {
        auto* item = dynamic_cast<kit::MenuItem*>(sender);
        // The pointer form of any_cast gives null for a value of another type instead of throwing.
        // A wrong sender or object is then noted as "?", which makes the comparison in the test
        // fail.
        const auto* tag = item ? std::any_cast<TextTagDefinition>(&item->representedObject()) : nullptr;
        inserted.push_back(tag ? tag->tagString() : "?");
    }
};

TEST(InsertMenu, ItemsSendTheirTagToTheFirstResponder) {
    kit::Window window(draw::Rect(0, 0, 300, 200));
    auto* editor = window.contentView()->addSubview(std::make_unique<TextEditorView>(draw::Rect(0, 0, 100, 100)));
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(window.makeFirstResponder(editor));

    kit::Menu menu("Insert");
    const auto tags = TextTagDefinition::allTextTags();
    DravelAppDelegate::setupInsertMenu(menu, tags);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        if (menu.items()[i]->isSeparatorItem()) continue;
        menu.performActionForItemAt(i);
        // The expected tag is worked out from the visible title, independently of the represented
        // object, so a title paired with the wrong tag shows up.
        expected.push_back(TextTag::tagString(menu.items()[i]->title()));
    }
    EXPECT_EQ(editor->inserted, expected);
    // Two empty lists would also be equal; the count ties the result to the model's tags.
    EXPECT_EQ(editor->inserted.size(), tags.size());
    window.orderOut();
}

TEST(InsertMenu, TheLaunchListsTheModelsTagsInGroups) {
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");
    // Fills the submenu, so it has to run before the menu is read.
    controller.applicationWillFinishLaunching(kit::Application::shared());
    const kit::Menu& menu = *controller.insertTagSubmenu();
    std::size_t items = 0, separators = 0;
    // The conditional yields one of the two counters itself, and the increment applies to the one
    // chosen.
    for (const auto& item : menu.items()) (item->isSeparatorItem() ? separators : items)++;
    EXPECT_EQ(items, TextTagDefinition::allTextTags().size());
    EXPECT_EQ(separators, 3u);  // canvas, file, date and time, the graphic itself
    EXPECT_EQ(menu.items().front()->title(), "Canvas Title");
    controller.setIsFinishingLaunch(false);
}

}  // namespace
