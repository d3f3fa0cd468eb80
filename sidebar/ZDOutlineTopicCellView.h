#pragma once
// The rows of the Outline view: a topic shows its shape's chit and text; a
// canvas without topics shows a placeholder.

#include <string>

#include "sidebar/ZDSidebarCellViews.h"

class ZDOutlineNode;

class ZDOutlineTopicCellView : public ZDListGraphicCellView {
public:
    using ZDListGraphicCellView::ZDListGraphicCellView;
    std::string displayName() const override;
    // The topic's text: its shape's own text (empty when it has none), or
    // "Group", "Table" or "Subgraph" for those kinds; empty for a node
    // without a graphic.
    static std::string titleOfNode(const ZDOutlineNode& node);
    // Sets a shape's text, one undo step "Typing" on its canvas; a group's
    // members keep theirs.
    static void setTitleOfNode(ZDOutlineNode& node, const std::string& text);
};

class ZDOutlinePlaceholderCellView : public ZDCanvasPlaceholderCellView {
public:
    using ZDCanvasPlaceholderCellView::ZDCanvasPlaceholderCellView;
    std::string displayName() const override;
};
