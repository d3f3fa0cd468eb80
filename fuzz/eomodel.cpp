// The EOModel import: any bytes as the model's index and as its entities'
// property lists, drawn without crashing, leaking or running long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "plugins/import/eomodel/EOModelReader/ZDEOModelFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto model = zdfuzz::scratchFolder() / "Model.eomodeld";
    std::filesystem::create_directories(model);
    // The index is the input; the entities it may name, A and B, hold it too
    // and a fixed entity that relates them.
    zdfuzz::writeFile(model / "index.eomodeld", bytes);
    zdfuzz::writeFile(model / "A.plist", bytes);
    zdfuzz::writeFile(model / "B.plist",
                      "{ classProperties = ( a, b ); relationships = ( { name = a; destination = A; isToMany = Y; }, "
                      "{ name = b; destination = B; } ); }");
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDEOModelFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    (void)filter.loadIndexFile(model.string());
    filter.layOutAndFinishLines(false);
    return 0;
}
