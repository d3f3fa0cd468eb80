// Automatic styling of a canvas's layout settings: stored in the file only
// when on, read back as written, and changed with undo.

#include <gtest/gtest.h>

#include <filesystem>

#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UndoManager.h"

namespace fs = std::filesystem;

TEST(AutoStyle, LayoutInfoKeyIsWrittenOnlyWhenOnAndReadBack) {
    LayoutInfo off;
    EXPECT_FALSE(off.autoStyle);
    EXPECT_FALSE(off.propertyListRepresentation().contains("AutoStyle"));
    LayoutInfo on;
    on.autoStyle = true;
    // A second setting away from the rest lets the equality below show that the other fields come
    // back along with the switch.
    on.flags = 5;
    const fnd::Value plist = on.propertyListRepresentation();
    EXPECT_TRUE(plist["AutoStyle"].boolValue(false));
    EXPECT_EQ(LayoutInfo::fromPropertyList(plist), on);
    EXPECT_NE(on, LayoutInfo::fromPropertyList(off.propertyListRepresentation()));
    // Files written before the key existed read as off.
    fnd::Value old = fnd::Value(fnd::Dictionary{});
    old.set("Engine", std::string("dot"));
    EXPECT_FALSE(LayoutInfo::fromPropertyList(old).autoStyle);
}

TEST(AutoStyle, EachCanvasKeepsItsOwnSettingThroughTheFile) {
    // The process ID in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("autostyle-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ZDPortfolio portfolio;
    auto first = portfolio.addModelAtIndex(0, nullptr);
    auto second = portfolio.addModelAtIndex(1, nullptr);
    LayoutInfo layout = second->layoutInfo();
    layout.engine = "neato";
    second->setLayoutInfo(layout, nullptr);
    // Must follow setLayoutInfo: the copy in layout was taken while the switch was off, and
    // storing it afterwards would turn the switch off again.
    second->setAutoStyle(true, nullptr);
    const std::string path = (dir / "styled.dravel").string();
    ASSERT_TRUE(writePortfolio(portfolio, path, {}).ok());

    ZDPortfolio read;
    ASSERT_TRUE(readPortfolio(read, path).ok());
    ASSERT_EQ(read.models().size(), 2u);
    EXPECT_FALSE(read.models()[0]->layoutInfo().autoStyle);
    EXPECT_TRUE(read.models()[1]->layoutInfo().autoStyle);
    EXPECT_EQ(read.models()[1]->layoutInfo().engine, "neato");  // the rest of the settings stay
    fs::remove_all(dir);
}

TEST(AutoStyle, SetterIsOneUndoStepAndLeavesTheOtherSettings) {
    ZDPortfolio portfolio;
    fnd::UndoManager um;
    portfolio.setUndoManager(&um);
    auto model = portfolio.addModelAtIndex(0, nullptr);
    LayoutInfo layout = model->layoutInfo();
    layout.flags = 3;
    // Passing no undo manager keeps this change out of the history; the check at the end that
    // nothing is left to undo depends on it.
    model->setLayoutInfo(layout, nullptr);

    um.beginUndoGrouping();
    model->setAutoStyle(true, &um);
    um.endUndoGrouping();
    EXPECT_TRUE(model->layoutInfo().autoStyle);
    EXPECT_EQ(model->layoutInfo().flags, 3u);
    // Setting the same value again records nothing.
    um.beginUndoGrouping();
    // This group stays empty because the value is already true. If it counted as a step, the
    // single undo below would take back the empty group and leave the switch on.
    model->setAutoStyle(true, &um);
    um.endUndoGrouping();
    um.undo();
    EXPECT_FALSE(model->layoutInfo().autoStyle);
    EXPECT_EQ(model->layoutInfo().flags, 3u);
    EXPECT_FALSE(um.canUndo());
    um.redo();
    EXPECT_TRUE(model->layoutInfo().autoStyle);
}
