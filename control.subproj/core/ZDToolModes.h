#pragma once
// ZDToolModes: the tool state of one document window as the canvas, the view
// model and the panes see it: the events the canvas hands on to the current
// tool, the current and previous tool, the text tool's prototype text and
// the mode switches. The window's mode controller implements it; the view
// model holds it.

#include <memory>
#include <optional>

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Font.h"

namespace kit {
struct Event;
}
class Graphic;
class GraphicView;
class ZDShownObjectSet;
class ZDTool;

class ZDToolModes {
public:
    virtual ~ZDToolModes() = default;

    // ---- events from the canvas view
    // A press on the canvas, handed to the current tool; true when it was handled.
    virtual bool mouseDown(const kit::Event& event, GraphicView& view) = 0;
    // A middle-button press: the hand tool's.
    virtual void otherMouseDown(const kit::Event& event) = 0;
    // Tool hot keys; true when the key chose (or left) a tool.
    virtual bool handleKeyDown(const kit::Event& event) = 0;
    virtual bool handleKeyUp(const kit::Event& event) = 0;
    virtual void flagsChanged(const kit::Event& event) = 0;
    // The pointer left the canvas: the current tool drops its hover feedback.
    virtual void mouseExited(const kit::Event& event, GraphicView& view) = 0;
    // The current tool's cursor over the window's canvas view.
    virtual void setCurrentCursor() = 0;

    // ---- tools
    virtual ZDTool* currentTool() const = 0;
    // The tool that was current before the present one, or null.
    virtual ZDTool* lastTool() const = 0;
    // The prototype graphic of the first text tool, or null.
    virtual std::shared_ptr<Graphic> textToolPrototype() const = 0;
    virtual std::optional<draw::Font> defaultFontFromTextToolPrototype() const = 0;
    virtual draw::Color defaultTextColorFromTextToolPrototype() const = 0;
    // A tool has just inserted the graphic: it is selected, or kept to be
    // selected while a sticky tool goes on creating.
    virtual void graphicViewDidCreateGraphic(const std::shared_ptr<Graphic>& graphic) = 0;

    // ---- modes
    virtual void setReadOnly(bool on) = 0;
    virtual void switchToActionMode() = 0;
    virtual void switchToSelectionMode() = 0;
    // When the current tool is inspecting, adds the graphics it offers the inspectors.
    virtual void addInspectedObjects(ZDShownObjectSet& objects) const = 0;
    // Stops observing and lets the window go.
    virtual void invalidate() = 0;

    // ---- what the canvas view asks of the tools (canvas/)
    // The kinds of tool the canvas tracks and draws in its own way.
    enum class ToolKind { Selection, BezierPoints, Pen };
    // Whether the current (the previous) tool is of that kind; false when there is none.
    virtual bool currentToolIs(ToolKind kind) const = 0;
    virtual bool lastToolIs(ToolKind kind) const = 0;
    // The attributes an empty text takes when the current tool edits it:
    // those of a graphic tool's prototype text; none for other tools.
    virtual std::optional<draw::TextAttributes> currentToolTypingAttributes() const = 0;

protected:
    ZDToolModes() = default;
    ZDToolModes(const ZDToolModes&) = default;
    ZDToolModes& operator=(const ZDToolModes&) = default;
};
