// The list of text tags offered for insertion: order, groups, the written
// form, and which tags need a graphic.

#include <gtest/gtest.h>

#include <set>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextTag.h"
#include "DravelShapes/TextTagCatalog.h"

namespace {

TEST(TextTagCatalog, SortedUniqueNamesThatReadBackAsTags) {
    const auto tags = TextTagDefinition::allTextTags();
    ASSERT_FALSE(tags.empty());
    std::set<std::string> names;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i) {
            EXPECT_LE(tags[i - 1].tagOrder, tags[i].tagOrder) << tags[i].name;
        }
        EXPECT_NE(tags[i].tagOrder, 0) << tags[i].name << " would never be listed";
        EXPECT_TRUE(names.insert(tags[i].name).second) << "duplicate " << tags[i].name;
        // The written form is found again as exactly this tag.
        EXPECT_EQ(TextTag::tagNameOfString(tags[i].tagString()), tags[i].name);
        ASSERT_NE(TextTagDefinition::tagNamed(tags[i].name), nullptr);
        EXPECT_EQ(*TextTagDefinition::tagNamed(tags[i].name), tags[i]);
    }
    EXPECT_EQ(TextTagDefinition::tagNamed("No Such Tag"), nullptr);
    // File tags are the ones refreshed when the document's file changes.
    const TextTagDefinition* path = TextTagDefinition::tagNamed("File Path");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->tagTypes & TextTagTypeFile);
}

TEST(TextTagCatalog, GraphicTagsNeedAGraphic) {
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    const TextTagDefinition* width = TextTagDefinition::tagNamed("Width");
    const TextTagDefinition* title = TextTagDefinition::tagNamed("Canvas Title");
    ASSERT_TRUE(width && title);
    EXPECT_TRUE(width->appliesToGraphic(shape.get()));
    EXPECT_FALSE(width->appliesToGraphic(nullptr));
    EXPECT_TRUE(title->appliesToGraphic(shape.get()));
    EXPECT_TRUE(title->appliesToGraphic(nullptr));
}

}  // namespace
