/*
 * Checks the application delegate's preferences, feedback mail and reference document without
 * running the event loop. Each test gets a fresh delegate built on its own defaults object and a
 * small bundle in a temporary folder. Most tests change a default, through a pane, a delegate
 * command or directly, and then read the effect from the delegate or from a static switch. Those
 * static switches, the process runner and the workspace recorder outlive a test, so the tests that
 * set them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "AppTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "Preferences/ZDPreferencePanes.h"
#include "ZorvAppKit/ZAInternetConfig.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "inspectors.subproj/controls/ZDAbstractTextField.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "app/DravelAppDelegate.h"
#include "control.subproj/ZDFeedbackMail.h"
#include "foundation/Log.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/TextView.h"
#include "kit/Workspace.h"

namespace {

// Stands in for the real opening of a reference document: it notes the path and reports a failure
// at once, so no document or window is made. The completion is called before the method returns,
// with a null document and an error.
class OpeningDelegate : public DravelAppDelegate {
public:
    using DravelAppDelegate::DravelAppDelegate;
    // Paths in the order they were asked for. Repeats are kept, so a test can count the requests.
    std::vector<std::string> opened;

protected:
    void openDocumentForReference(const std::string& path,
                                  std::function<void(kit::Document*, std::optional<fnd::Error>)> completion) override {
        opened.push_back(path);
        completion(nullptr, fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "test"));
    }
};

class PanelsTest : public ::testing::Test {
protected:
    // The bundle holds one shipped file, whose content is a plain word that a test can recognise
    // in a copy. The reference folder is set apart from the bundle, so a copy never lands on the
    // shipped file.
    void SetUp() override {
        apptest::writeFile(home.root() / "Bundle/Keyboard Shortcuts.dravel", "shipped");
        bundle = fnd::Bundle::bundleWithPath((home.root() / "Bundle").string());
        delegate = std::make_unique<OpeningDelegate>(defaults, bundle, (home.root() / "t").string(),
                                                     (home.root() / "s").string(), "");
        delegate->setReferenceDocumentFolder((home.root() / "Support").string());
    }
    // Members are destroyed in reverse order, so the delegate goes first, before the bundle, the
    // defaults and the temporary folder it was built with.
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    std::shared_ptr<fnd::Bundle> bundle;
    std::unique_ptr<OpeningDelegate> delegate;
};

// A colour the Appearance pane's pop-up stores is the colour the application
// answers at once, and a later choice replaces it without a restart.
TEST_F(PanelsTest, AppearanceColoursChosenInThePaneAreTheApplicationsColours) {
    delegate->applicationDidFinishLaunching(kit::Application::shared());
    AppearancePreferences pane;
    pane.setDefaults(ZAPreferenceDefaults(defaults));
    pane.controlBox();
    struct Case {
        ZDColorPopUpButton* popUp;
        const char* key;
        std::function<draw::Color()> answer;
    };
    // Each row ties a pop-up to the delegate's getter for the same colour. The getter is called
    // anew for every check, so a colour remembered from before the choice would show up as a
    // failure.
    const Case cases[] = {
        {pane.guidesColorButton(), "GuidesColor", [&] { return delegate->guidesColor(); }},
        {pane.smartGuidesColorButton(), "SmartGuidesColor", [&] { return delegate->smartGuidesColor(); }},
        {pane.bezierControlHandlesColorButton(), "BezierControlHandlesColor",
         [&] { return delegate->bezierControlHandlesColor(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(c.popUp, nullptr);
        const draw::Color builtIn = c.answer();
        // Picks the first two swatches that differ from the built-in colour. If swatch 0 looks
        // like the built-in one and the next two do not, chosen becomes 1 and 2. A swatch like the
        // built-in colour would prove nothing, and the second choice tests that an answer already
        // given is replaced.
        const auto& swatches = c.popUp->availableColorsAndNames();
        std::vector<long> chosen;
        for (long i = 0; i < long(swatches.size()) && chosen.size() < 2; ++i)
            if (!swatches[size_t(i)].first.isSimilarTo(builtIn)) chosen.push_back(i);
        ASSERT_EQ(chosen.size(), 2u);
        for (long index : chosen) {
            c.popUp->chooseItemAtIndex(index);
            EXPECT_TRUE(c.answer().isSimilarTo(swatches[size_t(index)].first)) << "swatch " << index;
        }
        // Cached until the key changes.
        EXPECT_EQ(c.answer(), c.answer());
    }
}

// Preference files that hold a colour in the dictionary form keep it; a value
// that is no colour gives the built-in colour.
TEST_F(PanelsTest, AppearanceColoursReadOlderFormsAndFallBack) {
    delegate->applicationDidFinishLaunching(kit::Application::shared());
    const draw::Color builtIn = delegate->guidesColor();
    const auto green = draw::Color::calibratedRGB(0, 1, 0, 1);
    // Green is stored first so that the next check has something to lose: after the text value the
    // getter must go back to the built-in colour, not keep the last valid one.
    defaults.setObject("GuidesColor", colorPropertyList(green));
    EXPECT_TRUE(delegate->guidesColor().isSimilarTo(green));
    defaults.setObject("GuidesColor", fnd::Value("not a colour"));
    EXPECT_TRUE(delegate->guidesColor().isSimilarTo(builtIn));
    defaults.removeObjectForKey("GuidesColor");
    EXPECT_TRUE(delegate->guidesColor().isSimilarTo(builtIn));
}

TEST_F(PanelsTest, DocumentWindowsMailFeedbackToTheApplicationsAddress) {
    delegate->applicationDidFinishLaunching(kit::Application::shared());
    std::string address, subject;
    delegate->getFeedbackAddress(address, subject);
    // Without this check, two empty addresses would compare equal and the test would pass.
    ASSERT_FALSE(address.empty());
    EXPECT_EQ(ZDFeedbackMailAddress(), address);
}

TEST_F(PanelsTest, SpellingTogglesInvertTheirDefaults) {
    // The defaults object is new for each test and a missing boolean reads as false, so the first
    // toggle gives true and the second gives false.
    delegate->toggleContinuousSpellChecking(nullptr);
    EXPECT_TRUE(defaults.boolForKey("ContinuallyCheckSpelling"));
    delegate->toggleContinuousSpellChecking(nullptr);
    EXPECT_FALSE(defaults.boolForKey("ContinuallyCheckSpelling"));
    delegate->toggleGrammarChecking(nullptr);
    EXPECT_TRUE(defaults.boolForKey("CheckGrammarWithSpelling"));
}

// Check Spelling While Typing and the two substitutions reach every text
// view at once: at launch from the stored value, then on each change of the
// preference (by the menu commands or anywhere else).
TEST_F(PanelsTest, TypingPreferencesReachTheTextViewsAtOnce) {
    // The text view switches are static and would carry over into later tests in the same process.
    // The destructor runs on every way out of the test, including a return from a failed
    // assertion.
    struct Restore {
        ~Restore() {
            kit::TextView::setContinuousSpellCheckingEnabled(false);
            kit::TextView::setAutomaticQuoteSubstitutionEnabled(false);
            kit::TextView::setAutomaticDashSubstitutionEnabled(false);
        }
    } restore;
    // Stored before launch, so the first check can succeed only if launching reads the existing
    // value.
    defaults.setBool("ContinuallyCheckSpelling", true);
    delegate->applicationDidFinishLaunching(kit::Application::shared());
    EXPECT_TRUE(kit::TextView::isContinuousSpellCheckingEnabled());
    delegate->toggleContinuousSpellChecking(nullptr);
    EXPECT_FALSE(kit::TextView::isContinuousSpellCheckingEnabled());
    // Written straight to the defaults, with no delegate command involved: the text views must
    // follow the key itself, not only the toggle methods.
    defaults.setBool("ContinuallyCheckSpelling", true);
    EXPECT_TRUE(kit::TextView::isContinuousSpellCheckingEnabled());
    EXPECT_FALSE(kit::TextView::isAutomaticQuoteSubstitutionEnabled());
    delegate->toggleAutomaticQuoteSubstitution(nullptr);
    EXPECT_TRUE(kit::TextView::isAutomaticQuoteSubstitutionEnabled());
    EXPECT_TRUE(defaults.boolForKey("AutomaticQuoteSubstitutionEnabled"));
    delegate->toggleAutomaticDashSubstitution(nullptr);
    EXPECT_TRUE(kit::TextView::isAutomaticDashSubstitutionEnabled());
    delegate->toggleAutomaticDashSubstitution(nullptr);
    EXPECT_FALSE(kit::TextView::isAutomaticDashSubstitutionEnabled());
    // The menu items show the state.
    kit::MenuItem quotes("Smart Quotes", kit::Selector("toggleAutomaticQuoteSubstitution:"));
    EXPECT_TRUE(delegate->validateMenuItem(quotes));
    EXPECT_EQ(quotes.state(), kit::ControlState::On);
}

// The steppers' feedback switch (both keys on) reaches the inspectors'
// number fields as soon as either key changes.
TEST_F(PanelsTest, StepperFeedbackFollowsBothItsKeys) {
    struct Restore {
        ~Restore() { ZDAbstractTextField::setHapticFeedbackForSteppersEnabled(false); }
    } restore;
    delegate->applicationDidFinishLaunching(kit::Application::shared());
    EXPECT_FALSE(ZDAbstractTextField::isHapticFeedbackForSteppersEnabled());
    // The switch is on only when both keys are. The steps give steppers on with master off, which
    // is off, then both on, which is on, then steppers off with master on, which is off again.
    defaults.setBool("EnableHapticFeedbackForSteppers", true);
    EXPECT_FALSE(ZDAbstractTextField::isHapticFeedbackForSteppersEnabled()) << "the master switch is off";
    defaults.setBool("EnableHapticFeedback", true);
    EXPECT_TRUE(ZDAbstractTextField::isHapticFeedbackForSteppersEnabled());
    defaults.setBool("EnableHapticFeedbackForSteppers", false);
    EXPECT_FALSE(ZDAbstractTextField::isHapticFeedbackForSteppersEnabled());
}

TEST_F(PanelsTest, FeedbackGoesThroughTheComposedMailWithoutADocumentWindow) {
    // With the desktop's mail program known or not, and no document window,
    // the mail is composed (xdg-email) to the feedback address.
    for (bool known : {true, false}) {
        std::vector<std::vector<std::string>> programs;
        // Plays the desktop's programs. With known false, only xdg-mime fails to start and gets
        // exit status -1, while other programs still start and end with 0. The output is filled in
        // for xdg-mime in both runs, so started and exitStatus are what tell the runs apart.
        ZAInternetConfig::setProcessRunner([&](const std::vector<std::string>& args) {
            programs.push_back(args);
            ZAInternetConfig::ProcessResult r;
            r.started = known || args.front() != "xdg-mime";
            r.exitStatus = r.started ? 0 : -1;
            if (args.front() == "xdg-mime") r.output = "thunderbird.desktop\n";
            return r;
        });
        std::vector<std::string> mails;
        // Only mail requests are kept, and their arguments are joined into one flat list. Its
        // first entry is therefore the program of the first mail composed.
        kit::testing::setWorkspaceRecorder([&](const std::string& op, const std::vector<std::string>& args) {
            if (op == "composeMail") mails.insert(mails.end(), args.begin(), args.end());
        });
        fnd::LogCapture log;
        EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/contact-zorv", "", nullptr));
        // Both callbacks hold references to variables of this loop round, so they are removed
        // before the first ASSERT, which could leave the test early and let them point at dead
        // variables.
        ZAInternetConfig::setProcessRunner(nullptr);
        kit::testing::setWorkspaceRecorder(nullptr);
        ASSERT_FALSE(programs.empty());
        EXPECT_EQ(programs.front().front(), "xdg-mime") << "the desktop is asked for its mail program";
        ASSERT_FALSE(mails.empty()) << known;
        EXPECT_EQ(mails.front(), "xdg-email");
        EXPECT_NE(std::find(mails.begin(), mails.end(), "feedback@zorvworks.com"), mails.end());
        // The app name comes from the desktop file name without its suffix, so the log line is
        // expected only when the query succeeded.
        if (known) {
            EXPECT_TRUE(log.contains("Sending feedback via the 'thunderbird' app."));
        }
    }
}

TEST_F(PanelsTest, ReferenceDocumentIsCopiedOnceAndOpened) {
    const auto target = home.root() / "Support/Keyboard Shortcuts.dravel";
    delegate->showKeyboardShortcuts(nullptr);
    EXPECT_EQ(apptest::readFile(target), "shipped");
    // The copy is changed between the two calls. A second copy from the bundle would bring back
    // the word shipped, so finding kept shows that an existing file is left alone. Both calls
    // still ask for the same path to be opened, even though the first one was answered with an
    // error.
    apptest::writeFile(target, "kept");
    delegate->showKeyboardShortcuts(nullptr);
    EXPECT_EQ(apptest::readFile(target), "kept");
    EXPECT_EQ(delegate->opened, (std::vector<std::string>{target.string(), target.string()}));
}

}  // namespace
