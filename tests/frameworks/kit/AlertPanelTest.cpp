/*
 * Runs alerts, open panels, save panels and window sheets with no user present. Most tests install
 * a responder through kit::testing, which the dialog asks for its answer, then check the returned
 * response and the state the dialog is left in. A modal run returns the answer directly, while a
 * sheet hands it to a completion handler during a later app->processEvents(). Responders belong to
 * no single dialog: one stays in force until it is replaced or cleared, and running without one is
 * a case tested here too.
 */
#include <optional>

#include "KitTestEnvironment.h"
#include "foundation/Error.h"
#include "kit/Alert.h"
#include "kit/OpenPanel.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

class Dialogs : public kittest::KitTest {
protected:
    // Responders capture locals of the test body by reference, and those locals are gone by now.
    // Clearing them here, even after a failed ASSERT, keeps a later test from calling into a dead
    // stack frame.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setOpenPanelResponder(nullptr);
        kit::testing::setSavePanelResponder(nullptr);
        KitTest::TearDown();
    }
};

}  // namespace

TEST_F(Dialogs, ButtonsAnswerInOrderAndModalAlertUsesTheHook) {
    Alert alert;
    alert.setMessageText("Delete?");
    alert.setInformativeText("It cannot be undone.");
    EXPECT_EQ(alert.addButtonWithTitle("Delete"), AlertFirstButtonReturn);
    EXPECT_EQ(alert.addButtonWithTitle("Cancel"), AlertSecondButtonReturn);
    EXPECT_EQ(alert.addButtonWithTitle("Keep"), AlertThirdButtonReturn);
    alert.setShowsSuppressionButton(true);
    alert.setAccessoryView(std::make_unique<View>(Rect(0, 0, 50, 20)));

    std::string seenMessage, seenInfo;
    std::vector<std::string> seenButtons;
    bool sawAccessory = false;
    kit::testing::setAlertResponder([&](const Alert& a) {
        seenMessage = a.messageText();
        seenInfo = a.informativeText();
        seenButtons = a.buttonTitles();
        sawAccessory = a.accessoryView() != nullptr;
        // The responder gets a const Alert, so ticking the suppression box goes through a hook.
        // The state has to survive the end of runModal, because it is read from the alert
        // afterwards.
        kit::testing::setAlertSuppressionState(a, true);
        // Looks the answer up by title instead of position: "Keep" was added third, so this yields
        // AlertThirdButtonReturn.
        return a.responseForTitle("Keep");
    });
    EXPECT_EQ(alert.runModal(), AlertThirdButtonReturn);
    EXPECT_EQ(seenMessage, "Delete?");
    EXPECT_EQ(seenInfo, "It cannot be undone.");
    EXPECT_EQ(seenButtons, (std::vector<std::string>{"Delete", "Cancel", "Keep"}));
    EXPECT_TRUE(sawAccessory);
    EXPECT_TRUE(alert.suppressionButtonState());
    EXPECT_EQ(alert.titleForResponse(AlertSecondButtonReturn), "Cancel");
}

TEST_F(Dialogs, SheetIsAttachedAnsweredInALaterTurnAndOutlivesTheAlertObject) {
    Window window(Rect(100, 100, 400, 300));
    window.makeKeyAndOrderFront();
    int calls = 0;
    kit::testing::setAlertResponder([&](const Alert& a) {
        ++calls;
        return a.responseForTitle("Don't Save");
    });
    // Empty until the handler runs, which tells "not answered yet" apart from every real response.
    // It is declared outside the inner scope because the handler writes to it after the alert is
    // destroyed.
    std::optional<ModalResponse> answered;
    {
        Alert alert;
        alert.setMessageText("Save?");
        alert.addButtonWithTitle("Save");
        alert.addButtonWithTitle("Cancel");
        alert.addButtonWithTitle("Don't Save");
        alert.beginSheetModalForWindow(&window, [&](ModalResponse r) { answered = r; });
        ASSERT_NE(window.attachedSheet(), nullptr);
        EXPECT_EQ(window.attachedSheet(), alert.window());
        EXPECT_FALSE(answered);  // never inside beginSheet
    }
    // The Alert is already destroyed here, so the sheet, its buttons and the handler must be kept
    // alive by something other than that object.
    app->processEvents();
    ASSERT_TRUE(answered);
    EXPECT_EQ(*answered, AlertThirdButtonReturn);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(window.attachedSheet(), nullptr);
}

TEST_F(Dialogs, SecondSheetWaitsForTheFirst) {
    Window window(Rect(100, 100, 400, 300));
    window.makeKeyAndOrderFront();
    std::vector<std::string> order;
    kit::testing::setAlertResponder([&](const Alert& a) {
        order.push_back(a.messageText());
        return AlertFirstButtonReturn;
    });
    Alert a, b;
    a.setMessageText("first");
    b.setMessageText("second");
    std::vector<std::string> done;
    // Both sheets are requested before any turn of the loop, so the second finds the window taken
    // and has to queue. The single processEvents() below is enough to answer both.
    a.beginSheetModalForWindow(&window, [&](ModalResponse) { done.push_back("first"); });
    b.beginSheetModalForWindow(&window, [&](ModalResponse) { done.push_back("second"); });
    app->processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(window.attachedSheet(), nullptr);
}

// A sheet hangs from its parent's top, but never past the screen: a parent
// low on the screen, one at its right edge, and a sheet taller than the
// screen all leave the whole sheet (its buttons at the bottom) on it.
TEST_F(Dialogs, ASheetStaysOnTheScreen) {
    const Rect visible(0, 40, 1280, 760);
    kit::testing::setScreensForTesting({visible});
    // With y growing upwards and title bars ignored: the low parent's top is at 360, so a 520 tall
    // sheet would reach down to -160. The right-hand parent is centred on 1130, so a 760 wide
    // sheet would end at 1510, past 1280. The last parent has its top at 760 and its centre at
    // 600, so its sheet fits at 300 to 900 across and 460 to 760 up.
    struct Case {
        const char* name;
        Rect parent;
        Rect sheet;
    } cases[] = {
        {"parent low", Rect(200, 60, 600, 300), Rect(0, 0, 760, 520)},
        {"parent at the right", Rect(1000, 300, 260, 400), Rect(0, 0, 760, 300)},
        {"sheet taller than the screen", Rect(200, 100, 600, 500), Rect(0, 0, 700, 1200)},
        {"room enough", Rect(200, 200, 800, 560), Rect(0, 0, 600, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window parent(c.parent);
        parent.makeKeyAndOrderFront();
        Window sheet(c.sheet, WindowStyle::Titled);
        parent.beginSheet(&sheet, nullptr);
        const Rect f = sheet.frame();
        // The visible area runs from 40 to 800. The 1200 tall sheet can meet both vertical bounds
        // only if its frame is shrunk, as moving it is not enough.
        EXPECT_GE(f.minY(), visible.minY());
        EXPECT_LE(f.maxY(), visible.maxY());
        EXPECT_GE(f.minX(), visible.minX());
        EXPECT_LE(f.maxX(), visible.maxX());
        if (std::string(c.name) == "room enough") {
            // Where it fits it hangs from the parent's top, centred.
            EXPECT_DOUBLE_EQ(f.maxY(), parent.frame().maxY());
            EXPECT_DOUBLE_EQ(f.midX(), parent.frame().midX());
        }
        parent.endSheet(&sheet);
    }
    // The fixture's TearDown does not reset the screens, so leaving the test before this line
    // would carry the fake screen into later tests.
    kit::testing::setScreensForTesting({});
}

TEST_F(Dialogs, UnansweredAlertUnderTestsAnswersCancelInsteadOfHanging) {
    // The counter runs on across tests, so only the difference is compared: two unanswered alerts
    // add 2.
    const int before = kit::testing::unansweredDialogCount();
    Alert alert;
    alert.setMessageText("Nobody answers");
    alert.addButtonWithTitle("Save");
    alert.addButtonWithTitle("Cancel");
    EXPECT_EQ(alert.runModal(), AlertSecondButtonReturn);
    Alert lone;
    lone.setMessageText("Only OK");
    EXPECT_EQ(lone.runModal(), AlertFirstButtonReturn);  // gets a default OK button
    EXPECT_EQ(lone.buttonTitles(), (std::vector<std::string>{"OK"}));
    EXPECT_EQ(kit::testing::unansweredDialogCount(), before + 2);
}

TEST_F(Dialogs, ErrorAlertShowsDescriptionAndSuggestion) {
    fnd::Error e(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "The file couldn't be opened.", "It is damaged.");
    auto alert = Alert::alertWithError(e);
    EXPECT_EQ(alert->messageText(), "The file couldn't be opened.");
    EXPECT_EQ(alert->informativeText(), "It is damaged.");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"OK"}));
}

TEST_F(Dialogs, AnErrorsReasonThatRepeatsItsDescriptionIsShownOnce) {
    struct Case {
        const char* description;
        const char* reason;
        const char* informative;
    } cases[] = {{"The export failed.", "The export failed.", ""},
                 {"The export failed.", "The disk is full.", "The disk is full."},
                 {"The export failed.", "", ""}};
    // A reason equal to the description gives empty informative text, a different one is shown as
    // it is, and an empty one stays empty.
    for (const Case& c : cases) {
        fnd::Error e("DravelErrorDomain", 1, c.description, c.reason);
        auto alert = Alert::alertWithError(e);
        EXPECT_EQ(alert->messageText(), c.description) << c.reason;
        EXPECT_EQ(alert->informativeText(), c.informative) << c.reason;
    }
}

TEST_F(Dialogs, SavePanelAddsTheAllowedExtensionAndReportsItsSettings) {
    auto panel = SavePanel::savePanel();
    // One entry is a type identifier and the other a bare extension. Both must come out as
    // extensions, with the first entry's in front, since that is the one added to names.
    panel->setAllowedFileTypes({"public.png", "jpg"});
    panel->setDirectory("/tmp/start");
    panel->setNameFieldStringValue("Drawing");
    panel->setMessage("Export the drawing");
    auto exts = panel->allowedExtensions();
    ASSERT_FALSE(exts.empty());
    EXPECT_EQ(exts.front(), "png");
    EXPECT_NE(std::find(exts.begin(), exts.end(), "jpg"), exts.end());

    std::string seenDir, seenName;
    struct Case {
        std::string answer, expected;
    };
    // "Picture" has no extension and gains .png. "Picture.JPG" matches jpg regardless of case and
    // is kept. "a.txt" has an extension that is not allowed, so .png is appended instead of
    // replacing it.
    for (const Case& c : {Case{"/tmp/out/Picture", "/tmp/out/Picture.png"}, Case{"/tmp/out/Picture.JPG", "/tmp/out/Picture.JPG"},
                          Case{"/tmp/out/a.txt", "/tmp/out/a.txt.png"}}) {
        kit::testing::setSavePanelResponder([&](const SavePanel& p) -> std::optional<std::string> {
            seenDir = p.directory();
            seenName = p.nameFieldStringValue();
            return c.answer;
        });
        // An accepted answer overwrites the name field, as the check after the loop shows, so the
        // starting values are set again on each pass.
        panel->setDirectory("/tmp/start");
        panel->setNameFieldStringValue("Drawing");
        EXPECT_EQ(panel->runModal(), ModalResponseOK);
        EXPECT_EQ(panel->URL(), c.expected);
        EXPECT_EQ(seenDir, "/tmp/start");
        EXPECT_EQ(seenName, "Drawing");
    }
    EXPECT_EQ(panel->nameFieldStringValue(), "a.txt.png");

    // An empty optional is the responder's way to cancel. The path accepted in the last pass must
    // not linger in URL().
    kit::testing::setSavePanelResponder([](const SavePanel&) { return std::optional<std::string>(); });
    EXPECT_EQ(panel->runModal(), ModalResponseCancel);
    EXPECT_TRUE(panel->URL().empty());
}

TEST_F(Dialogs, OpenPanelAsSheetAndModal) {
    Window window(Rect(100, 100, 400, 300));
    window.makeKeyAndOrderFront();
    auto panel = OpenPanel::openPanel();
    panel->setAllowsMultipleSelection(true);
    panel->setCanChooseDirectories(true);
    bool sawOptions = false;
    kit::testing::setOpenPanelResponder([&](const OpenPanel& p) -> std::optional<std::vector<std::string>> {
        // canChooseFiles() is never set in this test, so this also checks that it is on by
        // default.
        sawOptions = p.allowsMultipleSelection() && p.canChooseDirectories() && p.canChooseFiles();
        return std::vector<std::string>{"/a/one.dravel", "/a/two.dravel"};
    });
    std::optional<ModalResponse> r;
    panel->beginSheetModalForWindow(&window, [&](ModalResponse resp) { r = resp; });
    EXPECT_FALSE(r);
    app->processEvents();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, ModalResponseOK);
    EXPECT_TRUE(sawOptions);
    EXPECT_EQ(panel->URLs(), (std::vector<std::string>{"/a/one.dravel", "/a/two.dravel"}));

    // A single-selection panel keeps only the first answer.
    panel->setAllowsMultipleSelection(false);
    EXPECT_EQ(panel->runModal(), ModalResponseOK);
    EXPECT_EQ(panel->URLs(), (std::vector<std::string>{"/a/one.dravel"}));

    // With no responder the panel cancels by itself and is counted as unanswered.
    kit::testing::setOpenPanelResponder(nullptr);
    const int before = kit::testing::unansweredDialogCount();
    EXPECT_EQ(panel->runModal(), ModalResponseCancel);
    EXPECT_EQ(kit::testing::unansweredDialogCount(), before + 1);
}

TEST_F(Dialogs, AnAlertWhoseSheetIsNeverAnsweredIsFreedWithItsWindow) {
    kit::testing::setAlertResponder([](const Alert&) { return AlertFirstButtonReturn; });
    // Taken before any window of this test exists, so the final comparison shows whether the
    // alert's sheet window was left behind.
    const std::size_t windowsBefore = app->windows().size();
    {
        Window window(Rect(100, 100, 500, 400));
        window.makeKeyAndOrderFront();
        // Another sheet stays on the window, so the alert's sheet never comes up.
        Window blocking(Rect(0, 0, 300, 100), WindowStyle::Titled | WindowStyle::DocModal);
        window.beginSheet(&blocking, nullptr);
        {
            Alert alert;
            alert.setMessageText("Never answered");
            alert.beginSheetModalForWindow(&window, [](ModalResponse) {});
        }
        app->processEvents();
        // The parent and the blocking sheet account for the 2, so anything above that is the
        // alert's own window, still held although the Alert object is gone.
        EXPECT_GT(app->windows().size(), windowsBefore + 2) << "the alert's stand-in sheet waits";
        // The program ends its turns without answering: what is pending goes.
        fnd::RunLoop::main().removeAllPending();
        // Must come before the scope closes, as blocking is destroyed before window. No turn of
        // the loop follows, so the alert's handler still never runs.
        window.endSheet(&blocking);
    }
    // Nothing keeps the alert (and its sheet window) alive any more.
    EXPECT_EQ(app->windows().size(), windowsBefore);
}
