#pragma once
// Drops onto a canvas sidebar's rows for the providers' tests: rows written
// from one sidebar and dropped on another (or the same), the document's
// property list, and the check that a drop was one undo step.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "kit/DraggingSession.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"

namespace sidebardrop {

// A drag of a pasteboard from a source view, as a drop is handed it.
class FakeDrag : public kit::DraggingInfo {
public:
    FakeDrag(kit::Pasteboard& pb, kit::DragOperation mask, kit::View* source) : pb_(pb), mask_(mask), source_(source) {}
    draw::Point draggingLocation() const override { return {}; }
    kit::Pasteboard* draggingPasteboard() const override { return &pb_; }
    kit::DragOperation draggingSourceOperationMask() const override { return mask_; }
    kit::View* draggingSource() const override { return source_; }

private:
    kit::Pasteboard& pb_;
    kit::DragOperation mask_;
    kit::View* source_;
};

// A provider that answers nothing of its own.
class DefaultProvider : public SidebarLogicProvider {
public:
    using SidebarLogicProvider::SidebarLogicProvider;
    long numberOfChildrenOfItem(ZDCanvasOutlineView&, kit::OutlineItem) override { return 0; }
    std::string description() const override { return "DefaultProvider"; }
};

// The drops and their checks; a document is anything with a portfolio and
// an undo manager.
class SidebarDrops {
public:
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    void showRows(ZDCanvasOutlineView* outline) {
        for (ZDModel* m : outline->canvases()) outline->expandItem(m);
        for (long row = 0; row < outline->numberOfRows(); ++row) outline->expandItem(outline->itemAtRow(row));
        outline->window()->display();
    }
    // Writes the rows from the source sidebar, validates the proposed drop
    // on target and, when it is taken, accepts it where it was retargeted.
    struct Result {
        kit::DragOperation op = kit::DragOperationNone;
        bool accepted = false;
        kit::OutlineItem item = nullptr;
        long index = -2;
    };
    Result drag(ZDCanvasController* from, const std::vector<kit::OutlineItem>& rows, ZDCanvasController* to,
                kit::OutlineItem item, long childIndex, kit::DragOperation mask = kit::DragOperationEvery,
                bool accept = true) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        EXPECT_TRUE(from->writeItems(rows, pb));
        return dropPasteboard(pb, from, to, item, childIndex, mask, accept);
    }
    Result dropPasteboard(kit::Pasteboard& pb, ZDCanvasController* from, ZDCanvasController* to,
                          kit::OutlineItem item, long childIndex, kit::DragOperation mask = kit::DragOperationEvery,
                          bool accept = true) {
        FakeDrag info(pb, mask, from ? from->canvasOutlineView() : nullptr);
        ZDCanvasOutlineView* target = to->canvasOutlineView();
        target->setDropItem(item, childIndex);
        Result r;
        r.op = to->validateDrop(info, item, childIndex);
        r.item = target->dropItem();
        r.index = target->dropChildIndex();
        if (r.op != kit::DragOperationNone && accept) r.accepted = to->acceptDrop(info, r.item, r.index);
        turn();
        return r;
    }
    template <class Document>
    std::vector<ZDModel*> canvasesOf(const Document& d) const {
        std::vector<ZDModel*> out;
        for (auto& m : d.portfolio.models()) out.push_back(m.get());
        return out;
    }
    std::vector<Graphic*> graphicsOf(const ZDLayer* l) const {
        std::vector<Graphic*> out;
        for (auto& g : l->graphics()) out.push_back(g.get());
        return out;
    }
    // The document's contents (which canvas is current is the window's, not undone).
    template <class Document>
    fnd::Value plist(const Document& d) const {
        fnd::Value v = d.portfolio.propertyListRepresentation();
        v.remove("ActiveSheet");
        return v;
    }
    // Undo gives back before, redo after; the drop was one step.
    template <class Document>
    void expectOneUndoStep(Document&& d, const fnd::Value& before, const char* actionName = nullptr) {
        const fnd::Value after = plist(d);
        EXPECT_NE(after, before);
        if (actionName) {
            EXPECT_EQ(d.undoManager()->undoActionName(), actionName);
        }
        d.undoManager()->undo();
        turn();
        EXPECT_EQ(plist(d), before);
        EXPECT_FALSE(d.undoManager()->canUndo());
        d.undoManager()->redo();
        turn();
        EXPECT_EQ(plist(d), after);
    }
    static std::shared_ptr<Graphic> box(ZDModel* m, ZDLayer* layer = nullptr) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        if (layer) layer->addGraphic(g, nullptr);
        else m->addGraphic(g, nullptr);
        return g;
    }
    // The guides tests' start: a vertical and two horizontal guides on a, a
    // vertical one on b.
    static void addGuides(ZDModel* a, ZDModel* b) {
        a->addVerticalGuide(std::make_shared<ZDManualGuide>(100, true), nullptr);
        a->addHorizontalGuide(std::make_shared<ZDManualGuide>(50, false), nullptr);
        a->addHorizontalGuide(std::make_shared<ZDManualGuide>(80, false), nullptr);
        b->addVerticalGuide(std::make_shared<ZDManualGuide>(10, true), nullptr);
    }
    static std::vector<kit::OutlineItem> guidesOf(ZDModel& m) {
        std::vector<kit::OutlineItem> out;
        for (ZDManualGuide* g : GuidesSidebarLogicProvider::allGuidesForModel(m)) out.push_back(g);
        return out;
    }
};

}  // namespace sidebardrop
