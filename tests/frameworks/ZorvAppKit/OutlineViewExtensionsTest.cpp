// Item-based selection and expansion helpers over a kit outline view.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAOutlineViewExtensions.h"

namespace {

// A tree of names: "a" holds "a1" and "a2", "a1" holds "a1x"; "b" holds nothing.
class Tree : public kit::OutlineViewDataSource {
public:
    std::map<std::string, std::vector<std::string>> kids = {
        {"", {"a", "b"}}, {"a", {"a1", "a2"}}, {"a1", {"a1x"}}};
    std::map<std::string, std::string> names;  // the items: the addresses of the values
    std::string nameOf(kit::OutlineItem item) { return item ? *static_cast<const std::string*>(item) : ""; }
    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override {
        auto it = kids.find(nameOf(item));
        return it == kids.end() ? 0 : static_cast<long>(it->second.size());
    }
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem item) override {
        const std::string& name = kids[nameOf(item)][static_cast<std::size_t>(index)];
        return &names.try_emplace(name, name).first->second;
    }
    bool isItemExpandable(kit::OutlineView&, kit::OutlineItem item) override { return kids.count(nameOf(item)) > 0; }
};

TEST(OutlineViewExtensions, SelectAndExpandByItem) {
    Tree tree;
    kit::OutlineView o;
    o.addTableColumn({"name", "Name", 100, false});
    o.setDataSource(&tree);
    o.reloadData();
    ASSERT_EQ(o.numberOfRows(), 2);
    kit::OutlineItem a = o.itemAtRow(0);
    kit::OutlineItem b = o.itemAtRow(1);
    expandItemAndChildren(o, a);
    // a, a1, a1x, a2, b
    ASSERT_EQ(o.numberOfRows(), 5);
    EXPECT_EQ(tree.nameOf(o.itemAtRow(2)), "a1x");
    EXPECT_EQ(o.lastChildOfItem(a), o.itemAtRow(3));
    EXPECT_EQ(o.lastChildOfItem(b), nullptr);

    setSelectedItems(o, {b, o.itemAtRow(2), nullptr});
    EXPECT_EQ(selectedItems(o), (std::vector<kit::OutlineItem>{o.itemAtRow(2), b}));
    setSelectedItem(o, a);
    EXPECT_EQ(selectedItems(o), std::vector<kit::OutlineItem>{a});
    // An item without a row, or none, clears the selection.
    o.collapseItem(a);
    setSelectedItem(o, nullptr);
    EXPECT_TRUE(selectedItems(o).empty());
}

}  // namespace
