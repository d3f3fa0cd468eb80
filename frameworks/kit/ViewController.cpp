/*
 * Loads a view on first request and links the controller into the responder chain behind it, ahead
 * of the view's superview or window.
 */
#include "kit/ViewController.h"

#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

ViewController::ViewController() = default;
ViewController::ViewController(std::unique_ptr<View> view) { setView(std::move(view)); }
ViewController::~ViewController() = default;

std::unique_ptr<View> ViewController::loadView() { return std::make_unique<View>(draw::Rect(0, 0, 100, 100)); }

View* ViewController::view() {
    if (!view_) {
        // Stored before viewDidLoad runs, so a hook that calls view() does not load again.
        setView(loadView());
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::unique_ptr<View> view) {
    owned_ = std::move(view);
    view_ = owned_.get();
    if (view_) view_->setNextResponder(this);
}

Responder* ViewController::nextResponder() const {
    if (Responder* r = Responder::nextResponder()) return r;
    if (!view_) return nullptr;
    if (View* s = view_->superview()) return s;
    return view_->window();
}

std::unique_ptr<View> ViewController::takeView() {
    // Forces a first load; a repeat call without a new setView returns null, since owned_ was
    // emptied while view_ stays set.
    view();
    return std::move(owned_);
}

}  // namespace kit
