// A new document's properties record, and the import settings that open and import hand the import machinery.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/ZDImportFilter.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

// Reads nothing; keeps every setting the running script command hands it.
// Its settings are never complete: it asks with its panel, or, where it
// may not ask, takes what the panel would start with (when it can).
class ProbeFilter : public ZDImportFilter {
public:
    // Hands back its second argument as the whole settings and drops the first. What settings()
    // then holds is what the command supplied, so a test can also rely on a key being absent.
    fnd::Value copySettings(fnd::Value, const fnd::Value& arguments) const override { return arguments; }
    // Static because the read service below makes its own filter and destroys it before returning.
    // A test can only steer the filter and read its count through the class.
    static inline bool canGoOnWithoutPanel = true;
    static inline int takenWithoutPanel = 0;

protected:
    bool settingsAreComplete() override { return false; }
    bool loadNib() override { return true; }
    bool takeSettingsWithoutPanel() override {
        // Counted before the answer is given, so a refusal counts too: the failing case below
        // still expects 1.
        ++takenWithoutPanel;
        return canGoOnWithoutPanel;
    }
    // An empty status is a success, so a failure seen by a test comes from the settings step and
    // not from reading.
    fnd::Status readFromFileWithError() override { return {}; }
};

// Replaces the application's document services with lambdas that write into this fixture. Opening
// and importing run a ProbeFilter and leave its settings in seen, while making a document leaves
// the result in made and the path it was given in madeFrom.
class ScriptImportSettingsTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        // The two statics outlive a test, so they are put back here; otherwise one test's refusal
        // or count would carry over into the next.
        ProbeFilter::canGoOnWithoutPanel = true;
        ProbeFilter::takenWithoutPanel = 0;
        // The panel, were it shown: counted, and Import pressed.
        ZDImportFilter::setPanelPresenter([this](ZDImportFilter&) {
            ++panels;
            return true;
        });
        ZDScriptBridge::DocumentServices services;
        auto read = [this](const std::string&, std::string& error) -> std::shared_ptr<ZDPortfolio> {
            ProbeFilter filter;
            // The path from the script is ignored and a fixed one is read, so these tests say
            // nothing about how paths are passed on.
            const fnd::Status status = filter.readFromLocation("/files/in.vsdx", nullptr);
            // Copied before the status is looked at, so the settings are there to inspect even
            // when the import fails.
            seen = filter.settings();
            if (!status) {
                error = status.error().message();
                return nullptr;
            }
            auto p = std::make_shared<ZDPortfolio>();
            // Gives the document one canvas, so the command does not receive an empty one.
            p->addModelWithUndoManager(nullptr);
            return p;
        };
        // Both services share one lambda, so a setting is observed the same way whether it came
        // from import or from open.
        services.readDocument = read;
        services.openDocument = read;
        services.makeDocument = [this](const std::string& path, std::string&) -> std::shared_ptr<ZDPortfolio> {
            madeFrom = path;
            made = std::make_shared<ZDPortfolio>();
            made->addModelWithUndoManager(nullptr);
            return made;
        };
        ZDScriptBridge::setDocumentServices(std::move(services));
    }
    // The service and panel lambdas hold this fixture's address, so both are taken out before the
    // fixture is destroyed.
    void TearDown() override {
        ZDScriptBridge::setDocumentServices({});
        ZDImportFilter::setPanelPresenter(nullptr);
    }
    fnd::Value seen;
    int panels = 0;
    std::shared_ptr<ZDPortfolio> made;
    // Tells a service that was not called ("none") from one called without a template (an empty
    // path).
    std::string madeFrom = "none";
};

TEST_F(ScriptImportSettingsTest, ACanvasImportNamesTheCanvasAsItsTarget) {
    run("document.canvases[1].import('/files/in.vsdx', {interactionAllowed: false})");
    const fnd::Value* target = seen.find(ZDTargetImportSetting);
    ASSERT_NE(target, nullptr);
    // The index counts from 0, so canvases[1] is the fixture's second canvas. Its ID travels as
    // well and is compared as a double, the type realValue() gives.
    EXPECT_EQ((*target)["canvas"].realValue(), 1);
    EXPECT_EQ((*target)["canvasID"].realValue(), double(second->uniqueID()));
    // Presence is checked first, so the false read next is a stored value and not the result of a
    // missing key.
    ASSERT_NE(seen.find(ZDAllowInteractionImportSetting), nullptr);
    EXPECT_FALSE(seen[ZDAllowInteractionImportSetting].boolValue());
}

// What the setting does: the filter asks with its panel only while it may;
// otherwise it goes on with the panel's starting settings, or, with none it
// can take, the command fails saying so.
TEST_F(ScriptImportSettingsTest, AScriptThatMayNotAskGetsNoPanel) {
    // In each row exactly one of the two counts is 1: the filter either shows its panel or takes
    // the starting settings. A null failure means the script has to succeed.
    const struct {
        const char* script;
        bool canGoOn;
        int panels, takenWithoutPanel;
        const char* failure;
    } cases[] = {
        {"app.open('/files/in.vsdx')", true, 1, 0, nullptr},
        {"app.open('/files/in.vsdx', {interactionAllowed: true})", true, 1, 0, nullptr},
        {"app.open('/files/in.vsdx', {interactionAllowed: false})", true, 0, 1, nullptr},
        {"document.import('/files/in.vsdx', {interactionAllowed: false})", true, 0, 1, nullptr},
        {"document.canvases[1].import('/files/in.vsdx', {interactionAllowed: false})", true, 0, 1, nullptr},
        {"app.open('/files/in.vsdx', {interactionAllowed: false})", false, 0, 1,
         "The import needs settings that could not be asked for."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // One fixture serves all the rows, so the counts start again from 0 for each.
        panels = 0;
        ProbeFilter::takenWithoutPanel = 0;
        ProbeFilter::canGoOnWithoutPanel = c.canGoOn;
        if (c.failure) {
            const std::string failed = failure(c.script);
            // Looks for the message anywhere in the result, since failure() puts an error number
            // and a bar in front of it.
            EXPECT_NE(failed.find(c.failure), std::string::npos) << failed;
        } else {
            run(c.script);
        }
        EXPECT_EQ(panels, c.panels);
        EXPECT_EQ(ProbeFilter::takenWithoutPanel, c.takenWithoutPanel);
    }
}

TEST_F(ScriptImportSettingsTest, ADocumentImportNamesTheDocumentAndOpenNeither) {
    run("document.import('/files/in.vsdx')");
    ASSERT_NE(seen.find(ZDTargetImportSetting), nullptr);
    EXPECT_TRUE(seen[ZDTargetImportSetting]["document"].boolValue());
    // With no options given the key is left out altogether; it is not filled in with a default of
    // true.
    EXPECT_EQ(seen.find(ZDAllowInteractionImportSetting), nullptr);
    run("app.open('/files/in.vsdx', {interactionAllowed: true})");
    // This open replaced seen, so the document target of the import before it must be gone.
    EXPECT_EQ(seen.find(ZDTargetImportSetting), nullptr);
    EXPECT_TRUE(seen[ZDAllowInteractionImportSetting].boolValue());
    EXPECT_EQ(failure("app.open('/files/in.vsdx', {interactionAllowed: 'no'})"),
              "6|Attempted to set interactionAllowed to a value of type text (must be boolean)");
}

TEST_F(ScriptImportSettingsTest, MakeTakesAPropertiesRecordAndItsTemplate) {
    run("var d = app.makeDocument({linksVisible: true, magnetsVisible: true})");
    ASSERT_NE(made, nullptr);
    // A record without a template still reaches the service, with an empty path. An empty template
    // text, tried further down, does the same.
    EXPECT_EQ(madeFrom, "");
    EXPECT_TRUE(made->linksVisible());
    EXPECT_TRUE(made->magnetsVisible());
    run("app.makeDocument({template: '/t/Blank.dvtemplate', linksVisible: false})");
    EXPECT_EQ(madeFrom, "/t/Blank.dvtemplate");
    run("app.makeDocument({template: ''})");
    EXPECT_EQ(madeFrom, "");
    // Reset to the marker so that the check after the two refused commands can show that neither
    // reached the service: a bad record is turned down before a document is made.
    madeFrom = "none";
    EXPECT_EQ(failure("app.makeDocument({colour: 1})"), "6|Document has no property \"colour\".");
    EXPECT_EQ(failure("app.makeDocument({template: 3})"),
              "6|Attempted to set template to a value of type number (must be text)");
    EXPECT_EQ(madeFrom, "none");
    // On an existing document the template can be read, giving null, but not written.
    EXPECT_EQ(failure("document.template = 'Blank'"), "4|A template may only be set when making a new document.");
    EXPECT_EQ(run("document.template"), JSValue::null());
}

}  // namespace
