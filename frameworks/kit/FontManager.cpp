/*
 * Holds the selection that the font panel shows together with the last change made in it, and lets
 * the receivers of an action work out their own results from that change. A modify call records
 * the change, applies it to the manager's own copy of the selection, then sends an action. While
 * handling the action, the receiver calls back into convertFont or convertAttributes, which read
 * the recorded change, so recording has to come before sending. News of the selection travels the
 * other way, through setSelectedFont and setSelectedAttributes, which store it and reload the
 * panel if there is one.
 */
#include "kit/FontManager.h"

#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/FontPanel.h"

namespace kit {

// ---- attribute converter -------------------------------------------------------------------

draw::TextShadow FontAttributeConverter::defaultShadow() {
    draw::TextShadow s;
    s.offset = {2, -2};
    s.blurRadius = 2;
    s.color = draw::Color::blackColor().withAlpha(1.0 / 3.0);
    return s;
}

// Works on a copy and touches only the field that belongs to the last change, so a run's other
// attributes survive. Switching an effect off empties its optional instead of storing a "none"
// style.
draw::TextAttributes FontAttributeConverter::convertAttributes(const draw::TextAttributes& attributes) const {
    draw::TextAttributes a = attributes;
    using K = FontEffectChange::Kind;
    switch (change_.kind) {
    case K::Underline:
        if (change_.on) a.underlineStyle = draw::UnderlineStyle::Single;
        else a.underlineStyle.reset();
        break;
    case K::Strikethrough:
        if (change_.on) a.strikethroughStyle = draw::UnderlineStyle::Single;
        else a.strikethroughStyle.reset();
        break;
    case K::TextColor: a.foregroundColor = change_.color; break;
    case K::DocumentColor: a.backgroundColor = change_.color; break;
    case K::Shadow:
        if (change_.on) a.shadow = defaultShadow();
        else a.shadow.reset();
        break;
    case K::None: break;
    }
    return a;
}

// ---- font manager ---------------------------------------------------------------------------

FontManager::FontManager() = default;
FontManager::~FontManager() = default;

FontManager& FontManager::shared() {
    static FontManager* manager = new FontManager();  // lives for the process, like the panel's windows
    return *manager;
}

FontPanel* FontManager::fontPanel(bool create) {
    if (!panel_ && create) {
        panel_ = std::make_unique<FontPanel>(*this);
        // panel_ is already set here, which matters: finding the modes can call fontPanel(true)
        // again, and that inner call must get this panel instead of starting another.
        panel_->setMode(validModesFromResponderChain());
        panel_->reloadFromManager();
        // Posted last, so an observer that answers by setting the selection reaches a panel that
        // exists and gets reloaded.
        fnd::NotificationCenter::defaultCenter().post(FontPanelDidMakeNotification, this);
    }
    return panel_.get();
}

void FontManager::orderFrontFontPanel(Object*) {
    FontPanel* panel = fontPanel(true);
    panel->setMode(validModesFromResponderChain());
    panel->reloadFromManager();
    panel->orderFrontPanel();
}

bool FontManager::isFontPanelVisible() const { return panel_ && panel_->isVisible(); }

namespace {
// An empty setter stands for the plain implementation; both users of this slot test for that.
FontManager::SelectedFontSetter& installedSetSelectedFont() {
    static FontManager::SelectedFontSetter setter;
    return setter;
}
}  // namespace

FontManager::SelectedFontSetter FontManager::plainSetSelectedFont() {
    return [](FontManager& manager, const std::optional<draw::Font>& font, bool isMultiple) {
        manager.selectedFont_ = font;
        manager.multiple_ = isMultiple;
        if (manager.panel_) manager.panel_->reloadFromManager();
    };
}

FontManager::SelectedFontSetter FontManager::replaceSetSelectedFont(SelectedFontSetter replacement) {
    // Never empty, so a replacement can call what it gets back without testing it.
    SelectedFontSetter previous = installedSetSelectedFont() ? installedSetSelectedFont() : plainSetSelectedFont();
    installedSetSelectedFont() = std::move(replacement);
    return previous;
}

void FontManager::setSelectedFont(std::optional<draw::Font> font, bool isMultiple) {
    // A copy: the implementation may replace itself while it runs.
    const SelectedFontSetter setter = installedSetSelectedFont() ? installedSetSelectedFont() : plainSetSelectedFont();
    setter(*this, font, isMultiple);
}

void FontManager::setSelectedAttributes(const draw::TextAttributes& attributes, bool isMultiple) {
    attributes_ = attributes;
    attributesMultiple_ = isMultiple;
    if (panel_) panel_->reloadFromManager();
}

// Depends on the last change alone. After modifyFontSize(14), fonts of 10 and 12 points both come
// back at 14, each otherwise as it was.
draw::Font FontManager::convertFont(const draw::Font& font) const {
    switch (change_.kind) {
    case FontChange::Kind::Family: return font.withFamilyName(change_.family);
    case FontChange::Kind::Face:
        // The face itself in its own family; elsewhere the same weight and slant.
        if (font.familyName() == change_.family || font.resolvedFamily() == change_.family)
            return font.withFace(change_.postScriptName).withSize(font.pointSize());
        return font.withWeight(change_.weight).withItalic(change_.italic);
    case FontChange::Kind::Size: return font.withSize(change_.size);
    case FontChange::Kind::Font: return change_.font ? *change_.font : font;
    case FontChange::Kind::None: break;
    }
    return font;
}

bool FontManager::send(Selector action, Object* sender) {
    return Application::shared().sendAction(action, target_, sender);
}

void FontManager::modifyFontFamily(const std::string& family) {
    if (family.empty()) return;
    // Starting from a blank change keeps values of an earlier kind from lingering beside the new
    // one.
    change_ = {};
    change_.kind = FontChange::Kind::Family;
    change_.family = family;
    if (selectedFont_) selectedFont_ = convertFont(*selectedFont_);
    send(action_, this);
}

void FontManager::modifyFontFace(const draw::FontMember& face, const std::string& family) {
    change_ = {};
    change_.kind = FontChange::Kind::Face;
    change_.family = family;
    change_.postScriptName = face.postScriptName;
    // Weight and slant are kept for fonts of other families, where convertFont cannot use the
    // PostScript name.
    change_.weight = face.weight;
    change_.italic = face.italic;
    if (selectedFont_) selectedFont_ = convertFont(*selectedFont_);
    send(action_, this);
}

void FontManager::modifyFontSize(double size) {
    // Written as a negation so that NaN is turned away along with zero and negative sizes.
    if (!(size > 0)) return;
    change_ = {};
    change_.kind = FontChange::Kind::Size;
    change_.size = size;
    if (selectedFont_) selectedFont_ = convertFont(*selectedFont_);
    send(action_, this);
}

void FontManager::modifyFont(const draw::Font& font) {
    change_ = {};
    change_.kind = FontChange::Kind::Font;
    change_.font = font;
    // Set directly, even when nothing was selected; the other font changes only convert a
    // selection that exists.
    selectedFont_ = font;
    multiple_ = false;
    send(action_, this);
}

void FontManager::modifyEffect(FontEffectChange change) {
    converter_.setChange(std::move(change));
    attributes_ = converter_.convertAttributes(attributes_);
    // Uses a fixed action, so setAction has no influence on effects, though target_ still applies.
    send(Selector("changeAttributes:"), &converter_);
}

unsigned FontManager::validModesFromResponderChain() {
    // The first responder that implements the validation decides alone. Asking it makes the panel
    // if there is none yet, since it takes a reference.
    for (Responder* r : Application::shared().responderChainForAction())
        if (auto* v = dynamic_cast<FontPanelModeValidation*>(r)) return v->validModesForFontPanel(*fontPanel(true));
    return FontPanelModeMask::Standard;
}

void FontManager::updatePanelModes() {
    // Without this test, a mere change of window could create the panel.
    if (panel_) panel_->setMode(validModesFromResponderChain());
}

void FontManager::resetForTesting() {
    // Taken off the screen before it is destroyed. An installed setSelectedFont implementation
    // stays in place through the reset.
    if (panel_) panel_->orderOut(nullptr);
    panel_.reset();
    selectedFont_.reset();
    multiple_ = false;
    attributes_ = {};
    attributesMultiple_ = false;
    change_ = {};
    converter_.setChange({});
    action_ = Selector("changeFont:");
    target_ = nullptr;
}

}  // namespace kit
