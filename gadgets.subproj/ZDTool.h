#pragma once
// ZDTool: one tool of a document window's tool palette. The base tool offers
// nothing to the inspectors, creates nothing and ignores the mouse.
//
// Every tool class has one object in the process (made by ZDToolManager and
// shared by every window); per-window state lives in the mode controller.
// The hot key and the inspect and temporary flags are kept on the tool and
// are therefore the same in every window.
//
// The mode controller hands the canvas view's mouse events to the current
// tool: a press runs the tool's whole gesture (mouseDown returns when the
// button is released); movements let the tool follow the pointer.
//
// A tool also answers as a drag's information, so that a tool that drops
// something (the rubber stamp) can hand itself to the canvas view's drop
// code as if it were a drag. The base answers a drag that carries nothing:
// no window, source, image or operation, the zero point, and the private
// pasteboard "DravelToolPasteboard"; its setters are not for tools (each
// records a "NOTREACHED" diagnostic and changes nothing).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Cursor.h"
#include "kit/DragAndDrop.h"

namespace draw {
class Image;
}
namespace kit {
struct Event;
class Menu;
class Window;
}
class Graphic;
class GraphicView;

class ZDTool : public kit::DraggingInfo {
public:
    // label: the tool's fixed, unlocalised name (tools are found by it).
    explicit ZDTool(std::string label) : label_(std::move(label)) {}
    virtual ~ZDTool() = default;
    ZDTool(const ZDTool&) = delete;
    ZDTool& operator=(const ZDTool&) = delete;

    // The unlocalised name ("Selection", "Browse", ...).
    const std::string& label() const { return label_; }
    // The name users see (menus, the preferences' tool table).
    virtual const std::string& localizedLabel() const { return label_; }
    // The palette button's tool tip.
    virtual std::string toolTip() const { return localizedLabel() + parentheticalHotKeyString(); }

    // ---- hot key (0: none)
    char32_t hotKey() const { return hotKey_; }
    void setHotKey(char32_t key) { hotKey_ = key; }
    // The key as text; the space bar reads "Space".
    std::string hotKeyString() const;
    // " (k)" with the hot key, empty without one.
    std::string parentheticalHotKeyString() const;

    // ---- flags
    // True for the tools that create graphics from a prototype: they inspect
    // their prototype while current.
    virtual bool isInspectable() const { return false; }
    // The tool offers its own graphics to the inspectors.
    bool isInspecting() const { return inspect_; }
    // Posts ToolPreferencesDidChangeNotification (the tool as object) on a change only.
    void setInspectTool(bool on);
    void inspectStyle() { setInspectTool(true); }
    // The tool is current only while its hot key is held.
    bool isTemporary() const { return temporary_; }
    void setIsTemporary(bool on) { temporary_ = on; }
    // The graphics an inspecting tool offers when nothing is selected.
    virtual std::vector<std::shared_ptr<Graphic>> inspectableGraphics() const { return {}; }
    // True for the selection tool (whose press the canvas view tracks itself).
    virtual bool isSelectionTool() const { return false; }
    // True for the point editor.
    virtual bool isPointsTool() const { return false; }
    // True for the pen (Bezier lines drawn click by click).
    virtual bool isPenTool() const { return false; }
    // True for the palette divider (never made current).
    virtual bool isDivider() const { return false; }
    // True for the tools that change nothing (usable on read-only documents).
    virtual bool isReadOnly() const { return false; }
    // The palette button is sticky on the first click whatever the preference.
    virtual bool alwaysSticky() const { return false; }
    // A selection made while the tool is current (and not sticky) keeps it current.
    virtual bool allowsGraphicSelectionChanges() const { return false; }
    // The palette button opens a menu the tool fills.
    virtual bool hasPopup() const { return false; }
    virtual void popupMenu(kit::Menu&) {}
    virtual bool isAllowedInPresentationMode() const { return false; }
    // Restores the tool's stored defaults.
    virtual void resetDefaults() {}
    // Whether the tool would create the graphic.
    virtual bool graphicAppliesToTool(const Graphic&) const { return false; }

    // The stem of the tool's picture names (its label unless it says otherwise).
    virtual std::string baseImageName() const { return label_; }
    // The palette pictures: the application images of that stem and
    // "Tool-Normal" / "Tool-Selected".
    virtual std::string imageName() const { return baseImageName() + "Tool-Normal"; }
    virtual std::string alternateImageName() const { return baseImageName() + "Tool-Selected"; }

    // ---- the canvas view's events
    // The pointer over the canvas view while the tool is current.
    virtual kit::Cursor cursorForGraphicView(GraphicView&) const { return kit::Cursor::arrow(); }
    // Whether the tool follows the pointer while no button is down.
    virtual bool acceptsMouseMovedEvents() const { return false; }
    // Runs the tool's gesture for a press on the view; false when the view
    // runs its own selection gesture instead (the selection tool).
    virtual bool mouseDown(const kit::Event&, GraphicView&) { return false; }
    virtual void mouseMoved(const kit::Event&, GraphicView&) {}
    virtual void mouseExited(const kit::Event&, GraphicView&) {}
    virtual void flagsChanged(const kit::Event&, GraphicView&) {}
    // The palette button clicked with Shift or Command: true when the tool
    // did a one-shot action (the selection tool then returns).
    virtual bool performToolDoubleClickActionForGraphicView(GraphicView&) { return false; }
    // The tool became current in the view's window.
    virtual void becomeActiveToolInView(GraphicView&) {}
    // The tool stops being current in the view's window.
    virtual void resignActiveToolInView(GraphicView&) {}

    // ---- as a drag's information
    static constexpr const char* DravelToolPasteboardName = "DravelToolPasteboard";
    virtual kit::Window* draggingDestinationWindow() const { return nullptr; }
    kit::DragOperation draggingSourceOperationMask() const override { return 0; }
    draw::Point draggingLocation() const override { return {0, 0}; }
    virtual draw::Point draggedImageLocation() const { return {0, 0}; }
    virtual std::shared_ptr<const draw::Image> draggedImage() const { return nullptr; }
    // The named pasteboard "DravelToolPasteboard".
    kit::Pasteboard* draggingPasteboard() const override;
    kit::View* draggingSource() const override { return nullptr; }
    long draggingSequenceNumber() const override { return 0; }
    virtual void slideDraggedImageTo(draw::Point) {}
    virtual long draggingFormation() const { return 0; }
    void setDraggingFormation(long formation);
    virtual bool animatesToDestination() const { return false; }
    void setAnimatesToDestination(bool on);
    virtual long numberOfValidItemsForDrop() const { return 0; }
    void setNumberOfValidItemsForDrop(long count);
    // A tool drags no items: nothing is enumerated, and there is no spring
    // loading to reset.
    void enumerateDraggingItems(const std::function<void(long index)>&) const {}
    void resetSpringLoading() {}
    long springLoadingHighlight() const { return springLoadingHighlight_; }

private:
    std::string label_;
    long springLoadingHighlight_ = 0;  // always 0: no spring-loading highlight
    char32_t hotKey_ = 0;
    bool inspect_ = false;
    bool temporary_ = false;
};

// The palette divider: stands between the basic and the expanded tool set.
class ZDDividerTool : public ZDTool {
public:
    ZDDividerTool() : ZDTool("Show expanded tool set") {}
    bool isDivider() const override { return true; }
    std::string toolTip() const override;
    // "DividerArrowLeft" while the tool set is expanded, else "DividerArrowRight".
    std::string imageName() const override;
    std::string alternateImageName() const override { return imageName(); }
};
