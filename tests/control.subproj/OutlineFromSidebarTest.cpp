// The outline commands (Format > Outline) sent from the menu while the
// sidebar's outline has the keyboard focus: they reach the window's outline
// editing through the responder chain, are enabled only with a topic
// selected, and each is one undo step.

#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class OutlineFromSidebarTest : public ControlTest {
protected:
    // R -> A and R -> B on the first canvas; the sidebar's outline focused.
    DravelWindowController* openOutline() {
        DravelWindowController* wc = open(1);
        m = doc->canvas(0);
        r = addBox(m, 100, 0, "R");
        a = addBox(m, 0, 100, "A");
        b = addBox(m, 200, 100, "B");
        for (const auto& child : {a, b}) {
            auto line = LineGraphic::lineWithPoints({r->center(), child->center()});
            m->addGraphic(line, nullptr);
            line->setTail(r.get(), nullptr);
            line->setHead(child.get(), nullptr);
        }
        doc->undoManager()->removeAllActions();
        wc->window()->makeKeyAndOrderFront(nullptr);
        wc->canvasController()->canvasOutlineView()->forceFirstResponder();
        return wc;
    }
    std::string outline() {
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(m->graphics(), *m, true));
        return describe(*root);
    }
    static std::string describe(const ZDOutlineNode& n) {
        std::string s = "root";
        if (n.graphic()) {
            const TextArea* t = ZDOutlineEditing::firstTextAreaWithContents(*n.graphic());
            s = t ? t->string() : "?";
        }
        if (n.children().empty()) return s;
        s += "(";
        for (std::size_t i = 0; i < n.children().size(); ++i) {
            if (i) s += " ";
            s += describe(*n.children()[i]);
        }
        return s + ")";
    }
    // As the menu does: the item's target from the focused view's chain, validated, then sent.
    bool send(const char* action) {
        kit::MenuItem item("item", action);
        kit::Responder* target = app->targetForAction(kit::Selector(action), nullptr, &item);
        if (!target || !target->validateMenuItem(item)) return false;
        return app->sendAction(kit::Selector(action), target, &item);
    }
    ZDModel* m = nullptr;
    std::shared_ptr<Graphic> r, a, b;
};

TEST_F(OutlineFromSidebarTest, EachOutlineCommandActsFromTheSidebarAsFromTheWindowInOneStep) {
    struct Case {
        const char* action;
        char selected;  // 'a' or 'b'

    };
    const Case cases[] = {
        {"addSpouse:", 'a'}, {"addAunt:", 'a'}, {"indentItem:", 'b'},
        {"addChild:", 'a'}, {"addSibling:", 'a'}, {"addParent:", 'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // What the window's own command makes of it.
        DravelWindowController* wc = openOutline();
        const std::string before = outline();
        wc->setSelection({c.selected == 'a' ? a : b});
        kit::MenuItem item("item", c.action);
        wc->perform(kit::Selector(c.action), &item);
        const std::string expected = outline();
        ASSERT_NE(expected, before);
        doc->close();
        doc.reset();

        wc = openOutline();
        ASSERT_NE(dynamic_cast<ZDCanvasOutlineView*>(wc->window()->firstResponder()), nullptr);
        wc->setSelection({c.selected == 'a' ? a : b});
        EXPECT_TRUE(send(c.action));
        doc->undoManager()->endAutomaticGroupIfOpen();
        EXPECT_EQ(outline(), expected);
        ASSERT_TRUE(doc->undoManager()->canUndo());
        doc->undoManager()->undo();
        EXPECT_EQ(outline(), before);
        EXPECT_FALSE(doc->undoManager()->canUndo());
        // Nothing selected: not enabled, nothing sent.
        wc->setSelection({});
        EXPECT_FALSE(send(c.action));
        doc->close();
        doc.reset();
    }
}

TEST_F(OutlineFromSidebarTest, OutdentFromTheSidebarPutsATopicBesideItsParent) {
    DravelWindowController* wc = openOutline();
    wc->setSelection({b});
    ASSERT_TRUE(send("indentItem:"));
    doc->undoManager()->endAutomaticGroupIfOpen();
    const std::string indented = outline();
    ASSERT_NE(indented, "root(R(A B))");
    ASSERT_TRUE(send("outdentItem:"));
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(outline(), "root(R(A B))");
}

}  // namespace
