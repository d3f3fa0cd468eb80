// The nib import's drawing: any bytes read as ibtool's output (a property
// list) and drawn into a canvas, without crashing, leaking or running long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "foundation/PropertyList.h"
#include "plugins/import/nib/NibReader/NibFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto plist = fnd::readPropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!plist) return 0;
    auto portfolio = std::make_shared<ZDPortfolio>();
    NibFilter filter;
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    (void)filter.importProperties(*plist);
    return 0;
}
