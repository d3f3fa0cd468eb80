#pragma once
// ZDStencilRecents: the Recents stencil, an ordinary stencil in the user's
// stencil folder that collects the shapes last dragged from the browser onto
// a canvas. The first update copies the application's template there. New
// shapes go to the front of the canvas's first layer, at most RecentsLimit
// per update; shapes similar to ones already there are skipped; once the
// stencil holds RecentsLimit shapes, as many of the oldest (from the back)
// go as new ones come. The canvas's automatic layout arranges them before
// the stencil is saved. Failures are logged only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Graphic;
class ZDModel;
namespace kit {
class Pasteboard;
}

class ZDStencilRecents {
public:
    static constexpr std::size_t RecentsLimit = 12;

    // Adds the pasteboard's graphics to the Recents stencil and saves it;
    // answers whether the file changed.
    bool updateWithGraphicsOnPasteboard(kit::Pasteboard& pasteboard);
    // The rules on a canvas (the candidates on no layer): answers how many were added.
    static std::size_t addGraphics(ZDModel& canvas, std::vector<std::shared_ptr<Graphic>> candidates);
    // The application's template of a new Recents stencil.
    static std::string templatePath();
    // Where the Recents stencil is (or goes on first use).
    static std::string recentsPath();
    // Called after each save (the browser reloads the stencil it shows).
    void setDidSaveHandler(std::function<void(const std::string& path)> fn) { saved_ = std::move(fn); }

private:
    std::function<void(const std::string&)> saved_;
};
