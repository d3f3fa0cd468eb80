// The desktop thumbnailer: installed into a scratch prefix and run by the
// Exec line of its .thumbnailer entry, as the desktop runs it; the PNG fits
// the size and is the first canvas drawn by drawModel at that scale. The
// preview PDF has a page per canvas of the canvas's size. Unreadable input:
// one line on standard error, a non-zero exit and no file.

#include <gtest/gtest.h>
#include <poppler.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZDThumbnailer.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // The raw result of pclose, or -1 when the command couldn't be started. It is a wait status
    // and not the exit code (on Linux an exit with 1 arrives as 256), so compare it with 0 only.
    int status;
    std::string output;
};

// Runs the command through the shell and collects standard output and standard error in one
// string. The pipe is read to its end before pclose, since a child with much to say would
// otherwise block on a full pipe while being waited for.
Outcome run(const std::string& command) {
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    Outcome r{-1, {}};
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    r.status = ::pclose(p);
    return r;
}

// Makes one shell word. Nothing inside is escaped, so the string must not contain a single quote
// itself; spaces and double quotes are fine.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// A file that can't be opened gives empty bytes and no error, so callers check the size.
fnd::Bytes readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return fnd::Bytes(std::istreambuf_iterator<char>(in), {});
}

class Thumbnailer : public ::testing::Test {
protected:
    // Installs once for the whole suite, and the tests share the result through the static fields.
    // The process id in the scratch name keeps test processes running at the same time out of each
    // other's directories.
    static void SetUpTestSuite() {
        scratch = fs::temp_directory_path() / ("zdthumb-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        prefix = scratch / "prefix";
        const std::string build = ZD_BINARY_DIR;
        // flock holds a lock file in the build directory during the install, so installs from the
        // same build that take this lock run one after another.
        Outcome r = run("flock " + quoted(build + "/.install-lock") + " cmake --install " + quoted(build) + " --prefix " +
                    quoted(prefix.string()));
        // A failure here is only noted and printed; each test then stops at its own assertion on
        // installed.
        installed = r.status == 0;
        if (!installed) std::fprintf(stderr, "%s\n", r.output.c_str());
    }
    static void TearDownTestSuite() {
        // With an error code, remove_all reports a failed clean-up there instead of throwing.
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }
    // The installed entry's Exec line with the desktop's substitutions.
    static std::string execLine(int size, const std::string& in, const std::string& out) {
        std::ifstream entry(prefix / "share/thumbnailers/zorvdravel.thumbnailer");
        std::string line, exec;
        while (std::getline(entry, line))
            if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        // Replaces the first occurrence of each two-character field: %s becomes a number such as
        // 256, %i and %o become paths in double quotes. The quotes are needed because the
        // document's name, "Keyboard Shortcuts.dravel", has a space in it.
        for (auto [key, value] : {std::pair<std::string, std::string>{"%s", std::to_string(size)}, {"%i", "\"" + in + "\""},
                                  {"%o", "\"" + out + "\""}})
            if (auto pos = exec.find(key); pos != std::string::npos) exec.replace(pos, 2, value);
        return exec;
    }
    static inline fs::path scratch, prefix;
    static inline bool installed = false;
};

const std::string kDocument = std::string(ZD_SOURCE_DIR) + "/resources/Keyboard Shortcuts.dravel";
const std::string kFiveCanvases = std::string(ZD_SOURCE_DIR) + "/resources/ToolPresets.dravel";

TEST_F(Thumbnailer, TheInstalledEntryMakesThePNGDrawModelDraws) {
    ASSERT_TRUE(installed);
    ASSERT_TRUE(fs::exists(prefix / "bin/zorvdravel-thumbnailer"));
    auto document = DocumentReader::readDocumentAtPath(kDocument);
    ASSERT_TRUE(document.ok());
    const ZDModel& first = *document.value()->portfolio()->models().front();
    const draw::Rect r = first.finiteCanvasRect();
    for (int size : {256, 64}) {
        SCOPED_TRACE(size);
        const fs::path out = scratch / ("thumb-" + std::to_string(size) + ".png");
        // The installed bin directory comes first, so a program the Exec line names without a path
        // is looked for there before the system's directories.
        const std::string path = "PATH=" + quoted((prefix / "bin").string()) + ":/usr/bin:/bin ";
        // The double quotes that execLine puts around the paths can stand inside the single quotes
        // added here, so the inner shell receives the whole line as one argument.
        Outcome ran = run(path + "sh -c " + quoted(execLine(size, kDocument, out.string())));
        ASSERT_EQ(ran.status, 0) << ran.output;
        const fnd::Bytes png = readBytes(out);
        // word(20) reads up to byte 23, so a shorter file must stop the test before the header is
        // read.
        ASSERT_GT(png.size(), 24u);
        // The PNG header's width and height (big-endian, bytes 16 to 23).
        auto word = [&](std::size_t at) {
            // The bytes 0, 0, 1, 0 give 1 << 8 = 256.
            return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 | int(png[at + 3]);
        };
        const int width = word(16), height = word(20);
        EXPECT_LE(width, size);
        EXPECT_LE(height, size);
        EXPECT_EQ(std::max(width, height), size);  // fitted, not just inside
        // The expected picture is made in this process from the same canvas and scale, and the two
        // files are compared byte for byte, not just by size.
        auto expected = ZDCanvasPNG(first, ZDThumbnailScale(r.size.width, r.size.height, size));
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(png, expected.value());
    }
}

TEST_F(Thumbnailer, ThePreviewHasAPagePerCanvasOfItsSize) {
    ASSERT_TRUE(installed);
    auto document = DocumentReader::readDocumentAtPath(kFiveCanvases);
    ASSERT_TRUE(document.ok());
    const auto& models = document.value()->portfolio()->models();
    ASSERT_GE(models.size(), 3u);
    const fs::path out = scratch / "preview.pdf";
    Outcome ran = run(quoted((prefix / "bin/zorvdravel-thumbnailer").string()) + " --preview " + quoted(kFiveCanvases) + " " +
                  quoted(out.string()));
    ASSERT_EQ(ran.status, 0) << ran.output;
    GError* err = nullptr;
    // Poppler opens a document by URI, and the conversion needs an absolute path. The string it
    // returns belongs to the caller and is freed once the document has been opened.
    gchar* uri = g_filename_to_uri(out.c_str(), nullptr, nullptr);
    PopplerDocument* pdf = poppler_document_new_from_file(uri, nullptr, &err);
    g_free(uri);
    ASSERT_NE(pdf, nullptr);
    // Fatal on a mismatch, because the loop below uses one index for both the pages and the
    // models.
    ASSERT_EQ(poppler_document_get_n_pages(pdf), int(models.size()));
    for (int i = 0; i < int(models.size()); ++i) {
        // Each call hands over a reference to the page, which is released at the end of the turn.
        PopplerPage* page = poppler_document_get_page(pdf, i);
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        const draw::Size expected = models[std::size_t(i)]->finiteCanvasRect().size;
        EXPECT_NEAR(w, expected.width, 0.01) << i;
        EXPECT_NEAR(h, expected.height, 0.01) << i;
        g_object_unref(page);
    }
    g_object_unref(pdf);
}

TEST_F(Thumbnailer, UnreadableInputGivesOneLineAndNoFile) {
    ASSERT_TRUE(installed);
    const std::string program = quoted((prefix / "bin/zorvdravel-thumbnailer").string());
    const fs::path junk = scratch / "junk.dravel";
    { std::ofstream(junk) << "<<< not a document"; }
    // An empty directory that has a document's extension: the path exists, but there is nothing in
    // it to read.
    fs::create_directories(scratch / "Package.dravel");
    // The inputs are a missing file, junk, an empty package, a good document with size 0, and junk
    // again for the preview. Each case has its own output name, so a file left by one can't be
    // mistaken for another's.
    struct Case {
        std::string args;
        fs::path out;
    } cases[] = {
        {"-s 128 " + quoted((scratch / "missing.dravel").string()), scratch / "a.png"},
        {"-s 128 " + quoted(junk.string()), scratch / "b.png"},
        {"-s 128 " + quoted((scratch / "Package.dravel").string()), scratch / "c.png"},
        {"-s 0 " + quoted(kDocument), scratch / "d.png"},
        {"--preview " + quoted(junk.string()), scratch / "e.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome ran = run(program + " " + c.args + " " + quoted(c.out.string()));
        EXPECT_NE(ran.status, 0);
        // run() merges both output streams, so the single newline also means that nothing else was
        // printed on standard output.
        EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1) << ran.output;
        EXPECT_EQ(ran.output.rfind("zorvdravel-thumbnailer: ", 0), 0u) << ran.output;
        EXPECT_FALSE(fs::exists(c.out));
    }
}

}  // namespace

namespace {

// Gathers the types from every MimeType line, split at semicolons: "MimeType=a/b;c/d;" gives a/b
// and c/d. Empty pieces are dropped, and a file that can't be opened gives an empty list.
std::vector<std::string> mimeTypesOf(const fs::path& entry) {
    std::ifstream in(entry);
    std::string line;
    std::vector<std::string> types;
    while (std::getline(in, line)) {
        if (line.rfind("MimeType=", 0) != 0) continue;
        std::stringstream list(line.substr(9));
        for (std::string t; std::getline(list, t, ';');)
            if (!t.empty()) types.push_back(t);
    }
    return types;
}

// Every document type the launcher opens gets a thumbnail: the same list,
// without the URL schemes and the keyboard-shortcut sets, which hold no drawing.
TEST(ThumbnailerEntry, ListsTheDocumentTypesTheLauncherOpens) {
    const fs::path src = ZD_SOURCE_DIR;
    std::vector<std::string> expected;
    for (const auto& t : mimeTypesOf(src / "packaging/com.zorvworks.zorvdravel.desktop"))
        if (t.rfind("x-scheme-handler/", 0) != 0 && t != "application/vnd.zorvworks.dravel-shortcuts") expected.push_back(t);
    auto listed = mimeTypesOf(src / "plugins/system/quicklook/zorvdravel.thumbnailer");
    // Sorting makes the order in the two files irrelevant, while a type listed twice in just one
    // of them still fails the comparison.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    // If neither file could be read, two empty lists would compare equal and the test would pass
    // without having checked anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(listed, expected);
}

}  // namespace
