// Writes the shipped stencils and templates into a resources folder:
//   generate_resources <resources folder>
#include <cstdio>

#include "app/ZDShippedResources.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    auto status = ZDWriteShippedResources(argv[1]);
    if (!status) {
        std::fprintf(stderr, "%s\n", status.error().message().c_str());
        return 1;
    }
    for (const auto& p : ZDShippedResourcePaths()) std::printf("%s/%s\n", argv[1], p.c_str());
    return 0;
}
