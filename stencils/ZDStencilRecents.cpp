#include "stencils/ZDStencilRecents.h"

#include <filesystem>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilResources.h"

namespace fs = std::filesystem;

std::string ZDStencilRecents::templatePath() {
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle) return {};
    const fs::path p = fs::path(bundle->resourcePath()) / "Recents.dvstencil";
    std::error_code ec;
    return fs::exists(p, ec) ? p.string() : std::string();
}

// Asks the listed stencils first, so a Recents file in another known folder is used where it is;
// otherwise names the place in the user's folder, whether or not a file exists there.
std::string ZDStencilRecents::recentsPath() {
    const std::string name = ZDStencilNavigationController::recentsFileName();
    const std::string known = ZDStencilResources::shared().stencilURLWithFilename(name);
    if (!known.empty()) return known;
    return (fs::path(ZDStencilResources::shared().userStencilsFolder()) / name).string();
}

std::size_t ZDStencilRecents::addGraphics(ZDModel& canvas, std::vector<std::shared_ptr<Graphic>> candidates) {
    const std::vector<std::shared_ptr<Graphic>> existing = canvas.graphics();
    std::vector<std::shared_ptr<Graphic>> fresh;
    // Alike means the same kind, shape, styles, name, notes and text: the
    // styles alone would take every plain box for the same shape.
    for (const auto& c : candidates) {
        bool similar = false;
        for (const auto& e : existing)
            if (c->isSimilarToGraphic(*e, false)) {
                similar = true;
                break;
            }
        // Two alike in one drop count once too.
        for (const auto& f : fresh)
            if (!similar && c->isSimilarToGraphic(*f, false)) similar = true;
        if (!similar) fresh.push_back(c);
    }
    if (fresh.empty()) return 0;
    if (fresh.size() > RecentsLimit) fresh.resize(RecentsLimit);
    const auto layers = canvas.layers();
    if (layers.empty()) return 0;
    // Trimming drops the oldest: those at the end of the canvas's list (the
    // back), as many as come (all of them when more come than it holds).
    if (existing.size() >= RecentsLimit) {
        std::vector<Graphic*> old;
        for (auto it = existing.rbegin(); it != existing.rend() && old.size() < fresh.size(); ++it) old.push_back(it->get());
        canvas.removeGraphics(old, nullptr);
    }
    // The new ones at the front of the first layer, the first frontmost.
    layers.front()->addGraphics(fresh, nullptr);
    return fresh.size();
}

bool ZDStencilRecents::updateWithGraphicsOnPasteboard(kit::Pasteboard& pasteboard) {
    if (pasteboard.availableTypeFromArray({GraphicsPasteboardType}).empty()) return false;
    std::string path = ZDStencilResources::shared().stencilURLWithFilename(ZDStencilNavigationController::recentsFileName());
    std::error_code ec;
    if (path.empty()) {
        const std::string source = templatePath();
        if (source.empty()) {
            fnd::logLine("Error loading the Recents stencil: could not find Recents.dvstencil in the app bundle");
            return false;
        }
        const fs::path dest = recentsPath();
        fs::create_directories(dest.parent_path(), ec);
        if (!fs::copy_file(source, dest, fs::copy_options::overwrite_existing, ec)) {
            fnd::logLine("Error saving default Recents stencil to container " + dest.string() + ": " + ec.message());
            return false;
        }
        path = dest.string();
        ZDStencilResources::shared().updateFolders();
    }
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (fnd::Status s = readPortfolio(*portfolio, path); !s.ok()) {
        fnd::logLine("Error loading the Recents stencil: " + s.error().localizedDescription);
        return false;
    }
    if (portfolio->models().empty()) {
        fnd::logLine("Error loading the Recents stencil: it has no canvas");
        return false;
    }
    ZDModel& canvas = *portfolio->models().front();
    auto helper = PasteboardHelper::pasteboardHelper();
    helper->setPlacesGraphics(false);
    helper->unloadFromPasteboard(pasteboard, &canvas, false, false);
    if (addGraphics(canvas, helper->graphics()) == 0) return false;
    // The canvas's automatic layout arranges them, then the stencil is saved
    // (laid out here and now: nothing shows this copy of the stencil).
    LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
    path = ZDStencilResources::shared().stencilURLWithFilename(ZDStencilNavigationController::recentsFileName());
    if (path.empty()) {
        fnd::logLine("Error saving Recents document: the Recents stencil is no longer in a stencil folder");
        return false;
    }
    NativeWriteOptions options;
    if (fs::is_directory(path, ec)) options.preferredFileType = NativeFileTypePackage;
    if (fnd::Status s = writePortfolio(*portfolio, path, options); !s.ok()) {
        fnd::logLine("Error saving Recents document " + path + ": " + s.error().localizedDescription);
        return false;
    }
    if (saved_) saved_(path);
    return true;
}
