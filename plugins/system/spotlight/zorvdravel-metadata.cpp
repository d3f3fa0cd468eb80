// zorvdravel-metadata FILE: prints the document's metadata record as JSON
// (text, counts of canvases, layers, graphics and pages, creator, user data).
// An unreadable file: one line on standard error, a non-zero exit.

#include <cstdio>

#include "ZDMetadataRecord.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvdravel-metadata FILE\n");
        return 2;
    }
    auto record = ZDMetadataRecord::recordForFile(argv[1]);
    if (!record.ok()) {
        std::fprintf(stderr, "zorvdravel-metadata: %s\n", record.error().message().c_str());
        return 1;
    }
    std::fputs(record.value().JSON().c_str(), stdout);
    return 0;
}
