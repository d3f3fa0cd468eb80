// The colour panel's palette under its sliders: the swatch page (named
// colours and the user's swatches, kept in the user defaults) and the
// pattern page (eight-by-eight fill patterns in the last plain colour).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "foundation/UserDefaults.h"
#include "kit/Button.h"
#include "kit/ColorPanel.h"
#include "kit/ColorPanelLayout.h"
#include "kit/Accessibility.h"
#include "kit/PopUpButton.h"

namespace kit {

namespace {

using namespace colorpanel;
// Cells repeat every Cell + CellGap = 24 points, and the sizing, drawing and hit testing below all
// build on that step. A row holds (300 - 28 + 4) / 24 = 11.5, cut to 11 cells; the added gap makes
// up for the last cell, which needs none after it.
constexpr double Cell = 20;
constexpr double CellGap = 4;
constexpr double AddWidth = 60;

// Cells per row of a grid as wide as the panel's inside.
std::size_t cellsPerRow() { return std::size_t((PanelWidth - 2 * Margin + CellGap) / (Cell + CellGap)); }
// Rounds up to whole rows and keeps at least one, so an empty grid still has height: 11 cells give
// 21 / 11 = 1 row, 12 give 22 / 11 = 2.
std::size_t rowsFor(std::size_t count) { return std::max<std::size_t>(1, (count + cellsPerRow() - 1) / cellsPerRow()); }

// A grid of colour cells, filled left to right and top to bottom; a click
// selects a cell and sends the action (clickedIndex tells which).
class PaletteView : public Control {
public:
    // The grid asks the function for its colours at each draw and each click, so it holds no copy
    // that could go stale. The 10 by 10 frame lasts only until layoutPages() sets the real one.
    explicit PaletteView(std::function<std::vector<draw::Color>()> colors) : Control({0, 0, 10, 10}), colors_(std::move(colors)) {}
    bool acceptsFirstMouse(const Event*) const override { return true; }
    // Row 0 must be at the top: cellRect() lets y grow with the row number.
    bool isFlipped() const override { return true; }
    // A grid to pick a colour from, as a colour well is.
    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::ColorWell; }
    long clickedIndex() const { return clicked_; }

    // Maps an index to its cell in the view's coordinates. With 11 cells per row, index 12 is
    // column 1 of row 1, at (24, 24).
    draw::Rect cellRect(std::size_t i) const {
        const std::size_t per = cellsPerRow();
        return {double(i % per) * (Cell + CellGap), double(i / per) * (Cell + CellGap), Cell, Cell};
    }
    // Tests the same rectangles that drawRect() paints, so a click in the gap between two cells,
    // or past the last cell, answers -1.
    long indexAt(draw::Point p) const {
        const auto colors = colors_();
        for (std::size_t i = 0; i < colors.size(); ++i)
            if (draw::pointInRect(p, cellRect(i))) return long(i);
        return -1;
    }
    void mouseDown(const Event& e) override {
        if (!isEnabled()) return;
        const long i = indexAt(locationOf(e));
        if (i < 0) return;
        // Stored before the action goes out, because paletteClicked() reads it back through
        // clickedIndex().
        clicked_ = i;
        sendAction();
    }
    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        const auto colors = colors_();
        for (std::size_t i = 0; i < colors.size(); ++i) {
            const draw::Rect r = cellRect(i);
            // White goes under the colour so that a translucent swatch shows as it would on white
            // paper and not mixed with whatever lies behind the view.
            ctx.fillRect(r, draw::Color::whiteColor());
            ctx.fillRect(r, colors[i]);
            ctx.setLineWidth(1);
            // Half a point inwards, the one-point line falls wholly inside the cell instead of
            // straddling its edge.
            ctx.stroke(draw::BezierPath::rect(draw::insetRect(r, 0.5, 0.5)), draw::Color::grayColor());
        }
    }

private:
    std::function<std::vector<draw::Color>()> colors_;
    // -1 until a cell is first hit; a click that misses leaves the last index in place and sends
    // no action.
    long clicked_ = -1;
};

// The pattern templates: one byte per row from the top, a set bit is the
// foreground (the most significant bit is the leftmost pixel).
constexpr std::uint8_t Patterns[][8] = {
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // vertical lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // rising diagonals
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // falling diagonals
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // dots
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // checkerboard
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // fine checkerboard (50 % grey)
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // 75 % fill
};
// Counted from the table, so a pattern added there also reaches the grid, the height and the index
// checks.
constexpr std::size_t PatternCount = sizeof Patterns / sizeof Patterns[0];

// Packs a colour as alpha, red, green, blue from the high byte down, with each channel scaled by
// alpha. Red at alpha 0.5 gives 127.5, rounded to 128 in both bytes: 0x80800000. Clamping keeps a
// channel from spilling into its neighbour's bits.
std::uint32_t premultipliedARGB(const draw::Color& c) {
    const double a = std::clamp(c.alpha(), 0.0, 1.0);
    auto channel = [a](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * a * 255)); };
    return (std::uint32_t(std::lround(a * 255)) << 24) | (channel(c.red()) << 16) | (channel(c.green()) << 8) |
           channel(c.blue());
}

// "#rrggbbaa" of a colour's RGB components, and back.
std::string swatchString(const draw::Color& c) {
    char buf[16];
    // The clamp holds each value to 0..255, hence to two hex digits, so the text is nine
    // characters and fits the buffer. Opaque (250, 140, 20) becomes "#fa8c14ff".
    auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.red()), byte(c.green()), byte(c.blue()),
                  byte(c.alpha()));
    return buf;
}

// Strict inverse of swatchString(): text of another length, without the "#", or with a character
// that is no hex digit gives no colour.
std::optional<draw::Color> swatchFromString(const std::string& s) {
    if (s.size() != 9 || s[0] != '#') return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const std::string part = s.substr(1 + std::size_t(i) * 2, 2);
        // Both digits are checked before stoi, which would otherwise throw on "zz" and accept a
        // sign or a space, as in "+f". The cast is needed because isxdigit is undefined for
        // negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(part[0])) || !std::isxdigit(static_cast<unsigned char>(part[1])))
            return std::nullopt;
        v[i] = int(std::stoi(part, nullptr, 16));
    }
    return draw::Color::fromRGB255(v[0], v[1], v[2], v[3]);
}

}  // namespace

const std::vector<std::pair<std::string, draw::Color>>& ColorPanel::namedSwatches() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. The order matters: the swatch grid shows these first, and swatchClicked() uses the
    // cell index directly as an index into this list.
    static const std::vector<std::pair<std::string, draw::Color>> list = {
        {"Black", draw::Color::fromRGB255(0, 0, 0)},         {"Dark Gray", draw::Color::fromRGB255(85, 85, 85)},
        {"Gray", draw::Color::fromRGB255(128, 128, 128)},    {"Light Gray", draw::Color::fromRGB255(192, 192, 192)},
        {"White", draw::Color::fromRGB255(255, 255, 255)},   {"Red", draw::Color::fromRGB255(230, 40, 40)},
        {"Orange", draw::Color::fromRGB255(250, 140, 20)},   {"Yellow", draw::Color::fromRGB255(250, 220, 30)},
        {"Green", draw::Color::fromRGB255(50, 170, 60)},     {"Teal", draw::Color::fromRGB255(0, 150, 150)},
        {"Cyan", draw::Color::fromRGB255(60, 200, 240)},     {"Blue", draw::Color::fromRGB255(30, 90, 220)},
        {"Purple", draw::Color::fromRGB255(130, 60, 190)},   {"Magenta", draw::Color::fromRGB255(220, 50, 170)},
        {"Brown", draw::Color::fromRGB255(140, 90, 40)},     {"Pink", draw::Color::fromRGB255(250, 170, 190)},
    };
    return list;
}

void ColorPanel::makePages() {
    // The content view owns the controls made here; the members are plain pointers to them, used
    // later for layout and to tell the grids apart.
    View* content = contentView();
    pagePopUp_ = content->addSubview(std::make_unique<PopUpButton>(draw::Rect{0, 0, 160, RowHeight}));
    pagePopUp_->addItemsWithTitles({"Swatches", "Patterns"});
    pagePopUp_->selectItemAtIndex(0);
    pagePopUp_->setTarget(this);
    pagePopUp_->setAction(Selector("pageChosen:"));

    addSwatch_ = content->addSubview(std::make_unique<Button>(draw::Rect{0, 0, AddWidth, RowHeight}, "Add"));
    addSwatch_->setTarget(this);
    addSwatch_->setAction(Selector("addSwatchPressed:"));

    // Named colours first, then the user's own. swatchClicked() undoes exactly this order, so the
    // two must change together.
    auto swatches = std::make_unique<PaletteView>([this] {
        std::vector<draw::Color> all;
        for (const auto& [name, color] : namedSwatches()) all.push_back(color);
        all.insert(all.end(), userSwatches_.begin(), userSwatches_.end());
        return all;
    });
    auto patterns = std::make_unique<PaletteView>([this] {
        std::vector<draw::Color> all;
        for (std::size_t i = 0; i < numberOfPatterns(); ++i) all.push_back(patternColorAtIndex(i));
        return all;
    });
    // Both grids send the same action, and paletteClicked() tells them apart by the sender. This
    // has to happen before the moves below empty the two pointers.
    for (auto* grid : {swatches.get(), patterns.get()}) {
        grid->setTarget(this);
        grid->setAction(Selector("paletteClicked:"));
    }
    swatches->setAccessibilityTitle("Swatches");
    patterns->setAccessibilityTitle("Patterns");
    swatchGrid_ = content->addSubview(std::move(swatches));
    patternGrid_ = content->addSubview(std::move(patterns));

    // The user's swatches come first, since the grid height that pagesHeight() works out for the
    // layout counts them.
    loadUserSwatches();
    refreshPickerPages();
}

void ColorPanel::loadUserSwatches() {
    userSwatches_.clear();
    // Entries that swatchFromString() can't read are skipped, so one bad string doesn't cost the
    // user the rest.
    for (const fnd::Value& v : fnd::UserDefaults::standardUserDefaults().arrayForKey(UserSwatchesDefaultsKey))
        if (auto c = swatchFromString(v.stringValue())) userSwatches_.push_back(*c);
    // New swatches are appended, so cutting from the front keeps the latest MaxUserSwatches.
    if (userSwatches_.size() > MaxUserSwatches)
        userSwatches_.erase(userSwatches_.begin(), userSwatches_.end() - long(MaxUserSwatches));
}

// The page pop-up beside the Add button, then the grid of the larger page
// (so the panel keeps its size when the page changes).
double ColorPanel::pagesHeight() const {
    // An added page takes the height of its own view. If it has no view in pickerViews_, the grid
    // height below is used.
    if (shownPickerPage())
        for (const auto& [page, view] : pickerViews_)
            if (page == shownPickerPage()) return RowHeight + RowGap + view->frame().size.height + RowGap;
    // The 16 named colours alone need 2 rows and the 10 patterns 1, giving 24 + 4 + 2 * 24 + 4 =
    // 80 points. The seventh user swatch makes 23 cells and opens a third row.
    const std::size_t rows = std::max(rowsFor(namedSwatches().size() + userSwatches_.size()), rowsFor(PatternCount));
    return RowHeight + RowGap + double(rows) * (Cell + CellGap) + RowGap;
}

void ColorPanel::layoutPages(double top, double height) {
    // top is measured down from the upper edge while frames count y from the lower one, hence
    // height - top - own height. With height 400 and top 300 the pop-up's y is 76.
    pagePopUp_->setFrame({Margin, height - top - RowHeight, 160, RowHeight});
    addSwatch_->setFrame({PanelWidth - Margin - AddWidth, height - top - RowHeight, AddWidth, RowHeight});
    top += RowHeight + RowGap;
    // Takes the pop-up row and both gaps off pagesHeight() again, leaving the rows of cells: 80 -
    // 24 - 8 = 48. A change to that sum must be made here too.
    const double gridHeight = pagesHeight() - RowHeight - 2 * RowGap;
    const draw::Rect grid{Margin, height - top - gridHeight, PanelWidth - 2 * Margin, gridHeight};
    swatchGrid_->setFrame(grid);
    patternGrid_->setFrame(grid);
    ColorPickerPage* picker = shownPickerPage();
    // A shown added page hides both grids and the Add button whatever page_ says; page_ keeps its
    // value meanwhile.
    swatchGrid_->setHidden(picker || page_ != Page::Swatches);
    patternGrid_->setHidden(picker || page_ != Page::Patterns);
    addSwatch_->setHidden(picker || page_ != Page::Swatches);
    for (const auto& [page, view] : pickerViews_) {
        view->setHidden(page != picker);
        if (page != picker) continue;
        const draw::Size s = view->frame().size;
        // The added view keeps its own size and is centred across the panel: one 260 wide starts
        // at x = 20.
        view->setFrame({(PanelWidth - s.width) / 2, height - top - s.height, s.width, s.height});
    }
}

namespace {
// Owns the added pages for the whole program. Pages are only ever appended, so the raw page
// pointers handed out and kept in pickerViews_ stay valid.
std::vector<std::shared_ptr<ColorPickerPage>>& addedPages() {
    static std::vector<std::shared_ptr<ColorPickerPage>> pages;
    return pages;
}
unsigned& maskOfPages() {
    // All bits start set, so a page is offered by default as long as its own mask bit isn't zero.
    static unsigned mask = ~0u;
    return mask;
}
}  // namespace

void ColorPanel::addPickerPage(std::shared_ptr<ColorPickerPage> page) {
    if (!page) return;
    addedPages().push_back(std::move(page));
    // Only an existing panel is refreshed, so that adding a page doesn't create one. A panel made
    // later picks the page up when makePages() refreshes the list.
    if (sharedColorPanelExists()) shared().refreshPickerPages();
}

void ColorPanel::setPickerMask(unsigned mask) {
    maskOfPages() = mask;
    if (sharedColorPanelExists()) shared().refreshPickerPages();
}

unsigned ColorPanel::pickerMask() { return maskOfPages(); }

// The position in this filtered list is what pickerPage_ holds, and the pop-up entry is that
// position plus 2. Changing the mask can therefore shift the positions.
std::vector<ColorPickerPage*> ColorPanel::offeredPickerPages() const {
    std::vector<ColorPickerPage*> out;
    for (const auto& p : addedPages())
        if (p->pickerMaskBit() & maskOfPages()) out.push_back(p.get());
    return out;
}

ColorPickerPage* ColorPanel::shownPickerPage() const {
    const auto offered = offeredPickerPages();
    // nullptr means that one of the panel's own two pages is showing: pickerPage_ is -1, or lies
    // past the end of what is offered now.
    return pickerPage_ >= 0 && std::size_t(pickerPage_) < offered.size() ? offered[std::size_t(pickerPage_)] : nullptr;
}

int ColorPanel::currentMode() const {
    ColorPickerPage* page = shownPickerPage();
    return page ? page->currentMode() : -1;
}

// Shows the first offered page whose current mode matches. If none does, it answers false and
// leaves the panel as it was.
bool ColorPanel::setCurrentMode(int mode) {
    const auto offered = offeredPickerPages();
    for (std::size_t i = 0; i < offered.size(); ++i) {
        if (offered[i]->currentMode() != mode) continue;
        ColorPickerPage* page = offered[i];
        // A page's view is made the first time the page is shown and then reused. It has to be in
        // pickerViews_ before layoutParts(), since pagesHeight() and layoutPages() look it up
        // there.
        if (std::none_of(pickerViews_.begin(), pickerViews_.end(), [&](auto& pv) { return pv.first == page; }))
            if (auto view = page->makeView()) {
                pickerViewHeights_.push_back(view->frame().size.height);
                pickerViews_.emplace_back(page, contentView()->addSubview(std::move(view)));
            }
        pickerPage_ = int(i);
        pagePopUp_->selectItemAtIndex(long(2 + i));
        layoutParts();
        // The page may have missed colour changes while another was showing, so it gets the
        // panel's current colour now.
        page->setColor(color_);
        return true;
    }
    return false;
}

// The pop-up lists the panel's two pages, then the offered added ones.
void ColorPanel::refreshPickerPages() {
    // No pop-up means makePages() hasn't run yet; it calls this at its end, so nothing is lost by
    // leaving early.
    if (!pagePopUp_) return;
    ColorPickerPage* shown = shownPickerPage();
    while (pagePopUp_->numberOfItems() > 2) pagePopUp_->menu()->removeItemAt(pagePopUp_->numberOfItems() - 1);
    const auto offered = offeredPickerPages();
    pickerPage_ = -1;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        pagePopUp_->addItemWithTitle(offered[i]->buttonToolTip());
        if (offered[i] == shown) pickerPage_ = int(i);
    }
    if (pickerPage_ >= 0) pagePopUp_->selectItemAtIndex(long(2 + pickerPage_));
    else pagePopUp_->selectItemAtIndex(page_ == Page::Swatches ? 0 : 1);
    layoutParts();
}

void ColorPanel::refreshPages() {
    if (swatchGrid_) swatchGrid_->setNeedsDisplay(true);
    if (patternGrid_) patternGrid_->setNeedsDisplay(true);
}

void ColorPanel::setPage(Page page) {
    page_ = page;
    // Without this an added page would still count as shown, and layoutPages() would keep both
    // grids hidden.
    pickerPage_ = -1;
    pagePopUp_->selectItemAtIndex(page == Page::Swatches ? 0 : 1);
    layoutParts();
}

void ColorPanel::addUserSwatch(const draw::Color& color) {
    // Swatches are stored as RGB text, so a colour that has no RGB form is ignored.
    auto plain = color.usingRGB();
    if (!plain) return;
    userSwatches_.push_back(*plain);
    // One swatch goes in at a time, so dropping the single oldest is enough to hold the limit.
    // Equal colours aren't merged: adding one twice fills two cells.
    if (userSwatches_.size() > MaxUserSwatches) userSwatches_.erase(userSwatches_.begin());
    fnd::Array stored;
    for (const auto& c : userSwatches_) stored.push_back(fnd::Value(swatchString(c)));
    fnd::UserDefaults::standardUserDefaults().setObject(UserSwatchesDefaultsKey, fnd::Value(std::move(stored)));
    // The new cell may have opened another row, so the panel is laid out again before the grids
    // redraw.
    layoutParts();
    refreshPages();
}

void ColorPanel::swatchClicked(std::size_t index) {
    const auto& named = namedSwatches();
    // With 16 named colours, index 3 is a named one and index 18 is user swatch 2. The first test
    // also keeps the unsigned subtraction from wrapping; an index past both lists does nothing.
    if (index < named.size()) userPickedColor(named[index].second);
    else if (index - named.size() < userSwatches_.size()) userPickedColor(userSwatches_[index - named.size()]);
}

std::size_t ColorPanel::numberOfPatterns() { return PatternCount; }

draw::Color ColorPanel::patternColorAtIndex(std::size_t index) const {
    if (index >= PatternCount) return draw::Color::clearColor();
    // Alpha is forced to 1, so the pattern is opaque even when the last plain colour was
    // translucent.
    const std::uint32_t fore = premultipliedARGB(patternForeground_.withAlpha(1));
    const std::uint32_t back = premultipliedARGB(draw::Color::whiteColor());
    std::uint8_t px[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Bit 7 is the leftmost pixel, so x = 0 shifts by 7. The row 0x88 (10001000) sets
            // pixels 0 and 4.
            const std::uint32_t v = (Patterns[index][y] >> (7 - x)) & 1 ? fore : back;
            std::memcpy(&px[(y * 8 + x) * 4], &v, 4);
        }
    auto image = draw::Image::fromBitmap(8, 8, 32, px);
    if (!image) return draw::Color::clearColor();
    return draw::Color::patternWithImage(*image);
}

void ColorPanel::patternClicked(std::size_t index) {
    // patternColorAtIndex() answers the clear colour for a bad index; the check keeps that from
    // being picked.
    if (index < PatternCount) userPickedColor(patternColorAtIndex(index));
}

void ColorPanel::pageChosen(Object*) {
    if (showing_) return;
    const long index = pagePopUp_->indexOfSelectedItem();
    if (index >= 2) {
        const auto offered = offeredPickerPages();
        // Pop-up entries 0 and 1 are the panel's own pages, so entry 3 stands for offered[1].
        if (std::size_t(index - 2) < offered.size()) setCurrentMode(offered[std::size_t(index - 2)]->currentMode());
        return;
    }
    setPage(index == 1 ? Page::Patterns : Page::Swatches);
}

void ColorPanel::addSwatchPressed(Object*) { addUserSwatch(color_); }

void ColorPanel::paletteClicked(Object* sender) {
    auto* grid = dynamic_cast<PaletteView*>(sender);
    // A grid that hasn't been hit yet still reports -1, which would turn into a huge index in the
    // casts below.
    if (!grid || grid->clickedIndex() < 0) return;
    if (grid == swatchGrid_) swatchClicked(std::size_t(grid->clickedIndex()));
    else patternClicked(std::size_t(grid->clickedIndex()));
}

}  // namespace kit
