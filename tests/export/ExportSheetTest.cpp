/*
 * Exports real files from an ExportViewController into a temporary folder and checks the bytes,
 * the alerts and the layout of the sheet. The fixture builds a document of at least two canvases,
 * hands it to the sheet, and replaces the alert and save panels with responders that answer at
 * once and record what they were shown. A test then picks a type, sets the answer for the save
 * panel and calls chooseFileAndExport, or calls exportToPath to go past the panel. Tests that need
 * a window build their own sheet, which hides the fixture's, and move its view into that window.
 * Defaults and HOME are shared by the process, so the test that sets them up case by case puts
 * back what it found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <cctype>
#include <fstream>
#include <map>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "export/ExportHelper.h"
#include "export/ExportSizesView.h"
#include "export/ExportViewController.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/PopUpButton.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Members are destroyed in reverse order, so the sheet goes before the document it was given as a
// raw pointer.
class ExportSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // The process id in the name keeps test programs running side by side out of each other's
        // folder; remove_all then clears leftovers of an earlier process that had the same id, and
        // does nothing when there are none.
        folder = fs::temp_directory_path() / ("zd-export-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        document = std::make_shared<GraphDocument>();
        // Passing the current count as the index appends, so the loop tops the portfolio up to two
        // canvases however many a new document starts with. The page and picture counts of 2 in
        // the tests below rest on this.
        while (document->portfolio()->models().size() < 2)
            document->portfolio()->addModelAtIndex(document->portfolio()->models().size(), nullptr);
        // Each canvas gets a shape, so that an export of it has something to draw.
        for (auto& m : document->portfolio()->models())
            m->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80}), nullptr);
        sheet.setDocument(document.get());
        sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
        // Each alert is answered with its first button and kept in alerts, so a test can demand
        // that none came up or compare the exact text. A message with informative text is stored
        // as "message | informative".
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            // The alert's text: its message, and the informative text where it has one.
            alerts.push_back(a.informativeText().empty() ? a.messageText() : a.messageText() + " | " + a.informativeText());
            return kit::AlertFirstButtonReturn;
        });
    }
    // The responders go first: they capture the fixture or locals of a test body that has already
    // returned, so nothing raised while the document closes may reach them.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setSavePanelResponder(nullptr);
        document->close();
        fs::remove_all(folder);
    }
    // The path is captured by value because the responder outlives this call. An empty optional
    // acts as Cancel. The name the panel proposed is noted before the answer is given.
    void answerSavePanel(std::optional<std::string> path) {
        kit::testing::setSavePanelResponder([this, path](const kit::SavePanel& panel) {
            proposed = panel.nameFieldStringValue();
            return path;
        });
    }
    // Reads up to n bytes and cuts the string to what was really read, so a short or unreadable
    // file yields a shorter string and fails the comparison instead of matching on padding.
    static std::string head(const fs::path& p, std::size_t n) {
        std::ifstream in(p, std::ios::binary);
        std::string s(n, '\0');
        in.read(s.data(), static_cast<std::streamsize>(n));
        s.resize(static_cast<std::size_t>(in.gcount()));
        return s;
    }
    fs::path folder;
    std::shared_ptr<GraphDocument> document;
    ExportViewController sheet;
    std::vector<std::string> alerts;
    std::string proposed;
};

TEST_F(ExportSheetTest, WritesTheChosenFormatToTheChosenFile) {
    struct Case {
        const char* type;
        // The first bytes a file of this type must start with; their length also decides how much
        // of the file is read back.
        std::string magic;
    } cases[] = {
        {fnd::TypePDF, "%PDF"},
        {fnd::TypePNG, "\x89PNG"},
        {fnd::TypeJPEG, "\xFF\xD8\xFF"},
        {fnd::TypeSVG, "<?xml"},
        {fnd::TypeEPS, "%!PS"},
    };
    // The alerts add up over the loop, so one raised by an earlier type fails the later cases as
    // well.
    for (const Case& c : cases) {
        ASSERT_TRUE(sheet.selectFormatWithType(c.type)) << c.type;
        fs::path out = folder / ("out." + std::string(sheet.selectedFormat().extension));
        answerSavePanel(out.string());
        sheet.chooseFileAndExport();
        EXPECT_TRUE(alerts.empty()) << c.type;
        ASSERT_TRUE(fs::exists(out)) << c.type;
        EXPECT_EQ(head(out, c.magic.size()), c.magic) << c.type;
        // Compares what follows the last dot of the proposed name. With no dot, rfind gives npos,
        // npos + 1 wraps to 0, and the whole name is compared, which fails.
        EXPECT_EQ(proposed.substr(proposed.rfind('.') + 1), sheet.selectedFormat().extension);
    }
    // The choices stay with the document and the defaults.
    EXPECT_EQ(document->exportSettings()->lastExportType(), ExportTypeEPS);
    // EPS is the last case of the loop, so each export must have overwritten the type stored by
    // the one before.
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey(ExportViewController::LastExportTypeKey),
              fnd::TypeEPS);
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().stringForKey(ExportViewController::LastExportDirectoryKey),
              folder.string());
}

TEST_F(ExportSheetTest, TheSavePanelOpensInTheLastExportFolderOrTheDocumentsFolder) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Read before the cases overwrite it; an empty string is taken to mean that nothing was
    // stored.
    const std::string kept = defaults.stringForKey(ExportViewController::LastExportDirectoryKey);
    // HOME is pointed at a folder in here for the test, so the untitled case has a known answer
    // that doesn't depend on the account running it.
    const fs::path last = folder / "last", home = folder / "home", saved = folder / "saved";
    fs::create_directories(last);
    fs::create_directories(home);
    fs::create_directories(saved);
    // getenv may return null, and its pointer may not survive setenv, so the value is copied into
    // a string before HOME is changed.
    const char* keptHome = std::getenv("HOME");
    const std::string keptHomeValue = keptHome ? keptHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // The cases go down the order of preference: the last export folder if it still exists, then
    // the folder of the document's file, then home. The "gone" folder is named but not created, so
    // that case must fall through to saved.
    struct Case {
        const char* name;
        std::string lastFolder, documentFile;
        fs::path expected;
    } cases[] = {
        {"last export folder", last.string(), (saved / "a.dravel").string(), last},
        {"last folder gone", (folder / "gone").string(), (saved / "a.dravel").string(), saved},
        {"no last folder", "", (saved / "a.dravel").string(), saved},
        {"untitled, no last folder", "", "", home},
    };
    sheet.selectFormatWithType(fnd::TypePDF);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lastFolder.empty()) defaults.removeObjectForKey(ExportViewController::LastExportDirectoryKey);
        else defaults.setString(ExportViewController::LastExportDirectoryKey, c.lastFolder);
        document->setFileURL(c.documentFile);
        // A text no folder can equal, so a panel that doesn't come up fails the check with a
        // readable value.
        std::string opened = "(not shown)";
        kit::testing::setSavePanelResponder([&](const kit::SavePanel& panel) -> std::optional<std::string> {
            opened = panel.directory();
            // Cancelling keeps the test to the folder the panel opens in: no export follows.
            return std::nullopt;
        });
        sheet.chooseFileAndExport();
        EXPECT_EQ(opened, c.expected.string());
    }
    document->setFileURL({});
    ::setenv("HOME", keptHomeValue.c_str(), 1);
    // Puts the key back as it was found: removed if it had no value, otherwise set to the old
    // folder.
    if (kept.empty()) defaults.removeObjectForKey(ExportViewController::LastExportDirectoryKey);
    else defaults.setString(ExportViewController::LastExportDirectoryKey, kept);
}

TEST_F(ExportSheetTest, TheEntireDocumentAsOnePDFOrAFolderOfPictures) {
    sheet.view();  // the controls
    sheet.selectFormatWithType(fnd::TypePDF);
    ASSERT_TRUE(sheet.areaPopUp()->selectItemWithTag(ZDExportAreaEntireDocument));
    // The item is picked in code, so the pop-up's handler is called by hand to make the sheet take
    // up the new area.
    sheet.areaChanged(sheet.areaPopUp());
    EXPECT_TRUE(sheet.exportsEntireDocument());
    sheet.changeChoices([](ExportChoices& c) { c.singlePDF = true; });
    fs::path pdf = folder / "all.pdf";
    ASSERT_TRUE(sheet.exportToPath(pdf.string()));
    std::ifstream in(pdf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pages = 0;
    // The search text is eleven characters long and also matches the start of "/Type /Pages", the
    // page tree's node, so a match that goes on with an s isn't counted. Two pages and one tree
    // node give three matches and a count of 2.
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 2u);

    // A bitmap of the entire document is a folder of one picture per canvas.
    sheet.selectFormatWithType(fnd::TypePNG);
    // The area chosen under PDF must survive the change of type.
    EXPECT_TRUE(sheet.exportsEntireDocument());
    ASSERT_TRUE(sheet.exportToPath((folder / "all.png").string()));
    EXPECT_TRUE(fs::is_directory(folder / "all"));
    // The path given was all.png; the folder takes its name without the extension and holds one
    // entry for each of the two canvases.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "all"), fs::directory_iterator()), 2);
    // Whole-document types force the entire document and lock the pop-up.
    sheet.setExportsEntireDocument(false);
    // The flag was just set to false, so finding it true below can come only from choosing this
    // type.
    sheet.selectFormatWithType(fnd::TypeVisioXML);
    EXPECT_TRUE(sheet.exportsEntireDocument());
    EXPECT_FALSE(sheet.areaPopUpEnabled());
}

TEST_F(ExportSheetTest, AnExportNotYetPreviewedAsksBeforeItsFolderReplacesAnother) {
    // Export pressed before a preview: the export is made at the chosen name,
    // and its folder of pictures (one per canvas) asks first too.
    sheet.view();
    sheet.selectFormatWithType(fnd::TypePNG);
    ASSERT_TRUE(sheet.areaPopUp()->selectItemWithTag(ZDExportAreaEntireDocument));
    sheet.areaChanged(sheet.areaPopUp());
    fs::create_directories(folder / "sheet");
    std::ofstream(folder / "sheet" / "earlier.txt") << "keep me";
    // The responder captures this by reference, so assigning it later changes the reply without
    // installing a new responder.
    long answer = kit::AlertSecondButtonReturn;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.push_back(a.messageText());
        return answer;
    });
    answerSavePanel((folder / "sheet.png").string());
    sheet.chooseFileAndExport();
    ASSERT_EQ(alerts, std::vector<std::string>{"A folder named \"sheet\" already exists. Do you want to replace it?"});
    EXPECT_TRUE(fs::exists(folder / "sheet" / "earlier.txt")) << "Cancel keeps it";
    EXPECT_TRUE(sheet.lastError().empty()) << "Cancel is no failure";
    answer = kit::AlertFirstButtonReturn;
    sheet.chooseFileAndExport();
    // One question for each attempt and nothing more: the replacement itself raised no further
    // alert.
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "sheet" / "earlier.txt"));
    // The folder is replaced, not merged into: the earlier file is gone and just the two new
    // pictures are there.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sheet"), fs::directory_iterator()), 2);
}

TEST_F(ExportSheetTest, AFailureIsShownAndNothingIsLeftBehind) {
    sheet.selectFormatWithType(fnd::TypePNG);
    // The folder "missing" is not created, so the write has to fail.
    fs::path nowhere = folder / "missing" / "out.png";
    answerSavePanel(nowhere.string());
    sheet.chooseFileAndExport();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(alerts[0].empty());
    EXPECT_FALSE(sheet.lastError().empty());
    EXPECT_FALSE(fs::exists(nowhere));
    // Neither the missing folder nor a partial or temporary file may remain.
    EXPECT_TRUE(fs::is_empty(folder));

    // Cancelling the save panel exports nothing and shows nothing.
    answerSavePanel(std::nullopt);
    sheet.chooseFileAndExport();
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder));
}

// A second sheet is needed because the fixture's was given the document before the last type was
// changed to SVG. The new one must select SVG from setDocument alone.
TEST_F(ExportSheetTest, TheSheetStartsFromTheDocumentsLastExport) {
    document->exportSettings()->setLastExportType(ExportTypeSVG);
    ExportViewController again;
    again.setDocument(document.get());
    EXPECT_EQ(std::string(again.selectedFormat().type), fnd::TypeSVG);
    EXPECT_EQ(again.view()->frame().size.height, ExportViewController::SheetHeight);
    ASSERT_EQ(again.typeButtons().size(), 13u);
    for (kit::Button* b : again.typeButtons())
        EXPECT_EQ(b->state() == kit::ControlState::On, b->tag() == ExportTypeSVG) << b->tag();
}

}  // namespace

TEST_F(ExportSheetTest, AnEditThatCannotEndKeepsTheSheetAndAsksForNoFile) {
    // Stands in for a field whose text isn't acceptable: while refuse is true, it vetoes the end
    // of editing.
    struct Refusing : kit::TextFieldDelegate {
        bool refuse = true;
        bool controlTextShouldEndEditing(kit::Control&, kit::Responder*) override { return !refuse; }
    } delegate;
    kit::Window window({0, 0, ExportViewController::ViewWidth, ExportViewController::SheetHeight},
                       kit::WindowStyle::Titled);
    // Made after the window, so that it goes first.
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    // The window takes over the view, yet the sheet still reaches its controls, such as the
    // resolution field below.
    window.setContentView(sheet.takeView());
    sheet.setSheetWindow(&window);
    kit::TextField* field = sheet.resolutionField();
    field->setDelegate(&delegate);
    ASSERT_TRUE(window.makeFirstResponder(field));
    // Starts an edit, so that the export has something to end before it may ask for a file.
    field->replaceEditedText("1x");
    int panels = 0;
    std::string label;
    kit::testing::setSavePanelResponder([&](const kit::SavePanel& panel) -> std::optional<std::string> {
        ++panels;
        label = panel.nameFieldLabel();
        return std::nullopt;
    });
    sheet.chooseFileAndExport();
    // The refused edit stops the export before the panel. The field keeps the focus with its text
    // selected, ready to be typed over.
    EXPECT_EQ(panels, 0);
    EXPECT_EQ(window.firstResponder(), field);
    EXPECT_TRUE(field->isWholeTextSelected());
    // Once the field lets go, the panel asks under its own label.
    delegate.refuse = false;
    sheet.chooseFileAndExport();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(label, "Export As:");
    EXPECT_NE(window.firstResponder(), field);
    field->setDelegate(nullptr);
    sheet.setSheetWindow(nullptr);
}

TEST_F(ExportSheetTest, NoButtonOfTheSheetIsCutOff) {
    // Every button of the sheet lies inside it, clear of its neighbours, and
    // shows its whole title: drawn wider, a cut title shows more ink. The
    // chosen type's button has a frame as wide as it is, so each choice
    // checks the buttons not chosen.
    kit::Window window({0, 0, ExportViewController::ViewWidth, ExportViewController::SheetHeight},
                       kit::WindowStyle::Titled);
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    // Fetched before takeView, since the sheet gives the view away there; the pointer stays good
    // because the window then owns the view.
    kit::View* root = sheet.view();
    window.setContentSize(root->frame().size);
    window.setContentView(sheet.takeView());
    sheet.setSheetWindow(&window);
    window.orderFront();
    ASSERT_EQ(sheet.typeButtons().size(), exportTypes().size());
    // A std::function, because the lambda has to call itself by name to go down through the
    // subviews.
    std::function<void(kit::View*, std::vector<kit::Button*>&)> buttonsIn = [&](kit::View* v, std::vector<kit::Button*>& out) {
        for (const auto& sub : v->subviews()) {
            if (auto* b = dynamic_cast<kit::Button*>(sub.get())) out.push_back(b);
            buttonsIn(sub.get(), out);
        }
    };
    // Two different choices are enough: a type's button that is chosen, and so skipped, in one
    // pass is checked in the other.
    for (int chosen : {exportTypes().front(), exportTypes().back()}) {
        sheet.differentiateForExportTypeWithType(chosen);
        SCOPED_TRACE(exportTypeToolbarTitle(chosen));
        std::vector<kit::Button*> buttons;
        buttonsIn(root, buttons);
        int checked = 0;
        for (kit::Button* b : buttons) {
            if (b->isHiddenOrHasHiddenAncestor()) continue;
            // Buttons sit at different depths, so their bounds are converted to the root's
            // coordinates before they are compared with it.
            const draw::Rect inSheet = b->convertRectToView(b->bounds(), root);
            EXPECT_TRUE(draw::containsRect(root->bounds(), inSheet)) << b->title();
            // A bezel is as wide as its button, whatever its title.
            if (b->isBordered() && b->buttonType() != kit::ButtonType::Switch && b->buttonType() != kit::ButtonType::Radio)
                continue;
            const draw::Rect ink = kit::testing::nativeWidgetInkBounds(*b);
            const draw::Rect wide = kit::testing::nativeWidgetInkBounds(*b, 200);
            // With no ink in the wide drawing, the comparison below would hold for any button, so
            // that case fails here.
            ASSERT_FALSE(wide.isEmpty()) << b->title();
            // One unit of slack allows for rounding: 40 against 41 passes, while 40 against 42
            // counts as cut off.
            EXPECT_GE(ink.size.width + 1, wide.size.width) << b->title() << " is cut off";
            ++checked;
        }
        // Keeps the loop from passing by skipping everything: each type's button except the chosen
        // one must have been measured, 12 of them for 13 types.
        EXPECT_GE(checked, static_cast<int>(exportTypes().size()) - 1);
    }
    // The buttons are expected in order from left to right; edges may touch but not overlap.
    const auto& row = sheet.typeButtons();
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_LE(row[i - 1]->frame().maxX(), row[i]->frame().minX()) << row[i]->title();
    sheet.setSheetWindow(nullptr);
}

// A screen reader reads each button of the sheet by what it does: the
// buttons that show only a symbol ('?', the preview's arrows, the sizes
// list's plus and minus) carry a name in words.
TEST_F(ExportSheetTest, EachButtonOfTheSheetIsNamedInWords) {
    kit::Window window({0, 0, ExportViewController::ViewWidth, ExportViewController::SheetHeight},
                       kit::WindowStyle::Titled);
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    kit::View* root = sheet.view();
    window.setContentSize(root->frame().size);
    window.setContentView(sheet.takeView());
    sheet.setSheetWindow(&window);
    window.orderFront();
    ASSERT_NE(sheet.sizesView(), nullptr);
    sheet.sizesView()->addRow(nullptr);  // two rows: each has a remove button, the last an add button
    // Pending events are handled before the walk, so that it sees the rows as they stand after the
    // addition.
    kit::Application::shared().processEvents();
    // Buttons that share an action share an entry, and the last one visited sets it, as with the
    // two remove buttons. The check for words below still looks at each button on its own.
    std::map<std::string, std::string> byAction;  // action -> name
    std::function<void(kit::View*)> walk = [&](kit::View* v) {
        for (const auto& sub : v->subviews()) {
            if (auto* b = dynamic_cast<kit::Button*>(sub.get())) {
                const std::string name = b->accessibilityLabel();
                // A name of "?" has no letter or digit and fails, while "Help" passes. The cast is
                // needed because isalnum is undefined for negative values, which a plain char can
                // hold.
                const bool words = std::any_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
                EXPECT_TRUE(words) << "button '" << b->title() << "' is named '" << name << "'";
                if (b->action()) byAction[b->action().name()] = name;
            }
            walk(sub.get());
        }
    };
    walk(root);
    const std::pair<const char*, const char*> expected[] = {{"previousImage:", "Previous file"},
                                                            {"nextImage:", "Next file"},
                                                            {"exportHelp:", "Help"},
                                                            {"addRow:", "Add a size"},
                                                            {"deleteRow:", "Remove this size"}};
    for (const auto& [action, name] : expected) {
        // Checked before the lookup, because operator[] would add an empty name for a missing
        // action and hide that no such button was found.
        ASSERT_TRUE(byAction.count(action)) << action;
        EXPECT_EQ(byAction[action], name) << action;
    }
    sheet.setSheetWindow(nullptr);
}

TEST_F(ExportSheetTest, AProducersFailureIsShownOnTheMainWindow) {
    // No main window: nothing is shown.
    presentExportError(errorForFailedExportWithType(ExportTypeSVG));
    // The alert comes on a later turn of the run loop, so without running it here the check for no
    // alerts would prove nothing.
    fnd::RunLoop::main().processPending();
    EXPECT_TRUE(alerts.empty());

    kit::Window main({100, 100, 400, 300}, kit::WindowStyle::Titled);
    main.makeKeyAndOrderFront();
    ASSERT_EQ(kit::Application::shared().mainWindow(), &main);
    presentExportError(errorForFailedExportWithType(ExportTypePDF));
    EXPECT_TRUE(alerts.empty());  // on a later turn of the run loop
    // Gives the alert up to five turns and stops at the first one, so an alert that doesn't come
    // fails the test instead of hanging it.
    for (int i = 0; i < 5 && alerts.empty(); ++i) fnd::RunLoop::main().processPending();
    ASSERT_EQ(alerts.size(), 1u);
    // The responder adds informative text after a bar, so this exact match also shows that the
    // alert had none.
    EXPECT_EQ(alerts[0], "Failure when trying to produce data of type com.adobe.pdf - check the console for messages");
    main.orderOut();
}
