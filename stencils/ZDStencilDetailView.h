#pragma once
// ZDStencilDetailView: draws the rows of a ZDStencilDetailController (a
// flipped view, as tall as its rows, inside the pane's scroll view) and
// handles the pane's input: a click selects a graphic (a cell of a grid row,
// a list row, a shape of a palette), the arrow keys move the selection,
// dragging a graphic out puts it on the drag pasteboard as graphics (a drop
// on a canvas then adds it there, and the browser adds it to Recents), and
// graphics dropped on a writable stencil are added to it and saved.
//
// ZDStencilDetailPane: the scroll view around the detail view, which keeps
// the detail view as wide as the visible area.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "kit/Accessibility.h"
#include "kit/DraggingSession.h"
#include "kit/View.h"

class Graphic;
class ZDStencilDetailController;
class ZDStencilDetailOutlineRowView;
namespace fnd {
class UndoManager;
}
namespace kit {
class Menu;
class ScrollView;
class Pasteboard;
}

class ZDStencilDetailView : public kit::View, public kit::DraggingSource, public kit::AccessibleView {
public:
    ZDStencilDetailView(const draw::Rect& frame, ZDStencilDetailController& controller);
    ~ZDStencilDetailView() override;

    ZDStencilDetailController& controller() const { return controller_; }
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void setFrame(const draw::Rect& frame) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void mouseDragged(const kit::Event& e) override;
    void mouseUp(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;
    void mouseMoved(const kit::Event& e) override;
    void viewDidMoveToWindow() override;
    void viewDidMoveToSuperview() override;
    // The stencil header drawn pinned at the top of the visible rows (its
    // row and where it is drawn), row -1 when every header is in its place.
    struct PinnedHeader {
        long row = -1;
        double y = 0;
    };
    PinnedHeader pinnedHeader() const;
    // The row under a point, the pinned header first; a point on it is
    // moved to where it would be on the header's own row.
    long rowAtPoint(draw::Point& p) const;

    // Offered every shape a click lands on before the pane's own handling
    // (the style brush, while it is the current tool, picks up its style);
    // a shape it takes is selected and neither dragged nor followed.
    using ShapeClickHandler = std::function<bool(const Graphic& shape, const kit::Event& e)>;
    static void setShapeClickHandler(ShapeClickHandler handler);

    // A double click on a palette's shape gives its fill to the graphics
    // selected in the front document (in their selection order), undoable
    // with that document's undo manager. The application says where that
    // selection is; unset, or without a document, nothing is applied.
    struct StyleTarget {
        std::vector<std::shared_ptr<Graphic>> graphics;
        fnd::UndoManager* undoManager = nullptr;
    };
    using StyleTargetProvider = std::function<StyleTarget()>;
    static void setStyleTargetProvider(StyleTargetProvider provider);
    // The double click's work: false when the shape has no fill to give or
    // nothing is selected to take it.
    static bool applyStyleOfShape(const Graphic& shape);

    // Edit > Copy: the selected graphic onto the general pasteboard.
    void copy(kit::Object* sender);
    bool validateMenuItem(kit::MenuItem& item) override;
    const kit::ActionTable& actionTable() const override;
    // The locked graphic with an action under the pointer in a palette row
    // (drawn highlighted, the pointer a hand), or null.
    const std::shared_ptr<Graphic>& linkTarget() const { return linkTarget_; }
    void updateLinkTargetAtPoint(draw::Point p);

    // The graphic last clicked in a palette row (the controller keeps grid
    // and list selections), and all the graphics selected there, in their
    // canvas's order: Shift- or Command-clicks and a rubber band over the
    // palette select several, and a drag takes them all.
    const std::shared_ptr<Graphic>& paletteSelection() const { return paletteSelection_; }
    std::vector<std::shared_ptr<Graphic>> paletteSelectedGraphics() const;
    // The rubber band being dragged over a palette row (view coordinates), or empty.
    const draw::Rect& paletteBand() const { return band_; }
    // A double click: the selected graphic's notes and custom data in the shared popover.
    void showMetadataOfSelection();
    // Where a graphic's picture lies in a view point's row, for drag images.
    draw::Rect pictureFrameOfSelection() const;
    // The drag image of a picture of the size from a square area: fitted,
    // never enlarged (300 x 100 from 60 gives 60 x 20).
    static draw::Size dragImageSize(draw::Size picture, double area);
    // The picture a grid cell shows for its graphic: the graphic rendered at
    // no more than 1:1 for a 76-point cell, or, when the graphic draws
    // nothing (empty drawing bounds), the image named "Locked".
    std::shared_ptr<const draw::Image> gridPictureForGraphic(const std::shared_ptr<Graphic>& graphic) const;
    static constexpr const char* LockedImageName = "Locked";
    static constexpr double ListPictureArea = 60;

    // Starts a drag of the selected graphic (the event: the mouse-down or a
    // drag); false when nothing is selected.
    bool dragSelectionWithEvent(const kit::Event& e);
    // Starts a drag of a header row's stencil file (for the inspector tab strip).
    bool dragStencilOfRow(long row, const kit::Event& e);
    // A drop of graphics onto the canvas of the row under a view point.
    kit::DragOperation dragOperationAtPoint(draw::Point p, kit::DraggingInfo& info) const;
    bool dropGraphicsFromPasteboard(kit::Pasteboard& pasteboard, draw::Point p);

    // The browser's actions for one stencil: the gear menu of a stencil's
    // header row (its gear button, or a right click on the row). Unset (a
    // stencil tab's pane), headers have no gear.
    void setStencilMenuProvider(std::function<std::shared_ptr<kit::Menu>(const std::string& path)> fn) {
        stencilMenu_ = std::move(fn);
    }
    // Opens a stencil in a window of its own: a double click on a canvas
    // header does, except in an inspector window.
    void setOpenStencilHandler(std::function<void(const std::string& path)> fn) { openStencil_ = std::move(fn); }
    kit::Menu* menuForEvent(const kit::Event& e) override;
    // The gear button of a stencil header row (view coordinates).
    draw::Rect headerGearFrame(long row) const;
    static constexpr double HeaderIconSize = 16;

    // Told, with the dragged pasteboard's graphics, after the pane's
    // graphics were dropped somewhere outside the stencils (a canvas).
    // Without one (a stencil tab's pane) they are added to Recents directly.
    void setDropOutsideHandler(std::function<void(kit::Pasteboard&)> fn) { droppedOutside_ = std::move(fn); }

    // Dragging source and destination.
    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override;
    void draggingSessionEnded(kit::DraggingSession&, draw::Point, kit::DragOperation operation) override;
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;

    // The stencil canvas row a drag over the pane would drop on (-1: none);
    // it and its rows draw the drop-target frame.
    long dropTargetRow() const { return dropRow_; }
    // The state of each row: separator, selection and emphasis, drop target.
    ZDStencilDetailOutlineRowView* rowViewAtRow(long row) const;
    // A row view's look changed.
    void rowViewNeedsDisplay(long row);
    // The selection is emphasized while the pane has the keyboard focus in the key window.
    bool isEmphasized() const;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Where an online result's download button lies.
    draw::Rect downloadButtonFrame(long row) const;
    // The review of a warning row's script actions: accept, remove or cancel.
    void reviewScriptActions(long row);
    // Lays the view out for the controller's rows (height, redisplay).
    void rowsDidChange();

    // For the desktop: a list of the shapes shown (a grid's cells, the list's
    // rows, a palette's shapes), each an item named by the shape's name, at
    // its place on the screen, selected as the pane's selection is; its press
    // selects it as a click does.
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::List; }
    std::vector<kit::AccessibilityElementRef> accessibilityChildElements() const override;
    kit::AccessibilityElementRef accessibilityFocusedElement() const override;
    // A shown shape: its row, its cell in a grid row (0 otherwise) and the graphic.
    struct ShownShape {
        long row = -1;
        long cell = 0;
        std::shared_ptr<Graphic> graphic;
    };
    std::vector<ShownShape> shownShapes() const;
    // Whether the shape is still shown where it was; its frame (view
    // coordinates), whether it is selected, and selecting it.
    bool isShapeShown(const ShownShape& shape) const;
    draw::Rect frameOfShape(const ShownShape& shape) const;
    // The part of the shape's frame inside its own row: a grid cell is drawn
    // a little taller than its row, which a screen reader's frame must not be.
    draw::Rect frameOfShapeInItsRow(const ShownShape& shape) const;
    bool isShapeSelected(const ShownShape& shape) const;
    bool selectShape(const ShownShape& shape);
    bool hasController() const { return !controllerAlive_.expired(); }

private:
    // The handler takes the one shape the click selected; no drag follows.
    bool offerToShapeClickHandler(const kit::Event& e);
    // The menu of the stencil of a header row, or null.
    kit::Menu* stencilMenuOfRow(long row);
    std::function<std::shared_ptr<kit::Menu>(const std::string&)> stencilMenu_;
    std::function<void(const std::string&)> openStencil_;
    std::shared_ptr<kit::Menu> shownStencilMenu_;
    void drawRow(long index, draw::Context& context);
    std::shared_ptr<Graphic> paletteGraphicAt(long row, draw::Point p) const;
    double backingScale() const;

    ZDStencilDetailController& controller_;
    std::weak_ptr<bool> controllerAlive_;
    std::shared_ptr<Graphic> paletteSelection_;
    std::vector<std::shared_ptr<Graphic>> paletteSelected_;
    // A plain click on a member of a multiple selection selects it alone
    // when the mouse goes up without a drag.
    bool selectAloneOnUp_ = false;
    long bandRow_ = -1;
    draw::Rect band_;
    std::vector<std::shared_ptr<Graphic>> bandBase_;
    void clearPaletteSelection();
    void setPaletteSelection(long row, std::vector<std::shared_ptr<Graphic>> graphics, std::shared_ptr<Graphic> clicked);
    void updateBand(draw::Point p);
    std::shared_ptr<Graphic> linkTarget_;
    long paletteRow_ = -1;
    draw::Point downPoint_;
    bool mayDrag_ = false;
    long dragStencilRow_ = -1;
    long dropRow_ = -1;
    // Brings the row views in step with the rows, the selection and the focus.
    void updateRowViews();
    void setDropTargetRow(long row);
    std::vector<std::unique_ptr<ZDStencilDetailOutlineRowView>> rowViews_;
    bool drawing_ = false;
    fnd::ObserverToken becameKey_, resignedKey_, clipBounds_;
    PinnedHeader pinnedShown_;
    std::vector<std::pair<std::string, std::string>> draggedData_;
    std::function<void(kit::Pasteboard&)> droppedOutside_;
};

class ZDStencilDetailPane : public kit::View {
public:
    ZDStencilDetailPane(const draw::Rect& frame, ZDStencilDetailController& controller);
    ~ZDStencilDetailPane() override;
    ZDStencilDetailView& detailView() const { return *detail_; }
    kit::ScrollView& scrollView() const { return *scroll_; }
    void resizeSubviewsWithOldSize(draw::Size oldSize) override;
    // Scrolls to the top.
    void refreshView();

private:
    ZDStencilDetailController& controller_;
    std::weak_ptr<bool> controllerAlive_;
    kit::ScrollView* scroll_ = nullptr;
    ZDStencilDetailView* detail_ = nullptr;
};
