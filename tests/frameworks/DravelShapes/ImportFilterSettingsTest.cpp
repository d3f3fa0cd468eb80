// ZDImportFilter's scripting settings: the base class copies nothing; a
// filter copies its options argument by argument, only those present; a
// filter linked into the program has no bundle.

#include <gtest/gtest.h>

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
