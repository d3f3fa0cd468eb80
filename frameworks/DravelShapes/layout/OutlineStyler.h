#pragma once
// Diagram styles of outlines. A diagram style is a template whose first
// canvas is an outline (its topics and the lines joining them); ZDStyleTree
// reads it as prototypes by place in the outline, and OutlineStyler gives a
// canvas's topics the shape and style of the prototype at their place, their
// lines the style of the prototype's line, and the canvas the style's layout
// settings.
//
// A place is a style lookup path (child indexes from the root). A path
// deeper or wider than the style's outline takes the style's last child at
// each level and its deepest topic: a style with two levels styles every
// further level like its second.

#include <memory>
#include <set>
#include <string>
#include <vector>

class Graphic;
class LineGraphic;
class ZDModel;
class ZDOutlineNode;
class ZDOutlineTree;
class ZDPortfolio;
namespace fnd {
class UndoManager;
}

class ZDStyleTree {
public:
    // The style canvas; the tree is its outline.
    explicit ZDStyleTree(std::shared_ptr<ZDModel> model, std::shared_ptr<ZDPortfolio> keepAlive = nullptr);
    // The first canvas of the template file at url (a file URL or a path);
    // null when it cannot be read.
    static std::shared_ptr<ZDStyleTree> withTemplateURL(const std::string& url);

    ZDModel* model() const { return model_.get(); }
    const std::shared_ptr<ZDOutlineNode>& rootNode() const { return root_; }
    bool isEmpty() const;

    // The prototype topic's graphic for a place, null when the style has none.
    Graphic* graphicStylePrototypeMatchingLookupPath(const std::vector<std::size_t>& path) const;
    // The line that joins the prototype of the place to its parent, null when none.
    LineGraphic* lineStylePrototypeForChildMatchingLookupPath(const std::vector<std::size_t>& path) const;

private:
    ZDOutlineNode* nodeForPath(const std::vector<std::size_t>& path) const;
    std::shared_ptr<ZDPortfolio> portfolio_;
    std::shared_ptr<ZDModel> model_;
    std::shared_ptr<ZDOutlineNode> root_;
};

class OutlineStyler {
public:
    // The style tree of the canvas's outline style (outlineStyleURL); an
    // empty tree when it has none or it cannot be read.
    static std::shared_ptr<ZDStyleTree> styleTreeForModel(ZDModel& model);
    // The graphic whose style a topic at path takes, or null.
    static Graphic* stylePrototype(const ZDOutlineNode& node, const std::vector<std::size_t>& path, ZDModel& model);
    // The lines from parent (or a member of it) to child (or a member of it).
    static std::vector<LineGraphic*> allLines(Graphic* parent, Graphic* child);
    // Gives graphic the shape and style of prototype (lines: the line style)
    // and makes prototype its prototype. With from (the graphic's former
    // prototype) the user's customizations stay: each style element, and the
    // shape, that the graphic no longer shares with from is left alone.
    static void updateWithGraphic(Graphic& graphic, const Graphic& prototype, fnd::UndoManager* undoManager);
    static void updateWithGraphic(Graphic& graphic, const Graphic& prototype, const Graphic* from,
                                  fnd::UndoManager* undoManager);
    // The prototype a graphic was last styled from (or tagged with), or null.
    // Kept for the session, not in the file.
    static std::shared_ptr<Graphic> prototypeOf(const Graphic& graphic);
    static void setPrototype(Graphic& graphic, const std::shared_ptr<Graphic>& prototype);
    // The label a new label of line takes its look from: the first label of
    // the style's line prototype at the place of the line's head, or null.
    static Graphic* labelPrototypeFor(const LineGraphic* line);

    // Restyles the topics below root (only those in onlyTouching when given)
    // and the lines from their parents, by place. With tagOnly the graphics
    // only take their places' prototypes as their prototypes, keeping their
    // look; with preserveCustomizations what the user changed stays.
    static void applyAutoStyleToTreeRootedAt(ZDOutlineNode& root, const ZDOutlineTree& tree, ZDModel& model,
                                             const std::set<Graphic*>* onlyTouching, fnd::UndoManager* undoManager);
    static void applyAutoStyleToTreeRootedAt(ZDOutlineNode& root, const ZDOutlineTree& tree, ZDModel& model,
                                             const std::set<Graphic*>* onlyTouching, bool tagOnly,
                                             bool preserveCustomizations, fnd::UndoManager* undoManager);
    // Restyles one line whose head topic is head, at head's place (and its
    // labels from the prototype line's first label).
    static void applyAutoStyle(LineGraphic& line, const std::vector<std::size_t>& headPath, ZDModel& model,
                               fnd::UndoManager* undoManager);
    static void applyAutoStyle(LineGraphic& line, const std::vector<std::size_t>& headPath, ZDModel& model,
                               bool tagOnly, fnd::UndoManager* undoManager);
    // Restyles the whole canvas and gives it the style's layout settings
    // (engine, orientation, spacings; its own automatic layout, styling,
    // ranks and line lengths stay).
    static void applyAutoStyleTo(ZDModel& model, fnd::UndoManager* undoManager);
    static void applyAutoStyleTo(ZDModel& model, bool preserveCustomizations, fnd::UndoManager* undoManager);

    // Makes the template at url the diagram style of the canvases (its URL
    // and title); a canvas that styles itself takes the new style at once.
    static void setStyleDocumentAt(const std::string& url, const std::vector<ZDModel*>& models,
                                   fnd::UndoManager* undoManager);

    // Forgets the style trees read from files (after a template changed).
    static void clearCache();
};
