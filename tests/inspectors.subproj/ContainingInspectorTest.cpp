// The group of panes of a tab: built from its dictionary (bad ones refused),
// a handed-over pane taken by the next group made, and its configuration
// written back.
#include "InspectorTestSupport.h"

#include "inspectors.subproj/framework/ZDContainingInspector.h"

using namespace inspectortest;

namespace {

// fromDictionary answers bad input with null. The class name has to match, an identifier is
// required, and subInspectors may be left out but must be a list if given.
TEST_F(RegistryTest, ContainingInspectorsAreBuiltFromTheirDictionaries) {
    struct Case {
        const char* name;
        fnd::Value d;
        bool built;
    };
    const Case cases[] = {
        {"plain", fnd::dict({{"class", "ZDContainingInspector"}, {"identifier", "Style"}}), true},
        {"other class", fnd::dict({{"class", "ZDTabbedInspector"}, {"identifier", "Style"}}), false},
        {"no identifier", fnd::dict({{"class", "ZDContainingInspector"}}), false},
        {"panes not a list", fnd::dict({{"class", "ZDContainingInspector"}, {"identifier", "S"}, {"subInspectors", 3}}), false},
        {"not a dictionary", fnd::Value("Style"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDContainingInspector::fromDictionary(c.d) != nullptr, c.built) << c.name;

    // A pane handed over goes to the next group built, once.
    auto pane = std::make_shared<ZIInspector>(fnd::dict({{"identifier", "com.zorvworks.ZorvDravel.FillInspector"}}));
    // The pane waits in a slot that belongs to the class, not to a group, so the next group built
    // takes it, whichever that is.
    ZDContainingInspector::doSomethingReallyUgly(pane);
    EXPECT_TRUE(ZDContainingInspector::hasPendingPane());
    auto first = ZDContainingInspector::fromDictionary(
        fnd::dict({{"class", "ZDContainingInspector"}, {"identifier", "New"}, {"visible", "NO"}}));
    ASSERT_TRUE(first);
    // The dictionary lists no panes, so this one can only be the pane handed over.
    ASSERT_EQ(first->inspectors().size(), 1u);
    EXPECT_EQ(first->inspectors()[0], pane);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(ZDContainingInspector::hasPendingPane());
    auto second = ZDContainingInspector::fromDictionary(fnd::dict({{"class", "ZDContainingInspector"}, {"identifier", "Next"}}));
    // The first group emptied the slot, so the pane does not turn up twice.
    EXPECT_TRUE(second->inspectors().empty());

    const fnd::Value written = first->configuration();
    EXPECT_EQ(written["subInspectors"][0]["identifier"].stringValue(), "com.zorvworks.ZorvDravel.FillInspector");
    // Visibility is written back as the same "NO" string it was read from.
    EXPECT_EQ(written["visible"].stringValue(), "NO");
    // Removing hands the pane itself back to the caller; an unknown identifier, below, gives null.
    EXPECT_EQ(first->removeInspectorWithIdentifier("com.zorvworks.ZorvDravel.FillInspector"), pane);
    EXPECT_TRUE(first->inspectors().empty()) << "an emptied group";
    EXPECT_FALSE(first->removeInspectorWithIdentifier("missing"));
}

}  // namespace
