// The canvas view as client of its rulers: units, the echo of moves, and the
// rulers' context menu.

#include <cmath>
#include <cstdio>

#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"
#include "DravelScale/ZDScaleUnitsMenuOptions.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"

namespace {

// Ties the canvas view to its scroll view's two rulers: it builds them, gives them units and an
// origin, draws lines on them for whatever is being moved, and fills and answers their menu. The
// echo calls only store a rect and up to three points; updateRulerlines turns these into
// positions, compares them with the remembered ones and moves what differs. Unit changes, from the
// menu or from undo, end in updateRulerUnits, which registers a ruler unit for the scale when none
// of that name exists.
GraphicView::RulerViewMaker& rulerViewMaker() {
    static GraphicView::RulerViewMaker maker;
    return maker;
}

// A point at exactly (0, 0) stands for "not given" here, so the echo draws no line for it.
bool isZeroPoint(draw::Point p) { return p.x == 0 && p.y == 0; }
// The zero rect means no echo; a rect of zero width or height (a straight
// line) still echoes its edges.
bool isZeroRect(const draw::Rect& r) { return isZeroPoint(r.origin) && r.size.width == 0 && r.size.height == 0; }

}  // namespace

// The maker is shared by all canvas views and read when makeRulers runs, so it has to be set
// before that; rulers already made stay as they are.
void GraphicView::setRulerViewMaker(RulerViewMaker maker) { rulerViewMaker() = std::move(maker); }

void GraphicView::makeRulers(kit::ScrollView& sv) {
    // Plain rulers the scroll view made before are replaced.
    if (const RulerViewMaker& make = rulerViewMaker()) {
        sv.setHorizontalRulerView(make(&sv, kit::RulerOrientation::Horizontal));
        sv.setVerticalRulerView(make(&sv, kit::RulerOrientation::Vertical));
    }
    // The rulers follow unit changes of the shown canvas, undo included.
    unitsObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        UnitChangeNotification, nullptr, [this](const fnd::Notification& n) {
            // The observer hears every scale, so the sender is compared with the scale of the
            // canvas shown at that moment; showing another canvas needs no new registration.
            if (graphModel() && n.object == graphModel()->displayScale().get()) updateRulerUnits();
        });
}

// Returns the name under which the ruler class knows the unit, or an empty string for an unknown
// unit code. Any fraction other than 1 becomes part of the name, because units are looked up by
// name and each fraction needs its own length.
std::string GraphicView::rulerUnitsForScale(const ZDScale& scale) {
    const int code = scale.displayUnits();
    const ZDScaleUnits::UnitInfo* info = ZDScaleUnits::unitInfo(code);
    if (!info) return {};
    const double fraction = scale.representativeFraction();
    std::string name = info->name;
    if (fraction != 1) {
        char suffix[64];
        // A fraction of 2 appends " 1:2" and 0.25 appends " 1:0.25"; %.10g drops trailing zeros.
        std::snprintf(suffix, sizeof suffix, " 1:%.10g", fraction);
        name += suffix;
    } else if (kit::RulerView::unitNamed(name)) {
        return name;  // kit's own units keep their steps
    }
    if (!kit::RulerView::unitNamed(name)) {
        // Inches, feet, yards and miles halve their marks (1/2, 1/4 ...); the
        // others step 1, 2, 5, 10.
        const bool binary = info->binaryFractions && info->points >= ZDScaleUnits::pointsPerUnit(ZDScaleUnits::Inches);
        // The factors are applied in turn: from 1, times 2, 2.5 and 2 gives 2, 5 and 10, while the
        // binary units just double.
        std::vector<double> up = binary ? std::vector<double>{2} : std::vector<double>{2, 2.5, 2};
        std::vector<double> down = binary ? std::vector<double>{0.5} : std::vector<double>{0.5, 0.2};
        // The unit's length shrinks as the fraction grows: a unit of 72 points at fraction 2 is
        // registered as 36 points.
        kit::RulerView::registerUnit(name, info->abbreviation, info->points / fraction, std::move(up), std::move(down));
    }
    return name;
}

void GraphicView::updateRulerUnits() {
    kit::ScrollView* sv = enclosingScrollView();
    ZDModel* m = graphModel();
    if (!sv || !m || !m->displayScale()) return;
    const std::string units = rulerUnitsForScale(*m->displayScale());
    // An unknown unit leaves the rulers' units and their origin as they were.
    if (units.empty()) return;
    for (kit::RulerView* r : {sv->horizontalRulerView(), sv->verticalRulerView()})
        if (r && r->measurementUnits() != units) r->setMeasurementUnits(units);
    // Both rulers count from the canvas's ruler origin.
    const draw::Point origin = m->rulerOrigin();
    if (kit::RulerView* h = sv->horizontalRulerView(); h && h->originOffset() != origin.x) h->setOriginOffset(origin.x);
    if (kit::RulerView* v = sv->verticalRulerView(); v && v->originOffset() != origin.y) v->setOriginOffset(origin.y);
}

// The accessory view has two possible owners: this view until updateRulers hands it over, the
// horizontal ruler afterwards. Null means that none was made or that the ruler holding it is gone.
kit::View* GraphicView::rulerAccessoryView() const {
    if (rulerAccessoryView_) return rulerAccessoryView_.get();
    if (!accessoryLent_) return nullptr;
    // Only the accessory views this view hands out are set on its rulers, so
    // the live ruler's is ours; a ruler made since has none.
    kit::ScrollView* sv = enclosingScrollView();
    kit::RulerView* h = sv ? sv->horizontalRulerView() : nullptr;
    return h ? h->accessoryView() : nullptr;
}

void GraphicView::updateRulers() {
    kit::ScrollView* sv = enclosingScrollView();
    if (!sv || !sv->rulersVisible() || editorView()) return;
    kit::RulerView* h = sv->horizontalRulerView();
    kit::RulerView* v = sv->verticalRulerView();
    if (h) h->setClientView(this);
    if (v) v->setClientView(this);
    // A new accessory view goes to the ruler, which keeps it from then on.
    if (h && rulerAccessoryView_) {
        // The move empties the member, so later calls skip this block, and accessoryLent_ tells
        // rulerAccessoryView to ask the ruler instead.
        h->setAccessoryView(std::move(rulerAccessoryView_));
        accessoryLent_ = true;
        forceRulerUpdate_ = false;
    }
    if (h) h->setMarkers({});
    if (v) v->setMarkers({});
    updateRulerUnits();
}

// ---- echo

std::array<double, 3> GraphicView::rulerLinesForSpan(double origin, double length) {
    // The edges round outward and the middle to the nearest whole: origin 10.2 with length 5.5
    // gives 10, 13 and 16.
    std::array<double, 3> l{std::floor(origin), zdcanvas::roundHalfAwayFromZero(origin + length / 2), std::ceil(origin + length)};
    // -1 means no line. Origin 10 with length 0 gives 10, 10, 10 and keeps only the first; length
    // 1 gives 10, 11, 11 and keeps two.
    if (l[1] == l[2]) {
        l[2] = -1;
        if (l[0] == l[1]) l[1] = -1;
    }
    return l;
}

// Clears the points too, so lines left from an earlier echo with control points go away.
void GraphicView::beginEchoingMoveToRulers(const draw::Rect& rect) {
    nextRulerLineRect_ = rect;
    nextRulerLinePoint_ = nextRulerLineControlPoint_ = nextRulerLineControlPoint2_ = {};
    updateRulerlines();
}

void GraphicView::continueEchoingMoveToRulers(const draw::Rect& rect) { beginEchoingMoveToRulers(rect); }

void GraphicView::continueEchoingMoveToRulers(const draw::Rect& rect, draw::Point point, draw::Point controlPoint,
                                              draw::Point controlPoint2) {
    nextRulerLineRect_ = rect;
    nextRulerLinePoint_ = point;
    nextRulerLineControlPoint_ = controlPoint;
    nextRulerLineControlPoint2_ = controlPoint2;
    updateRulerlines();
}

// With everything zero each wanted place becomes -1, which takes the lines off the rulers.
void GraphicView::stopEchoingMoveToRulers() {
    nextRulerLineRect_ = {};
    nextRulerLinePoint_ = nextRulerLineControlPoint_ = nextRulerLineControlPoint2_ = {};
    updateRulerlines();
}

void GraphicView::updateRulerlines() {
    kit::ScrollView* sv = enclosingScrollView();
    kit::RulerView* rulers[2] = {sv ? sv->horizontalRulerView() : nullptr, sv ? sv->verticalRulerView() : nullptr};
    // A line moves only when its wanted place changed; without a ruler the
    // wanted places are still remembered.
    auto move = [&](std::array<double, 6>& old, int i, double wanted) {
        // Slots 0 to 2 belong to the horizontal ruler and 3 to 5 to the vertical one, hence i / 3.
        // Moving from -1 adds a line and moving to -1 removes it.
        if (old[i] == wanted) return;
        if (kit::RulerView* r = rulers[i / 3]) r->moveRulerlineFromLocation(old[i], wanted);
        old[i] = wanted;
    };
    std::array<double, 6> want;
    want.fill(-1);
    if (!isZeroRect(nextRulerLineRect_)) {
        for (int axis = 0; axis < 2; ++axis) {
            kit::View* to = rulers[axis];
            const draw::Rect r = to ? convertRectToView(nextRulerLineRect_, to) : nextRulerLineRect_;
            const auto l = axis == 0 ? rulerLinesForSpan(r.origin.x, r.size.width)
                                     : rulerLinesForSpan(r.origin.y, r.size.height);
            for (int k = 0; k < 3; ++k) want[axis * 3 + k] = l[k];
        }
    }
    for (int i = 0; i < 6; ++i) move(oldRulerLinePositions_, i, want[i]);
    const draw::Point points[3] = {nextRulerLinePoint_, nextRulerLineControlPoint_, nextRulerLineControlPoint2_};
    // The array is reused, so the rect's places must be wiped or a skipped point would inherit
    // them.
    want.fill(-1);
    for (int k = 0; k < 3; ++k) {
        if (isZeroPoint(points[k])) continue;
        for (int axis = 0; axis < 2; ++axis) {
            kit::View* to = rulers[axis];
            const draw::Point p = to ? convertPointToView(points[k], to) : points[k];
            // The first control point (k = 1) on the vertical axis lands in slot 4.
            want[axis * 3 + k] = std::floor(axis == 0 ? p.x : p.y);
        }
    }
    for (int i = 0; i < 6; ++i) move(oldRulerLinePointPositions_, i, want[i]);
}

// ---- the rulers' menu

std::string GraphicView::currentRulerUnitsMenuString() const {
    ZDModel* m = graphModel();
    const int units = m && m->displayScale() ? m->displayScale()->displayUnits() : ZDScaleUnits::Inches;
    return "Ruler Units    " + ZDScaleUnitsMenuOptions::menuStringForUnit(units);
}

void GraphicView::fillRulerMenu(kit::Menu& menu) {
    menu.removeAllItems();
    menu.addItem("Hide Rulers", kit::Selector("hideRulers:"))->setTarget(this);
    ZDModel* m = graphModel();
    ZDPortfolio* p = m ? m->portfolio() : nullptr;
    const bool showing = p && p->showGuides();
    kit::MenuItem* guides =
        menu.addItem(showing ? "Hide Guides" : "Show Guides", kit::Selector(showing ? "hideGuides:" : "showGuides:"));
    guides->setTarget(this);
    // Without a scale there are no units to offer, and the menu ends after the rulers and guides
    // items.
    if (!m || !m->displayScale()) return;
    menu.addSeparator();
    // The empty selector leaves this item without an action; it shows the current unit and carries
    // the submenu.
    kit::MenuItem* units = menu.addItem(currentRulerUnitsMenuString(), kit::Selector());
    auto sub = std::make_shared<kit::Menu>("Ruler Units");
    for (const ZDScaleUnitsMenuItem& item : ZDScaleUnitsMenuOptions::menuItems(m->displayScale()->displayUnits())) {
        if (item.isSeparator()) {
            sub->addSeparator();
            continue;
        }
        kit::MenuItem* it = sub->addItem(item.title, kit::Selector("unitsMenuItemChosen:"));
        it->setTarget(this);
        // The tag carries the unit code that unitsMenuItemChosen reads back.
        it->setTag(item.tag);
        it->setState(item.checked ? kit::ControlState::On : kit::ControlState::Off);
    }
    units->setSubmenu(std::move(sub));
}

// Accepts a menu item or a pop-up button, whose selected item is then used; a tag that is no valid
// unit changes nothing.
void GraphicView::unitsMenuItemChosen(kit::Object* sender) {
    kit::MenuItem* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item)
        if (auto* popUp = dynamic_cast<kit::PopUpButton*>(sender)) item = popUp->selectedItem();
    ZDModel* m = graphModel();
    if (!item || !m || !m->displayScale() || !ZDScaleUnits::isValidUnit(int(item->tag()))) return;
    fnd::UndoManager* um = undoManager();
    m->displayScale()->setRepresentativeFractionUnits(int(item->tag()), um);
    // The step is named only while an undo group is open to take the name.
    if (um && um->groupingLevel() >= 1) um->setActionName("Ruler Units");
    // Also covers a view whose makeRulers never ran and so has no observer; if the rulers already
    // follow, the comparisons inside make this a no-op.
    updateRulerUnits();
}

// The window's commands come first when there are any; otherwise the view hides its own rulers.
void GraphicView::hideRulers(kit::Object* sender) {
    if (ZDWindowCommands* commands = windowCommands()) commands->toggleRulers(sender);
    else setRulersVisible(false);
}

void GraphicView::showRulers(kit::Object*) { setRulersVisible(true); }

void GraphicView::hideGuides(kit::Object*) { showGuides(nullptr); }
