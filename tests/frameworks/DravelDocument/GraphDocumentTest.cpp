// The native document: reading and writing every form through the desktop
// layer's safe save, the format state, the window information hook, kinds by
// document type, the property-list entry points, undo through the document.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "DravelDocument/GraphDocument.h"
#include "GraphDocumentTestSupport.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder, removed when the test program ends.
std::string folderFor(const std::string& name) {
    // The folders are removed in a destructor, where an exception would end the program, so
    // remove_all gets an error code and failures are ignored.
    struct Cleaner {
        std::vector<fs::path> dirs;
        ~Cleaner() {
            std::error_code ec;
            for (const auto& d : dirs) fs::remove_all(d, ec);
        }
    };
    // Being static, it is made on the first call, shared by all later ones and destroyed at
    // program end, so a test's files stay in place until then.
    static Cleaner cleaner;
    // The process number keeps test programs running at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("zd-graphdocument-" + name + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left. Some tests count the
    // entries in their folder and need it to start empty.
    fs::remove_all(dir);
    fs::create_directories(dir);
    cleaner.dirs.push_back(dir);
    return dir.string();
}

using graphdocumenttest::readFile;

// Gives a new document two canvases, one rectangle with text on the first, and user data, so that
// a round trip has something of each to lose. The ASSERT leaves only this function, not the
// calling test.
void fill(GraphDocument& doc) {
    ZDModel* m = doc.currentModel();
    ASSERT_TRUE(m);
    m->setSheetTitle("Main", nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 100, 50});
    g->setTextContents("Hello", nullptr);
    m->addGraphic(g, nullptr);
    auto second = doc.portfolio()->addModelAtIndex(1, nullptr);
    second->setSheetTitle("Second", nullptr);
    doc.portfolio()->setUserData(fnd::dict({{"kMDItemTitle", "Doc"}}), nullptr);
}

// Acts as both a window controller and the source of the window information. `info` is public so
// that a test can compare what was written with what was supplied.
class InfoController : public kit::WindowController, public GraphDocumentWindowInfoSource {
public:
    fnd::Value info = fnd::dict({{"Zoom", 1.5}, {"Frame", "{{1, 2}, {300, 200}}"}});
    fnd::Value propertyListRepresentation() const override { return info; }
};

}  // namespace

TEST(GraphDocument, NewDocumentHasOneCanvasAndTheDocumentsUndoManager) {
    GraphDocument doc;
    ASSERT_EQ(doc.portfolio()->models().size(), 1u);
    EXPECT_EQ(doc.currentModel(), doc.portfolio()->models()[0].get());
    EXPECT_EQ(doc.portfolio()->undoManager(), doc.undoManager());
    EXPECT_EQ(doc.currentModel()->undoManager(), doc.undoManager());
    ASSERT_TRUE(doc.exportSettings());
    // Model changes made with the document's undo manager edit the document.
    doc.currentModel()->addLayerAtCombinedIndex(0, doc.undoManager());
    // Undo groups normally close when the event ends. No event loop runs here, so the group is
    // closed by hand before the edited state is checked and undo is called.
    doc.undoManager()->endAutomaticGroupIfOpen();  // the end of the event
    EXPECT_TRUE(doc.isDocumentEdited());
    doc.undoManager()->undo();
    // The layer was the only change, so undoing it brings the document back to its unedited state
    // as well as to one layer.
    EXPECT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(doc.currentModel()->combinedLayers().size(), 1u);
}

TEST(GraphDocument, TakesAPortfolioBuiltElsewhere) {
    GraphDocument doc;
    auto built = std::make_shared<ZDPortfolio>();
    built->addModelAtIndex(0, nullptr)->setSheetTitle("Imported", nullptr);
    doc.setPortfolio(built);
    // The document takes the very object it was given, not a copy, and attaches its own undo
    // manager to it.
    EXPECT_EQ(doc.portfolio(), built);
    EXPECT_EQ(built->undoManager(), doc.undoManager());
    EXPECT_EQ(doc.currentModel()->sheetTitle(), "Imported");
    // A null portfolio is ignored, so the document keeps the one it has and is not left without
    // any.
    doc.setPortfolio(nullptr);
    EXPECT_EQ(doc.portfolio(), built);
}

TEST(GraphDocument, KindsFollowTheDocumentType) {
    struct Row {
        const char* type;
        bool palette, templ, style;
    } rows[] = {
        {fnd::TypeDravel, false, false, false},          {fnd::TypeDravelPackage, false, false, false},
        {fnd::TypeStencil, true, false, false},          {fnd::TypeStencilPackage, true, false, false},
        {fnd::TypeTemplate, false, true, false},         {fnd::TypeTemplatePackage, false, true, false},
        {fnd::TypeDiagramStyle, false, false, true},     {fnd::TypeDiagramStylePackage, false, false, true},
    };
    // Each type is paired with its package variant, and both must give the same kind. At most one
    // of the three flags is true, and for a plain drawing none is.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        GraphDocument doc;
        doc.setFileType(r.type);
        EXPECT_EQ(doc.isPalette(), r.palette);
        EXPECT_EQ(doc.isTemplate(), r.templ);
        EXPECT_EQ(doc.isDiagramStyle(), r.style);
        EXPECT_TRUE(GraphDocument::isNativeType(r.type));
    }
}

// The form written depends on both the type and the preferred form. A package type gives a package
// even when a single file is preferred, while the stencil type, which is not a package type,
// becomes a package through the preference alone.
TEST(GraphDocument, SavesAndReadsEveryFormThroughTheSafeSave) {
    std::string folder = folderFor("forms");
    struct Row {
        const char* name;
        const char* type;
        int preferred;
        bool compressed;
        int expectedForm;
    } rows[] = {
        {"flat", fnd::TypeDravel, NativeFileTypeSingleFile, false, NativeFileTypeSingleFile},
        {"flat gzip", fnd::TypeDravel, NativeFileTypeSingleFile, true, NativeFileTypeSingleFile},
        {"zipped", fnd::TypeDravel, NativeFileTypeZippedSingleFile, false, NativeFileTypeZippedSingleFile},
        {"package type", fnd::TypeDravelPackage, NativeFileTypeSingleFile, false, NativeFileTypePackage},
        {"package", fnd::TypeStencil, NativeFileTypePackage, true, NativeFileTypePackage},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GraphDocument doc;
        fill(doc);
        doc.setWindowInfo(fnd::dict({{"Sidebar", 200}}));
        doc.setPreferredFileType(r.preferred);
        doc.setSaveCompressed(r.compressed);
        // The flag is part of what is saved. It does not stop this save, and the document read
        // back must have it set.
        doc.setReadOnly(true);
        std::string path = folder + "/" + r.name + ".dravel";
        ASSERT_TRUE(doc.writeSafelyToURL(path, r.type, kit::SaveOperation::Save));
        fnd::Value expected = doc.portfolio()->propertyListRepresentation();

        GraphDocument back;
        ASSERT_TRUE(back.readFromURL(path, r.type));
        // What is read back is the form actually found on disk, which for "package type" differs
        // from the preference set before saving.
        EXPECT_EQ(back.preferredFileType(), r.expectedForm);
        EXPECT_EQ(back.saveCompressed(), r.compressed);
        EXPECT_TRUE(back.readOnly());
        EXPECT_EQ(back.windowInfo(), doc.windowInfo());
        EXPECT_EQ(back.documentInfo().creator, "ZorvDravel");
        EXPECT_EQ(back.portfolio()->propertyListRepresentation(), expected);
        ASSERT_EQ(back.portfolio()->models().size(), 2u);
        EXPECT_EQ(back.currentModel()->graphics().size(), 1u);
        EXPECT_EQ(back.portfolio()->undoManager(), back.undoManager());
        // Nothing but the document is left in the folder.
        std::size_t entries = 0;
        // A hidden entry counts as 100, so a single leftover whose name starts with a dot pushes
        // the sum far beyond the few documents expected.
        for (const auto& e : fs::directory_iterator(folder)) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
        // The row's position in the array plus one is the number of documents saved so far; the
        // third row expects 3. This needs `r` to be a reference, since the address of a copy would
        // say nothing about its position.
        EXPECT_EQ(entries, static_cast<std::size_t>(&r - &rows[0] + 1));
    }
}

using graphdocumenttest::DocumentWithEntry;

// A save makes the graphics as it writes them; the file is the one the whole
// list, subclass entries and all, would make.
TEST(GraphDocument, SavesWhatTheWholeListWrites) {
    std::string folder = folderFor("pieces");
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        DocumentWithEntry doc;
        fill(doc);
        for (int i = 0; i < 300; ++i) {
            auto g = ShapedGraphic::graphicWithShapeName("Circle", {double(i), double(2 * i), 30, 20});
            g->setTextContents("shape " + std::to_string(i), nullptr);
            // The circles alternate between the two canvases, 150 each. The first canvas also has
            // the rectangle from fill, hence 151 graphics there and 150 on the second.
            doc.portfolio()->models()[i % 2]->addGraphic(g, nullptr);
        }
        doc.setWindowInfo(fnd::dict({{"Sidebar", 200}}));
        doc.setSaveCompressed(compressed);
        std::string saved = folder + "/saved" + std::to_string(compressed) + ".dravel";
        std::string whole = folder + "/whole" + std::to_string(compressed) + ".dravel";
        ASSERT_TRUE(doc.writeSafelyToURL(saved, fnd::TypeDravel, kit::SaveOperation::Save));
        fnd::Value list = doc.documentPropertyListRepresentation();
        ASSERT_EQ(list["Sheets"][0]["GraphicsList"].size(), 151u);
        // Writes the complete list in one go, with the same form and compression as the save, to
        // get the file to compare against.
        ASSERT_TRUE(writeNativeDocument(list, whole, {NativeFileTypeSingleFile, compressed}));
        // The files must match byte for byte, and in the gzip case that includes the compressed
        // data. Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
        EXPECT_TRUE(readFile(saved) == readFile(whole));
        // Equal files could still both lack something, so the saved one is read back and checked
        // for the subclass entry and the graphics.
        fnd::Value back = *readNativeDocument(saved);
        EXPECT_EQ(back["OwnEntry"], fnd::array({1, 2, 3}));
        EXPECT_EQ(back["Sheets"][1]["GraphicsList"].size(), 150u);
    }
}

TEST(GraphDocument, WindowInfoComesFromTheWindowController) {
    std::string folder = folderFor("windowinfo");
    GraphDocument doc;
    fill(doc);
    auto controller = std::make_unique<InfoController>();
    // The document takes ownership of the controller on the next line, so a plain pointer is kept
    // for comparing with its `info` later.
    InfoController* c = controller.get();
    doc.addWindowController(std::move(controller));
    std::string path = folder + "/w.dravel";
    ASSERT_TRUE(doc.writeSafelyToURL(path, fnd::TypeDravel, kit::SaveOperation::Save));
    fnd::Value plist = *readNativeDocument(path);
    EXPECT_EQ(plist[WindowInfoKey], c->info);
    // No window information was set on the document, so this value can only have come from the
    // controller.
    EXPECT_EQ(doc.windowInfo(), c->info);
    EXPECT_EQ(doc.documentPropertyListRepresentation()[WindowInfoKey], c->info);
}

TEST(GraphDocument, PropertyListEntryPoints) {
    GraphDocument doc;
    fill(doc);
    fnd::Value plist = doc.documentPropertyListRepresentation();
    // Callers add keys of their own to the result.
    plist.set("CallerKey", "kept by the caller");
    EXPECT_EQ(plist["Sheets"].size(), 2u);
    GraphDocument other;
    // The extra key added by the caller does not make the list unreadable, and the portfolio comes
    // out equal to the first document's.
    ASSERT_TRUE(other.loadPropertyListRepresentation(plist));
    EXPECT_EQ(other.portfolio()->propertyListRepresentation(), doc.portfolio()->propertyListRepresentation());
    // A damaged list is refused and the document keeps what it had.
    PropertyListImportContext context;
    // The context is optional, as the call above shows. When given, it collects the errors in
    // addition to the status that is returned.
    auto st = other.loadPropertyListRepresentation(fnd::dict({{"Sheets", 5}}), &context);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().localizedDescription.find("canvas list is damaged"), std::string::npos);
    EXPECT_FALSE(context.errors().empty());
    EXPECT_EQ(other.portfolio()->models().size(), 2u);
}

TEST(GraphDocument, FailedReadAndFailedSaveChangeNothing) {
    std::string folder = folderFor("failures");
    GraphDocument doc;
    fill(doc);
    std::string path = folder + "/doc.dravel";
    ASSERT_TRUE(doc.writeSafelyToURL(path, fnd::TypeDravel, kit::SaveOperation::Save));
    std::string saved = readFile(path);

    // A truncated file does not replace the open contents.
    std::string bad = folder + "/bad.dravel";
    // The stream is a temporary that closes at the end of this statement, so the shortened file is
    // complete on disk before it is read.
    std::ofstream(bad, std::ios::binary) << saved.substr(0, saved.size() / 3);
    GraphDocument reader;
    // The reader gets contents of its own first; with an empty document, a failed read that wiped
    // everything could go unnoticed.
    fill(reader);
    fnd::Value before = reader.portfolio()->propertyListRepresentation();
    auto st = reader.readFromURL(bad, fnd::TypeDravel);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().localizedDescription,
              "The file “bad.dravel” could not be opened because its contents are damaged or incomplete.");
    EXPECT_EQ(reader.portfolio()->propertyListRepresentation(), before);

    // A save that fails midway leaves the saved file as it was.
    doc.currentModel()->setSheetTitle("Unsaved change", nullptr);
    // The injector is asked at named steps of the write and fails just one of them, with an I/O
    // error; the other steps get a success status.
    setNativeWriteFaultInjector([](std::string_view step) -> fnd::Status {
        return step == "temporary-written" ? fnd::Status(fnd::Error::posix(EIO)) : fnd::Status();
    });
    auto failed = doc.writeSafelyToURL(path, fnd::TypeDravel, kit::SaveOperation::Save);
    // Cleared before the ASSERT, because a failed ASSERT leaves the test at once and the injector
    // would stay in place for later saves.
    setNativeWriteFaultInjector({});
    ASSERT_FALSE(failed);
    EXPECT_EQ(readFile(path), saved);
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(folder)) (void)e, ++entries;
    EXPECT_EQ(entries, 2u);  // doc.dravel and bad.dravel
}

// Both exceptions must come out as the same ordinary error and not leave readFromURL.
// std::length_error is not a kind of std::bad_alloc, so handling one does not cover the other.
TEST(GraphDocument, AReadThatRunsOutOfMemoryFailsAloneWithAClearError) {
    std::string folder = folderFor("memory");
    GraphDocument doc;
    fill(doc);
    std::string path = folder + "/big.dravel";
    ASSERT_TRUE(doc.writeSafelyToURL(path, fnd::TypeDravel, kit::SaveOperation::Save));
    struct Row {
        const char* name;
        std::function<void()> raise;
    } rows[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"length_error", [] { throw std::length_error("basic_string::_M_create"); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GraphDocument reader;
        fill(reader);
        fnd::Value before = reader.portfolio()->propertyListRepresentation();
        // Throws at whichever step asks first. The lambda holds `r` by reference, so it has to be
        // removed again within the same pass of the loop.
        setNativeReadFaultInjector([&](std::string_view) { r.raise(); });
        fnd::Status st;
        // `st` is declared outside because the statement inside EXPECT_NO_THROW has a scope of its
        // own, and the checks below need the result.
        EXPECT_NO_THROW(st = reader.readFromURL(path, fnd::TypeDravel));
        setNativeReadFaultInjector({});
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().code, fnd::FileReadTooLargeError);
        EXPECT_EQ(st.error().localizedDescription,
                  "The file “big.dravel” could not be opened because there is not enough memory to read it.");
        EXPECT_EQ(reader.portfolio()->propertyListRepresentation(), before);
        // The next read works as before.
        EXPECT_TRUE(reader.readFromURL(path, fnd::TypeDravel));
    }
}
