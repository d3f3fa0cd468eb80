// Save a Copy writes the document itself, in its native format, whatever
// name is typed (other formats are File > Export's).

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDravelDocument.h"
#include "export/ExportViewController.h"
#include "foundation/FileTypes.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

class SaveCopyTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        doc->portfolio()->models().front()->addGraphic(
            ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 120, 60}), nullptr);
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back(alert.messageText());
            informative = alert.informativeText();
            buttons = alert.buttonTitles();
            return answer;
        });
    }
    void TearDown() override {
        kit::testing::setSavePanelResponder(nullptr);
        kit::testing::setAlertResponder(nullptr);
    }
    // Runs Save a Copy with the panel answered by choosing type and naming answer.
    void saveCopy(const std::string& type, const fs::path& answer) {
        kit::testing::setSavePanelResponder([this, type, answer](const kit::SavePanel& panel) -> std::optional<std::string> {
            offered.clear();
            for (std::size_t i = 0; i < panel.allowedFileTypes().size(); ++i)
                offered.push_back(panel.titleOfFileTypeAtIndex(i));
            if (!type.empty()) {
                EXPECT_TRUE(kit::testing::chooseSavePanelFileType(panel, type)) << type;
            }
            return answer.string();
        });
        ASSERT_TRUE(doc->tryToPerform("saveDocumentTo:", nullptr));
        kit::Application::shared().processEvents();
    }

    apptest::TempHome home;
    std::shared_ptr<ZDDravelDocument> doc;
    std::vector<std::string> offered;
    std::vector<std::string> alerts;
    std::vector<std::string> buttons;
    std::string informative;
    long answer = kit::AlertFirstButtonReturn;
};

TEST_F(SaveCopyTypesTest, SaveACopyOffersOnlyTheNativeFormat) {
    // The copy is the document itself under its own extension. A name with
    // another format's extension asks first: Export… (nothing written here,
    // Export opens on that format), Use .dravel (the extension replaced), or
    // Cancel; other dotted names get the extension added. No doubled name.
    struct Case {
        const char* typed;
        long answer;
        const char* written;  // nullptr: nothing is written
        bool asks;
    };
    const Case cases[] = {
        {"Copy.dravel", kit::AlertFirstButtonReturn, "Copy.dravel", false},
        {"Notes.v2", kit::AlertFirstButtonReturn, "Notes.v2.dravel", false},
        {"Typed.pdf", kit::AlertSecondButtonReturn, "Typed.dravel", true},
        {"Picture.PNG", kit::AlertThirdButtonReturn, nullptr, true},
        {"Vector.svg", kit::AlertFirstButtonReturn, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        alerts.clear();
        buttons.clear();
        answer = c.answer;
        saveCopy("", home.root() / c.typed);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_NE(offered.front().find("*.dravel"), std::string::npos) << offered.front();
        EXPECT_EQ(alerts.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(buttons, (std::vector<std::string>{"Export\u2026", "Use .dravel", "Cancel"}));
        }
        if (!c.written) continue;
        const fs::path written = home.root() / c.written;
        ASSERT_TRUE(fs::exists(written));
        auto type = fnd::typeForFile(written.string());
        ASSERT_TRUE(type);
        EXPECT_TRUE(fnd::typeConformsTo(*type, fnd::TypeDravel) || fnd::typeConformsTo(*type, fnd::TypeDravelPackage))
            << *type;
        EXPECT_EQ(doc->fileTypeFromLastRunSavePanel(), fnd::TypeDravel);
    }
    // Export… leaves Export on the typed format, name and folder, for its next sheet only.
    EXPECT_EQ(doc->exportSettings()->lastExportType(), ExportTypeSVG);
    {
        ExportViewController sheet;
        sheet.setDocument(doc.get());
        EXPECT_EQ(sheet.proposedFileName(), "Vector.svg");
        EXPECT_EQ(fs::path(sheet.initialExportFolder()), home.root()) << "the typed folder was not kept";
    }
    ExportViewController later;
    later.setDocument(doc.get());
    EXPECT_NE(later.proposedFileName(), "Vector.svg");
    EXPECT_NE(fs::path(later.initialExportFolder()), home.root());
    // Nothing was written under a foreign or doubled name.
    for (const char* name : {"Typed.pdf", "Typed.pdf.dravel", "Picture.PNG", "Picture.PNG.dravel", "Vector.svg",
                             "Vector.svg.dravel"})
        EXPECT_FALSE(fs::exists(home.root() / name)) << name;
    // A copy leaves the document untitled and its type native.
    EXPECT_TRUE(doc->fileURL().empty());
    EXPECT_EQ(doc->fileType(), fnd::TypeDravel);
}

// The question names the typed format with the article it is said with.
TEST_F(SaveCopyTypesTest, TheQuestionSaysAOrAnAsTheFormatIsSaid) {
    const struct {
        const char* typed;
        const char* says;
    } cases[] = {
        {"V.svg", "To write an SVG file, use Export."},  {"W.html", "To write an HTML file, use Export."},
        {"E.eps", "To write an EPS file, use Export."},  {"P.pdf", "To write a PDF file, use Export."},
        {"I.png", "To write a PNG file, use Export."},   {"J.jpg", "To write a JPEG file, use Export."},
        {"T.tiff", "To write a TIFF file, use Export."}, {"X.vdx", "To write a Visio file, use Export."},
    };
    answer = kit::AlertThirdButtonReturn;  // Cancel
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        informative.clear();
        saveCopy("", home.root() / c.typed);
        EXPECT_EQ(informative.rfind(c.says, 0), 0u) << informative;
    }
}

std::string firstBytes(const fs::path& p, std::size_t n) {
    std::ifstream in(p, std::ios::binary);
    std::string b(n, '\0');
    in.read(b.data(), std::streamsize(n));
    b.resize(std::size_t(in.gcount()));
    return b;
}

// The copy's layout follows the export settings' document format: a zipped
// single file for a drawing nobody changed (as Save writes it), and each of
// the five codes its own layout. Every copy reads back with its graphic.
TEST_F(SaveCopyTypesTest, ACopyTakesTheLayoutOfTheExportDocumentFormat) {
    const std::string zip("PK\x03\x04", 4), gzip("\x1f\x8b", 2);
    struct Case {
        std::optional<int> code;  // none: the drawing's settings as made
        bool package;
        std::string magic;  // of the file, or of the package's property list
    };
    const Case cases[] = {{std::nullopt, false, zip}, {0, false, "<"}, {1, false, gzip},
                          {2, true, "<"},             {3, false, zip}, {4, true, gzip}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? std::to_string(*c.code) : std::string("untouched"));
        if (c.code) doc->exportSettings()->setDravelDocumentFormat(*c.code);
        const fs::path path = home.root() / ("Layout " + std::to_string(++n) + ".dravel");
        saveCopy("", path);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(fs::is_directory(path), c.package);
        const fs::path data = c.package ? path / PackagePropertyListName : path;
        EXPECT_EQ(firstBytes(data, c.magic.size()), c.magic);

        auto type = fnd::typeForFile(path.string());
        ASSERT_TRUE(type);
        auto copy = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        auto read = copy->readFromURL(path.string(), *type);
        ASSERT_TRUE(read.ok()) << read.error().message();
        ASSERT_FALSE(copy->portfolio()->models().empty());
        EXPECT_EQ(copy->portfolio()->models().front()->graphics().size(), 1u);
    }
    // The document's own layout is untouched by the copies.
    EXPECT_TRUE(doc->fileURL().empty());
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
