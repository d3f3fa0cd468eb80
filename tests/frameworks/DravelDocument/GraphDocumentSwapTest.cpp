// What a document tells when its contents are replaced, the keys subclasses
// keep in the file, and the documents import filters make.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

namespace fs = std::filesystem;

namespace {

// Checks that a document announces real replacements of its portfolio and stays silent otherwise,
// that a subclass's own key survives a save and a read, and that an import filter hands back a
// filled document. The first two tests write into a TempFolder and read back with readFromURL,
// while the filter test only passes a path. SwapCounter observes a single document, so it has to
// exist before the swaps it is meant to count. ProfileDocument and TitleFilter override just the
// hooks under test and leave the rest to their base classes.
struct TempFolder {
    // The process id keeps test programs running at the same time out of each other's folder.
    // Tests within one program share the name, which works because each removes the folder before
    // the next one starts.
    fs::path dir = fs::temp_directory_path() / ("zd-graphdocument-swap-" + std::to_string(::getpid()));
    TempFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempFolder() {
        // The overload taking an error code reports failure through it instead of throwing; an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const char* name) const { return (dir / name).string(); }
};

struct SwapCounter {
    int count = 0;
    fnd::ObserverToken token;
    // The callback captures this counter's address, so the counter must stay where it was built
    // for as long as it observes. Passing the document as the object ties the count to that
    // document and leaves out swaps in others, such as source.
    explicit SwapCounter(const GraphDocument& doc)
        : token(fnd::NotificationCenter::defaultCenter().addObserver(GraphDocumentPortfolioDidChangeNotification, &doc,
                                                                      [this](const fnd::Notification&) { ++count; })) {}
};

TEST(GraphDocumentSwap, EveryReplacementOfTheContentsIsAnnounced) {
    TempFolder folder;
    GraphDocument source;
    // The title is the mark that later tells the file's contents from the edited ones.
    source.currentModel()->setSheetTitle("Saved", nullptr);
    std::string path = folder.file("a.dravel");
    ASSERT_TRUE(source.writeSafelyToURL(path, fnd::TypeDravel, kit::SaveOperation::Save));

    GraphDocument doc;
    SwapCounter swaps(doc);
    // A weak pointer, because a shared one held here would keep the old portfolio alive and the
    // expired() check below could not succeed.
    std::weak_ptr<ZDPortfolio> first = doc.portfolio();
    // Made through the document's undo manager so that there is a step to clear; without it the
    // canUndo() check after the read would prove nothing.
    doc.currentModel()->setSheetTitle("Edited", doc.undoManager());

    // Reverting to the file: new contents, the old ones released, undo cleared.
    ASSERT_TRUE(doc.readFromURL(path, fnd::TypeDravel));
    EXPECT_EQ(swaps.count, 1);
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(doc.currentModel()->sheetTitle(), "Saved");
    EXPECT_FALSE(doc.undoManager()->canUndo());

    // A read that fails keeps the contents and says nothing.
    std::string bad = folder.file("bad.dravel");
    { std::ofstream(bad) << "<?xml version=\"1.0\"?><plist><dict><key>Sheets</key><arr"; }
    // The address is compared, not the contents: a failed read must leave the very same portfolio
    // object, not an equal copy.
    const ZDPortfolio* kept = doc.portfolio().get();
    EXPECT_FALSE(doc.readFromURL(bad, fnd::TypeDravel));
    // The number 3 stands where a list of canvases belongs, so this refusal comes through the
    // property-list entry point with no file involved.
    EXPECT_FALSE(doc.loadPropertyListRepresentation(fnd::dict({{"Sheets", 3}})));
    EXPECT_EQ(doc.portfolio().get(), kept);
    EXPECT_EQ(swaps.count, 1);

    // A portfolio built elsewhere, and a property list.
    doc.setPortfolio(std::make_shared<ZDPortfolio>());
    EXPECT_EQ(swaps.count, 2);
    // Setting the portfolio the document already has, or null, replaces nothing, so the count
    // stays at 2 after both calls.
    doc.setPortfolio(doc.portfolio());
    doc.setPortfolio(nullptr);
    EXPECT_EQ(swaps.count, 2) << "no swap, no notice";
    ASSERT_TRUE(doc.loadPropertyListRepresentation(source.documentPropertyListRepresentation()));
    EXPECT_EQ(swaps.count, 3);
}

// A document class with a key of its own in the file.
class ProfileDocument : public GraphDocument {
public:
    std::string profile;
    // Extends the base list instead of building its own, so the canvases and the document's
    // entries stay in it. With an empty profile the key is left out altogether.
    fnd::Value documentPropertyListRepresentation() const override {
        fnd::Value plist = GraphDocument::documentPropertyListRepresentation();
        if (!profile.empty()) plist.set("ColorProfiles", fnd::array({profile}));
        return plist;
    }
    // Takes its own key and passes the whole list on; the base loads the rest and its status is
    // the result.
    fnd::Status loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context) override {
        profile = plist["ColorProfiles"][0].stringValue();
        return GraphDocument::loadPropertyListRepresentation(plist, context);
    }
};

TEST(GraphDocumentSwap, SubclassKeysAreWrittenAndReadInEveryForm) {
    TempFolder folder;
    // One row for each way to store the file. The type names the document type, fileType the form
    // on disk, and only the gzip row asks for compression.
    struct Form {
        const char* name;
        const char* type;
        int fileType;
        bool compressed;
    };
    const Form forms[] = {
        {"plain.dravel", fnd::TypeDravel, NativeFileTypeSingleFile, false},
        {"gzip.dravel", fnd::TypeDravel, NativeFileTypeSingleFile, true},
        {"zipped.dravel", fnd::TypeDravel, NativeFileTypeZippedSingleFile, false},
        {"package.dravel", fnd::TypeDravelPackage, NativeFileTypePackage, false},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        ProfileDocument doc;
        doc.profile = "Display P3";
        doc.setPreferredFileType(f.fileType);
        doc.setSaveCompressed(f.compressed);
        std::string path = folder.file(f.name);
        ASSERT_TRUE(doc.writeSafelyToURL(path, f.type, kit::SaveOperation::Save));
        // Reading the raw list without a document class shows that the key is in the file itself,
        // so a loss in writing cannot be mistaken for a loss in reading.
        auto raw = readNativeDocument(path);
        ASSERT_TRUE(raw);
        EXPECT_EQ((*raw)["ColorProfiles"][0].stringValue(), "Display P3");
        EXPECT_FALSE((*raw)["Creator"].stringValue().empty()) << "the document's own entries are still written";

        ProfileDocument back;
        ASSERT_TRUE(back.readFromURL(path, f.type));
        EXPECT_EQ(back.profile, "Display P3");
        EXPECT_EQ(back.preferredFileType(), f.fileType);
        EXPECT_EQ(back.saveCompressed(), f.compressed);
        // Equal dates show that the creation date comes from the file and is not set anew when the
        // document is read.
        EXPECT_EQ(back.documentInfo().creationDate, doc.documentInfo().creationDate);
    }
}

// Fills the document it is given with one canvas titled after the file.
class TitleFilter : public ZDImportFilter {
protected:
    // Runs within makeDocumentFromLocation, with the path and the document already in place. Only
    // the path is used: the stem of "/tmp/Imported Plan.vsdx" is "Imported Plan", so no such file
    // has to exist.
    fnd::Status readFromFileWithError() override {
        auto* doc = document();
        if (!doc) return fnd::Error("Test", 1, "no document");
        doc->currentModel()->setSheetTitle(fs::path(fileToBeOpened()).stem().string(), nullptr);
        return {};
    }
};

TEST(GraphDocumentSwap, ImportFiltersMakeGraphDocuments) {
    TitleFilter filter;
    auto made = filter.makeDocumentFromLocation("/tmp/Imported Plan.vsdx");
    ASSERT_TRUE(made) << made.error().message();
    // The first check is on the result, this one on the pointer inside it: success with a null
    // document would still be wrong.
    ASSERT_TRUE(*made);
    EXPECT_EQ((*made)->currentModel()->sheetTitle(), "Imported Plan");

    ZDImportFilter plain;  // reads nothing: no document comes out
    EXPECT_FALSE(plain.makeDocumentFromLocation("/tmp/x.vsdx"));
}

}  // namespace
