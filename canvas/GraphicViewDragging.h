#pragma once
// GraphicViewDragging: what a canvas view keeps while things are dragged over
// it, while it drags graphics out, and between copies and pastes. The view
// owns one (GraphicView::dragging()); the view's own files and the
// pasteboard commands use it, and kit reaches it through the view's
// drag-destination methods, which hand each drag to the installed drop
// handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "kit/DragAndDrop.h"

class Graphic;
class GraphicView;
class ZDGuideCache;
class ZDLayer;
namespace draw {
class Image;
}
namespace kit {
struct Event;
}

class GraphicViewDragging {
public:
    explicit GraphicViewDragging(GraphicView& view);
    ~GraphicViewDragging();
    GraphicViewDragging(const GraphicViewDragging&) = delete;
    GraphicViewDragging& operator=(const GraphicViewDragging&) = delete;

    // ---- drag and drop
    // What canvas views do with drags over them; installed at start-up (the
    // pasteboard commands). Without one a view takes no drops.
    class DropHandler {
    public:
        virtual ~DropHandler() = default;
        virtual kit::DragOperation draggingEntered(GraphicView& view, kit::DraggingInfo& info) = 0;
        virtual kit::DragOperation draggingUpdated(GraphicView& view, kit::DraggingInfo& info) = 0;
        virtual void draggingExited(GraphicView& view, kit::DraggingInfo* info) = 0;
        virtual bool performDragOperation(GraphicView& view, kit::DraggingInfo& info) = 0;
        virtual void concludeDragOperation(GraphicView& view, kit::DraggingInfo* info) = 0;
    };
    static void setDropHandler(std::shared_ptr<DropHandler> handler);
    // The installed handler (none before start-up installed one).
    static std::shared_ptr<DropHandler> dropHandler();
    // The graphic a colour, file or link dropped now would go to (none while
    // no drag is over the view); also the graphic a tool's hover highlight
    // outlines.
    const std::shared_ptr<Graphic>& dropTargetGraphic() const { return dropTarget_; }
    void setDropTargetGraphic(std::shared_ptr<Graphic> graphic);
    // The same with the target highlight mode (what a colour would change),
    // shown by the overlay as the target's outline.
    void setDropTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode);
    // The same at a canvas point: with the stroke-segment mode the overlay
    // outlines the segment of the graphic's outline there
    // (GraphicViewTargetSegment.cpp; empty when none).
    void setDropTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode, draw::Point at);
    // A tool's hover highlight: the graphic under the pointer outlined by the
    // overlay as a drop target is (highlightMode: ZDTargetHighlight bits);
    // none clears it.
    void setHoverTargetGraphic(std::shared_ptr<Graphic> graphic, std::uint64_t highlightMode);
    const draw::BezierPath& targetSegmentPath() const { return targetSegmentPath_; }
    // What the view shows while native graphics are dragged over it: the
    // graphics read from the drag (once per entry, on no canvas), the guide
    // cache (made once per entry), and where they would land with their
    // picture, drawn by the overlay. Kept by the drop handler.
    struct DropFeedback {
        std::vector<std::shared_ptr<Graphic>> temporaryGraphics;
        std::shared_ptr<ZDGuideCache> guideCache;
        draw::Rect rect;  // canvas coordinates
        std::shared_ptr<const draw::Image> image;
        bool shown = false;
        // Made when the drag enters: what it carries, and the dragged
        // graphics' bounds (integral drawing, model, drawing without shadow).
        std::optional<std::string> pasteboardType, operationType;
        draw::Rect integralBounds, graphicsBounds, drawingBounds;
    };
    DropFeedback& dropFeedback() { return dropFeedback_; }
    bool isPreparedToDropGraphics() const { return dropFeedback_.shown; }

    // ---- dragging out (GraphicViewDragOut.cpp)
    // The data (type, bytes) a drag of the graphics carries; installed at start-up.
    using DragDataWriter = std::function<std::vector<std::pair<std::string, std::string>>(
        GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics)>;
    static void setDragDataWriter(DragDataWriter writer);
    // The data a drag of the graphics would carry (none before start-up installed the writer).
    std::vector<std::pair<std::string, std::string>> dragDataForGraphics(
        const std::vector<std::shared_ptr<Graphic>>& graphics);
    // The half-transparent picture of dragged graphics; installed at start-up.
    using DragImageRenderer = std::function<std::shared_ptr<const draw::Image>(
        GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics)>;
    static DragImageRenderer& dragImageRenderer();
    // Starts dragging the selected graphics with the event that began it (a
    // mouse-down or mouse-dragged event): the mouse tracking calls it when the
    // pointer leaves the window, or on an Option-drag. False when there is
    // nothing to drag. The graphics stay in place; a drop makes copies.
    bool beginDraggingSelection(const kit::Event& event);
    // The same for the given graphics (in the order given).
    bool beginDraggingGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, const kit::Event& event);
    // An Option-press on a graphic (GraphicViewDragOutPress.cpp): waits up to
    // a second for the drag to begin (false on a release or when none comes),
    // then drags the graphics with their lines' labels, in canvas order,
    // without the locked ones.
    bool dragGraphicsOut(const std::vector<std::shared_ptr<Graphic>>& graphics, const kit::Event& event);
    // The graphics of the drag this view started, while it lasts.
    const std::vector<std::shared_ptr<Graphic>>& draggingGraphics() const { return draggingGraphics_; }

    // ---- paste, copy and duplicate state (kept for the pasteboard commands)
    struct PasteState {
        long pasteboardChangeCount = -1;         // of the pasteboard at the last copy or paste
        draw::Point lastPasteLocation;           // origin of the last pasted or copied graphics
        const ZDLayer* layerOfLastCopy = nullptr; // compared only, never followed
        long pasteCascadeNumber = 0;             // pastes of the current contents (1 right after a copy)
        draw::Point pasteCascadeDelta;
        bool maybeUseLastMouseClickForPaste = false;
        draw::Point lastMouseClickLocation;
        bool pasteImagesAsAliases = false;
        draw::Point duplicateCascadeDelta;
        unsigned long duplicateChangeCount = 0;  // Duplicates in the current row
        bool doNotResetDuplicateCounter = false;
    };
    PasteState& pasteState() { return pasteState_; }
    // A new row of Duplicates: one grid spacing down and right.
    void resetDuplicateCascade();
    // Where a paste may centre next (a click on the canvas or for its context menu).
    void saveMouseClickPoint(draw::Point point);

private:
    std::shared_ptr<const draw::Image> dragImageForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

    GraphicView& view_;
    PasteState pasteState_;
    std::shared_ptr<Graphic> dropTarget_;
    std::size_t targetSegment_ = 0;
    draw::BezierPath targetSegmentPath_;
    DropFeedback dropFeedback_;
    std::vector<std::shared_ptr<Graphic>> draggingGraphics_;
};
