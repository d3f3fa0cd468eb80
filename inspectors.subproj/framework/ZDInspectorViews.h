#pragma once
// The views of panes and groups:
// - ZDDisclosableView: a pane's view: the 32-point header (disclosure
//   triangle, title, drag handle) over the pane's body; the separator line
//   above it shows for every pane but a vertical group's first. The header's
//   left 60 points open and close the pane (on the release, however far the
//   pointer went); its right 60 points, the drag handle, drag it once the
//   pointer has gone more than 5 points (a click there does nothing); a
//   press elsewhere in the pane does nothing. In the ruler bar a pane has no
//   header: the 20 points at its left edge are its grip, which drags it, and
//   every pane but the leftmost draws a divider line at its left edge.
// - ZDDisclosureTriangle: the header's triangle, pointing down when open.
// - ZDContainingInspectorView: a group's view, holding its panes' views.

#include <functional>
#include <memory>

#include "draw/Geometry.h"
#include "kit/Control.h"
#include "kit/View.h"

class ZDDisclosableInspector;
class ZDContainingInspector;

class ZDDisclosureTriangle : public kit::Control {
public:
    explicit ZDDisclosureTriangle(const draw::Rect& frame);
    bool isOpen() const { return open_; }
    void setOpen(bool on);
    // Called on a click with its modifiers.
    std::function<void(unsigned modifiers)> onClick;
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    // Screen readers see a disclosure triangle named by its pane's title,
    // expanded while the pane is open; pressing it clicks it.
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;
    void accessibilityState(kit::AccessibilityState& state) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

private:
    bool open_ = true;
};

class ZDDisclosableView : public kit::View {
public:
    explicit ZDDisclosableView(const draw::Rect& frame);
    ~ZDDisclosableView() override;
    bool isFlipped() const override { return true; }

    ZDDisclosableInspector* disclosableInspector() const { return pane_; }
    void setDisclosableInspector(ZDDisclosableInspector* pane) { pane_ = pane; }
    // The size the view takes when open (header and body).
    draw::Size expandedSize() const { return expandedSize_; }
    void setExpandedSize(draw::Size s) { expandedSize_ = s; }

    ZDDisclosureTriangle* disclosureTriangle() const { return triangle_; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    bool showsSeparator() const { return separator_; }
    void setShowsSeparator(bool on);
    // Set while the header is pressed: the triangle is disabled meanwhile.
    bool activeHit() const { return activeHit_; }
    void setActiveHit(bool on);
    // A pane of the ruler bar shows its body alone: no header, no triangle,
    // no title, and a press in it never opens or closes the pane.
    bool hasHeader() const { return hasHeader_; }
    void setHasHeader(bool on);

    // A header is pressed or dragged at once, in an inactive window too.
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    static constexpr double HeaderAreaWidth = 60;   // the disclosure and the drag area
    static constexpr double DragDistance = 5;       // a move past this drags from the drag area
    static constexpr double RulerGripWidth = 20;    // a ruler-bar pane's grip
    static constexpr double PeekTime = 0.2;         // how long a press waits for its first move
    static constexpr double DragHandleWidth = 12;
    void mouseDown(const kit::Event& e) override;
    void mouseUp(const kit::Event& e) override;
    // The header's context menu: what Option- and Shift-clicks on it do,
    // for desktops whose window manager takes Alt-clicks.
    kit::Menu* menuForEvent(const kit::Event& e) override;
    void showOnlyThisPane(kit::Object* sender);
    void expandAllPanes(kit::Object* sender);
    void collapseAllPanes(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Screen readers see the pane as a group named by its title.
    kit::AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;

private:
    // The press gestures; false when the window gave no event to track.
    bool trackDisclosureArea(const kit::Event& press);
    bool trackDragArea(const kit::Event& press);
    void drawDragHandle(draw::Context& context);

    ZDDisclosableInspector* pane_ = nullptr;
    ZDDisclosureTriangle* triangle_ = nullptr;
    std::shared_ptr<kit::Menu> menu_;
    std::string title_;  // drawn in the header, so that a press on it reaches the header
    draw::Size expandedSize_{296, 32};
    bool separator_ = false;
    bool activeHit_ = false;
    bool hasHeader_ = true;
};

class ZDContainingInspectorView : public kit::View {
public:
    explicit ZDContainingInspectorView(const draw::Rect& frame) : kit::View(frame) {}
    ~ZDContainingInspectorView() override;
    bool isFlipped() const override { return true; }
    // In the ruler bar, a new width shows the panes that now fit and hides
    // those that no longer do.
    void setFrame(const draw::Rect& frame) override;
    ZDContainingInspector* containingInspector() const { return group_; }
    void setContainingInspector(ZDContainingInspector* g) { group_ = g; }
    // The pane view being dragged: hidden, its place kept.
    kit::View* draggedInspectorView() const { return dragged_; }
    void setDraggedInspectorView(kit::View* v) { dragged_ = v; }
    // Drags a pane view of this group once the press becomes a drag (any
    // move; a release first does nothing).
    void dragInspectorView(ZDDisclosableView& paneView, const kit::Event& press);
    // Where a dragged pane would go: a line across the group at y (in the
    // group's flipped coordinates) over the panes; none for a negative y.
    void setInsertionLine(double y);
    double insertionLine() const { return insertionY_; }
    // The view drawing that line (laid out by no stacking).
    kit::View* insertionMark() const { return mark_; }

private:
    ZDContainingInspector* group_ = nullptr;
    kit::View* dragged_ = nullptr;
    kit::View* mark_ = nullptr;
    double insertionY_ = -1;
};

// The insertion line's view: a thin bar in the accent colour.
class ZDInsertionMarkView : public kit::View {
public:
    static constexpr double Thickness = 2;
    using kit::View::View;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
};
