/*
 * Keeps one process-wide record of text attributes behind static setters, which return early on an
 * unchanged value and otherwise store first and announce second, so observers reading the getters
 * find the new value. The font itself stays in kit::FontManager: install() swaps in a hook, and
 * setSelectedFont passes the font on through the setter that was kept, then posts.
 */
#include "gadgets.subproj/ZDFontManager.h"

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"

namespace {

struct State {
    std::optional<draw::Color> color;
    std::set<int> kerning;
    double spacing = 0;
    bool spacingMultiple = false;
    int alignment = 0;
    bool alignmentMultiple = false;
};

// Built on first use. The colour and kerning getters hand out references into this object, so a
// held reference shows later changes.
State& state() {
    static State s;
    return s;
}

void announce(const char* name) {
    fnd::NotificationCenter::defaultCenter().post(name, &kit::FontManager::shared());
}

// The font manager's setSelectedFont as it was before install().
kit::FontManager::SelectedFontSetter& keptSetSelectedFont() {
    // Doubles as the installed mark: an empty function means install() has not run or was undone.
    static kit::FontManager::SelectedFontSetter kept;
    return kept;
}

}  // namespace

void ZDFontManager::install() {
    // A second run would keep the hook itself as the replaced setter, and setSelectedFont would
    // then call itself without end.
    if (isInstalled()) return;
    keptSetSelectedFont() = kit::FontManager::replaceSetSelectedFont(
        [](kit::FontManager& manager, const std::optional<draw::Font>& font, bool isMultiple) {
            setSelectedFont(manager, font, isMultiple, false);
        });
}

void ZDFontManager::uninstall() {
    if (!isInstalled()) return;
    kit::FontManager::replaceSetSelectedFont(keptSetSelectedFont());
    // Cleared only after it was handed back; from then on isInstalled() is false and install() may
    // run again.
    keptSetSelectedFont() = nullptr;
}

bool ZDFontManager::isInstalled() { return static_cast<bool>(keptSetSelectedFont()); }

void ZDFontManager::setSelectedFont(kit::FontManager& manager, const std::optional<draw::Font>& font, bool isMultiple,
                                    bool fromInspector) {
    // Worked out before the setter runs, since afterwards the manager may already hold the new
    // values. With no font given, only going from a font to none counts; isMultiple is then
    // ignored.
    const bool changed = font ? (manager.selectedFont() != font || manager.isMultiple() != isMultiple)
                              : manager.selectedFont().has_value();
    const kit::FontManager::SelectedFontSetter setter =
        isInstalled() ? keptSetSelectedFont() : kit::FontManager::plainSetSelectedFont();
    try {
        setter(manager, font, isMultiple);
    } catch (...) {
        fnd::logLine("Error setting the font for the font panel " + (font ? font->description() : std::string("(null)")));
    }
    if (changed && !fromInspector) fnd::NotificationCenter::defaultCenter().post(ZDFontDidChangeNotification, &manager);
}

const std::optional<draw::Color>& ZDFontManager::fontColor() { return state().color; }

void ZDFontManager::setFontColor(const std::optional<draw::Color>& color) {
    State& s = state();
    // Equal has_value() on both sides makes the dereference of s.color valid once color is known
    // to be set. A similar colour is not stored either, so a slow drift is measured against the
    // last recorded colour.
    if (color.has_value() == s.color.has_value() && (!color || color->isSimilarTo(*s.color))) return;
    s.color = color;
    announce(ZDFontColorDidChangeNotification);
}

const std::set<int>& ZDFontManager::kerningStates() { return state().kerning; }

void ZDFontManager::setKerningStates(const std::set<int>& states) {
    if (states == state().kerning) return;
    state().kerning = states;
    announce(ZDKerningDidChangeNotification);
}

double ZDFontManager::interLineSpacing() { return state().spacing; }
bool ZDFontManager::isInterLineSpacingMultiple() { return state().spacingMultiple; }

void ZDFontManager::setInterLineSpacing(double spacing, bool isMultiple) {
    State& s = state();
    // The value and its multiple mark count as one state: a change of either stores both and posts
    // once.
    if (spacing == s.spacing && isMultiple == s.spacingMultiple) return;
    s.spacing = spacing;
    s.spacingMultiple = isMultiple;
    announce(ZDInterLineSpacingDidChangeNotification);
}

int ZDFontManager::alignment() { return state().alignment; }
bool ZDFontManager::isAlignmentMultiple() { return state().alignmentMultiple; }

void ZDFontManager::setAlignment(int alignment, bool isMultiple) {
    State& s = state();
    if (alignment == s.alignment && isMultiple == s.alignmentMultiple) return;
    s.alignment = alignment;
    s.alignmentMultiple = isMultiple;
    announce(ZDAlignmentDidChangeNotification);
}

void ZDFontManager::sendChangeColor(const draw::Color& color) {
    kit::Application& app = kit::Application::shared();
    kit::Responder* target = app.targetForAction("changeFontColor:");
    if (!target) return;
    // The sender lives only for this call, so the responder must read its colour during perform
    // and not keep the pointer.
    kit::ColorWell sender;
    sender.setColor(color);
    target->perform("changeFontColor:", &sender);
}

// Posts nothing, and leaves an installed hook in place because the kept setter is not part of
// State.
void ZDFontManager::reset() { state() = State{}; }
