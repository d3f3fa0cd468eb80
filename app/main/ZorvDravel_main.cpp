// The process entry of ZorvDravel. Files and zorvdravel: URLs on the command
// line are opened; --help and --version print and end.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZorvBase/ZBLoadAction.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDCrashCatcher.h"
#include "app/ZDHandOver.h"
#include "app/ZDInstallationReport.h"
#include "app/ZDMainMenu.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/DesktopEnd.h"
#include "kit/SingleInstance.h"

#ifndef ZD_VERSION
#define ZD_VERSION "0"
#endif

#ifndef ZD_CRASH_REPORT_ADDRESS
#define ZD_CRASH_REPORT_ADDRESS "crashes@zorvworks.com"
#endif

namespace {

// --help and --version answer before anything starts or is handed over;
// -1 when the command line asks for neither.
int answerInformationOptions(const std::vector<std::string>& arguments) {
    for (const auto& a : arguments) {
        if (a == "--help") {
            std::fputs("Usage: ZorvDravel [FILE | zorvdravel:URL]...\n"
                       "Opens the drawings, stencils, templates and importable files given, and follows\n"
                       "zorvdravel: links. When ZorvDravel already runs on this display, they open there.\n"
                       "\n"
                       "  --help        print this help and exit\n"
                       "  --version     print the version and exit\n",
                       stdout);
            return 0;
        }
        if (a == "--version") {
            std::fputs("ZorvDravel " ZD_VERSION "\n", stdout);
            return 0;
        }
        if (a == "--") break;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (int status = answerInformationOptions(arguments); status >= 0) return status;

    ZBRunLoadActions();
    ZFBundleRegistry::registerAllBundles();
    // Packaging checks: report what this copy of the program finds, then end.
    if (const char* report = std::getenv(ZDInstallationReportVariable); report && *report)
        return ZDWriteInstallationReport(stdout) ? 0 : 1;

    ZCCCrashCatcher::setCrashEmailAddress(ZD_CRASH_REPORT_ADDRESS);
    ZCCCrashCatcher::enableCrashCatching();

    kit::Application& app = kit::Application::shared();
    // One instance per display: a later launch there hands its files and URLs over and ends.
    if (!app.becomeSingleInstance(arguments)) {
        std::puts(ZDHandOverMessage(kit::argumentsForHandOver(arguments)).c_str());
        return kit::endDesktop(0);
    }
    auto controller = ZDMakeApplicationController();
    app.setDelegate(controller.get());
    app.setMainMenu(ZDMakeMainMenu(*controller));

    bool opensDocuments = false;
    for (const auto& a : arguments)
        if (!a.empty() && !kit::isApplicationURL(a)) opensDocuments = true;
    controller->setLaunchOpensDocuments(opensDocuments);

    int status = app.run(arguments);
    app.setDelegate(nullptr);
    // The program's objects go while the toolkit still runs; nothing of it after.
    controller.reset();
    return kit::endDesktop(status);
}
