#pragma once
// Script actions of stencils: the graphics' actions that run code when
// clicked (script actions, JavaScript plug-in actions, and file actions that
// open a program or a desktop launcher). A stencil carrying any is shown
// behind a warning until the user accepts its scripts or removes them.
//
// Acceptance is per content: the file's extended attribute
// user.com.zorvworks.ZorvDravel.AppleScriptActionsAllowed holds the SHA-256
// digests (hex, one a line) of the accepted scripts, signed for this user and
// this file as ZDScriptApproval signs it; the stencil is accepted while every
// script it carries is listed, so an edited script warns again. A value the
// program did not sign for this file (a lone 0x01 byte, an older form; bare
// digests; a copy's attribute) accepts nothing. Where the file system keeps
// no user attributes, the digests go to the script approval store, by path.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Result.h"

class Graphic;
class LinkWindowController;
class ZDPortfolio;
class ZDScriptingEnvironment;

// What the stencils need of the application's script approval store.
class ZDStencilScriptApprovalStore {
public:
    virtual ~ZDStencilScriptApprovalStore() = default;
    virtual std::vector<std::string> approvedDigestsForPath(const std::string& path) = 0;
    virtual bool setApprovedDigestsForPath(const std::string& path, const std::vector<std::string>& digests,
                                           fnd::Error* error) = 0;
    // The store in use: the one installed, else one kept in the user defaults.
    static ZDStencilScriptApprovalStore& shared();
    static void setShared(ZDStencilScriptApprovalStore* store);  // null: the default one
};

// The application's store: the script approval store's fallback, by path,
// so the stencils' digests and the documents' live in one place.
class ZDScriptApprovalStencilStore : public ZDStencilScriptApprovalStore {
public:
    static ZDScriptApprovalStencilStore& shared();
    std::vector<std::string> approvedDigestsForPath(const std::string& path) override;
    bool setApprovedDigestsForPath(const std::string& path, const std::vector<std::string>& digests,
                                   fnd::Error* error) override;
};

namespace ZDStencilScriptActions {

inline constexpr const char* AcceptanceAttribute = "user.com.zorvworks.ZorvDravel.AppleScriptActionsAllowed";

// The code of every script action of the stencil (one entry per action,
// as it runs: the script, the plug-in and action, the opened program's path).
std::vector<std::string> scriptsOfPortfolio(const ZDPortfolio& portfolio, const std::string& stencilPath);
// Sorted, each once, lower-case hex.
std::vector<std::string> digestsOfScripts(const std::vector<std::string>& scripts);
std::string sha256Hex(const std::string& text);
// The digests accepted for the file (attribute, else the store); none when unreadable.
std::vector<std::string> acceptedDigests(const std::string& path);
// Whether every digest is accepted (true for none).
bool areScriptsAccepted(const std::string& path, const std::vector<std::string>& digests);
// Records the digests as accepted (attribute, else the store).
fnd::Status acceptScripts(const std::string& path, const std::vector<std::string>& digests);
// The digests the file's attribute accepts (none when it accepts nothing),
// to put back, signed for the new file, after a save replaced it (a new file
// has no attribute).
std::optional<std::vector<std::string>> savedAcceptance(const std::string& path);
void restoreAcceptance(const std::string& path, const std::vector<std::string>& digests);
// Tests: behave as on a file system without user attributes.
void setUserAttributesUnsupportedForTesting(bool on);
// Takes every script action off the stencil's graphics; answers how many.
std::size_t removeScriptActions(ZDPortfolio& portfolio, const std::string& stencilPath);

// ---- actions clicked in a palette

// The window a palette's action acts in: the front document's window (jumps,
// layers, addresses, errors) and its scripting environment; either may be null.
struct FrontWindow {
    LinkWindowController* controller = nullptr;
    std::shared_ptr<ZDScriptingEnvironment> environment;
};
void setFrontWindowProvider(std::function<FrontWindow()> provider);

// Whether the stencil's script (an entry as scriptsOfPortfolio gives it) may
// run: script actions allowed, and accepted for the file or approved by the
// user. Accepting the stencil's warning approves its scripts here too.
bool mayRunStencilScript(const std::string& entry, const std::string& stencilPath);

// Performs the action of a locked graphic clicked in the palette of the
// stencil at stencilPath. Scripts, plug-in actions and opened programs run
// only under the script approval policy; scripts run in the front
// document's scripting environment.
void performPaletteAction(const std::shared_ptr<Graphic>& graphic, const std::string& stencilPath);

}  // namespace ZDStencilScriptActions
