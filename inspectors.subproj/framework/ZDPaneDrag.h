#pragma once
// ZDPaneDrag: a pane dragged by its header in kit's in-program drag
// session. Released over a group's panes it goes in where it is dropped (in
// its own group: a new place); over a tab button it goes to the end of that
// tab's group (the stencils tab refuses), beside the buttons into a new tab
// (a tab left without panes goes); over the ruler bar a copy joins
// the bar's group (panes with a ruler layout only); let go where nothing of
// the inspectors is (over no window, or over a document window) it is torn
// off into a new floating window there; a pane of the ruler bar let go there
// leaves the bar. Escape and a drop the inspectors refuse put it back. In
// the ruler bar a pane's place follows the pointer across the bar. Over its own group its place (the
// gap it leaves) follows the pointer as it goes; over another group that
// takes it, a line shows where it would go in. While it is dragged its view is
// hidden in its group, its place kept, and the strips it is dragged from or
// over are in drag mode (a one-tab floating strip shows its tab buttons).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/InProgramDrag.h"

class ZDDisclosableInspector;
class ZDContainingInspector;
class ZDContainingInspectorView;
class ZDTabbedInspector;
class ZIInspector;
class ZIMatrix;

class ZDPaneDrag : public kit::InProgramDragDestination {
public:
    explicit ZDPaneDrag(ZDDisclosableInspector& pane);
    ~ZDPaneDrag() override;
    // Tracks from the header's mouse-down (after waitForDrag said it is a drag);
    // press: where it was pressed, in its window's coordinates (the header's
    // middle when not given). A half-transparent picture of the pane follows
    // the pointer, held where it was pressed.
    kit::InProgramDragOutcome run(std::optional<draw::Point> press = std::nullopt);

    void dragMoved(kit::Window* window, draw::Point windowPoint) override;
    bool dropAt(kit::Window& window, draw::Point windowPoint) override;

    // Drops the pane into group before the pane at index (the end when past it).
    // viaTabButton: dropped on the group's tab button, the one way between
    // two groups of the sidebar.
    bool dropIntoGroup(ZDContainingInspector& group, std::size_t index, bool viaTabButton = false);
    // Beside a strip's tab buttons: the pane goes into a new tab, selected.
    bool dropIntoNewTab(ZDTabbedInspector& tabs);
    // Tears the pane off into a new floating window whose top left is at the screen point.
    bool tearOff(draw::Point screenPoint);

private:
    void putBack();
    bool removeFromRulerBar();
    // The tab a drop left without panes goes when the session has ended
    // (select: another strip shows its first tab).
    static void removeEmptiedTabLater(ZDTabbedInspector* strip, const std::string& tab, const std::string& select);
    // Drag mode on for a strip the pane is dragged from or over; all off at the end.
    void enterDragMode(ZDTabbedInspector* strip);
    void leaveDragMode();

    std::shared_ptr<ZIInspector> paneRef_;
    ZDDisclosableInspector& pane_;
    ZDContainingInspector* source_;
    ZDContainingInspector* target_ = nullptr;
    std::vector<ZDTabbedInspector*> dragStrips_;
    ZIMatrix* targetButtons_ = nullptr;  // the tab buttons showing the drop target
    void setDropTarget(ZIMatrix* buttons, int column);
    // Over its own group the pane's place follows the pointer: it moves past
    // a neighbour once the pointer passes that neighbour's middle.
    void reorderInSource(draw::Point groupPoint);
    // The insertion line in one group view at a time (none for null).
    void setInsertionMark(ZDContainingInspectorView* view, double y);
    ZDContainingInspectorView* markedView_ = nullptr;
    std::size_t originalIndex_ = 0;  // the pane's place when the drag began
    bool releasedOverInspectors_ = false;  // let go over a tab strip or a group
    // Whether a vertical group other than the pane's own would take it.
    bool groupAccepts(const ZDContainingInspector& group) const;
};
