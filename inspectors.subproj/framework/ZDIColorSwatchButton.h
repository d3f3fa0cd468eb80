#pragma once
// ZDIColorSwatchButton: one swatch of the user's quick-colour palette. Its
// colour lives in the user defaults under "ZDIColorSwatchButton:" + its name,
// so every swatch of the same name, in every window, shows the same colour.
// A dropped colour, copied style or dragged graphics changes it; the context
// menu undoes, redoes and restores defaults. Palette changes go to one undo
// manager of the swatches, apart from the documents' undo managers.

#include <memory>
#include <optional>
#include <string>

#include "draw/Color.h"
#include "foundation/ObserverToken.h"
#include "foundation/Value.h"
#include "kit/Button.h"

namespace fnd {
class UndoManager;
}
namespace kit {
class Menu;
class Pasteboard;
}  // namespace kit
class ZFPreference;

inline constexpr const char* ColorSwatchKeyPrefix = "ZDIColorSwatchButton:";

class ZDIColorSwatchButton : public kit::Button {
public:
    explicit ZDIColorSwatchButton(const draw::Rect& frame = {});
    ~ZDIColorSwatchButton() override;

    // The built-in colour of a swatch name (clear for names outside the table).
    static draw::Color defaultColorForSwatchName(const std::string& name);
    // The colour a pasteboard offers a swatch: a copied style's fill, the
    // first dragged graphic's fill, or exactly one colour; none when the
    // pasteboard holds nothing of these or a malformed style list.
    static std::optional<draw::Color> colorFromPasteboard(kit::Pasteboard& pasteboard);
    // The fill colour of a style dictionary's list (white without a fill);
    // none when the list or its fill entry is malformed.
    static std::optional<draw::Color> colorFromStyleDictionary(const fnd::Value& style);
    // The undo manager shared by all swatches.
    static fnd::UndoManager& swatchUndoManager();

    const std::optional<std::string>& preferenceName() const { return name_; }
    void setPreferenceName(std::optional<std::string> name);
    const std::shared_ptr<ZFPreference>& preference() const { return preference_; }

    draw::Color color() const { return color_ ? *color_ : defaultColor_; }
    void setColor(const std::optional<draw::Color>& color);
    const std::optional<draw::Color>& dragColor() const { return dragColor_; }

    // Pastes the pasteboard's colour (as a drop would); false when it has none.
    bool pasteColorFromPasteboard(kit::Pasteboard& pasteboard);
    // Edit > Paste while the swatch has keyboard focus: the general pasteboard's colour.
    void paste(kit::Object* sender);

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Named by its colour ("Colour #3366FF"), unless its owner named it.
    std::string accessibilityLabel() const override;
    // The swatch rectangle's corner radius for a view of that width.
    static double cornerRadiusForWidth(double width);

    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;
    kit::Menu* menuForEvent(const kit::Event& e) override;

    void restoreDefaultColorWithSender(kit::Object* sender);
    void restoreAllDefaultColorsWithSender(kit::Object* sender);
    void undoSwatch(kit::Object* sender);
    void redoSwatch(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

    // The palette: every stored non-default swatch value, and a restore of
    // all swatches to given values (others to their defaults), undoable.
    class SwatchPaletteManager {
    public:
        static SwatchPaletteManager& sharedManager();
        fnd::Dictionary currentSwatchValues() const;
        void restoreSwatchValues(const fnd::Dictionary& values);
    };

private:
    void updateColorFromPreference();
    void setPreferenceValue(const fnd::Value& value);
    void stopObservingPreference();

    std::optional<std::string> name_;
    draw::Color defaultColor_;
    std::optional<draw::Color> color_;
    std::shared_ptr<ZFPreference> preference_;
    fnd::ObserverToken preferenceObserver_;
    std::optional<draw::Color> dragColor_;
    std::shared_ptr<kit::Menu> menu_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
