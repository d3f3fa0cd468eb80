#include "DravelDocument/ZDDocumentDialogPresentationCoordinator.h"

#include <utility>

ZDDocumentDialogProvider::~ZDDocumentDialogProvider() = default;

ZDDocumentDialogPresentationCoordinator::ZDDocumentDialogPresentationCoordinator(ZDDocumentDialogProvider& provider)
    : provider_(&provider) {}

void ZDDocumentDialogPresentationCoordinator::presentDialogsFrom(WindowSource window, std::function<void()> completion) {
    if (presenting_) return;  // one run at a time; its dialogs are already taken
    presenting_ = true;
    queue_ = provider_->takePendingDialogs();
    window_ = std::move(window);
    completion_ = std::move(completion);
    presentNext();
}

void ZDDocumentDialogPresentationCoordinator::presentNext() {
    kit::Window* window = window_ ? window_() : nullptr;
    if (!window) queue_.clear();
    if (queue_.empty()) {
        presenting_ = false;
        // The completion may let go of the coordinator: nothing of it is touched after.
        auto completion = std::move(completion_);
        completion_ = nullptr;
        if (completion) completion();
        return;
    }
    ZDDocumentDialogProvider::Dialog dialog = std::move(queue_.front());
    queue_.erase(queue_.begin());
    if (!dialog) {
        presentNext();
        return;
    }
    // Kept alive by the dialog's done until it was dismissed.
    auto self = shared_from_this();
    dialog(*window, [self] { self->presentNext(); });
}
