#pragma once
// The tools of the palette at their least: the selection tool (the canvas
// view tracks its press), the tools that create graphics from a prototype
// (shape, text, line), the pen and the point editor.

#include <memory>

#include "gadgets.subproj/ZDBezierPointsTool.h"
#include "gadgets.subproj/ZDTool.h"

class Graphic;
class LineGraphic;
class ZDLayer;

class ZDSelectionTool : public ZDTool {
public:
    ZDSelectionTool() : ZDTool("Selection") {}
    bool isSelectionTool() const override { return true; }
    bool alwaysSticky() const override { return true; }
    std::string toolTip() const override;
    // Runs the canvas view's selection gesture.
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    bool mouseIsDown() const { return mouseIsDown_; }

private:
    bool mouseIsDown_ = false;
};

// Creates a copy of its prototype sized by dragging on the canvas; the new
// graphic is selected and its creation is one "Create" undo step.
class ZDGraphicTool : public ZDTool {
public:
    ZDGraphicTool(std::string label, std::shared_ptr<Graphic> prototype);
    bool isInspectable() const override { return true; }
    const std::shared_ptr<Graphic>& prototype() const { return prototype_; }
    void setPrototype(std::shared_ptr<Graphic> p) { prototype_ = std::move(p); }
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::crosshair(); }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    // The new graphic; none when the gesture made nothing.
    std::shared_ptr<Graphic> lastCreatedGraphic() const { return last_.lock(); }

protected:
    // The layer a new graphic goes on (the artboard tool's own).
    virtual ZDLayer* layerToAddGraphics(GraphicView& view);
    // After insertion (the text tool opens the text).
    virtual void editCreatedGraphic(Graphic&, GraphicView&) {}
    // Whether a created solid graphic keeps the prototype's text.
    virtual bool keepsText() const { return false; }

private:
    std::shared_ptr<Graphic> prototype_;
    std::weak_ptr<Graphic> last_;
};

// A rectangle from its prototype.
class ZDShapeTool : public ZDGraphicTool {
public:
    ZDShapeTool();
    std::string toolTip() const override;

protected:
    ZDShapeTool(std::string label, std::shared_ptr<Graphic> prototype);
};

// A click on a graphic with text edits that text; elsewhere a text shape is
// made (a click gives it its default size) and its text opened.
class ZDTextTool : public ZDGraphicTool {
public:
    ZDTextTool();
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return kit::Cursor::IBeam(); }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;

protected:
    void editCreatedGraphic(Graphic& graphic, GraphicView& view) override;
};

// Lines by dragging or click by click, connected at their ends.
class ZDLineTool : public ZDGraphicTool {
public:
    ZDLineTool();
    explicit ZDLineTool(std::string label);
};

// The pen: a line tool of its own for Bézier drawing (click by click).
class ZDBezierTool : public ZDLineTool {
public:
    // Its lines are Bézier lines: a press-and-drag pulls out the handles.
    ZDBezierTool();
    bool isPenTool() const override { return true; }
};

