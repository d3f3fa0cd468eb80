// The zorvdravel: URL parser: splitting a URL, its query's parameters and
// percent-decoding never crash on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/ZDURL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    zd::URL u = zd::URL::parse(text);
    if (u.valid) zdfuzz::check(!u.scheme.empty() && text.compare(0, u.scheme.size(), u.scheme) == 0, "scheme is the text's start");
    (void)zd::queryParameters(u.query);
    (void)zd::percentDecode(u.path);
    (void)zd::percentDecode(text);
    return 0;
}
