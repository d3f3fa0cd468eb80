#pragma once
// LinkWindowController: what a graphic's action asks of the window it runs in.
// ZDPerformLink runs an action: it names the graphic whose action runs, does
// what the action says through these callbacks, and then clears the graphic
// again. The document window implements them.

#include <optional>
#include <string>

#include "foundation/Value.h"

class DocumentJump;
class Graphic;
class LayersActionLink;
class Link;

// Key of the message in a script's error information.
inline constexpr const char* ScriptErrorMessageKey = "ScriptErrorMessage";

class LinkWindowController {
public:
    virtual ~LinkWindowController() = default;
    // The graphic whose action runs (none once it finished).
    virtual void setActivatedLinkGraphic(Graphic* graphic) = 0;
    virtual void performJump(const DocumentJump& jump) = 0;
    virtual void performHideShowLayers(const LayersActionLink& layers) = 0;
    // Shows the error information of a failed script.
    virtual void displayError(const fnd::Dictionary& errorInfo) = 0;
    virtual void invokeJavascriptAction(const std::string& action, const std::string& plugIn) = 0;
    // Runs the script of an action; the error information of a failure, or none.
    virtual std::optional<fnd::Dictionary> runLinkScript(const std::string& source) = 0;
    virtual void openLinkURL(const std::string& url) = 0;
    virtual void openLinkFile(const std::string& path) = 0;
    // The document's file, against which relative links resolve ("" when unsaved).
    virtual std::string linkBaseURL() const = 0;
};

// Runs link as the action of graphic (which may be none) in controller.
void ZDPerformLink(const Link& link, Graphic* graphic, LinkWindowController& controller);
// The URL a link's address opens: addresses with a scheme stand as they are;
// others are taken relative to the folder of the document's file.
std::string ZDResolveLinkURL(const std::string& url, const std::string& baseURL);
