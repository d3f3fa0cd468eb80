/*
 * Styles a canvas from a template by matching places in two outlines. The canvas is outlined, each
 * topic's lookup path is taken from that outline, and the style tree answers with the prototype
 * topic and the prototype line at that path. Two tables are shared by all callers for the life of
 * the process: style trees by URL, and links from a graphic to the prototype it was last styled
 * from. The links are what later lets a restyle tell the user's changes from the old style, so
 * they must be read before new styling replaces them.
 */
#include "DravelShapes/layout/OutlineStyler.h"

#include <algorithm>
#include <map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/Files.h"
#include "foundation/UndoManager.h"

namespace {

// The container itself counts as within, as does a member at any depth; a null graphic is within
// nothing.
bool within(Graphic* g, Graphic* container) {
    for (Graphic* p = g; p; p = p->group())
        if (p == container) return true;
    return false;
}

// A file URL's path, or a plain path as it is.
std::string pathOfURL(const std::string& url) { return url.rfind("file:", 0) == 0 ? fnd::pathOfFileURL(url) : url; }

// Keyed by the URL text as given, so a path and a file URL of the same file are two entries.
std::map<std::string, std::shared_ptr<ZDStyleTree>>& cache() {
    static std::map<std::string, std::shared_ptr<ZDStyleTree>> c;
    return c;
}

}  // namespace

// ---- ZDStyleTree ---------------------------------------------------------------------

ZDStyleTree::ZDStyleTree(std::shared_ptr<ZDModel> model, std::shared_ptr<ZDPortfolio> keepAlive)
    : portfolio_(std::move(keepAlive)), model_(std::move(model)), root_(std::make_shared<ZDOutlineNode>()) {
    // Without a model the root stays childless, which is what isEmpty() reports.
    if (model_) root_->setChildren(LayoutManager::outlineForGraphics(model_->graphics(), *model_, true));
}

std::shared_ptr<ZDStyleTree> ZDStyleTree::withTemplateURL(const std::string& url) {
    if (url.empty()) return nullptr;
    auto portfolio = std::make_shared<ZDPortfolio>();
    // Turned off before reading, so that filling this private portfolio announces nothing.
    portfolio->disallowNotifications();
    if (!readPortfolio(*portfolio, pathOfURL(url)).ok() || portfolio->models().empty()) return nullptr;
    // The portfolio goes along with its canvas so that it lives as long as the tree does.
    return std::make_shared<ZDStyleTree>(portfolio->models()[0], portfolio);
}

bool ZDStyleTree::isEmpty() const { return root_->children().empty(); }

// Walks down by child index, clamped to the last child, and stops at the deepest topic. With one
// top topic that has two childless children, path 0, 5, 2 takes child 0, then child 1 (5 clamped),
// then stops there. An empty path or an empty tree never leaves the root and gives null.
ZDOutlineNode* ZDStyleTree::nodeForPath(const std::vector<std::size_t>& path) const {
    ZDOutlineNode* n = root_.get();
    for (std::size_t i : path) {
        if (n->children().empty()) break;
        n = n->childAt(std::min(i, n->children().size() - 1));
    }
    return n == root_.get() ? nullptr : n;
}

Graphic* ZDStyleTree::graphicStylePrototypeMatchingLookupPath(const std::vector<std::size_t>& path) const {
    ZDOutlineNode* n = nodeForPath(path);
    return n ? n->graphic().get() : nullptr;
}

// The line is sought between the matched prototype topic and its parent, so a parent without a
// graphic gives null. When several lines join the two, the first one found is the prototype.
LineGraphic* ZDStyleTree::lineStylePrototypeForChildMatchingLookupPath(const std::vector<std::size_t>& path) const {
    ZDOutlineNode* n = nodeForPath(path);
    if (!n || !n->parentNode() || !n->parentNode()->graphic()) return nullptr;
    auto lines = OutlineStyler::allLines(n->parentNode()->graphic().get(), n->graphic().get());
    return lines.empty() ? nullptr : lines.front();
}

// ---- OutlineStyler --------------------------------------------------------------------

std::shared_ptr<ZDStyleTree> OutlineStyler::styleTreeForModel(ZDModel& model) {
    const std::string& url = model.outlineStyleURL();
    auto& c = cache();
    auto it = c.find(url);
    if (it != c.end()) return it->second;
    auto tree = ZDStyleTree::withTemplateURL(url);
    // Callers can rely on a tree, never null. The empty tree of a failed read is cached as well,
    // so the file is not tried again until its entry is dropped.
    if (!tree) tree = std::make_shared<ZDStyleTree>(nullptr);
    if (!url.empty()) c[url] = tree;
    return tree;
}

void OutlineStyler::clearCache() { cache().clear(); }

void OutlineStyler::setStyleDocumentAt(const std::string& url, const std::vector<ZDModel*>& models,
                                       fnd::UndoManager* um) {
    // The file may have changed since it was last read.
    cache().erase(url);
    // The title is the file name without folders or extension: "/x/Blue Map.ext" gives "Blue Map".
    std::string title = pathOfURL(url);
    if (std::size_t slash = title.rfind('/'); slash != std::string::npos) title = title.substr(slash + 1);
    if (std::size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0) title = title.substr(0, dot);
    // One group around all canvases makes the change a single undo step.
    if (um) um->beginUndoGrouping();
    for (ZDModel* m : models) {
        if (!m) continue;
        // The URL has to be set before the restyling below, which finds the style tree through the
        // model's URL.
        m->setOutlineStyleURL(url, um);
        m->setOutlineStyleName(title, um);
        if (m->layoutInfo().autoStyle) applyAutoStyleTo(*m, false, um);
    }
    if (um) um->endUndoGrouping();
}

// The prototype belongs to the cached style tree, so don't hold the pointer across clearCache() or
// setStyleDocumentAt().
Graphic* OutlineStyler::stylePrototype(const ZDOutlineNode&, const std::vector<std::size_t>& path, ZDModel& model) {
    return styleTreeForModel(model)->graphicStylePrototypeMatchingLookupPath(path);
}

// Direction matters: the tail must lie within parent and the head within child, so a line drawn
// from child to parent is not returned.
std::vector<LineGraphic*> OutlineStyler::allLines(Graphic* parent, Graphic* child) {
    std::vector<LineGraphic*> out;
    if (!parent || !child) return out;
    std::vector<Graphic*> candidates = parent->connectedLinelikeGraphics();
    if (parent->isGroup()) {
        // Members at any depth.
        std::vector<Graphic*> members{parent};
        // The list grows while it is walked, which takes nested groups level by level; an index is
        // used because push_back would invalidate iterators.
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i]->isGroup())
                for (const auto& m : static_cast<Group*>(members[i])->graphics()) members.push_back(m.get());
        // Starts at 1 because the parent's own lines are already among the candidates.
        for (std::size_t i = 1; i < members.size(); ++i)
            for (Graphic* l : members[i]->connectedLinelikeGraphics()) candidates.push_back(l);
    }
    for (Graphic* g : candidates) {
        // A deleted line keeps its ends (for its undo) but joins nothing.
        if (!g->isLineGraphic() || !g->model()) continue;
        auto* line = static_cast<LineGraphic*>(g);
        // A line can be reached through more than one member, so one already in the result is
        // skipped.
        if (within(line->tailGraphic(), parent) && within(line->headGraphic(), child) &&
            std::find(out.begin(), out.end(), line) == out.end())
            out.push_back(line);
    }
    return out;
}

namespace {

// Both ends are weak: a link keeps neither the graphic nor its prototype alive.
struct PrototypeLink {
    std::weak_ptr<Graphic> graphic;
    std::weak_ptr<Graphic> prototype;
};
// Keyed by address, which a new graphic may reuse after an old one is gone. The weak pointer to
// the graphic in each link shows whether the entry is stale.
std::map<const Graphic*, PrototypeLink>& prototypeLinks() {
    static std::map<const Graphic*, PrototypeLink> links;
    return links;
}

// An element missing from both dictionaries is the same, one missing from a single side differs,
// and null entries match only each other.
bool sameElement(const StyleDictionary& a, const StyleDictionary& b, const std::string& key) {
    auto ia = a.find(key), ib = b.find(key);
    if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
    if (!ia->second || !ib->second) return ia->second == ib->second;
    return ia->second->isEqualToStyle(*ib->second);
}

// Turns a reference into shared ownership, so the graphic must already be held by a shared_ptr;
// otherwise shared_from_this throws.
std::shared_ptr<Graphic> keep(const Graphic& g) {
    return std::const_pointer_cast<Graphic>(g.shared_from_this());
}

}  // namespace

std::shared_ptr<Graphic> OutlineStyler::prototypeOf(const Graphic& graphic) {
    auto& links = prototypeLinks();
    auto it = links.find(&graphic);
    if (it == links.end()) return nullptr;
    // The entry was left by a graphic that no longer exists, so it must not answer for the one
    // asked about.
    if (it->second.graphic.expired()) {
        links.erase(it);
        return nullptr;
    }
    // Null as well when the prototype itself is gone, for instance after its style tree was
    // released.
    return it->second.prototype.lock();
}

void OutlineStyler::setPrototype(Graphic& graphic, const std::shared_ptr<Graphic>& prototype) {
    auto& links = prototypeLinks();
    // Links of graphics gone are dropped whenever the table has doubled, so
    // restyling many graphics stays linear.
    static std::size_t sweepAt = 64;
    if (links.size() >= sweepAt) {
        for (auto it = links.begin(); it != links.end();)
            it = it->second.graphic.expired() ? links.erase(it) : std::next(it);
        // The next sweep waits until the table reaches twice what survived, but at least 64: 50
        // survivors give 100, 10 survivors give 64.
        sweepAt = std::max<std::size_t>(64, 2 * links.size());
    }
    if (!prototype) {
        links.erase(&graphic);
        return;
    }
    links[&graphic] = {graphic.weak_from_this(), prototype};
}

// Without a former prototype nothing counts as customized, so the prototype's shape and styles all
// apply.
void OutlineStyler::updateWithGraphic(Graphic& graphic, const Graphic& prototype, fnd::UndoManager* um) {
    updateWithGraphic(graphic, prototype, nullptr, um);
}

void OutlineStyler::updateWithGraphic(Graphic& graphic, const Graphic& prototype, const Graphic* from,
                                      fnd::UndoManager* um) {
    if (&graphic == &prototype) return;
    // Lines and other graphics without a shape skip this and take only the styles.
    if (graphic.isShapedGraphic() && prototype.isShapedGraphic()) {
        auto shape = static_cast<const ShapedGraphic&>(prototype).shape();
        auto& target = static_cast<ShapedGraphic&>(graphic);
        // A shape the user chose (unlike the former prototype's) stays.
        bool customized = from && from->isShapedGraphic() &&
                          static_cast<const ShapedGraphic*>(from)->shape() != target.shape();
        if (shape && target.shape() != shape && !customized) target.setShape(shape, um);
    }
    StyleDictionary styles;
    prototype.addStylesToDictionary(styles);
    // Keeps only the elements in which the graphic still equals its former prototype. If the user
    // changed one of two elements, that one is erased from the set and the other is applied.
    if (from) {
        StyleDictionary mine, former;
        graphic.addStylesToDictionary(mine);
        from->addStylesToDictionary(former);
        for (auto it = styles.begin(); it != styles.end();)
            it = sameElement(mine, former, it->first) ? std::next(it) : styles.erase(it);
    }
    if (!styles.empty()) graphic.applyStyle(styles, um);
    // Linked even when no element was applied, so the next restyle compares with this prototype.
    // The link is not recorded for undo.
    setPrototype(graphic, keep(prototype));
}

// Outlines the canvas afresh to find the place of the line's head, then asks the style tree for
// the line prototype at that place and takes its first label.
Graphic* OutlineStyler::labelPrototypeFor(const LineGraphic* line) {
    if (!line || !line->model()) return nullptr;
    ZDModel& model = *line->model();
    Graphic* head = line->headGraphic();
    if (!head) return nullptr;
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(model.graphics(), model, true));
    ZDOutlineTree tree(root);
    ZDOutlineNode* node = root->descendantNodeForGraphic(head);
    // A head inside a group may have no node of its own; the nearest enclosing group that has one
    // gives the place.
    for (Graphic* p = head->group(); !node && p; p = p->group()) node = root->descendantNodeForGraphic(p);
    if (!node) return nullptr;
    LineGraphic* prototype = styleTreeForModel(model)->lineStylePrototypeForChildMatchingLookupPath(tree.styleLookupPath(*node));
    if (!prototype) return nullptr;
    std::vector<Graphic*> labels;
    prototype->addLabelGraphics(labels);
    return labels.empty() ? nullptr : labels.front();
}

void OutlineStyler::applyAutoStyle(LineGraphic& line, const std::vector<std::size_t>& headPath, ZDModel& model,
                                   fnd::UndoManager* um) {
    applyAutoStyle(line, headPath, model, false, um);
}

namespace {

// Styles a line and its labels from the prototype line (and its first label).
void styleLine(LineGraphic& line, LineGraphic& prototype, bool tagOnly, bool preserve, fnd::UndoManager* um) {
    // Read before the update below, which replaces the link with the new prototype.
    std::shared_ptr<Graphic> former = preserve ? OutlineStyler::prototypeOf(line) : nullptr;
    if (tagOnly) OutlineStyler::setPrototype(line, keep(prototype));
    else OutlineStyler::updateWithGraphic(line, prototype, former.get(), um);
    std::vector<Graphic*> protoLabels;
    prototype.addLabelGraphics(protoLabels);
    // Without a prototype label the line's labels keep both their look and their links.
    if (protoLabels.empty()) return;
    std::vector<Graphic*> labels;
    line.addLabelGraphics(labels);
    // However many labels the line has, each takes the prototype's first label; labels that are no
    // longer in a model are skipped.
    for (Graphic* label : labels) {
        if (!label->model()) continue;
        std::shared_ptr<Graphic> was = preserve ? OutlineStyler::prototypeOf(*label) : nullptr;
        if (tagOnly) OutlineStyler::setPrototype(*label, keep(*protoLabels.front()));
        else OutlineStyler::updateWithGraphic(*label, *protoLabels.front(), was.get(), um);
    }
}

}  // namespace

void OutlineStyler::applyAutoStyle(LineGraphic& line, const std::vector<std::size_t>& headPath, ZDModel& model,
                                   bool tagOnly, fnd::UndoManager* um) {
    LineGraphic* prototype = styleTreeForModel(model)->lineStylePrototypeForChildMatchingLookupPath(headPath);
    // Preserving is off here, so the user's changes to the line and its labels give way to the
    // style.
    if (prototype) styleLine(line, *prototype, tagOnly, false, um);
}

void OutlineStyler::applyAutoStyleToTreeRootedAt(ZDOutlineNode& root, const ZDOutlineTree& tree, ZDModel& model,
                                                 const std::set<Graphic*>* onlyTouching, fnd::UndoManager* um) {
    applyAutoStyleToTreeRootedAt(root, tree, model, onlyTouching, false, false, um);
}

// Goes through the descendants of root and styles each topic first, then the lines from its
// parent. An empty style returns early and leaves looks and links untouched.
void OutlineStyler::applyAutoStyleToTreeRootedAt(ZDOutlineNode& root, const ZDOutlineTree& tree, ZDModel& model,
                                                 const std::set<Graphic*>* onlyTouching, bool tagOnly,
                                                 bool preserve, fnd::UndoManager* um) {
    auto style = styleTreeForModel(model);
    if (style->isEmpty()) return;
    std::vector<ZDOutlineNode*> nodes;
    root.addAllDescendantsTo(nodes);
    for (ZDOutlineNode* n : nodes) {
        Graphic* g = n->graphic().get();
        // The filter looks at the child end only: a listed topic gets its incoming lines restyled,
        // while lines to its own children wait for those children to be listed.
        if (!g || (onlyTouching && !onlyTouching->count(g))) continue;
        std::vector<std::size_t> path = tree.styleLookupPath(*n);
        if (Graphic* prototype = style->graphicStylePrototypeMatchingLookupPath(path)) {
            // The former prototype has to be fetched before updateWithGraphic overwrites the link,
            // and the shared pointer holds it during the comparison.
            std::shared_ptr<Graphic> former = preserve ? prototypeOf(*g) : nullptr;
            if (tagOnly) setPrototype(*g, keep(*prototype));
            else updateWithGraphic(*g, *prototype, former.get(), um);
        }
        ZDOutlineNode* parent = n->parentNode();
        // A topic whose parent has no graphic has no incoming line to style.
        if (!parent || !parent->graphic()) continue;
        if (LineGraphic* linePrototype = style->lineStylePrototypeForChildMatchingLookupPath(path))
            for (LineGraphic* line : allLines(parent->graphic().get(), g)) styleLine(*line, *linePrototype, tagOnly, preserve, um);
    }
}

void OutlineStyler::applyAutoStyleTo(ZDModel& model, fnd::UndoManager* um) { applyAutoStyleTo(model, false, um); }

void OutlineStyler::applyAutoStyleTo(ZDModel& model, bool preserveCustomizations, fnd::UndoManager* um) {
    auto style = styleTreeForModel(model);
    // Without a readable style nothing changes, the layout settings included, and no undo group is
    // opened.
    if (!style->model()) return;
    if (um) um->beginUndoGrouping();
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(model.graphics(), model, true));
    ZDOutlineTree tree(root);
    applyAutoStyleToTreeRootedAt(*root, tree, model, nullptr, false, preserveCustomizations, um);
    // The style's layout settings; the canvas keeps its switches, ranks and lengths.
    const LayoutInfo& from = style->model()->layoutInfo();
    // Starts from the canvas's own settings, so whatever is not copied below stays. A new
    // LayoutInfo field that styles should carry has to be added to this list.
    LayoutInfo info = model.layoutInfo();
    info.engine = from.engine;
    info.hierarchicalOrientation = from.hierarchicalOrientation;
    info.layoutType = from.layoutType;
    info.dotRankSep = from.dotRankSep;
    info.dotNodeSep = from.dotNodeSep;
    info.neatoLineLength = from.neatoLineLength;
    info.neatoSeparation = from.neatoSeparation;
    info.neatoOverlap = from.neatoOverlap;
    info.circoMinDist = from.circoMinDist;
    info.twoPiRankSep = from.twoPiRankSep;
    info.twopiSeparation = from.twopiSeparation;
    info.twopiOverlap = from.twopiOverlap;
    // Equal settings are not stored again, which would add an empty step to the undo group.
    if (!(info == model.layoutInfo())) model.setLayoutInfo(info, um);
    if (um) um->endUndoGrouping();
}
