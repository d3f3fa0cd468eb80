// Export settings per file format: the export command's properties record and the settings object's own.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/ZDExportSettings.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

// Runs export scripts with a handler that records the request in place of writing a file, so the
// tests can read the settings an export would have used. A script's properties record passes
// through the bridge into the request's settings, and the handler copies that request into last.
// Invalid records must fail before the handler is reached. The final test uses the plain bridge
// fixture and covers the document's own settings for each format, with undo.
class ScriptExportTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        ZDScriptBridge::setExportHandler([this](ZDPortfolio&, const ZDScriptExportRequest& request) {
            last = request;
            return std::string();
        });
    }
    // The handler captures this, so it has to be removed before the fixture object goes away.
    void TearDown() override { ZDScriptBridge::setExportHandler(nullptr); }
    ZDScriptExportRequest last;
};

TEST_F(ScriptExportTest, ThePropertiesRecordSetsThisExportsSettingsOnly) {
    run("document.export({to: '/tmp/x.png', properties: {scale: 2, resolution: 3, regionsize: [300, 200], "
        "includeborder: true, borderamount: 4, drawsbackground: true, includenonprintinglayers: true}})");
    ASSERT_NE(last.settings, nullptr);
    const ZDExportSettings& s = *last.settings;
    // The scale arrives as the one size pair of the export, while the resolution is kept by file
    // type and is read with the PNG type below.
    EXPECT_EQ(s.exportSizePairs(), (std::vector<std::pair<double, std::string>>{{2, ""}}));
    EXPECT_EQ(s.pixelsPerPointForFileType(ExportTypePNG), 3);
    // No regionorigin was given, so the region starts at 0, 0.
    EXPECT_EQ(s.exportRegion(), draw::Rect(0, 0, 300, 200));
    EXPECT_TRUE(s.borderSpace() && s.drawTIFFBackground() && s.exportNonPrintingLayers());
    EXPECT_EQ(s.borderAmount(), 4);
    // Only the path's extension names the format in this script.
    EXPECT_EQ(s.lastExportType(), ExportTypePNG);
    // The script named no area, so the export covers the current canvas.
    EXPECT_EQ(s.exportAreaType(), ZDExportAreaCurrentCanvas);
    // The document's own settings stay.
    auto own = portfolio->exportSettings() ? portfolio->exportSettings() : ZDExportSettings::defaultExportSettings();
    EXPECT_NE(own->pixelsPerPointForFileType(ExportTypePNG), 3);

    run("document.export({to: '/tmp/x.pdf', area: 'entire document', properties: {regionorigin: [5, 6], regionsize: [10, 20]}})");
    // Origin and size are two separate properties that join into one rectangle.
    EXPECT_EQ(last.settings->exportRegion(), draw::Rect(5, 6, 10, 20));
    EXPECT_EQ(last.settings->exportAreaType(), ZDExportAreaEntireDocument);
}

TEST_F(ScriptExportTest, BadPropertiesFailTheExport) {
    const struct {
        const char* properties;
        // The expected text is the error number, a bar and the message. A value of the wrong type
        // and a number out of range both give 6, but with different messages.
        const char* error;
    } cases[] = {
        {"{regionsize: [3]}", "-10024|The export property regionsize takes two numbers."},
        {"{scale: 'big'}", "6|Attempted to set scale to a value of type text (must be number)"},
        {"{scale: 0}", "6|The scale must be greater than 0."},
        {"{resolution: -2}", "6|The resolution must be greater than 0."},
        {"{colour: 1}", "6|Export settings have no property \"colour\"."},
    };
    for (const auto& c : cases) {
        // Clears the request of the case before, so a path found below could only come from this
        // one.
        last = {};
        EXPECT_EQ(failure(std::string("document.export({to: '/tmp/x.png', properties: ") + c.properties + "})"), c.error);
        // An empty path shows that the handler was not called: the record is checked before the
        // export starts.
        EXPECT_TRUE(last.path.empty()) << c.properties;
    }
}

TEST_F(ScriptBridgeTest, SettingsPerFormatReadAndWrite) {
    // A resolution that has not been set reads as undefined, while the scale already reads 1.
    EXPECT_EQ(run("var s = document.exportSettings.settingsForFormat('png'); s.scale + ' ' + s.resolution"),
              JSValue("1 undefined"));
    // The in operator asks whether the property exists at all, so this differs from a scale that
    // is merely undefined.
    EXPECT_EQ(run("'scale' in document.exportSettings.settingsForFormat('svg')"), JSValue(false));
    run("document.exportSettings.setSettingsForFormat({resolution: 2, scale: 3}, 'png')");
    EXPECT_EQ(run("var s = document.exportSettings.settingsForFormat('png'); s.scale + ' ' + s.resolution"), JSValue("3 2"));
    // Setting the PNG resolution to 2 leaves JPG without one, as each format has its own record.
    EXPECT_EQ(run("'resolution' in document.exportSettings.settingsForFormat('jpg')"), JSValue(false));
    EXPECT_EQ(failure("document.exportSettings.settingsForFormat('nope')"), "3|Unknown export format \"nope\".");
    run("document.exportSettings.htmlImageType = 'jpg'; document.exportSettings.useArtboards = true");
    EXPECT_EQ(run("document.exportSettings.htmlImageType + ' ' + document.exportSettings.useArtboards"), JSValue("jpg true"));
    EXPECT_EQ(failure("document.exportSettings.htmlImageType = 'xyz'"),
              "3|The export settings cannot take that htmlImageType.");
    // Takes back the per-format record as well as the two plain properties, which is why the PNG
    // scale is read again at the end.
    undoAll();
    EXPECT_EQ(run("document.exportSettings.htmlImageType + ' ' + document.exportSettings.useArtboards"), JSValue("png false"));
    EXPECT_EQ(run("document.exportSettings.settingsForFormat('png').scale"), JSValue(1));
}

}  // namespace
