// Writes the shipped stencils and templates into a resources folder:
//   generate_resources <resources folder>
// The keyboard shortcuts card takes its keys from the program's main menu,
// made here as the program makes it (with settings of its own, in memory).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/DravelAppDelegate.h"
#include "app/ZDMainMenu.h"
#include "app/ZDShippedResources.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Menu.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    // No window opens: the menu needs no desktop.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::Application::shared();
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller(defaults, nullptr, "", "", "");
    const std::shared_ptr<kit::Menu> menu = ZDMakeMainMenu(controller);
    auto status = ZDWriteShippedResources(argv[1], *menu);
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().message().c_str());
        return 1;
    }
    for (const auto& p : ZDShippedResourcePaths()) std::printf("%s/%s\n", argv[1], p.c_str());
    return 0;
}
