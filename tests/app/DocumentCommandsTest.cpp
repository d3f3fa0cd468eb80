// The document controller's commands on the front document: the format
// change (a copy of the old file goes to the Trash first), the upgrade of
// old formats, and the template chooser when no template can be read; what
// a new document takes over from its template.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDDocumentController.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace fs = std::filesystem;

namespace {

// A template made long ago by another program, last exported as a stencil.
NativeDocumentInfo foreignInfo() {
    // Every value differs from what a new document should have: another program's name, and dates
    // 100 and 200 seconds after the reference date. Anything carried over from a template
    // therefore shows up in the checks.
    NativeDocumentInfo info;
    info.creator = "Some Other Program";
    info.lastModifier = "Some Other Program";
    info.creationDate = fnd::Date{100.0};
    info.modificationDate = fnd::Date{200.0};
    return info;
}

// Writes a drawing with one canvas and one rectangle in the given format, 0 to 4, making the
// parent folders as needed. It returns void because the ASSERT macros require that.
void writeDrawing(const fs::path& path, int format, fnd::Value windowInfo = {},
                  NativeDocumentInfo info = foreignInfo()) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40}), nullptr);
    p.exportSettings()->setFileFormat(DravelFileExtension::Stencil);
    // A template's own translations.
    p.addLocalizations(R"("Box" = "Kiste";)");
    int type;
    bool compressed;
    // A format number stands for a pair of settings, file type and compression. Format 0, for
    // example, is the uncompressed single file.
    ASSERT_TRUE(ZDAbstractDocument::fileTypeAndCompressionForFormat(format, type, compressed));
    // Replaces whatever window info the passed info held, also when the argument is left empty.
    info.windowInfo = std::move(windowInfo);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{type, compressed}, &info));
}

// The factory, the alert responder and the template provider are hooks shared by the process, so
// TearDown resets all three whether or not a test set them.
class DocumentCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // Documents opened here get a bare window controller, so these tests run without a canvas
        // window.
        ZDAbstractDocument::setWindowControllerFactory(
            [](ZDAbstractDocument&) { return std::make_unique<kit::WindowController>(); });
    }
    void TearDown() override {
        ZDAbstractDocument::setWindowControllerFactory(nullptr);
        // The responder and the provider can hold references to locals of a test that has already
        // ended, so both are dropped before closing a document could call them.
        kit::testing::setAlertResponder(nullptr);
        ZDDocumentController::setDefaultTemplateProvider(nullptr);
        // Loops over a copy, because closing a document may change the controller's own list.
        for (const auto& d : std::vector(controller.documents())) d->close();
    }
    // Opens a drawing in a window of its own; it becomes the topmost document.
    ZDAbstractDocument* openDrawing(const fs::path& path) {
        // The drawing is opened as a template, so the new document is not tied to that file. The
        // result is the last document in the list, or null if it is of another class.
        controller.newDocumentFromTemplate(path.string());
        auto* doc = dynamic_cast<ZDAbstractDocument*>(controller.documents().back().get());
        return doc;
    }
    // For the format command the tag is the format number asked for.
    std::unique_ptr<kit::MenuItem> item(const char* action, long tag = 0) {
        auto i = std::make_unique<kit::MenuItem>("Item", kit::Selector(action));
        i->setTag(tag);
        return i;
    }
    apptest::TempHome home;
    ZDDocumentController controller;
};

TEST_F(DocumentCommandsTest, FormatChangeOfASavedDocumentPutsACopyInTheTrashFirst) {
    const fs::path path = home.root() / "Plan.dravel";
    writeDrawing(path, 3);
    ZDAbstractDocument* doc = openDrawing(path);
    ASSERT_TRUE(doc);
    // Makes this a saved document: Plan.dravel is now the file that a format change has to keep a
    // copy of.
    doc->setFileURL(path.string());
    ASSERT_EQ(controller.topmostDocument(), doc);

    auto toPackage = item("changeDocumentFormat:", 4);
    controller.changeDocumentFormat(toPackage.get());
    // The outcome is read after the events have run, so work that the command queued is included.
    kit::Application::shared().processEvents();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 4);
    EXPECT_TRUE(fs::exists(path)) << "the file itself stays";
    // The Trash lies under the temporary home and follows the usual desktop layout, with the
    // thrown away files in "files".
    EXPECT_TRUE(fs::exists(home.data() / "Trash/files/Plan.dravel"));

    // A tag that names no format changes nothing.
    auto unknown = item("changeDocumentFormat:", 9);
    controller.changeDocumentFormat(unknown.get());
    kit::Application::shared().processEvents();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 4);

    // The copy cannot be made: the alert gives the cause, and nothing changes.
    std::vector<std::string> alerts;
    // Records each alert as "message | cause" and presses the first button. A text ending in "| "
    // therefore had no cause, which the loop below checks.
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.push_back(a.messageText() + " | " + a.informativeText());
        return long(kit::AlertFirstButtonReturn);
    });
    const fs::path trash = home.data() / "Trash";
    const fs::path keptAside = home.root() / "Plan.kept";
    // Each entry makes the copy fail in its own way and can undo that, so the next entry and the
    // rest of the test start from a sound file.
    const struct {
        const char* what;
        std::function<void()> block, unblock;
    } blocks[] = {
        {"a file where the Trash folder goes",
         [&] {
             // The first format change already made a Trash folder, so it must go before a plain
             // file can take its name.
             fs::remove_all(trash);
             std::ofstream(trash) << "not a folder";
         },
         [&] { fs::remove(trash); }},
        {"a pipe where the file was",
         [&] {
             // The drawing is moved aside rather than deleted because unblock puts it back. A pipe
             // does exist at the path, which keeps this apart from the deleted file further down,
             // but it is no regular file to copy.
             fs::rename(path, keptAside);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         [&] {
             fs::remove(path);
             fs::rename(keptAside, path);
         }},
    };
    auto toSingleFile = item("changeDocumentFormat:", 3);
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.what);
        alerts.clear();
        b.block();
        controller.changeDocumentFormat(toSingleFile.get());
        kit::Application::shared().processEvents();
        // Undone before the checks, so a failed one does not leave the pipe or the blocking file
        // in place.
        b.unblock();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("could not be copied to the Trash"), std::string::npos) << alerts[0];
        EXPECT_FALSE(alerts[0].ends_with("| ")) << "a cause is given: " << alerts[0];
        // "Success" is the system's text for error code 0, so finding it would mean the alert was
        // built from an error that was never set.
        EXPECT_EQ(alerts[0].find("Success"), std::string::npos) << alerts[0];
        // Format 3 was asked for, but the document stays at 4 when no copy could be made.
        EXPECT_EQ(doc->documentFormatForPreferredFileType(), 4);
    }
    // Cleared so that the later check proves that changing the format of a deleted file makes no
    // Trash folder at all.
    fs::remove_all(trash);

    // The file was deleted from disk meanwhile: there is nothing to keep,
    // so the change goes on, and the save writes the new format where the
    // file was, with the drawing whole.
    alerts.clear();
    fs::remove_all(path);
    controller.changeDocumentFormat(toSingleFile.get());
    kit::Application::shared().processEvents();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 3);
    EXPECT_FALSE(fs::exists(trash)) << "no copy of nothing";
    // Set by the completion, which may run during the event processing, so it is read after that.
    bool saved = false;
    doc->saveDocumentWithCompletion([&](bool ok) { saved = ok; });
    kit::Application::shared().processEvents();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    // Rules out a package, which would be a folder at this path.
    ASSERT_TRUE(fs::is_regular_file(path));
    char magic[2] = {};
    std::ifstream(path, std::ios::binary).read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK") << "a single zipped file";
    ZDPortfolio reread;
    ASSERT_TRUE(readPortfolio(reread, path.string(), nullptr));
    ASSERT_EQ(reread.models().size(), 1u);
    // The one rectangle from writeDrawing has survived the deletion of the file, since the
    // document still held it.
    EXPECT_EQ(reread.models().front()->graphics().size(), 1u);
}

TEST_F(DocumentCommandsTest, FormatChangeOfOneDocumentIsOneUndoStep) {
    const fs::path path = home.root() / "Road.dravel";
    writeDrawing(path, 0);
    ZDAbstractDocument* doc = openDrawing(path);
    ASSERT_TRUE(doc);
    // A document made from a template starts as a zipped single file whatever the template was, so
    // format 0 is set by hand. Clearing the actions then leaves the change under test as the sole
    // undo step.
    doc->setDocumentFormat(0, nullptr);
    doc->undoManager()->removeAllActions();
    // The inspector's format pane takes this road for its own document.
    controller.changeDocumentFormatOfDocument(doc, 4);
    kit::Application::shared().processEvents();
    // Closes the group that collects the actions of one event, so that the undo below takes back a
    // finished step.
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 4);
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Change File Format");
    doc->undoManager()->undo();
    // Going from 0 to 4 and back involves both the file type and the compression. If they were
    // separate undo steps, one undo would restore just one of them.
    EXPECT_EQ(doc->preferredFileType(), NativeFileTypeSingleFile) << "one undo restores both settings";
    EXPECT_FALSE(doc->saveCompressed());
    // The current format, or a read-only document, changes nothing.
    doc->undoManager()->removeAllActions();
    // After the undo the format is 0 again, so this asks for the current one. The next request,
    // for 2, differs but meets a read-only document.
    controller.changeDocumentFormatOfDocument(doc, 0);
    doc->setReadOnly(true);
    controller.changeDocumentFormatOfDocument(doc, 2);
    kit::Application::shared().processEvents();
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 0);
    // The actions were cleared before both requests, so an empty undo stack shows that neither
    // recorded anything.
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(DocumentCommandsTest, UpgradeIsOfferedOnlyForTheOldSingleFileFormats) {
    auto upgrade = item("upgradeDocumentFormat:");
    EXPECT_FALSE(controller.validateMenuItem(*upgrade)) << "no document";
    const fs::path path = home.root() / "Old.dravel";
    writeDrawing(path, 0);
    ZDAbstractDocument* doc = openDrawing(path);
    ASSERT_TRUE(doc);
    // Validation answers in two ways that must agree: for format 1 it returns true and shows the
    // item, for format 2 it returns false and hides it.
    const struct {
        int format;
        bool shown;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        doc->setDocumentFormat(c.format, nullptr);
        EXPECT_EQ(controller.validateMenuItem(*upgrade), c.shown) << c.format;
        EXPECT_EQ(upgrade->isHidden(), !c.shown) << c.format;
    }

    doc->setDocumentFormat(1, nullptr);
    // The second button cancels and the format stays 1; the first one, set below, lets the upgrade
    // go on to 3.
    kit::testing::setAlertResponder([](const kit::Alert&) { return long(kit::AlertSecondButtonReturn); });
    controller.upgradeDocumentFormat(nullptr);
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1) << "cancelled";
    kit::testing::setAlertResponder([](const kit::Alert&) { return long(kit::AlertFirstButtonReturn); });
    controller.upgradeDocumentFormat(nullptr);
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 3);
    doc->undoManager()->endAutomaticGroupIfOpen();
    doc->undoManager()->undo();
    EXPECT_EQ(doc->documentFormatForPreferredFileType(), 1);
}

TEST_F(DocumentCommandsTest, OutlineTemplatesAreNotReadAndSetNoError) {
    // Filled with a code of its own beforehand, so that any write to it by the call would show as
    // something other than 7.
    fnd::Error error(fnd::PlatformErrorDomain, 7, "untouched");
    EXPECT_FALSE(controller.openOutlineTemplate((home.root() / "Old.otemplate").string(), &error));
    // An empty path and a null error pointer must both be accepted.
    EXPECT_FALSE(controller.openOutlineTemplate("", nullptr));
    EXPECT_EQ(error.code, 7);
}

TEST_F(DocumentCommandsTest, ADocumentFromATemplateTakesItAsOutlineStyleAndCascadesFromItsFrame) {
    const fs::path framed = home.root() / "Framed.dvtemplate", plain = home.root() / "Plain.dvtemplate";
    fnd::Value info;
    // The frame is stored in the template's window info. Its presence is what makes the new
    // document cascade, so the plain template has none.
    info.set("Frame", fnd::Value("{{100, 100}, {600, 400}}"));
    writeDrawing(framed, 0, info);
    writeDrawing(plain, 0);
    ZDAbstractDocument* a = openDrawing(framed);
    ZDAbstractDocument* b = openDrawing(plain);
    // openDrawing returns the last document in the list, so a second opening that added nothing
    // would give the first document again; a != b catches that.
    ASSERT_TRUE(a && b && a != b);
    EXPECT_TRUE(a->windowInfo()["CascadeFrame"].boolValue(false));
    EXPECT_FALSE(b->windowInfo().contains("CascadeFrame"));
    EXPECT_EQ(a->portfolio()->models().front()->outlineStyleURL(), framed.string());
    EXPECT_EQ(a->preferredFileType(), NativeFileTypeZippedSingleFile) << "whatever the template's own format";
    EXPECT_TRUE(a->portfolio()->localizations().empty()) << "the template's translations stay with the template";
    ZDPortfolio reread;
    // Reads the file itself to show that the translation was really written. Otherwise the empty
    // list above would prove nothing about the opening.
    ASSERT_TRUE(readPortfolio(reread, plain.string()));
    EXPECT_EQ(reread.localizations().size(), 1u) << "the template file holds them";
}

TEST_F(DocumentCommandsTest, NewDocumentsAreCreatedNowAndExportAsDrawings) {
    const fs::path path = home.root() / "Old.dvtemplate";
    writeDrawing(path, 3);
    // Rounded down so that a date stored in whole seconds still passes: if now is 1000.7 and the
    // file gives back 1000, the comparison is with 1000.
    const double before = std::floor(fnd::Date::now().secondsSinceReferenceDate);
    // Holds for a new document by either road: this program as creator, a creation date from now
    // on, and no modification yet, so a date of 0 and no last modifier. The template's values,
    // such as 100 and 200, would fail here.
    auto check = [&](const ZDAbstractDocument& doc, const char* road) {
        SCOPED_TRACE(road);
        EXPECT_EQ(doc.documentInfo().creator, nativeDocumentProgramName());
        EXPECT_GE(doc.documentInfo().creationDate.secondsSinceReferenceDate, before);
        EXPECT_EQ(doc.documentInfo().modificationDate.secondsSinceReferenceDate, 0);
        EXPECT_TRUE(doc.documentInfo().lastModifier.empty());
    };

    ZDAbstractDocument* fromTemplate = openDrawing(path);
    ASSERT_TRUE(fromTemplate);
    check(*fromTemplate, "from a chosen template");
    // The template was written with the stencil format as its export setting, which the new
    // document must not take over.
    EXPECT_EQ(fromTemplate->exportSettings()->fileFormat(), DravelFileExtension::Dravel);

    // The provider refers to the local path; TearDown removes it before it closes the documents.
    ZDDocumentController::setDefaultTemplateProvider([&] { return path.string(); });
    auto untitled = controller.makeUntitledDocumentOfType(fnd::TypeDravel);
    // The call returns either a document or an error, so it is checked before the document is
    // taken out.
    ASSERT_TRUE(untitled.ok());
    auto* doc = dynamic_cast<ZDAbstractDocument*>(untitled->get());
    ASSERT_TRUE(doc);
    check(*doc, "from the default template");
    EXPECT_EQ(doc->portfolio()->models().front()->graphics().size(), 1u) << "the template was read";

    // Saved, the new document names this program as creator and keeps its date.
    const fs::path saved = home.root() / "New.dravel";
    // Goes straight to the writer, without the save command and its panels.
    ASSERT_TRUE(doc->writeToURL(saved.string(), fnd::TypeDravel, kit::SaveOperation::Save, ""));
    ZDPortfolio reread;
    NativeDocumentInfo info;
    ASSERT_TRUE(readPortfolio(reread, saved.string(), &info));
    // The name and date must survive the way through the file, not just be right in memory.
    EXPECT_EQ(info.creator, nativeDocumentProgramName());
    EXPECT_GE(info.creationDate.secondsSinceReferenceDate, before);
}

TEST_F(DocumentCommandsTest, WithNoTemplateOnDiskNewShowsTheChooserAndMakesNoDocument) {
    const fs::path bundleDir = home.root() / "Bundle";
    // The Templates folder is there but empty, so the bundle has no template to fall back on.
    fs::create_directories(bundleDir / "Templates");
    fnd::UserDefaults defaults{""};
    auto bundle = fnd::Bundle::bundleWithPath(bundleDir.string());
    DravelAppDelegate app(defaults, bundle, (home.root() / "t").string(), (home.root() / "s").string(), "");
    // The shared controller is the first one made in the process, so this test fails here if
    // another was made before it.
    ASSERT_EQ(DravelAppDelegate::sharedController(), &app) << "needs to be the process's first controller";
    const std::string missing = (home.root() / "Gone.dvtemplate").string();
    // Names a file that does not exist, so the provider below has neither this default nor a
    // bundled template to give.
    app.setDefaultTemplateURL(missing);
    ZDDocumentController::setDefaultTemplateProvider([&] { return app.defaultTemplateWithFallbackIfMissing(false); });

    auto made = controller.makeUntitledDocumentOfType(fnd::TypeDravel);
    ASSERT_FALSE(made.ok());
    // The failure is reported as a missing file, while the chooser opens beside it; the caller
    // gets no half-made document, as the empty list below confirms.
    EXPECT_EQ(made.error().code, fnd::FileReadNoSuchFileError);
    ASSERT_NE(controller.templatePicker(), nullptr);
    EXPECT_TRUE(controller.templatePicker()->window().isVisible());
    EXPECT_EQ(controller.templatePicker()->mode(), ZUIResourceBrowserController::Mode::DefaultTemplateChooser);
    EXPECT_TRUE(controller.documents().empty());
    // Shown again later: the same chooser.
    ZUIResourceBrowserController* first = controller.templatePicker();
    (void)controller.makeUntitledDocumentOfType(fnd::TypeDravel);
    // A second failed attempt must reuse the open chooser, hence the comparison of pointers.
    EXPECT_EQ(controller.templatePicker(), first);
    // The chooser is held by the fixture's controller, which outlives the local app and bundle, so
    // it is closed and let go while both still exist. The pointer must not be used afterwards.
    first->close();
    controller.setTemplatePicker(nullptr);
}

}  // namespace
