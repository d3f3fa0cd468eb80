// Save a Copy through the panel's type pop-up: the chosen type decides the
// format written and the file's extension.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/SavePanel.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

std::string head(const fs::path& p, std::size_t n) {
    std::ifstream in(p, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), std::streamsize(n));
    s.resize(std::size_t(in.gcount()));
    return s;
}

class SaveCopyTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        doc->portfolio()->models().front()->addGraphic(
            ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 120, 60}), nullptr);
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back(alert.messageText());
            return kit::AlertFirstButtonReturn;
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
};

TEST_F(SaveCopyTypesTest, EachChosenTypeWritesItsFormatUnderItsExtension) {
    struct Case {
        const char* type;
        const char* extension;
        std::string magic;  // the file's first bytes
    };
    const Case cases[] = {
        {fnd::TypePDF, "pdf", "%PDF-"},
        {fnd::TypePNG, "png", "\x89PNG\r\n\x1a\n"},
        {fnd::TypeSVG, "svg", "<?xml"},
    };
    for (const Case& c : cases) {
        // The name carries the native extension: picking the type replaces it.
        saveCopy(c.type, home.root() / "Copy.dravel");
        const fs::path written = home.root() / (std::string("Copy.") + c.extension);
        ASSERT_TRUE(fs::is_regular_file(written)) << c.type;
        EXPECT_EQ(head(written, c.magic.size()), c.magic) << c.type;
        EXPECT_EQ(doc->fileTypeFromLastRunSavePanel(), c.type);
    }
    EXPECT_FALSE(fs::exists(home.root() / "Copy.dravel"));
    const std::string svg = head(home.root() / "Copy.svg", 400);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // One entry per writable type, the native one first.
    ASSERT_GE(offered.size(), 4u);
    EXPECT_NE(offered.front().find("*.dravel"), std::string::npos);
    for (const char* pattern : {"*.pdf", "*.png", "*.svg"})
        EXPECT_NE(std::find_if(offered.begin(), offered.end(),
                               [&](const std::string& t) { return t.find(pattern) != std::string::npos; }),
                  offered.end())
            << pattern;
    // A copy leaves the document untitled and its type native.
    EXPECT_TRUE(doc->fileURL().empty());
    EXPECT_EQ(doc->fileType(), fnd::TypeDravel);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SaveCopyTypesTest, ATypedExtensionChoosesItsTypeAndTheNativeEntryWritesTheDocument) {
    // No pick: the typed extension of an offered type chooses it.
    saveCopy("", home.root() / "Typed.pdf");
    EXPECT_EQ(head(home.root() / "Typed.pdf", 5), "%PDF-");
    EXPECT_EQ(doc->fileTypeFromLastRunSavePanel(), fnd::TypePDF);

    // The native entry picked over a typed image extension writes the document itself.
    saveCopy(fnd::TypeDravel, home.root() / "Native.png");
    EXPECT_FALSE(fs::exists(home.root() / "Native.png"));
    const fs::path native = home.root() / "Native.dravel";
    ASSERT_TRUE(fs::exists(native));
    auto type = fnd::typeForFile(native.string());
    ASSERT_TRUE(type);
    EXPECT_TRUE(fnd::typeConformsTo(*type, fnd::TypeDravel) || fnd::typeConformsTo(*type, fnd::TypeDravelPackage))
        << *type;
}

}  // namespace
