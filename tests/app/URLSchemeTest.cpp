/*
 * Sends URLs through DravelAppDelegate::openURL and checks what comes of them: the result and its
 * error, the alerts raised, and the settings or scripts affected. The fixture registers the
 * settings and answers alerts through a responder, which records their texts so that no dialog
 * waits for a user. A preference URL is first checked against the registered setting, then put to
 * the user, and stored only on approval. A script URL is likewise put to the user before the
 * runner receives the script.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ZorvJS/ZJSURLDownloader.h"
#include "app/DravelAppDelegate.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"

namespace {

class URLSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings as the program registers them: its registration list,
        // and (none of the list being a real) one real as code registers it.
        auto resources = fnd::Bundle::bundleWithPath(ZD_SOURCE_DIR "/resources");
        ASSERT_TRUE(resources);
        // Registered values are fallbacks: they give a setting its value and type, but
        // hasApplicationValue stays false until something is stored. The refusal tests depend on
        // that difference.
        DravelAppDelegate::registerDefaultsFromBundle(defaults, *resources);
        fnd::Dictionary d;
        d["ExportScale"] = fnd::Value(1.5);
        defaults.registerDefaults(d);
        delegate = std::make_unique<DravelAppDelegate>(defaults, nullptr, (home.root() / "t").string(),
                                                       (home.root() / "s").string(), "");
        // openURL is static, so the shared controller has to be the delegate built over this
        // fixture's defaults; otherwise the tests would be watching the wrong settings.
        ASSERT_EQ(DravelAppDelegate::sharedController(), delegate.get());
        // The texts are copied into alerts before answering, so a test can read them once openURL
        // has returned.
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back({alert.messageText(), alert.informativeText(), alert.buttonTitles()});
            // Return presses the default button.
            return pressReturn ? alert.defaultButtonResponse() : answer;
        });
    }
    void TearDown() override {
        // Both hooks outlive a single test, while their lambdas capture the fixture or a test's
        // local vector, so they must not stay installed.
        kit::testing::setAlertResponder(nullptr);
        DravelAppDelegate::setRemoteScriptRunner(nullptr);
    }

    struct Shown {
        std::string message, informative;
        std::vector<std::string> buttons;
    };
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<DravelAppDelegate> delegate;
    std::vector<Shown> alerts;
    // Stands for a click on the first button, which approves in these alerts. Tests that decline
    // choose the second one; pressReturn, when set, takes precedence over this value.
    long answer = kit::AlertFirstButtonReturn;
    bool pressReturn = false;
};

// Case is ignored. Only the long form may carry a suffix, and the suffix has to start with a plus
// sign: "+beta" and a bare "+" match, while "x" or "-beta" in the same place do not. The short
// form takes no suffix at all.
TEST_F(URLSchemeTest, SchemeNames) {
    const struct {
        const char* scheme;
        bool ours;
    } cases[] = {{"zorvdravel", true},
                 {"ZorvDravel", true},
                 {"com.zorvworks.zorvdravel", true},
                 {"COM.ZORVWORKS.ZORVDRAVEL", true},
                 {"com.zorvworks.zorvdravel+beta", true},
                 {"com.zorvworks.zorvdravel+", true},
                 {"com.zorvworks.zorvdravelx", false},
                 {"com.zorvworks.zorvdravel-beta", false},
                 {"zorvdravel+beta", false},
                 {"http", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(DravelAppDelegate::isZorvDravelURLScheme(c.scheme), c.ours) << c.scheme;
}

// The scheme ignores case but the path does not: "ZORVDRAVEL:/help" is handled and
// "zorvdravel:/Help" is refused. A further path component after the run path is refused too, even
// with a script in the query.
TEST_F(URLSchemeTest, PathTable) {
    const struct {
        const char* url;
        bool handled;
    } cases[] = {
        {"zorvdravel:/help?Shortcuts", true},
        {"ZORVDRAVEL:/help?Shortcuts", true},
        {"zorvdravel:/Help?Shortcuts", false},
        {"zorvdravel:/contact-zorv", true},
        {"zorvdravel:/zorvjs-callback?id=3", true},
        {"zorvdravel:/zorvjs-run/more?script=1", false},
        {"zorvdravel:/unknown", false},
        {"zorvdravel:", false},
    };
    for (const auto& c : cases) {
        // New for each row, so a code left by an earlier refusal cannot satisfy the check.
        fnd::Error error;
        EXPECT_EQ(DravelAppDelegate::openURL(c.url, "", &error), c.handled) << c.url;
        if (!c.handled) {
            EXPECT_EQ(error.code, -1002) << c.url;
        }
    }
    EXPECT_TRUE(alerts.empty());
}

// The downloader has the scheme from start-up; a callback URL completes the
// request it names, and one nobody waits for is accepted and dropped.
TEST_F(URLSchemeTest, CallbacksGoToTheURLDownloader) {
    EXPECT_EQ(ZJSURLDownloader::urlScheme(), "zorvdravel");
    int completed = 0;
    ZJSURLDownloader::expectCallback("3", [&](const std::string&) { ++completed; });
    EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/zorvjs-callback?id=3", "", nullptr));
    EXPECT_EQ(completed, 1);
    // The first callback used up the expectation for id 3. The same URL is still accepted, but the
    // count stays at 1.
    EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/zorvjs-callback?id=3", "", nullptr));
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(URLSchemeTest, UnsupportedSchemeNamesTheSchemeAndWritesNoErrorWhenNoneIsAsked) {
    fnd::Error error;
    EXPECT_FALSE(DravelAppDelegate::openURL("https://example.com/help", "", &error));
    EXPECT_EQ(error.domain, "NSURLErrorDomain");
    EXPECT_EQ(error.code, -1002);
    EXPECT_EQ(error.localizedDescription, "Invalid URL");
    EXPECT_EQ(error.recoverySuggestion, "ZorvDravel does not handle \"https\" URLs");
    // The caller may pass no error object; the refusal is the same and nothing is written.
    EXPECT_FALSE(DravelAppDelegate::openURL("https://example.com/help", "", nullptr));
}

// The setting's type decides how the text is read: "YES" becomes true, "12" a whole number, "2.25"
// a real, and "a%20b" the string "a b" after percent-decoding. The steps build on each other,
// since later refusals are compared with the values stored here.
TEST_F(URLSchemeTest, ChangingAPreferenceAsksWithKeyAndValueAndKeepsTheType) {
    fnd::Error error;
    ASSERT_TRUE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=ShowGraphicIDs&value=YES", "", &error));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("ShowGraphicIDs"), std::string::npos);
    EXPECT_NE(alerts[0].informative.find("\"YES\""), std::string::npos);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Change", "Cancel"}));
    EXPECT_EQ(defaults.objectForKey("ShowGraphicIDs"), fnd::Value(true));

    EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=ControlPointSize&value=12", "", &error));
    EXPECT_EQ(defaults.objectForKey("ControlPointSize"), fnd::Value(12));
    // The ends of a setting's few values are among them.
    for (long mode : {0, 3}) {
        EXPECT_TRUE(DravelAppDelegate::openURL(
            "zorvdravel:/change-preference?key=StencilBrowserDisplayPreference&value=" + std::to_string(mode), "", &error));
        EXPECT_EQ(defaults.objectForKey("StencilBrowserDisplayPreference"), fnd::Value(mode));
    }
    EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=ExportScale&value=2.25", "", &error));
    EXPECT_EQ(defaults.objectForKey("ExportScale"), fnd::Value(2.25));
    EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=PresentationHighlightColor&value=a%20b", "",
                                           &error));
    EXPECT_EQ(defaults.objectForKey("PresentationHighlightColor"), fnd::Value("a b"));
    // Every spelling of yes and no a link may use.
    for (auto [text, on] : {std::pair{"no", false}, {"TRUE", true}, {"False", false}, {"1", true}, {"0", false},
                            {"Yes", true}}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(DravelAppDelegate::openURL(std::string("zorvdravel:/change-preference?key=ShowGraphicIDs&value=") + text,
                                               "", &error));
        EXPECT_EQ(defaults.objectForKey("ShowGraphicIDs"), fnd::Value(on));
    }

    // A number setting refuses text, and numbers it cannot hold, before asking.
    for (const char* bad : {"big", "1e300", "nan", "inf", "-1e19", "2.5", "", "12abc"}) {
        SCOPED_TRACE(bad);
        alerts.clear();
        EXPECT_FALSE(DravelAppDelegate::openURL(std::string("zorvdravel:/change-preference?key=ControlPointSize&value=") + bad, "",
                                                &error));
        // Allows an alert of another kind, but not the question whether to change the setting.
        EXPECT_TRUE(alerts.empty() || alerts[0].message.find("Change the setting") == std::string::npos);
        // Still the 12 stored above. "12abc" would give the same number if its tail were ignored,
        // which is why the false result is checked as well.
        EXPECT_EQ(defaults.objectForKey("ControlPointSize"), fnd::Value(12));
    }
    // A real setting accepts fractions but only finite numbers; 1e999 is beyond what a double can
    // hold.
    for (const char* bad : {"nan", "1e999", "-inf"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DravelAppDelegate::openURL(std::string("zorvdravel:/change-preference?key=ExportScale&value=") + bad, "",
                                                &error));
        EXPECT_EQ(defaults.objectForKey("ExportScale"), fnd::Value(2.25));
    }
    // A zero fraction counts as whole, so "3.0" is stored as 3, while "2.5" was refused above.
    EXPECT_TRUE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=ControlPointSize&value=3.0", "", &error));
    EXPECT_EQ(defaults.objectForKey("ControlPointSize"), fnd::Value(3));
}

// Settings the user never changed, with their registered types: a value that
// does not fit, or a key the program does not have, is refused with the
// reason before anything is asked, and nothing is stored.
TEST_F(URLSchemeTest, AValueThatDoesNotFitTheRegisteredSettingIsRefusedBeforeAsking) {
    // The reason given depends on the setting as well as the text. Twenty nines exceed a 64-bit
    // integer, which ControlPointSize reports as out of range, while a setting with a short list
    // of values names that list instead. Text that is not wholly a number is reported as such
    // first: "1.5x" is "not a number", not "not a whole number", and "three" gets the same answer
    // even for the setting with a list.
    const struct {
        const char* key;
        const char* value;
        const char* reason;
    } cases[] = {
        {"StencilBrowserDisplayPreference", "99999999999999999999",
         "\"99999999999999999999\" is not one of this setting's values, 0\u20133."},
        {"ControlPointSize", "99999999999999999999", "\"99999999999999999999\" is out of range for this setting."},
        {"ControlPointSize", "-1e30", "\"-1e30\" is out of range for this setting."},
        {"StencilBrowserDisplayPreference", "three", "\"three\" is not a number."},
        // Where the stencils show: one of four places, nothing else.
        {"StencilBrowserDisplayPreference", "42", "\"42\" is not one of this setting's values, 0\u20133."},
        {"StencilBrowserDisplayPreference", "-1", "\"-1\" is not one of this setting's values, 0\u20133."},
        // A number, but a setting of whole numbers takes none with a fraction.
        {"ControlPointSize", "1.5", "\"1.5\" is not a whole number."},
        {"ControlPointSize", "-0.25", "\"-0.25\" is not a whole number."},
        {"ControlPointSize", "abc", "\"abc\" is not a number."},
        {"ControlPointSize", "1.5x", "\"1.5x\" is not a number."},
        {"ControlPointSize", "nan", "\"nan\" is not a number."},
        {"ShowGraphicIDs", "banana", "\"banana\" is not yes or no."},
        {"DravelOpenUntitled", "", "\"\" is not yes or no."},
        {"NoSuchSetting", "1", "ZorvDravel has no setting named \"NoSuchSetting\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        alerts.clear();
        const fnd::Value before = defaults.objectForKey(c.key);
        fnd::Error error;
        EXPECT_FALSE(DravelAppDelegate::openURL(
            std::string("zorvdravel:/change-preference?key=") + c.key + "&value=" + c.value, "", &error));
        EXPECT_EQ(error.domain, "NSURLErrorDomain");
        EXPECT_EQ(error.code, -1002);
        EXPECT_EQ(error.recoverySuggestion, c.reason);
        EXPECT_TRUE(alerts.empty());
        // Comparing values alone would miss a stored value equal to the registered one, so the
        // absence of any stored value is checked separately.
        EXPECT_FALSE(defaults.hasApplicationValue(c.key));
        EXPECT_EQ(defaults.objectForKey(c.key), before);
    }
}

TEST_F(URLSchemeTest, DeclinedPreferenceChangeChangesNothing) {
    answer = kit::AlertSecondButtonReturn;
    fnd::Error error;
    EXPECT_FALSE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=ControlPointSize&value=99", "", &error));
    // Declining is reported as a cancellation by the user, which lets a caller tell it from an
    // invalid URL.
    EXPECT_TRUE(error.isUserCancelled());
    // This is the registered value showing through, as the next check confirms.
    EXPECT_EQ(defaults.objectForKey("ControlPointSize"), fnd::Value(1));
    EXPECT_FALSE(defaults.hasApplicationValue("ControlPointSize"));
    // Without a key nothing is asked.
    alerts.clear();
    EXPECT_FALSE(DravelAppDelegate::openURL("zorvdravel:/change-preference?value=1", "", &error));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(URLSchemeTest, ScriptsRunOnlyAfterTheUserSawThemAndTheirSource) {
    std::vector<std::string> ran;
    DravelAppDelegate::setRemoteScriptRunner([&](const std::string& s, const std::string&) { ran.push_back(s); });
    // The query decodes to document.title = "x". The alert and the runner are both checked for
    // that decoded text, so what the user reads is what would run.
    const std::string url = std::string("zorvdravel:") + ZJSURLDownloader::urlRunPathPrefix() +
                            "?script=document.title%20%3D%20%22x%22";

    answer = kit::AlertSecondButtonReturn;
    // The answer is YES whether or not the script runs later.
    EXPECT_TRUE(DravelAppDelegate::openURL(url, "org.example.browser", nullptr));
    EXPECT_TRUE(ran.empty());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].informative.find("document.title = \"x\""), std::string::npos);
    // The second argument of openURL names the sender, and the alert passes it on to the user.
    EXPECT_NE(alerts[0].informative.find("org.example.browser"), std::string::npos);
    EXPECT_EQ(alerts[0].buttons.front(), "Run Script");

    answer = kit::AlertFirstButtonReturn;
    EXPECT_TRUE(DravelAppDelegate::openURL(url, "", nullptr));
    EXPECT_EQ(ran, (std::vector<std::string>{"document.title = \"x\""}));
    // The list is not cleared in this test, so index 1 is the second request. Its sender was
    // empty, and the alert says so in words.
    EXPECT_NE(alerts[1].informative.find("an unknown application or web page"), std::string::npos);
}

// The responder answers with whatever button the alert has as its default, so this fails if an
// approving button ever becomes the default. The two kinds of URL report the decline differently:
// the script URL still returns true, the preference URL returns false with a cancellation.
TEST_F(URLSchemeTest, ReturnInAnApprovalAlertNeverApproves) {
    std::vector<std::string> ran;
    DravelAppDelegate::setRemoteScriptRunner([&](const std::string& s, const std::string&) { ran.push_back(s); });
    pressReturn = true;
    EXPECT_TRUE(DravelAppDelegate::openURL(std::string("zorvdravel:") + ZJSURLDownloader::urlRunPathPrefix() + "?script=1",
                                           "", nullptr));
    EXPECT_TRUE(ran.empty());
    fnd::Error error;
    EXPECT_FALSE(DravelAppDelegate::openURL("zorvdravel:/change-preference?key=ControlPointSize&value=99", "", &error));
    EXPECT_TRUE(error.isUserCancelled());
    EXPECT_EQ(defaults.objectForKey("ControlPointSize"), fnd::Value(1));
    // Both requests did reach the user, so they were declined in the alert and not refused before
    // it.
    EXPECT_EQ(alerts.size(), 2u);
}

}  // namespace
