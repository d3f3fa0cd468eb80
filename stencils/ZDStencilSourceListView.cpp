/*
 * Shows the controller's rows as a list of equal-height lines and turns clicks, keys and
 * accessibility requests into selection and folding calls on that controller. The view keeps no
 * copy of the rows: it reads them and the selection at each use, and a row's index times
 * Nav::RowHeight gives its top edge wherever a position is needed. The constructor installs
 * rowsDidChange as the controller's callback, which rebuilds the tool tips, fits the view's height
 * and asks for a redraw. The controller can go before the view, so the view holds a weak token of
 * its lifetime. The pane at the end puts the list in a scroll view and keeps its width in step.
 */
#include "stencils/ZDStencilSourceListView.h"

#include <algorithm>

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"
#include "kit/Accessibility.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "stencils/ZDSearchSourceList.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilColors.h"

using Nav = ZDStencilNavigationController;

namespace {

// The text is clipped to a box 20 points high. Callers place it 4 points into a 24-point row, so
// the box ends at the row's lower edge and nothing spills into the next row.
void drawLabel(draw::Context& context, const std::string& text, draw::Point at, double width, bool bold,
               draw::Color color) {
    // Callers subtract the indentation from the pane's width, so a narrow pane gives zero or less:
    // at depth 1 the name starts at 60, and a 60-point pane leaves -4.
    if (text.empty() || width <= 0) return;
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = bold ? draw::Font::boldSystemFont(12) : draw::Font::systemFont(12);
    a.foregroundColor = color;
    draw::TextLayout layout(draw::AttributedString(text, a), width);
    // The saved state takes the clip away again; otherwise it would also cut off everything drawn
    // after this label.
    context.saveGState();
    context.clipToRect({at.x, at.y, width, 20});
    context.drawTextLayout(layout, at);
    context.restoreGState();
}

// A light handle for one row: it stores the index, not the item, and looks the row up at each
// question. After the rows change, the same element therefore describes whatever now stands at
// that index.
class SourceRowElement : public kit::AccessibilityElement {
public:
    // The list creates elements from const methods, but a press has to call the non-const
    // selectRow, hence the cast.
    SourceRowElement(const ZDStencilSourceListView* list, const ZDStencilNavigationController& controller, long row)
        : list_(const_cast<ZDStencilSourceListView*>(list)), controller_(controller), row_(row) {}
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::ListItem; }
    std::string accessibilityTitle() const override { return list_->titleOfRow(row_); }
    draw::Rect accessibilityFrame() const override { return list_->screenRectOfRow(row_); }
    void accessibilityState(kit::AccessibilityState& s) const override {
        // Must come first: the lookup below indexes the rows without a check of its own. An
        // element past the end leaves the state as it was passed in.
        if (!isAccessibilityValid()) return;
        const auto& sel = controller_.selectedRows();
        s.selectable = true;
        s.selected = std::find(sel.begin(), sel.end(), row_) != sel.end();
        const auto& source = controller_.rows()[static_cast<std::size_t>(row_)].item;
        if (!source) return;
        const ZDStencilSourceItem& item = *source;
        if (item.isExpandable()) {
            s.expandable = true;
            s.expanded = controller_.isExpanded(item);
        }
    }
    // With several rows selected, the last entry of the selection counts as the focused one, the
    // same choice accessibilityFocusedElement makes. It is focused only while the list is the
    // window's first responder.
    bool isAccessibilityFocused() const override {
        if (!list_->hasController()) return false;
        const auto& sel = controller_.selectedRows();
        return list_->window() && list_->window()->firstResponder() == list_ && !sel.empty() && sel.back() == row_;
    }
    // The lifetime test must stay in front: controller_ is a reference, and asking it for rows
    // after the controller is gone would read freed memory.
    bool isAccessibilityValid() const override {
        return list_->hasController() && row_ >= 0 && row_ < static_cast<long>(controller_.rows().size());
    }
    unsigned accessibilityActions() const override {
        kit::AccessibilityState s;
        accessibilityState(s);
        return kit::AccessibilityAction::Press | (s.expandable ? kit::AccessibilityAction::Toggle : 0u);
    }
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override {
        if (!isAccessibilityValid()) return false;
        list_->selectRow(row_);
        return true;
    }
    bool accessibilityPerformAction(unsigned action) override {
        if (action == kit::AccessibilityAction::Press) return accessibilityPerformPress();
        // The actions are worked out afresh here, because the row may have changed since a client
        // last asked; a row that is not expandable now refuses the toggle.
        if (action != kit::AccessibilityAction::Toggle || !isAccessibilityValid() || !(accessibilityActions() & action))
            return false;
        auto& nav = const_cast<ZDStencilNavigationController&>(controller_);
        if (!nav.rows()[static_cast<std::size_t>(row_)].item) return false;
        nav.setExpanded(row_, !nav.isExpanded(*nav.rows()[static_cast<std::size_t>(row_)].item));
        return true;
    }
    // accessibilityChildElements makes new objects at each call, so two elements are the same when
    // list and row agree, not when their addresses do.
    bool isAccessibilityEqual(const kit::AccessibilityElement& other) const override {
        auto* o = dynamic_cast<const SourceRowElement*>(&other);
        return o && o->list_ == list_ && o->row_ == row_;
    }
    // Equal elements have equal rows and so equal hashes. The same row of two lists collides, and
    // the comparison above tells them apart.
    std::size_t accessibilityHash() const override { return static_cast<std::size_t>(row_); }

private:
    ZDStencilSourceListView* list_;  // non-owning; the list drops its elements when it goes
    const ZDStencilNavigationController& controller_;
    long row_;
};

}  // namespace

std::string ZDStencilSourceListView::iconNameOfItem(const ZDStencilSourceItem& item) {
    switch (item.kind) {
        case ZDStencilSourceItem::Group: return item.isLinkedFolder ? "Stencil-LinkedFolderTemplate" : "Stencil-FolderTemplate";
        case ZDStencilSourceItem::Recents: return "Stencil-RecentTemplate";
        case ZDStencilSourceItem::SearchResults:
        case ZDStencilSourceItem::OnlineResults: return "Stencil-SearchTemplate";
        default: return "Stencil-GenericTemplate";
    }
}

ZDStencilSourceListView::ZDStencilSourceListView(const draw::Rect& frame, ZDStencilNavigationController& controller)
    : kit::View(frame), controller_(controller), controllerAlive_(controller.lifetime()) {
    // The callback captures this, so the destructor has to take it back while the controller still
    // lives.
    controller_.setRowsDidChangeHandler([this] { rowsDidChange(); });
    setAccessibilityTitle(fnd::localizedString("Stencil Sources", "Stencils"));
}

kit::AccessibilityRole ZDStencilSourceListView::accessibilityRole() const { return kit::AccessibilityRole::List; }

// Names follow the order of the selection, not that of the list: selecting row 3 and then adding
// row 1 with Command reads row 3's name first. Indices outside the rows are skipped.
std::string ZDStencilSourceListView::accessibilityValue() const {
    if (!hasController()) return {};
    std::string names;
    const auto& rows = controller_.rows();
    for (long r : controller_.selectedRows())
        if (r >= 0 && r < static_cast<long>(rows.size())) names += (names.empty() ? "" : ", ") + rows[static_cast<std::size_t>(r)].item->title;
    return names;
}

std::string ZDStencilSourceListView::titleOfRow(long row) const {
    if (!hasController()) return {};
    const auto& rows = controller_.rows();
    if (row < 0 || row >= static_cast<long>(rows.size()) || !rows[static_cast<std::size_t>(row)].item) return {};
    const ZDStencilSourceItem& item = *rows[static_cast<std::size_t>(row)].item;
    // An online item shows the name its library entry reports, as drawRect does, so the spoken and
    // the drawn name agree.
    if (item.kind == ZDStencilSourceItem::OnlineItem && item.onlineItem) return item.onlineItem->name();
    return item.title;
}

draw::Rect ZDStencilSourceListView::screenRectOfRow(long row) const {
    if (!window() || !hasController() || row < 0 || row >= static_cast<long>(controller_.rows().size())) return {};
    // Only the visible part counts: row 3 spans y 72 to 96, and with the view scrolled to 80 the
    // result is 16 points high. A row scrolled out of sight gives an empty rectangle.
    const draw::Rect r = draw::intersectionRect(
        {0, static_cast<double>(row) * Nav::RowHeight, bounds().size.width, Nav::RowHeight}, visibleRect());
    if (r.isEmpty()) return {};
    return window()->convertRectToScreen(convertRectToView(r, nullptr));
}

std::vector<kit::AccessibilityElementRef> ZDStencilSourceListView::accessibilityChildElements() const {
    std::vector<kit::AccessibilityElementRef> out;
    if (!hasController()) return out;
    const long n = static_cast<long>(controller_.rows().size());
    // Rows scrolled out of view get an element too, so a client can reach and press them; their
    // frame is merely empty.
    for (long r = 0; r < n; ++r) out.push_back(std::make_shared<SourceRowElement>(this, controller_, r));
    return out;
}

kit::AccessibilityElementRef ZDStencilSourceListView::accessibilityFocusedElement() const {
    if (!hasController()) return nullptr;
    const auto& sel = controller_.selectedRows();
    if (sel.empty() || sel.back() < 0 || sel.back() >= static_cast<long>(controller_.rows().size())) return nullptr;
    return std::make_shared<SourceRowElement>(this, controller_, sel.back());
}

void ZDStencilSourceListView::selectRow(long row) {
    if (!hasController() || row < 0 || row >= static_cast<long>(controller_.rows().size())) return;
    // A later Shift-click extends the selection from this row.
    anchor_ = row;
    controller_.selectRows({row});
    scrollRectToVisible({0, row * Nav::RowHeight, bounds().size.width, Nav::RowHeight});
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
}

ZDStencilSourceListView::~ZDStencilSourceListView() {
    // The reference may be used only while the token is alive; once it has expired, there is no
    // callback left to clear.
    if (!controllerAlive_.expired()) controller_.setRowsDidChangeHandler(nullptr);
}

void ZDStencilSourceListView::rowsDidChange() {
    // Tool tips are tied to rectangles, not to rows, so the old ones go before the rows' new
    // positions are added.
    removeAllToolTips();
    const auto& rows = controller_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item && rows[i].item->kind == ZDStencilSourceItem::Recents)
            // As wide as any list gets: the row's tip whatever the pane's width.
            addToolTipRect({0, static_cast<double>(i) * Nav::RowHeight, 1e6, Nav::RowHeight},
                           fnd::localizedString("Recently-used objects from stencils"));
    double height = static_cast<double>(controller_.rows().size()) * Nav::RowHeight;
    // The list is at least as tall as the clip view around it, so the background fills the pane
    // and clicks below the last row still arrive here. Five rows need 120 points; in a 400-point
    // clip view the height becomes 400.
    if (auto* clip = superview()) height = std::max(height, clip->bounds().size.height);
    if (frame().size.height != height) setFrameSize({frame().size.width, height});
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
    accessibilityPostChildrenChanged();
}

long ZDStencilSourceListView::rowAtPoint(draw::Point p) const {
    // Tested before the division because the cast rounds toward zero: y = -10 would become row 0.
    // Past that, y = 50 gives row 2, and x plays no part.
    if (p.y < 0) return -1;
    const long r = static_cast<long>(p.y / Nav::RowHeight);
    return r < static_cast<long>(controller_.rows().size()) ? r : -1;
}

void ZDStencilSourceListView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, zdstencil::shade(0.07));
    const double width = bounds().size.width;
    const auto& rows = controller_.rows();
    const auto& selected = controller_.selectedRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const draw::Rect rect{0, static_cast<double>(i) * Nav::RowHeight, width, Nav::RowHeight};
        // Rows outside the dirty rectangle are skipped before any text layout or icon rendering is
        // done.
        if (draw::intersectionRect(rect, dirty).isEmpty()) continue;
        const ZDStencilSourceItem& item = *rows[i].item;
        const bool isSelected = std::find(selected.begin(), selected.end(), static_cast<long>(i)) != selected.end();
        if (isSelected) context.fillRect(rect, draw::Color::calibratedRGB(0.2, 0.45, 0.9, 1));
        const draw::Color fg = isSelected ? draw::Color::whiteColor() : zdstencil::shade(0.88);
        // Each level indents by 16 points. At depth 1 the arrow starts at 24, the icon at 40 and
        // the name at 60; iconFrameOfRow and mouseDown repeat this sum and must change with it.
        const double x = 8 + rows[i].depth * 16;
        if (showsDisclosureArrowOfRow(static_cast<long>(i)))
            drawLabel(context, controller_.isExpanded(item) ? "▾" : "▸", {x, rect.origin.y + 4}, 14, false, fg);
        kit::Image::RenderOptions o;
        o.size = {IconSize, IconSize};
        // The icon is rendered for the window's pixel density, or at scale 1 while the view is in
        // no window.
        o.scale = window() ? window()->backingScaleFactor() : 1.0;
        o.tint = fg;
        if (auto icon = kit::ImageRegistry::shared().render(iconNameOfItem(item), o))
            context.drawImage(*icon, iconFrameOfRow(static_cast<long>(i)));
        // The arrow's 16 points are kept free even in rows without one, so names at the same depth
        // line up.
        const double textX = x + 16 + IconSize + 4;
        std::string title = item.title;
        if (item.kind == ZDStencilSourceItem::OnlineItem && item.onlineItem) title = item.onlineItem->name();
        // A search still running: the trailing ellipsis stands for the spinner.
        if (item.kind == ZDStencilSourceItem::SearchResults && controller_.searchSourceList() &&
            controller_.searchSourceList()->isActive())
            title += "  …";
        if (item.kind == ZDStencilSourceItem::OnlineResults && controller_.isOnlineSearchRunning()) title += "  …";
        drawLabel(context, title, {textX, rect.origin.y + 4}, width - textX - 4, item.isExpandable(), fg);
        if (item.kind == ZDStencilSourceItem::Recents)
            context.fillRect({0, rect.origin.y + rect.size.height - 1, width, 1}, zdstencil::shade(0.2));
    }
}

// Centres the icon in the row's height: row 2 at depth 1 gives x = 40 and y = 48 + 4 = 52.
draw::Rect ZDStencilSourceListView::iconFrameOfRow(long row) const {
    if (!hasController() || row < 0 || row >= static_cast<long>(controller_.rows().size())) return {};
    const double x = 8 + controller_.rows()[static_cast<std::size_t>(row)].depth * 16 + 16;
    return {x, row * Nav::RowHeight + (Nav::RowHeight - IconSize) / 2, IconSize, IconSize};
}

// Both drawRect and mouseDown ask here, so an arrow that is not drawn cannot be clicked either.
bool ZDStencilSourceListView::showsDisclosureArrowOfRow(long row) const {
    if (!hasController() || row < 0 || row >= static_cast<long>(controller_.rows().size())) return false;
    const ZDStencilSourceItem& item = *controller_.rows()[static_cast<std::size_t>(row)].item;
    if (!item.isExpandable()) return false;
    // The search results are always shown open; the online results while they are being fetched.
    if (item.kind == ZDStencilSourceItem::SearchResults) return false;
    if (item.kind == ZDStencilSourceItem::OnlineResults) return !controller_.isOnlineSearchRunning();
    return true;
}

void ZDStencilSourceListView::mouseDown(const kit::Event& e) {
    if (window()) window()->makeFirstResponder(this);
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    const long row = rowAtPoint(p);
    if (row < 0) {
        // A click below the last row clears the selection but leaves the anchor where it was.
        controller_.selectRows({});
        return;
    }
    const auto& r = controller_.rows()[static_cast<std::size_t>(row)];
    const double x = 8 + r.depth * 16;
    // The arrow's click area is a little wider than its place: at depth 1 it runs from 20 up to,
    // but not including, 38. Folding returns early and leaves selection and anchor to the
    // controller's own handling.
    if (showsDisclosureArrowOfRow(row) && p.x >= x - 4 && p.x < x + 14) {
        controller_.setExpanded(row, !controller_.isExpanded(*r.item));
        return;
    }
    std::vector<long> rows = controller_.selectedRows();
    if (e.has(kit::EventModifierFlags::Command)) {
        auto it = std::find(rows.begin(), rows.end(), row);
        if (it != rows.end()) rows.erase(it);
        else rows.push_back(row);
        // The anchor moves here even when the click has just taken the row out of the selection.
        anchor_ = row;
    } else if (e.has(kit::EventModifierFlags::Shift) && anchor_ >= 0) {
        // The range replaces the selection and the anchor stays, so repeated Shift-clicks pivot on
        // one row: with anchor 2, a click on 5 selects 2 to 5, and then one on 0 selects 0 to 2.
        // Without an anchor (-1) the click counts as a plain one.
        rows.clear();
        for (long i = std::min(anchor_, row); i <= std::max(anchor_, row); ++i) rows.push_back(i);
    } else {
        rows = {row};
        anchor_ = row;
    }
    controller_.selectRows(rows);
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
    if (e.clickCount == 2 && doubleClick_) doubleClick_(row);
}

void ZDStencilSourceListView::keyDown(const kit::Event& e) {
    const auto& sel = controller_.selectedRows();
    const long count = static_cast<long>(controller_.rows().size());
    // Movement starts from the last entry of the selection. With nothing selected, -1 makes both
    // Up and Down land on row 0.
    long row = sel.empty() ? -1 : sel.back();
    switch (e.firstCharacterIgnoringModifiers()) {
        case kit::FunctionKey::UpArrow: row = std::max(0L, row - 1); break;
        case kit::FunctionKey::DownArrow: row = std::min(count - 1, row + 1); break;
        case kit::FunctionKey::LeftArrow:
            if (row >= 0) controller_.setExpanded(row, false);
            return;
        case kit::FunctionKey::RightArrow:
            if (row >= 0) controller_.setExpanded(row, true);
            return;
        default: kit::View::keyDown(e); return;
    }
    // Catches the empty list, where Down gives -1 and Up gives 0 with a count of 0.
    if (row < 0 || row >= count) return;
    anchor_ = row;
    controller_.selectRows({row});
    scrollRectToVisible({0, row * Nav::RowHeight, bounds().size.width, Nav::RowHeight});
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
}

kit::Menu* ZDStencilSourceListView::menuForEvent(const kit::Event& e) {
    const long row = rowAtPoint(convertPointFromView(e.locationInWindow, nullptr));
    const auto& sel = controller_.selectedRows();
    // The menu acts on the selection, so a row outside it is selected first; a click on a row
    // already selected keeps a multiple selection whole.
    if (row >= 0 && std::find(sel.begin(), sel.end(), row) == sel.end()) controller_.selectRows({row});
    if (!menuProvider_) return nullptr;
    // The view holds on to the menu because the caller gets a bare pointer, which has to stay
    // valid after this returns; the next request replaces it.
    menu_ = menuProvider_();
    return menu_.get();
}

ZDStencilSourceListPane::ZDStencilSourceListPane(const draw::Rect& frame, ZDStencilNavigationController& controller)
    : kit::View(frame) {
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, frame.size.width, frame.size.height});
    scroll->setAutoresizingMask(WidthSizable | HeightSizable);
    scroll->setHasVerticalScroller(true);
    // The bare pointer is taken before ownership moves to the view tree, which keeps the scroll
    // view and the list alive as long as the pane.
    scroll_ = scroll.get();
    auto list = std::make_unique<ZDStencilSourceListView>(draw::Rect{0, 0, frame.size.width, frame.size.height}, controller);
    list_ = list.get();
    scroll_->setDocumentView(std::move(list));
    addSubview(std::move(scroll));
}

void ZDStencilSourceListPane::resizeSubviewsWithOldSize(draw::Size oldSize) {
    // The base class resizes the scroll view first; read earlier, contentSize would still be the
    // old one.
    kit::View::resizeSubviewsWithOldSize(oldSize);
    const draw::Size visible = scroll_->contentSize();
    if (list_->frame().size.width != visible.width) list_->setFrameSize({visible.width, list_->frame().size.height});
    // Called even when the width is unchanged, since the list's least height depends on the clip
    // view's new height.
    list_->rowsDidChange();
}
