/*
 * Keeps one process-wide State behind static getters and setters. A setter compares with the
 * recorded value, stores, then posts, so an observer already reads the new value and an unchanged
 * one posts nothing. sendChangeColor stands apart: it records nothing and hands the colour to a
 * responder.
 */
#include "gadgets.subproj/ZDFontManager.h"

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

State& state() {
    // Built at the first call, so use during static initialisation elsewhere finds it ready.
    static State s;
    return s;
}

void announce(const char* name) {
    fnd::NotificationCenter::defaultCenter().post(name, &kit::FontManager::shared());
}

}  // namespace

const std::optional<draw::Color>& ZDFontManager::fontColor() { return state().color; }

void ZDFontManager::setFontColor(const std::optional<draw::Color>& color) {
    State& s = state();
    // The stored colour is dereferenced just when both sides hold one; a change between none and
    // some is always announced.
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
    // The action gets its colour through a sender, so a temporary well carries it. It dies when
    // this function returns: a handler must not keep the pointer.
    kit::ColorWell sender;
    sender.setColor(color);
    target->perform("changeFontColor:", &sender);
}

// Nothing is posted, so observers keep showing what they last read.
void ZDFontManager::reset() { state() = State{}; }
