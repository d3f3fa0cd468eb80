#pragma once
// ZDPatternColorPicker: the palette of two-colour patterns. Row 0 is the
// plain foreground colour; rows 1 to 23 are eight-by-eight patterns in the
// foreground and background colours (pattern colours that cairo tiles).
// The picker also recognises a pattern colour it made and finds its row and
// colours again. The page shows a wheel, a brightness and an alpha slider
// for each colour, a swap button and the rows; a picked row goes to the
// shared colour panel, which hands it on to the colour well or the canvas.

#include <functional>
#include <memory>
#include <optional>

#include "draw/Color.h"
#include "draw/Image.h"
#include "inspectors.subproj/controls/ZDColorPickerWheelView.h"
#include "kit/ColorPanel.h"
#include "kit/Responder.h"
#include "kit/TableView.h"

namespace kit {
class Button;
class Slider;
}

class ZDPatternColorPicker : public kit::Responder,
                             public ZDColorPickerWheelViewTarget,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate {
public:
    static constexpr int CurrentMode = 127;
    static constexpr int NumberOfRows = 24;
    static constexpr long NotInPalette = -1;

    ZDPatternColorPicker();
    ~ZDPatternColorPicker() override;

    // ---- the palette
    // The colour of a row (none below 0; row 0 the foreground itself).
    static std::optional<draw::Color> patternColorAtIndex(long index, const draw::Color& foreground,
                                                          const draw::Color& background);
    // The row of a colour (0 for a plain or one-colour one, -1 for a pattern
    // that is none of the palette's), with the colours it is made of.
    static long indexOfPattern(const draw::Color& color, std::optional<draw::Color>* foreground,
                               std::optional<draw::Color>* background);
    static bool isPatternSimilarToPattern(const draw::Image& a, const draw::Image& b);
    // The template of row i (1 to 23): 8 by 8 pixels, alpha 0 where the foreground goes.
    static std::shared_ptr<const draw::Image> templateImage(long row);

    // ---- the page
    kit::View* provideNewView(bool initialRequest);
    kit::View* patternPickingView() const { return page_; }
    // Hands the page's view over to whoever shows it (the colour panel).
    std::unique_ptr<kit::View> takePatternPickingView() { return std::move(ownedPage_); }
    // The colour the panel shows (ignored while the picker itself sets it).
    void setColor(const draw::Color& color);
    long selectedPatternIndex() const { return selected_; }
    draw::Color foregroundColor() const;
    draw::Color backgroundColor() const;
    void setForegroundColor(const draw::Color& c);
    void setBackgroundColor(const draw::Color& c);
    std::optional<draw::Color> resultingPatternColorAtIndex(long index) const;
    void selectRow(long row);
    void swapColorsButtonAction(kit::Object* sender);
    ZDColorPickerWheelView* wheel(int i) const { return i == 1 ? wheel1_ : wheel2_; }
    kit::Slider* brightnessSlider(int i) const { return i == 1 ? bright1_ : bright2_; }
    kit::Slider* alphaSlider(int i) const { return i == 1 ? alpha1_ : alpha2_; }
    kit::TableView* patternTableView() const { return table_; }

    // Where picked colours go: the shared colour panel unless set (tests).
    void setColorSink(std::function<void(const draw::Color&)> sink) { sink_ = std::move(sink); }

    const kit::ActionTable& actionTable() const override;
    void takeColorFromColorPickerWheelView(ZDColorPickerWheelView& wheel) override;
    long numberOfRowsInTableView(kit::TableView&) override { return NumberOfRows; }
    std::unique_ptr<kit::View> viewForTableColumn(kit::TableView& table, const kit::TableColumn* column, long row) override;
    void selectionDidChange(kit::TableView& table) override;

    void brightnessSlider1(kit::Object*);
    void brightnessSlider2(kit::Object*);
    void alphaSliderChanged(kit::Object*);

private:
    void sendPatternColorToColorPanel();
    void selectPatternIndexRowInPatternTableView();
    void redisplayRows();

    std::unique_ptr<kit::View> ownedPage_;
    kit::View* page_ = nullptr;
    ZDColorPickerWheelView *wheel1_ = nullptr, *wheel2_ = nullptr;
    kit::Slider *bright1_ = nullptr, *bright2_ = nullptr, *alpha1_ = nullptr, *alpha2_ = nullptr;
    kit::Button* swap_ = nullptr;
    kit::TableView* table_ = nullptr;
    long selected_ = 0;
    bool telling_ = false;
    bool selecting_ = false;
    std::function<void(const draw::Color&)> sink_;
};

// The picker as a page of the shared colour panel: mode 127, "Pattern
// Palette", with opacity sliders of its own (the panel's is hidden meanwhile).
class ZDPatternColorPickerPage : public kit::ColorPickerPage {
public:
    ZDPatternColorPickerPage();
    int currentMode() const override { return ZDPatternColorPicker::CurrentMode; }
    std::string buttonToolTip() const override;
    unsigned pickerMaskBit() const override { return PickerMaskBit; }
    std::unique_ptr<kit::View> makeView() override;
    void setColor(const draw::Color& color) override { picker_->setColor(color); }
    bool showsPanelOpacity() const override { return false; }
    // The picker's least content height: the two colours and two rows.
    double minimumViewHeight() const override { return 230; }
    ZDPatternColorPicker& picker() { return *picker_; }

    // The mask bit of the pattern page; the crayon page's bit (0x80) is the one
    // the pencils preference takes away.
    static constexpr unsigned PickerMaskBit = 1u << 8;
    static constexpr unsigned CrayonMaskBit = 1u << 7;
    // Adds the page to the colour panel once, with the page mask that
    // "ColorPaletteShouldIncludePencils" asks for.
    static void install(bool includePencils);

private:
    std::unique_ptr<ZDPatternColorPicker> picker_;
};
