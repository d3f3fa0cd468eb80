// ZDImportFilter's scripting settings: the base class copies nothing; a
// filter copies its options argument by argument, only those present; a
// filter linked into the program has no bundle.

#include <gtest/gtest.h>

#include <optional>

#include "DravelShapes/ZDImportFilter.h"
#include "foundation/Bundle.h"

namespace {

// A filter with two options, as a plug-in's filter writes its hook.
class OptionsFilter : public ZDImportFilter {
public:
    fnd::Value copySettings(fnd::Value settings, const fnd::Value& arguments) const override {
        settings = ZDImportFilter::copySettings(std::move(settings), arguments);
        copyArgument(arguments, "importTemplate", "template", settings);
        copyArgument(arguments, "templateMapping", "mapping", settings);
        return settings;
    }
};

fnd::Value dictionary(std::initializer_list<std::pair<const char*, fnd::Value>> entries) {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    for (const auto& [k, v] : entries) d.set(k, v);
    return d;
}

}  // namespace

TEST(ImportFilterSettings, TheBaseClassKeepsTheSettingsAsTheyAre) {
    ZDImportFilter filter;
    const fnd::Value settings = dictionary({{"keep", fnd::Value(3)}});
    const fnd::Value copied = filter.copySettings(settings, dictionary({{"importTemplate", fnd::Value("t")}}));
    EXPECT_EQ(copied, settings);
}

TEST(ImportFilterSettings, OnlyTheArgumentsGivenAreCopiedUnderTheirKeys) {
    struct Case {
        fnd::Value arguments;
        const char* templateValue;  // null: absent
        const char* mappingValue;
    } cases[] = {
        {dictionary({}), nullptr, nullptr},
        {dictionary({{"importTemplate", fnd::Value("Org")}}), "Org", nullptr},
        {dictionary({{"importTemplate", fnd::Value("Org")}, {"templateMapping", fnd::Value("m")}}), "Org", "m"},
        // Unknown arguments are ignored; arguments that are not a dictionary copy nothing.
        {dictionary({{"other", fnd::Value("x")}}), nullptr, nullptr},
        {fnd::Value("not a dictionary"), nullptr, nullptr},
    };
    OptionsFilter filter;
    for (const Case& c : cases) {
        const fnd::Value settings =
            filter.copySettings(dictionary({{"template", fnd::Value("before")}, {"kept", fnd::Value(true)}}), c.arguments);
        EXPECT_EQ(settings["template"].stringValue(), c.templateValue ? c.templateValue : "before");
        if (c.mappingValue) {
            EXPECT_EQ(settings["mapping"].stringValue(), c.mappingValue);
        } else {
            EXPECT_FALSE(settings.contains("mapping"));
        }
        EXPECT_FALSE(settings.contains("other"));
        EXPECT_TRUE(settings["kept"].boolValue());
    }
}

TEST(ImportFilterSettings, AFilterLinkedIntoTheProgramHasNoBundle) {
    OptionsFilter filter;
    EXPECT_EQ(filter.bundle(), nullptr);
    ZDImportFilter base;
    EXPECT_EQ(base.bundle(), nullptr);
}

namespace {

// A filter whose settings are never complete: it has a panel, and may or may
// not know what the panel starts with.
class AskingFilter : public ZDImportFilter {
public:
    bool knowsStartingSettings = true;
    int panelsLoaded = 0, panelsShown = 0, settingsTaken = 0;

protected:
    bool settingsAreComplete() override { return false; }
    bool loadNib() override { return ++panelsLoaded, true; }
    bool takeSettingsWithoutPanel() override { return ++settingsTaken, knowsStartingSettings; }
    fnd::Status readFromFileWithError() override { return {}; }
};

}  // namespace

// A command that allows no interaction gets no panel: the filter goes on with
// the settings the panel would start with, or fails saying why.
TEST(ImportFilterSettings, ACommandThatAllowsNoInteractionGetsNoPanel) {
    ZDImportFilter::setPanelPresenter([](ZDImportFilter& filter) {
        static_cast<AskingFilter&>(filter).panelsShown++;
        return true;
    });
    struct Case {
        const char* what;
        std::optional<fnd::Value> arguments;  // none: no command
        bool knows;
        bool ok, panel, allowed;
    } cases[] = {
        {"no command", std::nullopt, true, true, true, true},
        {"a command allowing interaction", dictionary({{ZDAllowInteractionImportSetting, fnd::Value(true)}}), true, true,
         true, true},
        {"a command saying nothing of it", dictionary({}), true, true, true, true},
        {"no interaction", dictionary({{ZDAllowInteractionImportSetting, fnd::Value(false)}}), true, true, false, false},
        {"no interaction, nothing to go on with", dictionary({{ZDAllowInteractionImportSetting, fnd::Value(false)}}),
         false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AskingFilter filter;
        filter.knowsStartingSettings = c.knows;
        fnd::Status status;
        if (c.arguments) {
            ZDImportFilter::CommandScope scope(*c.arguments);
            status = filter.readFromLocation("/tmp/file.x", nullptr);
        } else {
            status = filter.readFromLocation("/tmp/file.x", nullptr);
        }
        EXPECT_EQ(status.ok(), c.ok);
        if (!c.ok) { EXPECT_EQ(status.error().failureReason, "The import needs settings that could not be asked for."); }
        EXPECT_EQ(filter.panelsShown, c.panel ? 1 : 0);
        EXPECT_EQ(filter.panelsLoaded, c.panel ? 1 : 0);
        EXPECT_EQ(filter.settingsTaken, c.panel ? 0 : 1);
        EXPECT_EQ(filter.isInteractionAllowed(), c.allowed);
    }
    ZDImportFilter::setPanelPresenter(nullptr);
}
