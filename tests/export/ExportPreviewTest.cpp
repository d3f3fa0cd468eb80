// The export sheet's preview loop on the manual clock, the preview pane,
// the options per type, and the choices kept in the export settings.

#include <gtest/gtest.h>
#include <vector>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/Image.h"
#include "draw/ImageDecodersPSD.h"
#include "export/ExportHelper.h"
#include "export/ExportPreferences.h"
#include "export/ExportPreviewView.h"
#include "export/ExportSizesView.h"
#include "export/ExportViewController.h"
#include "foundation/FileTypes.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"
#include "kit/WrappingLabel.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Sets up a document of three 400 x 300 canvases with a rectangle on each, and a clock that moves
// only when told to. A preview passes through three stages: a delay on the clock, a run on the
// export queue, and a completion on the main run loop. Tests therefore call advance() to pass the
// delay and settle() for the other two before they look at the result.
class ExportPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        // The clock goes in before a sheet exists, so the preview delay is measured on it from the
        // start.
        fnd::RunLoop::main().setClock(clock);
        folder = fs::temp_directory_path() / ("zd-preview-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        document = std::make_shared<GraphDocument>();
        // Fills the document up to three canvases, however many a new one starts with.
        while (document->portfolio()->models().size() < 3)
            document->portfolio()->addModelAtIndex(document->portfolio()->models().size(), nullptr);
        for (auto& m : document->portfolio()->models()) {
            m->setCanvasSizeIsMeasuredInPages(false, nullptr);
            // Fixed sizes give the tests exact pixel counts: at 2 pixels per point this canvas
            // makes an 800 x 600 picture.
            m->setCanvasSize({400, 300}, nullptr);
            m->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80}), nullptr);
        }
        document->setCurrentModel(document->portfolio()->models()[0].get());
    }
    // The order matters. The sheet goes first because it was given plain pointers to the document
    // and the selection. The queue is then drained and the run loop given a moment to deliver
    // completions, so that no export is still at work when the document is closed and the folder
    // removed.
    void TearDown() override {
        sheet.reset();
        ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
        // The condition is never true, so the loop runs until its time limit and delivers whatever
        // has already arrived.
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0, 0.05);
        fnd::RunLoop::main().removeAllPending();
        // The responder is global and may hold a test's local variables by reference, so it must
        // not outlive the test.
        kit::testing::setSavePanelResponder(nullptr);
        document->close();
        fs::remove_all(folder);
    }
    // Opens a sheet on the first canvas. Calling it again replaces the previous sheet, which makes
    // any reference returned earlier invalid. The selection is handed over here, so a test that
    // needs one must fill it before the call.
    ExportViewController& open() {
        sheet = std::make_unique<ExportViewController>();
        sheet->setDocument(document.get());
        sheet->setWithModel(document->portfolio()->models()[0].get(), &selection);
        sheet->view();
        return *sheet;
    }
    // Advances the clock in steps and runs what became due.
    void advance(double seconds) {
        // The clock moves in a single jump and due work is handled once afterwards. Two changes
        // that should lead to two runs therefore need an advance() between them.
        clock->advance(seconds);
        fnd::RunLoop::main().processPending();
    }
    // Waits (bounded) for the preview runs to finish and their completions to arrive.
    bool settle() {
        ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
        return fnd::RunLoop::main().runUntil([&] { return !sheet->hasPendingPreview(); }, fnd::DefaultRunLoopMode, 0, 5.0);
    }
    std::shared_ptr<fnd::ManualClock> clock;
    fs::path folder;
    std::shared_ptr<GraphDocument> document;
    ZDSelection selection;
    std::unique_ptr<ExportViewController> sheet;
};

}  // namespace

TEST_F(ExportPreviewTest, ChangesCloserThanTheDelayGiveOneRun) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    advance(0.2);
    ASSERT_TRUE(settle());
    // Choosing the type already causes one run. Later counts are taken relative to it.
    const int first = s.previewRuns();
    EXPECT_EQ(first, 1);
    // 50 ms apart: one run.
    s.changeChoices([](ExportChoices& c) { c.nonPrintingLayers = true; });
    advance(0.05);
    s.changeChoices([](ExportChoices& c) { c.nonPrintingLayers = false; });
    advance(0.05);
    // 0.10 s after the first change, but only 0.05 s after the second: no run yet. At 0.16 s,
    // which is 0.11 s after the second change, there is exactly one, so the delay is measured from
    // the latest change.
    EXPECT_EQ(s.previewRuns(), first);
    advance(0.06);
    // Read before settle(), so previewRuns() counts runs that have started, not those that have
    // finished.
    EXPECT_EQ(s.previewRuns(), first + 1);
    ASSERT_TRUE(settle());
    // 200 ms apart: two runs.
    s.changeChoices([](ExportChoices& c) { c.transparent = true; });
    advance(0.2);
    s.changeChoices([](ExportChoices& c) { c.transparent = false; });
    advance(0.2);
    // One run from the pair 50 ms apart and two from the changes 200 ms apart make first + 3. The
    // second change does not wait for the earlier preview to finish.
    EXPECT_EQ(s.previewRuns(), first + 3);
    ASSERT_TRUE(settle());
}

TEST_F(ExportPreviewTest, APNGPreviewShowsItsSizeAndCounter) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    // 400 x 300 points at 2 pixels per point give the 800 x 600 expected below.
    s.changeChoices([](ExportChoices& c) {
        c.area = ZDExportAreaCurrentCanvas;
        c.pixelsPerPoint = 2;
    });
    advance(0.2);
    ASSERT_TRUE(settle());
    ExportPreviewView* pane = s.previewPane();
    ASSERT_TRUE(pane->imageURLs());
    ASSERT_EQ(pane->imageURLs()->size(), 1u);
    EXPECT_TRUE(pane->displayedImage());
    // Just the first 13 characters are compared, because the file size that follows depends on the
    // encoded picture.
    EXPECT_EQ(pane->sizeText().substr(0, 13), "800 x 600 px ") << pane->sizeText();
    EXPECT_EQ(pane->countText(), "File 1 of 1");
    EXPECT_FALSE(pane->previousEnabled());
    EXPECT_FALSE(pane->nextEnabled());
    EXPECT_TRUE(s.isExportButtonEnabled());
    // The preview lives in the sheet's own folder, named after the document.
    const fs::path preview = *s.exportURL();
    EXPECT_EQ(preview.filename().string(), document->displayName() + ".png");
    EXPECT_NE(preview.parent_path(), fs::temp_directory_path());

    // Export moves the previewed file into place; nothing is drawn again.
    const fs::path out = folder / "moved.png";
    // Takes the place of the save panel while chooseFileAndExport() runs: it checks the proposed
    // name and returns the path the user would have chosen.
    kit::testing::setSavePanelResponder([&](const kit::SavePanel& panel) {
        EXPECT_EQ(panel.nameFieldStringValue(), preview.filename().string());
        return std::optional<std::string>(out.string());
    });
    const int runs = s.previewRuns();
    s.chooseFileAndExport();
    EXPECT_TRUE(fs::exists(out));
    EXPECT_FALSE(fs::exists(preview));
    // An unchanged run count, together with the vanished preview file, shows that the export was a
    // move and not a second drawing.
    EXPECT_EQ(s.previewRuns(), runs);
}

// A drawing exported as a template or a stencil is saved under that kind's
// extension: the panel asks for it, and the file written carries it once.
TEST_F(ExportPreviewTest, ADrawingExportedAsAnotherKindTakesThatKindsExtension) {
    const struct {
        DravelFileExtension kind;
        const char* extension;
    } cases[] = {{DravelFileExtension::Template, "dvtemplate"}, {DravelFileExtension::Stencil, "dvstencil"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(ExportTypeDravel);
        s.changeChoices([&](ExportChoices& ch) { ch.fileKind = c.kind; });
        advance(0.2);
        ASSERT_TRUE(settle());
        ASSERT_TRUE(s.exportURL());
        ASSERT_EQ(fs::path(*s.exportURL()).extension().string(), std::string(".") + c.extension);
        std::vector<std::string> asked;
        const fs::path out = folder / (std::string("kind.") + c.extension);
        kit::testing::setSavePanelResponder([&](const kit::SavePanel& panel) {
            asked = panel.allowedExtensions();
            return std::optional<std::string>(out.string());
        });
        s.chooseFileAndExport();
        EXPECT_EQ(asked, std::vector<std::string>{c.extension});
        EXPECT_TRUE(fs::exists(out));
        EXPECT_FALSE(fs::exists(folder / (std::string("kind.") + c.extension + ".dravel")));
    }
    // Export pressed before the preview of a new kind came: the panel asks
    // for the kind chosen, not the one the last preview showed.
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypeDravel);
    s.changeChoices([](ExportChoices& ch) { ch.fileKind = DravelFileExtension::Stencil; });
    advance(0.2);
    ASSERT_TRUE(settle());
    s.changeChoices([](ExportChoices& ch) { ch.fileKind = DravelFileExtension::Template; });
    std::string named;
    std::vector<std::string> asked;
    kit::testing::setSavePanelResponder([&](const kit::SavePanel& panel) {
        named = panel.nameFieldStringValue();
        asked = panel.allowedExtensions();
        return std::optional<std::string>((folder / "early.dvtemplate").string());
    });
    s.chooseFileAndExport();
    EXPECT_EQ(fs::path(named).extension(), ".dvtemplate") << named;
    EXPECT_EQ(asked, std::vector<std::string>{"dvtemplate"});
    EXPECT_TRUE(fs::exists(folder / "early.dvtemplate"));
    EXPECT_FALSE(fs::exists(folder / "early.dvtemplate.dravel"));
}

TEST_F(ExportPreviewTest, AMovedFolderOfFilesIsNamedWithoutTheTypesExtension) {
    // For a case, chosen is the path returned by the save panel, folder the name expected on disk,
    // and files the number of entries directly inside it.
    struct Case {
        int type, area;
        const char* chosen;
        const char* folder;
        std::size_t files;
    } cases[] = {
        {ExportTypePNG, ZDExportAreaEntireDocument, "all.png", "all", 3},      // a picture per canvas
        {ExportTypeHTML, ZDExportAreaCurrentCanvas, "map.html", "map", 2},      // the page and its picture
    };
    for (const Case& c : cases) {
        // A fresh sheet for each case, because the export below moves the previous sheet's preview
        // away.
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(c.type);
        s.changeChoices([&](ExportChoices& ch) { ch.area = c.area; });
        advance(0.2);
        ASSERT_TRUE(settle()) << c.chosen;
        ASSERT_TRUE(s.exportURL()) << c.chosen;
        ASSERT_TRUE(fs::is_directory(*s.exportURL())) << c.chosen;
        kit::testing::setSavePanelResponder(
            [&](const kit::SavePanel&) { return std::optional<std::string>((folder / c.chosen).string()); });
        s.chooseFileAndExport();
        // The chosen name still carries the extension, for example "all.png". Nothing may exist
        // under it, since the result is the folder "all".
        EXPECT_FALSE(fs::exists(folder / c.chosen)) << c.chosen;
        ASSERT_TRUE(fs::is_directory(folder / c.folder)) << c.chosen;
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(folder / c.folder), fs::directory_iterator())),
                  c.files) << c.chosen;
    }
}

TEST_F(ExportPreviewTest, AFolderExportIsSavedUnderTheNameThePanelShowsAndAsksAbout) {
    // A PDF per canvas writes a folder: the panel proposes that folder's
    // name, adds no extension and takes the folder as its answer, so what it
    // asks about is what is written. A PDF file of the name stays as it is.
    std::ofstream(folder / (document->displayName() + ".pdf")) << "an earlier single PDF";
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePDF);
    s.changeChoices([](ExportChoices& c) {
        c.area = ZDExportAreaEntireDocument;
        c.singlePDF = false;
    });
    advance(0.2);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(s.exportURL() && fs::is_directory(*s.exportURL()));
    std::string proposed;
    std::vector<std::string> types;
    bool savesFolder = false;
    kit::testing::setSavePanelResponder([&](const kit::SavePanel& panel) {
        proposed = panel.nameFieldStringValue();
        types = panel.allowedFileTypes();
        savesFolder = panel.savesFolder();
        // The user keeps the proposed name.
        return std::optional<std::string>((folder / proposed).string());
    });
    s.chooseFileAndExport();
    EXPECT_EQ(proposed, document->displayName());
    EXPECT_TRUE(types.empty()) << types.front();
    EXPECT_TRUE(savesFolder);
    const fs::path written = folder / document->displayName();
    ASSERT_TRUE(fs::is_directory(written));
    EXPECT_EQ(std::distance(fs::directory_iterator(written), fs::directory_iterator()), 3);
    std::ifstream earlier(folder / (document->displayName() + ".pdf"));
    const std::string kept{std::istreambuf_iterator<char>(earlier), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kept, "an earlier single PDF");
}

TEST_F(ExportPreviewTest, AnExportFolderReplacesAnItemOfItsNameOnlyWhenTheUserSaysSo) {
    // The save panel asked about "sheet.png"; the folder "sheet" left by an
    // earlier export is another name, so the user is asked first.
    fs::create_directories(folder / "sheet");
    std::ofstream(folder / "sheet" / "earlier.txt") << "keep me";
    std::vector<std::string> asked;
    long answer = kit::AlertSecondButtonReturn;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        asked.push_back(a.messageText());
        EXPECT_EQ(a.defaultButtonResponse(), kit::AlertSecondButtonReturn) << "Cancel is the default";
        return answer;
    });
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    s.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaEntireDocument; });
    advance(0.2);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(s.exportURL() && fs::is_directory(*s.exportURL()));
    kit::testing::setSavePanelResponder(
        [&](const kit::SavePanel&) { return std::optional<std::string>((folder / "sheet.png").string()); });
    s.chooseFileAndExport();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "A folder named \"sheet\" already exists. Do you want to replace it?");
    EXPECT_TRUE(fs::exists(folder / "sheet" / "earlier.txt")) << "Cancel keeps it";
    ASSERT_TRUE(s.exportURL()) << "the previewed export waits for another try";
    // Replace: the export's folder takes its place.
    answer = kit::AlertFirstButtonReturn;
    s.chooseFileAndExport();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "sheet" / "earlier.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sheet"), fs::directory_iterator()), 3);
    kit::testing::setAlertResponder(nullptr);
}

TEST_F(ExportPreviewTest, APDFOfTheDocumentCountsItsPagesAndFilesStepThrough) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePDF);
    s.changeChoices([](ExportChoices& c) {
        c.area = ZDExportAreaEntireDocument;
        c.singlePDF = true;
    });
    advance(0.2);
    ASSERT_TRUE(settle());
    ExportPreviewView* pane = s.previewPane();
    // One file holding three pages: the page count appears beside the name, while the file counter
    // counts files.
    EXPECT_NE(pane->nameText().find("(3 pages)"), std::string::npos) << pane->nameText();
    EXPECT_TRUE(pane->displayedImage());
    // Separate pictures: three files to step through.
    s.differentiateForExportTypeWithType(ExportTypePNG);
    advance(0.2);
    ASSERT_TRUE(settle());
    // The area is still the entire document from the PDF step, so switching to PNG gives a picture
    // for each of the three canvases.
    ASSERT_EQ(pane->imageURLs()->size(), 3u);
    EXPECT_EQ(pane->countText(), "File 1 of 3");
    pane->nextImage();
    // On the second of three files both directions are open. One step further is the last file,
    // where next is disabled.
    EXPECT_TRUE(pane->previousEnabled());
    EXPECT_TRUE(pane->nextEnabled());
    pane->nextImage();
    EXPECT_EQ(pane->countText(), "File 3 of 3");
    EXPECT_FALSE(pane->nextEnabled());
    // A new preview keeps showing the file looked at when it is written again.
    s.changeChoices([](ExportChoices& c) { c.transparent = true; });
    advance(0.2);
    ASSERT_TRUE(settle());
    // The index starts at 0 while the counter text starts at 1, so index 2 is "File 3 of 3".
    EXPECT_EQ(pane->displayedImageIndex(), 2u);
}

TEST_F(ExportPreviewTest, TheOneFileChoiceShowsOnlyForTwoPagesOrMore) {
    ExportViewController& s = open();
    // Looks at hidden ancestors too, because the buttons may be hidden through the row that holds
    // them.
    auto shown = [&] {
        const auto& b = s.singlePDFButtons();
        return b.size() == 2 && !b[0]->isHiddenOrHasHiddenAncestor() && !b[1]->isHiddenOrHasHiddenAncestor();
    };
    s.differentiateForExportTypeWithType(ExportTypePDF);
    s.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaEntireDocument; });
    EXPECT_FALSE(shown());  // until a preview counts the pages
    advance(0.2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.singleFilePageCount(), 3);
    EXPECT_TRUE(s.visibleRows().singlePDF);
    EXPECT_TRUE(shown());
    // Either button: exactly one on, and the choice follows.
    s.singlePDFButtons()[1]->performClick();
    EXPECT_FALSE(s.choices().singlePDF);
    EXPECT_EQ(s.singlePDFButtons()[0]->state(), kit::ControlState::Off);
    advance(0.2);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(shown());  // a file per page still counts three pages: the way back stays offered
    s.singlePDFButtons()[0]->performClick();
    EXPECT_TRUE(s.choices().singlePDF);
    // Another type hides it; back to PDF it waits for the count again.
    s.differentiateForExportTypeWithType(ExportTypePNG);
    // Leaving PDF discards the page count, so on the return the buttons stay hidden until a new
    // preview has counted again.
    EXPECT_FALSE(shown());
    s.differentiateForExportTypeWithType(ExportTypePDF);
    EXPECT_FALSE(shown());
    advance(0.2);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(shown());
    // A document of one canvas: one page, no choice.
    auto& models = document->portfolio()->models();
    // Removes the last two canvases and keeps the first, which is the one the sheet was opened
    // with.
    document->portfolio()->deleteModels({models[2].get(), models[1].get()}, {}, nullptr);
    ASSERT_EQ(document->portfolio()->models().size(), 1u);
    // Any changed option would do. Flipping transparency brings a new preview, and with it a new
    // count of the pages that are left.
    s.changeChoices([](ExportChoices& c) { c.transparent = !c.transparent; });
    advance(0.2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.singleFilePageCount(), 1);
    EXPECT_FALSE(shown());
}

TEST_F(ExportPreviewTest, PictureTypeAndEPSPreviewAreRadioButtons) {
    // The preview kind is a preference shared by every document: put back
    // what was there, so later exports in this process write what they expect.
    struct KeepPreference {
        fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
        fnd::Value before = defaults.hasApplicationValue("EPSPreview") ? defaults.objectForKey("EPSPreview") : fnd::Value();
        ~KeepPreference() { defaults.setObject("EPSPreview", before); }  // a null value removes it
    } keep;
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypeHTML);
    const auto& html = s.htmlImageButtons();
    ASSERT_EQ(html.size(), 3u);
    auto onCount = [](const std::vector<kit::Button*>& buttons) {
        int n = 0;
        for (kit::Button* b : buttons) n += b->state() == kit::ControlState::On;
        return n;
    };
    EXPECT_FALSE(html[0]->isHiddenOrHasHiddenAncestor());
    EXPECT_EQ(onCount(html), 1);
    for (int type : {2, 0, 1}) {
        html[static_cast<std::size_t>(type)]->performClick();
        EXPECT_EQ(s.choices().htmlImageType, static_cast<HTMLImageMapImageType>(type));
        EXPECT_EQ(onCount(html), 1) << type;
        EXPECT_EQ(document->exportSettings()->HTMLImageType(), static_cast<HTMLImageMapImageType>(type));
        // JPEG pictures bring the quality slider.
        EXPECT_EQ(s.visibleRows().jpegQuality, type == 0);
    }
    // EPS: the preview buttons, DOS TIFF on exactly when the preference says 1.
    s.differentiateForExportTypeWithType(ExportTypeEPS);
    EXPECT_TRUE(html[0]->isHiddenOrHasHiddenAncestor());
    const auto& eps = s.epsPreviewButtons();
    ASSERT_EQ(eps.size(), 2u);
    EXPECT_FALSE(eps[0]->isHiddenOrHasHiddenAncestor());
    eps[1]->performClick();
    EXPECT_EQ(ExportPreferences::epsPreview(), 1);
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey("EPSPreview"), "DOS_TIFF");
    EXPECT_EQ(eps[0]->state(), kit::ControlState::Off);
    eps[0]->performClick();
    EXPECT_EQ(ExportPreferences::epsPreview(), 0);
    EXPECT_EQ(eps[1]->state(), kit::ControlState::Off);
    // Stored by name, as the preferences keep it.
    fnd::UserDefaults::standardUserDefaults().setString("EPSPreview", "DOS_TIFF");
    ExportViewController next;
    next.setDocument(document.get());
    next.view();
    next.differentiateForExportTypeWithType(ExportTypeEPS);
    EXPECT_EQ(next.epsPreviewButtons()[1]->state(), kit::ControlState::On);
    EXPECT_EQ(next.epsPreviewButtons()[0]->state(), kit::ControlState::Off);
}

TEST_F(ExportPreviewTest, TheMarginIsTypedInTheCanvasDrawingUnits) {
    ZDModel& canvas = *document->portfolio()->models()[0];
    // Typed amounts are measured on the drawing and stored as points on paper, 72 to the inch: 0.5
    // in gives 36, and 2.54 cm is one inch and gives 72.
    struct Case {
        const char* scale;  // the canvas's drawing scale
        const char* typed;
        double points;      // the margin stored
    } cases[] = {
        {"No Scale", "12", 12},         // no drawing scale: points
        {"1 in = 1 in", "0.5", 36},     // inches
        {"1 cm = 1 cm", "2.54", 72},    // centimetres
        {"1 in = 2 in", "1", 36},       // one inch of drawing is half an inch of paper
        {"1 in = 1 in", "-1", 36},      // refused: the last value stays
    };
    for (const Case& c : cases) {
        // The scale is set before the sheet opens, so the field is filled in the units of this
        // case.
        ASSERT_TRUE(canvas.displayScale()->setScaleString(c.scale, nullptr).ok()) << c.scale;
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(ExportTypePNG);
        // The margin starts at 36 points in each case, so the refused "-1" has a known value to
        // fall back to.
        s.changeChoices([](ExportChoices& ch) { ch.area = ZDExportAreaAllObjects; ch.margin = true; ch.marginAmount = 36; });
        UnitTextField* field = s.marginField();
        ASSERT_NE(field, nullptr);
        EXPECT_NEAR(field->doubleValue(), 36, 1e-6) << c.scale;  // shown in the units, read back in points
        field->setStringValue(c.typed);
        // Setting the text does not inform the controller. This call does what finishing an edit
        // in the field would do: it reads the field, updates the choice and saves it.
        s.optionChanged(field);
        EXPECT_NEAR(s.choices().marginAmount, c.points, 1e-4) << c.scale << " " << c.typed;
        EXPECT_NEAR(document->exportSettings()->borderAmount(), c.points, 1e-4) << c.scale << " " << c.typed;
    }
}

TEST_F(ExportPreviewTest, TheStoredAreaComesBackWhenTheSheetOpensAgain) {
    ASSERT_FALSE(document->portfolio()->models()[0]->graphics().empty());
    for (int area : {int(ZDExportAreaAllObjects), int(ZDExportAreaEntireDocument), int(ZDExportAreaCurrentCanvas)}) {
        SCOPED_TRACE(area);
        document->exportSettings()->setLastExportType(ExportTypePNG);
        document->exportSettings()->setExportAreaType(area);
        ExportViewController& s = open();
        EXPECT_EQ(s.choices().area, area);
        ASSERT_NE(s.areaPopUp()->selectedItem(), nullptr);
        EXPECT_EQ(s.areaPopUp()->selectedItem()->tag(), area);
        s.differentiateForExportTypeWithType(ExportTypePNG);
        EXPECT_EQ(document->exportSettings()->exportAreaType(), area) << "saved back as it was";
    }
}

TEST_F(ExportPreviewTest, ATypedMarginIsKeptWhileTheMarginIsOff) {
    ZDModel& canvas = *document->portfolio()->models()[0];
    ASSERT_TRUE(canvas.displayScale()->setScaleString("No Scale", nullptr).ok());
    {
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(ExportTypePNG);
        s.changeChoices([](ExportChoices& ch) { ch.area = ZDExportAreaAllObjects; ch.margin = true; ch.marginAmount = 24; });
        s.changeChoices([](ExportChoices& ch) { ch.margin = false; });
        EXPECT_FALSE(document->exportSettings()->borderSpace());
        EXPECT_NEAR(document->exportSettings()->borderAmount(), 24, 1e-6) << "the amount stays for the next time";
    }
    // The next sheet shows it, and turning the margin on again uses it.
    ExportViewController& next = open();
    next.differentiateForExportTypeWithType(ExportTypePNG);
    EXPECT_NEAR(next.choices().marginAmount, 24, 1e-6);
    next.changeChoices([](ExportChoices& ch) { ch.area = ZDExportAreaAllObjects; ch.margin = true; });
    EXPECT_TRUE(document->exportSettings()->borderSpace());
    EXPECT_NEAR(document->exportSettings()->borderAmount(), 24, 1e-6);
}

TEST_F(ExportPreviewTest, TheJPEGQualityIsThePreferencesCompressionFactor) {
    // Unset: the slider starts at the encoder's usual quality.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("JPEGCompression");
    {
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(ExportTypeJPEG);
        EXPECT_DOUBLE_EQ(s.jpegQualitySlider()->doubleValue(), 0.75);
    }
    ExportPreferences::setCompressionFactor(0.25f);
    ExportViewController next;
    next.setDocument(document.get());
    next.view();
    next.differentiateForExportTypeWithType(ExportTypeJPEG);
    EXPECT_NEAR(next.jpegQualitySlider()->doubleValue(), 0.25, 1e-6);
    next.jpegQualitySlider()->setDoubleValue(0.5);
    next.optionChanged(next.jpegQualitySlider());
    EXPECT_NEAR(ExportPreferences::compressionFactor(), 0.5f, 1e-6);
}

TEST_F(ExportPreviewTest, PicturesAndIconsPerType) {
    struct Case {
        int type;
        bool picture;  // the file's own picture (else an icon, or the file's icon on failure)
    } cases[] = {{ExportTypePSD, true}, {ExportTypeEPS, true}, {ExportTypeSVG, false},
                 {ExportTypeTessary, false}, {ExportTypeVisioXML, false}, {ExportTypeDravel, false}};
    // One sheet goes through all the types in turn, so a picture or file left over from the
    // previous type would be caught.
    ExportViewController& s = open();
    for (const Case& c : cases) {
        s.differentiateForExportTypeWithType(c.type);
        advance(0.2);
        ASSERT_TRUE(settle()) << c.type;
        ExportPreviewView* pane = s.previewPane();
        ASSERT_TRUE(pane->imageURLs()) << c.type;
        ASSERT_FALSE(pane->imageURLs()->empty()) << c.type << " " << s.lastError();
        // An image is expected for types without a picture of their own as well, because the pane
        // falls back to an icon.
        ASSERT_TRUE(pane->displayedImage()) << c.type;
        if (c.type == ExportTypePSD) {
            // The merged picture, at the canvas's size.
            EXPECT_EQ(pane->displayedImage()->pixelWidth(), 400);
            EXPECT_NE(pane->sizeText().find("400 x 300 px"), std::string::npos) << pane->sizeText();
        }
        if (c.type == ExportTypeDravel) {
            // The native extension is the chosen kind's.
            EXPECT_EQ(fs::path(*s.exportURL()).extension(), ".dravel");
        }
    }
}

TEST_F(ExportPreviewTest, TheFileInfoOfFoldersAndNames) {
    fs::create_directories(folder / "set");
    std::ofstream(folder / "set" / "a") << std::string(1500, 'a');
    std::ofstream(folder / "set" / "b") << std::string(500, 'b');
    // A folder's size is the sum of its files, 1500 + 500 = 2000 bytes. It has no pixel size, even
    // if it were to hold pictures.
    const auto info = ExportPreviewView::previewFileInfo((folder / "set").string());
    EXPECT_EQ(info.bytes, 2000u);
    EXPECT_FALSE(info.pixelSize);
    testing::internal::CaptureStdout();
    // A missing file is reported on standard output and counts as 0 bytes, so callers get a usable
    // value and no error.
    const auto missing = ExportPreviewView::previewFileInfo((folder / "none").string());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error reading image at "), std::string::npos);
    EXPECT_EQ(missing.bytes, 0u);
    EXPECT_EQ(ExportPreviewView::abbreviatedStringForBytes(12), "12 bytes");
    EXPECT_EQ(ExportPreviewView::abbreviatedStringForBytes(2000), "2.0 KB");

    // A name holding ":" shows "/".
    ExportPreviewView pane({0, 0, 300, 300});
    std::ofstream(folder / "a:b.txt") << "x";
    pane.differentiateForExportTypeWithType(ExportTypeVisioXML);
    // The path keeps its colon; only the displayed name changes it to a slash.
    pane.didFinishPreviewWithPreviews(std::vector<std::string>{(folder / "a:b.txt").string()});
    EXPECT_EQ(pane.nameText(), "a/b.txt");
    EXPECT_FALSE(pane.labelsDimmed());
    // An empty list is a finished preview without files: the picture goes and the labels dim, but
    // their texts stay.
    pane.didFinishPreviewWithPreviews(std::vector<std::string>{});
    EXPECT_TRUE(pane.labelsDimmed());
    EXPECT_FALSE(pane.displayedImage());
    EXPECT_EQ(pane.nameText(), "a/b.txt");  // dimmed labels keep their texts
}

TEST_F(ExportPreviewTest, CancelLeavesNothingBehindAndLeavesOtherExportsAlone) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    advance(0.2);
    ASSERT_TRUE(settle());
    // Kept as a path of its own now, because it is needed after cancel(), when the sheet may no
    // longer offer a URL.
    const fs::path privateFolder = fs::path(*s.exportURL()).parent_path();
    ASSERT_TRUE(fs::exists(privateFolder));
    // Another document's export queued behind a held queue survives this sheet's Cancel.
    std::atomic<bool> release{false};
    // Spins until released and so holds back the exports queued after it. Both the other
    // document's export and this sheet's preview are then still waiting when cancel() is called.
    ExportHelper::exportQueue().addOperation([&](const fnd::Operation&) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    GraphDocument other;
    other.portfolio()->models().front()->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr);
    ExportHelper otherHelper(other);
    bool otherDone = false;
    ExportHelper::Run run;
    run.url = (folder / "other.png").string();
    run.type = ExportTypePNG;
    // The run names its own document as owner, which sets it apart from the runs of the sheet that
    // is cancelled below.
    run.owner = &other;
    run.completion = [&](auto&&...) { otherDone = true; };
    otherHelper.runExclusiveExport(run);
    s.changeChoices([](ExportChoices& c) { c.transparent = true; });
    advance(0.2);  // this sheet's preview is queued too
    s.cancel();
    // Released only after the cancel. Earlier, the preview could have started or finished and the
    // test would no longer cover waiting runs.
    release = true;
    ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
    // Draining the queue is not enough: the completion is delivered through the main run loop, so
    // the loop has to run until it arrives.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return otherDone; }, fnd::DefaultRunLoopMode, 0, 5.0));
    EXPECT_TRUE(fs::exists(folder / "other.png"));
    EXPECT_FALSE(fs::exists(privateFolder));
    // The fixture closes only its own document, so this one is closed here.
    other.close();
}

TEST_F(ExportPreviewTest, RowsPerTypeAndArea) {
    // Selected before the sheet opens, because the sheet reads the selection then. Without it the
    // selection area would be refused and replaced by another.
    selection.selectGraphics({document->portfolio()->models()[0]->graphics().front()});
    ExportViewController& s = open();
    // A case gives the type, the area as its plain number, and then the rows expected to be
    // visible for that pair. Type and area decide together: PNG shows the margin for area 0 and
    // hides it for area 3.
    struct Case {
        int type, area;
        bool nonPrinting, margin, svgMetadata, resolution, sizes, transparency, singlePDF, documentFormat;
    } cases[] = {
        {ExportTypePNG, 0, true, true, false, true, true, true, false, false},
        {ExportTypePNG, 3, true, false, false, true, true, true, false, false},
        {ExportTypeTessary, 0, false, false, false, false, false, false, false, false},
        // The one-file-or-per-page choice waits for a preview that counts two pages.
        {ExportTypePDF, 4, true, false, false, false, true, true, false, false},
        {ExportTypePDF, 3, true, false, false, false, true, true, false, false},
        {ExportTypeSVG, 1, true, true, true, false, false, true, false, false},
        {ExportTypeDravel, 4, false, false, false, false, false, false, false, true},
        {ExportTypeJPEG, 3, true, false, false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        s.differentiateForExportTypeWithType(c.type);
        s.changeChoices([&](ExportChoices& ch) { ch.area = c.area; });
        const auto r = s.visibleRows();
        EXPECT_EQ(r.nonPrintingLayers, c.nonPrinting) << c.type << "/" << c.area;
        EXPECT_EQ(r.margin, c.margin) << c.type << "/" << c.area;
        EXPECT_EQ(r.svgMetadata, c.svgMetadata) << c.type << "/" << c.area;
        EXPECT_EQ(r.resolution, c.resolution) << c.type << "/" << c.area;
        EXPECT_EQ(r.sizes, c.sizes) << c.type << "/" << c.area;
        EXPECT_EQ(r.transparency, c.transparency) << c.type << "/" << c.area;
        EXPECT_EQ(r.singlePDF, c.singlePDF) << c.type << "/" << c.area;
        EXPECT_EQ(r.documentFormat, c.documentFormat) << c.type << "/" << c.area;
    }
    // Whole-document types: the entire document, and the pop-up locked.
    for (int type : {ExportTypePSD, ExportTypeDravel, ExportTypeVisioXML}) {
        // The entire document counts for these types whatever area was chosen before, and the user
        // cannot change it.
        s.differentiateForExportTypeWithType(type);
        EXPECT_TRUE(s.exportsEntireDocument()) << type;
        EXPECT_FALSE(s.areaPopUpEnabled()) << type;
    }
    // Nothing selected (the sheet reads the selection it is opened with): the
    // selection area is refused and falls back to all objects.
    selection.clearAndSelectGraphics({});
    // Handing the selection over again makes the sheet read it afresh; clearing it alone does not
    // reach an open sheet.
    s.setWithModel(document->portfolio()->models()[0].get(), &selection);
    s.differentiateForExportTypeWithType(ExportTypePNG);
    EXPECT_FALSE(s.isAreaEnabled(ZDExportAreaSelection));
    // The area is set in code, past the disabled menu item, so the refusal has to happen in the
    // choices themselves.
    s.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaSelection; });
    EXPECT_EQ(s.choices().area, ZDExportAreaAllObjects);
}

TEST_F(ExportPreviewTest, ChoicesAreRestoredAndSaved) {
    ZDExportSettings& settings = *document->exportSettings();
    // Sizes are stored as one flat array of scale and suffix pairs. An odd count, such as the lone
    // 2.0, falls back to a single row at scale 1. A pair is accepted in either order, so "@3x",
    // 3.0 reads as scale 3. A pair of two numbers is dropped and the rest kept: 1.0, 2.0, 3.0, "x"
    // leaves just the last pair.
    struct Case {
        fnd::Array stored;
        std::vector<std::pair<float, std::string>> rows;
    } cases[] = {
        {{fnd::Value(1.0), fnd::Value(""), fnd::Value(2.0), fnd::Value("-large")}, {{1.0f, ""}, {2.0f, "-large"}}},
        {{fnd::Value(2.0)}, {{1.0f, ""}}},
        {{fnd::Value("@3x"), fnd::Value(3.0)}, {{3.0f, "@3x"}}},
        {{fnd::Value(1.0), fnd::Value(2.0), fnd::Value(3.0), fnd::Value("x")}, {{3.0f, "x"}}},
    };
    for (const Case& c : cases) {
        // Stored before setDocument(), which is the point where the controller takes its choices
        // from the settings.
        settings.setExportSizes(c.stored);
        ExportViewController s;
        s.setDocument(document.get());
        ASSERT_EQ(s.choices().sizes.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_FLOAT_EQ(s.choices().sizes[i].scale(), c.rows[i].first);
            EXPECT_EQ(s.choices().sizes[i].suffix(), c.rows[i].second);
        }
    }
    // An unknown stored type reads as PNG; a stored transparent export opens transparent.
    settings.setLastExportType(99);
    // The setting says whether a background is drawn and the choice says whether the export is
    // transparent, so the two are opposites.
    settings.setDrawTIFFBackground(false);
    {
        ExportViewController s;
        s.setDocument(document.get());
        EXPECT_EQ(s.choices().type, ExportTypePNG);
        EXPECT_TRUE(s.choices().transparent);
    }
    // Saving: the margin counts only where it shows; PDF leaves every resolution alone.
    settings.setPixelsPerPoint(3, ExportTypePNG);
    ExportViewController s;
    s.setDocument(document.get());
    s.differentiateForExportTypeWithType(ExportTypePDF);
    // The current canvas has no margin row, so margin = true must be saved as false. The
    // resolution of 7 has no row for PDF either: PNG keeps its 3 and PDF stays at 0.
    s.changeChoices([](ExportChoices& c) {
        c.area = ZDExportAreaCurrentCanvas;
        c.margin = true;
        c.marginAmount = 12;
        c.pixelsPerPoint = 7;
        c.sizes = {ScaledExport{1.0f, std::nullopt}, ScaledExport{2.0f, std::nullopt}};
    });
    EXPECT_FALSE(settings.borderSpace());
    EXPECT_DOUBLE_EQ(settings.pixelsPerPointForFileType(ExportTypePNG), 3);
    EXPECT_DOUBLE_EQ(settings.pixelsPerPointForFileType(ExportTypePDF), 0);
    // Two sizes become four values: scale, suffix, scale, suffix. Index 3 is the second suffix,
    // which was left unset and is derived from scale 2 as "@2x".
    EXPECT_EQ(settings.exportSizes().size(), 4u);
    EXPECT_EQ(settings.exportSizes()[3].stringValue(), "@2x");
    EXPECT_EQ(settings.lastExportType(), ExportTypePDF);
    // The next sheet keeps the choices.
    ExportViewController next;
    next.setDocument(document.get());
    EXPECT_EQ(next.choices().type, ExportTypePDF);
    EXPECT_EQ(next.choices().sizes.size(), 2u);
}

TEST_F(ExportPreviewTest, AFitToSizeRowComesBackAsOneAndExportsItsSize) {
    {
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(ExportTypePNG);
        s.changeChoices([](ExportChoices& c) {
            c.area = ZDExportAreaCurrentCanvas;
            c.pixelsPerPoint = 1;
        });
        ExportSizesView* pane = s.sizesView();
        ASSERT_TRUE(pane && pane->exportViewModel() && pane->kindControl());
        pane->kindControl()->setSelectedSegment(1);
        pane->toggleSizeVsScale(pane->kindControl());
        pane->exportViewModel()->setTargetSize(200, 100, 0);
        s.cancel();
    }
    sheet.reset();

    // Reopened: the row is still fit to 200 x 100 and the pane says so.
    ExportViewController& s = open();
    ASSERT_EQ(s.choices().sizes.size(), 1u);
    const FitToSizeExport* fit = s.choices().sizes[0].fitToSize();
    ASSERT_TRUE(fit && fit->size);
    EXPECT_DOUBLE_EQ(fit->size->width, 200);
    EXPECT_DOUBLE_EQ(fit->size->height, 100);
    EXPECT_EQ(s.choices().sizes[0].suffix(), "@200x100");
    EXPECT_EQ(s.sizesView()->kindControl()->selectedSegment(), 1);
    ASSERT_EQ(s.sizesView()->exportViewModel()->exports().size(), 1u);
    EXPECT_TRUE(s.sizesView()->exportViewModel()->exports()[0].fitToSize());

    // The export is the 400 x 300 canvas fitted into 200 x 100.
    s.setNeedsRefreshSettings();
    advance(0.2);
    ASSERT_TRUE(settle());
    ExportPreviewView* preview = s.previewPane();
    ASSERT_TRUE(preview->displayedImage());
    EXPECT_EQ(preview->displayedImage()->pixelHeight(), 100);
    EXPECT_EQ(preview->displayedImage()->pixelWidth(), 133);
    EXPECT_EQ(preview->sizeText().substr(0, 13), "133 x 100 px ") << preview->sizeText();
}

TEST_F(ExportPreviewTest, StoredFitToSizeRowsAndOlderPairs) {
    ZDExportSettings& settings = *document->exportSettings();
    fnd::Value target = fnd::Value(fnd::Dictionary{});
    target.set("Width", 300.0);
    target.set("Height", 40.0);
    fnd::Value bad = fnd::Value(fnd::Dictionary{});
    bad.set("Width", -5.0);
    bad.set("Height", 1e9);
    settings.setExportSizes({fnd::Value(1.0), fnd::Value("@200x100"), target, fnd::Value("-banner"),
                             fnd::Value("@300x40"), target, bad, fnd::Value("")});
    ExportViewController s;
    s.setDocument(document.get());
    const auto& rows = s.choices().sizes;
    ASSERT_EQ(rows.size(), 4u);
    // A pair without a target is a scaled row, whatever its suffix says.
    ASSERT_TRUE(rows[0].scaled());
    EXPECT_EQ(rows[0].suffix(), "@200x100");
    // A target keeps its own suffix; the one it would name itself is not stored as its own.
    ASSERT_TRUE(rows[1].fitToSize() && rows[1].fitToSize()->size);
    EXPECT_EQ(rows[1].suffix(), "-banner");
    ASSERT_TRUE(rows[2].fitToSize() && rows[2].fitToSize()->size);
    EXPECT_FALSE(rows[2].fitToSize()->storedSuffix);
    // A target out of range is no target.
    ASSERT_TRUE(rows[3].fitToSize());
    EXPECT_FALSE(rows[3].fitToSize()->size);
    // Saved again, the scale slot of a fit row still reads as a number to older readers.
    s.changeChoices([](ExportChoices&) {});
    const auto pairs = settings.exportSizePairs();
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_DOUBLE_EQ(pairs[1].first, 1.0);
    EXPECT_EQ(pairs[1].second, "-banner");
    EXPECT_TRUE(settings.exportSizes()[2].isDictionary());
    EXPECT_DOUBLE_EQ(settings.exportSizes()[2]["Width"].realValue(), 300);
}

TEST_F(ExportPreviewTest, TheTemporaryNameFollowsTheDocument) {
    ExportViewController& s = open();
    document->setFileURL((folder / "Plan.dravel").string());
    EXPECT_EQ(fs::path(s.tempExportURLWithType(ExportTypePNG)).filename(), "Plan.png");
    EXPECT_EQ(fs::path(s.tempExportURLWithType(ExportTypePDF)).filename(), "Plan.pdf");
    s.changeChoices([](ExportChoices& c) { c.fileKind = DravelFileExtension::Template; });
    // A template is written under the extension the program opens templates by.
    EXPECT_EQ(fs::path(s.tempExportURLWithType(ExportTypeDravel)).filename(), "Plan.dvtemplate");
}

TEST(ExportPSDReader, TheMergedPictureReadsBack) {
    const std::uint8_t notPSD[] = {'P', 'N', 'G', 0, 0, 0};
    EXPECT_FALSE(draw::isPSDData(notPSD, sizeof notPSD));
    EXPECT_FALSE(draw::decodePSDComposite(notPSD, sizeof notPSD).ok());
    // A truncated file is refused, not read past its end.
    const std::uint8_t header[] = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 9, 0, 8, 0, 3};
    EXPECT_FALSE(draw::decodePSDComposite(header, sizeof header).ok());
    // A header claiming 30000 x 30000 over a few bytes is refused before any
    // plane is made: raw, PackBits, or a compression this reader does not know.
    for (unsigned compression : {0u, 1u, 2u, 3u, 0x300u}) {
        std::vector<std::uint8_t> big = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x75, 0x30,
                                         0, 0, 0x75, 0x30, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         std::uint8_t(compression >> 8), std::uint8_t(compression & 0xff)};
        big.resize(big.size() + 4096, 0x81);
        EXPECT_FALSE(draw::decodePSDComposite(big.data(), big.size()).ok()) << int(compression);
    }
}

TEST_F(ExportPreviewTest, SVGFoldersAndImageMapsPreviewTheirFiles) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypeSVG);
    s.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaEntireDocument; });
    advance(0.2);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(s.exportURL());
    // Three canvases: a folder, proposed under its name without extension.
    EXPECT_TRUE(fs::is_directory(*s.exportURL()));
    // With a folder as the result, the save panel proposes the folder's own name, which has no
    // extension.
    EXPECT_EQ(s.proposedFileName(), fs::path(*s.exportURL()).filename().string());
    EXPECT_EQ(s.previewPane()->imageURLs()->size(), 3u);
    // The shell finds the converter only where it is installed; elsewhere this check is left out
    // and the rest of the test still counts.
    if (std::system("command -v rsvg-convert >/dev/null") == 0) {
        for (const std::string& svg : *s.previewPane()->imageURLs())
            EXPECT_EQ(std::system(("rsvg-convert -f png '" + svg + "' >/dev/null 2>&1").c_str()), 0) << svg;
    }

    // The image map of the current canvas: its picture and its page in a folder.
    s.differentiateForExportTypeWithType(ExportTypeHTML);
    // The area is set back because the entire document was chosen for SVG above and a change of
    // type keeps it.
    s.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaCurrentCanvas; });
    advance(0.2);
    ASSERT_TRUE(settle());
    ExportPreviewView* pane = s.previewPane();
    ASSERT_EQ(pane->imageURLs()->size(), 2u);
    // The order is part of the result: the picture comes first, so it is what the pane shows
    // before the user steps on.
    EXPECT_EQ(fs::path(pane->imageURLs()->at(0)).extension(), ".png");
    EXPECT_EQ(fs::path(pane->imageURLs()->at(1)).extension(), ".html");
    EXPECT_NE(pane->sizeText().find(" px ("), std::string::npos) << pane->sizeText();
    pane->nextImage();
    EXPECT_TRUE(pane->displayedImage());  // the page's icon
    // A page has no pixel size, so its text must not carry over the dimensions of the picture
    // shown before it.
    EXPECT_EQ(pane->sizeText().find(" px"), std::string::npos) << pane->sizeText();
    if (std::system("command -v xmllint >/dev/null") == 0) {
        EXPECT_EQ(std::system(("xmllint --html --noout '" + pane->imageURLs()->at(1) + "' 2>/dev/null").c_str()), 0);
    }
}

TEST_F(ExportPreviewTest, CanvasDescriptorsCarryTheSelectionOfTheirCanvas) {
    auto& first = document->portfolio()->models()[0];
    auto& second = document->portfolio()->models()[1];
    // Graphics on two canvases are selected while the sheet is opened on the first, so the second
    // canvas's graphic has to be filtered out.
    selection.selectGraphics({first->graphics().front(), second->graphics().front()});
    ExportViewController& s = open();
    const auto& d = s.portfolioExportDescriptor();
    // One descriptor for each canvas in the document, in the order of the canvases, selected or
    // not.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(d[0].selected);
    EXPECT_FALSE(d[1].selected);
    EXPECT_EQ(firstSelectedDescriptorIndex(d), 0u);
    // Only the graphics on the selected canvas count.
    ASSERT_EQ(d[0].selectedGraphics.size(), 1u);
    EXPECT_EQ(d[0].selectedGraphics.front(), first->graphics().front());
    EXPECT_TRUE(d[1].selectedGraphics.empty());
    EXPECT_EQ(d[0].objectCount, 1u);
    EXPECT_EQ(d[0].artboardPlurality, 0);
    // An empty list gives 0 as well, so a caller must check that the list isn't empty before using
    // the index.
    EXPECT_EQ(firstSelectedDescriptorIndex({}), 0u);
}

TEST_F(ExportPreviewTest, TheArtboardsChoiceNeedsArtboards) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    // The option is asked for although the canvas has no artboard yet. The row is shown, but the
    // choice has no effect and is saved as off.
    s.changeChoices([](ExportChoices& c) {
        c.area = ZDExportAreaCurrentCanvas;
        c.useArtboards = true;
    });
    EXPECT_TRUE(s.visibleRows().artboards);
    EXPECT_FALSE(s.canUseArtboardsForArea(ZDExportAreaCurrentCanvas));
    EXPECT_FALSE(s.usesArtboards());
    // What is saved is the effective answer, not the box the user ticked.
    EXPECT_FALSE(document->exportSettings()->useArtboardsForSaveOperation(ZDSaveToOperation));
    // A canvas with an artboard: the choice counts.
    auto& canvas = document->portfolio()->models()[0];
    // An artboard is a converted layer: it is added at the front, converted, and the rectangle is
    // then placed on it through index 0.
    auto boards = canvas->addLayerAtCombinedIndex(0, nullptr);
    canvas->convertLayerToArtboard(boards.get(), true, nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 100}), 0, nullptr);
    // Changes no option. It makes the sheet look at the document again, and the earlier wish for
    // artboards, which was kept, now takes effect.
    s.changeChoices([](ExportChoices&) {});
    EXPECT_TRUE(s.usesArtboards());
    EXPECT_TRUE(document->exportSettings()->useArtboardsForSaveOperation(ZDSaveToOperation));
    // Never for the image map, nor for the PSD of the document.
    s.differentiateForExportTypeWithType(ExportTypeHTML);
    EXPECT_FALSE(s.visibleRows().artboards);
    s.differentiateForExportTypeWithType(ExportTypePSD);
    EXPECT_FALSE(s.visibleRows().artboards);
}

// The preview on the real run loop and clock: the timer fires by itself and
// the picture arrives within a bounded wait.
TEST_F(ExportPreviewTest, ThePreviewArrivesOnTheRealLoop) {
    // Replaces the fixture's manual clock before the sheet opens. Time now passes by itself, so
    // advance() is not used here; the next SetUp installs a manual clock again.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    const bool arrived = fnd::RunLoop::main().runUntil(
        [&] { return s.exportURL().has_value() && s.previewPane()->displayedImage() != nullptr; },
        fnd::DefaultRunLoopMode, 20.0, 1.0);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(s.previewPane()->countText(), "File 1 of 1");
    EXPECT_TRUE(s.isExportButtonEnabled());
}

TEST_F(ExportPreviewTest, AFailedPreviewSaysWhyAndCannotBeExported) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    advance(0.2);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(s.exportURL());
    // The preview folder disappears: the next preview cannot be written.
    fs::remove_all(fs::path(*s.exportURL()).parent_path());
    s.changeChoices([](ExportChoices& c) { c.transparent = true; });
    advance(0.2);
    ASSERT_TRUE(settle());
    // The earlier, successful preview must not remain on offer: exporting it would move a file
    // that no longer matches the choices.
    EXPECT_FALSE(s.exportURL());
    EXPECT_FALSE(s.isExportButtonEnabled());
    EXPECT_FALSE(s.previewPane()->displayedImage());
    EXPECT_FALSE(s.lastError().empty());
    // The reason takes the place of the size text in the pane.
    EXPECT_EQ(s.previewPane()->sizeText(), s.lastError());
}

// The size text, a failure's whole message among them, is shown whole: broken
// to the pane's width, below the name and clear of it.
TEST(ExportPreviewPane, TheSizeTextIsShownWhole) {
    kit::Application::shared();
    for (const std::string& message :
         {std::string("No room"),
          std::string("The picture would be 85000 \u00d7 110000 pixels; the largest that can be made is 32768 "
                      "pixels wide.")}) {
        SCOPED_TRACE(message);
        ExportPreviewView pane({0, 0, 300, 300});
        pane.didFailPreview(message);
        ASSERT_EQ(pane.sizeText(), message);
        const kit::View* label = nullptr;
        const kit::View* name = nullptr;
        for (const auto& v : pane.subviews())
            if (auto* c = dynamic_cast<const kit::Control*>(v.get())) {
                if (c->stringValue() == message) label = c;
                if (c->stringValue() == pane.nameText()) name = c;
            }
        ASSERT_TRUE(label && name);
        const kit::WrappingLabel measure({0, 0, 300, 18}, message);
        EXPECT_EQ(label->frame().minX(), 0);
        EXPECT_EQ(label->frame().width(), 300);
        EXPECT_GE(label->frame().height(), measure.heightForWidth(300)) << "all its lines";
        EXPECT_LE(label->frame().maxY(), name->frame().minY()) << "clear of the name";
        EXPECT_LE(name->frame().maxY(), pane.bounds().maxY());
    }
}

// A resolution stored out of range (an older build kept 100000 px/in) opens
// within the range, and the sheet previews with it where the picture can be made.
TEST_F(ExportPreviewTest, AStoredResolutionOutOfRangeIsShownWithinIt) {
    // The field shows pixels per inch, which is 72 times the stored value. 100000 / 72 per point
    // is brought down to 10000, 0.001 * 72 = 0.072 is raised to 1, and 3 * 72 = 216 lies within
    // the range and stays.
    struct Case {
        double stored;  // pixels per point
        const char* shown;
        double ppp;
        bool previews;
    } cases[] = {{100000.0 / 72, "10000", 10000.0 / 72, false}, {0.001, "1", 1.0 / 72, true}, {3.0, "216", 3.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        document->exportSettings()->setLastExportType(ExportTypePNG);
        // Stored before open(), since the controller reads the resolution from the settings when
        // it gets its document.
        document->exportSettings()->setPixelsPerPoint(c.stored, ExportTypePNG);
        ExportViewController& s = open();
        s.differentiateForExportTypeWithType(ExportTypePNG);
        EXPECT_EQ(s.resolutionField()->stringValue(), c.shown);
        EXPECT_NEAR(s.choices().pixelsPerPoint, c.ppp, 1e-4);
        // At 10000 pixels per inch the 400-point canvas would be about 55555 pixels wide, more
        // than the 32768 that can be made, so no picture is waited for.
        if (!c.previews) continue;
        advance(0.2);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(s.exportURL()) << s.lastError();
        EXPECT_TRUE(s.isExportButtonEnabled());
    }
}

TEST_F(ExportPreviewTest, TypedResolutionsAreWholeAndTheMetadataChoiceIsNotReadBack) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    // Each entry commits another value than the one before it, so an entry
    // that kept the previous value shows.
    struct Case {
        const char* typed;
        const char* shown;  // the field afterwards, in pixels per inch
        double ppp;         // pixels per point afterwards
    } cases[] = {{"144", "144", 2.0},          {"100000", "10000", 10000.0 / 72}, {"0", "1", 1.0 / 72},
                 {"300 dpi", "300", 300.0 / 72}, {"abc", "72", 1.0},               {"-5", "5", 5.0 / 72},
                 {"1.5", "1", 1.0 / 72},        {"20000", "10000", 10000.0 / 72}, {"", "72", 1.0}};
    for (const Case& c : cases) {
        s.resolutionField()->setStringValue(c.typed);
        // Reports the edit as the field would. The field is then rewritten with the accepted
        // value, so the user sees what will be used, and the document's settings get the same
        // value.
        s.optionChanged(s.resolutionField());
        EXPECT_EQ(s.resolutionField()->stringValue(), c.shown) << c.typed;
        EXPECT_NEAR(s.choices().pixelsPerPoint, c.ppp, 1e-4) << c.typed;
        EXPECT_NEAR(document->exportSettings()->pixelsPerPointForFileType(ExportTypePNG), c.ppp, 1e-4) << c.typed;
    }
    s.sizesView()->exportViewModel()->addExport(ExportSizingType::Scaled);
    // The scale comes first, then the row's index. Row 0 was there before and row 1 is the one
    // just added; its suffix follows the scale.
    s.sizesView()->exportViewModel()->setScale(3.0f, 1);
    ASSERT_EQ(s.choices().sizes.size(), 2u);
    EXPECT_EQ(s.choices().sizes[1].suffix(), "@3x");

    // SVG metadata: saved, never restored.
    s.differentiateForExportTypeWithType(ExportTypeSVG);
    s.changeChoices([](ExportChoices& c) { c.svgMetadata = false; });
    EXPECT_FALSE(document->exportSettings()->svgExportMetadata());
    ExportViewController next;
    next.setDocument(document.get());
    // The setting was saved as false, yet a new sheet starts with the metadata on.
    EXPECT_TRUE(next.choices().svgMetadata);
}

// Choosing the other unit keeps the number in the field: the same number of
// pixels per centimetre is a finer resolution than per inch, and the other way.
TEST_F(ExportPreviewTest, AnotherResolutionUnitKeepsTheNumberShown) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    kit::PopUpButton* units = s.resolutionUnitsPopUp();
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->numberOfItems(), 2u);
    constexpr double perCm = 72.0 / 2.54;  // points in a centimetre
    struct Case {
        long from, to;       // the units' raw values: pixels/inch 0, pixels/cm 1
        const char* typed;   // committed in the first unit
        double ppp;          // pixels per point after choosing the second
    } cases[] = {{0, 1, "144", 144 / perCm}, {1, 0, "144", 2.0}, {0, 1, "72", 72 / perCm},
                 {1, 0, "10000", 10000 / 72.0}, {0, 1, "1", 1 / perCm}};
    for (const Case& c : cases) {
        units->selectItemAtIndex(c.from);
        s.optionChanged(units);
        s.resolutionField()->setStringValue(c.typed);
        s.optionChanged(s.resolutionField());
        ASSERT_EQ(document->exportSettings()->resolutionUnits(), static_cast<ResolutionUnits>(c.from));
        units->selectItemAtIndex(c.to);
        s.optionChanged(units);
        EXPECT_EQ(s.resolutionField()->stringValue(), c.typed) << c.typed << " " << c.to;
        EXPECT_EQ(s.choices().resolutionUnits, static_cast<ResolutionUnits>(c.to)) << c.typed;
        EXPECT_NEAR(s.choices().pixelsPerPoint, c.ppp, 1e-4) << c.typed << " " << c.to;
        // Announced: the sheet keeps it with the document, as the export draws it.
        EXPECT_EQ(document->exportSettings()->resolutionUnits(), static_cast<ResolutionUnits>(c.to));
        EXPECT_NEAR(document->exportSettings()->pixelsPerPointForFileType(ExportTypePNG), c.ppp, 1e-4) << c.typed;
    }
}

// A preview that cannot be made (a picture far too large for one bitmap)
// says so once, on the sheet, while the sheet stays on its document window;
// the sheet opened again is not stopped by the resolution that was stored.
TEST_F(ExportPreviewTest, AFailingPreviewsAlertShowsOnceOnTheSheet) {
    kit::Window documentWindow({100, 100, 800, 600}, kit::WindowStyle::Titled);
    documentWindow.makeKeyAndOrderFront();
    ASSERT_EQ(kit::Application::shared().mainWindow(), &documentWindow);
    kit::Window sheetWindow({0, 0, ExportViewController::ViewWidth, ExportViewController::SheetHeight},
                            kit::WindowStyle::Titled | kit::WindowStyle::DocModal);
    struct Shown {
        std::string text;
        bool onSheet = false, onDocument = false;
    };
    std::vector<Shown> shown;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        shown.push_back({a.messageText() + "|" + a.informativeText(), sheetWindow.attachedSheet() != nullptr,
                         documentWindow.attachedSheet() != &sheetWindow});
        return kit::AlertFirstButtonReturn;
    });
    struct NoResponder {
        ~NoResponder() { kit::testing::setAlertResponder(nullptr); }
    } noResponder;
    ExportViewController& s = open();
    sheetWindow.setContentView(s.takeView());
    s.setSheetWindow(&sheetWindow);
    documentWindow.beginSheet(&sheetWindow, [](kit::ModalResponse) {});
    s.differentiateForExportTypeWithType(ExportTypePNG);
    advance(0.2);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(s.exportURL());
    ASSERT_TRUE(shown.empty());
    // 10000 px/in on a 400 x 300 canvas: about 55000 x 42000 pixels.
    s.resolutionField()->setStringValue("100000");
    s.optionChanged(s.resolutionField());
    advance(0.2);
    ASSERT_TRUE(settle());
    for (int i = 0; i < 5; ++i) advance(0.1);
    EXPECT_FALSE(s.isExportButtonEnabled());
    ASSERT_EQ(shown.size(), 1u);
    // The text once, naming the size asked for and the largest that can be made.
    EXPECT_EQ(shown[0].text,
              "The picture would be 55555 \u00d7 41666 pixels; the largest that can be made is 32768 pixels wide.|");
    EXPECT_TRUE(shown[0].onSheet) << "the alert is a sheet of the export sheet";
    EXPECT_FALSE(shown[0].onDocument) << "the export sheet stays the document window's sheet";
    EXPECT_EQ(documentWindow.attachedSheet(), &sheetWindow);
    // A change that leaves the picture as large says nothing more; the pane still says why.
    s.changeChoices([](ExportChoices& c) { c.transparent = !c.transparent; });
    advance(0.2);
    ASSERT_TRUE(settle());
    for (int i = 0; i < 5; ++i) advance(0.1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(s.previewPane()->sizeText(), s.lastError());
    documentWindow.endSheet(&sheetWindow);
    s.setSheetWindow(nullptr);
    // The controller goes before the window that holds its view.
    ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
    sheet.reset();

    // Opened again, the sheet shows the resolution that was stored, without
    // an alert, and keeps it; the pane says why there is no preview, and a
    // change that leaves the picture as large says nothing more.
    ExportViewController& again = open();
    sheetWindow.setContentView(again.takeView());
    again.setSheetWindow(&sheetWindow);
    documentWindow.beginSheet(&sheetWindow, [](kit::ModalResponse) {});
    again.differentiateForExportTypeWithType(ExportTypePNG);
    for (int i = 0; i < 3; ++i) {
        advance(0.2);
        ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0, 0.05);
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown.back().text);
    EXPECT_EQ(again.resolutionField()->stringValue(), "10000");
    EXPECT_NEAR(document->exportSettings()->pixelsPerPointForFileType(ExportTypePNG), 10000.0 / 72, 1e-4);
    EXPECT_FALSE(again.exportURL());
    EXPECT_EQ(again.previewPane()->sizeText(),
              "The picture would be 55555 \u00d7 41666 pixels; the largest that can be made is 32768 pixels wide.");
    again.changeChoices([](ExportChoices& c) { c.transparent = !c.transparent; });
    advance(0.2);
    ASSERT_TRUE(settle());
    for (int i = 0; i < 5; ++i) advance(0.1);
    EXPECT_EQ(shown.size(), 1u) << shown.back().text;
    EXPECT_EQ(again.resolutionField()->stringValue(), "10000");
    // Typed again, the size the user asks for is reported again.
    again.resolutionField()->setStringValue("9000");
    again.optionChanged(again.resolutionField());
    advance(0.2);
    ASSERT_TRUE(settle());
    for (int i = 0; i < 5; ++i) advance(0.1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text,
              "The picture would be 50000 \u00d7 37500 pixels; the largest that can be made is 32768 pixels wide.|");
    documentWindow.endSheet(&sheetWindow);
    again.setSheetWindow(nullptr);
    ExportHelper::exportQueue().waitUntilAllOperationsAreFinished();
    sheet.reset();
    documentWindow.orderOut();
}

// A preview of a picture drawn in many bands (the largest resolution the
// canvas allows) gives way to the next change within a band: the next
// preview arrives at once, not when the large one would have been done.
TEST_F(ExportPreviewTest, ALargePreviewGivesWayToTheNextChange) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    s.resolutionField()->setStringValue("5898");  // 32766 x 24575 pixels
    s.optionChanged(s.resolutionField());
    advance(0.2);
    ASSERT_TRUE(s.hasPendingPreview());
    s.resolutionField()->setStringValue("72");
    s.optionChanged(s.resolutionField());
    advance(0.2);
    const bool arrived = fnd::RunLoop::main().runUntil(
        [&] { return s.exportURL().has_value() && !s.hasPendingPreview(); }, fnd::DefaultRunLoopMode, 0, 10.0);
    ASSERT_TRUE(arrived) << "the large preview held the next one back";
    EXPECT_EQ(s.previewPane()->sizeText().rfind("400 x 300 px", 0), 0u) << s.previewPane()->sizeText();
}

// A picture too large to decode for the pane (drawn in bands: 16666 x 12500
// pixels) is still a finished preview: the pane shows the file with its name
// and pixel size, and Export is on.
TEST_F(ExportPreviewTest, APreviewTooLargeToDecodeShowsAsAFileThatCanBeExported) {
    ExportViewController& s = open();
    s.differentiateForExportTypeWithType(ExportTypePNG);
    advance(0.2);
    ASSERT_TRUE(settle());
    s.resolutionField()->setStringValue("3000");
    s.optionChanged(s.resolutionField());
    advance(0.2);
    ASSERT_TRUE(settle());
    for (int i = 0; i < 5; ++i) advance(0.1);
    ASSERT_TRUE(s.exportURL()) << s.lastError();
    EXPECT_EQ(ExportPreviewView::previewFileInfo(*s.exportURL()).pixelSize, (draw::Size{16666, 12500}));
    EXPECT_TRUE(s.previewPane()->displayedImage());
    EXPECT_EQ(s.previewPane()->sizeText().rfind("16666 x 12500 px (", 0), 0u) << s.previewPane()->sizeText();
    EXPECT_TRUE(s.isExportButtonEnabled());
}
