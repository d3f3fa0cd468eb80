#pragma once
// ZDDocumentDialogPresentationCoordinator: shows the dialogs a document keeps
// for its window (problems met while it was read, questions about it) on
// that window, one after the other, once.
//
// ZDDocumentDialogProvider: what a document answers to hand its waiting
// dialogs over; each is taken once.

#include <functional>
#include <memory>
#include <vector>

namespace kit {
class Window;
}

class ZDDocumentDialogProvider {
public:
    // Shows itself on the window and calls done once it was dismissed.
    using Dialog = std::function<void(kit::Window& window, std::function<void()> done)>;
    virtual ~ZDDocumentDialogProvider();
    // The dialogs waiting, in the order they came; they are no longer kept.
    virtual std::vector<Dialog> takePendingDialogs() = 0;
};

class ZDDocumentDialogPresentationCoordinator
    : public std::enable_shared_from_this<ZDDocumentDialogPresentationCoordinator> {
public:
    // The provider must outlive the coordinator (the document outlives its windows).
    explicit ZDDocumentDialogPresentationCoordinator(ZDDocumentDialogProvider& provider);

    // Takes the provider's dialogs and shows them on the window, each after
    // the one before was dismissed, then calls completion (at once when none
    // waits). The coordinator keeps itself alive until then. The window is
    // asked for before each dialog: once it answers none (closed), the
    // dialogs left are dropped and the completion runs.
    using WindowSource = std::function<kit::Window*()>;
    void presentDialogsFrom(WindowSource window, std::function<void()> completion);
    bool isPresenting() const { return presenting_; }

private:
    void presentNext();

    ZDDocumentDialogProvider* provider_;
    WindowSource window_;
    std::vector<ZDDocumentDialogProvider::Dialog> queue_;
    std::function<void()> completion_;
    bool presenting_ = false;
};
