#pragma once
// ZDCanvasSidebar: what the canvas view, its commands and the tools ask of a
// document window's canvas sidebar: to hear of a layer added from the
// canvas, the canvases whose rows are selected, a canvas's outline, and the
// outline commands. The sidebar's controller implements it.

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Object;
}
class Graphic;
class ZDLayer;
class ZDModel;
class ZDOutlineNode;
class ZDOutlineTree;

class ZDCanvasSidebar {
public:
    virtual ~ZDCanvasSidebar() = default;

    // ---- layers added from the canvas
    virtual void willAddLayer() = 0;
    // Opens the layer's row in a visible Layers view.
    virtual void didAddLayer(ZDLayer* layer) = 0;
    // Updates the rows of the layers whose canvas's row is expanded (the
    // layers graphics were moved off).
    virtual void reloadLayers(const std::vector<ZDLayer*>& layers) = 0;

    // ---- canvases and outline
    // The canvases of the selected rows in the Layers and Outline views,
    // else the current canvas alone (or none).
    virtual std::vector<ZDModel*> selectedCanvases() = 0;
    // The canvas's outline tree, or null.
    virtual std::shared_ptr<ZDOutlineTree> outlineTreeForModel(ZDModel& model) = 0;
    // The topics, in the current canvas's outline, of the canvas selection's
    // graphics (graphics without a topic are left out).
    virtual std::vector<ZDOutlineNode*> outlineNodesForGraphicViewSelection() = 0;

    // ---- outline commands (on the selected topics)
    virtual void addChildren(kit::Object* sender) = 0;
    virtual void addSiblings(kit::Object* sender) = 0;
    virtual void addParents(kit::Object* sender) = 0;
    virtual void addSpouses(kit::Object* sender) = 0;
    virtual void addAunts(kit::Object* sender) = 0;
    virtual void indentItem(kit::Object* sender) = 0;
    virtual void outdentItem(kit::Object* sender) = 0;

    // ---- used by the diagramming tool
    // For each node a new topic in the relationship (0 child, 1 sibling,
    // 2 parent, 3 spouse) to the node's graphic, in the node's canvas, as
    // one undo step per canvas; the new topics' graphics.
    virtual std::vector<std::shared_ptr<Graphic>> addRelationship(int relationship,
                                                                  const std::vector<ZDOutlineNode*>& nodes) = 0;

    // ---- used by the canvas view's outline commands
    // A new topic after the last (before the first) selected topic.
    virtual void newItem(kit::Object* sender) = 0;
    virtual void newItemBeforeSelection(kit::Object* sender) = 0;
    // Indent and outdent of the selected topics, editing the first after.
    virtual void insertTabAndEdit(bool edit) = 0;
    virtual void insertBacktabAndEdit(bool edit) = 0;
    // Whether the outline command (its action name) applies now.
    virtual bool validateOutlineCommand(const std::string& action) = 0;

    // ---- used by the canvas view's pasteboard commands
    // Around pasting canvases: the rows of the canvases added together open
    // into place and the first of them is selected.
    virtual void willAddModel() = 0;
    virtual void didAddModels(const std::vector<ZDModel*>& models) = 0;
    // While the Outline view has the keyboard focus and its first selected
    // row is a topic: the graphics of the selected topics, in row order, each
    // once; otherwise none.
    virtual std::vector<Graphic*> focusedSelectedTopicGraphics() = 0;

protected:
    ZDCanvasSidebar() = default;
    ZDCanvasSidebar(const ZDCanvasSidebar&) = default;
    ZDCanvasSidebar& operator=(const ZDCanvasSidebar&) = default;
};
