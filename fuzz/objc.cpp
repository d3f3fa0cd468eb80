// The Xcode import's readers: any bytes scanned as an Objective-C header and
// read as a project file, then drawn as a class diagram with every flag on,
// without crashing, leaking or running long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "ZorvObjCParser/ObjCHeaderScanner.h"
#include "plugins/import/xcode/XcodeReader/ZDPBFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto found = ObjCHeaderScanner::scan(bytes, nullptr);
    for (const auto& i : found.interfaces) zdfuzz::check(!i->className.empty(), "interfaces are named");
    for (const auto& p : found.protocols) zdfuzz::check(!p->name.empty(), "protocols are named");
    // As a project file, from a folder that holds the same bytes as a header.
    const auto folder = zdfuzz::scratchFolder() / "Headers";
    std::filesystem::create_directories(folder);
    zdfuzz::writeFile(folder / "Input.h", bytes);
    std::vector<std::shared_ptr<ObjCProject>> projects;
    if (auto project = ObjCProject::projectFromText(bytes, zdfuzz::scratchFolder().string())) projects.push_back(*project);
    projects.push_back(ObjCProject::initWithDirectory(folder.string()));

    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDPBFilter filter;
    fnd::Value flags;
    for (const auto& key : ZDPBFilter::flagKeys()) flags.set(key, true);
    (void)filter.setupForURL((folder / "Input.h").string(), flags);
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    (void)filter.importProjects(projects, false);
    return 0;
}
