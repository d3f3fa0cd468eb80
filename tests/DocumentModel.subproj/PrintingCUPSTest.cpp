// Printing through CUPS for real: a private cupsd on a Unix socket with a
// raw queue whose backend keeps each job's title, options and data. The
// printing view's pages go through the print operation and lp; the test
// reads what the backend kept. Skipped, saying so, when cupsd cannot start.

#include <poppler.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "DocumentModel.subproj/PrintingView.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "kit/PrintOperation.h"

namespace fs = std::filesystem;

namespace {

// Opens in binary so that job data, a PDF, comes back byte for byte. A path that cannot be opened
// gives an empty string and no error, so the result can go straight into a failure message.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool on(const char* path) { return ::access(path, X_OK) == 0; }

// The constructor does the whole set-up and reports through `ready`. An early return leaves it
// false, with the reason in `why` when there is one to give. A test has to look at `ready` before
// it prints, and the object has to outlive the jobs, because the destructor stops the scheduler
// and deletes `root`.
class PrivateCUPS {
public:
    PrivateCUPS() {
        if (!on("/usr/sbin/cupsd") || !on("/usr/sbin/lpadmin") || !on("/usr/bin/lp")) {
            why = "cupsd, lpadmin or lp is not installed (cups-daemon, cups-client)";
            return;
        }
        char pattern[] = "/tmp/zd-cups-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        for (const char* d : {"bin/backend", "spool", "cache", "state", "log", "out"}) fs::create_directories(root / d);
        ::chmod(root.c_str(), 0755);
        ::chmod((root / "out").c_str(), 0777);
        fs::create_symlink("/usr/lib/cups/filter", root / "bin/filter");
        // The scheduler starts backends through its cups-exec helper.
        fs::create_symlink("/usr/lib/cups/daemon", root / "bin/daemon");
        const fs::path backend = root / "bin/backend/savejob";
        // CUPS runs a backend without arguments to list its devices, and with job id, user, title,
        // copies, options and perhaps a file name to print; without the file the data comes on
        // standard input. Title and data are written as .part and renamed, so waitForJob() sees
        // only finished ones. The options file needs no rename: it is complete before the data
        // file gets its name.
        std::ofstream(backend) << "#!/bin/sh\n"
                                  "if [ $# -eq 0 ]; then echo 'direct savejob \"Unknown\" \"Save jobs\"'; exit 0; fi\n"
                                  "umask 022\n"
                                  "out=" << (root / "out").string() << "\n"
                                  "printf '%s\\n' \"$3\" > $out/$1.title.part && mv $out/$1.title.part $out/$1.title\n"
                                  "printf '%s\\n' \"$5\" > $out/$1.options\n"
                                  "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > $out/$1.data.part\n"
                                  "mv $out/$1.data.part $out/$1.data\n";
        ::chmod(backend.c_str(), 0755);
        std::ofstream(root / "cupsd.conf") << "Listen " << (root / "sock").string()
                                           << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                              "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
        // These settings point the spool, cache, state and log paths into `root`, apart from the
        // system's own scheduler. ServerBin is the tree with the savejob backend and the two links
        // to the system's filter and daemon directories.
        std::ofstream(root / "cups-files.conf")
            << "ServerRoot " << root.string() << "\nServerBin " << (root / "bin").string() << "\nRequestRoot "
            << (root / "spool").string() << "\nCacheDir " << (root / "cache").string() << "\nStateDir "
            << (root / "state").string() << "\nTempDir " << (root / "spool").string() << "\nErrorLog "
            << (root / "log/error_log").string() << "\nAccessLog " << (root / "log/access_log").string()
            << "\nPageLog " << (root / "log/page_log").string() << "\nSandboxing relaxed\n";
        // With -f cupsd stays in the foreground, so `pid` remains the scheduler's own process and
        // the destructor can signal it and wait for it.
        pid = fork();
        if (pid == 0) {
            const std::string conf = (root / "cupsd.conf").string(), files = (root / "cups-files.conf").string();
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            // Reached only if execl fails. _exit leaves out the exit handlers and buffered output
            // that the child copied from the test process.
            _exit(127);
        }
        ::setenv("CUPS_SERVER", (root / "sock").c_str(), 1);
        // The socket appears when the scheduler is ready (at most 10 seconds).
        for (int i = 0; i < 200 && !fs::exists(root / "sock"); ++i) {
            // A scheduler that quits early is noticed at the next poll, not after the full ten
            // seconds. This waitpid has already reaped it, so `pid` goes back to -1 and the
            // destructor does not signal a process number that may belong to something else by
            // then.
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid < 0 || !fs::exists(root / "sock")) {
            why = "cupsd did not start: " + slurp(root / "log/error_log");
            return;
        }
        // lpadmin finds the private scheduler through CUPS_SERVER, which has to be set before
        // this. -E after -p enables the queue and lets it accept jobs; before -p it would ask for
        // encryption instead. The raw model passes the data on unfiltered, so the backend keeps
        // the PDF itself.
        if (std::system("lpadmin -p zdq -E -v savejob:/ -m raw >/dev/null 2>&1") != 0) {
            why = "lpadmin could not make the queue";
            return;
        }
        ready = true;
    }
    ~PrivateCUPS() {
        ::unsetenv("CUPS_SERVER");
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // The scheduler has ended by now and writes nothing more under `root`. The error code
        // keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
    // The files the backend kept for job n, waited for at most 20 seconds.
    bool waitForJob(int n) const {
        for (int i = 0; i < 400; ++i) {
            if (fs::exists(root / "out" / (std::to_string(n) + ".data")) &&
                fs::exists(root / "out" / (std::to_string(n) + ".title")))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string kept(int n, const char* what) const { return slurp(root / "out" / (std::to_string(n) + "." + what)); }

    bool ready = false;
    std::string why;
    fs::path root;
    pid_t pid = -1;
};

}  // namespace

TEST(PrintingCUPS, APrintJobReachesTheQueueWithItsTitlePaperAndPages) {
    PrivateCUPS cups;
    if (!cups.ready) GTEST_SKIP() << "no private CUPS scheduler: " << cups.why;

    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 3) portfolio->addModelWithUndoManager(nullptr);
    // One turned, one larger than its page, one plain.
    portfolio->models()[0]->setPageOrientation(1, nullptr);
    portfolio->models()[1]->setCanvasSizeIsMeasuredInPages(false, nullptr);
    // An A4 sheet is about 595 x 842 points, so this canvas must be scaled down to give just one
    // of the three pages counted below.
    portfolio->models()[1]->setCanvasSize({2000, 1500}, nullptr);
    for (auto& m : portfolio->models())
        m->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {30, 30, 200, 100}), nullptr);
    auto view = std::make_shared<PrintingView>(portfolio);
    view->setIsPrinting(true);
    kit::PrintInfo info;
    info.setPaperName("A4");
    info.dictionary().set(kit::PrintInfo::PrinterKey, fnd::Value("zdq"));
    kit::PrintOperation op(view, info);
    op.setShowsPrintPanel(false);
    op.setJobTitle("Three Canvases");
    ASSERT_TRUE(op.run().ok());
    // A scheduler with an empty spool gives its first job the number 1.
    ASSERT_TRUE(cups.waitForJob(1)) << "the backend got no job: " << slurp(cups.root / "log/error_log");
    EXPECT_EQ(cups.kept(1, "title"), "Three Canvases\n");
    EXPECT_NE(cups.kept(1, "options").find("media=A4"), std::string::npos) << cups.kept(1, "options");
    const std::string pdf = cups.kept(1, "data");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // Three pages of A4.
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    ASSERT_TRUE(doc);
    EXPECT_EQ(poppler_document_get_n_pages(doc), 3);
    // Poppler counts pages from zero, so this is the second page, where the canvas larger than the
    // sheet goes. Its size must still be A4: 210 / 25.4 * 72 = 595.28 and 297 / 25.4 * 72 =
    // 841.89.
    PopplerPage* page = poppler_document_get_page(doc, 1);
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    EXPECT_NEAR(w, 595.28, 0.5);
    EXPECT_NEAR(h, 841.89, 0.5);
    g_object_unref(page);
    g_object_unref(doc);

    // A queue that does not exist: lp's own message comes back.
    info.dictionary().set(kit::PrintInfo::PrinterKey, fnd::Value("no-such-queue"));
    kit::PrintOperation refused(view, info);
    refused.setShowsPrintPanel(false);
    fnd::Status status = refused.run();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message().find("does not exist"), std::string::npos) << status.error().message();
}
