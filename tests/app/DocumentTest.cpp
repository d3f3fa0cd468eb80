/*
 * Exercises documents from file to memory and back: opening, saving, exporting, reverting, making
 * new ones and changing format, in each of the five native format codes. The helpers write and
 * read files straight through the portfolio functions, so that what a document saved is checked
 * without asking the document. Opening and saving finish in a later turn, so the fixture's open
 * and save start the work, run processEvents and then hand back what the completion received.
 * Failures are provoked by a fault injector at a named write step or by a limit on file size; both
 * act beyond one object and must be undone.
 */
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;
using apptest::readFile;
using apptest::writeFile;

namespace {

// A portfolio of one canvas holding `graphics` rectangles.
void fillPortfolio(ZDPortfolio& p, int graphics) {
    // Takes the first canvas when there is one, so calls add up: filling with 1 and then 3 leaves
    // 4 graphics. The null undo manager keeps these edits out of the undo history.
    auto canvas = p.models().empty() ? p.addModelWithUndoManager(nullptr) : p.models().front();
    // The rectangles start at x = 10, 30, 50 and so on and are 15 wide, so they stand side by
    // side.
    for (int i = 0; i < graphics; ++i)
        canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {10.0 + 20 * i, 10, 15, 15}), nullptr);
}

// Writes a file without a document or controller, so a test can begin from a known format. The
// ASSERTs leave only this helper when they fail; the calling test runs on.
void writeSample(const fs::path& path, int code, int graphics = 1) {
    ZDPortfolio p;
    fillPortfolio(p, graphics);
    int type;
    bool compressed;
    // Splits the single code into the pair the writer takes, a file type and whether it is
    // compressed.
    ASSERT_TRUE(ZDAbstractDocument::fileTypeAndCompressionForFormat(code, type, compressed));
    ASSERT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{type, compressed}));
}

// Counts the first canvas only, and gives 0 for a portfolio that has no canvas.
std::size_t graphicCount(const ZDAbstractDocument& doc) {
    const auto& models = doc.portfolio()->models();
    return models.empty() ? 0 : models.front()->graphics().size();
}

// Turns what the reader found back into a code, the reverse of the split in writeSample: 0 and 1
// are the plain and compressed single file, 2 and 4 the plain and compressed package, 3 the zipped
// file. A file that cannot be read gives -1, which equals no code.
int formatOnDisk(const fs::path& path) {
    ZDPortfolio p;
    NativeReadInfo info;
    if (!readPortfolio(p, path.string(), nullptr, &info)) return -1;
    if (info.fileType == NativeFileTypePackage) return info.compressed ? 4 : 2;
    if (info.fileType == NativeFileTypeZippedSingleFile) return 3;
    return info.compressed ? 1 : 0;
}

// While it lives, no file of this process may grow past `bytes`: a write
// beyond fails with EFBIG, as the kernel reports it (a full disk needs a
// file system of its own, which a test may not mount).
class FileSizeLimit {
public:
    // The signal is ignored before the limit is set, because by default SIGXFSZ ends the process.
    // Once it is ignored, the write call itself returns EFBIG and the code under test can handle
    // it.
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit changes. An ordinary process may raise it again up to the hard
        // limit, which is what lets the destructor put it back.
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Lifts the limit first and restores the handler after it, so there is no moment when the
    // limit holds and the signal would end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // False when the system refused the limit. A test has to check it, or its writes would succeed
    // and the failure it waits for would not come.
    bool active() const { return active_; }

private:
    // The limit and the signal handler as they were before, kept for the destructor.
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool active_ = false;
};

// Gives each test its own temporary home and controller, as the framework builds a new fixture
// object for every test. The alert responder, fault injector and controller hooks are not members
// and are shared between tests.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override { kit::Application::shared(); }
    // Clears the hooks here and not just in the tests, because a failed ASSERT returns from a test
    // early. Many hooks refer to locals of the test, which are gone by the next one.
    void TearDown() override {
        setNativeWriteFaultInjector({});
        kit::testing::setAlertResponder(nullptr);
        ZDDocumentController::setShortcutImporter(nullptr);
        ZDDocumentController::setDefaultTemplateProvider(nullptr);
    }

    // What the completion was given. The calls are counted because one request may be answered
    // more than once, as a folder with two Xcode projects is; document and error are then those of
    // the last call.
    struct Opened {
        int calls = 0;
        std::shared_ptr<kit::Document> document;
        std::optional<fnd::Error> error;
    };
    // Opens a path and waits for the answer. A failed open is returned and not reported, so the
    // caller checks document and error itself.
    Opened open(const fs::path& path, bool display = false) {
        // Shared with the completion by value, so a call that comes after this method has returned
        // still has somewhere to write.
        auto result = std::make_shared<Opened>();
        controller.openDocumentWithContentsOfURL(path.string(), display,
                                                 [result](std::shared_ptr<kit::Document> d, bool, std::optional<fnd::Error> e) {
                                                     ++result->calls;
                                                     result->document = d;
                                                     result->error = e;
                                                 });
        EXPECT_EQ(result->calls, 0) << "the completion must come later, not inside the call";
        kit::Application::shared().processEvents();
        return *result;
    }
    // Returns the error, or nothing on success. EXPECT_FALSE(save(...)) therefore expects the save
    // to work, and has_value() expects it to fail.
    std::optional<fnd::Error> save(ZDAbstractDocument& doc, const fs::path& path, kit::SaveOperation op,
                                   const std::string& type = fnd::TypeDravel) {
        std::optional<fnd::Error> out;
        bool called = false;
        // The completion writes to locals by reference, so it has to arrive within the
        // processEvents below. The called flag tells a success from a completion that did not
        // come, since both leave out empty.
        doc.saveToURL(path.string(), type, op, [&](std::optional<fnd::Error> e) {
            called = true;
            out = e;
        });
        kit::Application::shared().processEvents();
        EXPECT_TRUE(called);
        return out;
    }

    // Declared before the controller and so destroyed after it: the folder outlives the documents
    // the controller holds.
    apptest::TempHome home;
    ZDDocumentController controller;
};

TEST_F(DocumentTest, OpensNativeFilesInEveryForm) {
    for (int code = 0; code <= 4; ++code) {
        const fs::path path = home.root() / fnd::stringWithFormat("form%d.dravel", code);
        // The five files share one extension, so the format can be learned only from what is on
        // disk.
        writeSample(path, code, 2);
        Opened opened = open(path);
        ASSERT_TRUE(opened.document) << code << ": " << (opened.error ? opened.error->message() : "");
        auto* doc = dynamic_cast<ZDDravelDocument*>(opened.document.get());
        ASSERT_TRUE(doc) << code;
        EXPECT_EQ(graphicCount(*doc), 2u) << code;
        // The format found while reading becomes the one the next save uses.
        EXPECT_EQ(doc->documentFormatForPreferredFileType(), code) << code;
        EXPECT_EQ(doc->fileURL(), path.string());
    }
}

TEST_F(DocumentTest, SaveSaveAsSaveToAndAutosaveInEachFormat) {
    for (int code = 0; code <= 4; ++code) {
        SCOPED_TRACE(code);
        auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        // The graphics count the saves: 1 for Save As, 2 for Save, 3 for the autosave. Adding one
        // before each save shows up a save that reports success but leaves the old contents.
        fillPortfolio(*doc->portfolio(), 1);
        doc->setDocumentFormat(code, nullptr);
        const fs::path dir = home.root() / fnd::stringWithFormat("f%d", code);
        fs::create_directories(dir);

        EXPECT_FALSE(save(*doc, dir / "a.dravel", kit::SaveOperation::SaveAs));
        EXPECT_EQ(doc->fileURL(), (dir / "a.dravel").string());
        EXPECT_EQ(formatOnDisk(dir / "a.dravel"), code);

        fillPortfolio(*doc->portfolio(), 1);
        EXPECT_FALSE(save(*doc, dir / "a.dravel", kit::SaveOperation::Save));
        ZDPortfolio back;
        ASSERT_TRUE(readPortfolio(back, (dir / "a.dravel").string()));
        EXPECT_EQ(back.models().front()->graphics().size(), 2u);

        // Save-to writes a copy and the document keeps its file.
        EXPECT_FALSE(save(*doc, dir / "copy.dravel", kit::SaveOperation::SaveTo));
        EXPECT_EQ(doc->fileURL(), (dir / "a.dravel").string());
        // Only the copy's existence is checked. A native Save To takes its format from the export
        // settings, so it need not match the document's code.
        EXPECT_TRUE(fs::exists(dir / "copy.dravel"));

        fillPortfolio(*doc->portfolio(), 1);
        EXPECT_FALSE(save(*doc, dir / "a.dravel", kit::SaveOperation::AutosaveInPlace));
        ZDPortfolio autosaved;
        ASSERT_TRUE(readPortfolio(autosaved, (dir / "a.dravel").string()));
        EXPECT_EQ(autosaved.models().front()->graphics().size(), 3u);
        // The autosave must write the chosen format too, not fall back to a default one.
        EXPECT_EQ(formatOnDisk(dir / "a.dravel"), code);
    }
}

// "Always for This Document" is signed for the very file; a save writes a new
// file, and the document's scripts must not ask again because of it.
TEST_F(DocumentTest, ScriptsAllowedForTheDocumentStayAllowedAfterItsSavesButNotForACopy) {
    // Keeps the approval store inside the temporary home, so the test does not touch the user's
    // own.
    ZDScriptApproval::setFallbackStorePath((home.root() / "ScriptApprovals.plist").string());
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    fillPortfolio(*doc->portfolio(), 1);
    const fs::path path = home.root() / "scripted.dravel";
    ASSERT_FALSE(save(*doc, path, kit::SaveOperation::SaveAs));
    const std::string digest = ZDScriptApproval::digest("document.windows[0].close()");
    // The approval belongs to the file at this path, so the document has to be on disk before it
    // is given.
    ZDScriptApproval::approveForDocument("document.windows[0].close()", path.string());
    // With a null buffer and size 0 the call only returns the attribute's length. A negative
    // result means the attribute is not on the file, and the checks below would then say nothing
    // about it.
    if (::getxattr(path.c_str(), ZDScriptApproval::AttributeName, nullptr, 0) < 0)
        GTEST_SKIP() << "this file system keeps no user attributes: approvals go to the store by path";
    // Reads the digests from the file again on each call, so the answer reflects the file now at
    // the path.
    auto allowed = [&](const fs::path& p) {
        const auto digests = ZDScriptApproval::storedDigests(p.string());
        return std::find(digests.begin(), digests.end(), digest) != digests.end();
    };
    ASSERT_TRUE(allowed(path));
    for (kit::SaveOperation op : {kit::SaveOperation::Save, kit::SaveOperation::AutosaveInPlace}) {
        fillPortfolio(*doc->portfolio(), 1);
        struct stat before {}, after {};
        ::stat(path.c_str(), &before);
        ASSERT_FALSE(save(*doc, path, op));
        ::stat(path.c_str(), &after);
        // A different inode shows that the file was replaced and not rewritten. The attribute went
        // with the old file, so it is still there only if the save carried it over.
        EXPECT_NE(after.st_ino, before.st_ino) << "a save writes a new file";
        EXPECT_TRUE(allowed(path)) << "after a save of kind " << int(op);
    }
    ASSERT_FALSE(save(*doc, home.root() / "copy.dravel", kit::SaveOperation::SaveTo));
    // The contents are the same, but the approval was for one file and must not spread through
    // copies.
    EXPECT_FALSE(allowed(home.root() / "copy.dravel"));
}

TEST_F(DocumentTest, FailedSaveLeavesThePreviousFileIntact) {
    // Plain single file, plain package, zipped file and compressed package, each with its own way
    // of being replaced.
    for (int code : {0, 2, 3, 4}) {
        SCOPED_TRACE(code);
        const fs::path path = home.root() / fnd::stringWithFormat("keep%d.dravel", code);
        writeSample(path, code, 1);
        Opened opened = open(path);
        auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.document.get());
        ASSERT_TRUE(doc);
        // Memory now holds 4 graphics and the file 1, so the count read back tells which of the
        // two is on disk.
        fillPortfolio(*doc->portfolio(), 3);
        // The writer names each step it reaches, and an error returned here makes that step fail.
        // An empty status lets it go on.
        setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
            // Fails once the new contents are written beside the old file but have not yet taken
            // its place, the point where both exist.
            if (step == "temporary-written") return fnd::Error(fnd::PosixErrorDomain, ENOSPC, "disk full");
            return {};
        });
        auto error = save(*doc, path, kit::SaveOperation::Save);
        // Taken out before the next round, whose writeSample has to succeed.
        setNativeWriteFaultInjector({});
        EXPECT_TRUE(error.has_value());
        ZDPortfolio back;
        ASSERT_TRUE(readPortfolio(back, path.string()));
        EXPECT_EQ(back.models().front()->graphics().size(), 1u);
        // No scratch files are left beside it.
        for (const auto& e : fs::directory_iterator(home.root()))
            EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos) << e.path();
    }
}

TEST_F(DocumentTest, PackageReplacesASingleFileOnlyOnceItIsComplete) {
    const fs::path path = home.root() / "switch.dravel";
    writeSample(path, 0, 1);
    Opened opened = open(path);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.document.get());
    ASSERT_TRUE(doc);
    // The next save must put a folder where there is now a regular file, which a plain rename over
    // the old file cannot do.
    doc->setDocumentFormat(4, nullptr);
    fillPortfolio(*doc->portfolio(), 1);
    setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
        if (step == "temporary-written") return fnd::Error(fnd::PosixErrorDomain, EIO, "failed");
        return {};
    });
    EXPECT_TRUE(save(*doc, path, kit::SaveOperation::Save).has_value());
    setNativeWriteFaultInjector({});
    // After the failure the path is still the old single file, with neither a half-made folder nor
    // a gap in its place.
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(formatOnDisk(path), 0);

    // The same document is saved again. The failed attempt must leave its chosen format in force,
    // so this time the package appears.
    EXPECT_FALSE(save(*doc, path, kit::SaveOperation::Save));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(formatOnDisk(path), 4);
}

TEST_F(DocumentTest, PackageKeepsItsVersionControlFolders) {
    const fs::path path = home.root() / "tracked.dravel";
    writeSample(path, 2, 1);
    // A package is a folder, so a repository can lie inside it. The document knows nothing of
    // these files, and a save that wrote only its own contents would lose them.
    writeFile(path / ".git/HEAD", "ref: refs/heads/main\n");
    Opened opened = open(path);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.document.get());
    ASSERT_TRUE(doc);
    fillPortfolio(*doc->portfolio(), 1);
    EXPECT_FALSE(save(*doc, path, kit::SaveOperation::Save));
    EXPECT_EQ(readFile(path / ".git/HEAD"), "ref: refs/heads/main\n");
}

TEST_F(DocumentTest, AVersionControlFolderThatCannotBeCopiedFailsTheSaveAndKeepsThePackage) {
    const fs::path path = home.root() / "tracked.dravel";
    writeSample(path, 2, 1);
    writeFile(path / ".git/HEAD", "ref: refs/heads/main\n");
    // A socket cannot be copied (as a file on a full disk cannot be written).
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (path / ".git" / "s").string();
    // Strictly less leaves room for the terminating zero that strcpy adds. A long temporary path
    // stops the test here instead of running past the array.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder, and it must be there before the
    // save.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Opened opened = open(path);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.document.get());
    ASSERT_TRUE(doc);
    // Taken before the edit and the save, so the comparison below covers the whole main file and
    // not just its graphics.
    const std::string before = readFile(path / "data.plist");
    fillPortfolio(*doc->portfolio(), 1);
    auto error = save(*doc, path, kit::SaveOperation::Save);
    ::close(sock);
    // A package without its history must not pass for a successful save, even though the drawing
    // itself could be written.
    EXPECT_TRUE(error.has_value()) << "the save reported success";
    EXPECT_EQ(readFile(path / "data.plist"), before) << "the old package stays";
    EXPECT_EQ(readFile(path / ".git/HEAD"), "ref: refs/heads/main\n");
}

// A failed save says once that the document could not be saved and gives
// the cause (not "Input/output error") below it, for each form of the file
// and for the package's version-control copy.
TEST_F(DocumentTest, EverySaveFailureShowsItsCauseOnce) {
    // The expected causes come from the system's own texts, so the comparison does not depend on
    // their wording.
    const std::string tooLarge = std::strerror(EFBIG), full = std::strerror(ENOSPC);
    // One way for a save to fail. The graphics and history fields decide which write meets the
    // limit first: the document itself or the copied version-control folder.
    const struct Case {
        const char* name;
        int code;          // the document's format
        int graphics;      // enough to pass the limit, or few enough to stay under it
        bool history;      // a package with a version-control folder past the limit
        bool diskFull;     // the write fails with ENOSPC once the contents are written
        std::string cause;
    } cases[] = {
        {"flat file", 0, 3000, false, false, tooLarge},
        {"package", 2, 3000, false, false, tooLarge},
        {"zipped file", 3, 3000, false, false, tooLarge},
        {"version-control copy", 2, 1, true, false, tooLarge},
        {"full disk, flat file", 0, 1, false, true, full},
        {"full disk, package", 2, 1, false, true, full},
    };
    // Past a document of a few graphics, short of one of thousands even compressed.
    constexpr rlim_t limit = 16 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = home.root() / (std::string(c.name) + ".dravel");
        writeSample(path, c.code, 1);
        // The pack is twice the limit, 32768 bytes against 16384, while the document with its few
        // graphics stays below it. Only the copy of the folder can fail. It is written before the
        // limit is in force.
        if (c.history) writeFile(path / ".git/objects/pack/big.pack", std::string(2 * limit, 'p'));
        Opened opened = open(path);
        auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.document.get());
        ASSERT_TRUE(doc);
        fillPortfolio(*doc->portfolio(), c.graphics);
        std::string message, informative;
        int alerts = 0;
        // Answers at once in place of a user and counts the alerts, so a failure that is reported
        // at two levels shows as 2.
        kit::testing::setAlertResponder([&](const kit::Alert& a) {
            ++alerts;
            message = a.messageText();
            informative = a.informativeText();
            return kit::AlertFirstButtonReturn;
        });
        // The size limit can produce only EFBIG, so a full disk is imitated with the injector and
        // the limit is left open.
        if (c.diskFull)
            setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
                if (step == "temporary-written") return fnd::Error::posix(ENOSPC);
                return {};
            });
        // Left empty until the completion runs, which tells a save that failed from one that did
        // not answer.
        std::optional<bool> saved;
        {
            // Lives in a block of its own so that the limit covers only the save. The checks
            // afterwards and the next round's sample file must be free to write.
            FileSizeLimit guard(c.diskFull ? RLIM_INFINITY : limit);
            ASSERT_TRUE(guard.active());
            // Unlike the fixture's save, this call also presents the error to the user, and that
            // is the subject here.
            doc->saveDocumentWithCompletion([&](bool ok) { saved = ok; });
            kit::Application::shared().processEvents();
        }
        setNativeWriteFaultInjector({});
        ASSERT_TRUE(saved.has_value());
        EXPECT_FALSE(*saved);
        EXPECT_EQ(alerts, 1);
        EXPECT_EQ(message, "The document “" + path.filename().string() + "” could not be saved.");
        EXPECT_EQ(informative, c.cause);
        // The failed save takes nothing from memory: the 3000 added graphics and the first one
        // give 3001.
        EXPECT_EQ(graphicCount(*doc), std::size_t(c.graphics) + 1);
        ZDPortfolio back;
        ASSERT_TRUE(readPortfolio(back, path.string())) << "the old file stays";
        EXPECT_EQ(back.models().front()->graphics().size(), 1u);
        // Closed while this round's message variables still exist, since the responder refers to
        // them and is replaced only in the next round.
        doc->close();
    }
}

TEST_F(DocumentTest, NativeDestinationRefusesAForeignType) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    const fs::path path = home.root() / "image.dravel";
    // The name says drawing and the type says PNG. The type must not be written under a native
    // name.
    auto error = save(*doc, path, kit::SaveOperation::SaveAs, fnd::TypePNG);
    ASSERT_TRUE(error.has_value());
    // The refusal may be wrapped by the layers above it. The loop goes down the chain until it
    // meets the expected domain, or stops at the innermost error and lets the checks fail.
    fnd::Error e = *error;
    while (e.domain != DravelErrorDomain && e.underlying) e = *e.underlying;
    EXPECT_EQ(e.domain, DravelErrorDomain);
    EXPECT_EQ(e.code, 1);
    EXPECT_NE(e.localizedDescription.find("image.dravel"), std::string::npos);
    EXPECT_NE(e.localizedDescription.find(fnd::TypePNG), std::string::npos);
    // The refusal comes before anything is written at the destination.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DocumentTest, ExportThatCannotBeMadeReportsItsFailure) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    auto error = save(*doc, home.root() / "out.ai", kit::SaveOperation::SaveTo, fnd::TypeIllustrator);
    // A type the document has no writer for must give an error, not an empty file or a silent
    // success.
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(fs::exists(home.root() / "out.ai"));
}

TEST_F(DocumentTest, ExportsToPDFEPSSVGAndBitmaps) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    fillPortfolio(*doc->portfolio(), 2);
    // A second canvas without graphics, there to make the page count of the two PDF exports
    // differ.
    doc->portfolio()->addModelWithUndoManager(nullptr);
    const struct {
        const char* name;
        const char* type;
        // The bytes the file must begin with. They prove the format actually written, which the
        // file name does not.
        const char* magic;
    } cases[] = {{"a.pdf", fnd::TypePDF, "%PDF"},   {"a.eps", fnd::TypeEPS, "%!PS"},  {"a.svg", fnd::TypeSVG, "<?xml"},
                 {"a.png", fnd::TypePNG, "\x89PNG"}, {"a.jpg", fnd::TypeJPEG, "\xff\xd8"}, {"a.tiff", fnd::TypeTIFF, "II"}};
    for (const auto& c : cases) {
        const fs::path path = home.root() / c.name;
        auto error = save(*doc, path, kit::SaveOperation::SaveTo, c.type);
        ASSERT_FALSE(error) << c.name << ": " << error->message();
        EXPECT_EQ(readFile(path).rfind(c.magic, 0), 0u) << c.name;
    }
    // Six exports later the document is still untitled, because Save To does not adopt the file it
    // writes.
    EXPECT_TRUE(doc->fileURL().empty());
    // The entire document in a PDF: one page per canvas.
    auto count = [](const std::string& s, const std::string& what) {
        std::size_t n = 0;
        // Moves on by one character after each match, so the search ends at the last one.
        for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    auto pages = [&](const fs::path& p) {
        const std::string pdf = readFile(p);
        // "/Type /Page" is also the beginning of "/Type /Pages", the node that groups the pages.
        // For two pages and one such node the counts are 3 and 1, which leaves 2.
        return count(pdf, "/Type /Page") - count(pdf, "/Type /Pages");
    };
    EXPECT_EQ(pages(home.root() / "a.pdf"), 1u);
    doc->portfolio()->exportSettings()->setExportAreaType(4);
    ASSERT_FALSE(save(*doc, home.root() / "all.pdf", kit::SaveOperation::SaveTo, fnd::TypePDF));
    EXPECT_EQ(pages(home.root() / "all.pdf"), 2u);
}

TEST_F(DocumentTest, NativeExportUsesTheExportFormatAndLeavesTheDocumentsOwn) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    // The document's own format is 1 and the export's is 3, so the file shows which of the two was
    // used.
    doc->setDocumentFormat(1, nullptr);
    doc->portfolio()->exportSettings()->setDravelDocumentFormat(3);
    // The read-only mark belongs to the exported copy. It must be found in the file but not on the
    // document, which stays editable.
    doc->portfolio()->exportSettings()->setExportDravelReadOnly(true);
    EXPECT_FALSE(save(*doc, home.root() / "zipped.dravel", kit::SaveOperation::SaveTo));
    EXPECT_EQ(formatOnDisk(home.root() / "zipped.dravel"), 3);
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1);
    EXPECT_FALSE(doc->readOnly());
    ZDPortfolio back;
    ASSERT_TRUE(readPortfolio(back, (home.root() / "zipped.dravel").string()));
    EXPECT_TRUE(back.readOnly());
}

TEST_F(DocumentTest, RevertReadsTheFileAgainAndTellsTheWindows) {
    const fs::path path = home.root() / "revert.dravel";
    writeSample(path, 0, 1);
    Opened opened = open(path);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(opened.document.get());
    ASSERT_TRUE(doc);
    // Memory holds 3 graphics and the file 1, so a count of 1 afterwards can only come from
    // reading the file again.
    fillPortfolio(*doc->portfolio(), 2);
    int reverted = 0;
    // The observer is bound to this one document, so a notice posted for another would not be
    // counted.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDAbstractDocument::RevertedNotification, doc, [&](const fnd::Notification&) { ++reverted; });
    ASSERT_TRUE(doc->revertToContentsOfURL(path.string(), fnd::TypeDravel));
    EXPECT_EQ(graphicCount(*doc), 1u);
    EXPECT_EQ(reverted, 1);
    // A failed revert posts nothing.
    EXPECT_FALSE(doc->revertToContentsOfURL((home.root() / "gone.dravel").string(), fnd::TypeDravel));
    EXPECT_EQ(reverted, 1);
}

// A failed open names the file; only a file that names a newer format
// version than this build reads is said to be perhaps from a newer version.
TEST_F(DocumentTest, FailingFileGetsTheRewordedErrorThatFitsItsCause) {
    const fs::path good = home.root() / "good.dravel";
    writeSample(good, 0);
    // The readable text of format 0, taken before the next line writes the same path again in a
    // compressed form.
    const std::string xml = readFile(good);
    writeSample(good, 1);  // gzip
    std::string flipped = readFile(good);
    // Changes one bit in the middle. The header at the front stays as it was, so the file is still
    // taken for gzip and the damage shows only while it is expanded.
    flipped[flipped.size() / 2] ^= 0x10;
    // 24 MiB of spaces shrink to a small file, so the size on disk gives no warning and the limit
    // has to act during expansion.
    auto bomb = gzipCompress(std::string(24u << 20, ' '));
    ASSERT_TRUE(bomb);
    // A complete, readable drawing in which only the version is changed, so nothing but the
    // version can be the cause of the failure.
    fnd::Value newer = *fnd::readPropertyList(xml);
    newer.set(FormatVersionKey, "2.1");
    const std::string plain = "The document \"Broken.dravel\" could not be opened.";
    const std::string perhapsNewer =
        plain + " If this document was created by a newer version of ZorvDravel, it may use a format that this version of "
                "ZorvDravel does not understand.";
    struct Case {
        const char* what;
        std::string bytes;
        std::string description;
        const char* reason;  // part of the informative text
    };
    // The description and the reason are checked apart: four causes share the plain description,
    // and only the reason tells them from one another.
    const Case cases[] = {
        {"truncated", xml.substr(0, xml.size() / 2), plain, "damaged or incomplete"},
        {"cut inside a value", "<?xml version=\"1.0\"?><plist><dict><key>Sheets</key><string>", plain,
         "damaged or incomplete"},
        {"a bit flipped", flipped, plain, "compressed data is damaged"},
        {"a compression bomb", *bomb, plain, "expands to more than"},
        {"a newer format version", *fnd::writeXMLPropertyList(newer), perhapsNewer, "newer format (version 2.1)"},
    };
    for (const Case& c : cases) {
        // The same path is written anew each round, so the file name in the expected message stays
        // the same.
        const fs::path path = home.root() / "Broken.dravel";
        writeFile(path, c.bytes);
        Opened opened = open(path);
        EXPECT_EQ(opened.calls, 1) << c.what;
        EXPECT_FALSE(opened.document) << c.what;
        ASSERT_TRUE(opened.error.has_value()) << c.what;
        EXPECT_EQ(opened.error->localizedDescription, c.description) << c.what;
        EXPECT_NE(opened.error->failureReason.find(c.reason), std::string::npos) << c.what << ": " << opened.error->failureReason;
        // A document whose reading failed must not stay behind in the controller's list.
        EXPECT_TRUE(controller.documents().empty()) << c.what;
    }
    // A file that is not there (a command line's, a deleted recent one's) says so.
    Opened gone = open(home.root() / "Missing.dravel");
    ASSERT_TRUE(gone.error.has_value());
    EXPECT_EQ(gone.error->localizedDescription, "The document \"Missing.dravel\" could not be opened.");
    EXPECT_NE(gone.error->failureReason.find("No such file or directory"), std::string::npos)
        << "no reason: \"" << gone.error->failureReason << "\"";
}

TEST_F(DocumentTest, SecondRequestWhileOpeningIsCancelled) {
    const fs::path path = home.root() / "twice.dravel";
    writeSample(path, 0);
    int calls = 0;
    std::vector<bool> cancelled;
    auto completion = [&](std::shared_ptr<kit::Document>, bool, std::optional<fnd::Error> e) {
        ++calls;
        // A request that was answered with a document has no error and so counts as false.
        cancelled.push_back(e && e->isUserCancelled());
    };
    controller.openDocumentWithContentsOfURL(path.string(), false, completion);
    // The path counts as being opened from the call until its completion, which is how the second
    // request is recognised.
    EXPECT_TRUE(controller.isOpening(path.string()));
    controller.openDocumentWithContentsOfURL(path.string(), false, completion);
    kit::Application::shared().processEvents();
    EXPECT_EQ(calls, 2);
    // Both requests are answered, one with the document and one with a cancel. Leaving the second
    // unanswered would keep its caller waiting.
    EXPECT_EQ(std::count(cancelled.begin(), cancelled.end(), true), 1);
    EXPECT_EQ(controller.documents().size(), 1u);
    EXPECT_FALSE(controller.isOpening(path.string()));
}

TEST_F(DocumentTest, FoldersWithXcodeProjectsAskHowToImport) {
    const fs::path folder = home.root() / "Code";
    writeFile(folder / "A.xcodeproj/project.pbxproj", "x");
    writeFile(folder / "B.xcodeproj/project.pbxproj", "x");
    std::vector<std::string> buttons;
    // The responder reads this variable by reference, so changing it later changes the answer
    // without a new responder. The third button is Cancel.
    long answer = kit::AlertThirdButtonReturn;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        buttons = a.buttonTitles();
        return answer;
    });
    Opened cancelled = open(folder);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Import Folder Hierarchy", "Import Xcode Project", "Cancel"}));
    ASSERT_TRUE(cancelled.error);
    // The user's own choice comes back as a cancel, which callers can tell from a real failure.
    EXPECT_TRUE(cancelled.error->isUserCancelled());

    // Each project goes its own way, with the completion called for each.
    answer = kit::AlertSecondButtonReturn;
    Opened projects = open(folder);
    // One call for each of A and B. A caller of the controller must be ready for its completion to
    // run more than once.
    EXPECT_EQ(projects.calls, 2);
}

TEST_F(DocumentTest, KeyboardShortcutSetIsImportedAndOpensNoDocument) {
    const fs::path path = home.root() / "Mine.dravel-shortcuts";
    writeFile(path, "{}");
    std::vector<std::string> imported;
    // The set goes to this hook and not to a document. It is static, so the fixture clears it
    // after the test.
    ZDDocumentController::setShortcutImporter([&](const std::vector<std::string>& p) { imported = p; });
    Opened opened = open(path);
    EXPECT_EQ(imported, (std::vector<std::string>{path.string()}));
    EXPECT_EQ(opened.calls, 1);
    EXPECT_FALSE(opened.document);
    // Handing the set over is the whole of opening it: no error, not even a cancel.
    EXPECT_FALSE(opened.error) << opened.error->localizedDescription;
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(DocumentTest, KeyboardShortcutSetWithNothingToShowItTellsSo) {
    const fs::path path = home.root() / "Mine.dravel-shortcuts";
    writeFile(path, "{}");
    // The same kind of file as in the test before, but with no importer set, so nobody can take
    // the set over.
    Opened opened = open(path);
    EXPECT_EQ(opened.calls, 1);
    EXPECT_FALSE(opened.document);
    ASSERT_TRUE(opened.error);
    EXPECT_FALSE(opened.error->isUserCancelled()) << "a cancelled error is shown to nobody";
    // With nobody to take it, the message has to name both the file and what it is, or the user
    // would see nothing happen.
    EXPECT_NE(opened.error->localizedDescription.find("Mine.dravel-shortcuts"), std::string::npos);
    EXPECT_NE(opened.error->localizedDescription.find("keyboard shortcut set"), std::string::npos);
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(DocumentTest, UntitledDocumentsStartFromTheDefaultTemplate) {
    const fs::path templ = home.root() / "Three.dvtemplate";
    writeSample(templ, 0, 3);
    ZDDocumentController::setDefaultTemplateProvider([&] { return templ.string(); });
    // The type is given by another name here, and the document still comes out with TypeDravel as
    // its file type.
    auto made = controller.makeUntitledDocumentOfType("ZorvDravel Format");
    ASSERT_TRUE(made.ok());
    auto* doc = dynamic_cast<ZDAbstractDocument*>(made->get());
    ASSERT_TRUE(doc);
    EXPECT_EQ(graphicCount(*doc), 3u);
    EXPECT_EQ(doc->fileType(), fnd::TypeDravel);
    // The template supplies contents only. If its path came along, the first save would overwrite
    // the template.
    EXPECT_TRUE(doc->fileURL().empty());
    // The template is a plain single file, code 0, yet the new document prefers the zipped form,
    // code 3: the format is not inherited.
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypeZippedSingleFile);
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 3);
    // Making a document does not add it to the controller's list.
    EXPECT_TRUE(controller.documents().empty());

    // A template file that went missing answers the missing-file error.
    fs::remove(templ);
    auto missing = controller.makeUntitledDocumentOfType(fnd::TypeDravel);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, fnd::FileReadNoSuchFileError);

    // Resource types start empty, with one canvas.
    auto stencil = controller.makeUntitledDocumentOfType(fnd::TypeStencil);
    ASSERT_TRUE(stencil.ok());
    auto* s = dynamic_cast<ZDAbstractDocument*>(stencil->get());
    EXPECT_TRUE(s->isPalette());
    EXPECT_EQ(s->portfolio()->models().size(), 1u);
}

TEST(DocumentFormats, CodesAndUndo) {
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    fnd::UndoManager um;
    for (int code = 0; code <= 4; ++code) {
        doc->setDocumentFormat(code, nullptr);
        EXPECT_EQ(doc->documentFormatForPreferredFileType(), code);
    }
    doc->setDocumentFormat(1, nullptr);
    // 7 is outside the codes 0 to 4 and is ignored: the format stays 1 and is not pulled to the
    // nearest valid code.
    doc->setDocumentFormat(7, nullptr);
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1);
    // The change is recorded inside a group opened by hand, because there is no event loop here to
    // open and close one. It is closed before undo is called.
    um.beginUndoGrouping();
    doc->setDocumentFormat(4, &um);
    um.endUndoGrouping();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 4);
    // One undo goes from 4 back to 1. The earlier changes were made with a null undo manager and
    // left nothing to undo.
    um.undo();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1);
}

TEST(DocumentTypes, NativeAndMultiCanvasTypes) {
    EXPECT_TRUE(isNativeDocumentType(fnd::TypeTemplatePackage));
    EXPECT_FALSE(isNativeDocumentType(fnd::TypePNG));
    // An empty type is an ordinary "no", not an error, here and in the multi-canvas check below.
    EXPECT_FALSE(isNativeDocumentType(""));
    EXPECT_TRUE(ZDAbstractDocument::documentTypeSupportsMultipleModels(fnd::TypePDF));
    EXPECT_TRUE(ZDAbstractDocument::documentTypeSupportsMultipleModels(fnd::TypeDravelPackage));
    EXPECT_FALSE(ZDAbstractDocument::documentTypeSupportsMultipleModels(fnd::TypePNG));
    EXPECT_FALSE(ZDAbstractDocument::documentTypeSupportsMultipleModels(""));
    auto doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    // A type may have several usual extensions; the short "jpg" is the one offered.
    EXPECT_EQ(doc->fileNameExtensionForType(fnd::TypeJPEG, kit::SaveOperation::SaveTo), "jpg");
}

}  // namespace

namespace {

// Like DocumentTest but without a TearDown, so a test here that sets a shared hook has to clear it
// itself.
class NewResourceTest : public ::testing::Test {
protected:
    void SetUp() override { kit::Application::shared(); }
    apptest::TempHome home;
    ZDDocumentController controller;
};

TEST_F(NewResourceTest, NewStencilTemplateAndDiagramStyleOpenForEditing) {
    // The three calls return nothing. Their documents are found in the controller's list in the
    // order of the calls, which the types array below relies on.
    controller.newPalette();
    controller.newTemplate();
    controller.newDiagramStyle();
    ASSERT_EQ(controller.documents().size(), 3u);
    const char* types[] = {fnd::TypeStencil, fnd::TypeTemplate, fnd::TypeDiagramStyle};
    for (int i = 0; i < 3; ++i) {
        auto* doc = dynamic_cast<ZDAbstractDocument*>(controller.documents()[i].get());
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->fileType(), types[i]);
        EXPECT_TRUE(doc->fileURL().empty());
        // Stencils and templates can also be opened merely for use, so a newly made one has to be
        // marked for editing.
        EXPECT_TRUE(doc->shouldEditPalette());
        EXPECT_EQ(doc->preferredFileType(), NativeFileTypeZippedSingleFile);
        EXPECT_FALSE(doc->portfolio()->models().empty());
    }
    // The diagram style starts from its starter file, which has a layout.
    auto* style = dynamic_cast<ZDAbstractDocument*>(controller.documents()[2].get());
    EXPECT_FALSE(style->portfolio()->models().front()->graphics().empty());
}

TEST_F(NewResourceTest, EditingACopyOfAReadOnlyStencilLeavesTheFileAlone) {
    const fs::path path = home.root() / "Locked.dvstencil";
    writeSample(path, 0, 2);
    const std::string before = readFile(path);
    // Takes away the right to write, so the source is a file that could not be edited in place.
    fs::permissions(path, fs::perms::owner_read);
    controller.copyAndEditPalette(path.string());
    ASSERT_EQ(controller.documents().size(), 1u);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(controller.documents()[0].get());
    // Without a file of its own the copy cannot be saved over the locked original by mistake.
    EXPECT_TRUE(doc->fileURL().empty());
    // The lock belongs to the original file and must not pass to the copy, which is there to be
    // changed.
    EXPECT_FALSE(doc->readOnly());
    EXPECT_TRUE(doc->isPalette());
    EXPECT_EQ(graphicCount(*doc), 2u);
    EXPECT_EQ(readFile(path), before);
    fs::permissions(path, fs::perms::owner_all);
}

TEST_F(NewResourceTest, FormatMenuShowsTheLegacyFormatsOnlyWhileCurrent) {
    // Gives the new document a plain window controller. Without one the controller would have no
    // topmost document, and the menu commands act on that.
    ZDAbstractDocument::setWindowControllerFactory([](ZDAbstractDocument&) {
        return std::make_unique<kit::WindowController>();
    });
    controller.newTemplate();
    // The document already has its window controller, so the shared factory can be cleared at
    // once.
    ZDAbstractDocument::setWindowControllerFactory(nullptr);
    auto* doc = dynamic_cast<ZDAbstractDocument*>(controller.documents()[0].get());
    ASSERT_TRUE(doc && !doc->windowControllers().empty());
    ASSERT_EQ(controller.topmostDocument(), doc);
    // Makes one of the legacy formats current, the case in which its item has to stay visible.
    doc->setDocumentFormat(1, nullptr);

    std::vector<std::unique_ptr<kit::MenuItem>> items;
    for (long tag = 0; tag <= 4; ++tag) {
        items.push_back(std::make_unique<kit::MenuItem>("Format", kit::Selector("changeDocumentFormat:")));
        // The tag is the format code, and it is the one thing that tells the five items apart.
        items.back()->setTag(tag);
    }
    std::vector<bool> enabled, hidden, checked;
    for (auto& item : items) {
        // Validation also sets the item's hidden flag and check mark, so it has to run before
        // those two are read.
        enabled.push_back(controller.validateMenuItem(*item));
        hidden.push_back(item->isHidden());
        checked.push_back(item->state() == kit::ControlState::On);
    }
    // With format 1 current, items 0 and 2 are off and hidden as legacy formats. Item 1 is legacy
    // too but stays because the document uses it, and 3 and 4 are offered regardless.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, true, true}));
    EXPECT_EQ(hidden, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(checked, (std::vector<bool>{false, true, false, false, false}));

    // Choosing format 3 is undoable; an untitled document can change format but not go to the Trash.
    kit::MenuItem trash("Trash", kit::Selector("moveTopDocumentToTrash:"));
    EXPECT_FALSE(controller.validateMenuItem(trash));
    // Starts from an empty history, so the undo at the end can only take back the format change.
    doc->undoManager()->removeAllActions();
    controller.changeDocumentFormat(items[3].get());
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1) << "the change comes in a later turn";
    kit::Application::shared().processEvents();
    // The change was recorded in the group that the event turn opened. It has to be closed before
    // undo can treat it as one finished step.
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 3);
    doc->undoManager()->undo();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1);
}

}  // namespace
