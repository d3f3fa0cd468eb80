// The save panel's type pop-up (one entry per type, the chosen entry deciding
// the extension) and the document's save through it (the chosen entry's type
// is the type written).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "KitTestEnvironment.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// The picks are made either straight on a panel or by a responder, a callback that answers
// runModal in the user's place. The responder is installed through a global hook, not on a panel,
// so it outlasts the test body unless it is cleared.
class SavePanelTypes : public kittest::KitTest {
protected:
    void TearDown() override {
        // The tests' responders capture local variables by reference, and those are gone once the
        // body returns; a later runModal must not reach them.
        kit::testing::setSavePanelResponder(nullptr);
        KitTest::TearDown();
    }
    std::shared_ptr<SavePanel> threeTypePanel() {
        auto panel = SavePanel::savePanel();
        // The tests rely on this order: txt is entry 0, PDF entry 1 and png entry 2. Bare
        // extensions and type identifiers may be mixed in one list.
        panel->setAllowedFileTypes({"txt", fnd::TypePDF, "png"});
        panel->setNameFieldStringValue("Drawing");
        return panel;
    }
};

}  // namespace

TEST_F(SavePanelTypes, EachTypeIsOneEntryWithItsOwnTitleAndExtensions) {
    auto panel = SavePanel::savePanel();
    panel->setAllowedFileTypes({fnd::TypePDF, fnd::TypeJPEG, "zzq"});
    EXPECT_EQ(panel->titleOfFileTypeAtIndex(0), "PDF Document (*.pdf)");
    EXPECT_EQ(panel->extensionsOfFileTypeAtIndex(1), (std::vector<std::string>{"jpeg", "jpg", "jpe"}));
    EXPECT_EQ(panel->titleOfFileTypeAtIndex(2), "ZZQ file (*.zzq)");  // an extension no type claims
    // One past the last entry: an index out of range answers an empty title.
    EXPECT_EQ(panel->titleOfFileTypeAtIndex(3), "");
    // The lookup takes an extension as well as a type identifier and ignores case: "JPG" is one of
    // the JPEG entry's extensions, so the answer is 1.
    EXPECT_EQ(panel->indexOfFileType("JPG"), std::optional<std::size_t>(1));
    EXPECT_EQ(panel->indexOfFileType(fnd::TypePDF), std::optional<std::size_t>(0));
    EXPECT_EQ(panel->indexOfFileType("svg"), std::nullopt);
}

TEST_F(SavePanelTypes, PickingATypeChangesTheNameFieldsExtension) {
    auto panel = threeTypePanel();
    struct Case {
        std::string name;
        std::size_t pick;
        std::string expected;
    };
    for (const Case& c : {Case{"Drawing.txt", 1, "Drawing.pdf"}, Case{"Drawing.pdf", 2, "Drawing.png"},
                          Case{"Drawing", 1, "Drawing"},              // no extension yet: added at the answer
                          Case{"notes.v2", 1, "notes.v2"},            // not a type's extension: kept
                          Case{"Drawing.PNG", 2, "Drawing.PNG"},      // already the picked type's
                          Case{"Drawing.txt", 7, "Drawing.txt"}}) {  // no such entry: nothing changes
        // One panel serves all the cases, so the selection goes back to entry 0 before the name is
        // set. The other way round, selecting would rewrite the new name: "Drawing.PNG" would lose
        // its capitals before the pick under test.
        panel->selectFileTypeAtIndex(0);
        panel->setNameFieldStringValue(c.name);
        panel->selectFileTypeAtIndex(c.pick);
        EXPECT_EQ(panel->nameFieldStringValue(), c.expected) << c.name << " -> entry " << c.pick;
        // The pick of 7 is past the three entries, so the selection stays at the 0 set at the top
        // of the loop.
        EXPECT_EQ(panel->selectedFileTypeIndex(), c.pick < 3 ? c.pick : 0u);
    }
}

TEST_F(SavePanelTypes, TheAnswersExtensionFollowsThePickedEntry) {
    struct Case {
        std::optional<std::string> pick;  // what the responder picks in the pop-up
        std::string answer, expected;
        std::size_t chosen;
    };
    const Case cases[] = {
        {std::nullopt, "/tmp/out/a", "/tmp/out/a.txt", 0},          // the selected entry's extension
        {std::nullopt, "/tmp/out/a.png", "/tmp/out/a.png", 2},      // a typed extension chooses its entry
        {std::nullopt, "/tmp/out/a.svg", "/tmp/out/a.svg.txt", 0},  // no entry's: the selected one is added
        {"pdf", "/tmp/out/a", "/tmp/out/a.pdf", 1},
        {fnd::TypePDF, "/tmp/out/a.png", "/tmp/out/a.pdf", 1},      // the pick wins over a typed extension
        {"png", "/tmp/out/a.PNG", "/tmp/out/a.PNG", 2},
    };
    for (const Case& c : cases) {
        // A new panel for each case, since a pick or a typed extension changes the panel's chosen
        // entry.
        auto panel = threeTypePanel();
        bool picked = false;
        // The lambda refers to this pass's picked and c, so it is replaced on each pass before
        // runModal can call it again.
        kit::testing::setSavePanelResponder([&](const SavePanel& p) -> std::optional<std::string> {
            if (c.pick) picked = kit::testing::chooseSavePanelFileType(p, *c.pick);
            return c.answer;
        });
        ASSERT_EQ(panel->runModal(), ModalResponseOK);
        // Without a pick the flag stays false; with one it is true only if the responder ran and
        // the panel offered that type.
        EXPECT_EQ(picked, c.pick.has_value());
        // An extension belonging to another entry is replaced, not extended: "a.png" with PDF
        // picked becomes "a.pdf", not "a.png.pdf".
        EXPECT_EQ(panel->URL(), c.expected) << c.answer;
        EXPECT_EQ(panel->chosenFileTypeIndex(), c.chosen) << c.answer;
    }
    auto panel = threeTypePanel();
    kit::testing::setSavePanelResponder([&](const SavePanel& p) -> std::optional<std::string> {
        // Picking a type the panel does not offer answers false and leaves entry 0 selected, which
        // is why "b" comes back as "b.txt".
        EXPECT_FALSE(kit::testing::chooseSavePanelFileType(p, "svg"));
        return std::string("/tmp/out/b");
    });
    ASSERT_EQ(panel->runModal(), ModalResponseOK);
    EXPECT_EQ(panel->URL(), "/tmp/out/b.txt");
}

namespace {

// Writes the name of the type it is asked to write, so a test reads which type a save used.
class TypedDocument : public Document {
public:
    fnd::Result<std::string> dataOfType(const std::string& type) override { return "written as " + type; }
    // SaveTo offers four types and the other operations one, so the test can tell from the entries
    // which operation the panel was filled for. Plain text comes first, matching the file type the
    // test gives the document.
    std::vector<std::string> writableTypesForSaveOperation(SaveOperation op) const override {
        if (op == SaveOperation::SaveTo) return {fnd::TypePlainText, fnd::TypePDF, fnd::TypePNG, fnd::TypeSVG};
        return {fnd::TypePlainText};
    }
};

// These tests write real files: the document runs its save panel, the responder answers with a
// path in a directory of the test's own, and the file's contents tell which type was written.
class DocumentSaveTypes : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The process id and the test's name keep test processes running at the same time out of
        // each other's files.
        dir = fs::temp_directory_path() / ("kitsavetypes-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, and a file left by an earlier run could pass for one this test
        // wrote.
        fs::remove_all(dir);
        fs::create_directories(dir);
        defaults = std::make_unique<fnd::UserDefaults>("");
        DocumentController::setShared(std::make_unique<DocumentController>());
        // The controller gets a plain pointer while the fixture keeps ownership, so defaults must
        // live as long as this controller is the shared one.
        DocumentController::shared().setUserDefaults(defaults.get());
    }
    void TearDown() override {
        kit::testing::setSavePanelResponder(nullptr);
        // Work still queued runs now, while the directory and the controller it may use still
        // exist.
        app->processEvents();
        // Replaces the controller that points at defaults before the fixture's members are
        // destroyed.
        DocumentController::setShared(std::make_unique<DocumentController>());
        fs::remove_all(dir);
        KitTest::TearDown();
    }
    // A file that cannot be opened reads as an empty string, so a save that wrote nothing shows up
    // as a failed comparison.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir;
    std::unique_ptr<fnd::UserDefaults> defaults;
};

}  // namespace

TEST_F(DocumentSaveTypes, ACopyIsWrittenInTheChosenTypeWithItsExtension) {
    auto doc = std::make_shared<TypedDocument>();
    doc->setFileType(fnd::TypePlainText);
    std::vector<std::string> entries;
    std::string title;
    for (const char* type : {fnd::TypePDF, fnd::TypePNG, fnd::TypeSVG}) {
        kit::testing::setSavePanelResponder([&](const SavePanel& p) -> std::optional<std::string> {
            // The responder runs once per type; without this the list would hold twelve titles
            // after the loop instead of four.
            entries.clear();
            for (std::size_t i = 0; i < p.allowedFileTypes().size(); ++i) entries.push_back(p.titleOfFileTypeAtIndex(i));
            title = p.title();
            // This holds on the second and third pass too, so the type picked for one copy is not
            // carried over to the next panel.
            EXPECT_EQ(p.selectedFileTypeIndex(), 0u);  // starts at the document's own type
            EXPECT_TRUE(kit::testing::chooseSavePanelFileType(p, type));
            // No extension here: the panel adds the one of the picked entry, giving "copy.pdf",
            // "copy.png" and "copy.svg" in turn.
            return (dir / "copy").string();
        });
        bool saved = false;
        doc->runModalSavePanelForSaveOperation(SaveOperation::SaveTo, [&](bool ok) { saved = ok; });
        // The outcome is read only after the queue has been processed, as the save may finish
        // there and not inside the call.
        app->processEvents();
        ASSERT_TRUE(saved) << type;
        const fs::path written = dir / ("copy." + fnd::preferredExtensionForType(type));
        EXPECT_EQ(slurp(written), std::string("written as ") + type);
        EXPECT_EQ(doc->fileTypeFromLastRunSavePanel(), type);
    }
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(title, "Save a Copy");
    // A copy changes nothing about the document.
    EXPECT_EQ(doc->fileType(), fnd::TypePlainText);
    EXPECT_TRUE(doc->fileURL().empty());

    // Save As offers only the document's type; a typed foreign extension gets it added.
    kit::testing::setSavePanelResponder([&](const SavePanel& p) -> std::optional<std::string> {
        title = p.title();
        return (dir / "named.pdf").string();
    });
    // An empty completion handler is accepted; the written file shows the outcome instead.
    doc->runModalSavePanelForSaveOperation(SaveOperation::SaveAs, {});
    app->processEvents();
    EXPECT_EQ(title, "Save As");
    EXPECT_EQ(slurp(dir / "named.pdf.txt"), std::string("written as ") + fnd::TypePlainText);
    EXPECT_EQ(doc->fileType(), fnd::TypePlainText);
}
