// The process entry of ZorvDravel. Files and zorvdravel: URLs on the command
// line are opened; there are no options.

#include <cstdlib>
#include <string>
#include <vector>

#include "ZorvBase/ZBLoadAction.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDCrashCatcher.h"
#include "app/ZDInstallationReport.h"
#include "app/ZDMainMenu.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"

#ifndef ZD_CRASH_REPORT_ADDRESS
#define ZD_CRASH_REPORT_ADDRESS "crashes@zorvworks.com"
#endif

int main(int argc, char** argv) {
    ZBRunLoadActions();
    ZFBundleRegistry::registerAllBundles();
    // Packaging checks: report what this copy of the program finds, then end.
    if (const char* report = std::getenv(ZDInstallationReportVariable); report && *report)
        return ZDWriteInstallationReport(stdout) ? 0 : 1;

    ZCCCrashCatcher::setCrashEmailAddress(ZD_CRASH_REPORT_ADDRESS);
    ZCCCrashCatcher::enableCrashCatching();

    std::vector<std::string> arguments(argv + 1, argv + argc);
    kit::Application& app = kit::Application::shared();
    // One instance per session: a later launch hands its files and URLs over and ends.
    if (!app.becomeSingleInstance(arguments)) return 0;
    auto controller = ZDMakeApplicationController();
    app.setDelegate(controller.get());
    app.setMainMenu(ZDMakeMainMenu(*controller));

    bool opensDocuments = false;
    for (const auto& a : arguments)
        if (!a.empty() && a.rfind("zorvdravel:", 0) != 0) opensDocuments = true;
    controller->setLaunchOpensDocuments(opensDocuments);

    int status = app.run(arguments);
    app.setDelegate(nullptr);
    return status;
}
