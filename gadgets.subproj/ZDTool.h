#pragma once
// ZDTool: one tool of a document window's tool palette. The base tool offers
// nothing to the inspectors, creates nothing and ignores the mouse.
//
// The mode controller hands the canvas view's mouse events to the current
// tool: a press runs the tool's whole gesture (mouseDown returns when the
// button is released); movements let the tool follow the pointer. The base
// tool is the selection tool, whose gesture the canvas view runs itself.

#include <memory>
#include <string>
#include <vector>

#include "kit/Cursor.h"

namespace kit {
struct Event;
}
class Graphic;
class GraphicView;

class ZDTool {
public:
    explicit ZDTool(std::string label) : label_(std::move(label)) {}
    virtual ~ZDTool() = default;

    // The tool's label as the palette shows it ("Selection", "Browse", ...).
    virtual const std::string& localizedLabel() const { return label_; }
    // Whether the tool itself offers graphics to the inspectors.
    virtual bool isInspecting() const { return false; }
    // The graphics an inspecting tool offers when nothing is selected.
    virtual std::vector<std::shared_ptr<Graphic>> inspectableGraphics() const { return {}; }
    // True for the tools that create graphics from a prototype.
    virtual bool isInspectable() const { return false; }
    // True for the selection tool (whose press the canvas view tracks itself).
    virtual bool isSelectionTool() const { return false; }
    // True for the point editor.
    virtual bool isPointsTool() const { return false; }
    // True for the pen (Bezier lines drawn click by click).
    virtual bool isPenTool() const { return false; }
    // True for the tools that change nothing (usable on read-only documents).
    virtual bool isReadOnly() const { return false; }

    // The stem of the tool's picture names (its label unless it says otherwise).
    virtual std::string baseImageName() const { return label_; }
    // The palette picture: the application image of that stem and "Tool-Normal".
    virtual std::string imageName() const { return baseImageName() + "Tool-Normal"; }

    // ---- the canvas view's events
    // The pointer over the canvas view while the tool is current.
    virtual kit::Cursor cursorForGraphicView(GraphicView&) const { return kit::Cursor::arrow(); }
    // Whether the tool follows the pointer while no button is down.
    virtual bool acceptsMouseMovedEvents() const { return false; }
    // Runs the tool's gesture for a press on the view; false when the view
    // runs its own selection gesture instead (the selection tool).
    virtual bool mouseDown(const kit::Event&, GraphicView&) { return false; }
    virtual void mouseMoved(const kit::Event&, GraphicView&) {}
    // The tool became current in the view's window.
    virtual void becomeActiveToolInView(GraphicView&) {}
    // The tool stops being current in the view's window.
    virtual void resignActiveToolInView(GraphicView&) {}

private:
    std::string label_;
};
