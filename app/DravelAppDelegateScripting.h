#pragma once
// The application controller's side of JavaScript automation: the scripting
// context of each document, the environment a script from outside runs in,
// the runner of approved scripts from zorvdravel: URLs, and the reporting of
// their failures.
//
// install() puts it all in place (a load action does it at start-up): the
// context creator of the portfolios, the remote script runner of the URL
// scheme, the deferral of window updates while scripts run, and the plug-ins
// of the user's plug-in folder.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"

class ZDPortfolio;
class ZDScriptingContext;
class ZDScriptingEnvironment;

class DravelAppDelegateScripting {
public:
    static void install();

    // The front document's environment when automation is on and the front
    // document is the application's document; otherwise none.
    static std::shared_ptr<ZDScriptingEnvironment> defaultScriptingEnvironmentForRemoteScript();
    static std::shared_ptr<ZDScriptingContext> makeScriptingContextForPortfolio(const std::shared_ptr<ZDPortfolio>& portfolio);
    // A context without a document, for the automation menu's documentation.
    static std::shared_ptr<ZDScriptingContext> menuControllerDocumentationContext();
    // Presents the error of a plug-in action run from the automation menu.
    static void menuControllerDidPerformAction(const std::optional<fnd::Error>& error);

    // A new environment for a script from outside: for the document whose
    // environment original is (none matched: no document).
    static std::shared_ptr<ZDScriptingEnvironment> temporaryEnvironmentForExternalScript(
        const std::shared_ptr<ZDScriptingEnvironment>& original);
    // Runs an approved script from outside in such an environment; a failure
    // is shown to the user in an alert with the script's message. Answers
    // whether the script ran without failing.
    static bool runRemoteScript(const std::string& script, const std::string& senderBundleIdentifier);

    // "<Application Support>/Plug-Ins".
    static std::string plugInsFolder();
};
