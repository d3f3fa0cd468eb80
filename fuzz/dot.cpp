// The Graphviz DOT import: any text is read into a canvas or refused with an
// error naming a line, without crashing, leaking or running long; HTML-like
// labels and colour values alone too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"
#include "foundation/FileTypes.h"
#include "plugins/import/graphviz/DotReader/DotHTMLLabel.h"
#include "plugins/import/graphviz/DotReader/DotText.h"
#include "plugins/import/graphviz/DotReader/ZDColorTable.h"
#include "plugins/import/graphviz/DotReader/ZDDotFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto text = dotimport::textFromBytes(bytes, true);
    zdfuzz::check(static_cast<bool>(text), "detected text is always read");
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDDotFilter filter;
    filter.setFileType(fnd::TypeGraphvizDot);
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    fnd::Status status = filter.importText(*text, false);
    if (!status) zdfuzz::check(status.error().recoverySuggestion.find("\n\nLine ") != std::string::npos, "errors name a line");
    (void)dotimport::plainTextOfHTMLLabel(*text);
    if (size < 64) (void)ZDColorTable::colorForValue(*text);
    return 0;
}
