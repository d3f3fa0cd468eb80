#pragma once
// ZDTouchBarStrip: the strip of buttons under a document window's toolbar.
// The window controller places it at the top of the window's content and
// tells it what the bar it shows follows; the canvas commands make it (the
// application installs the maker at start-up).

#include <functional>
#include <memory>

#include "kit/View.h"

class DravelWindowController;
namespace kit {
struct Event;
}

class ZDTouchBarStrip : public kit::View {
public:
    using kit::View::View;
    static constexpr double Height = 34;

    // After each reload of the window's inspectors and sidebars.
    virtual void windowSelectionDidChange() {}
    // The canvas area entered or left presentation mode.
    virtual void presentationModeDidChange() {}
    // A change of the modifier keys anywhere in the window.
    virtual void modifierFlagsChanged(const kit::Event&) {}
    // View > Show / Hide Touch Bar and View > Customize Touch Bar…
    virtual bool isStripShown() const { return !isHidden(); }
    virtual void toggleStripShown() {}
    virtual void customizeStrip() {}

    using Maker = std::function<std::unique_ptr<ZDTouchBarStrip>(DravelWindowController& controller)>;
    static void setMaker(Maker maker);
    static const Maker& maker();
    // The strip of the controller's window (none without a maker).
    static ZDTouchBarStrip* of(DravelWindowController& controller);
};
