// An inspector's edit of a graphic tool's prototype: the tool offers its
// selected prototype while inspecting, and stores the list when it changes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "draw/Targets.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDFavoriteStyles.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"

namespace fs = std::filesystem;

namespace {

// Edits a tool's prototype as an inspector would and reads the outcome back from the user defaults
// through a second tool. Instances of this class share one label and the same defaults keys, so a
// fresh one sees what another has stored. An edit goes from the offered graphic to the tool that
// owns it, then into the stored list, and ends in one preferences notice. The fixture seeds that
// list with a single prototype and points the favourites directory at a temporary one, and removes
// both afterwards.
class EditedShapeTool : public ZDShapeTool {
public:
    EditedShapeTool() : ZDShapeTool("Prototype Edits Test", ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72})) {}
};

// The stroke width serves as a mark: tests give each graphic a different one and recognise it
// again in the stored list.
std::shared_ptr<SolidGraphic> box(double strokeWidth) {
    auto g = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30}));
    g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(strokeWidth), nullptr);
    return g;
}

double storedWidth(std::size_t entry) {
    EditedShapeTool reader;  // reads what is stored, as the next launch would
    auto list = reader.prototypes();
    EXPECT_GT(list.size(), entry);
    // EXPECT_GT records the failure but runs on, so this keeps the index in range. No test expects
    // a width of -1.
    if (list.size() <= entry) return -1;
    return dynamic_cast<SolidGraphic&>(*list[entry]).strokeStyle()->lineWidth();
}

class PrototypeEdits : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zd-prototype-edits-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        auto& d = fnd::UserDefaults::standardUserDefaults();
        d.setString(favoritestyles::DirectoryDefaultsKey, root.string());
        EditedShapeTool probe;
        // The list starts with one entry, the plain rectangle, and no stored selection, so entry 0
        // is the current prototype when a test makes its tool.
        d.setObject(probe.prototypesDefaultsKey(), fnd::Value(fnd::Array{probe.reducedPropertyList(*probe.prototype())}));
        d.removeObjectForKey(probe.selectionDefaultsKey());
    }
    void TearDown() override {
        // With an error code remove_all reports a file system failure there instead of throwing
        // out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
        auto& d = fnd::UserDefaults::standardUserDefaults();
        d.removeObjectForKey(favoritestyles::DirectoryDefaultsKey);
        EditedShapeTool probe;
        d.removeObjectForKey(probe.prototypesDefaultsKey());
        d.removeObjectForKey(probe.selectionDefaultsKey());
    }
    fs::path root;
};

}  // namespace

TEST_F(PrototypeEdits, OnlyAnInspectingToolOffersItsSelectedPrototype) {
    EditedShapeTool tool;
    EXPECT_TRUE(tool.inspectableGraphics().empty());
    tool.setInspectTool(true);
    auto offered = tool.inspectableGraphics();
    ASSERT_EQ(offered.size(), 1u);
    // Compares pointers: the tool offers the prototype itself and not a copy, which is why editing
    // the offered graphic edits the tool.
    EXPECT_EQ(offered[0], tool.prototype());
    EXPECT_EQ(offered[0]->model(), nullptr);  // still on no canvas
    tool.addPrototypeFromGraphic(*box(3), 1);
    fnd::UserDefaults::standardUserDefaults().setInteger(tool.selectionDefaultsKey(), 1);
    // The selection was written straight to the defaults, so the tool has to read them again. List
    // entry 1 is favourite 0, as entry 0 is not among the favourites.
    tool.resetDefaults();
    offered = tool.inspectableGraphics();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], tool.favorites().at(0));
}

TEST_F(PrototypeEdits, AnEditOfTheOfferedPrototypeIsStoredAndAnnouncedOnce) {
    EditedShapeTool tool;
    tool.setInspectTool(true);
    auto current = std::dynamic_pointer_cast<SolidGraphic>(tool.inspectableGraphics().at(0));
    ASSERT_TRUE(current);
    int announced = 0, toolNotices = 0;
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto a = center.addObserver(ToolPreferencesDidChangeNotification, &tool,
                                [&](const fnd::Notification&) { ++announced; });
    // Watches the graphic's own notice apart from the tool's, to show that one edit gives exactly
    // one of each.
    auto b = center.addObserver(ToolGraphicDidChangeNotification, current.get(),
                                [&](const fnd::Notification&) { ++toolNotices; });
    const auto before = tool.prototypeToolbarImage();
    current->setStrokeStyle(current->strokeStyle()->styleWithLineWidth(7), nullptr);
    EXPECT_EQ(toolNotices, 1);
    EXPECT_EQ(announced, 1);
    // No event loop runs in between: storing and announcing are finished by the time the setter
    // returns.
    EXPECT_DOUBLE_EQ(storedWidth(0), 7);
    EXPECT_NE(tool.prototypeToolbarImage(), before);  // drawn again
}

TEST_F(PrototypeEdits, AnEditedFavouriteIsStoredInItsPlace) {
    EditedShapeTool tool;
    tool.addPrototypeFromGraphic(*box(2), 1);
    tool.addPrototypeFromGraphic(*box(3), 2);
    fnd::UserDefaults::standardUserDefaults().setInteger(tool.selectionDefaultsKey(), 2);
    tool.resetDefaults();
    tool.setInspectTool(true);
    auto favourite = std::dynamic_pointer_cast<SolidGraphic>(tool.inspectableGraphics().at(0));
    ASSERT_TRUE(favourite);
    // Confirms that selection 2 brought up the second favourite, of width 3, before it is edited.
    EXPECT_DOUBLE_EQ(favourite->strokeStyle()->lineWidth(), 3);
    favourite->setStrokeStyle(favourite->strokeStyle()->styleWithLineWidth(9), nullptr);
    // Only the selected entry may change: entry 1 keeps its width of 2 while entry 2 goes from 3
    // to 9.
    EXPECT_DOUBLE_EQ(storedWidth(1), 2);
    EXPECT_DOUBLE_EQ(storedWidth(2), 9);
}

TEST_F(PrototypeEdits, GraphicsNotOfferedAndOtherToolsEditsStoreNothing) {
    EditedShapeTool tool;
    tool.setInspectTool(true);
    auto current = tool.inspectableGraphics().at(0);
    int announced = 0;
    auto a = fnd::NotificationCenter::defaultCenter().addObserver(ToolPreferencesDidChangeNotification, &tool,
                                                                  [&](const fnd::Notification&) { ++announced; });
    // A copy was never offered: it has no owner telling of its changes.
    auto copy = std::dynamic_pointer_cast<SolidGraphic>(current->copy());
    copy->setStrokeStyle(copy->strokeStyle()->styleWithLineWidth(5), nullptr);
    // Another graphic's notice is not this tool's edit.
    fnd::NotificationCenter::defaultCenter().post(ToolGraphicDidChangeNotification, copy.get());
    EXPECT_EQ(announced, 0);
    // The seeded entry still has width 1; had either step been taken for an edit, the copy's 5
    // could have been stored.
    EXPECT_DOUBLE_EQ(storedWidth(0), 1);
}

TEST_F(PrototypeEdits, AnImageGivenToThePrototypeIsWrittenOnceAsTheToolsOwnFile) {
    EditedShapeTool tool;
    tool.setInspectTool(true);
    auto current = std::dynamic_pointer_cast<SolidGraphic>(tool.inspectableGraphics().at(0));
    auto bitmap = draw::BitmapTarget::create({4, 4}, draw::BitmapOptions{});
    ASSERT_TRUE(bitmap);
    int announced = 0;
    auto a = fnd::NotificationCenter::defaultCenter().addObserver(ToolPreferencesDidChangeNotification, &tool,
                                                                  [&](const fnd::Notification&) { ++announced; });
    // Storing gives the prototype the tool's own image reference: that
    // change is the store's, not a second edit.
    current->setImageReference(ImageReference::referenceWithImage(*(*bitmap)->makeImage()), nullptr);
    // If the store's own change of the reference came back as an edit, this would count more than
    // one.
    EXPECT_EQ(announced, 1);
    std::size_t files = 0;
    // The tool's files lie in a folder named after its label. Adding the bool counts 1 for a
    // regular file and 0 for a subfolder.
    for (const auto& entry : fs::directory_iterator(root / tool.label())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    ASSERT_EQ(tool.prototypeImageReferences().size(), 1u);
}

TEST_F(PrototypeEdits, AGraphicOutlivingItsToolNoLongerReportsToIt) {
    std::shared_ptr<SolidGraphic> kept;
    {
        EditedShapeTool tool;
        tool.setInspectTool(true);
        kept = std::dynamic_pointer_cast<SolidGraphic>(tool.inspectableGraphics().at(0));
        ASSERT_NE(kept->owner(), nullptr);
    }
    // The graphic lives on through kept, so the tool has to clear the owner when it goes;
    // otherwise the edit below would report to a destroyed object.
    EXPECT_EQ(kept->owner(), nullptr);
    kept->setStrokeStyle(kept->strokeStyle()->styleWithLineWidth(4), nullptr);  // reaches nobody
}

// Loading an inspector workspace tells the graphic tools to read their
// prototypes again: what is stored then replaces what the tool held.
TEST_F(PrototypeEdits, ALoadedInspectorWorkspaceMakesTheToolReadItsPrototypesAgain) {
    EditedShapeTool tool;
    // Asks the tool for its prototype on each call, so a graphic put in place by the reload is
    // seen too.
    auto width = [&] { return dynamic_cast<SolidGraphic&>(*tool.prototype()).strokeStyle()->lineWidth(); };
    const double original = width();
    // Were the original width also 7, the later checks could not tell the old list from the new
    // prototype.
    ASSERT_NE(original, 7);
    auto& d = fnd::UserDefaults::standardUserDefaults();
    // Taken before setCurrentPrototype, while the defaults still hold the seeded list.
    const fnd::Value stored = d.objectForKey(tool.prototypesDefaultsKey());
    tool.setCurrentPrototype(*box(7));
    ASSERT_EQ(width(), 7);
    d.setObject(tool.prototypesDefaultsKey(), stored);  // the stored list changes behind the tool
    EXPECT_EQ(width(), 7);                              // kept until told
    fnd::NotificationCenter::defaultCenter().post("ToolConfigurationNotification");  // the inspector registry posts it
    EXPECT_EQ(width(), original);
}
