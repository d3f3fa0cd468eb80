// The dialogs a document keeps for its window show on it from the turn after
// the window was set up, one after the other, once.
#include "ControlTestSupport.h"

#include "DravelDocument/ZDDocumentDialogPresentationCoordinator.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

// Taking the dialogs moves the whole vector out, so `pending` is empty afterwards and a second
// take finds nothing to show.
class DialogDocument : public TestDocument, public ZDDocumentDialogProvider {
public:
    std::vector<Dialog> takePendingDialogs() override { return std::move(pending); }
    std::vector<Dialog> pending;
};

class WindowDialogsTest : public ControlTest {
protected:
    // Dialog `i` only records its number and window and parks its completion callback in
    // `dismiss`. It therefore counts as still showing until the test runs that callback. `dialogs`
    // is a raw pointer into the document that `doc` owns, so it is valid only while that document
    // lives.
    DravelWindowController* openWithDialogs(int count) {
        auto d = std::make_shared<DialogDocument>();
        for (int i = 0; i < count; ++i)
            d->pending.push_back([this, i](kit::Window& window, std::function<void()> done) {
                shown.push_back(i);
                windows.push_back(&window);
                dismiss = std::move(done);
            });
        dialogs = d.get();
        doc = d;
        return attach();
    }
    void dismissCurrent() {
        // The callback leaves the member before it runs, because finishing one dialog can show the
        // next one at once, which stores a new callback in `dismiss`. Clearing the member after
        // the call would wipe that new callback.
        auto done = std::move(dismiss);
        dismiss = nullptr;
        ASSERT_TRUE(done);
        done();
    }
    DialogDocument* dialogs = nullptr;
    std::vector<int> shown;
    std::vector<kit::Window*> windows;
    std::function<void()> dismiss;
};

TEST_F(WindowDialogsTest, WaitingDialogsShowOnTheWindowOnTheNextTurnOneAfterTheOther) {
    DravelWindowController* wc = openWithDialogs(2);
    EXPECT_TRUE(shown.empty()) << "not while the window is being set up";
    ASSERT_NE(wc->dialogPresentationCoordinator(), nullptr);
    app->processEvents();
    ASSERT_EQ(shown, (std::vector<int>{0}));
    EXPECT_EQ(windows.front(), wc->window());
    app->processEvents();
    EXPECT_EQ(shown.size(), 1u) << "the second waits for the first";
    dismissCurrent();
    ASSERT_EQ(shown, (std::vector<int>{0, 1}));
    EXPECT_NE(wc->dialogPresentationCoordinator(), nullptr);
    dismissCurrent();
    EXPECT_EQ(wc->dialogPresentationCoordinator(), nullptr) << "released once all were shown";
    EXPECT_TRUE(dialogs->pending.empty());

    // Setting the window up again later finds nothing waiting.
    wc->setupWindowAfterDocumentIsLoaded();
    app->processEvents();
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(WindowDialogsTest, AWindowGoneBeforeTheNextTurnShowsNothing) {
    openWithDialogs(1);
    doc->close();
    // This drops the fixture's own reference too, before the turn that would have shown the
    // dialog.
    doc.reset();
    app->processEvents();
    EXPECT_TRUE(shown.empty());
}

TEST_F(WindowDialogsTest, AWindowClosedWhileADialogShowsDropsTheRest) {
    DravelWindowController* wc = openWithDialogs(2);
    app->processEvents();
    ASSERT_EQ(shown.size(), 1u);
    // Holding the callback locally lets it run after the document is detached. Finishing the first
    // dialog must then not start dialog 1.
    auto done = std::move(dismiss);
    wc->setDocument(nullptr);  // the document lets go of its window
    done();
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
