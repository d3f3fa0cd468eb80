// The document's JavaScript environment: the one its portfolio shares with
// every script run on it (links, the console, the script menu).

#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "app/ZDDravelDocument.h"

std::shared_ptr<ZDScriptingEnvironment> ZDDravelDocument::scriptingEnvironment() const {
    return ZDScriptingEnvironment::environmentForPortfolio(portfolio());
}
