// Export settings per file format: the export command's properties record and the settings object's own.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/ZDExportSettings.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

// Captures the request that reaches the export handler, so a test can inspect the settings a
// script command arrived at without any file being written. The path runs from the script text
// through the bridge to this lambda, which stores the request in last.
class ScriptExportTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        ZDScriptBridge::setExportHandler([this](ZDPortfolio&, const ZDScriptExportRequest& request) {
            last = request;
            return std::string();
        });
    }
    // The handler holds this fixture's pointer while it is registered on the bridge class itself,
    // so it has to be dropped before the fixture is destroyed.
    void TearDown() override { ZDScriptBridge::setExportHandler(nullptr); }
    // Holds the latest request alone. Until a handler call fills it, settings is null and path is
    // empty, which is how the tests tell that no export took place.
    ZDScriptExportRequest last;
};

TEST_F(ScriptExportTest, ThePropertiesRecordSetsThisExportsSettingsOnly) {
    run("document.export({to: '/tmp/x.png', properties: {scale: 2, resolution: 3, regionsize: [300, 200], "
        "includeborder: true, borderamount: 4, drawsbackground: true, includenonprintinglayers: true}})");
    ASSERT_NE(last.settings, nullptr);
    const ZDExportSettings& s = *last.settings;
    // The scale has no field of its own in the settings: it becomes the factor of a single export
    // size.
    EXPECT_EQ(s.exportSizePairs(), (std::vector<std::pair<double, std::string>>{{2, ""}}));
    EXPECT_EQ(s.pixelsPerPointForFileType(ExportTypePNG), 3);
    // No regionorigin was given, so the region starts at 0, 0 and takes its 300 by 200 from
    // regionsize.
    EXPECT_EQ(s.exportRegion(), draw::Rect(0, 0, 300, 200));
    EXPECT_TRUE(s.borderSpace() && s.drawTIFFBackground() && s.exportNonPrintingLayers());
    EXPECT_EQ(s.borderAmount(), 4);
    // The command names no format; the .png of the path is the one hint it gives.
    EXPECT_EQ(s.lastExportType(), ExportTypePNG);
    EXPECT_EQ(s.exportAreaType(), ZDExportAreaCurrentCanvas);
    // The document's own settings stay.
    auto own = portfolio->exportSettings() ? portfolio->exportSettings() : ZDExportSettings::defaultExportSettings();
    // A 3 here would mean that the record's resolution had been written through to the document.
    EXPECT_NE(own->pixelsPerPointForFileType(ExportTypePNG), 3);

    run("document.export({to: '/tmp/x.pdf', area: 'entire document', properties: {regionorigin: [5, 6], regionsize: [10, 20]}})");
    EXPECT_EQ(last.settings->exportRegion(), draw::Rect(5, 6, 10, 20));
    EXPECT_EQ(last.settings->exportAreaType(), ZDExportAreaEntireDocument);
}

TEST_F(ScriptExportTest, AScriptExportStartsFromNewSettingsNotTheDocuments) {
    // What the Export sheet last chose for the document.
    auto own = portfolio->exportSettings();
    // These values are picked to be noticeable: if the export started from the document's
    // settings, the comparisons below would meet a resolution of 3 or a size of 4.
    own->setPixelsPerPoint(3, ExportTypePNG);
    own->setBorderSpace(true);
    // The sizes go in as one flat list, factor first and then its string, while exportSizePairs()
    // gives them back as pairs.
    own->setExportSizes({fnd::Value(4.0), fnd::Value(std::string("@4x"))});
    run("document.export({to: '/tmp/x.png'})");
    ASSERT_NE(last.settings, nullptr);
    EXPECT_NE(last.settings, own);
    const ZDExportSettings defaults;
    EXPECT_EQ(last.settings->pixelsPerPointForFileType(ExportTypePNG), defaults.pixelsPerPointForFileType(ExportTypePNG));
    EXPECT_EQ(last.settings->borderSpace(), defaults.borderSpace());
    EXPECT_EQ(last.settings->exportSizePairs(), defaults.exportSizePairs());
    EXPECT_TRUE(last.settings->ignoreDocumentSettings());
    // The document keeps its own.
    EXPECT_EQ(own->pixelsPerPointForFileType(ExportTypePNG), 3);
}

TEST_F(ScriptExportTest, BadPropertiesFailTheExport) {
    // Errors are compared as "number|message". A list of the wrong length gives -10024, while a
    // wrong type, a value out of range and an unknown name all give 6.
    const struct {
        const char* properties;
        const char* error;
    } cases[] = {
        {"{regionsize: [3]}", "-10024|The export property regionsize takes two numbers."},
        {"{scale: 'big'}", "6|Attempted to set scale to a value of type text (must be number)"},
        {"{scale: 0}", "6|The scale must be greater than 0."},
        {"{resolution: -2}", "6|The resolution must be greater than 0."},
        {"{colour: 1}", "6|Export settings have no property \"colour\"."},
    };
    for (const auto& c : cases) {
        // Clears the request of the preceding row, so that the empty path below proves this row's
        // export never got to the handler.
        last = {};
        EXPECT_EQ(failure(std::string("document.export({to: '/tmp/x.png', properties: ") + c.properties + "})"), c.error);
        EXPECT_TRUE(last.path.empty()) << c.properties;
    }
}

TEST_F(ScriptBridgeTest, SettingsPerFormatReadAndWrite) {
    run("var s = document.exportSettings");
    // A resolution nobody has set is undefined in the record, although the settings object itself
    // answers 0 for it, as the check on the document's PNG value at the end shows.
    EXPECT_EQ(run("var r = s.settingsForFormat('png'); r.scale + ' ' + r.resolution"), JSValue("1 undefined"));
    // The record has just the keys that apply to its format, so the test asks with "in" instead of
    // comparing a value.
    EXPECT_EQ(run("'scale' in s.settingsForFormat('svg')"), JSValue(false));
    run("s.setSettingsForFormat({resolution: 2, scale: 3}, 'png')");
    EXPECT_EQ(run("var r = s.settingsForFormat('png'); r.scale + ' ' + r.resolution"), JSValue("3 2"));
    // PNG has a resolution of 2 by now, yet JPEG still has none: each format keeps its own values.
    EXPECT_EQ(run("'resolution' in s.settingsForFormat('jpg')"), JSValue(false));
    EXPECT_EQ(failure("s.settingsForFormat('nope')"), "3|Unknown export format \"nope\".");
    run("s.htmlImageType = 'jpg'; s.useArtboards = true");
    EXPECT_EQ(run("s.htmlImageType + ' ' + s.useArtboards"), JSValue("jpg true"));
    EXPECT_EQ(failure("s.htmlImageType = 'xyz'"), "3|The export settings cannot take that htmlImageType.");
    // The refused assignment leaves the earlier 'jpg' in place.
    EXPECT_EQ(run("s.htmlImageType"), JSValue("jpg"));
    // A failing record keeps what it set before the bad key.
    EXPECT_EQ(failure("s.setSettingsForFormat({scale: 4, regionsize: [1]}, 'png')").rfind("-10024|", 0), 0u);
    EXPECT_EQ(run("s.settingsForFormat('png').scale"), JSValue(4));
    // A new read has the defaults again; the document's own settings stay as they were.
    EXPECT_EQ(run("var d = document.exportSettings; d.htmlImageType + ' ' + d.useArtboards + ' ' + "
                  "d.settingsForFormat('png').scale"),
              JSValue("png false 1"));
    // The 2 written for PNG above went to the script's object s; the document still has 0, meaning
    // unset.
    EXPECT_EQ(portfolio->exportSettings()->pixelsPerPointForFileType(ExportTypePNG), 0);
    EXPECT_FALSE(portfolio->exportSettings()->useArtboardsForSaveOperation(ZDSaveToOperation));
    EXPECT_EQ(portfolio->exportSettings()->HTMLImageTypeUTType(), ZDExportSettings().HTMLImageTypeUTType());
}

}  // namespace
