#include "control.subproj/ZDWindowChrome.h"

#include "control.subproj/ZDTouchBarStrip.h"

#include <cmath>

#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "kit/HeldKeys.h"
#include "kit/TextField.h"
#include "sidebar/ZDCanvasController.h"

// ---- the window

ZDWindow::ZDWindow(const draw::Rect& contentRect, unsigned styleMask) : kit::Window(contentRect, styleMask) {
    auto& center = fnd::NotificationCenter::defaultCenter();
    for (const char* name : {kit::WindowDidBecomeKeyNotification, kit::WindowDidResignKeyNotification})
        keyObservers_.push_back(center.addObserver(name, this, [this](const fnd::Notification&) { followModifierKeysHeld(); }));
}

namespace {

// The nearest view that holds both (a view holds itself); none when they
// lie in different trees.
const kit::View* ancestorShared(const kit::View* a, const kit::View* b) {
    for (const kit::View* x = a; x; x = x->superview())
        for (const kit::View* y = b; y; y = y->superview())
            if (x == y) return x;
    return nullptr;
}

}  // namespace

ZDCanvasOutlineView* ZDWindow::outlineConcernedByFocus(DravelWindowController* controller) const {
    kit::Responder* current = firstResponder();
    if (auto* outline = dynamic_cast<ZDCanvasOutlineView*>(current)) return outline;
    if (auto* gv = dynamic_cast<GraphicView*>(current)) {
        auto* owner = gv->window() ? dynamic_cast<DravelWindowController*>(gv->window()->delegate()) : controller;
        ZDCanvasController* cc = owner ? owner->canvasController() : nullptr;
        return cc ? cc->canvasOutlineView() : nullptr;
    }
    // A text view (or field) being edited inside the outline.
    auto* view = dynamic_cast<kit::View*>(current);
    for (kit::View* v = view ? view->superview() : nullptr; v; v = v->superview())
        if (auto* outline = dynamic_cast<ZDCanvasOutlineView*>(v)) return outline;
    return nullptr;
}

void ZDWindow::sendEvent(const kit::Event& e) {
    if (e.type == kit::EventType::FlagsChanged)
        if (auto* controller = dynamic_cast<DravelWindowController*>(delegate()))
            if (ZDTouchBarStrip* strip = ZDTouchBarStrip::of(*controller)) strip->modifierFlagsChanged(e);
    kit::Window::sendEvent(e);
}

void ZDWindow::followModifierKeysHeld() {
    auto* controller = dynamic_cast<DravelWindowController*>(delegate());
    ZDTouchBarStrip* strip = controller ? ZDTouchBarStrip::of(*controller) : nullptr;
    if (!strip) return;
    kit::Event e = kit::Event::other(kit::EventType::FlagsChanged, 0, 0, 0, this);
    // Only the key window's strip follows the keys held: one behind hears no
    // release and shows its plain buttons, which a click on it performs.
    e.modifierFlags = isKeyWindow() ? kit::heldModifierFlags() : 0;
    strip->modifierFlagsChanged(e);
}

bool ZDWindow::makeFirstResponder(kit::Responder* responder) {
    auto* controller = dynamic_cast<DravelWindowController*>(delegate());
    if (controller) {
        // Focus that moves outside the remembered key view ends that memory.
        auto* current = dynamic_cast<kit::View*>(firstResponder());
        kit::View* last = controller->lastKeyView();
        if (current && last && ancestorShared(last, current) != last) controller->setLastKeyView(nullptr);
    }
    if (dynamic_cast<kit::TextField*>(responder)) {
        // The sidebar outline concerned by the current focus may keep text
        // fields from taking it.
        if (ZDCanvasOutlineView* outline = outlineConcernedByFocus(controller); outline &&
            !outline->isTextFieldOkayToAcceptFirstResponder())
            return false;
        // No text field takes focus while a sheet is up on the window.
        if (attachedSheet()) return false;
    }
    if (auto* outline = dynamic_cast<ZDCanvasOutlineView*>(responder)) {
        outline->setOkayToAcceptFirstResponder(true);
        bool made = kit::Window::makeFirstResponder(responder);
        outline->setOkayToAcceptFirstResponder(false);
        return made;
    }
    return kit::Window::makeFirstResponder(responder);
}

// ---- the corner between the rulers

ZDZoomCornerView::ZDZoomCornerView(const draw::Rect& frame) : kit::View(frame) {
    setToolTip(ZDLocalized("Move Canvas Origin"));
}

draw::Rect ZDZoomCornerView::frameRectangle() const {
    const draw::Rect b = bounds();
    return {b.origin.x - 1, b.origin.y, b.size.width + 1, b.size.height};
}

void ZDZoomCornerView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    // The rulers' own colours: their background and their hash marks.
    context.fillRect(dirty, draw::Color::deviceRGB(0.96, 0.96, 0.96));
    context.setStrokeColor(draw::Color::deviceRGB(0.6, 0.6, 0.6));
    context.strokeRect(frameRectangle());
    static const std::shared_ptr<const draw::Image> origin = []() -> std::shared_ptr<const draw::Image> {
        auto bundle = fnd::Bundle::mainBundle();
        std::string path = bundle ? bundle->pathForResource("Origin", "png") : std::string();
        if (path.empty()) return nullptr;
        auto image = draw::Image::fromFile(path);
        return image ? image.value() : nullptr;
    }();
    if (!origin) return;
    const draw::Rect b = bounds();
    const draw::Size s = origin->size();
    // The same offset, taken from the width, for both axes.
    const double d = (b.size.width - s.width) / 2;
    context.drawImage(*origin, {std::floor(b.origin.x + d), std::floor(b.origin.y + d), s.width, s.height});
}

void ZDZoomCornerView::mouseDown(const kit::Event& event) {
    if (client_) client_->cornerViewHandleMouseDown(*this, event);
}
