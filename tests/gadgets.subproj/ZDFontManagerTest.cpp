// The selection's text state kept beside the font manager, and its notices.
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"

namespace {

// Exercises the static text state of ZDFontManager and records which notices reach the
// notification center, then follows a colour change along the responder chain and a font change
// through the font manager's own setter. The fixture resets the shared state around each of its
// tests, and its observers append notice names to one list, so order and number can be compared
// together. The last test does without the fixture: it swaps process-wide setters, so it has to
// put them in and take them out itself, in a fixed order.
class ZDFontManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // The reset comes before the observers are added, so nothing it may post lands in this
        // test's list.
        ZDFontManager::reset();
        // Each handler captures its own name by value, as the loop variable moves on. Filtering on
        // the shared font manager means a notice posted with another object would be missed here.
        for (const char* name : {ZDFontColorDidChangeNotification, ZDKerningDidChangeNotification,
                                 ZDInterLineSpacingDidChangeNotification, ZDAlignmentDidChangeNotification})
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
                name, &kit::FontManager::shared(), [this, name](const fnd::Notification&) { posted.push_back(name); }));
    }
    void TearDown() override { ZDFontManager::reset(); }
    std::vector<std::string> posted;
    // Declared after posted and so destroyed before it: the list the handlers write to outlives
    // the tokens.
    std::vector<fnd::ObserverToken> tokens;
};

TEST_F(ZDFontManagerTest, OnlyRealChangesAreAnnounced) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0, 1);
    ZDFontManager::setFontColor(red);
    ZDFontManager::setFontColor(red);
    ZDFontManager::setFontColor(draw::Color::calibratedRGB(1, 0.001, 0, 1));  // similar
    // Three calls, one notice: the repeat is equal, and a green of 0.001 against 0 still counts as
    // the same colour.
    EXPECT_EQ(posted.size(), 1u);
    ZDFontManager::setKerningStates({});  // empty after empty
    ZDFontManager::setKerningStates({1, 2});
    // The states are a set, so {2, 1} equals the {1, 2} already kept and posts nothing.
    ZDFontManager::setKerningStates({2, 1});
    ZDFontManager::setInterLineSpacing(1.5, false);
    // The amount stays 1.5 but the flag turns true, which is a change of its own; the identical
    // call after it is not.
    ZDFontManager::setInterLineSpacing(1.5, true);
    ZDFontManager::setInterLineSpacing(1.5, true);
    ZDFontManager::setAlignment(2, false);
    ZDFontManager::setAlignment(2, false);
    // Eleven setter calls leave five notices: one for colour, one for kerning, two for line
    // spacing and one for alignment, in call order.
    EXPECT_EQ(posted, (std::vector<std::string>{ZDFontColorDidChangeNotification, ZDKerningDidChangeNotification,
                                                ZDInterLineSpacingDidChangeNotification,
                                                ZDInterLineSpacingDidChangeNotification, ZDAlignmentDidChangeNotification}));
    EXPECT_EQ(ZDFontManager::kerningStates(), (std::set<int>{1, 2}));
    EXPECT_TRUE(ZDFontManager::isInterLineSpacingMultiple());
    EXPECT_EQ(ZDFontManager::alignment(), 2);
}

TEST_F(ZDFontManagerTest, ChangeColorGoesToWhoAnswersIt) {
    struct Receiver : kit::Responder {
        std::optional<draw::Color> got;
        const kit::ActionTable& actionTable() const override {
            static const kit::ActionTable table = kit::ActionTable::of<Receiver>(
                kit::Responder::actionTable(), {{"changeFontColor:", &Receiver::changeFontColor}});
            return table;
        }
        void changeFontColor(kit::Object* sender) {
            // The action carries no colour argument; the receiver reads it from the sender, which
            // has to be a color well. With another sender got stays empty and the assertion below
            // fails.
            if (auto* well = dynamic_cast<kit::ColorWell*>(sender)) got = well->color();
        }
    } receiver;
    kit::Application& app = kit::Application::shared();
    app.setResponderChainTail([&](const std::function<void(kit::Responder*)>& add) { add(&receiver); });
    ZDFontManager::sendChangeColor(draw::Color::calibratedRGB(0, 0, 1, 1));
    // The tail refers to the local receiver, so it is cleared before the first assertion that
    // could leave the test early.
    app.setResponderChainTail(nullptr);
    ASSERT_TRUE(receiver.got);
    EXPECT_TRUE(receiver.got->isSimilarTo(draw::Color::calibratedRGB(0, 0, 1, 1)));
}

// The font manager's own setSelectedFont runs through the extension once it
// is installed: a change from anywhere but an inspector posts "FontDidChange"
// once, with the font manager as object; an equal font posts nothing; a
// failure of the kept implementation is logged and the change still posted.
TEST(ZDFontManagerSelectedFont, TheFontManagersOwnSetterAnnouncesChanges) {
    kit::Application::shared();
    kit::FontManager& fm = kit::FontManager::shared();
    EXPECT_STREQ(ZDFontDidChangeNotification, "FontDidChange");
    ASSERT_FALSE(ZDFontManager::isInstalled());
    bool failing = false;
    // Stands for the font manager's implementation as the extension finds it.
    kit::FontManager::replaceSetSelectedFont(
        [&failing](kit::FontManager& m, const std::optional<draw::Font>& f, bool multiple) {
            if (failing) throw std::runtime_error("panel refused");
            kit::FontManager::plainSetSelectedFont()(m, f, multiple);
        });
    ZDFontManager::install();
    std::vector<const void*> objects;
    fnd::ObserverToken token = fnd::NotificationCenter::defaultCenter().addObserver(
        "FontDidChange", nullptr, [&](const fnd::Notification& n) { objects.push_back(n.object); });
    // Brings the font manager to a known state with no font; whatever this posts is cleared, so
    // the counts below start at 0.
    fm.setSelectedFont(std::nullopt, false);
    objects.clear();
    const draw::Font serif = draw::Font::withFamily("DejaVu Serif", 12);
    const draw::Font sans = draw::Font::withFamily("DejaVu Sans", 12);
    struct Case {
        std::optional<draw::Font> font;
        bool multiple;
        bool fromInspector;
        // A running total over all cases so far, not the posts of this one call.
        std::size_t posts;  // after the call
    };
    const Case cases[] = {
        {serif, false, false, 1},          // a new font
        {serif, false, false, 1},          // the same again
        {serif, true, false, 2},           // the multiple mark changed
        {sans, true, true, 2},             // an inspector's report
        {std::nullopt, true, false, 3},    // nothing selected any more
        {std::nullopt, false, false, 3},   // still nothing: the mark alone does not count
    };
    for (const Case& c : cases) {
        if (c.fromInspector) ZDFontManager::setSelectedFont(fm, c.font, c.multiple, true);
        else fm.setSelectedFont(c.font, c.multiple);
        EXPECT_EQ(objects.size(), c.posts);
        EXPECT_EQ(fm.selectedFont(), c.font);
    }
    for (const void* o : objects) EXPECT_EQ(o, &fm);
    failing = true;
    {
        fnd::LogCapture log;
        // The kept setter throws before it stores anything, yet no exception comes out of this
        // call and the total goes from 3 to 4.
        fm.setSelectedFont(sans, false);
        EXPECT_EQ(log.count("Error setting the font for the font panel"), 1u);
        EXPECT_EQ(log.count(sans.description()), 1u);
    }
    EXPECT_EQ(objects.size(), 4u);
    // Undone in reverse order of setting up. The replacement holds a reference to the local
    // failing, so it must be gone before the test returns.
    ZDFontManager::uninstall();
    kit::FontManager::replaceSetSelectedFont({});
}

}  // namespace
