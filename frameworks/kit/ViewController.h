#pragma once
// kit::ViewController: owns one view, made on first use by loadView (which a
// subclass overrides; the default makes an empty view), with a title and a
// represented object. Split view items and popovers hold their content
// through view controllers.
//
// Ownership: the controller owns its view until a container (a split view,
// a popover's window) takes it with takeView(); view() keeps answering it.

#include <memory>
#include <string>

#include "foundation/Value.h"
#include "kit/Responder.h"

namespace kit {

class View;

class ViewController : public Responder {
public:
    ViewController();
    explicit ViewController(std::unique_ptr<View> view);
    ~ViewController() override;

    // The view, loading it when needed (non-owning once a container took it).
    View* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::unique_ptr<View> view);
    // Hands the owned view to a container; view() still answers it.
    std::unique_ptr<View> takeView();

    // Between the view and its superview in the responder chain.
    Responder* nextResponder() const override;

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const fnd::Value& representedObject() const { return represented_; }
    void setRepresentedObject(fnd::Value v) { represented_ = std::move(v); }

protected:
    virtual std::unique_ptr<View> loadView();
    virtual void viewDidLoad() {}

private:
    std::unique_ptr<View> owned_;
    View* view_ = nullptr;
    std::string title_;
    fnd::Value represented_;
};

}  // namespace kit
