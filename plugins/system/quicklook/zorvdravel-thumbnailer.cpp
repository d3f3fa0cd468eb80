// zorvdravel-thumbnailer: the desktop's thumbnailer of ZorvDravel documents.
//   zorvdravel-thumbnailer -s SIZE IN OUT       the first canvas as a PNG within SIZE x SIZE
//   zorvdravel-thumbnailer --preview IN OUT.pdf a PDF with a page per canvas
// IN may be a path or a file:// URI. It needs no display. An unreadable
// document (or a package folder): one line on standard error, a non-zero
// exit and no file written.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "DravelShapes/DocumentReader.h"
#include "ZDThumbnailer.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "zorvdravel-thumbnailer: %s\n", message.c_str());
    return 1;
}

std::string pathOf(std::string in) {
    if (in.rfind("file://", 0) == 0) {
        in = in.substr(7);
        std::string out;
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '%' && i + 2 < in.size()) {
                out += char(std::strtol(in.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                out += in[i];
            }
        }
        return out;
    }
    return in;
}

// Written beside the destination, then renamed: never a half file.
bool writeAtomically(const std::string& path, const fnd::Bytes& bytes) {
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: zorvdravel-thumbnailer -s SIZE IN OUT | --preview IN OUT.pdf";
    if (argc != 4 && argc != 5) return fail(usage);
    const std::string mode = argv[1];
    if ((mode == "-s" && argc != 5) || (mode == "--preview" && argc != 4) || (mode != "-s" && mode != "--preview"))
        return fail(usage);
    const std::string in = pathOf(argv[mode == "-s" ? 3 : 2]);
    const std::string out = argv[mode == "-s" ? 4 : 3];
    std::error_code ec;
    if (fs::is_directory(in, ec)) return fail(in + ": package documents have no thumbnail");
    auto document = DocumentReader::readDocumentAtPath(in);
    if (!document.ok()) return fail(document.error().message());
    if (mode == "--preview") {
        const std::string temp = out + ".tmp-" + std::to_string(::getpid());
        fnd::Status s = ZDWritePreviewPDF(*document.value(), temp);
        if (!s.ok()) {
            fs::remove(temp, ec);
            return fail(s.error().message());
        }
        fs::rename(temp, out, ec);
        if (ec) return fail(out + ": " + ec.message());
        return 0;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (!end || *end || size <= 0 || size > 4096) return fail(std::string("not a size: ") + argv[2]);
    auto png = ZDThumbnailPNG(*document.value(), int(size));
    if (!png.ok()) return fail(in + ": " + png.error().message());
    if (!writeAtomically(out, png.value())) return fail(out + ": cannot be written");
    return 0;
}
