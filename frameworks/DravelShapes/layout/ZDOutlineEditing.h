#pragma once
// ZDOutlineEditing: outline mode's edits of a canvas.
//
// New topics are made relative to existing ones (a child, a sibling, a
// parent, a spouse or an aunt) or at a place of the outline: each is first
// put into the canvas's outline tree, then given a graphic (a copy of the
// outline style's prototype for its place, else a 100 x 50 copy of the shape
// prototype reading "Topic"), joined to its parent by a line, placed beside
// its sibling or parent and put on the canvas (inside a subgraph when its
// parent lies in one). Topics are moved with their children under another
// parent, to the top level, into or out of a subgraph or onto another canvas:
// the graphics move in the canvas's list, the lines from the old parent go
// and the new parent's line comes. Every change is recorded with the undo
// manager given (none records nothing); with automatic styling the outline is
// restyled afterwards (not recorded: it follows the structure).

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
class Group;
class LineGraphic;
class TextArea;
class ZDModel;
class ZDOutlineNode;
class ZDOutlineTree;
namespace fnd {
class UndoManager;
}

class ZDOutlineEditing {
public:
    // Relationships of a new topic to a given one.
    enum Relationship : int { Child = 0, Sibling = 1, Parent = 2, Spouse = 3, Aunt = 4 };
    static constexpr draw::Size defaultNewGraphicSize{100, 50};

    // The graphics new topics and their lines are made from when the outline
    // style has none: the application answers its shape and line tools'
    // prototypes. Without a source topics are plain rectangles; a source
    // answering no shape leaves new topics without a graphic. Without a line
    // prototype a line is a default line.
    struct ToolPrototypes {
        std::shared_ptr<Graphic> shape;
        std::shared_ptr<LineGraphic> line;
    };
    static void setToolPrototypeSource(std::function<ToolPrototypes()> source);

    // The canvas's outline, kept between calls; taken again from the canvas
    // when its list of graphics changed since (outside an edit here).
    static ZDOutlineTree& outlineForModel(ZDModel& model);
    static void forgetOutline(const ZDModel& model);
    // Makes tree the canvas's outline from now on (a caller that keeps its
    // own tree edits through it: the nodes it holds are the ones edited).
    static void adoptOutline(ZDModel& model, std::shared_ptr<ZDOutlineTree> tree);
    // The node of the canvas's outline standing for each graphic (those
    // that are topics), in the order given.
    static std::vector<ZDOutlineNode*> nodesForGraphics(ZDModel& model, const std::vector<Graphic*>& graphics);

    // ---- creating topics -----------------------------------------------------------
    // One new topic per given node (nodes of the canvas's outline), in their
    // order; a node without the relation asked for (the sibling of a root's
    // child is a new top-level topic; an aunt needs a grandparent) makes none.
    static std::vector<std::shared_ptr<ZDOutlineNode>> createWithRelationship(
        int relationship, const std::vector<ZDOutlineNode*>& nodes, ZDModel& model, fnd::UndoManager* undoManager);
    // A new topic as the child at index of parent (null: the top level).
    static std::shared_ptr<ZDOutlineNode> createNewItemAsChildAtIndex(std::size_t index, ZDOutlineNode* parent,
                                                                      ZDModel& model, bool preferSubgraph,
                                                                      fnd::UndoManager* undoManager);
    // Gives the node a new graphic for its place (not yet on the canvas).
    static void createGraphicForNode(ZDOutlineNode& node, ZDModel& model);
    // The first text area of the graphic that has text, else its first, else null.
    static TextArea* firstTextAreaWithContents(const Graphic& graphic);

    // ---- lines ---------------------------------------------------------------------
    // A new line from the parent's graphic to the child's, in the style of
    // the parent's line to another child (else the line prototype); null
    // when either has no graphic or neither is on a canvas.
    static std::shared_ptr<LineGraphic> lineFromParent(ZDOutlineNode& parent, ZDOutlineNode& child,
                                                       fnd::UndoManager* undoManager);
    // A line from tail to head on the canvas, styled like fallback when given.
    static std::shared_ptr<LineGraphic> addNewLine(ZDModel& model, Graphic& tail, Graphic& head,
                                                   const LineGraphic* fallback, fnd::UndoManager* undoManager);
    // Puts the graphics, in order, into the container from index on (taking
    // them from where they were).
    static void insertGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, Group& container,
                               std::size_t index, fnd::UndoManager* undoManager);
    // Gives moved topics their new parent's line: within one canvas the old
    // parent's lines keep their style and take the new parent as tail;
    // otherwise a new line is drawn.
    static void relinkNodes(const std::vector<ZDOutlineNode*>& nodes, ZDOutlineNode* oldParent, ZDModel* oldModel,
                            ZDOutlineNode* newParent, ZDModel& newModel, fnd::UndoManager* undoManager);
    // Deletes the lines that joined the topics to the old parent.
    static void unlinkNodes(const std::vector<ZDOutlineNode*>& nodes, ZDOutlineNode& oldParent,
                            fnd::UndoManager* undoManager);

    // ---- moving topics -------------------------------------------------------------
    // Moves the topics with their descendants from oldParent (null: the top
    // level or unknown) of oldModel to newParent (null or a root: the top
    // level) of newModel, before its child at beforeIndex (-1 or past the
    // end: after the last).
    static void moveWithChildren(const std::vector<ZDOutlineNode*>& nodes, ZDOutlineNode* oldParent,
                                 ZDModel* oldModel, ZDOutlineNode* newParent, ZDModel& newModel, long beforeIndex,
                                 fnd::UndoManager* undoManager);
    // A parent given as a topic or as a canvas (its top level).
    struct Item {
        ZDOutlineNode* node = nullptr;
        ZDModel* model = nullptr;
    };
    // The same, parents given as items, recorded with the old canvas's undo
    // manager as one step; nothing happens when either resolves to no canvas.
    static void moveWithChildren(const std::vector<ZDOutlineNode*>& nodes, Item from, Item to, long beforeIndex);
    // Indent: each topic becomes the last child of the sibling before it.
    // Outdent: each topic becomes its parent's next sibling. Topics that
    // cannot move are left; answers whether any moved.
    static bool indentNodes(const std::vector<ZDOutlineNode*>& nodes, ZDModel& model);
    static bool outdentNodes(const std::vector<ZDOutlineNode*>& nodes, ZDModel& model);

    // ---- placing -------------------------------------------------------------------
    // Direction codes: 0 left, 1 above, 2 right, 3 below.
    static int offsetDirection(const ZDModel& model, const Graphic* parent, const Graphic* sibling);
    // Moves graphic beside from, on that side, clear of it by the canvas's
    // space between objects in a row (left, right) or in a column (above, below).
    static void offsetGraphic(Graphic& graphic, const Graphic& from, int direction, fnd::UndoManager* undoManager);
    // Beside the sibling (when given) or the parent; with neither, its origin
    // at (space in a row, space in a column) of the canvas.
    static void offsetGraphic(Graphic& graphic, const Graphic* parent, const Graphic* sibling, const ZDModel& model,
                              fnd::UndoManager* undoManager);

    // Restyles the canvas's whole outline when it styles itself (not recorded).
    static void restyleIfAutomatic(ZDModel& model);
};
