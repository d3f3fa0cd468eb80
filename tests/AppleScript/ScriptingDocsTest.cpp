// The scripting dictionary: every entry has its implementation, and
// docs/scripting.md is the page made from it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/ZDScriptDictionary.h"
#include "foundation/Strings.h"

namespace {

// Reads the file byte for byte, without changing line ends, since the result is compared with
// generated text. A file that cannot be opened gives an empty string, so the comparison fails with
// its message instead of an exception.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dictionary is read from the source tree on first use and then kept for the whole run. The
// result is dereferenced unchecked, so the plist has to exist and be readable.
const ZDScriptDictionary& dictionary() {
    static const ZDScriptDictionary d =
        *ZDScriptDictionary::readFromFile(ZD_SOURCE_DIR "/resources/Scripting/ScriptingDictionary.plist");
    return d;
}

// The page in docs is generated, and this test holds it to the dictionary: any change to an entry
// makes it fail until the page is written again. The same test does the writing when the
// environment variable is set.
TEST(ScriptingDocs, TheReferencePageIsMadeFromTheDictionary) {
    const std::string page = dictionary().markdown();
    const std::string path = ZD_SOURCE_DIR "/docs/scripting.md";
    // The writing comes before the comparison, and the temporary stream is closed at the end of
    // the statement. The run that regenerates the page therefore reads the new text and passes.
    if (std::getenv("ZD_WRITE_SCRIPTING_DOCS")) std::ofstream(path, std::ios::binary) << page;
    EXPECT_EQ(readText(path), page) << "regenerate with ZD_WRITE_SCRIPTING_DOCS=1 ./test -R ScriptingDocs";
}

// Looks into the page as it lies on disk, not into freshly made text. Comparing the page with the
// dictionary cannot show that an entry was lost from both; this fixed list can.
TEST(ScriptingDocs, ItNamesTheKeysAndCodesTheBridgeBuilds) {
    const std::string page = readText(ZD_SOURCE_DIR "/docs/scripting.md");
    // A key is sought as plain text anywhere in the page. A code carries its backticks, so it has
    // to stand there as a whole code word and not as part of a longer one. Missing entries do not
    // stop the loop, so one run names them all.
    for (const char* key :
         {"scriptID", "scriptCenterPoint", "scriptOrigin", "scriptSize", "scriptAllowsConnections", "scriptLocked",
          "scriptHorizontallyFlipped", "scriptVerticallyFlipped", "scriptStroke", "scriptStrokeColor", "scriptThickness",
          "scriptDoubleStroke", "scriptCornerRadius", "scriptLinePattern", "scriptShadow", "scriptShadowColor",
          "scriptShadowVector", "scriptShadowFuzziness", "scriptShadowBeneath", "scriptGraphicName", "scriptLines",
          "scriptIncomingLines", "scriptOutgoingLines", "scriptURL", "scriptScript", "scriptTag", "scriptNotes",
          "scriptUserDataItems", "scriptShapeName", "scriptText", "scriptFillColor", "scriptGradientColor",
          "scriptGradientAngle", "scriptSource", "scriptDestination", "scriptLineType", "scriptHeadType",
          "scriptTailType", "scriptHeadScale", "scriptTailScale", "scriptPointList", "scriptAutomaticLayout", "models",
          "linksVisible", "magnetsVisible", "orderedDocuments", "clickedGraphic", "timeSinceLastScriptCommand",
          "`ZDO0`", "`ZDe0`", "`ZDe1`", "`ZDe2`", "`ZDe3`", "`ZDe4`", "`slide`", "`flip`", "`connect`",
          // shapes and solids, lines, groups and tables, graphics, canvases, layers, export settings
          "scriptStarPoints", "scriptInnerRadius", "scriptStartAngle", "scriptEndAngle", "scriptArrowWidth",
          "scriptShaftHeight", "textRotation", "scriptSidePadding", "scriptTopBottomPadding", "scriptCharacterSpacing",
          "scriptLineSpacing", "scriptTextScalePosition", "scriptTextScaleSize", "scriptTextPlacement", "scriptAutosizing",
          "scriptFillType", "scriptBlendColor", "scriptBlendMiddleFraction", "scriptGradientCenter", "scriptImageFill",
          "scriptImageSizing", "tiledImage", "scriptImageScale", "scriptImageOffset", "scriptLabelConnection",
          "scriptLabelOffset", "scriptLabelPosition", "scriptLabelRotationType", "scriptMagnets", "scriptGridColor",
          "scriptMajorGridColor", "scriptHopType", "scriptTailMagnet", "scriptHeadMagnet", "scriptControlPointList",
          "scriptLabels", "scriptRows", "scriptColumns", "scriptWidth", "scriptTopMargin", "scriptLeftMargin",
          "scriptBottomMargin", "scriptRightMargin", "scriptCollapsed", "scriptBackgroundGraphic", "scriptJump",
          "scriptLineJoin", "scriptLineCap", "scriptRankGroup", "scriptLayers", "canvasSizeIsMeasuredInPages",
          "horizontalPages", "verticalPages", "layoutInfo", "gridInfo", "scriptPageSize", "scriptAutoAdjustCanvasSize",
          "scriptCanvasSize", "scriptRowAlignment", "scriptColumnAlignment", "scriptRowSpacing", "scriptColumnSpacing",
          "scriptLayoutDirection", "scriptLayoutType", "scriptHierarchicalRankSeparation",
          "scriptHierarchicalObjectSeparation", "scriptForceDirectedLineLength", "scriptForceDirectedShapeRepulsion",
          "scriptRadialShapeRepulsion", "scriptRadialLineLength", "scriptCircularLineLength", "masterModels", "smartGuidesEnabled",
          "distanceGuidesEnabled", "pageBreaksVisible", "showGuides", "scriptTemplate", "scriptExportAreaType",
          "scriptHTMLImageType", "scriptExportScale", "scriptUseArtboards", "scriptPixelsPerPoint", "scriptExportRecord",
          "scriptExportObject", "scriptExportObjectSynonym", "scriptExportSettings", "addLocalizations",
          "`ZDv0`", "`ZTa1`", "`ZDv2`", "`ZDt0`", "`ZDt1`", "`ZDf0`", "`ZDf2`", "`ZDf3`", "`ZDI0`", "`ZDI2`", "`ZDX0`",
          "`ZDL1`", "`ZDL4`", "`ZDH0`", "`ZDH5`", "`ZDHb`", "`ZDmi`", "`ZDro`", "`ZDbe`", "`ZDbu`", "`ZDsq`", "`ZTa0`",
          "`ZTa2`", "`ZDd1`", "`ZDd4`", "`ZDl0`", "`ZDl3`"})
        EXPECT_NE(page.find(key), std::string::npos) << key;
}

// Compares what the bridge declares with what the dictionary lists, class by class. The bridge
// gets an empty document pointer, because only the declared members are looked at and no script
// runs.
TEST(ScriptingDocs, EveryEntryHasItsImplementation) {
    // The bridge declares what the application's dictionary lists.
    ZDScriptBridge bridge{std::weak_ptr<ZDPortfolio>()};
    // This is the shared dictionary, the one the application uses, and not the copy that
    // dictionary() reads from the source tree.
    const ZDScriptDictionary& d = ZDScriptDictionary::shared();
    // With no classes the loop below would check nothing and the test would pass, so an empty list
    // has to fail here.
    ASSERT_FALSE(d.classes().empty());
    for (const auto& c : d.classes()) {
        // Classes are looked up by their name in the dictionary. The pointer is followed just
        // below, so a class the bridge does not know ends the test.
        const zjs::ClassMembers* members = bridge.runtime().classNamed(c.name);
        ASSERT_NE(members, nullptr) << c.name;
        // The counts have to agree both ways: an entry without an implementation and a member
        // without an entry are both found. The names of the members are not compared here.
        EXPECT_EQ(members->properties.size(), c.properties.size()) << c.name;
        EXPECT_EQ(members->functions.size(), c.commands.size()) << c.name;
        for (const auto& p : c.properties) {
            // Every property needs a code of exactly four characters and a text for the
            // documentation.
            EXPECT_EQ(p.code.size(), 4u) << c.name << "." << p.key;
            EXPECT_FALSE(p.description.empty()) << c.name << "." << p.key;
        }
    }
}

// The words of a term are joined, with a capital at the start of each word after the first.
// Capitals already there are kept, so "graphic with ID" becomes graphicWithID and not
// graphicWithId.
TEST(ScriptingDocs, TermsBecomeLowerCamelCase) {
    const struct {
        const char* term;
        const char* name;
    } cases[] = {{"stroke color", "strokeColor"}, {"graphic with ID", "graphicWithID"}, {"url", "url"},
                 {"time since last script command", "timeSinceLastScriptCommand"}};
    for (const auto& c : cases) EXPECT_EQ(ZDScriptDictionary::scriptName(c.term), c.name);
}

// The JavaScript module's documentation: the strings table is the one made
// from the dictionary, and each member the Parts name takes its text under
// the key of its class and its name, the class under its own key.
TEST(ScriptingDocs, TheModulesDocumentationIsKeyedInTheInterfaceStrings) {
    const std::string path = ZD_SOURCE_DIR "/resources/ZorvDravel-Interfaces.strings";
    // This output of the dictionary is a strings table, in which the description of a class or
    // member stands under its key.
    const std::string strings = dictionary().interfaceStrings();
    if (std::getenv("ZD_WRITE_SCRIPTING_DOCS")) std::ofstream(path, std::ios::binary) << strings;
    // An ASSERT this time: the lookups below read from this table, and with an outdated one they
    // would only repeat the same failure many times.
    ASSERT_EQ(readText(path), strings) << "regenerate with ZD_WRITE_SCRIPTING_DOCS=1 ./test -R ScriptingDocs";
    // The file may just have been rewritten. Flushing before the first lookup keeps a table loaded
    // earlier in the run from answering with its old texts.
    fnd::flushStringTables();

    ZDScriptBridge bridge{std::weak_ptr<ZDPortfolio>()};
    // The key does not always follow the script's class name: Selection is filed under
    // ZDActionSelection, Window under NSWindow and Document under ZDDravelDocument, while
    // GraphicView, Application and Portfolio keep theirs. The pairs are written out in full so
    // that such a change of name is tested and not computed.
    const struct {
        const char* objectType;  // the bridge's class
        const char* member;      // "" for the class itself
        const char* key;
    } cases[] = {
        {"Selection", "", "ZDActionSelection"},        {"Selection", "document", "ZDActionSelection.document"},
        {"Selection", "view", "ZDActionSelection.view"}, {"GraphicView", "", "GraphicView"},
        {"GraphicView", "visibleRect", "GraphicView.visibleRect"}, {"GraphicView", "canvas", "GraphicView.canvas"},
        {"GraphicView", "select", "GraphicView.select"}, {"GraphicView", "deselect", "GraphicView.deselect"},
        {"GraphicView", "edit", "GraphicView.edit"},     {"Application", "stencils", "Application.stencils"},
        {"Window", "", "NSWindow"},                      {"Window", "selection", "NSWindow.selection"},
        {"Window", "centerVisiblePoint", "NSWindow.centerVisiblePoint"}, {"Window", "zoom", "NSWindow.zoom"},
        {"Window", "setViewForCanvas", "NSWindow.setViewForCanvas"}, {"Document", "", "ZDDravelDocument"},
        {"Document", "portfolio", "ZDDravelDocument.portfolio"}, {"Document", "windows", "ZDDravelDocument.windows"},
        {"Document", "addLocalizations", "ZDDravelDocument.addLocalizations"},
        {"Portfolio", "document", "ZDPortfolio.document"},
    };
    for (const auto& c : cases) {
        // The key is added to every failure message in this round, which the checks below would
        // not name by themselves.
        SCOPED_TRACE(c.key);
        // Each case has two sides: the member as the bridge declares it, which should carry the
        // key, and the entry in the dictionary, which holds the text itself.
        const zjs::ClassMembers* members = bridge.runtime().classNamed(c.objectType);
        ASSERT_NE(members, nullptr);
        const ZDScriptDictionaryClass* entry = dictionary().classNamed(c.objectType);
        ASSERT_NE(entry, nullptr);
        // Begins with the texts of the class. For a case that names a member both are replaced
        // below.
        std::string documentation = members->documentation, description = entry->description;
        if (*c.member) {
            // Cleared before the search, so that a member that is not found leaves an empty string
            // and fails, instead of being judged by the text of its class.
            documentation.clear();
            for (const auto& p : members->properties)
                if (p.name == c.member) documentation = p.documentation;
            // A member may be a property or a function and the case does not say which, so both
            // lists are searched.
            for (const auto& f : members->functions)
                if (f.name == c.member) documentation = f.documentation;
            description.clear();
            // The dictionary holds terms in words while the case has the script's name, so each
            // term is converted before comparing. "visible rect", for example, would be met as
            // visibleRect.
            for (const auto& p : entry->properties)
                if (ZDScriptDictionary::scriptName(p.term) == c.member) description = p.description;
            for (const auto& m : entry->commands)
                if (ZDScriptDictionary::scriptName(m.term) == c.member) description = m.description;
        }
        // The bridge's documentation is the key and not the readable text: for Window's zoom it is
        // "NSWindow.zoom".
        EXPECT_EQ(documentation, c.key);
        // An empty description means that the entry was not found or has no text, and comparing
        // the lookup with it would prove nothing.
        ASSERT_FALSE(description.empty());
        // The last link of the chain: looking the key up in the interface table gives exactly the
        // description from the dictionary.
        EXPECT_EQ(fnd::localizedString(c.key, ZDScriptDictionary::InterfaceStringsTable), description);
    }
}

}  // namespace
