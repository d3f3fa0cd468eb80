#pragma once
// The resource browser's grid: sections (a title, then their items in rows
// of cells), each cell a preview picture over its title. A click selects
// (with Shift or Command it extends the selection), a double click opens.
// A click on a section's title folds the section away or opens it again.
// Previews are asked for the first time a cell is drawn and kept.

//
// Screen readers see a list: each section's title as a disclosure button
// (a press folds or opens the section), then the section's shown items, each
// named by its title (a press selects it, as a click does).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/Image.h"
#include "kit/Accessibility.h"
#include "kit/View.h"

class ZUIResourceGridView : public kit::View, public kit::AccessibleView {
public:
    struct Section {
        std::string title;
        std::vector<std::size_t> items;  // indexes into the cells
        bool collapsed = false;          // only the title shows
    };
    struct Cell {
        std::string title;
        draw::Image::Ptr image;
    };
    static constexpr double CellWidth = 136, CellHeight = 146, HeaderHeight = 28, Margin = 12;
    static constexpr double PreviewWidth = 116, PreviewHeight = 92;

    explicit ZUIResourceGridView(const draw::Rect& frame);

    void setContents(std::vector<Section> sections, std::vector<Cell> cells);
    void setImageProvider(std::function<draw::Image::Ptr(std::size_t, draw::Size)> provider);
    void setSelection(std::vector<std::size_t> selection);
    const std::vector<std::size_t>& selection() const { return selection_; }
    void setSelectionHandler(std::function<void(std::size_t, bool extend)> h) { onSelect_ = std::move(h); }
    void setOpenHandler(std::function<void(std::size_t)> h) { onOpen_ = std::move(h); }
    // Called with a section's index when its title is clicked.
    void setSectionToggleHandler(std::function<void(std::size_t)> h) { onToggleSection_ = std::move(h); }
    void setSectionCollapsed(std::size_t section, bool collapsed);
    bool isSectionCollapsed(std::size_t section) const {
        return section < sections_.size() && sections_[section].collapsed;
    }
    // The section whose title is under a point, or -1.
    long sectionAtPoint(draw::Point p) const;
    void scrollItemToVisible(std::size_t index);

    // Layout, in the view's (flipped) coordinates.
    draw::Rect rectForItem(std::size_t index) const;
    // The item under a point, or -1.
    long itemAtPoint(draw::Point p) const;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void setFrame(const draw::Rect& frame) override;

    kit::AccessibilityRole accessibilityRole() const override;
    std::vector<kit::AccessibilityElementRef> accessibilityChildElements() const override;
    // For the elements: the sections and cells, a rectangle on the screen
    // (empty when scrolled out of view), and what a click on them does (on
    // the next turn of the loop, unless the view went away meanwhile).
    const std::vector<Section>& sections() const { return sections_; }
    const std::vector<Cell>& cells() const { return cells_; }
    const std::vector<std::pair<std::string, draw::Rect>>& headers() const { return headers_; }
    draw::Rect screenRect(const draw::Rect& rect) const;
    void toggleSectionSoon(std::size_t section);
    void selectItemSoon(std::size_t index);

private:
    void layout();
    int columns() const;
    std::vector<Section> sections_;
    std::vector<Cell> cells_;
    std::vector<bool> asked_;
    std::map<std::size_t, draw::Rect> rects_;
    std::vector<std::pair<std::string, draw::Rect>> headers_;
    std::vector<std::size_t> selection_;
    std::function<draw::Image::Ptr(std::size_t, draw::Size)> provider_;
    std::function<void(std::size_t, bool)> onSelect_;
    std::function<void(std::size_t)> onOpen_;
    std::function<void(std::size_t)> onToggleSection_;
    bool layingOut_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
