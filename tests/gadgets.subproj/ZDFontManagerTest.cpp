// The selection's text state kept beside the font manager, and its notices.
#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"

namespace {

// Records the names of the notices in the order they arrive, and only those sent with the shared
// font manager as their object. The tokens are kept in the fixture along with the list that the
// observers write to.
class ZDFontManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // The state is static and outlives a test, so it is reset before the observers are added;
        // a notice from the reset itself would otherwise be counted.
        ZDFontManager::reset();
        for (const char* name : {ZDFontColorDidChangeNotification, ZDKerningDidChangeNotification,
                                 ZDInterLineSpacingDidChangeNotification, ZDAlignmentDidChangeNotification})
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                name, &kit::FontManager::shared(), [this, name](const fnd::Notification&) { posted.push_back(name); }));
    }
    void TearDown() override { ZDFontManager::reset(); }
    std::vector<std::string> posted;
    std::vector<fnd::ObserverToken> tokens;
};

// A notice is due only when the value really differs. The second order of the kerning states is
// the same set, and so is silent. Line spacing announces twice, because 1.5 as a multiple is not
// the same setting as 1.5 without the flag. That makes five notices for eleven calls.
TEST_F(ZDFontManagerTest, OnlyRealChangesAreAnnounced) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0, 1);
    ZDFontManager::setFontColor(red);
    ZDFontManager::setFontColor(red);
    ZDFontManager::setFontColor(draw::Color::calibratedRGB(1, 0.001, 0, 1));  // similar
    EXPECT_EQ(posted.size(), 1u);
    ZDFontManager::setKerningStates({});  // empty after empty
    ZDFontManager::setKerningStates({1, 2});
    ZDFontManager::setKerningStates({2, 1});
    ZDFontManager::setInterLineSpacing(1.5, false);
    ZDFontManager::setInterLineSpacing(1.5, true);
    ZDFontManager::setInterLineSpacing(1.5, true);
    ZDFontManager::setAlignment(2, false);
    ZDFontManager::setAlignment(2, false);
    EXPECT_EQ(posted, (std::vector<std::string>{ZDFontColorDidChangeNotification, ZDKerningDidChangeNotification,
                                                ZDInterLineSpacingDidChangeNotification,
                                                ZDInterLineSpacingDidChangeNotification, ZDAlignmentDidChangeNotification}));
    EXPECT_EQ(ZDFontManager::kerningStates(), (std::set<int>{1, 2}));
    EXPECT_TRUE(ZDFontManager::isInterLineSpacingMultiple());
    EXPECT_EQ(ZDFontManager::alignment(), 2);
}

TEST_F(ZDFontManagerTest, ChangeColorGoesToWhoAnswersIt) {
    // Stands in for a text view: it answers the action through its table, and the colour reaches
    // it only by way of the sender, which has to be a color well.
    struct Receiver : kit::Responder {
        std::optional<draw::Color> got;
        const kit::ActionTable& actionTable() const override {
            static const kit::ActionTable table = kit::ActionTable::of<Receiver>(
                kit::Responder::actionTable(), {{"changeFontColor:", &Receiver::changeFontColor}});
            return table;
        }
        void changeFontColor(kit::Object* sender) {
            if (auto* well = dynamic_cast<kit::ColorWell*>(sender)) got = well->color();
        }
    } receiver;
    kit::Application& app = kit::Application::shared();
    // The receiver joins the end of the responder chain, so the action has to travel there to be
    // answered.
    app.setResponderChainTail([&](const std::function<void(kit::Responder*)>& add) { add(&receiver); });
    ZDFontManager::sendChangeColor(draw::Color::calibratedRGB(0, 0, 1, 1));
    // The receiver is a local object, so it must leave the chain before the test returns.
    app.setResponderChainTail(nullptr);
    ASSERT_TRUE(receiver.got);
    EXPECT_TRUE(receiver.got->isSimilarTo(draw::Color::calibratedRGB(0, 0, 1, 1)));
}

}  // namespace
