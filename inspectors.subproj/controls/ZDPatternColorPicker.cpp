/*
 * Builds the pattern page and keeps its rows, its two colours and the colour panel in step. The
 * wheels and sliders hold the colours themselves and are read afresh at each use, so selected_ is
 * the palette state stored here. A wheel or slider change reloads the rows and then sends the
 * selected row's colour out, while a picked row sends its colour directly. A colour from outside
 * comes in by setColor, which splits it into a row and its colours. selecting_ and telling_ break
 * the echoes between table, picker and panel. Until provideNewView(true) has built the page, the
 * colour setters do nothing and the getters give white and black.
 */
#include "inspectors.subproj/controls/ZDPatternColorPicker.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/Strings.h"
#include "kit/Button.h"
#include "kit/ColorPanel.h"
#include "kit/ScrollView.h"
#include "kit/Slider.h"
#include "ZorvAppKit/ZAPatternColors.h"

namespace {

// One row: a rounded rectangle filled with the row's colour.
class PatternRowView : public kit::View {
public:
    PatternRowView(const draw::Rect& frame, std::optional<draw::Color> color)
        : kit::View(frame), color_(std::move(color)) {}
    void drawRect(const draw::Rect&, draw::Context& context) override {
        // A row without a colour stays blank; the inset leaves a gap between neighbouring rows.
        if (!color_) return;
        const draw::Rect r = draw::insetRect(bounds(), 3.0, 2.0);
        context.fill(draw::BezierPath::roundedRect(r, 3.0, 3.0), *color_);
    }

private:
    std::optional<draw::Color> color_;
};

// The page: the colours keep to its top, and the rows' scroll view under
// them takes what its height gains or loses.
class PatternPageView : public kit::View {
public:
    using kit::View::View;
    void resizeSubviewsWithOldSize(draw::Size oldSize) override {
        // Positive when the page grew. From 330 down to 230 it is -100: the scroll view shrinks
        // from 148 to 48, two rows of 24, and the upper wheel moves from y 256 to 156, still 10
        // below the top edge.
        const double dh = frame().size.height - oldSize.height;
        for (const auto& v : subviews()) {
            draw::Rect f = v->frame();
            if (dynamic_cast<kit::ScrollView*>(v.get())) f.size.height += dh;
            else f.origin.y += dh;
            v->setFrame(f);
        }
    }
};

// The wheel's colour with the alpha slider's value when it is below 1.
draw::Color withAlpha(const draw::Color& c, double alpha) {
    if (alpha >= 1.0) return c;
    // A slider at 0.4 over a wheel showing (1, 0, 0) gives (1, 0, 0, 0.4); the wheel itself is not
    // changed.
    return draw::Color::calibratedRGB(c.red(), c.green(), c.blue(), alpha);
}

}  // namespace

ZDPatternColorPicker::ZDPatternColorPicker() = default;
ZDPatternColorPicker::~ZDPatternColorPicker() {
    // The table holds the picker as its data source and delegate, so both links are cut before the
    // picker goes.
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

std::shared_ptr<const draw::Image> ZDPatternColorPicker::templateImage(long row) {
    return ZAPatternColors::templateImage(row);
}

std::optional<draw::Color> ZDPatternColorPicker::patternColorAtIndex(long index, const draw::Color& fg,
                                                                     const draw::Color& bg) {
    return ZAPatternColors::patternColorAtIndex(index, fg, bg);
}

bool ZDPatternColorPicker::isPatternSimilarToPattern(const draw::Image& a, const draw::Image& b) {
    return ZAPatternColors::isPatternSimilarToPattern(a, b);
}

long ZDPatternColorPicker::indexOfPattern(const draw::Color& color, std::optional<draw::Color>* fg,
                                          std::optional<draw::Color>* bg) {
    return ZAPatternColors::indexOfPattern(color, fg, bg);
}

// ---- the page

const kit::ActionTable& ZDPatternColorPicker::actionTable() const {
    // Built once and chained to the responder's own table. The names must match the selectors that
    // provideNewView gives the controls, or a control's action finds no method.
    static const kit::ActionTable table = kit::ActionTable::of<ZDPatternColorPicker>(
        kit::Responder::actionTable(), {{"brightnessSlider1:", &ZDPatternColorPicker::brightnessSlider1},
                                        {"brightnessSlider2:", &ZDPatternColorPicker::brightnessSlider2},
                                        {"alphaSlider:", &ZDPatternColorPicker::alphaSliderChanged},
                                        {"swapColorsButtonAction:", &ZDPatternColorPicker::swapColorsButtonAction}});
    return table;
}

kit::View* ZDPatternColorPicker::provideNewView(bool initialRequest) {
    // Builds once: page_ stays set after the view is handed over, so later calls just select the
    // current row again and return the same pointer, or null when no page was ever built.
    if (initialRequest && !page_) {
        // 160 by 230 at least: the two colours on top, the rows under them.
        ownedPage_ = std::make_unique<PatternPageView>(draw::Rect{0, 0, 220, 330});
        page_ = ownedPage_.get();
        // Each colour's wheel and sliders go by the colour they set: nothing on the page labels them.
        auto colour = [&](double y, ZDColorPickerWheelView*& wheel, kit::Slider*& bright, kit::Slider*& alpha,
                          const char* brightAction, const char* which) {
            wheel = page_->addSubview(std::make_unique<ZDColorPickerWheelView>(draw::Rect{8, y, 64, 64}));
            wheel->setControllingPicker(this);
            wheel->setAccessibilityTitle(fnd::localizedString(std::string(which) + " colour"));
            bright = page_->addSubview(std::make_unique<kit::Slider>(draw::Rect{80, y + 34, 130, 20}, 1.0));
            bright->setTarget(this);
            bright->setAction(kit::Selector(brightAction));
            bright->setContinuous(true);
            bright->setAccessibilityTitle(fnd::localizedString(std::string(which) + " brightness"));
            alpha = page_->addSubview(std::make_unique<kit::Slider>(draw::Rect{80, y + 8, 130, 20}, 1.0));
            alpha->setTarget(this);
            // Both alpha sliders share this action; alphaSliderChanged tells them apart by the
            // sender.
            alpha->setAction(kit::Selector("alphaSlider:"));
            alpha->setContinuous(true);
            alpha->setAccessibilityTitle(fnd::localizedString(std::string(which) + " opacity"));
        };
        colour(256, wheel1_, bright1_, alpha1_, "brightnessSlider1:", "Foreground");
        colour(184, wheel2_, bright2_, alpha2_, "brightnessSlider2:", "Background");
        auto swap = std::make_unique<kit::Button>(draw::Rect{8, 160, 100, 22}, fnd::localizedString("Swap Colours"));
        swap->setTarget(this);
        swap->setAction(kit::Selector("swapColorsButtonAction:"));
        swap_ = page_->addSubview(std::move(swap));
        auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{8, 8, 204, 148});
        auto table = std::make_unique<kit::TableView>(draw::Rect{0, 0, 188, 148});
        table->addTableColumn({"pattern", fnd::localizedString("Pattern Palette"), 188, false});
        table->setAccessibilityTitle(fnd::localizedString("Patterns"));
        table->setRowHeight(24);
        table->setDataSource(this);
        table->setDelegate(this);
        // The plain pointer is taken before ownership moves into the scroll view.
        table_ = table.get();
        scroll->setDocumentView(std::move(table));
        page_->addSubview(std::move(scroll));
        selected_ = 0;
        // The setters need the wheels and sliders made above, and the reload comes last so that
        // the rows are made with these colours.
        setForegroundColor(draw::Color::whiteColor());
        setBackgroundColor(draw::Color::blackColor());
        table_->reloadData();
    }
    selectPatternIndexRowInPatternTableView();
    return page_;
}

draw::Color ZDPatternColorPicker::foregroundColor() const {
    if (!wheel1_) return draw::Color::whiteColor();
    return withAlpha(wheel1_->color(), alpha1_->doubleValue());
}

draw::Color ZDPatternColorPicker::backgroundColor() const {
    if (!wheel2_) return draw::Color::blackColor();
    return withAlpha(wheel2_->color(), alpha2_->doubleValue());
}

void ZDPatternColorPicker::setForegroundColor(const draw::Color& c) {
    auto rgb = c.usingRGB();
    if (!rgb || !wheel1_) return;
    // The sliders follow the colour as well as the wheel, because foregroundColor() takes its
    // alpha from the slider, not from the wheel. A colour with no RGB form leaves all three as
    // they were.
    bright1_->setDoubleValue(rgb->brightness());
    alpha1_->setDoubleValue(rgb->alpha());
    wheel1_->setColor(*rgb);
}

void ZDPatternColorPicker::setBackgroundColor(const draw::Color& c) {
    auto rgb = c.usingRGB();
    if (!rgb || !wheel2_) return;
    bright2_->setDoubleValue(rgb->brightness());
    alpha2_->setDoubleValue(rgb->alpha());
    wheel2_->setColor(*rgb);
}

std::optional<draw::Color> ZDPatternColorPicker::resultingPatternColorAtIndex(long index) const {
    return patternColorAtIndex(index, foregroundColor(), backgroundColor());
}

// Sends the selected row in the current colours to the sink if one is set, else to the shared
// panel. If the row yields no colour, nothing is sent.
void ZDPatternColorPicker::sendPatternColorToColorPanel() {
    auto color = resultingPatternColorAtIndex(selected_);
    if (!color) return;
    // The receiver may answer by calling setColor on this picker; while the flag is up that call
    // is dropped, so the picker's own colour does not come back and reset its controls.
    telling_ = true;
    if (sink_) sink_(*color);
    else kit::ColorPanel::shared().userPickedColor(*color);
    telling_ = false;
}

void ZDPatternColorPicker::setColor(const draw::Color& color) {
    if (telling_) return;
    std::optional<draw::Color> fg, bg;
    // May become NotInPalette, which leaves the table without a selection.
    selected_ = indexOfPattern(color, &fg, &bg);
    if (fg) setForegroundColor(*fg);
    // A plain colour has no background to offer, so the wheel keeps its own. If red comes in as
    // row 0 while the background is blue, the pattern rows turn red on blue.
    if (selected_ != 0 && bg) setBackgroundColor(*bg);
    selectPatternIndexRowInPatternTableView();
    redisplayRows();
}

void ZDPatternColorPicker::selectRow(long row) {
    if (!table_ || row < 0 || row >= NumberOfRows) return;
    // selecting_ stays false here, so a selection change that the table reports counts as a pick
    // and is sent on, unlike one made by selectPatternIndexRowInPatternTableView.
    table_->selectRowIndexes({row}, false);
}

void ZDPatternColorPicker::selectPatternIndexRowInPatternTableView() {
    if (!table_) return;
    // Marks the change as the picker's own, so selectionDidChange neither stores it nor sends it
    // out again.
    selecting_ = true;
    if (selected_ == NotInPalette) {
        table_->deselectAll();
        table_->scrollRowToVisible(0);
    } else {
        table_->selectRowIndexes({selected_}, false);
        table_->scrollRowToVisible(selected_);
    }
    selecting_ = false;
}

// A row view gets its colour when it is made, so a new foreground or background shows only after
// the table asks for its views again. The selection is then restored from selected_.
void ZDPatternColorPicker::redisplayRows() {
    if (table_) table_->reloadData();
    selectPatternIndexRowInPatternTableView();
}

std::unique_ptr<kit::View> ZDPatternColorPicker::viewForTableColumn(kit::TableView& table, const kit::TableColumn*,
                                                                    long row) {
    return std::make_unique<PatternRowView>(draw::Rect{0, 0, table.bounds().size.width, table.rowHeight()},
                                            resultingPatternColorAtIndex(row));
}

void ZDPatternColorPicker::selectionDidChange(kit::TableView& table) {
    if (selecting_) return;
    const long row = table.selectedRow();
    // With no row selected the last picked one stays in selected_, so later colour changes still
    // have a row to send.
    if (row < 0) return;
    selected_ = row;
    sendPatternColorToColorPanel();
}

// The common end of wheel, brightness and alpha changes. Which wheel called does not matter, as
// both colours are read again for every row.
void ZDPatternColorPicker::takeColorFromColorPickerWheelView(ZDColorPickerWheelView&) {
    if (!page_) return;
    redisplayRows();
    sendPatternColorToColorPanel();
}

void ZDPatternColorPicker::brightnessSlider1(kit::Object*) {
    if (!wheel1_) return;
    // Brightness is part of the wheel's colour and has to be put there before the rows are made.
    // Alpha is read straight from its slider and needs no such step.
    wheel1_->setBrightness(bright1_->doubleValue());
    takeColorFromColorPickerWheelView(*wheel1_);
}

void ZDPatternColorPicker::brightnessSlider2(kit::Object*) {
    if (!wheel2_) return;
    wheel2_->setBrightness(bright2_->doubleValue());
    takeColorFromColorPickerWheelView(*wheel2_);
}

void ZDPatternColorPicker::alphaSliderChanged(kit::Object* sender) {
    // Any sender other than the second alpha slider counts as the first.
    ZDColorPickerWheelView* w = sender == alpha2_ ? wheel2_ : wheel1_;
    if (w) takeColorFromColorPickerWheelView(*w);
}

void ZDPatternColorPicker::swapColorsButtonAction(kit::Object*) {
    // Both colours are read before either is set; otherwise the second setter would get back the
    // colour just written. The setters send nothing, so the swap reaches the panel as one change.
    const draw::Color f = foregroundColor(), b = backgroundColor();
    setForegroundColor(b);
    setBackgroundColor(f);
    redisplayRows();
    sendPatternColorToColorPanel();
}

// ---- the colour panel's page

ZDPatternColorPickerPage::ZDPatternColorPickerPage() : picker_(std::make_unique<ZDPatternColorPicker>()) {}

std::string ZDPatternColorPickerPage::buttonToolTip() const { return fnd::localizedString("Pattern Palette"); }

std::unique_ptr<kit::View> ZDPatternColorPickerPage::makeView() {
    // The page must exist before it is taken: provideNewView fills ownedPage_, and the next call
    // moves it out to the caller.
    picker_->provideNewView(true);
    return picker_->takePatternPickingView();
}

void ZDPatternColorPickerPage::install(bool includePencils) {
    // The page is added on the first call only, but the mask is set on every call, so a changed
    // preference can be applied by calling again.
    static bool installed = false;
    if (!installed) {
        installed = true;
        kit::ColorPanel::addPickerPage(std::make_shared<ZDPatternColorPickerPage>());
    }
    // 0xFF7F is 0xFFFF less 0x80: the crayon bit is off, while the pattern page's bit, 0x100,
    // stays on.
    kit::ColorPanel::setPickerMask(includePencils ? ~0u : 0xFF7Fu);
}
