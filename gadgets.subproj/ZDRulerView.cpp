// The canvas rulers.

#include "gadgets.subproj/ZDRulerView.h"

#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "draw/Context.h"
#include "kit/Event.h"

ZDRulerView::ZDRulerView(kit::ScrollView* scrollView, kit::RulerOrientation orientation)
    : kit::RulerView(scrollView, orientation), menu_(std::make_shared<kit::Menu>("Ruler Menu")) {}

ZDRulerView::~ZDRulerView() = default;

// Hands GraphicView a factory, so the rulers it makes through it are of this class.
void ZDRulerView::install() {
    GraphicView::setRulerViewMaker([](kit::ScrollView* sv, kit::RulerOrientation o) -> std::unique_ptr<kit::RulerView> {
        return std::make_unique<ZDRulerView>(sv, o);
    });
}

// Falls back to the standard control background when the named colour cannot be found.
draw::Color ZDRulerView::rulerViewBackgroundColor() {
    if (auto c = draw::Color::named("headerFooterBackground")) return *c;
    return draw::Color::controlBackgroundColor();
}

draw::Color ZDRulerView::rulerViewHashMarkColor() { return draw::Color::gridColor(); }

// Null when the client is missing or another kind of view; the callers here check for that.
GraphicView* ZDRulerView::graphicView() const { return dynamic_cast<GraphicView*>(clientView()); }

void ZDRulerView::setGraphicView(GraphicView* view) { setClientView(view); }

void ZDRulerView::mouseDown(const kit::Event& e) {
    GraphicView* gv = graphicView();
    // Without a canvas, with markers on the ruler or with Control held, the click belongs to the
    // base ruler.
    if (!gv || !markers().empty() || e.has(kit::EventModifierFlags::Control)) {
        kit::RulerView::mouseDown(e);
        return;
    }
    // The accessory area holds the ruler inspector: its clicks are never guides.
    if (kit::View* accessory = accessoryView();
        accessory && draw::pointInRect(accessory->convertPointFromView(e.locationInWindow, nullptr), accessory->bounds())) {
        kit::RulerView::mouseDown(e);
        return;
    }
    // The flag is true for the vertical ruler. A drag the canvas declines goes on to the base
    // class.
    if (!gv->directEditing().dragNewGuideFromRuler(orientation() == kit::RulerOrientation::Vertical, e))
        kit::RulerView::mouseDown(e);
}

// The same menu object is refilled at each request and stays owned by the ruler.
kit::Menu* ZDRulerView::menuForEvent(const kit::Event&) {
    GraphicView* gv = graphicView();
    if (!gv) return nullptr;
    gv->fillRulerMenu(*menu_);
    return menu_.get();
}

void ZDRulerView::drawHashMarksAndLabelsInRect(const draw::Rect& rect, draw::Context& context) {
    const draw::Rect b = bounds();
    // The rule band in the background colour, edged beside the content in the hash-mark colour.
    if (orientation() == kit::RulerOrientation::Horizontal) {
        // Only the strip at the maxY side is filled, leaving the rest of the ruler alone: with
        // bounds from y 0 to 40 and a thickness of 16, the band runs from 24 to 40 and its edge
        // line from 39 to 40.
        const draw::Rect band{b.origin.x, b.maxY() - ruleThickness(), b.size.width, ruleThickness()};
        context.fillRect(draw::intersectionRect(rect, band), rulerViewBackgroundColor());
        context.fillRect(draw::Rect{b.origin.x, b.maxY() - 1, b.size.width, 1}, rulerViewHashMarkColor());
    } else {
        context.fillRect(draw::intersectionRect(rect, b), rulerViewBackgroundColor());
        context.fillRect(draw::Rect{b.maxX() - 1, b.origin.y, 1, b.size.height}, rulerViewHashMarkColor());
    }
    // Comes last, so marks and labels land on top of the background.
    kit::RulerView::drawHashMarksAndLabelsInRect(rect, context);
}
