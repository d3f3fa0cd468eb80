// Save a Copy writes the document itself, in its native format, whatever
// name is typed (other formats are File > Export's).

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

TEST_F(SaveCopyTypesTest, SaveACopyOffersOnlyTheNativeFormat) {
    // Whatever name is typed, the copy is the document itself under its own
    // extension (added to a name that has another).
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {{"Copy.dravel", "Copy.dravel"}, {"Typed.pdf", "Typed.pdf.dravel"},
                          {"Picture.png", "Picture.png.dravel"}};
    for (const Case& c : cases) {
        saveCopy("", home.root() / c.typed);
        ASSERT_EQ(offered.size(), 1u) << c.typed;
        EXPECT_NE(offered.front().find("*.dravel"), std::string::npos) << offered.front();
        const fs::path written = home.root() / c.written;
        ASSERT_TRUE(fs::exists(written)) << c.typed;
        auto type = fnd::typeForFile(written.string());
        ASSERT_TRUE(type) << c.typed;
        EXPECT_TRUE(fnd::typeConformsTo(*type, fnd::TypeDravel) || fnd::typeConformsTo(*type, fnd::TypeDravelPackage))
            << *type;
        EXPECT_EQ(doc->fileTypeFromLastRunSavePanel(), fnd::TypeDravel) << c.typed;
    }
    // No picture or PDF was written under a foreign name.
    EXPECT_FALSE(fs::exists(home.root() / "Typed.pdf"));
    EXPECT_FALSE(fs::exists(home.root() / "Picture.png"));
    // A copy leaves the document untitled and its type native.
    EXPECT_TRUE(doc->fileURL().empty());
    EXPECT_EQ(doc->fileType(), fnd::TypeDravel);
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
