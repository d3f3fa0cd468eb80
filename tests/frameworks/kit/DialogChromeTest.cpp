// What dialogs look like on screen: Escape, titles, no menu bar on sheets,
// the save dialog's type pop-up and accessory view. The Qt dialogs are made
// (not shown) under the offscreen platform and probed.

#include <optional>
#include <filesystem>
#include <fstream>



#include "KitTestEnvironment.h"
#include "foundation/FileTypes.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/DialogSupport.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/PopUpButton.h"
#include "kit/SavePanel.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

// Adds nothing to kittest::KitTest and serves to group the tests. The tests build kit objects,
// hand them to the dialogs helpers and check what comes back: probeAlertBox for alerts,
// probeSaveDialog for file panels, hostViewControls for accessory views. A probe reports the state
// at the time of the call, so a test that changes a panel probes it again. A host made from an
// accessory borrows the view by reference and is ended with destroyHost while that view still
// exists.
class DialogChrome : public kittest::KitTest {};

// Adds the titles in the order given, which matters because responses are counted by position: the
// first title answers AlertFirstButtonReturn, the second AlertSecondButtonReturn. The alert
// returned is the caller's own, so the result may be ignored.
Alert& withButtons(Alert& a, std::initializer_list<const char*> titles) {
    for (const char* t : titles) a.addButtonWithTitle(t);
    return a;
}

}  // namespace

TEST_F(DialogChrome, EscapePressesCancelOrOK) {
    // One alert to try: the titles in the order they are added, and the response Escape must give.
    // An empty optional means that Escape answers nothing.
    struct Case {
        std::vector<const char*> buttons;
        std::optional<long> escape;
    };
    // The title picks the button and its position gives the response: "Cancel" is second in the
    // first row and first in the next, so the expected responses differ. "OK" takes Escape in the
    // rows that have no "Cancel".
    const Case cases[] = {
        {{"Save", "Cancel", "Don't Save"}, AlertSecondButtonReturn},
        {{"Cancel", "Delete"}, AlertFirstButtonReturn},
        {{"OK"}, AlertFirstButtonReturn},
        {{"OK", "Copy Address"}, AlertFirstButtonReturn},  // a message with one more offer
        {{"Cancel"}, AlertFirstButtonReturn},
        {{}, AlertFirstButtonReturn},  // an alert without buttons gets OK
        {{"Delete"}, std::nullopt},    // one button that is neither: Escape does nothing
        {{"Replace", "Keep Both"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Alert alert;
        alert.setMessageText("Do it?");
        for (const char* t : c.buttons) alert.addButtonWithTitle(t);
        const auto probe = dialogs::probeAlertBox(alert);
        EXPECT_EQ(probe.escapeResponse, c.escape) << (c.buttons.empty() ? "(none)" : c.buttons.front());
        // This helper sees titles alone, not the alert, so the "OK" of an alert without buttons
        // has to be supplied here to match what the probe is expected to show.
        const int index = dialogs::alertEscapeButtonIndex(alert.buttonTitles().empty() ? std::vector<std::string>{"OK"}
                                                                                        : alert.buttonTitles());
        // Checks just whether a button was found: a negative index must go with an empty expected
        // response. Which button it is was checked through the probe above.
        EXPECT_EQ(index >= 0, c.escape.has_value());
    }
}

// An alert whose cancelling choice is not "Cancel" names its Escape button;
// the title bar's close answers the same.
TEST_F(DialogChrome, EscapePressesTheButtonTheAlertNames) {
    Alert alert;
    alert.setMessageText("Name conflict");
    alert.addButtonWithTitle("Replace");
    // The value returned by addButtonWithTitle is the new button's response, so it can be passed
    // straight on. "Stop" is the second button added, hence AlertSecondButtonReturn below.
    alert.setEscapeButtonResponse(alert.addButtonWithTitle("Stop"));
    alert.addButtonWithTitle("Keep Both");
    EXPECT_EQ(alert.escapeButtonResponse(), AlertSecondButtonReturn);
    const auto probe = dialogs::probeAlertBox(alert);
    EXPECT_EQ(probe.escapeResponse, AlertSecondButtonReturn);
    // Naming a button for Escape must not move Return, which stays with "Replace", the first one
    // added.
    EXPECT_EQ(probe.returnResponse, AlertFirstButtonReturn);

    Alert plain;
    plain.addButtonWithTitle("Save");
    plain.addButtonWithTitle("Cancel");
    // With no button named, the getter already finds "Cancel" by its title, at the second
    // position.
    EXPECT_EQ(plain.escapeButtonResponse(), AlertSecondButtonReturn);
    plain.setEscapeButtonResponse(AlertThirdButtonReturn);  // names no button: Cancel stays
    EXPECT_EQ(dialogs::probeAlertBox(plain).escapeResponse, AlertSecondButtonReturn);
}

TEST_F(DialogChrome, ReturnPressesTheDefaultButton) {
    Alert plain;
    plain.setMessageText("Replace it?");
    plain.addButtonWithTitle("Replace");
    plain.addButtonWithTitle("Cancel");
    EXPECT_EQ(plain.defaultButtonResponse(), AlertFirstButtonReturn);
    EXPECT_EQ(dialogs::probeAlertBox(plain).returnResponse, AlertFirstButtonReturn);

    Alert risky;
    risky.setMessageText("Run the script?");
    risky.addButtonWithTitle("Run Script");
    // Return moves from "Run Script" to "Cancel", while Escape finds "Cancel" by its title. Both
    // keys then give the second response, and neither runs the script.
    risky.setDefaultButtonResponse(risky.addButtonWithTitle("Cancel"));
    const auto probe = dialogs::probeAlertBox(risky);
    EXPECT_EQ(probe.returnResponse, AlertSecondButtonReturn);
    EXPECT_EQ(probe.escapeResponse, AlertSecondButtonReturn);

    // A default naming no button is the first.
    Alert stray;
    stray.addButtonWithTitle("OK");
    stray.setDefaultButtonResponse(AlertThirdButtonReturn);
    EXPECT_EQ(dialogs::probeAlertBox(stray).returnResponse, AlertFirstButtonReturn);
}

// A long text to read before answering (a script) is there whole, scrolls
// inside a box that stays screen-sized, and leaves Return and Escape to the
// alert's buttons.
TEST_F(DialogChrome, AnAccessoryTextIsShownWholeAndScrolls) {
    std::string text;
    // With the closing line this makes 301 lines. In a box under 700 high they would have less
    // than 2.4 each, so the text can't fit without scrolling.
    for (int i = 0; i < 300; ++i) text += "app.log('line " + std::to_string(i) + "');\n";
    text += "app.quit();";
    Alert alert;
    alert.setMessageText("Run this script?");
    alert.setInformativeText("It comes from Downloaded.dravel:");
    // "Cancel" is added first here, so Return and Escape are both expected to give the first
    // response.
    alert.setDefaultButtonResponse(alert.addButtonWithTitle("Cancel"));
    alert.addButtonWithTitle("Run Once");
    alert.setAccessoryText(text);
    const auto probe = dialogs::probeAlertBox(alert);
    EXPECT_EQ(probe.accessoryText, text);
    EXPECT_TRUE(probe.accessoryReadOnly);
    EXPECT_TRUE(probe.accessoryScrolls);
    // A height of 0 would satisfy the upper limit by itself, so the lower one is needed to show
    // that the box was really laid out.
    EXPECT_GT(probe.height, 0);
    EXPECT_LT(probe.height, 700);
    EXPECT_EQ(probe.returnResponse, AlertFirstButtonReturn);
    EXPECT_EQ(probe.escapeResponse, AlertFirstButtonReturn);
}

TEST_F(DialogChrome, AlertsAreTitledWithTheirMessage) {
    Alert alert;
    alert.setMessageText("The document could not be saved.");
    withButtons(alert, {"OK"});
    EXPECT_EQ(dialogs::probeAlertBox(alert).title, "The document could not be saved.");
}

TEST_F(DialogChrome, SheetsDialogsAndPanelsCarryNoMenuBar) {
    Window document(Rect(100, 100, 400, 300));
    // The DocModal style is enough to lose the menu bar; this window is never begun as a sheet.
    Window dialog(Rect(0, 0, 200, 100), WindowStyle::Titled | WindowStyle::DocModal);
    // Titled alone keeps the menu bar. This window loses it later by being attached, not by its
    // style.
    Window sheet(Rect(0, 0, 200, 100), WindowStyle::Titled);
    Window tip(Rect(0, 0, 50, 20), WindowStyle::Borderless);
    Window panel(Rect(0, 0, 200, 300), WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow);
    EXPECT_FALSE(dialogs::carriesMenuBar(panel));
    EXPECT_TRUE(dialogs::carriesMenuBar(document));
    EXPECT_FALSE(dialogs::carriesMenuBar(dialog));
    EXPECT_FALSE(dialogs::carriesMenuBar(tip));
    EXPECT_TRUE(dialogs::carriesMenuBar(sheet));
    document.makeKeyAndOrderFront();
    // From here the answer follows the window's present role: no menu bar between beginSheet and
    // endSheet, and the bar again afterwards, with the style unchanged throughout.
    document.beginSheet(&sheet, {});
    EXPECT_FALSE(dialogs::carriesMenuBar(sheet));
    document.endSheet(&sheet, ModalResponseOK);
    EXPECT_TRUE(dialogs::carriesMenuBar(sheet));
}

TEST_F(DialogChrome, TheSaveDialogHasOneEntryPerTypeAndPickingOneChangesTheNamesExtension) {
    auto panel = SavePanel::savePanel();
    // The order counts: the first type gives the starting extension, so "Drawing" shows as
    // "Drawing.dravel", and the entries and selectedFileTypeIndex use the same positions.
    panel->setAllowedFileTypes({"dravel", "pdf", "png"});
    panel->setNameFieldStringValue("Drawing");
    auto probe = dialogs::probeSaveDialog(*panel, std::nullopt);
    EXPECT_FALSE(probe.nativeDialog);
    EXPECT_EQ(probe.title, "Save");
    ASSERT_EQ(probe.typeEntries.size(), 3u);
    EXPECT_EQ(probe.typeEntries[1], "PDF Document (*.pdf)");
    EXPECT_EQ(probe.nameField, "Drawing.dravel");
    EXPECT_EQ(probe.defaultSuffix, "dravel");
    EXPECT_FALSE(probe.showsAccessory);

    // Picks the second entry, "pdf". The extension is replaced, not appended: "Drawing.dravel"
    // becomes "Drawing.pdf".
    probe = dialogs::probeSaveDialog(*panel, std::size_t(1));
    EXPECT_EQ(probe.nameField, "Drawing.pdf");
    EXPECT_EQ(probe.defaultSuffix, "pdf");
    // The choice made in the dialog must reach the panel, since that is where a caller asks for
    // it.
    EXPECT_EQ(panel->selectedFileTypeIndex(), 1u);

    panel->setTitle("Export");
    // The panel takes ownership of the view. It holds no controls, so having an accessory set is
    // enough for it to be shown.
    panel->setAccessoryView(std::make_unique<View>(Rect(0, 0, 300, 40)));
    probe = dialogs::probeSaveDialog(*panel, std::nullopt);
    EXPECT_EQ(probe.title, "Export");
    EXPECT_TRUE(probe.showsAccessory);
}

TEST_F(DialogChrome, TheOpenPanelNamesAFilesKindFromItsNameWithoutReadingIt) {
    // Qt's dialog would read every file it lists to tell its kind, on the
    // main thread: a large folder held the panel's keys up.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zd-panel-kinds-" + std::to_string(::getpid()));
    // Creates the parent directory as well. The process id in its name keeps test processes that
    // run at the same time out of each other's files.
    std::filesystem::create_directories(dir / "Folder");
    // The length is given because the data contains zero bytes: built from the pointer alone, the
    // string would end after the first eight bytes.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);
    // The checks below go by position. Entries 0 and 1 have no extension, 2 and 3 end in .png, 4
    // and 5 in .txt; within each pair the contents differ, so equal kinds show that the contents
    // were not used. Entry 6 has the program's own extension, and the folder is added as entry 7.
    const std::pair<const char*, std::string> files[] = {
        {"picture", png}, {"plain", "just some words\n"}, {"real.png", png}, {"words.png", "just some words\n"},
        {"notes.txt", png}, {"other.txt", "just some words\n"}, {"drawing.dravel", png}};
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : files) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the panel is probed.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        paths.push_back((dir / name).string());
    }
    paths.push_back((dir / "Folder").string());
    auto panel = OpenPanel::openPanel();
    const auto kinds = dialogs::probeSaveDialog(*panel, std::nullopt, paths).kinds;
    // Removed before the first assertion, because a failing ASSERT leaves the test at once and
    // would leave the files behind.
    std::filesystem::remove_all(dir);
    // Has to stop the test on a mismatch, as the lines below index the list up to 7.
    ASSERT_EQ(kinds.size(), paths.size());
    EXPECT_EQ(kinds[0], kinds[1]) << "a name of no kind is no kind, whatever it holds: " << kinds[0];
    // The equalities alone would also hold if every file got the same kind; this and the other
    // inequalities rule that out.
    EXPECT_NE(kinds[0], kinds[2]);
    EXPECT_EQ(kinds[2], kinds[3]) << "a .png is a picture by its name";
    EXPECT_EQ(kinds[4], kinds[5]);
    EXPECT_NE(kinds[2], kinds[4]);
    fnd::FileType drawing;
    ASSERT_TRUE(fnd::fileTypeWithIdentifier(fnd::typeForExtensionPreferringNative("dravel"), drawing));
    EXPECT_EQ(kinds[6], drawing.description) << "a name the desktop does not know, the program does";
    EXPECT_NE(kinds[7], kinds[0]);  // the folder
    for (const std::string& k : kinds) EXPECT_FALSE(k.empty());
}

TEST_F(DialogChrome, TheNameFieldCarriesTheLabelThePanelIsGiven) {
    auto panel = SavePanel::savePanel();
    // Read from the dialog instead of written out here, so the test does not depend on the
    // standard wording.
    const std::string standard = dialogs::probeSaveDialog(*panel, std::nullopt).nameFieldLabel;
    EXPECT_FALSE(standard.empty());
    panel->setNameFieldLabel("Export As:");
    EXPECT_EQ(panel->nameFieldLabel(), "Export As:");
    // The getter above would pass even if the label stayed in the panel; this shows that it
    // reaches the dialog.
    EXPECT_EQ(dialogs::probeSaveDialog(*panel, std::nullopt).nameFieldLabel, "Export As:");
    panel->setNameFieldLabel("");
    EXPECT_EQ(dialogs::probeSaveDialog(*panel, std::nullopt).nameFieldLabel, standard);
}

TEST_F(DialogChrome, AnAccessoryViewsControlsArePlacedAtTheirFramesAndStayTheViews) {
    View accessory(Rect(0, 0, 300, 60));  // unflipped: y up
    auto* box = accessory.addSubview(std::make_unique<View>(Rect(100, 0, 200, 60)));
    auto* check = box->addSubview(std::make_unique<Button>(Rect(10, 30, 120, 20), "Hide extension"));
    auto* label = accessory.addSubview(TextField::labelWithString(Rect(10, 10, 80, 20), "Format:"));
    auto* hidden = accessory.addSubview(std::make_unique<Button>(Rect(0, 0, 10, 10), "x"));
    hidden->setHidden(true);

    void* host = dialogs::hostViewControls(accessory, nullptr);
    const auto frames = dialogs::hostedControlFrames(host);
    // Three buttons and labels were added, but the hidden one gets no place. The container view is
    // not counted either, only the controls in it.
    ASSERT_EQ(frames.size(), 2u);
    // Frames are relative to the whole accessory, so the container's offset is added: x = 100 + 10
    // = 110.
    EXPECT_EQ(frames[0], Rect(110, 10, 120, 20));  // top = 60 - (30 + 20)
    // Turned from y up to y down: top = 60 - (10 + 20) = 30.
    EXPECT_EQ(frames[1], Rect(10, 30, 80, 20));
    dialogs::destroyHost(host);
    // The controls outlive the dialog.
    EXPECT_NE(check->nativeWidget(), nullptr);
    EXPECT_NE(label->nativeWidget(), nullptr);
    check->setTitle("Still here");
    EXPECT_EQ(check->title(), "Still here");
}

// An accessory that is one control (a name field, a check box) and no
// container shows as that control, filling the accessory's place.
TEST_F(DialogChrome, ALoneControlAsTheAccessoryIsHostedItself) {
    TextField field(Rect(0, 0, 260, 22), "My Workspace");
    Button check(Rect(0, 0, 120, 20), "Remember");
    View empty(Rect(0, 0, 100, 10));
    // The bare view is the counter-example: a view that is neither a control nor holds one must
    // give an empty host.
    const struct {
        const char* name;
        View* accessory;
        std::size_t controls;
    } cases[] = {{"field", &field, 1}, {"check box", &check, 1}, {"bare view", &empty, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* host = dialogs::hostViewControls(*c.accessory, nullptr);
        const auto frames = dialogs::hostedControlFrames(host);
        ASSERT_EQ(frames.size(), c.controls);
        // The bare view has no frame to read, hence the condition. For the field the expected
        // frame is (0, 0, 260, 22).
        if (c.controls) { EXPECT_EQ(frames[0], Rect(0, 0, c.accessory->frame().size.width, c.accessory->frame().size.height)); }
        // Ends each host within its own round, while the control it borrowed is still there for
        // the checks after the loop.
        dialogs::destroyHost(host);
    }
    // The field outlives the dialog with what was typed.
    ASSERT_NE(field.nativeWidget(), nullptr);
    EXPECT_EQ(field.stringValue(), "My Workspace");
}

TEST_F(DialogChrome, APressOnAnAccessoryPopUpOpensItsMenu) {
    View accessory(Rect(0, 0, 300, 60));
    auto* popUp = accessory.addSubview(std::make_unique<PopUpButton>(Rect(100, 20, 150, 24)));
    popUp->addItemsWithTitles({"One", "Two", "Three"});
    int shown = 0;
    // Answers in place of a user choosing from the menu: it counts the openings and returns the
    // index to select, here 2 for "Three". The handler is static and captures locals of this test
    // by reference, so it must be cleared before the test returns.
    PopUpButton::setChoiceHandler([&](PopUpButton& b) {
        ++shown;
        return &b == popUp ? 2L : -1L;
    });
    void* host = dialogs::hostViewControls(accessory, nullptr);
    // The pop-up starts at x = 100, so x = 10 lies to its left.
    dialogs::pressHost(host, {10, 10});  // beside it: nothing
    EXPECT_EQ(shown, 0);
    // The pop-up covers x from 100 to 250 and y from 16 to 40 in the host, so this point is at its
    // middle height.
    dialogs::pressHost(host, {150, 28});  // on it (top = 60 - (20 + 24) = 16)
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
    PopUpButton::setChoiceHandler(nullptr);
    dialogs::destroyHost(host);
}

// The accessory's check boxes and radio buttons answer the mouse in the
// dialog: a click toggles a check box, picks a radio button of its group.
TEST_F(DialogChrome, AClickOnAnAccessoryButtonClicksIt) {
    View accessory(Rect(0, 0, 300, 90));  // unflipped: y up
    auto* check = accessory.addSubview(Button::checkbox(Rect(10, 60, 200, 20), "Show methods"));
    auto* first = accessory.addSubview(Button::radioButton(Rect(10, 30, 200, 20), "dot"));
    auto* second = accessory.addSubview(Button::radioButton(Rect(10, 0, 200, 20), "neato"));
    // The first row below expects this button on, so it has to be set before any click.
    first->setState(ControlState::On);
    void* host = dialogs::hostViewControls(accessory, nullptr);
    // The rows run in order on the same controls, so each expected state builds on the clicks
    // before it and rows can't be reordered freely. Host y comes from the flipped frames: the
    // check box spans 90 - (60 + 20) = 10 to 30, the first radio button 40 to 60, the second 70 to
    // 90.
    struct Case {
        const char* what;
        draw::Point at;  // host coordinates, y down
        ControlState check, first, second;
    } cases[] = {
        {"beside them: nothing", {250, 5}, ControlState::Off, ControlState::On, ControlState::Off},
        {"the check box", {50, 20}, ControlState::On, ControlState::On, ControlState::Off},
        {"the check box again", {50, 20}, ControlState::Off, ControlState::On, ControlState::Off},
        {"the second radio button", {50, 80}, ControlState::Off, ControlState::Off, ControlState::On},
        {"the first one", {50, 50}, ControlState::Off, ControlState::On, ControlState::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs::clickHost(host, c.at);
        EXPECT_EQ(check->state(), c.check);
        EXPECT_EQ(first->state(), c.first);
        EXPECT_EQ(second->state(), c.second);
    }
    // A disabled one stays as it is.
    check->setEnabled(false);
    // The same point toggled the check box earlier. It is off by now, so a click that got through
    // would show as on.
    dialogs::clickHost(host, {50, 20});
    EXPECT_EQ(check->state(), ControlState::Off);
    dialogs::destroyHost(host);
}

namespace {

// An action target that records the title of each button that reaches it, in order, so a test can
// tell which button was pressed and how often.
struct Pressed : Responder {
    std::vector<std::string> titles;
    const ActionTable& actionTable() const override {
        // Built once, on the first call, starting from Responder's table. The name "pressed:" must
        // match the selector given to the buttons, as that is how the action finds the method.
        static const ActionTable t = ActionTable::of<Pressed>(Responder::actionTable(), {{"pressed:", &Pressed::pressed}});
        return t;
    }
    void pressed(Object* sender) {
        // The sender arrives as a plain Object; anything that is not a Button is ignored.
        if (auto* b = dynamic_cast<Button*>(sender)) titles.push_back(b->title());
    }
};

// An alert is as wide as its title needs in the title bar, however short its
// message's lines: a long title under two short buttons shows whole.
TEST_F(DialogChrome, AnAlertIsWideEnoughForItsTitle) {
    struct Case {
        const char* message;
        std::vector<const char*> buttons;
    } cases[] = {
        {"Accept AppleScript Actions", {"Cancel", "Accept"}},
        {"Replace the stencil file and every one of its shapes with the downloaded copy", {"Cancel", "Replace"}},
        {"OK?", {"OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Alert alert;
        alert.setMessageText(c.message);
        // Kept short so that this text can't be what makes the box wide enough.
        alert.setInformativeText("Short.");
        for (const char* b : c.buttons) alert.addButtonWithTitle(b);
        const auto probe = dialogs::probeAlertBox(alert);
        EXPECT_EQ(probe.title, c.message);
        // Without a lower bound, a title width of 0 would satisfy the comparison below. The bound
        // applies to the short "OK?" as well.
        EXPECT_GT(probe.titleWidth, 160);
        EXPECT_GE(probe.width, probe.titleWidth);
    }
}

}  // namespace

TEST_F(DialogChrome, EscapeInAKitSheetPressesItsCancelButton) {
    Window document(Rect(100, 100, 400, 300));
    document.makeKeyAndOrderFront();
    // Declared before the sheet and so destroyed after it: the sheet's buttons hold a pointer to
    // this target.
    Pressed target;
    // Adds a button wired to the recording target. The window's content view owns it; the pointer
    // returned is for further set-up only.
    auto addButton = [&](Window& w, const char* title, Rect frame) {
        auto* b = w.contentView()->addSubview(std::make_unique<Button>(frame, title));
        b->setTarget(&target);
        b->setAction(Selector("pressed:"));
        return b;
    };
    Window sheet(Rect(0, 0, 300, 100), WindowStyle::Titled);
    addButton(sheet, "OK", Rect(200, 10, 80, 24));
    addButton(sheet, "Cancel", Rect(110, 10, 80, 24));
    // Posts the key to the given window and then runs the queued events, so the result can be
    // checked as soon as this returns.
    auto escape = [&](Window& w) {
        app->postEvent(Event::key(EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, &w));
        app->processEvents();
    };
    // Not a sheet (yet): Escape presses nothing.
    escape(sheet);
    EXPECT_TRUE(target.titles.empty());
    document.beginSheet(&sheet, {});
    escape(sheet);
    // Comparing the whole list shows that "Cancel" was pressed exactly once and "OK" not at all.
    // The buttons are those of the first try; only beginSheet came between.
    EXPECT_EQ(target.titles, (std::vector<std::string>{"Cancel"}));

    // A button whose key equivalent is Escape comes first, whatever its title.
    auto* keep = addButton(sheet, "Edit in Place", Rect(10, 10, 90, 24));
    // "Cancel" is still in the sheet, so this also shows that the key equivalent wins over the
    // title, even for a button added while the sheet is up.
    keep->setKeyEquivalent("\x1b");
    escape(sheet);
    EXPECT_EQ(target.titles.back(), "Edit in Place");
    document.endSheet(&sheet, ModalResponseCancel);
}
