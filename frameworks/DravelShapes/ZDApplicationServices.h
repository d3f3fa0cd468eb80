#pragma once
// ZDApplicationServices: what import plug-ins ask of the application, which
// they never link. The application controller fills it in at start-up;
// tests and tools leave it empty and the plug-ins use their own defaults.

#include <functional>
#include <string>
#include <vector>

struct ZDApplicationServices {
    // The path of the template of that title in the resource manager's
    // folders (the user's first), or "".
    std::function<std::string(const std::string& title)> templateWithTitle;
    // The paths of the resource manager's templates, group by group.
    std::function<std::vector<std::string>()> templatePaths;

    static ZDApplicationServices& shared();
};
