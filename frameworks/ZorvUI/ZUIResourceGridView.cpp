#include "ZorvUI/ZUIResourceGridView.h"

#include <algorithm>

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

draw::AttributedString label(const std::string& text, double size, bool bold, draw::TextAlignment alignment,
                             const draw::Color& color) {
    draw::TextAttributes a;
    a.font = bold ? draw::Font::boldSystemFont(size) : draw::Font::systemFont(size);
    a.foregroundColor = color;
    draw::ParagraphStyle p;
    p.alignment = alignment;
    p.lineBreakMode = draw::LineBreakMode::TruncatingTail;
    a.paragraphStyle = p;
    return draw::AttributedString(text, a);
}

// A section's title: a disclosure button named by the title.
class SectionElement : public kit::AccessibilityElement {
public:
    SectionElement(const ZUIResourceGridView* grid, std::size_t index)
        : grid_(const_cast<ZUIResourceGridView*>(grid)), index_(index) {}
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::DisclosureTriangle; }
    std::string accessibilityTitle() const override {
        return isAccessibilityValid() ? grid_->sections()[index_].title : std::string();
    }
    draw::Rect accessibilityFrame() const override {
        return index_ < grid_->headers().size() ? grid_->screenRect(grid_->headers()[index_].second) : draw::Rect();
    }
    void accessibilityState(kit::AccessibilityState& s) const override {
        if (!isAccessibilityValid()) return;
        s.expandable = true;
        s.expanded = !grid_->sections()[index_].collapsed;
    }
    bool isAccessibilityValid() const override { return index_ < grid_->sections().size(); }
    unsigned accessibilityActions() const override { return kit::AccessibilityAction::Press; }
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override {
        if (!isAccessibilityValid()) return false;
        grid_->toggleSectionSoon(index_);
        return true;
    }
    bool accessibilityPerformAction(unsigned action) override {
        return action == kit::AccessibilityAction::Press && accessibilityPerformPress();
    }
    bool isAccessibilityEqual(const kit::AccessibilityElement& other) const override {
        auto* o = dynamic_cast<const SectionElement*>(&other);
        return o && o->grid_ == grid_ && o->index_ == index_;
    }
    std::size_t accessibilityHash() const override { return index_ * 2; }

private:
    ZUIResourceGridView* grid_;  // non-owning; the view drops its elements when it goes
    std::size_t index_;
};

// An item of a shown section: named by its title, selectable.
class ItemElement : public kit::AccessibilityElement {
public:
    ItemElement(const ZUIResourceGridView* grid, std::size_t index)
        : grid_(const_cast<ZUIResourceGridView*>(grid)), index_(index) {}
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::ListItem; }
    std::string accessibilityTitle() const override {
        return index_ < grid_->cells().size() ? grid_->cells()[index_].title : std::string();
    }
    draw::Rect accessibilityFrame() const override { return grid_->screenRect(grid_->rectForItem(index_)); }
    void accessibilityState(kit::AccessibilityState& s) const override {
        const auto& sel = grid_->selection();
        s.selectable = true;
        s.selected = std::find(sel.begin(), sel.end(), index_) != sel.end();
    }
    bool isAccessibilityValid() const override {
        return index_ < grid_->cells().size() && grid_->rectForItem(index_).size.width > 0;
    }
    unsigned accessibilityActions() const override { return kit::AccessibilityAction::Press; }
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override {
        if (!isAccessibilityValid()) return false;
        grid_->selectItemSoon(index_);
        return true;
    }
    bool accessibilityPerformAction(unsigned action) override {
        return action == kit::AccessibilityAction::Press && accessibilityPerformPress();
    }
    bool isAccessibilityEqual(const kit::AccessibilityElement& other) const override {
        auto* o = dynamic_cast<const ItemElement*>(&other);
        return o && o->grid_ == grid_ && o->index_ == index_;
    }
    std::size_t accessibilityHash() const override { return index_ * 2 + 1; }

private:
    ZUIResourceGridView* grid_;  // non-owning; the view drops its elements when it goes
    std::size_t index_;
};

}  // namespace

kit::AccessibilityRole ZUIResourceGridView::accessibilityRole() const { return kit::AccessibilityRole::List; }

std::vector<kit::AccessibilityElementRef> ZUIResourceGridView::accessibilityChildElements() const {
    std::vector<kit::AccessibilityElementRef> out;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        out.push_back(std::make_shared<SectionElement>(this, s));
        if (sections_[s].collapsed) continue;
        for (std::size_t item : sections_[s].items)
            if (rectForItem(item).size.width > 0) out.push_back(std::make_shared<ItemElement>(this, item));
    }
    return out;
}

draw::Rect ZUIResourceGridView::screenRect(const draw::Rect& rect) const {
    if (!window() || rect.isEmpty()) return {};
    const draw::Rect r = draw::intersectionRect(rect, visibleRect());
    if (r.isEmpty()) return {};
    return window()->convertRectToScreen(convertRectToView(r, nullptr));
}

void ZUIResourceGridView::toggleSectionSoon(std::size_t section) {
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().performOnNextTurn([this, alive, section] {
        if (alive.expired() || section >= sections_.size()) return;
        if (onToggleSection_) onToggleSection_(section);
    });
}

void ZUIResourceGridView::selectItemSoon(std::size_t index) {
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().performOnNextTurn([this, alive, index] {
        if (alive.expired() || index >= cells_.size()) return;
        if (onSelect_) onSelect_(index, false);
        scrollItemToVisible(index);
    });
}

ZUIResourceGridView::ZUIResourceGridView(const draw::Rect& frame) : kit::View(frame) {}

void ZUIResourceGridView::setContents(std::vector<Section> sections, std::vector<Cell> cells) {
    sections_ = std::move(sections);
    cells_ = std::move(cells);
    asked_.assign(cells_.size(), false);
    selection_.clear();
    layout();
    setNeedsDisplay(true);
    accessibilityPostChildrenChanged();
}

void ZUIResourceGridView::setSectionCollapsed(std::size_t section, bool collapsed) {
    if (section >= sections_.size() || sections_[section].collapsed == collapsed) return;
    sections_[section].collapsed = collapsed;
    layout();
    setNeedsDisplay(true);
    accessibilityPostChildrenChanged();
}

void ZUIResourceGridView::setImageProvider(std::function<draw::Image::Ptr(std::size_t, draw::Size)> provider) {
    provider_ = std::move(provider);
    // Lets the new provider be asked about every cell again. Pictures already held stay in their
    // cells until the next draw of each cell replaces them.
    asked_.assign(cells_.size(), false);
    setNeedsDisplay(true);
}

void ZUIResourceGridView::setSelection(std::vector<std::size_t> selection) {
    selection_ = std::move(selection);
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
}

int ZUIResourceGridView::columns() const {
    // The width the view is shown at: its scroll view's, when it has one.
    double width = frame().size.width;
    if (kit::ScrollView* scroll = enclosingScrollView()) width = scroll->contentSize().width;
    // Margins come off both sides and the fraction is dropped: a width of 460 gives (460 - 24) /
    // 136 = 3.2, so 3 columns. The floor of 1 keeps a very narrow view laying out one cell per
    // row.
    return std::max(1, int((width - 2 * Margin) / CellWidth));
}

void ZUIResourceGridView::layout() {
    rects_.clear();
    headers_.clear();
    const int cols = columns();
    // With 3 columns and one open section of 7 items, the title starts at 6 and the cells at 34.
    // Two wraps and the closing row add 3 * 146, reaching 472, and the bottom margin makes the
    // height 484.
    double y = Margin / 2;
    for (const auto& section : sections_) {
        // Added for folded sections too, so a position in headers_ is also the section's index;
        // sectionAtPoint and drawRect depend on that.
        headers_.emplace_back(section.title, draw::Rect(Margin, y, frame().size.width - 2 * Margin, HeaderHeight));
        y += HeaderHeight;
        // Items of a folded section get no rectangle, which takes them out of drawing, hit testing
        // and scrolling at once. They stay in the selection if they were there.
        if (section.collapsed) continue;
        int col = 0;
        for (std::size_t item : section.items) {
            // Wrapping happens before placing an item, not after, so a row that is exactly full
            // does not leave an empty row below it.
            if (col == cols) {
                col = 0;
                y += CellHeight;
            }
            // Keyed by item, so an item listed twice keeps only its last place.
            rects_[item] = draw::Rect(Margin + col * CellWidth, y, CellWidth, CellHeight);
            ++col;
        }
        // Closes the last row, full or not; an empty section takes up only its title.
        if (!section.items.empty()) y += CellHeight;
    }
    y += Margin;
    // Tall enough for every section, and at least as tall as what shows it.
    double minHeight = 0;
    if (kit::ScrollView* scroll = enclosingScrollView()) minHeight = scroll->contentSize().height;
    const double height = std::max(y, minHeight);
    // The flag stops the resize from starting another layout if it comes back through setFrame.
    // Skipping an equal height avoids a needless resize.
    if (frame().size.height != height && !layingOut_) {
        layingOut_ = true;
        setFrameSize({frame().size.width, height});
        layingOut_ = false;
    }
}

void ZUIResourceGridView::setFrame(const draw::Rect& f) {
    const bool widthChanged = f.size.width != frame().size.width;
    kit::View::setFrame(f);
    if (widthChanged && !layingOut_) {
        layout();
        accessibilityPostChildrenChanged();
    }
}

draw::Rect ZUIResourceGridView::rectForItem(std::size_t index) const {
    auto it = rects_.find(index);
    // An item that is folded away or unknown gives an empty rectangle, which scrollItemToVisible
    // recognises by its zero width.
    return it == rects_.end() ? draw::Rect() : it->second;
}

long ZUIResourceGridView::sectionAtPoint(draw::Point p) const {
    for (std::size_t i = 0; i < headers_.size(); ++i)
        if (draw::pointInRect(p, headers_[i].second)) return long(i);
    return -1;
}

long ZUIResourceGridView::itemAtPoint(draw::Point p) const {
    for (const auto& [index, r] : rects_)
        if (draw::pointInRect(p, draw::insetRect(r, 4, 4))) return long(index);
    return -1;
}

void ZUIResourceGridView::scrollItemToVisible(std::size_t index) {
    const draw::Rect r = rectForItem(index);
    if (r.size.width > 0) scrollRectToVisible(r);
}

void ZUIResourceGridView::drawRect(const draw::Rect& dirty, draw::Context& c) {
    // The view says it is opaque, so it has to paint the whole dirty area itself, including the
    // space below the last section.
    c.fillRect(dirty, draw::Color::whiteColor());
    const draw::Color text = draw::Color::calibratedGray(0.1);
    const draw::Color accent = draw::Color::calibratedRGB(0.20, 0.47, 0.95);
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        const auto& [title, r] = headers_[i];
        if (!draw::intersectsRect(r, dirty)) continue;
        // A disclosure triangle: pointing right while folded, down while open.
        const bool collapsed = i < sections_.size() && sections_[i].collapsed;
        draw::BezierPath triangle;
        // The view is flipped, so a larger y is lower: the open triangle has its tip at ty + 8,
        // below its flat edge at ty + 1.
        const double tx = r.origin.x + 2, ty = r.origin.y + 9;
        if (collapsed) {
            triangle.moveTo({tx, ty});
            triangle.lineTo({tx + 7, ty + 5});
            triangle.lineTo({tx, ty + 10});
        } else {
            triangle.moveTo({tx, ty + 1});
            triangle.lineTo({tx + 10, ty + 1});
            triangle.lineTo({tx + 5, ty + 8});
        }
        triangle.closePath();
        c.fill(triangle, draw::Color::calibratedGray(0.45));
        draw::TextLayout layout(label(title, 13, true, draw::TextAlignment::Left, text), r.size.width - 16);
        c.drawTextLayout(layout, {r.origin.x + 16, r.origin.y + 6});
        c.fillRect(draw::Rect(r.origin.x, r.maxY() - 2, r.size.width, 1), draw::Color::calibratedGray(0.85));
    }
    for (const auto& [index, r] : rects_) {
        if (!draw::intersectsRect(r, dirty)) continue;
        // A linear search for each visible cell, so drawing cost grows with the selection's
        // length.
        const bool selected = std::find(selection_.begin(), selection_.end(), index) != selection_.end();
        // Centred across the cell, (136 - 116) / 2 = 10 from its left edge and 8 from its top. The
        // title then starts 8 + 92 + 8 = 108 down.
        const draw::Rect preview(r.origin.x + (CellWidth - PreviewWidth) / 2, r.origin.y + 8, PreviewWidth, PreviewHeight);
        if (selected)
            c.fill(draw::BezierPath::roundedRect(draw::insetRect(r, 4, 2), 8, 8), accent.withAlpha(0.16));
        c.fill(draw::BezierPath::roundedRect(preview, 3, 3), draw::Color::whiteColor());
        if (provider_ && index < cells_.size() && !asked_[index]) {
            // Marked before the call, so a provider that answers null is not asked again on every
            // redraw. Only setContents or setImageProvider clears the mark.
            asked_[index] = true;
            cells_[index].image = provider_(index, {PreviewWidth - 8, PreviewHeight - 8});
        }
        if (index < cells_.size() && cells_[index].image) {
            const draw::Image& image = *cells_[index].image;
            const draw::Size s = image.size();
            // Fits the picture in 108 by 84 and keeps its proportions. A 432 by 168 picture gets
            // min(0.25, 0.5, 1) = 0.25 and draws at 108 by 42; the 1.0 stops small pictures being
            // enlarged, and max(1.0, ...) avoids dividing by zero.
            const double scale = std::min({(PreviewWidth - 8) / std::max(1.0, s.width),
                                           (PreviewHeight - 8) / std::max(1.0, s.height), 1.0});
            const double w = s.width * scale, h = s.height * scale;
            c.drawImage(image, draw::Rect(preview.midX() - w / 2, preview.midY() - h / 2, w, h));
        }
        c.setLineWidth(selected ? 2 : 1);
        c.stroke(draw::BezierPath::roundedRect(draw::insetRect(preview, 0.5, 0.5), 3, 3),
                 selected ? accent : draw::Color::calibratedGray(0.75), draw::LineStyleSource::Context);
        const std::string title = index < cells_.size() ? cells_[index].title : std::string();
        draw::TextLayout layout(label(title, 12, false, draw::TextAlignment::Center, selected ? accent : text),
                                CellWidth - 12);
        c.drawTextLayout(layout, {r.origin.x + 6, preview.maxY() + 8});
    }
}

void ZUIResourceGridView::mouseDown(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    // Titles are tested first, and a click on one ends here without reaching the selection
    // handler.
    if (const long section = sectionAtPoint(p); section >= 0) {
        if (onToggleSection_) onToggleSection_(std::size_t(section));
        return;
    }
    const long index = itemAtPoint(p);
    if (index < 0) return;
    const bool extend = e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command);
    // A double click goes only to the open handler, whatever modifiers are held.
    if (e.clickCount >= 2) {
        if (onOpen_) onOpen_(std::size_t(index));
        return;
    }
    if (onSelect_) onSelect_(std::size_t(index), extend);
}
