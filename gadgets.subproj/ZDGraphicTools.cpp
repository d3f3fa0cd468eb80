#include "gadgets.subproj/ZDGraphicTools.h"

#include <algorithm>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewKnobImages.h"
#include "gadgets.subproj/ZDModeController.h"
#include "control.subproj/DravelViewModel.h"
#include "draw/Image.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"

std::string ZDSelectionTool::toolTip() const {
    return "Selection Tool" + parentheticalHotKeyString() + ": Select, resize, or reshape objects";
}

bool ZDSelectionTool::mouseDown(const kit::Event& e, GraphicView& view) {
    mouseIsDown_ = true;
    view.selectAndTrackMouseWithEvent(e);
    mouseIsDown_ = false;
    return true;
}

ZDGraphicTool::ZDGraphicTool(std::string label, std::shared_ptr<Graphic> prototype)
    : ZDTool(std::move(label)), prototype_(std::move(prototype)) {
    // An inspector edited a tool's prototype: the picture is made again.
    toolGraphicObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolGraphicDidChangeNotification, nullptr, [this](const fnd::Notification&) { prototypeToolbarImage_.reset(); });
}

ZDGraphicTool::~ZDGraphicTool() = default;

void ZDGraphicTool::setPrototype(std::shared_ptr<Graphic> p) {
    loadFavorites();  // a later first read must not put the stored style back over this one
    prototype_ = std::move(p);
    prototypeToolbarImage_.reset();
}

std::shared_ptr<const draw::Image> ZDGraphicTool::prototypeToolbarImage() const {
    loadFavorites();
    if (!prototypeToolbarImage_ && prototype_)
        prototypeToolbarImage_ = canvasinteraction::toolbarImage(*prototype_, {20, 20}, false, std::nullopt);
    return prototypeToolbarImage_;
}

bool ZDGraphicTool::mouseDown(const kit::Event& e, GraphicView& view) {
    last_.reset();
    ZDModel* canvas = view.graphModel();
    if (!canvas || !prototype()) return true;
    if (view.viewModel() && view.viewModel()->isReadOnly()) return true;
    ZDLayer* layer = layerToAddGraphics(view);
    if (!layer) return true;
    std::shared_ptr<Graphic> copy = prototype_->copy();
    if (!copy) return true;
    const std::vector<std::shared_ptr<Graphic>> before =
        view.selection() ? view.selection()->selectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
    // The copy lives on the layer while it is sized; nothing is recorded.
    layer->addGraphic(copy, nullptr);
    view.beginCreatingGraphic(copy.get());
    const bool keep = view.createGraphicWithEvent(*copy, e);
    layer->takeOutGraphic(*copy, nullptr);
    if (keep && copy->isSolidGraphic() && copy->textArea() && !keepsText()) copy->textArea()->setTextContents("", nullptr);
    if (keep) {
        // The creation as a whole is one step.
        fnd::UndoManager* undo = view.undoManager();
        layer->addGraphic(copy, undo);
        if (auto* connected = dynamic_cast<ConnectedGraphic*>(copy.get())) view.connectedShapeWasInserted(*connected);
        if (undo) undo->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
        if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(copy);
        view.registerSelectionRestorer(undo, before);
        last_ = copy;
        editCreatedGraphic(*copy, view);
    }
    view.endCreatingGraphic();
    return true;
}

ZDLayer* ZDGraphicTool::layerToAddGraphics(GraphicView& view) { return view.layerToAddGraphics(); }

namespace {

// The presets document, read once per process and kept.
const ZDPortfolio* toolPresetsPortfolio() {
    static const std::unique_ptr<ZDPortfolio> presets = [] {
        const std::string path = fnd::Bundle::mainBundle()->pathForResource("ToolPresets", "dravel");
        if (path.empty()) return std::unique_ptr<ZDPortfolio>();
        auto p = std::make_unique<ZDPortfolio>();
        if (fnd::Status status = readPortfolio(*p, path); !status) {
            fnd::logf("The tool presets %s could not be read: %s", path.c_str(), status.error().message().c_str());
            return std::unique_ptr<ZDPortfolio>();
        }
        return p;
    }();
    return presets.get();
}

}  // namespace

std::vector<std::shared_ptr<Graphic>> ZDGraphicTool::presetsInCanvasNamed(const std::string& title) const {
    std::vector<std::shared_ptr<Graphic>> out;
    const ZDPortfolio* presets = toolPresetsPortfolio();
    if (!presets) return out;
    bool found = false;
    for (const auto& canvas : presets->models()) {
        if (!canvas || canvas->sheetTitle() != title) continue;
        found = true;
        // A later canvas of the same title replaces an earlier one's presets.
        out.clear();
        const auto& graphics = canvas->graphics();
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
            if (*it)
                if (auto prototype = loadPrototypeFromGraphic(**it)) out.push_back(std::move(prototype));
    }
    if (!found) fnd::logf("Internal error: missing prototypes for %s", title.c_str());
    return out;
}

void ZDGraphicTool::loadFavorites() const {
    if (loaded_) return;
    loaded_ = true;
    favorites_.clear();
    const fnd::Value stored = fnd::UserDefaults::standardUserDefaults().objectForKey(prototypesDefaultsKey());
    if (stored.isNull() || (stored.isArray() && stored.arrayValue().empty())) {
        // Never stored: the shipped presets (the first is the current style).
        std::vector<std::shared_ptr<Graphic>> presets = presetsInCanvasNamed(label());
        if (presets.empty()) return;  // the built-in default stays
        prototype_ = presets.front();
        prototypeToolbarImage_.reset();
        favorites_.assign(presets.begin() + 1, presets.end());
        return;
    }
    if (!stored.isArray()) {
        fnd::logf("%s is not a list of prototypes; it is ignored", prototypesDefaultsKey().c_str());
        return;
    }
    const fnd::Array& list = stored.arrayValue();
    // Entry 0 is the current style, the others the favourites.
    if (!list.empty() && list[0].isDictionary())
        if (std::shared_ptr<Graphic> current = Graphic::graphicWithPropertyListRepresentation(list[0], nullptr, false)) {
            prototype_ = std::move(current);
            prototypeToolbarImage_.reset();
        }
    for (std::size_t i = 1; i < list.size(); ++i) {
        std::shared_ptr<Graphic> g =
            list[i].isDictionary() ? Graphic::graphicWithPropertyListRepresentation(list[i], nullptr, false) : nullptr;
        if (!g) {
            fnd::logf("Skipping stored prototype %zu of %s: not a graphic", i, prototypesDefaultsKey().c_str());
            continue;
        }
        favorites_.push_back(std::move(g));
    }
}

void ZDGraphicTool::storeFavorites() const {
    fnd::Array list;
    list.push_back(prototype_ ? prototype_->propertyListRepresentation(nullptr) : fnd::Value(fnd::Dictionary{}));
    for (const auto& g : favorites_) list.push_back(g->propertyListRepresentation(nullptr));
    fnd::UserDefaults::standardUserDefaults().setObject(prototypesDefaultsKey(), fnd::Value(list));
}

std::vector<std::shared_ptr<Graphic>> ZDGraphicTool::prototypes() const {
    loadFavorites();
    std::vector<std::shared_ptr<Graphic>> out;
    if (prototype_) out.push_back(prototype_);
    out.insert(out.end(), favorites_.begin(), favorites_.end());
    return out;
}

const std::vector<std::shared_ptr<Graphic>>& ZDGraphicTool::favorites() const {
    loadFavorites();
    return favorites_;
}

void ZDGraphicTool::addPrototypeFromGraphic(const Graphic& graphic, std::size_t index) {
    loadFavorites();
    std::shared_ptr<Graphic> copy = graphic.copy();
    if (!copy) return;
    const std::size_t at = std::min(index == 0 ? 0 : index - 1, favorites_.size());
    favorites_.insert(favorites_.begin() + static_cast<long>(at), std::move(copy));
    storeFavorites();
}

void ZDGraphicTool::removePrototypeAtIndex(std::size_t index) {
    loadFavorites();
    if (index == 0 || index > favorites_.size()) return;  // the current style stays
    favorites_.erase(favorites_.begin() + static_cast<long>(index - 1));
    storeFavorites();
}

void ZDGraphicTool::replacePrototypeAtIndex(std::size_t index, const Graphic& graphic) {
    loadFavorites();
    std::shared_ptr<Graphic> copy = loadPrototypeFromGraphic(graphic);
    if (!copy) return;
    if (index == 0) {
        setPrototype(std::move(copy));
    } else if (index <= favorites_.size()) {
        favorites_[index - 1] = std::move(copy);
    } else {
        return;
    }
    storeFavorites();
}

void ZDGraphicTool::setCurrentPrototype(const Graphic& graphic) {
    loadFavorites();
    if (&graphic == prototype_.get()) return;
    std::shared_ptr<Graphic> copy = loadPrototypeFromGraphic(graphic);
    if (!copy) return;
    setPrototype(std::move(copy));
    storeFavorites();
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

std::shared_ptr<Graphic> ZDGraphicTool::loadPrototypeFromGraphic(const Graphic& graphic) const {
    std::shared_ptr<Graphic> copy = graphic.copy();
    if (copy && copy->isLocked()) copy->setIsLocked(false, nullptr);
    return copy;
}

std::string ZDGraphicTool::descriptionForPrototype(const Graphic& prototype) const {
    return shortHumanReadableStyleDescription(prototype, drawsPrototypesAsArtboards() ? 0x1CA : 0xFFFFFF);
}

bool ZDGraphicTool::graphicAppliesToTool(const Graphic& graphic) const {
    return prototype_ && std::string_view(graphic.className()) == prototype_->className();
}

bool ZDGraphicTool::graphicPrototypeIsEquivalentToPrototype(const Graphic& graphic, const Graphic& prototype) const {
    return graphic.isSimilarToGraphic(prototype, true);
}

std::vector<std::shared_ptr<Graphic>> ZDGraphicTool::uniqueGraphicsUnrepresentedByFavorites(
    const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    std::vector<std::shared_ptr<Graphic>> represented = favorites();
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : graphics) {
        if (!g) continue;
        const bool known = std::any_of(represented.begin(), represented.end(),
                                       [&](const auto& r) { return r->isSimilarToGraphic(*g, true); });
        if (known) continue;
        represented.push_back(g);
        out.push_back(g);
    }
    return out;
}

ZDShapeTool::ZDShapeTool() : ZDGraphicTool("Shape", ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72})) {}
ZDShapeTool::ZDShapeTool(std::string label, std::shared_ptr<Graphic> prototype)
    : ZDGraphicTool(std::move(label), std::move(prototype)) {}
std::string ZDShapeTool::toolTip() const { return "Shape Tool" + parentheticalHotKeyString() + ": Create shapes"; }

namespace {
std::shared_ptr<Graphic> textPrototype() {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 24});
    return g;
}
}  // namespace

ZDTextTool::ZDTextTool() : ZDGraphicTool("Text", textPrototype()) {}

bool ZDTextTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // A click on a graphic with text edits that text.
    if (auto hit = view.graphicUnderPoint(p, GraphicView::HitTextAreasFirst | GraphicView::HitDeepestInGroups)) {
        // On a line: a label to type into.
        if (auto* line = dynamic_cast<LineGraphic*>(hit.get()); line && !line->isLocked()) {
            view.addLabelToLine(*line, p);
            return true;
        }
        // A locked group passes no click to its members' text.
        bool lockedGroup = false;
        for (const Graphic* up = hit->group(); up && !lockedGroup; up = up->group()) lockedGroup = up->isLocked();
        if (TextArea* text = hit->textAreaAtPoint(p) ? hit->textAreaAtPoint(p) : hit->textArea();
            text && !hit->isLocked() && !lockedGroup) {
            if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(hit);
            view.startEditingText(text);
            return true;
        }
    }
    ZDGraphicTool::mouseDown(e, view);
    if (!lastCreatedGraphic() && view.graphModel() && prototype()) {
        // A click makes a text shape of the prototype's size at the click.
        ZDLayer* layer = view.layerToAddGraphics();
        std::shared_ptr<Graphic> copy = prototype()->copy();
        if (layer && copy) {
            const draw::Rect b = prototype()->geometricBounds();
            copy->setBounds({p.x, p.y, b.width(), b.height()}, nullptr);
            fnd::UndoManager* undo = view.undoManager();
            layer->addGraphic(copy, undo);
            if (undo) undo->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
            if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(copy);
            editCreatedGraphic(*copy, view);
        }
    }
    return true;
}

void ZDTextTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    auto hit = view.graphicUnderPoint(p, GraphicView::HitTextAreasFirst | GraphicView::HitDeepestInGroups);
    hover_ = hit && hit->textAreaAtPoint(p) ? hit : nullptr;
}

void ZDLineTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    if (!canvas) return;
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    const double padding = view.hitPadding();
    const auto near = canvas->visibleGraphicsInRect({p.x - padding, p.y - padding, 2 * padding, 2 * padding}, false);
    int info = 0;
    Graphic* target =
        Graphic::connectionUnderPoint(p, near, &info, 1 / std::max(view.pixelsPerPoint(), 1e-9), false);
    if (target == hover_) return;
    hover_ = target;
    view.setTargetGraphicForLine(target);
}

void ZDTextTool::editCreatedGraphic(Graphic& graphic, GraphicView& view) {
    if (graphic.textArea()) view.startEditingText(graphic.textArea());
}

ZDLineTool::ZDLineTool() : ZDLineTool("Line") {}

ZDBezierTool::ZDBezierTool() : ZDLineTool("Pen") {
    if (auto* line = dynamic_cast<LineGraphic*>(prototype().get())) line->setLineType(3, nullptr);
}
ZDLineTool::ZDLineTool(std::string label)
    : ZDGraphicTool(std::move(label), LineGraphic::lineWithPoints({{0, 0}, {72, 0}})) {}
