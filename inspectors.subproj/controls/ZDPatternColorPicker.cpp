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

namespace {

// The 23 templates: one byte per row from the top, a set bit is a
// foreground pixel (the most significant bit leftmost). Every pixel (0, 0)
// is background, so each pattern is found again from its own pixels.
constexpr std::uint8_t Templates[23][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},  // 1: sparse dots
    {0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00, 0x88},  // 2: dots
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55},  // 3: dense dots
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 4: checker 50 %
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},  // 5: 87 %
    {0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00},  // 6: horizontal lines
    {0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00},  // 7: wide horizontal lines
    {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44},  // 8: vertical lines
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66},  // 9: wide vertical lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x00},  // 10: diagonal up
    {0x00, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 11: diagonal down
    {0x11, 0x22, 0x44, 0x08, 0x11, 0x22, 0x44, 0x08},  // 12: dense diagonal up (no corner)
    {0x08, 0x44, 0x22, 0x11, 0x08, 0x44, 0x22, 0x11},  // 13: dense diagonal down
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // 14: grid
    {0x22, 0x22, 0xFF, 0x22, 0x22, 0xFF, 0x22, 0x22},  // 15: fine grid
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x00},  // 16: diagonal cross
    {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00},  // 17: squares
    {0x00, 0x3C, 0x7E, 0x7E, 0x7E, 0x7E, 0x3C, 0x00},  // 18: circles
    {0x08, 0x14, 0x22, 0x41, 0x22, 0x14, 0x08, 0x00},  // 19: diamonds
    {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00, 0x00},  // 20: plus signs
    {0x10, 0x38, 0x7C, 0xFE, 0x00, 0x00, 0x00, 0x00},  // 21: triangles
    {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0x00},  // 22: large checker (corner background)
    {0x18, 0x24, 0x42, 0x81, 0x81, 0x42, 0x24, 0x18},  // 23: waves
};

bool isForegroundPixel(long row, int x, int y) { return (Templates[row - 1][y] >> (7 - x)) & 1; }

struct Rgba {
    int r, g, b, a;
};

std::optional<Rgba> bytesOf(const draw::Color& c) {
    auto rgb = c.usingRGB();
    if (!rgb) return std::nullopt;
    auto q = [](double v) { return int(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255)); };
    return Rgba{q(rgb->red()), q(rgb->green()), q(rgb->blue()), q(rgb->alpha())};
}

std::uint32_t premultipliedWord(const Rgba& c) {
    auto pm = [&](int v) { return std::uint32_t((v * c.a + 127) / 255); };
    return (std::uint32_t(c.a) << 24) | (pm(c.r) << 16) | (pm(c.g) << 8) | pm(c.b);
}

bool similar(const draw::Rgba8& a, const draw::Rgba8& b) {
    auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

draw::Color colorOf(const draw::Rgba8& p) {
    return draw::Color::calibratedRGB(p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0);
}

// One row: a rounded rectangle filled with the row's colour.
class PatternRowView : public kit::View {
public:
    PatternRowView(const draw::Rect& frame, std::optional<draw::Color> color)
        : kit::View(frame), color_(std::move(color)) {}
    void drawRect(const draw::Rect&, draw::Context& context) override {
        if (!color_) return;
        const draw::Rect r = draw::insetRect(bounds(), 3.0, 2.0);
        context.fill(draw::BezierPath::roundedRect(r, 3.0, 3.0), *color_);
    }

private:
    std::optional<draw::Color> color_;
};

// The wheel's colour with the alpha slider's value when it is below 1.
draw::Color withAlpha(const draw::Color& c, double alpha) {
    if (alpha >= 1.0) return c;
    return draw::Color::calibratedRGB(c.red(), c.green(), c.blue(), alpha);
}

}  // namespace

ZDPatternColorPicker::ZDPatternColorPicker() = default;
ZDPatternColorPicker::~ZDPatternColorPicker() {
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

std::shared_ptr<const draw::Image> ZDPatternColorPicker::templateImage(long row) {
    if (row < 1 || row > 23) return nullptr;
    std::vector<std::uint32_t> px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[std::size_t(y * 8 + x)] = isForegroundPixel(row, x, y) ? 0u : 0xFF000000u;
    auto image = draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data()));
    return image.ok() ? image.value() : nullptr;
}

std::optional<draw::Color> ZDPatternColorPicker::patternColorAtIndex(long index, const draw::Color& fg,
                                                                     const draw::Color& bg) {
    if (index < 0) return std::nullopt;
    if (index == 0) return fg;
    if (index > 23) return std::nullopt;
    auto tmpl = templateImage(index);
    if (!tmpl) return std::nullopt;
    // Colours that cannot be converted draw as white (foreground) and black (background).
    const Rgba f = bytesOf(fg).value_or(Rgba{255, 255, 255, 255});
    const Rgba b = bytesOf(bg).value_or(Rgba{0, 0, 0, 255});
    std::vector<std::uint32_t> px(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[std::size_t(y * 8 + x)] = tmpl->colorAt(x, y).a == 0 ? premultipliedWord(f) : premultipliedWord(b);
    auto image = draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(px.data()));
    if (!image.ok()) return std::nullopt;
    return draw::Color::patternWithImage(image.value());
}

bool ZDPatternColorPicker::isPatternSimilarToPattern(const draw::Image& a, const draw::Image& b) {
    if (a.pixelWidth() < 8 || a.pixelHeight() < 8 || b.pixelWidth() < 8 || b.pixelHeight() < 8) return false;
    const int sa = a.pixelWidth() >= 16 ? 2 : 1, sb = b.pixelWidth() >= 16 ? 2 : 1;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            if (!similar(a.colorAt(i * sa, j * sa), b.colorAt(i * sb, j * sb))) return false;
    return true;
}

long ZDPatternColorPicker::indexOfPattern(const draw::Color& color, std::optional<draw::Color>* fg,
                                          std::optional<draw::Color>* bg) {
    if (fg) *fg = std::nullopt;
    if (bg) *bg = std::nullopt;
    if (!color.isPattern()) {
        if (fg) *fg = color;
        return 0;
    }
    const auto& image = color.patternImage();
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return NotInPalette;
    const draw::Rgba8 c0 = image->colorAt(0, 0);
    std::optional<draw::Rgba8> c1;
    for (int x = 0; x < image->pixelWidth(); ++x)
        for (int y = 0; y < image->pixelHeight(); ++y)
            if (!similar(image->colorAt(x, y), c0)) {
                c1 = image->colorAt(x, y);
                break;
            }
    if (!c1) {
        if (fg) *fg = colorOf(c0);
        return 0;
    }
    const draw::Color f = colorOf(*c1), b = colorOf(c0);
    if (fg) *fg = f;
    if (bg) *bg = b;
    for (long i = 1; i <= 23; ++i) {
        auto candidate = patternColorAtIndex(i, f, b);
        if (candidate && candidate->patternImage() && isPatternSimilarToPattern(*candidate->patternImage(), *image))
            return i;
    }
    return NotInPalette;
}

// ---- the page

const kit::ActionTable& ZDPatternColorPicker::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDPatternColorPicker>(
        kit::Responder::actionTable(), {{"brightnessSlider1:", &ZDPatternColorPicker::brightnessSlider1},
                                        {"brightnessSlider2:", &ZDPatternColorPicker::brightnessSlider2},
                                        {"alphaSlider:", &ZDPatternColorPicker::alphaSliderChanged},
                                        {"swapColorsButtonAction:", &ZDPatternColorPicker::swapColorsButtonAction}});
    return table;
}

kit::View* ZDPatternColorPicker::provideNewView(bool initialRequest) {
    if (initialRequest && !page_) {
        // 160 by 230 at least: the two colours on top, the rows under them.
        ownedPage_ = std::make_unique<kit::View>(draw::Rect{0, 0, 220, 330});
        page_ = ownedPage_.get();
        auto colour = [&](double y, ZDColorPickerWheelView*& wheel, kit::Slider*& bright, kit::Slider*& alpha,
                          const char* brightAction) {
            wheel = page_->addSubview(std::make_unique<ZDColorPickerWheelView>(draw::Rect{8, y, 64, 64}));
            wheel->setControllingPicker(this);
            bright = page_->addSubview(std::make_unique<kit::Slider>(draw::Rect{80, y + 34, 130, 20}, 1.0));
            bright->setTarget(this);
            bright->setAction(kit::Selector(brightAction));
            bright->setContinuous(true);
            alpha = page_->addSubview(std::make_unique<kit::Slider>(draw::Rect{80, y + 8, 130, 20}, 1.0));
            alpha->setTarget(this);
            alpha->setAction(kit::Selector("alphaSlider:"));
            alpha->setContinuous(true);
        };
        colour(256, wheel1_, bright1_, alpha1_, "brightnessSlider1:");
        colour(184, wheel2_, bright2_, alpha2_, "brightnessSlider2:");
        auto swap = std::make_unique<kit::Button>(draw::Rect{8, 160, 100, 22}, fnd::localizedString("Swap Colours"));
        swap->setTarget(this);
        swap->setAction(kit::Selector("swapColorsButtonAction:"));
        swap_ = page_->addSubview(std::move(swap));
        auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{8, 8, 204, 148});
        auto table = std::make_unique<kit::TableView>(draw::Rect{0, 0, 188, 148});
        table->addTableColumn({"pattern", fnd::localizedString("Pattern Palette"), 188, false});
        table->setRowHeight(24);
        table->setDataSource(this);
        table->setDelegate(this);
        table_ = table.get();
        scroll->setDocumentView(std::move(table));
        page_->addSubview(std::move(scroll));
        selected_ = 0;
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

void ZDPatternColorPicker::sendPatternColorToColorPanel() {
    auto color = resultingPatternColorAtIndex(selected_);
    if (!color) return;
    telling_ = true;
    if (sink_) sink_(*color);
    else kit::ColorPanel::shared().userPickedColor(*color);
    telling_ = false;
}

void ZDPatternColorPicker::setColor(const draw::Color& color) {
    if (telling_) return;
    std::optional<draw::Color> fg, bg;
    selected_ = indexOfPattern(color, &fg, &bg);
    if (fg) setForegroundColor(*fg);
    if (selected_ != 0 && bg) setBackgroundColor(*bg);
    selectPatternIndexRowInPatternTableView();
    redisplayRows();
}

void ZDPatternColorPicker::selectRow(long row) {
    if (!table_ || row < 0 || row >= NumberOfRows) return;
    table_->selectRowIndexes({row}, false);
}

void ZDPatternColorPicker::selectPatternIndexRowInPatternTableView() {
    if (!table_) return;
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
    if (row < 0) return;
    selected_ = row;
    sendPatternColorToColorPanel();
}

void ZDPatternColorPicker::takeColorFromColorPickerWheelView(ZDColorPickerWheelView&) {
    if (!page_) return;
    redisplayRows();
    sendPatternColorToColorPanel();
}

void ZDPatternColorPicker::brightnessSlider1(kit::Object*) {
    if (!wheel1_) return;
    wheel1_->setBrightness(bright1_->doubleValue());
    takeColorFromColorPickerWheelView(*wheel1_);
}

void ZDPatternColorPicker::brightnessSlider2(kit::Object*) {
    if (!wheel2_) return;
    wheel2_->setBrightness(bright2_->doubleValue());
    takeColorFromColorPickerWheelView(*wheel2_);
}

void ZDPatternColorPicker::alphaSliderChanged(kit::Object* sender) {
    ZDColorPickerWheelView* w = sender == alpha2_ ? wheel2_ : wheel1_;
    if (w) takeColorFromColorPickerWheelView(*w);
}

void ZDPatternColorPicker::swapColorsButtonAction(kit::Object*) {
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
    picker_->provideNewView(true);
    return picker_->takePatternPickingView();
}

void ZDPatternColorPickerPage::install(bool includePencils) {
    static bool installed = false;
    if (!installed) {
        installed = true;
        kit::ColorPanel::addPickerPage(std::make_shared<ZDPatternColorPickerPage>());
    }
    kit::ColorPanel::setPickerMask(includePencils ? ~0u : 0xFF7Fu);
}
