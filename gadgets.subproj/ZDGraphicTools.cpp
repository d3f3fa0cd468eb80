#include "gadgets.subproj/ZDGraphicTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "kit/ImageRegistry.h"
#include "kit/Application.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "canvas/GraphicViewInteraction.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDGuide.h"
#include "canvas/GraphicViewKnobImages.h"
#include "gadgets.subproj/ZDFavoriteStyles.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "gadgets.subproj/ZDTextShape.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/Image.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"
#include "kit/HapticFeedback.h"
#include "kit/Window.h"

std::string ZDSelectionTool::toolTip() const {
    return "Selection Tool" + parentheticalHotKeyString() + ": Select, resize, or reshape objects";
}

bool ZDSelectionTool::mouseDown(const kit::Event& e, GraphicView& view) {
    mouseIsDown_ = true;
    view.directEditing().selectAndTrackMouseWithEvent(e);
    mouseIsDown_ = false;
    return true;
}

namespace {

void updateCursor(GraphicView& view) {
    if (ZDDocumentWindow* wc = view.documentWindow(); wc && wc->modeController())
        wc->modeController()->setCurrentCursor();
}

// The handle a press at p would drag: the single selected graphic's own
// knobs, or the frame knobs of a selection of two or more (standing for
// them all, unrotated). Locked graphics have none.
struct HandleHit {
    ZDKnob knob;
    std::shared_ptr<Graphic> graphic;  // null for a selection of two or more
    // For several graphics, true when every one of them can rotate; a single one that cannot
    // denies the rotate picture to the whole frame.
    bool allCanRotate = true;
};

std::optional<HandleHit> handleUnderPoint(GraphicView& view, draw::Point p) {
    ZDSelection* sel = view.selection();
    if (!sel) return std::nullopt;
    const auto selected = sel->selectedGraphics();
    const double knobScale = 1 / std::max(view.pixelsPerPoint(), 1e-9);
    if (selected.size() == 1) {
        const auto& g = selected.front();
        if (g->isLocked()) return std::nullopt;
        if (auto k = g->knobUnderPoint(p, knobScale, sel)) return HandleHit{*k, g, g->canRotate()};
        return std::nullopt;
    }
    if (selected.size() < 2 || view.isReadOnly()) return std::nullopt;
    const auto groupable = view.groupableSelectedGraphics();
    if (groupable.empty()) return std::nullopt;
    const canvasinteraction::SelectionFrame frame = canvasinteraction::selectionFrame(groupable);
    const int n = canvasinteraction::knobOfSelectionFrame(frame, p, knobScale);
    if (n <= 0) {
        // The movement handle in the middle of them all.
        const ZDModel* m = view.graphModel();
        const ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
        const draw::Point c = frame.frame.center();
        if (portfolio && portfolio->movementHandleVisible() &&
            std::hypot(p.x - c.x, p.y - c.y) <= ZDKnob::MovementHandleRadius * knobScale)
            return HandleHit{ZDKnob::knobWithNumber(0, ZDKnob::MoveKnob), nullptr, true};
        return std::nullopt;
    }
    HandleHit hit{ZDKnob::knobWithNumber(n, ZDKnob::ResizeKnob), nullptr, true};
    for (const auto& g : groupable) hit.allCanRotate = hit.allCanRotate && g->canRotate();
    return hit;
}

std::optional<kit::Cursor> cursorForHandle(const ZDKnob& knob, double rotation, bool isShape, bool canRotate,
                                           bool command, const Graphic* graphic) {
    std::string name;
    // These two show the same picture at any angle, so the rotation is not consulted.
    if (knob.knobType == ZDKnob::MoveKnob || knob.knobType == ZDKnob::AdjustKnob) {
        name = "BiDirectional";
    } else {
        const int n = ZDSelectionTool::adjustedKnob(knob, rotation);
        // -2 means that the handle has no direction to show. On a shape that gives the arrow;
        // otherwise imageNameForKnob still picks a picture.
        if (n == -2 && isShape) return kit::Cursor::arrow();
        // imageNameForKnob asks a graphic itself whether it can rotate. Without one it trusts the
        // flag, so the answer for the whole selection is folded into it here.
        if (graphic) name = ZDSelectionTool::imageNameForKnob(n, graphic, command);
        else name = ZDSelectionTool::imageNameForKnob(n, nullptr, command && canRotate);
    }
    // Made once per picture for the life of the process.
    static auto* cache = new std::map<std::string, kit::Cursor>;
    if (auto it = cache->find(name); it != cache->end()) return it->second;
    auto cursor = ZDSelectionTool::newCursorForKnobWithImageName(name);
    // A failed lookup is not cached: it is tried, and logged, again the next time this handle is
    // asked about.
    if (!cursor) {
        fnd::logLine("Cursor image not found: " + name);
        return std::nullopt;
    }
    cache->emplace(name, *cursor);
    return cursor;
}

}  // namespace

void ZDSelectionTool::mouseMoved(const kit::Event&, GraphicView& view) { updateCursor(view); }

void ZDSelectionTool::flagsChanged(const kit::Event&, GraphicView& view) { updateCursor(view); }

void ZDSelectionTool::becomeActiveToolInView(GraphicView& view) {
    ZDSelection* sel = view.selection();
    if (!sel) return;
    std::vector<Graphic*> graphics;
    for (const auto& g : sel->selectedGraphics()) graphics.push_back(g.get());
    if (!graphics.empty()) view.invalidateGraphics(graphics);
}

// Gives the number of the handle whose picture fits a turned graphic, or -2 where no direction
// applies. The bar handles keep their own number, whatever the rotation.
int ZDSelectionTool::adjustedKnob(const ZDKnob& knob, double rotation) {
    if (knob.knobType == ZDKnob::OrthogonalBarKnob || knob.knobType == ZDKnob::OrthogonalBarStartKnob ||
        knob.knobType == ZDKnob::OrthogonalBarEndKnob)
        return knob.knobNumber;
    if (knob.knobType != ZDKnob::ResizeKnob && knob.knobType != ZDKnob::FixedResizeKnob) return -2;
    const int n = knob.knobNumber;
    if (n > 8) return -2;
    // A turn the other way, or more than one, points the handle as its
    // part of a whole turn does.
    double r = std::isfinite(rotation) ? std::fmod(rotation, 360.0) : 0.0;
    if (r < 0) r += 360.0;
    // Each 45 degrees moves one number down, changing over 15 degrees early: at 30 degrees
    // floor(45 / 45) is already 1. For knob 1 at 90 degrees, 1 + 8 - 2 = 7; at 0 degrees the sum
    // is 9 and wraps back to 1. Numbers 1 to 8 thus stay within 1 to 8.
    const int a = static_cast<int>(n + 8 - std::floor((r + 15) / 45));
    return a >= 9 ? a - 8 : a;
}

// Expects a number already passed through adjustedKnob. The rotate names are listed in knob order,
// beginning with the north-west corner at 1, so the order of the tables must match the numbering.
std::string ZDSelectionTool::imageNameForKnob(int knob, const Graphic* graphic, bool command) {
    static const char* const rotate[8] = {"RotateNW", "RotateW", "RotateSW", "RotateS",
                                          "RotateSE", "RotateE", "RotateNE", "RotateN"};
    static const char* const resize[4] = {"ResizeDiagonallyDownhill", "ResizeHorizontally", "ResizeDiagonallyUphill",
                                          "ResizeVertically"};
    if (knob >= 1 && knob <= 8) {
        // No graphic stands for a selection of several whose caller decided.
        if (command && (!graphic || graphic->canRotate())) return rotate[knob - 1];
        // Opposite handles stretch along the same line and share a picture: knob 6 gives index 5 %
        // 4 = 1, the horizontal one, just as knob 2 does. Command over a graphic that cannot
        // rotate also ends here.
        return resize[(knob - 1) % 4];
    }
    if (knob == ZDKnob::OrthogonalBarKnob) return "ResizeHorizontally";
    if (knob == ZDKnob::OrthogonalBarStartKnob) return "ResizeVertically";
    return "BiDirectional";
}

// A missing graphic stands for an unrotated one that can rotate and is no shape. The answer is
// empty when the picture cannot be found, which is different from the arrow given for no knob.
std::optional<kit::Cursor> ZDSelectionTool::cursorForKnob(const ZDKnob* knob, const Graphic* graphic, bool command) {
    if (!knob) return kit::Cursor::arrow();
    return cursorForHandle(*knob, graphic ? graphic->rotation() : 0.0, graphic && graphic->isShapedGraphic(),
                           graphic ? graphic->canRotate() : true, command, graphic);
}

std::optional<kit::Cursor> ZDSelectionTool::newCursorForKnobWithImageName(const std::string& name) {
    auto image = kit::ImageRegistry::shared().imageNamed(name);
    if (!image) return std::nullopt;
    const draw::Size size = image->size();
    // The hot spot is the middle of the picture, {8, 8} for one of 16 by 16.
    return kit::Cursor::named(name, {size.width / 2, size.height / 2}, size);
}

kit::Cursor ZDSelectionTool::cursorForGraphicView(GraphicView& view) const {
    if (mouseIsDown_) return kit::Cursor::arrow();
    kit::Window* w = view.window();
    if (!w) return kit::Cursor::arrow();
    const draw::Point p = view.convertPointFromView(w->mouseLocationOutsideOfEventStream(), nullptr);
    const unsigned flags = kit::Application::shared().currentModifierFlags();
    if (flags & kit::EventModifierFlags::Option) {
        if (auto g = view.graphicUnderPoint(p, GraphicView::HitMasterCanvasLayers | GraphicView::HitLockedGraphics)) {
            std::vector<ZDGuideGraphic> sources;
            for (const auto& s : view.groupableSelectedGraphics()) sources.push_back({s.get(), s->frame()});
            view.directEditing().removeActiveGuides();
            view.directEditing().showActiveGuides(
                {std::make_shared<ZDMeasurementGuide>(std::move(sources), ZDGuideGraphic{g.get(), g->frame()})});
            return kit::Cursor::crosshair();
        }
    }
    view.directEditing().removeActiveGuides();
    if (view.mouseInRect(p, view.visibleRect())) {
        if (auto hit = handleUnderPoint(view, p)) {
            bool command = (flags & kit::EventModifierFlags::Command) != 0;
            if (hit->knob.knobType == ZDKnob::FixedResizeKnob) command = false;
            std::optional<kit::Cursor> c =
                hit->graphic ? cursorForKnob(&hit->knob, hit->graphic.get(), command)
                             : cursorForHandle(hit->knob, 0.0, false, hit->allCanRotate, command, nullptr);
            return c ? *c : kit::Cursor::arrow();
        }
    }
    ZDModel* m = view.graphModel();
    ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
    if (m && portfolio && portfolio->showGuides() && !portfolio->lockGuides()) {
        const draw::Size tol = view.superview() ? view.convertSizeFromView({2, 2}, view.superview()) : draw::Size{2, 2};
        if (auto h = ZDPositionGuide::nearestGuideInArray(m->horizontalGuides(), p.y);
            h && std::fabs(h->position() - p.y) <= std::fabs(tol.height))
            return GraphicView::horizontalGuideCursor();
        if (auto v = ZDPositionGuide::nearestGuideInArray(m->verticalGuides(), p.x);
            v && std::fabs(v->position() - p.x) <= std::fabs(tol.width))
            return GraphicView::verticalGuideCursor();
    }
    if (view.editingGraphic())
        if (const auto* editor = view.editorView(); editor && draw::pointInRect(p, editor->frame()))
            return kit::Cursor::IBeam();
    return kit::Cursor::arrow();
}

// Stands where a canvas graphic has its layer: a prototype on no canvas
// tells it of its changes, which it passes on as tool-graphic notices.
class ZDGraphicTool::PrototypeOwner : public GraphicOwner {
public:
    // No layer and no canvas are reported, and a request to take the graphic out is refused: the
    // prototype belongs to its tool, which holds it by shared pointer.
    ZDLayer* ownerLayer() const override { return nullptr; }
    ZDModel* ownerModel() const override { return nullptr; }
    bool takeOutGraphic(Graphic&, fnd::UndoManager*) override { return false; }
    void graphicDidChange(Graphic& graphic, int, const draw::Rect&) override {
        // The graphic is the notice's object, which lets the observer in each tool recognise its
        // own prototype.
        fnd::NotificationCenter::defaultCenter().post(ToolGraphicDidChangeNotification, &graphic);
    }
};

ZDGraphicTool::ZDGraphicTool(std::string label, std::shared_ptr<Graphic> prototype)
    : ZDTool(std::move(label)), prototype_(std::move(prototype)), prototypeOwner_(std::make_unique<PrototypeOwner>()) {
    if (prototype_) default_ = prototype_->copy();
    // An inspector edited a tool's prototype: the picture is made again, and
    // an edit of this tool's selected prototype is stored.
    toolGraphicObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolGraphicDidChangeNotification, nullptr, [this](const fnd::Notification& note) {
            prototypeToolbarImage_.reset();
            if (storing_ || !loaded_) return;
            const std::shared_ptr<Graphic>& current = this->prototype();
            if (current && note.object == current.get()) graphicChanged(*current);
        });
    // A workspace of inspector configurations was loaded: the prototypes are read again.
    toolConfigurationObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolConfigurationNotification, nullptr, [this](const fnd::Notification&) { loadTool(); });
}

void ZDGraphicTool::loadTool() {
    resetDefaults();
    prototypeToolbarImage_.reset();
    loadFavorites();
}

std::optional<draw::TextAttributes> ZDGraphicTool::typingAttributes() const { return typingAttributesOf(prototype().get()); }

std::optional<draw::TextAttributes> ZDGraphicTool::typingAttributesOf(const Graphic* prototype) {
    const auto* solid = dynamic_cast<const SolidGraphic*>(prototype);
    const TextArea* text = solid ? solid->textArea() : nullptr;
    if (!text || text->contents().empty()) return std::nullopt;
    // A run without a font or colour of its own draws with the prototype's.
    draw::TextAttributes a = text->contents().attributesAtIndex(0);
    if (const auto& style = solid->fontStyle()) {
        if (!a.font) a.font = style->font();
        if (!a.foregroundColor) a.foregroundColor = style->textColor();
    }
    return a;
}

// Ends the ownership of each marked graphic still alive. One that has another owner by now is left
// as it is.
ZDGraphicTool::~ZDGraphicTool() {
    // Graphics the inspectors may still hold must not point at the owner.
    for (const auto& weak : marked_)
        if (auto g = weak.lock(); g && g->owner() == prototypeOwner_.get()) g->setOwner(nullptr);
}

// Hands out the live prototype, not a copy, so that an inspector's edit changes the tool's style.
// The owner is attached on first request; a prototype that already has an owner keeps it.
std::shared_ptr<Graphic> ZDGraphicTool::inspectablePrototype() const {
    const std::shared_ptr<Graphic>& current = prototype();
    if (!current) return nullptr;
    if (!current->owner()) {
        current->setOwner(prototypeOwner_.get());
        // Entries of prototypes that are gone are dropped on the way, or the list would grow with
        // each replaced style.
        marked_.erase(std::remove_if(marked_.begin(), marked_.end(), [](const auto& w) { return w.expired(); }),
                      marked_.end());
        marked_.push_back(current);
    }
    return current;
}

std::vector<std::shared_ptr<Graphic>> ZDGraphicTool::inspectableGraphics() const {
    if (!isInspecting()) return {};
    std::shared_ptr<Graphic> current = inspectablePrototype();
    if (!current) return {};
    return {current};
}

void ZDGraphicTool::graphicChanged(Graphic&) {
    prototypeToolbarImage_.reset();
    // Set around the store so that the notices it raises are ignored by the observer; it is clear
    // again before the preferences notice goes out.
    storing_ = true;
    storeFavorites();
    storing_ = false;
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

// Changes the current style in memory alone. The favourites stay, nothing is written and no notice
// is sent; setCurrentPrototype adds those steps.
void ZDGraphicTool::setPrototype(std::shared_ptr<Graphic> p) {
    loadFavorites();  // a later first read must not put the stored style back over this one
    prototype_ = std::move(p);
    selectedPrototypeIndex_ = 0;  // the tool creates from what it was given
    prototypeToolbarImage_.reset();
}

std::shared_ptr<const draw::Image> ZDGraphicTool::prototypeToolbarImage() const {
    loadFavorites();
    // Drawn on first request and kept until an edit or a new style resets it. Without a prototype
    // the answer is null.
    if (!prototypeToolbarImage_ && prototype())
        prototypeToolbarImage_ = canvasinteraction::toolbarImage(*prototype(), {20, 20}, false, std::nullopt);
    return prototypeToolbarImage_;
}

bool ZDGraphicTool::mouseDown(const kit::Event& e, GraphicView& view) {
    last_.reset();
    lastCancelled_ = false;
    ZDModel* canvas = view.graphModel();
    if (!canvas || !prototype()) return true;
    if (view.viewModel() && view.viewModel()->isReadOnly()) return true;
    ZDLayer* layer = layerToAddGraphics(view);
    // A shared layer's new graphic is sized on its master canvas's layer.
    ZDLayer* holder = layer ? canvasinteraction::layerHoldingGraphicsAddedTo(layer) : nullptr;
    if (!holder) return true;
    std::shared_ptr<Graphic> copy = prototype()->copy();
    if (!copy) return true;
    const std::vector<std::shared_ptr<Graphic>> before =
        view.selection() ? view.selection()->selectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
    // The copy lives on the layer while it is sized; nothing is recorded.
    // Sizing runs the run loop, where the document may close: its canvas and
    // layer are held until the copy is out again, and a copy sized for a
    // document that closed meanwhile is not kept.
    const std::shared_ptr<ZDModel> keepCanvas = canvas->weak_from_this().lock();
    const std::shared_ptr<ZDLayer> keepLayer = layer->weak_from_this().lock();
    const std::shared_ptr<ZDLayer> keepHolder = holder->weak_from_this().lock();
    kit::Window* window = view.window();
    const DravelViewModel* viewModel = view.viewModel();
    holder->addGraphic(copy, nullptr);
    view.directEditing().beginCreatingGraphic(copy.get());
    const bool keep = createGraphic(*copy, e, view);
    lastCancelled_ = !keep && view.directEditing().creationCancelled();
    holder->takeOutGraphic(*copy, nullptr);
    if (view.window() != window || view.viewModel() != viewModel || view.graphModel() != canvas) {
        view.directEditing().endCreatingGraphic();
        return true;
    }
    if (keep && copy->isSolidGraphic() && copy->textArea() && !keepsText()) copy->textArea()->setTextContents("", nullptr);
    if (keep) {
        // The creation as a whole is one step.
        fnd::UndoManager* undo = view.undoManager();
        // The window's mode controller selects it, or keeps it for the
        // selection tool's return while a sticky tool shows its style.
        view.directEditing().insertCreatedGraphicToLayer(layer, undo);
        if (auto* connected = dynamic_cast<ConnectedGraphic*>(copy.get()))
            view.directEditing().connectedShapeWasInserted(*connected);
        view.directEditing().registerSelectionRestorer(undo, before);
        last_ = copy;
        editCreatedGraphic(*copy, view);
    }
    view.directEditing().endCreatingGraphic();
    return true;
}

ZDLayer* ZDGraphicTool::layerToAddGraphics(GraphicView& view) { return view.layerToAddGraphics(); }

bool ZDGraphicTool::createGraphic(Graphic& graphic, const kit::Event& e, GraphicView& view) {
    return view.directEditing().createGraphicWithEvent(graphic, e);
}

namespace {

// The presets document, read once per process and kept.
const ZDPortfolio* toolPresetsPortfolio() {
    // The result is kept even when it is null, so a presets file that is absent or cannot be read
    // is not tried again in this process.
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
        // Walked from the end, so the last graphic of the canvas becomes the first preset, which
        // loadFavorites takes as the current style.
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
            if (*it)
                if (auto prototype = loadPrototypeFromGraphic(**it)) out.push_back(std::move(prototype));
    }
    // Logged when no canvas has this title; a canvas that exists but is empty gives an empty list
    // quietly.
    if (!found) fnd::logf("Internal error: missing prototypes for %s", title.c_str());
    return out;
}

// A new copy for each call, so no caller can alter the default that stored entries are measured
// against.
std::shared_ptr<Graphic> ZDGraphicTool::defaultPrototype() const { return default_ ? default_->copy() : nullptr; }

namespace {

// Marks a reduced entry: the default prototype's keys the graphic has not,
// so the entry rebuilds without them.
constexpr const char* OmittedDefaultKeysKey = "OmittedDefaultKeys";

}  // namespace

// For a single prototype. storeFavorites works out the default's list once and passes it to the
// other overload.
fnd::Value ZDGraphicTool::reducedPropertyList(const Graphic& prototype) const {
    std::shared_ptr<Graphic> base = defaultPrototype();
    return reducedPropertyList(prototype, base ? base->propertyListRepresentation(nullptr) : fnd::Value());
}

// Keeps what differs from the default and names what is absent. With defaults {a: 1, b: 2, c: 3},
// a prototype {a: 1, b: 5} is stored as {b: 5} plus the omitted key c. If either side is no
// dictionary the whole list is returned.
fnd::Value ZDGraphicTool::reducedPropertyList(const Graphic& prototype, const fnd::Value& defaults) const {
    fnd::Value plist = prototype.propertyListRepresentation(nullptr);
    if (!defaults.isDictionary() || !plist.isDictionary()) return plist;
    fnd::Dictionary reduced;
    for (const auto& [key, value] : plist.dictionaryValue()) {
        const fnd::Value* same = defaults.find(key);
        if (!same || !(*same == value)) reduced[key] = value;
    }
    fnd::Array omitted;
    for (const auto& [key, value] : defaults.dictionaryValue())
        if (!plist.contains(key)) omitted.push_back(fnd::Value(key));
    // Written even when empty, because its presence is what marks an entry as reduced. A prototype
    // of another class than the default also stores "Class", which would otherwise make it look
    // whole.
    reduced[OmittedDefaultKeysKey] = fnd::Value(omitted);
    return fnd::Value(reduced);
}

// Reverses reducedPropertyList: the default's keys are laid down, the omitted ones erased and the
// entry's own put on top. {b: 5} with c omitted, over {a: 1, b: 2, c: 3}, gives {a: 1, b: 5}
// again.
std::shared_ptr<Graphic> ZDGraphicTool::graphicFromStoredEntry(const fnd::Value& entry, const fnd::Value& base,
                                                               PropertyListImportContext& context) const {
    if (!entry.isDictionary()) return nullptr;
    // Whole entries (as stored before, and the pen's) name their class;
    // reduced ones are completed from the default prototype.
    const bool reduced = entry.contains(OmittedDefaultKeysKey) || !entry.contains("Class");
    fnd::Value plist = entry;
    // Without a usable default a reduced entry is tried as it stands.
    if (reduced && base.isDictionary()) {
        fnd::Dictionary whole = base.dictionaryValue();
        for (const auto& omitted : entry[OmittedDefaultKeysKey].arrayValue()) whole.erase(omitted.stringValue());
        for (const auto& [key, value] : entry.dictionaryValue())
            if (key != OmittedDefaultKeysKey) whole[key] = value;
        plist = fnd::Value(whole);
    }
    return loadPrototypeUsingPropertyList(plist, context);
}

std::shared_ptr<Graphic> ZDGraphicTool::loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                                       PropertyListImportContext& context) const {
    std::shared_ptr<Graphic> g = Graphic::graphicWithPropertyListRepresentation(plist, &context, false);
    // A locked prototype would pass its lock on to the graphics created from it. Null means that
    // the list described no graphic.
    if (g && g->isLocked()) g->setIsLocked(false, nullptr);
    return g;
}

// Fills the tool's list on first use and does nothing afterwards. The images are read before the
// entries, because an entry refers to its image by the number its file is named with.
void ZDGraphicTool::loadFavorites() const {
    if (loaded_) return;
    // Set before the work starts, so a reader called from within the loading returns at once
    // instead of loading again.
    loaded_ = true;
    favorites_.clear();
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    const std::int64_t selection = defaults.integerForKey(selectionDefaultsKey());
    // A missing or negative setting selects the current style; the upper end is checked once the
    // favourites are known.
    selectedPrototypeIndex_ = selection > 0 ? static_cast<std::size_t>(selection) : 0;

    // The favourites' images, registered under the numbers of their files.
    PropertyListImportContext context;
    const std::string folder = favoritestyles::folderForLabel(label());
    std::error_code ec;
    // The error code form does not throw: if the folder does not exist the loop is skipped and the
    // tool has no stored images. An error part way ends the reading and keeps what was found.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        const unsigned long n = favoritestyles::numberOfFileName(name);
        if (n == 0) continue;  // not a file the tool wrote
        auto known = std::find_if(prototypeImageReferences_.begin(), prototypeImageReferences_.end(),
                                  [&](const auto& r) { return static_cast<unsigned long>(r->identifier()) == n; });
        if (known != prototypeImageReferences_.end()) {
            // A file already read keeps its reference object, so prototypes go on sharing it; this
            // context still has to be told of it.
            context.setImageReference(*known, static_cast<long>(n));
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        // The extra parentheses make this a variable; without them the line would declare a
        // function.
        fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string ext = it->path().extension().string();
        // The path's extension includes the dot: ".png" becomes "png".
        if (!ext.empty()) ext.erase(0, 1);
        auto reference = ImageReference::referenceWithData(std::move(bytes), ext);
        if (!reference.ok()) {
            fnd::logf("The favourite style image %s could not be read: %s", it->path().c_str(),
                      reference.error().message().c_str());
            continue;
        }
        (*reference)->setIdentifier(static_cast<long>(n));
        prototypeImageReferences_.push_back(*reference);
        context.setImageReference(*reference, static_cast<long>(n));
    }

    const fnd::Value stored = defaults.objectForKey(prototypesDefaultsKey());
    // An empty list counts as never stored, so the presets come back.
    if (stored.isNull() || (stored.isArray() && stored.arrayValue().empty())) {
        // Never stored: the shipped presets (the first is the current style).
        std::vector<std::shared_ptr<Graphic>> presets = presetsInCanvasNamed(label());
        // Without presets the prototype given at construction remains the current style.
        if (!presets.empty()) {
            prototype_ = presets.front();
            prototypeToolbarImage_.reset();
            favorites_.assign(presets.begin() + 1, presets.end());
        }
    } else if (!stored.isArray()) {
        fnd::logf("%s is not a list of prototypes; it is ignored", prototypesDefaultsKey().c_str());
    } else {
        const fnd::Array& list = stored.arrayValue();
        std::shared_ptr<Graphic> base = defaultPrototype();
        // Worked out once for the whole list, as a copy of the default has to be made for it.
        const fnd::Value basePlist = base ? base->propertyListRepresentation(nullptr) : fnd::Value();
        // Entry 0 is the current style, the others the favourites.
        if (!list.empty() && list[0].isDictionary())
            if (std::shared_ptr<Graphic> current = graphicFromStoredEntry(list[0], basePlist, context)) {
                prototype_ = std::move(current);
                prototypeToolbarImage_.reset();
            }
        for (std::size_t i = 1; i < list.size(); ++i) {
            std::shared_ptr<Graphic> g = graphicFromStoredEntry(list[i], basePlist, context);
            if (!g) {
                fnd::logf("Skipping stored prototype %zu of %s: not a graphic", i, prototypesDefaultsKey().c_str());
                // Later favourites move up by one when an entry is skipped, so their positions can
                // differ from the stored ones.
                continue;
            }
            favorites_.push_back(std::move(g));
        }
        // The graphics share one context, so each is restored from it after the whole list is read
        // and the import is finished.
        context.finishModelImport();
        if (prototype_) prototype_->restoreFromArchiveWithContext(&context);
        for (const auto& g : favorites_) g->restoreFromArchiveWithContext(&context);
    }
    // Indexes run from 0, the current style, to the number of favourites. With three favourites a
    // stored 5 becomes 3, the last of them.
    if (selectedPrototypeIndex_ > favorites_.size()) selectedPrototypeIndex_ = favorites_.size();
    for (const std::string& error : context.errors())
        fnd::logf("%s tool loadTool: %s", label().c_str(), error.c_str());
}

// Makes the image folder match the prototypes: one file for each image in use. It first sorts the
// images into known, new and unused, then removes the unused files and writes the new ones. False
// means that the images could not be saved, and storeFavorites then leaves the stored list as it
// was. A prototype that used a document's image ends up with the tool's own reference.
bool ZDGraphicTool::writePrototypeImages() const {
    // Starts with every image the tool has; each one found in use is struck off, and what remains
    // is deleted below.
    std::set<const ImageReference*> leftover;
    for (const auto& r : prototypeImageReferences_) leftover.insert(r.get());
    std::vector<std::shared_ptr<ImageReference>> fresh;
    std::map<const ImageReference*, std::shared_ptr<ImageReference>> copies;  // one file per shared image
    long highest = 0;
    // The list includes the current style, so its image is kept as well as those of the
    // favourites.
    std::vector<std::shared_ptr<Graphic>> list = prototypes();
    for (const auto& g : list) {
        auto* solid = dynamic_cast<SolidGraphic*>(g.get());
        std::shared_ptr<const ImageFill> fill = solid ? solid->imageFill() : nullptr;
        const std::shared_ptr<ImageReference> reference = fill ? fill->imageReference() : nullptr;
        if (!reference) continue;
        leftover.erase(reference.get());
        if (std::find(prototypeImageReferences_.begin(), prototypeImageReferences_.end(), reference) !=
            prototypeImageReferences_.end()) {
            // Keeps the largest number in use, from which new files are counted on.
            highest = std::max(highest, reference->identifier());
            continue;
        }
        // A document's image: the tool's own copy, numbered when written.
        std::shared_ptr<ImageReference>& copy = copies[reference.get()];
        // The map entry is empty the first time a document's image is met. A second prototype with
        // the same image finds it filled and shares that file.
        if (!copy) {
            // The same bytes as a file the tool already has: that file serves.
            auto own = std::find_if(prototypeImageReferences_.begin(), prototypeImageReferences_.end(),
                                    [&](const auto& r) { return r->isEqualToReference(*reference); });
            if (own != prototypeImageReferences_.end()) {
                copy = *own;
                leftover.erase(copy.get());
                highest = std::max(highest, copy->identifier());
            }
        }
        if (!copy) {
            // With neither bytes nor a picture no file could be written, so the prototype's fill
            // is left alone.
            if (!reference->originalData() && !reference->image()) continue;  // nothing to keep
            copy = std::make_shared<ImageReference>();
            copy->setOriginalData(reference->originalData(),
                                  reference->originalData() && !reference->extension().empty() ? reference->extension()
                                                                                               : "png",
                                  reference->image());
            fresh.push_back(copy);
        }
        // An equal fill is not set again: clear it so the tool's reference replaces the document's.
        std::shared_ptr<const ImageFill> own = fill->fillWithImageReference(copy);
        solid->setImageFill(nullptr, nullptr);
        solid->setImageFill(std::move(own), nullptr);
    }
    const std::string folder = favoritestyles::folderForLabel(label());
    // The folder is needed for writing alone, so a tool without new images does not create one.
    if (!fresh.empty()) {
        std::error_code ec;
        const auto status = std::filesystem::status(folder, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
            // Whatever is there is the user's: it is left alone and nothing is stored.
            fnd::logf("%s: error creating %s -- %s", "-[ZDGraphicTool(Private) _writePrototypesArray]", folder.c_str(),
                      "a file that is not a folder is in the way");
            return false;
        }
        // create_directories also answers false when there was nothing to create, so only a
        // reported error counts as failure.
        if (!std::filesystem::is_directory(status) && !std::filesystem::create_directories(folder, ec) && ec) {
            fnd::logf("%s: error creating %s -- %s", "-[ZDGraphicTool(Private) _writePrototypesArray]", folder.c_str(),
                      ec.message().c_str());
            return false;
        }
    }
    // The images no prototype uses any more go first, so a new number never
    // meets an old file.
    for (auto it = prototypeImageReferences_.begin(); it != prototypeImageReferences_.end();) {
        if (!leftover.count(it->get())) {
            ++it;
            continue;
        }
        std::error_code ignored;
        // A file that cannot be removed does not stop the store; its reference is forgotten either
        // way.
        std::filesystem::remove(folder + "/" + favoritestyles::fileNameForReference(**it), ignored);
        it = prototypeImageReferences_.erase(it);
    }
    // Numbers are given from the back: with 3 the highest in use and two new images, the second
    // becomes 4 and the first 5.
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        (*it)->setIdentifier(++highest);
        const std::string path = folder + "/" + favoritestyles::fileNameForReference(**it);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto& data = (*it)->originalData();
        if (data) out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
        // Closed before the check, because the last buffered bytes are written here and a full
        // disk may show up no earlier.
        out.close();
        if (!out) {
            // A list naming a file that is not there would lose the image: the stored list stays.
            fnd::logf("The favourite style image %s could not be written", path.c_str());
            std::error_code ignored;
            // A half-written file would be read as an image at the next load.
            std::filesystem::remove(path, ignored);
            return false;
        }
        // Listed once its file is complete, so the tool's list names no image that failed to be
        // written.
        prototypeImageReferences_.push_back(*it);
    }
    return true;
}

// Writes the whole list to the user defaults: the images first, since the entries refer to them by
// number. The selected index is saved separately by storeSelection.
void ZDGraphicTool::storeFavorites() const {
    if (!writePrototypeImages()) return;
    std::shared_ptr<Graphic> base = defaultPrototype();
    const fnd::Value defaults = base ? base->propertyListRepresentation(nullptr) : fnd::Value();
    fnd::Array list;
    // Position 0 is always filled, so that favourites start at 1. An empty entry names no class
    // and is read back as a reduced one, which gives the default style.
    list.push_back(prototype_ ? reducedPropertyList(*prototype_, defaults) : fnd::Value(fnd::Dictionary{}));
    for (const auto& g : favorites_) list.push_back(reducedPropertyList(*g, defaults));
    fnd::UserDefaults::standardUserDefaults().setObject(prototypesDefaultsKey(), fnd::Value(list));
}

void ZDGraphicTool::storeSelection() const {
    fnd::UserDefaults::standardUserDefaults().setInteger(selectionDefaultsKey(),
                                                         static_cast<std::int64_t>(selectedPrototypeIndex_));
}

// Splits a list back into current style and favourites and finds the selected graphic's new place:
// if a style is inserted at 1, a selection at 2 becomes 3. The pointer serves for comparison only.
// Callers store the list themselves, and an empty list changes nothing.
void ZDGraphicTool::assignPrototypes(std::vector<std::shared_ptr<Graphic>> list, const Graphic* selected) {
    if (list.empty()) return;
    prototype_ = list.front();
    favorites_.assign(list.begin() + 1, list.end());
    prototypeToolbarImage_.reset();
    // A selected graphic that is no longer in the list leaves this at 0, the current style.
    std::size_t index = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == selected) index = i;
    // The selection is written only when it moved, which spares the user defaults a write on most
    // edits.
    if (index != selectedPrototypeIndex_) {
        selectedPrototypeIndex_ = index;
        storeSelection();
    }
}

// Answers a new vector sharing the tool's graphics: reordering it does not affect the tool, while
// changing a graphic in it does.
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

// Adds a copy as a favourite, so later changes to the given graphic do not reach the tool.
void ZDGraphicTool::addPrototypeFromGraphic(const Graphic& graphic, std::size_t index) {
    loadFavorites();
    std::shared_ptr<Graphic> copy = loadPrototypeFromGraphic(graphic);
    if (!copy) return;
    const Graphic* selected = prototype().get();
    std::vector<std::shared_ptr<Graphic>> list = prototypes();
    // Never in place of the current style.
    const std::size_t at = std::min(std::max<std::size_t>(index, 1), list.size());
    // With three entries, index 0 goes in at 1 and index 99 at 3, the end.
    list.insert(list.begin() + static_cast<long>(at), std::move(copy));
    assignPrototypes(std::move(list), selected);
    storeFavorites();
}

void ZDGraphicTool::removePrototypeAtIndex(std::size_t index) {
    loadFavorites();
    // Indexes count the current style as 0, so the last favourite is at favorites_.size() and not
    // one below it.
    if (index == 0 || index > favorites_.size()) return;  // the current style stays
    const Graphic* selected = prototype().get();
    std::vector<std::shared_ptr<Graphic>> list = prototypes();
    list.erase(list.begin() + static_cast<long>(index));
    // Removing the selected favourite selects the current style.
    assignPrototypes(std::move(list), selected);
    storeFavorites();
}

// The target is a gap in the list as it was before the move. In [c, a, b, d], moving 1 to 3 lowers
// the target to 2 and gives [c, b, a, d]: a lands in front of d. Whatever ends at 0 becomes the
// current style, and the selection stays with its graphic.
void ZDGraphicTool::movePrototypeFromIndex(std::size_t from, std::size_t to) {
    loadFavorites();
    std::vector<std::shared_ptr<Graphic>> list = prototypes();
    if (from >= list.size()) return;
    const Graphic* selected = prototype().get();
    std::shared_ptr<Graphic> moved = list[from];
    list.erase(list.begin() + static_cast<long>(from));
    if (to > from) --to;
    // A target beyond the end appends.
    list.insert(list.begin() + static_cast<long>(std::min(to, list.size())), std::move(moved));
    assignPrototypes(std::move(list), selected);
    storeFavorites();
}

// Index 0 is allowed here, unlike in removePrototypeAtIndex: it replaces the current style.
void ZDGraphicTool::replacePrototypeAtIndex(std::size_t index, const Graphic& graphic) {
    loadFavorites();
    if (index > favorites_.size()) return;
    std::shared_ptr<Graphic> copy = loadPrototypeFromGraphic(graphic);
    if (!copy) return;
    std::vector<std::shared_ptr<Graphic>> list = prototypes();
    const Graphic* selected = prototype().get();
    // Noted before the copy is moved into the list, after which the pointer can no longer be asked
    // for it.
    if (list[index].get() == selected) selected = copy.get();  // the replacement stays selected
    list[index] = std::move(copy);
    assignPrototypes(std::move(list), selected);
    storeFavorites();
}

void ZDGraphicTool::setCurrentPrototype(const Graphic& graphic) {
    loadFavorites();
    // Alt held while a style is picked shows it in the inspectors as well.
    const kit::Event* event = kit::Application::shared().currentEvent();
    const bool option = event && event->has(kit::EventModifierFlags::Option);
    if (&graphic == prototype().get()) {
        if (option) inspectStyle();
        return;
    }
    std::shared_ptr<Graphic> copy = loadPrototypeFromGraphic(graphic);
    if (!copy) return;
    setPrototype(std::move(copy));
    storeFavorites();
    storeSelection();
    if (option) inspectStyle();
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

std::shared_ptr<Graphic> ZDGraphicTool::loadPrototypeFromGraphic(const Graphic& graphic) const {
    // Through the graphic's property list and the tool's own loader, so a
    // style taken from a drawing is made into a prototype as a stored one is
    // (the shape tool's size and empty text, the text tool's sample letter).
    // The copy keeps the document's images until the list is written.
    DuplicationContext duplication(graphic.model());
    const fnd::Value plist = graphic.propertyListRepresentation(&duplication.exportContext());
    PropertyListImportContext& context = duplication.importContext();
    for (const auto& reference : duplication.exportContext().imageReferences())
        if (reference && reference->identifier()) context.setImageReference(reference, reference->identifier());
    std::shared_ptr<Graphic> copy = loadPrototypeUsingPropertyList(plist, context);
    if (!copy) return nullptr;
    copy->restoreFromArchiveWithContext(&context);
    context.finishModelImport();
    if (copy->isLocked()) copy->setIsLocked(false, nullptr);
    return copy;
}

std::string ZDGraphicTool::descriptionForPrototype(const Graphic& prototype) const {
    // A tool that shows its prototypes as artboards passes a narrower mask, so fewer parts of the
    // style are described.
    return shortHumanReadableStyleDescription(prototype, drawsPrototypesAsArtboards() ? 0x1CA : 0xFFFFFF);
}

bool ZDGraphicTool::graphicAppliesToTool(const Graphic& graphic) const {
    const std::shared_ptr<Graphic>& p = prototype();
    // Compares the text of the class names, not their addresses. A graphic of a derived class with
    // a name of its own does not match.
    return p && std::string_view(graphic.className()) == p->className();
}

bool ZDGraphicTool::graphicPrototypeIsEquivalentToPrototype(const Graphic& graphic, const Graphic& prototype) const {
    return graphic.isSimilarToGraphic(prototype, true);
}

bool ZDGraphicTool::styleOfGraphicIsRepresentedByGraphics(const Graphic& graphic,
                                                          const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    // Limits the comparison to the parts of the style that count for this tool.
    const long mask = styleMaskForRepresentation();
    return std::any_of(graphics.begin(), graphics.end(),
                       [&](const auto& r) { return r && r->isSimilarToGraphic(graphic, true, mask); });
}

std::vector<std::shared_ptr<Graphic>> ZDGraphicTool::uniqueGraphicsUnrepresentedByFavorites(
    const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    // Begins with the favourites and grows with every graphic accepted, so two alike in the input
    // give one result, the earlier. The current style is not among them: a graphic like it alone
    // is still returned.
    std::vector<std::shared_ptr<Graphic>> represented = favorites();
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : graphics) {
        if (!g || styleOfGraphicIsRepresentedByGraphics(*g, represented)) continue;
        represented.push_back(g);
        out.push_back(g);
    }
    return out;
}

ZDShapeTool::ZDShapeTool() : ZDGraphicTool("Shape", ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 32, 32})) {}
ZDShapeTool::ZDShapeTool(std::string label, std::shared_ptr<Graphic> prototype)
    : ZDGraphicTool(std::move(label), std::move(prototype)) {}
std::string ZDShapeTool::toolTip() const { return "Shape Tool" + parentheticalHotKeyString() + ": Create shapes"; }

bool ZDShapeTool::graphicAppliesToTool(const Graphic& graphic) const {
    if (!ZDGraphicTool::graphicAppliesToTool(graphic)) return false;
    if (dynamic_cast<const SolidGraphic*>(&graphic)) {
        const auto image = graphic.imageFill();
        if (image && !image->isEmpty()) return true;
    }
    const auto fill = graphic.fillStyle();
    const auto stroke = graphic.strokeStyle();
    return (fill && fill->draws()) || (stroke && stroke->draws());
}

std::shared_ptr<Graphic> ZDShapeTool::loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                                     PropertyListImportContext& context) const {
    std::shared_ptr<Graphic> g = ZDGraphicTool::loadPrototypeUsingPropertyList(plist, context);
    if (auto* solid = dynamic_cast<SolidGraphic*>(g.get())) {
        solid->disallowNotifications();
        if (solid->textArea()) solid->setTextContents("", nullptr);
        solid->setBounds({0, 0, 32, 32}, nullptr);
        solid->allowNotifications();
    }
    return g;
}

std::string ZDShapeTool::descriptionForPrototype(const Graphic& prototype) const {
    // The shape's name, then its style; a shape with no style to tell of is
    // named by its image fill, else by its name alone.
    const std::string name = shortHumanReadableDescription(prototype);
    std::string style = ZDGraphicTool::descriptionForPrototype(prototype);
    if (style == name) style.clear();
    else if (style.rfind(name + ", ", 0) == 0) style.erase(0, name.size() + 2);
    if (!style.empty()) return name + ", " + style;
    const auto image = prototype.imageFill();
    if (image && !image->isEmpty()) return name + ", " + fnd::localizedString("Image");
    return name;
}

namespace {
// A borderless text shape showing a sample letter of the style.
std::shared_ptr<Graphic> textPrototype() { return textshape::defaultTextShape(fnd::localizedString("A")); }


// Autosizing 1 and the default text scale and offset (no undo, no notices).
void adjustTextPrototype(SolidGraphic& g) {
    // Without this the corrections would raise change notices, and since the text tool calls this
    // before its store begins, the observer would start another round. It must be paired with the
    // call at the end.
    g.disallowNotifications();
    if (g.autosizing() != 1) g.setAutosizing(1, nullptr);
    // Replaced only where it differs from the default; a graphic without a position style is left
    // as it is.
    const auto& position = g.textPositionStyle();
    if (position && (!position->useDefaultScale() || position->scaleFactor() != draw::Size{1, 1} ||
                     position->offsetFromCenter() != draw::Point{0, 0}))
        g.setTextPositionStyle(position->styleWithUseDefaultScale(true)->styleWithScaleFactor({1, 1})->styleWithOffsetFromCenter({0, 0}),
                               nullptr);
    g.allowNotifications();
}

}  // namespace

ZDTextTool::ZDTextTool() : ZDGraphicTool("Text", textPrototype()) {}

std::string ZDTextTool::toolTip() const {
    return "Text Tool" + parentheticalHotKeyString() + ": Create new text or edit existing text";
}

// Corrects the prototype before the base class stores it, so an edit of its scale or offset in an
// inspector is not saved. Other kinds of graphic are neither stored nor announced.
void ZDTextTool::graphicChanged(Graphic& graphic) {
    auto* solid = dynamic_cast<SolidGraphic*>(&graphic);
    if (!solid) return;  // only text shapes are this tool's
    adjustTextPrototype(*solid);
    ZDGraphicTool::graphicChanged(graphic);
}

std::shared_ptr<Graphic> ZDTextTool::loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                                    PropertyListImportContext& context) const {
    std::shared_ptr<Graphic> g = ZDGraphicTool::loadPrototypeUsingPropertyList(plist, context);
    if (auto* solid = dynamic_cast<SolidGraphic*>(g.get())) {
        // A stored text prototype keeps its paddings, wrapping and text
        // attributes; its size, styles and sample letter are the tool's.
        solid->disallowNotifications();
        solid->setBounds(textshape::kDefaultBounds, nullptr);
        solid->setFillStyleDraws(false, nullptr);
        solid->setStrokeStyleDraws(false, nullptr);
        solid->setShadowStyleDraws(false, nullptr);
        solid->setTextContents(fnd::localizedString("A"), nullptr);
        solid->allowNotifications();
        // Comes after notices are allowed again, because it switches them off and on itself.
        adjustTextPrototype(*solid);
    }
    return g;
}


std::string ZDTextTool::descriptionForPrototype(const Graphic& prototype) const {
    const auto* solid = dynamic_cast<const SolidGraphic*>(&prototype);
    const TextArea* text = solid ? solid->textArea() : nullptr;
    std::optional<draw::Font> font;
    if (text) font = text->typingAttributes().font;
    if (!font && solid && solid->fontStyle()) font = solid->fontStyle()->font();
    if (!font) return ZDGraphicTool::descriptionForPrototype(prototype);
    std::string name = font->familyName();
    const std::string& face = font->faceName();
    if (!face.empty() && face != "Regular" && face != "Roman" && face != "Book" && face != "Normal") name += " " + face;
    char size[32];
    std::snprintf(size, sizeof size, "%0.1f", font->pointSize());
    return name + " " + size + fnd::localizedString("pt");
}

bool ZDTextTool::graphicAppliesToTool(const Graphic& graphic) const {
    if (std::string_view(graphic.className()) != "ShapedGraphic") return false;
    const TextArea* text = graphic.textArea();
    return text && !text->isEmpty();
}

bool ZDTextTool::graphicPrototypeIsEquivalentToPrototype(const Graphic& graphic, const Graphic& prototype) const {
    return graphic.isSimilarToGraphic(prototype, true, 0x108);
}

ZDTextTool::TextClickTarget ZDTextTool::textClickTargetAt(draw::Point p, GraphicView& view) const {
    TextClickTarget target;
    auto hit = view.graphicUnderPoint(p, GraphicView::HitTextAreasFirst | GraphicView::HitDeepestInGroups);
    if (!hit) return target;
    if (auto* line = dynamic_cast<LineGraphic*>(hit.get())) {
        // On a line: the text of its label under the click (a label may lie
        // behind its line), else a new label where the click meets the
        // line's path. A locked line, or a click on an arrowhead, makes a
        // text shape.
        if (line->isLocked()) return target;
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        for (Graphic* label : labels)
            if (TextArea* text = label->textAreaAtPoint(p); text && !label->isLocked()) {
                target.graphic = label->shared_from_this();
                target.selected = target.graphic;
                target.text = text;
                target.wouldCreate = text->isEmpty();
                return target;
            }
        if (line->bezierPath().isStrokeHitByPoint(p, view.hitPadding())) {
            target.graphic = hit;
            target.wouldCreate = true;
        }
        return target;
    }
    // Anywhere on a graphic with a text area: its text, the one under the
    // click when it has several. A locked group passes no click to its
    // members' text.
    for (const Graphic* up = hit->group(); up; up = up->group())
        if (up->isLocked()) return target;
    TextArea* text = hit->textAreaAtPoint(p) ? hit->textAreaAtPoint(p) : hit->textArea();
    if (!text || hit->isLocked()) return target;
    // The graphic the text belongs to is outlined (a group's member), the
    // one hit is selected.
    target.graphic = text->graphic() ? text->graphic()->shared_from_this() : hit;
    target.selected = hit;
    target.text = text;
    target.wouldCreate = text->isEmpty();
    return target;
}

bool ZDTextTool::mouseDown(const kit::Event& e, GraphicView& view) {
    resignActiveToolInView(view);
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // A click on a graphic that has text, or takes it, edits that text.
    if (const TextClickTarget target = textClickTargetAt(p, view); target.graphic) {
        if (target.text) {
            if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(target.selected);
            view.startEditingText(target.text);
        } else if (auto* line = dynamic_cast<LineGraphic*>(target.graphic.get())) {
            view.directEditing().addLabelToLine(*line, p);
        }
        swallowHeldHotKey(view);
        return true;
    }
    ZDGraphicTool::mouseDown(e, view);
    // A drag cancelled with Escape makes nothing, not even the click's text.
    if (!lastCreatedGraphic() && !lastCreationCancelled() && view.graphModel() && prototype()) {
        // A click makes a text shape of the prototype's size at the click.
        ZDLayer* shown = view.layerToAddGraphics();
        ZDLayer* layer = shown ? canvasinteraction::layerHoldingGraphicsAddedTo(shown) : nullptr;
        std::shared_ptr<Graphic> copy = prototype()->copy();
        if (layer && copy) {
            // The prototype's sample text is not the new text.
            if (copy->isSolidGraphic() && copy->textArea()) copy->textArea()->setTextContents("", nullptr);
            const draw::Rect b = prototype()->geometricBounds();
            copy->setBounds({p.x, p.y, b.width(), b.height()}, nullptr);
            fnd::UndoManager* undo = view.undoManager();
            layer->addGraphic(copy, undo);
            if (shown != layer && view.graphModel()) setDisplayModel(*copy, view.graphModel());
            if (undo) undo->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
            if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(copy);
            editCreatedGraphic(*copy, view);
        }
    }
    return true;
}

void ZDTextTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    const std::shared_ptr<Graphic> before = hover_.lock();
    const bool wasCreating = hoverWouldCreate_;
    hover_.reset();
    hoverWouldCreate_ = false;
    followTextAt(e, view);
    // What a click would edit is outlined: the text it would edit, or the
    // graphic it would add text to; nothing else is.
    const std::shared_ptr<Graphic> now = hover_.lock();
    std::uint64_t mode = 0;
    if (now) mode = hoverWouldCreate_ ? ZDTargetHighlightTextPlace : ZDTargetHighlightText2;
    if (now != before || hoverWouldCreate_ != wasCreating || (now && view.hoverTargetGraphic() != now))
        view.setHoverTargetGraphic(now, mode);
}

void ZDTextTool::resignActiveToolInView(GraphicView& view) {
    if (hover_.lock() && view.hoverTargetGraphic() == hover_.lock()) view.setHoverTargetGraphic(nullptr, 0);
    hover_.reset();
    hoverWouldCreate_ = false;
}

void ZDTextTool::followTextAt(const kit::Event& e, GraphicView& view) {
    const ZDModel* canvas = view.graphModel();
    if (!canvas) return;
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    if (!draw::pointInRect(p, view.visibleRect())) return;
    // The click's own hit test asks the canvas's index for the graphics near
    // the pointer, and answers at once where there are none.
    const TextClickTarget target = textClickTargetAt(p, view);
    hover_ = target.graphic;
    hoverWouldCreate_ = target.graphic && target.wouldCreate;
}

void ZDLineTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    if (!canvas) return;
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // Option reverses whether the prototype's line may connect; Command, or
    // a pointer off the visible canvas, shows no target.
    const Graphic* proto = prototype().get();
    const bool allowed = !proto || (proto->isLineGraphic() ? proto->allowConnectionsToBeMade() : proto->allowConnections());
    const bool option = e.has(kit::EventModifierFlags::Option);
    Graphic* target = nullptr;
    int info = 0;
    if (allowed != option && !e.has(kit::EventModifierFlags::Command) && draw::pointInRect(p, view.visibleRect())) {
        // The graphics a line started here may attach to, as its creation
        // takes them: those of the canvas's own visible, unlocked layers
        // (only those near the pointer are asked).
        const double padding = view.hitPadding();
        const draw::Rect around{p.x - padding, p.y - padding, 2 * padding, 2 * padding};
        auto attachable = [](const ZDLayer& l) { return l.isVisible() && !l.isLocked() && !l.isLayerClone(); };
        std::vector<std::shared_ptr<Graphic>> near;
        for (const auto& layer : ZDSpatialIndex::candidatesInRect(*canvas, around, attachable))
            for (Graphic* g : layer.graphics)
                if (draw::intersectsRect(g->drawingBounds(), around)) near.push_back(g->shared_from_this());
        target = Graphic::connectionUnderPoint(p, near, &info, 1 / std::max(view.pixelsPerPoint(), 1e-9), option);
    }
    // A new place to connect to is felt: another magnet, or a magnet of another target.
    if (hapticFeedback_ && target && info >= 0 && view.directEditing().lineTargetInfo() != info)
        kit::HapticFeedbackManager::defaultPerformer().performFeedbackPattern(
            kit::HapticFeedbackPattern::Alignment, kit::HapticFeedbackPerformanceTime::DrawCompleted);
    hover_ = target;
    // The place on the target too: a magnet's index + 1 animates that magnet.
    view.directEditing().setTargetGraphicForLine(target, target ? info : 0);
}

void ZDLineTool::becomeActiveToolInView(GraphicView&) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    hapticFeedback_ = d.boolForKey("EnableHapticFeedback") && d.boolForKey("EnableHapticFeedbackForGuides");
}

// Runs the movement code again, so that pressing Option or Command updates the target while the
// pointer rests.
void ZDLineTool::flagsChanged(const kit::Event& e, GraphicView& view) {
    // A modifier change carries no position: the pointer's is used.
    kit::Event at = e;
    if (kit::Window* w = view.window()) at.locationInWindow = w->mouseLocationOutsideOfEventStream();
    mouseMoved(at, view);
}

void ZDLineTool::resignActiveToolInView(GraphicView& view) {
    hover_ = nullptr;
    view.directEditing().setTargetGraphicForLine(nullptr);
}

void ZDTextTool::editCreatedGraphic(Graphic& graphic, GraphicView& view) {
    if (!graphic.textArea()) return;
    view.startEditingText(graphic.textArea());
    swallowHeldHotKey(view);
}

// Held down, the tool's key repeats: none of those presses may reach the
// editor just opened. Waits for the key's release and drops its repeats
// queued before it; other keys typed meanwhile keep their turn. A menu, a
// window that becomes key or the application going inactive end the wait,
// since the release may then go elsewhere.
void ZDTextTool::swallowHeldHotKey(GraphicView& view) {
    if (!isTemporary()) return;
    kit::Window* window = view.window();
    // The hot keys are those of a document window's palette: the tool
    // manager's, which every window shares.
    if (!window || !view.documentWindow() || !view.documentWindow()->modeController()) return;
    const ZDToolManager& tools = ZDToolManager::sharedToolManager();
    auto isHotKey = [&](const kit::Event& e) {
        const char32_t c = e.firstCharacterIgnoringModifiers();
        return c != 0 && tools.toolForChar(c) == this;
    };
    kit::Application& app = kit::Application::shared();
    const kit::EventMask mask =
        kit::EventMasks::KeyDown | kit::EventMasks::KeyUp | kit::eventMaskFromType(kit::EventType::ApplicationDefined);
    std::vector<kit::Event> kept;
    for (;;) {
        std::optional<kit::Event> e = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!e) break;
        if (e->type == kit::EventType::ApplicationDefined) {
            if (!kit::Application::isTrackingInterruption(*e)) kept.push_back(*e);
            break;
        }
        const bool ours = e->window == window && isHotKey(*e);
        if (ours && (e->type == kit::EventType::KeyDown || e->isARepeat)) continue;  // a repeat
        kept.push_back(*e);
        if (ours) break;  // let go
    }
    for (const kit::Event& e : kept) app.postEvent(e);
}

ZDLineTool::ZDLineTool() : ZDLineTool("Line") {}

std::string ZDLineTool::toolTip() const {
    return "Line Tool" + parentheticalHotKeyString() + ": Draw lines or connect objects";
}

bool ZDLineTool::graphicAppliesToTool(const Graphic& graphic) const {
    const std::string_view name = graphic.className();
    return name == "LineGraphic" || name == "ConnectedGraphic";
}

ZDLineTool::ZDLineTool(std::string label)
    : ZDGraphicTool(std::move(label), LineGraphic::lineWithPoints({{0, 0}, {72, 0}})) {}
