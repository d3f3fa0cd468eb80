#pragma once
// kit::FontManager: the application's one font manager. It keeps the font
// and the text attributes that the font panel shows (the selection's, as the
// program tells it), owns the shared font panel, and turns what the user
// does in the panel into actions sent along the responder chain:
//
//  - a change of family, face or size sends changeFont: with the font
//    manager as the sender; the receiver asks convertFont for each font it
//    holds and gets it back with only the changed aspect replaced;
//  - a change of an effect (underline, strike-through, text colour, document
//    colour, shadow) sends changeAttributes: with the manager's attribute
//    converter as the sender; the receiver asks convertAttributes for each
//    run's attributes.
//
// What the panel offers comes from the first responder of the chain that
// implements FontPanelModeValidation (all modes when none does).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "kit/Responder.h"

namespace kit {

class FontPanel;

// Posted (object: the font manager) once the shared panel has been made. Until
// then the program keeps nothing of its selection in the manager, so the one
// that knows the selection brings the new panel in step.
inline constexpr const char* FontPanelDidMakeNotification = "FontPanelDidMakeNotification";

// The parts of the font panel, as a mask (the platform's values).
namespace FontPanelModeMask {
inline constexpr unsigned Face = 1u << 0;
inline constexpr unsigned Size = 1u << 1;
inline constexpr unsigned Collection = 1u << 2;
inline constexpr unsigned UnderlineEffect = 1u << 8;
inline constexpr unsigned StrikethroughEffect = 1u << 9;
inline constexpr unsigned TextColorEffect = 1u << 10;
inline constexpr unsigned DocumentColorEffect = 1u << 11;
inline constexpr unsigned ShadowEffect = 1u << 12;
inline constexpr unsigned AllEffects = 0xfff00;
inline constexpr unsigned Standard = 0xffff;
inline constexpr unsigned All = 0xffffffff;
}  // namespace FontPanelModeMask

// A responder that limits what the font panel offers while it is the first
// one of the chain to answer.
class FontPanelModeValidation {
public:
    virtual ~FontPanelModeValidation() = default;
    virtual unsigned validModesForFontPanel(FontPanel& panel) = 0;
};

// The effect the user changed last in the font panel.
struct FontEffectChange {
    enum class Kind { None, Underline, Strikethrough, TextColor, DocumentColor, Shadow };
    Kind kind = Kind::None;
    bool on = false;     // underline, strike-through, shadow: set (true) or removed
    draw::Color color;   // text and document colour
};

// The sender of changeAttributes:.
class FontAttributeConverter : public Object {
public:
    // attributes with the last effect change applied; unchanged otherwise.
    draw::TextAttributes convertAttributes(const draw::TextAttributes& attributes) const;
    const FontEffectChange& change() const { return change_; }
    void setChange(FontEffectChange change) { change_ = std::move(change); }

    // The shadow an effect change switches on.
    static draw::TextShadow defaultShadow();

private:
    FontEffectChange change_;
};

// What the user changed last in the font panel's font.
struct FontChange {
    enum class Kind { None, Family, Face, Size, Font };
    Kind kind = Kind::None;
    std::string family;          // Family; the face's family for Face
    std::string postScriptName;  // Face
    int weight = draw::FontWeightRegular;  // Face
    bool italic = false;                   // Face
    double size = 0;             // Size
    std::optional<draw::Font> font;  // Font: the whole font
};

class FontManager : public Responder {
public:
    static FontManager& shared();
    ~FontManager() override;

    // The shared panel; made on the first request with create, none before.
    FontPanel* fontPanel(bool create);
    // Makes the panel when needed, brings it in step with the chain's modes
    // and orders it front.
    void orderFrontFontPanel(Object* sender);
    bool isFontPanelVisible() const;

    // ---- what the panel shows
    const std::optional<draw::Font>& selectedFont() const { return selectedFont_; }
    bool isMultiple() const { return multiple_; }
    // Non-empty font or none (nothing selected). Runs the installed
    // implementation (see replaceSetSelectedFont), else the plain one.
    void setSelectedFont(std::optional<draw::Font> font, bool isMultiple);
    // The plain implementation: records the font and reloads the panel.
    using SelectedFontSetter = std::function<void(FontManager&, const std::optional<draw::Font>&, bool)>;
    static SelectedFontSetter plainSetSelectedFont();
    // Installs another implementation of setSelectedFont and answers the one
    // it replaces (the plain one the first time), for the new one to call.
    // An empty replacement puts the plain one back.
    static SelectedFontSetter replaceSetSelectedFont(SelectedFontSetter replacement);
    // Foreground colour, background (document) colour, shadow, underline
    // and strike-through style of the selection.
    const draw::TextAttributes& selectedAttributes() const { return attributes_; }
    bool attributesAreMultiple() const { return attributesMultiple_; }
    void setSelectedAttributes(const draw::TextAttributes& attributes, bool isMultiple);

    // ---- conversion (asked by the receiver of changeFont:)
    // font with the last change applied: the family (keeping size and
    // traits), the face (in font's family where it has it, else its nearest
    // weight and slant), the size, or the whole font.
    draw::Font convertFont(const draw::Font& font) const;
    const FontChange& lastChange() const { return change_; }
    FontAttributeConverter& attributeConverter() { return converter_; }

    // ---- sending (the panel calls these when the user changes something)
    void modifyFontFamily(const std::string& family);
    void modifyFontFace(const draw::FontMember& face, const std::string& family);
    void modifyFontSize(double size);
    // A whole font chosen at once (as when a font is set from outside).
    void modifyFont(const draw::Font& font);
    void modifyEffect(FontEffectChange change);

    // The action and target of font changes (changeFont:, the responder
    // chain when the target is none).
    Selector action() const { return action_; }
    void setAction(Selector action) { action_ = action; }
    Responder* target() const { return target_; }
    void setTarget(Responder* target) { target_ = target; }  // non-owning

    // The modes the chain asks for now: the first responder of the chain
    // that implements FontPanelModeValidation, else Standard.
    unsigned validModesFromResponderChain();
    // The panel's modes are brought in step again (the program calls this
    // when the key or main window changes).
    void updatePanelModes();

    // Tests: forgets the panel, the selection and the last change.
    void resetForTesting();

private:
    FontManager();
    bool send(Selector action, Object* sender);

    std::unique_ptr<FontPanel> panel_;
    std::optional<draw::Font> selectedFont_;
    bool multiple_ = false;
    draw::TextAttributes attributes_;
    bool attributesMultiple_ = false;
    FontChange change_;
    FontAttributeConverter converter_;
    Selector action_{"changeFont:"};
    Responder* target_ = nullptr;
};

}  // namespace kit
