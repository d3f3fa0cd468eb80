#include "DravelShapes/layout/OutlineStyler.h"

#include <algorithm>
#include <cctype>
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
#include "foundation/UndoManager.h"

namespace {

bool within(Graphic* g, Graphic* container) {
    for (Graphic* p = g; p; p = p->group())
        if (p == container) return true;
    return false;
}

std::string pathOfURL(const std::string& url) {
    const std::string scheme = "file://";
    if (url.rfind(scheme, 0) != 0) return url;
    std::string rest = url.substr(scheme.size());
    // file://host/path: the host (usually empty or localhost) is dropped.
    std::size_t slash = rest.find('/');
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) && hex(rest[i + 2])) {
            out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
}

std::map<std::string, std::shared_ptr<ZDStyleTree>>& cache() {
    static std::map<std::string, std::shared_ptr<ZDStyleTree>> c;
    return c;
}

}  // namespace

// ---- ZDStyleTree ---------------------------------------------------------------------

ZDStyleTree::ZDStyleTree(std::shared_ptr<ZDModel> model, std::shared_ptr<ZDPortfolio> keepAlive)
    : portfolio_(std::move(keepAlive)), model_(std::move(model)), root_(std::make_shared<ZDOutlineNode>()) {
    if (model_) root_->setChildren(LayoutManager::outlineForGraphics(model_->graphics(), *model_, true));
}

std::shared_ptr<ZDStyleTree> ZDStyleTree::withTemplateURL(const std::string& url) {
    if (url.empty()) return nullptr;
    auto portfolio = std::make_shared<ZDPortfolio>();
    portfolio->disallowNotifications();
    if (!readPortfolio(*portfolio, pathOfURL(url)).ok() || portfolio->models().empty()) return nullptr;
    return std::make_shared<ZDStyleTree>(portfolio->models()[0], portfolio);
}

bool ZDStyleTree::isEmpty() const { return root_->children().empty(); }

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
    if (!tree) tree = std::make_shared<ZDStyleTree>(nullptr);
    if (!url.empty()) c[url] = tree;
    return tree;
}

void OutlineStyler::clearCache() { cache().clear(); }

Graphic* OutlineStyler::stylePrototype(const ZDOutlineNode&, const std::vector<std::size_t>& path, ZDModel& model) {
    return styleTreeForModel(model)->graphicStylePrototypeMatchingLookupPath(path);
}

std::vector<LineGraphic*> OutlineStyler::allLines(Graphic* parent, Graphic* child) {
    std::vector<LineGraphic*> out;
    if (!parent || !child) return out;
    std::vector<Graphic*> candidates = parent->connectedLinelikeGraphics();
    if (parent->isGroup()) {
        // Members at any depth.
        std::vector<Graphic*> members{parent};
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i]->isGroup())
                for (const auto& m : static_cast<Group*>(members[i])->graphics()) members.push_back(m.get());
        for (std::size_t i = 1; i < members.size(); ++i)
            for (Graphic* l : members[i]->connectedLinelikeGraphics()) candidates.push_back(l);
    }
    for (Graphic* g : candidates) {
        // A deleted line keeps its ends (for its undo) but joins nothing.
        if (!g->isLineGraphic() || !g->model()) continue;
        auto* line = static_cast<LineGraphic*>(g);
        if (within(line->tailGraphic(), parent) && within(line->headGraphic(), child) &&
            std::find(out.begin(), out.end(), line) == out.end())
            out.push_back(line);
    }
    return out;
}

void OutlineStyler::updateWithGraphic(Graphic& graphic, const Graphic& prototype, fnd::UndoManager* um) {
    if (&graphic == &prototype) return;
    if (graphic.isShapedGraphic() && prototype.isShapedGraphic()) {
        auto shape = static_cast<const ShapedGraphic&>(prototype).shape();
        auto& target = static_cast<ShapedGraphic&>(graphic);
        if (shape && target.shape() != shape) target.setShape(shape, um);
    }
    StyleDictionary styles;
    prototype.addStylesToDictionary(styles);
    graphic.applyStyle(styles, um);
}

void OutlineStyler::applyAutoStyle(LineGraphic& line, const std::vector<std::size_t>& headPath, ZDModel& model,
                                   fnd::UndoManager* um) {
    LineGraphic* prototype = styleTreeForModel(model)->lineStylePrototypeForChildMatchingLookupPath(headPath);
    if (prototype) updateWithGraphic(line, *prototype, um);
}

void OutlineStyler::applyAutoStyleToTreeRootedAt(ZDOutlineNode& root, const ZDOutlineTree& tree, ZDModel& model,
                                                 const std::set<Graphic*>* onlyTouching, fnd::UndoManager* um) {
    auto style = styleTreeForModel(model);
    if (style->isEmpty()) return;
    std::vector<ZDOutlineNode*> nodes;
    root.addAllDescendantsTo(nodes);
    for (ZDOutlineNode* n : nodes) {
        Graphic* g = n->graphic().get();
        if (!g || (onlyTouching && !onlyTouching->count(g))) continue;
        std::vector<std::size_t> path = tree.styleLookupPath(*n);
        if (Graphic* prototype = style->graphicStylePrototypeMatchingLookupPath(path)) updateWithGraphic(*g, *prototype, um);
        ZDOutlineNode* parent = n->parentNode();
        if (!parent || !parent->graphic()) continue;
        if (LineGraphic* linePrototype = style->lineStylePrototypeForChildMatchingLookupPath(path))
            for (LineGraphic* line : allLines(parent->graphic().get(), g)) updateWithGraphic(*line, *linePrototype, um);
    }
}

void OutlineStyler::applyAutoStyleTo(ZDModel& model, fnd::UndoManager* um) {
    auto style = styleTreeForModel(model);
    if (!style->model()) return;
    if (um) um->beginUndoGrouping();
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(model.graphics(), model, true));
    ZDOutlineTree tree(root);
    applyAutoStyleToTreeRootedAt(*root, tree, model, nullptr, um);
    // The style's layout settings; the canvas keeps its switches, ranks and lengths.
    const LayoutInfo& from = style->model()->layoutInfo();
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
    info.twopiOverlap = from.twopiOverlap;
    if (!(info == model.layoutInfo())) model.setLayoutInfo(info, um);
    if (um) um->endUndoGrouping();
}
