/*
 * Builds and shows a popover with a graphic's notes and custom data. contentForGraphic turns the
 * graphic into plain strings, tableWidth and contentSizeForTableWidth derive the popover's size
 * from them, and layOutContent both measures and draws the text. showPopoverAtRect runs these in
 * turn and hands the strings to a MetadataView inside a scroll view, which therefore does not need
 * the graphic itself.
 */
#include "stencils/ZDStencilMetadataPopover.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "kit/Popover.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "stencils/ZDStencilColors.h"

namespace {

draw::TextAttributes attributes(draw::Color color) {
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = draw::Font::systemFont(11);
    a.foregroundColor = color;
    return a;
}

double textWidth(const std::string& s) {
    return draw::TextLayout(draw::AttributedString(s, attributes(draw::Color::blackColor()))).usedSize().width;
}

// A value that is neither a string nor a number gives an empty string; its key still gets a row.
std::string valueText(const fnd::Value& v) {
    if (v.isString()) return v.stringValue();
    if (v.isNumber()) return fnd::formatReal(v.realValue());
    return {};
}

// The notes, then the table, from the top; draws when given a context and
// answers the height the text takes.
double layOutContent(const ZDStencilMetadataPopover::Content& content, double width, draw::Context* context) {
    if (content.isEmpty()) {
        draw::TextLayout line(draw::AttributedString(fnd::localizedString("No notes or metadata"),
                                                     attributes(zdstencil::shade(0.5))));
        if (context) context->drawTextLayout(line, {(width - line.usedSize().width) / 2, 20});
        return 20 + line.usedSize().height + 20;
    }
    // y advances with or without a context, so the measured height matches what is drawn.
    double y = 20;
    if (!content.notes.empty()) {
        // The lower limit of 1 keeps the layout width positive in a view narrower than 41 points.
        draw::TextLayout notes(draw::AttributedString(content.notes, attributes(draw::Color::blackColor())),
                               std::max(1.0, width - 40));
        if (context) context->drawTextLayout(notes, {20, y});
        y += notes.usedSize().height + 8;
    }
    // The widest key sets the key column, so it must be known before a row is placed. With keys 30
    // and 50 wide, the first is drawn at x 40, the second at 20, and both values at 82.
    double keys = 0;
    for (const auto& [k, v] : content.data) keys = std::max(keys, textWidth(k));
    for (const auto& [k, v] : content.data) {
        draw::TextLayout key(draw::AttributedString(k, attributes(draw::Color::blackColor())));
        draw::TextLayout value(draw::AttributedString(v, attributes(draw::Color::blackColor())));
        if (context) {
            context->drawTextLayout(key, {20 + keys - key.usedSize().width, y});  // keys aligned right
            context->drawTextLayout(value, {20 + keys + 12, y});
        }
        y += std::max(key.usedSize().height, 14.0) + 2;
    }
    return y + 20;
}

class MetadataView : public kit::View {
public:
    MetadataView(const draw::Rect& frame, ZDStencilMetadataPopover::Content content)
        : kit::View(frame), content_(std::move(content)) {}
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect&, draw::Context& context) override {
        layOutContent(content_, bounds().size.width, &context);
    }

private:
    ZDStencilMetadataPopover::Content content_;
};

}  // namespace

ZDStencilMetadataPopover& ZDStencilMetadataPopover::sharedMetadataPopover() {
    // Allocated once and not deleted, so no destructor runs at exit.
    static ZDStencilMetadataPopover* shared = new ZDStencilMetadataPopover;
    return *shared;
}

draw::Size ZDStencilMetadataPopover::contentSizeForTableWidth(double tableWidth) {
    // A table 200 wide gives 260; one 100 wide gives 160 and so the default 240. A sum that is not
    // finite also gives the default.
    const double w = tableWidth + 20 + 20 + 20;
    return {std::isfinite(w) && w > DefaultWidth ? w : DefaultWidth, DefaultHeight};
}

ZDStencilMetadataPopover::Content ZDStencilMetadataPopover::contentForGraphic(const Graphic& g) {
    Content c;
    if (g.notes()) c.notes = g.notes()->string();
    if (g.userData().isDictionary())
        for (const auto& [k, v] : g.userData().dictionaryValue()) c.data.emplace_back(k, valueText(v));
    return c;
}

double ZDStencilMetadataPopover::textHeightForWidth(const Content& content, double width) {
    return std::ceil(layOutContent(content, width, nullptr));
}

double ZDStencilMetadataPopover::tableWidth(const Content& content) {
    double keys = 0, values = 0;
    for (const auto& [k, v] : content.data) {
        keys = std::max(keys, textWidth(k));
        values = std::max(values, textWidth(v));
    }
    // The 12 is the gap layOutContent leaves between keys and values; the two must agree.
    return content.data.empty() ? 0 : keys + 12 + values;
}

void ZDStencilMetadataPopover::showPopoverAtRect(const draw::Rect& rect, kit::View* view, const Graphic& graphic) {
    // Comes before the check of the view, so a call without a window still takes down the previous
    // popover.
    close();
    if (!view || !view->window()) return;
    // content is moved into the MetadataView below, so the size and the text height must be taken
    // from it first.
    Content content = contentForGraphic(graphic);
    const draw::Size size = contentSizeForTableWidth(tableWidth(content));
    popover_ = std::make_shared<kit::Popover>();
    popover_->setBehavior(kit::PopoverBehavior::Transient);
    // The text scrolls inside the popover when it is taller: long notes
    // never hide the table below them.
    const double textHeight = std::max(size.height, textHeightForWidth(content, size.width));
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, size.width, size.height});
    // textHeight is at least the popover's height: text 180 high counts as 230 and gets no
    // scroller, text 400 high gets one.
    scroll->setHasVerticalScroller(textHeight > size.height);
    scroll->setHasHorizontalScroller(false);
    scroll->setDocumentView(
        std::make_unique<MetadataView>(draw::Rect{0, 0, size.width, textHeight}, std::move(content)));
    popover_->setContentView(std::move(scroll));
    popover_->setContentSize(size);
    popover_->showRelativeToRect(rect, view, draw::RectEdge::MinX);
}

void ZDStencilMetadataPopover::close() {
    // popover_ can still hold a popover that is no longer shown; it is let go of either way.
    if (popover_ && popover_->isShown()) popover_->close();
    popover_.reset();
}
