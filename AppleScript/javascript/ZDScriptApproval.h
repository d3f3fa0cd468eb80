#pragma once
// ZDScriptApproval: whether a script may run. Scripts from documents,
// stencils and addresses run only once the user approved them in a prompt
// that shows the script and where it comes from (Cancel is the default
// button); console entries, installed plug-ins and scripts the user typed in
// the action inspector run unasked.
//
// Approval is per content (the SHA-256 digest of the script's text): an
// edited script asks again. "Always for This Document" keeps the digest in
// the document file's extended attribute
// user.com.zorvworks.ZorvDravel.AppleScriptActionsAllowed, signed with this
// user's key (ScriptApprovalKey, 0600, in the user's data folder) for that
// very file (its device and inode): a value anyone else wrote, or one that a
// copy of the file carries, approves nothing, so such a script asks again.
// A move keeps the approval. Where the file system keeps no user attributes,
// the digests go to a store keyed by the file's path in the user's data
// folder (ScriptApprovals.plist, 0600). "Run Once" approves it for the
// session only; so does every approval of an untitled document.
//
// Script actions of graphics (documents and stencils) run only while the
// user allowed them in the General preferences (off by default): while off,
// they neither run nor ask.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"

enum class ZDScriptOrigin {
    Console,          // the JavaScript console
    PlugIn,           // an installed plug-in
    ActionInspector,  // typed by the user in the action inspector
    Document,         // a graphic's action in a document
    Stencil,          // a stencil's graphic
    URL,              // a zorvdravel: address or a script file
};

class ZDScriptApproval {
public:
    enum class Answer { Cancel, RunOnce, AlwaysForDocument };
    // What the prompt asks: the script, a description of its source (the
    // document's name or path, the stencil, the address).
    using Prompt = std::function<Answer(const std::string& script, const std::string& source)>;

    inline static constexpr const char* AttributeName = "user.com.zorvworks.ZorvDravel.AppleScriptActionsAllowed";

    // Whether the script may run, asking when it must. documentPath is the
    // file the script belongs to ("" for none); source is shown in the prompt.
    static bool mayRunScript(const std::string& script, ZDScriptOrigin origin, const std::string& documentPath,
                             const std::string& source);
    // Whether the script is approved without asking (for the session or the file).
    static bool isApproved(const std::string& script, const std::string& documentPath);
    // Marks the script approved for the document (the action inspector's
    // scripts, "Always for This Document").
    static void approveForDocument(const std::string& script, const std::string& documentPath);

    // The approvals of a file about to be replaced by a save, and the same
    // approvals given to the file that replaced it (a save writes a new file,
    // which the old file's signature does not cover).
    static std::vector<std::string> approvalsToKeep(const std::string& documentPath);
    static void keepApprovals(const std::string& documentPath, const std::vector<std::string>& digests);

    static std::string digest(const std::string& script);  // lower-case hexadecimal
    // The attribute value that approves these digests for the file at path,
    // signed for this user and this file (the key is made on first use).
    // "" with error set when the file or the key could not be had.
    static std::string signedAttributeValue(const std::string& path, const std::vector<std::string>& digests,
                                            fnd::Error* error = nullptr);
    // The digests an attribute value approves for the file at path: none
    // unless this user's program signed it for this very file.
    static std::vector<std::string> verifiedDigests(const std::string& path, const std::string& value);
    // The digests kept for the file (its attribute, else the fallback store).
    static std::vector<std::string> storedDigests(const std::string& documentPath);

    // The General preferences' switch for script actions of graphics.
    inline static constexpr const char* AllowScriptActionsKey = "ZDAllowScriptActions";
    static bool allowsScriptActions();
    static void setAllowsScriptActions(bool allowed);
    // Forgets every approval: the session's, the fallback store, the
    // attributes this program wrote and the key that signed them.
    static void forgetTrustedScripts();

    // The fallback store's digests for a file, and replacing them (stencils
    // keep theirs here too). Answers false with error set when the store
    // could not be written.
    static std::vector<std::string> fallbackDigests(const std::string& path);
    static bool setFallbackDigests(const std::string& path, const std::vector<std::string>& digests,
                                   fnd::Error* error = nullptr);
    // Notes a file whose attribute now holds approvals, for forgetTrustedScripts.
    static void noteAttributeWritten(const std::string& path);

    // Tests answer the prompt through this; null restores the alert.
    static void setPromptHandler(Prompt prompt);
    // Forgets the session's approvals.
    static void resetSession();
    // Where the fallback store lives (tests point it elsewhere); "" restores the default.
    static void setFallbackStorePath(const std::string& path);
    static std::string fallbackStorePath();
    // Tests take the file system as one without user attributes.
    static void setUserAttributesDisabled(bool disabled);
};
