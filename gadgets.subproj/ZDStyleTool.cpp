/*
 * Carries style between graphics through a named pasteboard: a pick-up gathers a graphic's styles,
 * keeps the kinds the user allows and writes them as a property list, and a brushing reads that
 * list back and applies it. The pasteboard is the only store of the picked style; the tool itself
 * caches just the picture and cursor made from it. Code that changes the pasteboard must therefore
 * call redrawTheStyleBrush() afterwards, which drops both caches and notifies observers. Pointer
 * moves, modifier changes and presses share one rule, that Option or an empty brush picks up and
 * anything else applies, so cursor, outline and click agree.
 */
#include "gadgets.subproj/ZDStyleTool.h"

#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDStyleKinds.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolMenuTarget.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/ImageRegistry.h"
#include "kit/ScrollView.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Shape.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include <functional>

// Serializes before touching the board, so a style that cannot be written is logged and leaves the
// board's earlier contents in place.
void ZDWriteStylePropertyList(const fnd::Value& style, kit::Pasteboard& board) {
    auto data = fnd::writeBinaryPropertyList(style);
    if (!data.ok()) {
        fnd::logf("Error serializing style data %s", data.error().message().c_str());
        return;
    }
    board.declareTypes({GraphicStyleType}, nullptr);
    board.setData(*data, GraphicStyleType);
}

// A board without the style type yields none silently, since an empty brush is an ordinary state;
// only data that is present but unusable is logged.
std::optional<fnd::Value> ZDReadStylePropertyList(kit::Pasteboard& board) {
    auto data = board.dataForType(GraphicStyleType);
    if (!data) return std::nullopt;
    auto plist = fnd::readPropertyList(*data);
    // The ok() test must come first: a failed parse has no value to ask isDictionary() of. The
    // message below makes the same distinction.
    if (!plist.ok() || !plist->isDictionary()) {
        fnd::logf("Data is not a property list: %s", plist.ok() ? "not a dictionary" : plist.error().message().c_str());
        return std::nullopt;
    }
    return *plist;
}

namespace {

// The style kinds of the brush's menu, in its order.
struct StyleKind {
    long bit;
    const char* title;
    const char* element;  // the model's element of that kind (none: the model keeps none)
};
constexpr StyleKind styleKinds[] = {
    {ZDStyleKind::Fill, "Fill", FillElementName},
    {ZDStyleKind::Stroke, "Stroke", StrokeElementName},
    {ZDStyleKind::Shadow, "Shadow", ShadowElementName},
    {ZDStyleKind::Image, "Image", nullptr},
    {ZDStyleKind::Font, "Font", FontElementName},
    {ZDStyleKind::Shape, "Shape", nullptr},
    {ZDStyleKind::LineType, "Line Type", nullptr},
    {ZDStyleKind::Arrows, "Line Endings", nullptr},
    {ZDStyleKind::TextPlacement, "Text Position", TextPositionElementName},
};

}  // namespace

// Copies only elements whose kind bit is set and which the dictionary holds. With Fill and Shape
// allowed and a style of fill and stroke, the result is the fill alone: Stroke's bit is off and
// Shape has no element name. The null name is tested first so that it never reaches find().
StyleDictionary ZDStylesOfKinds(const StyleDictionary& style, long kinds) {
    StyleDictionary kept;
    for (const StyleKind& k : styleKinds) {
        if (!k.element || !(kinds & k.bit)) continue;
        if (auto it = style.find(k.element); it != style.end()) kept.insert(*it);
    }
    return kept;
}

// The actions capture this, which stays valid because the tool owns the menu target and cannot be
// copied. Their names must match the strings popupMenu() passes to addItem().
ZDStyleTool::ZDStyleTool()
    : ZDTool("Style Brush"), menuTarget_(std::make_unique<ZDToolMenuTarget>([this](kit::Menu& m) { popupMenu(m); })) {
    menuTarget_->addAction("menuStyleAction:", [this](kit::Object* sender) {
        if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) toggleStyleKind(item->tag());
    });
    menuTarget_->addAction("selectAllStyles:", [this](kit::Object*) { selectAllStyles(); });
    menuTarget_->addAction("selectNoStyles:", [this](kit::Object*) { selectNoStyles(); });
    menuTarget_->addAction("clearContents:", [this](kit::Object*) { clearContents(); });
    // A function-local static runs its initializer once, so the default is registered a single
    // time however many brushes are constructed.
    static const bool registered = [] {
        fnd::UserDefaults::standardUserDefaults().registerDefaults(
            fnd::Dictionary{{AllowedStylesKey, fnd::Value(static_cast<std::int64_t>(AllStyles))}});
        return true;
    }();
    (void)registered;
}

// Defined here because the header only forward-declares ZDToolMenuTarget, and unique_ptr needs the
// complete type to delete it.
ZDStyleTool::~ZDStyleTool() = default;

bool ZDStyleTool::pickUpFromStencilShape(const Graphic& shape, ZDDocumentWindow& window) {
    ZDToolModes* modes = window.modeController();
    // dynamic_cast of a null pointer gives null, so a window with no current tool takes the same
    // false path as one with another tool.
    auto* brush = modes ? dynamic_cast<ZDStyleTool*>(modes->currentTool()) : nullptr;
    if (!brush) return false;
    brush->pickStyleFromGraphic(shape);
    return true;
}

long ZDStyleTool::allowedStyles() const {
    return static_cast<long>(fnd::UserDefaults::standardUserDefaults().integerForKey(AllowedStylesKey));
}

void ZDStyleTool::setAllowedStyles(long kinds) {
    fnd::UserDefaults::standardUserDefaults().setInteger(AllowedStylesKey, kinds);
}

void ZDStyleTool::toggleStyleKind(long kind) {
    const long mask = allowedStyles();
    // With kind a single bit, subtracting or adding it flips just that bit: mask 5 with kind 4
    // becomes 1, and mask 1 with kind 4 becomes 5. From an empty mask the kind is added, so the
    // refusal below is reached only when switching off.
    const long next = (mask & kind) ? mask - kind : mask + kind;
    if (next == 0) {
        kit::Application::shared().beep();
        return;
    }
    setAllowedStyles(next);
    // The loaded style was filtered by the previous mask, so it is dropped rather than left
    // disagreeing with the menu.
    clearContents();
}

void ZDStyleTool::selectAllStyles() {
    setAllowedStyles(AllStyles);
    clearContents();
}

void ZDStyleTool::selectNoStyles() {
    setAllowedStyles(0);
    clearContents();
}

// Checks only that the type is offered, without parsing the data. A true result does not promise
// that ZDReadStylePropertyList() succeeds, so callers that read the style still handle none.
bool ZDStyleTool::isLoaded() const {
    return kit::Pasteboard::withName(PasteboardName).availableTypeFromArray({GraphicStyleType}) == GraphicStyleType;
}

void ZDStyleTool::clearContents() {
    // The board is emptied before the redraw is announced, so an observer that asks isLoaded()
    // during the notice already gets false.
    kit::Pasteboard::withName(PasteboardName).clearContents();
    redrawTheStyleBrush();
}

void ZDStyleTool::popupMenu(kit::Menu& menu) {
    menu.removeAllItems();
    menu.setAutoenablesItems(false);
    menu.setDelegate(menuTarget_.get());
    const long mask = allowedStyles();
    for (const StyleKind& k : styleKinds) {
        kit::MenuItem* item = menuTarget_->addItem(menu, fnd::localizedString(k.title), "menuStyleAction:");
        // The tag carries the kind's bit back to toggleStyleKind() when the item is chosen.
        item->setTag(k.bit);
        item->setState((mask & k.bit) ? kit::ControlState::On : kit::ControlState::Off);
    }
    menu.addItem(kit::MenuItem::separatorItem());
    // Only commands that would change something are added: a mask of 0 offers All Styles but not
    // No Styles, a full mask the reverse, and a partial mask both.
    if (mask != AllStyles) menuTarget_->addItem(menu, fnd::localizedString("All Styles"), "selectAllStyles:");
    if (mask != 0) menuTarget_->addItem(menu, fnd::localizedString("No Styles"), "selectNoStyles:");
    if (isLoaded()) menuTarget_->addItem(menu, fnd::localizedString("Clear Contents"), "clearContents:");
}

std::string ZDStyleTool::toolTip() const {
    return "Style Brush" + parentheticalHotKeyString() + ": Replicate an object's styles";
}

namespace {

constexpr draw::Point BrushHotSpot{4, 14};

// A named picture drawn at the origin at its own size in points.
void drawBrushPart(draw::Context& c, const char* name, double scale) {
    kit::Image::RenderOptions o;
    o.size = {16, 16};
    o.scale = scale;
    // A picture the registry cannot render is left out, and the other parts are still drawn.
    if (auto picture = kit::ImageRegistry::shared().render(name, o)) c.drawImage(*picture, {0, 0, 16, 16});
}

std::shared_ptr<const draw::Image> brushPicture(draw::Size size, const std::function<void(draw::Context&, double)>& paint) {
    constexpr double scale = 2.0;  // sharp on a dense screen, scaled down elsewhere
    draw::BitmapOptions options;
    options.scale = scale;
    // Flipped so that y runs down, as the daub's points assume.
    options.flipped = true;
    auto target = draw::BitmapTarget::create(size, options);
    // Failure to create the target returns null without calling paint; failure to make the image
    // returns null as well.
    if (!target.ok()) return nullptr;
    paint((*target)->context(), scale);
    auto image = (*target)->makeImage();
    return image.ok() ? std::shared_ptr<const draw::Image>(*image) : nullptr;
}

}  // namespace

std::shared_ptr<const draw::Image> ZDStyleTool::plainBrushImage() {
    // Painted on first use and then shared. It does not depend on the pasteboard, so
    // redrawTheStyleBrush() has no need to reset it.
    static const std::shared_ptr<const draw::Image> image = brushPicture({16, 16}, [](draw::Context& c, double scale) {
        for (const char* name : {"BrushBristles", "BrushHandle", "BrushArrows"}) drawBrushPart(c, name, scale);
    });
    return image;
}

kit::Cursor ZDStyleTool::plainBrushCursor() {
    static const kit::Cursor cursor(plainBrushImage(), BrushHotSpot, {16, 16});
    return cursor;
}

std::shared_ptr<Graphic> ZDStyleTool::polygonWithStyleFromBrushPasteboard() const {
    if (!isLoaded()) return nullptr;
    auto plist = ZDReadStylePropertyList(kit::Pasteboard::withName(PasteboardName));
    if (!plist) return nullptr;
    // The daub of paint at the brush's tip, in the picture's points (y down).
    static constexpr draw::Point daub[] = {{6, 16}, {9, 14}, {11, 12}, {9, 10}, {7, 8}, {6, 9}, {4.5, 8}, {1, 10}};
    draw::BezierPath path;
    path.moveTo(daub[0]);
    for (std::size_t i = 1; i < std::size(daub); ++i) path.lineTo(daub[i]);
    path.closePath();
    // The points span x from 1 to 11 and y from 8 to 16, so the bounds start at (1, 8) and measure
    // 10 by 8.
    const draw::Rect bounds = path.bounds();
    auto sample = ShapedGraphic::graphicWithShapeName("Rectangle", bounds);
    if (!sample) return nullptr;
    // The sample is a throwaway graphic, so the null undo manager keeps its styling out of any
    // document's undo history.
    sample->applyStyle(styleDictionaryFromPropertyList(*plist), nullptr);
    sample->setShape(BezierShape::shapeWithPath(path, bounds), bounds, nullptr);
    return sample;
}

std::shared_ptr<const draw::Image> ZDStyleTool::brushImage() const {
    // Valid until redrawTheStyleBrush() resets it; a changed pasteboard alone is not noticed here.
    if (brushImage_) return brushImage_;
    std::shared_ptr<Graphic> sample = polygonWithStyleFromBrushPasteboard();
    brushImage_ = brushPicture({18, 18}, [&](draw::Context& c, double scale) {
        // An empty brush has no sample and shows just bristles and handle. Stroke and shadow are
        // switched off on this private sample only, so the picked style on the pasteboard keeps
        // them. The daub is drawn first so that the bristles lie over it.
        if (sample) {
            sample->setStrokeStyleDraws(false, nullptr);
            sample->setShadowStyleDraws(false, nullptr);
            sample->drawWithViewSettings(c, ZDDrawingViewProperties{});
        }
        drawBrushPart(c, "BrushBristles", scale);
        drawBrushPart(c, "BrushHandle", scale);
    });
    return brushImage_;
}

kit::Cursor ZDStyleTool::brushCursor() const {
    if (!brushCursor_) brushCursor_ = kit::Cursor(brushImage(), BrushHotSpot, {18, 18});
    return *brushCursor_;
}

kit::Cursor ZDStyleTool::cursorWithOption(bool option) const {
    // The condition groups as (option or not loaded), the same test mouseDown() uses to choose a
    // pick-up.
    return option || !isLoaded() ? plainBrushCursor() : brushCursor();
}

kit::Cursor ZDStyleTool::cursorForGraphicView(GraphicView&) const {
    const kit::Event* e = kit::Application::shared().currentEvent();
    // With no current event, Option counts as not held.
    return cursorWithOption(e && e->has(kit::EventModifierFlags::Option));
}

// Option can change while the pointer rests, with no move to refresh the cursor, so it is replaced
// here directly.
void ZDStyleTool::flagsChanged(const kit::Event& e, GraphicView& view) {
    if (kit::ScrollView* scroll = view.enclosingScrollView())
        scroll->setDocumentCursor(cursorWithOption(e.has(kit::EventModifierFlags::Option)));
}

void ZDStyleTool::redrawTheStyleBrush() {
    // Both caches go before the post: an observer that fetches the brush image in response must
    // get a newly drawn one.
    brushImage_.reset();
    brushCursor_.reset();
    fnd::NotificationCenter::defaultCenter().post(ZDToolIconDidChangeNotification, this);
}

StyleDictionary ZDStyleTool::pickedStyle() const {
    auto plist = ZDReadStylePropertyList(kit::Pasteboard::withName(PasteboardName));
    return plist ? styleDictionaryFromPropertyList(*plist) : StyleDictionary{};
}

void ZDStyleTool::pickStyleFromGraphic(const Graphic& graphic) {
    StyleDictionary all;
    graphic.addStylesToDictionary(all);
    // Kinds are filtered at pick-up, so the pasteboard holds only what was allowed then and
    // brushing needs no second look at the mask.
    const StyleDictionary style = ZDStylesOfKinds(all, allowedStyles());
    ZDWriteStylePropertyList(styleDictionaryPropertyList(style), kit::Pasteboard::withName(PasteboardName));
    redrawTheStyleBrush();
}

bool ZDStyleTool::brushGraphic(Graphic& graphic, fnd::UndoManager* undo) {
    const StyleDictionary style = pickedStyle();
    // One acceptable element is enough, and the whole dictionary is then handed to the graphic.
    // For a fill and font style, a graphic that accepts only fill still passes.
    const bool accepts = std::any_of(style.begin(), style.end(),
                                     [&](const auto& entry) { return graphic.canApplyStyle(entry.first); });
    if (!accepts) return false;
    graphic.applyStyle(style, undo);
    // A style the graphic has already records nothing; naming then would
    // rename the step before.
    if (undo && undo->openGroupHasContent())
        undo->setActionName(fnd::localizedString("Brush", "UndoStrings", nullptr, "Brush"));
    return true;
}

std::shared_ptr<Graphic> ZDStyleTool::graphicToBrushAtPoint(draw::Point p, GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    if (!canvas) return nullptr;
    const double padding = view.hitPadding();
    const bool clickThrough = fnd::UserDefaults::standardUserDefaults().boolForKey(ZDClickThroughUnfilledPreferenceKey);
    // One hit test of the canvas; a padded hit is as good as an exact one here.
    std::shared_ptr<Graphic> hit = canvas->graphicAtPoint(p, padding, clickThrough, false, false);
    if (hit && hit->isGroup())
        if (Graphic* member = static_cast<Group&>(*hit).deepestHitGraphic(p, padding)) return member->shared_from_this();
    return hit;
}

namespace {

// A locked graphic, or one inside a locked group, takes no style.
bool lockedForBrushing(Graphic& g) {
    const Graphic* top = g.greatestAncestor();
    return g.isLocked() || (top && top->isLocked());
}

}  // namespace

void ZDStyleTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    const bool inside = draw::pointInRect(p, view.visibleRect());
    // The cursor says what a click does now: a pick-up or a clear since the
    // last move changes it under the resting pointer too.
    const kit::Cursor cursor = inside ? cursorForGraphicView(view) : kit::Cursor::arrow();
    if (kit::ScrollView* sv = view.enclosingScrollView(); sv && !(sv->documentCursor() == cursor))
        sv->setDocumentCursor(cursor);
    if (!(kit::Cursor::current() == cursor)) cursor.set();
    std::shared_ptr<Graphic> hit = inside ? graphicToBrushAtPoint(p, view) : nullptr;
    // A locked graphic (or one in a locked group) a click would refuse is
    // not highlighted; picking up (Option, or an empty brush) takes it.
    if (hit && !e.has(kit::EventModifierFlags::Option) && isLoaded() && lockedForBrushing(*hit))
        hit = nullptr;
    // hover_ is a weak reference, so hovering does not keep a deleted graphic alive. It is set
    // before hit is moved from below.
    hover_ = hit;
    // Skipped only when there is neither a new target nor an old outline; a null hit still has to
    // go through to remove an earlier outline.
    if (hit || view.hoverTargetGraphic()) view.setHoverTargetGraphic(std::move(hit), ZDTargetHighlightOutline);
}

void ZDStyleTool::resignActiveToolInView(GraphicView& view) {
    hover_.reset();
    if (view.hoverTargetGraphic()) view.setHoverTargetGraphic(nullptr, 0);
}

// Every path returns true, including the refusals, so the view never starts its own selection
// gesture for this press.
bool ZDStyleTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    auto hit = graphicToBrushAtPoint(p, view);
    // Option, or an empty brush, picks up.
    const bool pickUp = e.has(kit::EventModifierFlags::Option) || !isLoaded();
    if (!hit) {
        kit::Application::shared().beep();
        return true;
    }
    // Handled before the read-only and lock checks, because picking up changes no graphic's style
    // and so works on locked ones too.
    if (pickUp) {
        pickStyleFromGraphic(*hit);
        selectAlone(hit, view);
        return true;
    }
    if (view.isReadOnly() || lockedForBrushing(*hit)) {
        kit::Application::shared().beep();
        return true;
    }
    if (!brushGraphic(*hit, view.undoManager())) {
        kit::Application::shared().beep();  // the graphic takes none of the style
        return true;
    }
    view.setNeedsDisplay(true);
    selectAlone(hit, view);
    return true;
}

// The graphic the brush touched is the one shown in the inspectors, inside
// its groups.
void ZDStyleTool::selectAlone(const std::shared_ptr<Graphic>& graphic, GraphicView& view) {
    ZDSelection* sel = view.selection();
    if (!sel) return;
    sel->clearSelection();
    // Only a graphic inside a group needs the open groups reset, and that happens before it is
    // selected.
    if (graphic->group()) view.resetOpenGroups(graphic.get());
    sel->selectGraphic(graphic);
}
