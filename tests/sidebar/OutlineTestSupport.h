#pragma once
// What the Outline view's tests share: where two property lists first
// differ (for failure messages), a line joining two graphics of a canvas, and
// a driver of an Outline view's rows wherever the view stands.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/Value.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"

namespace outlinetest {

// Where two property lists first differ ("" when equal).
inline std::string firstDifference(const fnd::Value& a, const fnd::Value& b, const std::string& path = "") {
    if (a == b) return "";
    if (a.isDictionary() && b.isDictionary()) {
        for (const auto& [k, v] : a.dictionaryValue())
            if (std::string d = firstDifference(v, b[k], path + "/" + k); !d.empty()) return d;
        for (const auto& [k, v] : b.dictionaryValue())
            if (!a.contains(k)) return path + "/" + k + ": only on the right";
    }
    if (a.isArray() && b.isArray() && a.size() == b.size())
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::string d = firstDifference(a[i], b[i], path + "[" + std::to_string(i) + "]"); !d.empty()) return d;
    return path + ": " + a.debugDescription().substr(0, 200) + " vs " + b.debugDescription().substr(0, 200);
}

// A line on the canvas from tail's centre to head's, attached at both ends.
inline void join(ZDModel* m, Graphic* tail, Graphic* head) {
    auto line = LineGraphic::lineWithPoints({tail->center(), head->center()});
    m->addGraphic(line, nullptr);
    line->setTail(tail, nullptr);
    line->setHead(head, nullptr);
}

// The text of a shape ("" for anything else).
inline std::string textOf(const Graphic* g) {
    auto* s = dynamic_cast<const ShapedGraphic*>(g);
    return s && s->textArea() ? s->textArea()->string() : std::string();
}

// Reads and drives the rows of a canvas sidebar's Outline view: what they
// show, selecting and dragging them, and one command's undo and redo on the
// document.
class OutlineDriver {
public:
    virtual ~OutlineDriver() = default;

    // What the rows stand in, as the test has them now.
    virtual ZDCanvasOutlineView* outlineView() = 0;
    virtual ZDCanvasController* outlineSidebar() = 0;
    virtual ZDPortfolio& outlinePortfolio() = 0;
    virtual fnd::UndoManager* outlineUndoManager() = 0;
    virtual kit::Window* outlineWindow() = 0;

    // Loads the outliner import plug-in of this build.
    static bool loadOutlinerPlugin() {
        const auto plugin = std::filesystem::path(ZD_BINARY_DIR) / "app" / "plug-ins" / "TessaryImport.zdplugin";
        return fnd::Bundle::bundleWithPath(plugin.lexically_normal().string()) != nullptr;
    }
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    void expandAll() {
        for (ZDModel* canvas : outlineView()->canvases()) ::expandItemAndChildren(*outlineView(), canvas);
    }
    // The outline the rows show: "Canvas 1(R1(A(B C)) R2)".
    std::string rows(kit::OutlineItem item = nullptr) {
        std::string out;
        for (kit::OutlineItem child : outlineView()->childrenOfItem(item)) {
            if (!out.empty()) out += " ";
            switch (outlineView()->kindOfItem(child)) {
            case ZDSidebarItemKind::Canvas: out += kit::itemAs<ZDModel>(child)->sheetTitle(); break;
            case ZDSidebarItemKind::Topic: out += textOf(outlineView()->graphicOfItem(child)); break;
            case ZDSidebarItemKind::Placeholder: out += "-"; break;
            default: out += "?"; break;
            }
            if (outlineView()->kindOfItem(child) != ZDSidebarItemKind::Placeholder && !outlineView()->childrenOfItem(child).empty()) {
                out += '(';
                out += rows(child);
                out += ')';
            }
        }
        return out;
    }
    ZDOutlineNode* topic(const std::shared_ptr<Graphic>& g) {
        auto nodes = outlineSidebar()->outliningLogicProvider().nodesFor({g.get()});
        return nodes.empty() ? nullptr : nodes.front();
    }
    void selectRows(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        std::vector<kit::OutlineItem> items;
        expandAll();
        for (auto& g : graphics) {
            const long n = outlineView()->numberOfRows();
            for (long row = 0; row < n; ++row)
                if (outlineView()->kindOfItem(outlineView()->itemAtRow(row)) == ZDSidebarItemKind::Topic &&
                    outlineView()->graphicOfItem(outlineView()->itemAtRow(row)) == g.get())
                    items.push_back(outlineView()->itemAtRow(row));
        }
        ASSERT_EQ(items.size(), graphics.size());
        ::setSelectedItems(*outlineView(), items);
    }
    // The document's property list; which canvas is current is left out (a
    // drop makes its target's canvas current, as navigation, not recorded).
    fnd::Value plist() {
        fnd::Value v = outlinePortfolio().propertyListRepresentation();
        if (v.isDictionary()) v.remove("ActiveSheet");
        return v;
    }
    // Runs the command, then checks that one undo gives the document back and one redo the result.
    void doUndoRedo(const std::function<void()>& command, const char* undoName = nullptr) {
        const fnd::Value before = plist();
        command();
        turn();
        const fnd::Value after = plist();
        EXPECT_FALSE(after == before);
        if (undoName) {
            EXPECT_EQ(outlineUndoManager()->undoActionName(), undoName);
        }
        outlineUndoManager()->undo();
        turn();
        EXPECT_EQ(firstDifference(plist(), before), "");
        EXPECT_FALSE(outlineUndoManager()->canUndo());
        outlineUndoManager()->redo();
        turn();
        EXPECT_EQ(firstDifference(plist(), after), "");
        turn();
    }
    kit::OutlineItem rowOf(const std::shared_ptr<Graphic>& g) {
        expandAll();
        for (long row = 0; row < outlineView()->numberOfRows(); ++row)
            if (outlineView()->kindOfItem(outlineView()->itemAtRow(row)) == ZDSidebarItemKind::Topic &&
                outlineView()->graphicOfItem(outlineView()->itemAtRow(row)) == g.get())
                return outlineView()->itemAtRow(row);
        return nullptr;
    }
    // Drags the topics' rows onto the item's row (its middle: onto it).
    kit::DragOperation drop(const std::vector<std::shared_ptr<Graphic>>& topics, kit::OutlineItem onto,
                            kit::DragOperation mask = kit::DragOperationEvery) {
        outlineWindow()->display();
        std::vector<kit::OutlineItem> items;
        for (auto& g : topics) items.push_back(rowOf(g));
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        EXPECT_TRUE(outlineSidebar()->writeItems(items, pb));
        const draw::Rect r = outlineView()->rectOfRow(outlineView()->rowForItem(onto));
        const draw::Point at = outlineView()->convertPointToView({r.midX(), r.origin.y + r.size.height * 0.5}, nullptr);
        const auto op = kit::testing::simulateDrop(*outlineWindow(), at, pb, mask);
        turn();
        return op;
    }
    kit::Event key(const std::string& characters, unsigned modifiers = 0) {
        return kit::Event::key(kit::EventType::KeyDown, characters, characters, modifiers);
    }
};

}  // namespace outlinetest
