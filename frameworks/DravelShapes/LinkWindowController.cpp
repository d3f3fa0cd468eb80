/*
 * Dispatches a clicked graphic's link to one controller callback chosen by link type. Relative web
 * addresses and file references are both resolved against the folder cut from the controller's
 * base URL. Empty addresses, empty paths and null jump or layer parts are skipped without an
 * error.
 */
#include "DravelShapes/LinkWindowController.h"

#include <cctype>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Link.h"

namespace {

bool hasScheme(const std::string& url) {
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (char c : url) {
        // A colon counts only if no other character ended the scan first: "mailto:x" has a scheme,
        // while "docs/a:b" stops at the slash and stays relative.
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// The folder of a document's file given as a path or a file URL.
std::string folderOf(std::string base) {
    if (base.rfind("file://", 0) == 0) base = base.substr(7);
    auto slash = base.rfind('/');
    return slash == std::string::npos ? std::string() : base.substr(0, slash);
}

}  // namespace

std::string ZDResolveLinkURL(const std::string& url, const std::string& baseURL) {
    if (url.empty() || hasScheme(url) || url[0] == '/') return url;
    const std::string folder = folderOf(baseURL);
    return folder.empty() ? url : folder + "/" + url;
}

void ZDPerformLink(const Link& link, Graphic* graphic, LinkWindowController& controller) {
    controller.setActivatedLinkGraphic(graphic);
    switch (link.linkType()) {
        case Link::URLLink:
            if (!link.url().empty()) controller.openLinkURL(ZDResolveLinkURL(link.url(), controller.linkBaseURL()));
            break;
        case Link::ScriptLink:
        case Link::ScriptSourceLink: {
            const std::string& source = link.linkType() == Link::ScriptLink ? link.script() : link.scriptSource();
            // A returned value means failure, so success shows nothing.
            if (auto failure = controller.runLinkScript(source)) controller.displayError(*failure);
            break;
        }
        case Link::JumpLink:
            if (link.documentJump()) controller.performJump(*link.documentJump());
            break;
        case Link::FileLink: {
            const std::string path = link.fileReference().resolvedPathRelativeTo(folderOf(controller.linkBaseURL()));
            if (!path.empty()) controller.openLinkFile(path);
            break;
        }
        case Link::LayersLink:
            if (link.layersActionLink()) {
                // Entries name layers by string, so they are bound to the clicked graphic's canvas
                // before the controller acts on them.
                if (graphic && graphic->model()) link.layersActionLink()->bindLayersInModel(graphic->model());
                controller.performHideShowLayers(*link.layersActionLink());
            }
            break;
        case Link::PluginLink:
            controller.invokeJavascriptAction(link.javascriptAction(), link.javascriptPluginReference());
            break;
        default: break;
    }
    // Cases leave with break, not return, so that this reset is reached.
    controller.setActivatedLinkGraphic(nullptr);
}
