/*
 * Paints the sidebar's bars and keeps their hairlines in place. A bar stores each separator as a
 * subview paired with a signed offset, and one layout pass turns those offsets into frames, both
 * when a separator is added and when the bar is resized. The factories construct a bar and then
 * call awakeFromNib, which adds the separators; a bar constructed directly has none until that
 * call.
 */
#include "sidebar/selection/ZDSidebarBars.h"

#include <algorithm>

#include "draw/Color.h"
#include "draw/Context.h"
#include "kit/PaletteColors.h"

ZDHairlineSeparator::ZDHairlineSeparator(const draw::Rect& frame) : kit::View(frame) {}

draw::Color ZDHairlineSeparator::separatorColor() {
    if (auto named = draw::Color::named("inspectorHeaderSeparator")) return *named;
    return draw::Color::tertiaryLabelColor();
}

void ZDHairlineSeparator::drawRect(const draw::Rect&, draw::Context& context) {
    context.fillRect(bounds(), separatorColor());
}

void ZDSeparatedBar::setFrame(const draw::Rect& frame) {
    // The base class takes the new frame first, because the layout reads bounds().
    kit::View::setFrame(frame);
    layoutSeparators();
}

std::vector<ZDHairlineSeparator*> ZDSeparatedBar::separators() const {
    std::vector<ZDHairlineSeparator*> out;
    for (auto& [s, offset] : separators_) out.push_back(s);
    return out;
}

void ZDSeparatedBar::addSeparatorAt(double offset) {
    auto* s = addSubview(std::make_unique<ZDHairlineSeparator>(draw::Rect{0, 0, bounds().size.width, 1}));
    // The bar's subviews own the separator; this list only points to it.
    separators_.push_back({s, offset});
    layoutSeparators();
}

void ZDSeparatedBar::layoutSeparators() {
    const double w = bounds().size.width, h = bounds().size.height;
    for (auto& [s, offset] : separators_) {
        // A negative offset counts from the bottom: in a bar 50 points high, 32 gives y = 32 and
        // -1 gives y = 49.
        const double y = offset >= 0 ? offset : h + offset;
        s->setFrame({bounds().origin.x, bounds().origin.y + y, w, 1});
    }
}

std::unique_ptr<ZDCanvasOutlineHeader> ZDCanvasOutlineHeader::make(const draw::Rect& frame) {
    auto header = std::make_unique<ZDCanvasOutlineHeader>(frame);
    header->awakeFromNib();
    return header;
}

void ZDCanvasOutlineHeader::awakeFromNib() {
    addSeparatorAt(SeparatorOffset);
    addSeparatorAt(-1);  // the last point row
}

std::unique_ptr<ZDStyleSelectionFilter> ZDStyleSelectionFilter::make(const draw::Rect& frame) {
    auto bar = std::make_unique<ZDStyleSelectionFilter>(frame);
    bar->awakeFromNib();
    return bar;
}

void ZDStyleSelectionFilter::awakeFromNib() {
    blending_ = BlendingMode::WithinWindow;
    material_ = Material::Sidebar;
    addSeparatorAt(-1);
    setNeedsDisplay(true);
}

void ZDStyleSelectionFilter::drawRect(const draw::Rect& dirty, draw::Context& context) {
    // The sidebar material is the palette's window colour (light or dark).
    if (material_ == Material::Sidebar) context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Window));
}
