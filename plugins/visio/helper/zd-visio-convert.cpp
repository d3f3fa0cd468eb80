// zd-visio-convert: turns a binary or zipped Visio drawing or stencil into the
// Visio 2003 XML that the plug-in's XML reader reads (VisioConversion.h).
//
//   zd-visio-convert [--stencil] INPUT OUTPUT.vdx
//   zd-visio-convert --metafile INPUT.emf|INPUT.wmf OUTPUT.pdf
//
// INPUT is a bare "VisioDocument" stream or a whole file libvisio reads.
// Exits 0 on success; otherwise 1 with the reason on standard error.

#include <librevenge-stream/librevenge-stream.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "MetafileConversion.h"
#include "VisioConversion.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--metafile") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::string emf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string reason;
        if (!in.good() && !in.eof()) reason = "the metafile cannot be read";
        if (reason.empty() && convertMetafile(emf, argv[3], reason)) return 0;
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    bool stencil = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--stencil") == 0) {
        stencil = true;
        ++arg;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: zd-visio-convert [--stencil] INPUT OUTPUT.vdx\n");
        return 2;
    }
    librevenge::RVNGFileStream input(argv[arg]);
    std::string xml, reason;
    if (!convertVisioDocument(input, stencil, xml, reason)) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    std::ofstream out(argv[arg + 1], std::ios::binary | std::ios::trunc);
    out << xml;
    out.close();
    if (!out) {
        std::fprintf(stderr, "the converted document could not be written\n");
        return 1;
    }
    return 0;
}
