// The folder import plug-in: registers the folder filter, gives it the
// desktop's file icons and its options panel (the most files and levels
// drawn).

#include <memory>

#include "DravelDocument/GraphDocument.h"
#include "FolderReader/ZDFolderFilter.h"
#include "foundation/ClassRegistry.h"
#include "kit/Alert.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Workspace.h"

namespace {

// The alert owns the two fields through its accessory view, so these plain pointers are good only
// as long as the alert lives.
struct OptionsPanel {
    std::unique_ptr<kit::Alert> alert;
    kit::TextField* files = nullptr;
    kit::TextField* depth = nullptr;
};

// One slot serves the whole program; null means that no panel is loaded.
std::unique_ptr<OptionsPanel>& panel() {
    static std::unique_ptr<OptionsPanel> p;
    return p;
}

// The panel is built in a local and stored only when complete, replacing one left from an earlier
// call.
bool loadPanel(ZDFolderFilter&) {
    auto p = std::make_unique<OptionsPanel>();
    p->alert = std::make_unique<kit::Alert>();
    p->alert->setAlertStyle(kit::AlertStyle::Informational);
    p->alert->setMessageText("Draw the folder as a tree");
    p->alert->setInformativeText("Each file and folder becomes an icon, linked to it. Large folders are drawn "
                                 "up to the limits below.");
    p->alert->addButtonWithTitle("Import");
    p->alert->addButtonWithTitle("Cancel");
    auto fields = std::make_unique<kit::View>(draw::Rect{0, 0, 320, 60});
    fields->addSubview(kit::TextField::labelWithString({0, 34, 200, 22}, "Most files and folders:"));
    fields->addSubview(kit::TextField::labelWithString({0, 4, 200, 22}, "Most levels:"));
    auto files = std::make_unique<kit::TextField>(draw::Rect{210, 34, 100, 24});
    auto depth = std::make_unique<kit::TextField>(draw::Rect{210, 4, 100, 24});
    // The fields show the defaults (updateUI's part).
    files->setIntValue(static_cast<int>(ZDFolderFilter::maximumFileCount()));
    depth->setIntValue(static_cast<int>(ZDFolderFilter::maximumFileDepth()));
    p->files = fields->addSubview(std::move(files));
    p->depth = fields->addSubview(std::move(depth));
    // Only ownership moves here, not the views themselves, so the field pointers taken above stay
    // valid.
    p->alert->setAccessoryView(std::move(fields));
    panel() = std::move(p);
    return true;
}

// Needs a loadPanel before each run; with no panel it returns false, the same answer as Cancel.
bool runPanel(ZDFolderFilter&) {
    auto& p = panel();
    if (!p) return false;
    // Import is the first button because loadPanel adds it first; adding Cancel before it would
    // turn the answers round.
    bool goOn = p->alert->runModal() == kit::AlertFirstButtonReturn;
    if (goOn) {
        // The fields' limits, stored as the defaults.
        ZDFolderFilter::maxFileTextFieldAction(p->files->intValue());
        ZDFolderFilter::maxDepthTextFieldAction(p->depth->intValue());
    }
    // This destroys the fields as well, so it has to come after their values are read.
    p.reset();
    return goOn;
}

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    // The hooks are filled by position. loadPanel and runPanel have the same signature, so the
    // compiler would not notice if they changed places.
    ZDFolderFilter::hooks() = {[](const std::string& path) { return kit::Workspace::iconForFile(path, 64); }, loadPanel,
                               runPanel, [](GraphDocument& d) { return d.portfolio(); }};
    registry.add<ZDFolderFilter, ZDImportFilter>("ZDFolderFilter");
}
