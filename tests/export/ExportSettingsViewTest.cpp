// The export sheet's options container: panes per type, the create
// options after a preview's page count, stacking, and change reports.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "export/ExportSettingsView.h"
#include "export/ExportViewController.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/TextField.h"

namespace {

using Pane = ExportSettingsView::Pane;

class ExportSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        container = std::make_unique<ExportSettingsView>(draw::Rect{0, 0, 370, 300});
        for (Pane pane : {Pane::Area, Pane::CreateOptions, Pane::ImageSettings, Pane::Sizes, Pane::Format}) {
            kit::View* v = container->addSubview(std::make_unique<kit::View>(draw::Rect{10, 0, 100, 20}));
            container->addRow(pane, {v});
            views.push_back(v);
        }
        container->setSettingsDidChange([this] { ++changes; });
    }
    bool shown(std::size_t row) const { return !views[row]->isHidden(); }
    std::unique_ptr<ExportSettingsView> container;
    std::vector<kit::View*> views;  // area, create options, image settings, sizes, format
    int changes = 0;
};

}  // namespace

TEST_F(ExportSettingsViewTest, EachTypeShowsItsPanes) {
    struct Case {
        int type;
        bool image, sizes;
    } cases[] = {
        {ExportTypePNG, true, true}, {ExportTypeJPEG, true, true}, {ExportTypeGIF, true, true},
        {ExportTypeBMP, true, true}, {ExportTypeTIFF, true, true}, {ExportTypeEPS, true, true},
        {ExportTypeHTML, true, true}, {ExportTypePSD, false, true}, {ExportTypePDF, false, true},
        {ExportTypeTessary, false, false}, {ExportTypeDravel, false, false}, {ExportTypeSVG, false, false},
        {ExportTypeVisioXML, false, false},
    };
    for (const Case& c : cases) {
        changes = 0;
        container->differentiateForExportTypeWithType(c.type);
        EXPECT_EQ(container->exportType(), c.type);
        EXPECT_TRUE(shown(0)) << c.type;   // area
        EXPECT_FALSE(shown(1)) << c.type;  // the create options wait for a page count
        EXPECT_EQ(shown(2), c.image) << c.type;
        EXPECT_EQ(shown(3), c.sizes) << c.type;
        EXPECT_TRUE(shown(4)) << c.type;   // format
        EXPECT_EQ(changes, 1) << c.type;   // one report per arrangement
    }
}

TEST_F(ExportSettingsViewTest, TheCreateOptionsFollowThePreviewsPageCount) {
    container->differentiateForExportTypeWithType(ExportTypePDF);
    container->setSingleFilePageCount(3);
    EXPECT_TRUE(shown(1));
    EXPECT_TRUE(container->isPaneShown(Pane::CreateOptions));
    container->setSingleFilePageCount(1);
    EXPECT_FALSE(shown(1));
    // A new arrangement hides them again until the next count.
    container->setSingleFilePageCount(2);
    container->differentiateForExportTypeWithType(ExportTypePDF);
    EXPECT_FALSE(shown(1));
    EXPECT_EQ(container->singleFilePageCount(), 1);
}

TEST_F(ExportSettingsViewTest, RowsStackWithoutGapsAndEmptySetsChangeNothing) {
    container->differentiateForExportTypeWithType(ExportTypePNG);
    // Area, image settings and format rows wanted; the sizes row not.
    container->stackRows({true, true, true, false, true}, 200, 24);
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));  // its pane is hidden whatever the sheet wants
    EXPECT_TRUE(shown(2));
    EXPECT_FALSE(shown(3));
    EXPECT_DOUBLE_EQ(views[0]->frame().origin.y, 200);
    EXPECT_DOUBLE_EQ(views[2]->frame().origin.y, 200 - 26);
    EXPECT_DOUBLE_EQ(views[4]->frame().origin.y, 200 - 52);
    ExportSettingsView::hideWithViews({});
    ExportSettingsView::showWithViews({});
    EXPECT_TRUE(shown(0));
    ExportSettingsView::hideWithViews({views[0], nullptr});
    EXPECT_FALSE(shown(0));
}

TEST(ExportSettingsViewSheet, TheSheetsOptionsLiveInTheContainerAndReportThroughIt) {
    kit::Application::shared();
    auto document = std::make_shared<GraphDocument>();
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    sheet.view();
    ExportSettingsView* options = sheet.optionsContainer();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->currentModel(), document->portfolio()->models()[0].get());
    EXPECT_EQ(sheet.resolutionField()->superview(), options);
    // The radio buttons sit in a group of their own, inside the container.
    kit::View* group = sheet.htmlImageButtons()[0]->superview();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->superview(), options);
    // Picking a type arranges the container; the image settings go with SVG.
    sheet.differentiateForExportTypeWithType(ExportTypeSVG);
    EXPECT_EQ(options->exportType(), ExportTypeSVG);
    EXPECT_FALSE(options->isPaneShown(Pane::ImageSettings));
    EXPECT_TRUE(sheet.resolutionField()->isHidden());
    sheet.differentiateForExportTypeWithType(ExportTypePNG);
    EXPECT_FALSE(sheet.resolutionField()->isHidden());
    // A change made in a pane is saved through the container.
    options->setSettingsDidChange(nullptr);
    sheet.changeChoices([](ExportChoices& c) { c.transparent = true; });
    EXPECT_TRUE(document->exportSettings()->drawTIFFBackground());  // the sheet no longer listens
    int reports = 0;
    options->setSettingsDidChange([&] { ++reports; });
    sheet.changeChoices([](ExportChoices& c) { c.transparent = false; });
    EXPECT_EQ(reports, 1);
    document->close();
}

TEST(ExportSettingsViewSheet, TheOptionPropertiesReadTheirControls) {
    kit::Application::shared();
    auto document = std::make_shared<GraphDocument>();
    // Something on the canvas, so that all objects can be exported.
    document->portfolio()->models()[0]->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80}),
                                                   nullptr);
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    sheet.view();
    ExportSettingsView& options = *sheet.optionsContainer();

    // The margin: its checkbox counts only while its row shows.
    sheet.differentiateForExportTypeWithType(ExportTypePNG);
    sheet.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaAllObjects; c.margin = true; c.marginAmount = 9; });
    EXPECT_TRUE(options.includeMargin());
    EXPECT_NEAR(options.margin(), 9, 1e-6);
    sheet.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaCurrentCanvas; });  // no margin row there
    EXPECT_FALSE(options.includeMargin());
    EXPECT_EQ(options.margin(), 0);

    // Notes and transparency: hidden rows read as off and as drawn background.
    options.setIncludeNotes(true);
    EXPECT_FALSE(options.includeNotes());  // the notes row is a PDF row
    options.setIncludeBackgroundGraphic(false);
    EXPECT_FALSE(options.includeBackgroundGraphic());  // PNG shows the transparency box, now on
    sheet.differentiateForExportTypeWithType(ExportTypeJPEG);  // no transparency for JPEG
    EXPECT_TRUE(options.includeBackgroundGraphic());
    sheet.differentiateForExportTypeWithType(ExportTypePDF);
    options.setIncludeNotes(true);
    EXPECT_TRUE(options.includeNotes());

    // The picture type from its buttons; TIFF when neither JPEG nor PNG is on.
    sheet.differentiateForExportTypeWithType(ExportTypeHTML);
    sheet.htmlImageButtons()[2]->performClick();
    EXPECT_EQ(options.htmlImageType(), HTMLImageMapImageType::TIFF);
    EXPECT_EQ(sheet.choices().htmlImageType, HTMLImageMapImageType::TIFF);
    sheet.htmlImageButtons()[0]->performClick();
    EXPECT_EQ(options.htmlImageType(), HTMLImageMapImageType::JPEG);

    // The two create options always disagree.
    options.setCreateSinglePDF(false);
    EXPECT_FALSE(options.createSinglePDF());
    EXPECT_EQ(sheet.singlePDFButtons()[1]->state(), kit::ControlState::On);
    options.setCreateSinglePDF(true);
    EXPECT_EQ(sheet.singlePDFButtons()[1]->state(), kit::ControlState::Off);

    // A checkbox set through its property reaches the choices and the document.
    sheet.differentiateForExportTypeWithType(ExportTypeDravel);
    options.setCompressOnDisk(true);
    sheet.optionChanged(nullptr);
    EXPECT_TRUE(sheet.choices().compress);
    EXPECT_TRUE(document->exportSettings()->exportDravelCompress());
    document->close();
}

#include <functional>

#include "kit/Menu.h"
#include "kit/PopUpButton.h"

namespace {

// The document format options by export type: the native type offers its
// layouts, kind, read only and linked images but no compression; the outline
// offers compression alone; other types none of them.
TEST(ExportSettingsViewSheet, TheFormatOptionsShownForEachType) {
    kit::Application::shared();
    auto document = std::make_shared<GraphDocument>();
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    sheet.view();
    kit::View* options = sheet.optionsContainer();
    kit::Button *compress = nullptr, *readOnly = nullptr, *copyImages = nullptr, *notes = nullptr,
                *transparency = nullptr;
    kit::PopUpButton* layout = nullptr;
    std::function<void(kit::View*)> find = [&](kit::View* v) {
        if (auto* b = dynamic_cast<kit::Button*>(v)) {
            if (b->title() == "Compress") compress = b;
            if (b->title() == "Read only") readOnly = b;
            if (b->title() == "Copy linked images into the document") copyImages = b;
            if (b->title() == "Include notes") notes = b;
            if (b->title() == "Transparent background") transparency = b;
        }
        if (auto* p = dynamic_cast<kit::PopUpButton*>(v))
            for (std::size_t i = 0; i < p->numberOfItems(); ++i)
                if (p->itemAtIndex(long(i))->title() == "Package") layout = p;
        for (const auto& s : v->subviews()) find(s.get());
    };
    find(options);
    ASSERT_TRUE(compress && readOnly && copyImages && layout && notes && transparency);
    // The format pane's rows of every export type: the native type's layout,
    // read only and linked images; the outline's compression; PDF's notes;
    // and a transparent background for all but JPEG, BMP, the outline, the
    // native type and Visio.
    struct Case {
        int type;
        bool nativeOptions, compression, includeNotes, transparent;
    } cases[] = {{ExportTypePNG, false, false, false, true},       {ExportTypeJPEG, false, false, false, false},
                 {ExportTypeGIF, false, false, false, true},       {ExportTypeBMP, false, false, false, false},
                 {ExportTypeTIFF, false, false, false, true},      {ExportTypePSD, false, false, false, true},
                 {ExportTypeTessary, false, true, false, false},   {ExportTypeDravel, true, false, false, false},
                 {ExportTypePDF, false, false, true, true},        {ExportTypeEPS, false, false, false, true},
                 {ExportTypeHTML, false, false, false, true},      {ExportTypeSVG, false, false, false, true},
                 {ExportTypeVisioXML, false, false, false, false}};
    ASSERT_EQ(std::size(cases), exportTypes().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(exportTypeToolbarTitle(c.type));
        sheet.differentiateForExportTypeWithType(c.type);
        EXPECT_EQ(!layout->isHiddenOrHasHiddenAncestor(), c.nativeOptions);
        EXPECT_EQ(!readOnly->isHiddenOrHasHiddenAncestor(), c.nativeOptions);
        EXPECT_EQ(!copyImages->isHiddenOrHasHiddenAncestor(), c.nativeOptions);
        EXPECT_EQ(!compress->isHiddenOrHasHiddenAncestor(), c.compression);
        EXPECT_EQ(!notes->isHiddenOrHasHiddenAncestor(), c.includeNotes);
        EXPECT_EQ(!transparency->isHiddenOrHasHiddenAncestor(), c.transparent);
    }
    // The layouts in their order, with the codes the native writer reads; a
    // new document's is the zipped single file.
    struct Item {
        std::string title;
        long tag;
    };
    const std::vector<Item> expected = {{"Single File (Zipped)", 3},
                                        {"Package", 4},
                                        {"Legacy (Uncompressed Single File)", 0},
                                        {"Legacy (Compressed Single File)", 1},
                                        {"Legacy (Uncompressed Package)", 2}};
    ASSERT_EQ(layout->numberOfItems(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layout->itemAtIndex(long(i))->title(), expected[i].title);
        EXPECT_EQ(layout->itemAtIndex(long(i))->tag(), expected[i].tag);
    }
    sheet.differentiateForExportTypeWithType(ExportTypeDravel);
    EXPECT_EQ(layout->titleOfSelectedItem(), "Single File (Zipped)");
    // Choosing Package stores layout 4.
    layout->selectItemAtIndex(1);
    sheet.optionChanged(layout);
    EXPECT_EQ(document->exportSettings()->dravelDocumentFormat(), 4);
}

// The file type row names what each export type writes: a type with one
// format title shows it as a label, the native type's kinds are a pop-up
// of its titles; the image map's label names its pictures' extension.
TEST(ExportSettingsViewSheet, TheFileTypeNamesTheFormatOfEachType) {
    kit::Application::shared();
    auto document = std::make_shared<GraphDocument>();
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    sheet.view();
    kit::TextField* label = sheet.staticFormatLabel();
    kit::PopUpButton* kinds = sheet.formatPopUp();
    kit::Button* info = sheet.infoButton();
    ASSERT_TRUE(label && kinds && info);
    struct Case {
        int type;
        const char* label;  // none: the kinds pop-up instead
    } cases[] = {{ExportTypePNG, "PNG"},
                 {ExportTypeJPEG, "JPEG"},
                 {ExportTypeGIF, "GIF"},
                 {ExportTypeBMP, "BMP"},
                 {ExportTypeTIFF, "TIFF"},
                 {ExportTypePSD, "PSD"},
                 {ExportTypePDF, "PDF"},
                 {ExportTypeEPS, "EPS"},
                 {ExportTypeSVG, "SVG"},
                 {ExportTypeHTML, "HTML+ (.png)"},  // a new document's maps link PNG pictures
                 {ExportTypeTessary, "Tessary Outline"},
                 {ExportTypeVisioXML, "Visio 2003 XML Drawing"},
                 {ExportTypeDravel, nullptr}};
    ASSERT_EQ(std::size(cases), exportTypes().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(exportTypeToolbarTitle(c.type));
        sheet.differentiateForExportTypeWithType(c.type);
        EXPECT_EQ(!label->isHiddenOrHasHiddenAncestor(), c.label != nullptr);
        EXPECT_EQ(!kinds->isHiddenOrHasHiddenAncestor(), c.label == nullptr);
        EXPECT_FALSE(info->isHiddenOrHasHiddenAncestor());
        if (c.label) {
            EXPECT_EQ(label->stringValue(), c.label);
        }
    }

    // The image map's label follows the picture type chosen for it.
    sheet.differentiateForExportTypeWithType(ExportTypeHTML);
    ASSERT_EQ(sheet.htmlImageButtons().size(), 3u);
    const std::pair<std::size_t, const char*> pictures[] = {{0, "HTML+ (.jpg)"}, {2, "HTML+ (.tiff)"}, {1, "HTML+ (.png)"}};
    for (const auto& [button, text] : pictures) {
        sheet.htmlImageButtons()[button]->performClick();
        EXPECT_EQ(label->stringValue(), text);
    }

    // The native kinds: the titles in their order, tagged by their place,
    // the one of the document's kind chosen; a choice is kept by its extension.
    sheet.differentiateForExportTypeWithType(ExportTypeDravel);
    const auto titles = exportTypeFormatOptionTitles(ExportTypeDravel);
    ASSERT_EQ(kinds->numberOfItems(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(kinds->itemAtIndex(long(i))->title(), titles[i].first);
        EXPECT_EQ(kinds->itemAtIndex(long(i))->tag(), long(i));
    }
    EXPECT_EQ(kinds->titleOfSelectedItem(), "ZorvDravel Document");
    const std::pair<long, DravelFileExtension> chosen[] = {{2, DravelFileExtension::Template},
                                                           {1, DravelFileExtension::Stencil},
                                                           {3, DravelFileExtension::DiagramStyle}};
    for (const auto& [index, kind] : chosen) {
        kinds->selectItemAtIndex(index);
        sheet.optionChanged(kinds);
        EXPECT_EQ(document->exportSettings()->fileFormat(), kind) << index;
        sheet.differentiateForExportTypeWithType(ExportTypePNG);
        sheet.differentiateForExportTypeWithType(ExportTypeDravel);
        EXPECT_EQ(kinds->titleOfSelectedItem(), titles[std::size_t(index)].first);
    }
}

}  // namespace

#include "DravelShapes/ZDSelection.h"
#include "export/ExportSizesView.h"

namespace {

// The sizes pane's rows as (scale, suffix) pairs through the container:
// an empty list leaves no row, one pair one scaled row, and what is set
// reaches the sheet's choices and the document.
TEST(ExportSettingsViewSheet, RequestedSizesAreTheSizesPanesRows) {
    kit::Application::shared();
    auto document = std::make_shared<GraphDocument>();
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(document->portfolio()->models()[0].get(), nullptr);
    sheet.view();
    sheet.differentiateForExportTypeWithType(ExportTypePNG);
    ExportSettingsView& options = *sheet.optionsContainer();
    ASSERT_EQ(options.exportSizesView(), sheet.sizesView());
    ExportSizesViewModel& rows = *sheet.sizesView()->exportViewModel();
    using Pairs = std::vector<ExportSettingsView::RequestedSize>;
    EXPECT_EQ(options.requestedExportSizes(), (Pairs{{1.0f, ""}}));

    struct Case {
        Pairs set;
        Pairs read;
    } cases[] = {
        {{}, {}},
        {{{2.0f, "@big"}}, {{2.0f, "@big"}}},
        {{{1.0f, ""}, {2.0f, "@2x"}, {0.5f, "-half"}}, {{1.0f, ""}, {2.0f, "@2x"}, {0.5f, "-half"}}},
        {{{3.0f, ""}}, {{3.0f, ""}}},  // a stored empty suffix stays empty
    };
    for (const Case& c : cases) {
        int reports = 0;
        auto previous = rows.somethingChanged;
        rows.somethingChanged = [&, previous] {
            ++reports;
            previous();
        };
        options.setRequestedExportSizes(c.set);
        rows.somethingChanged = previous;
        EXPECT_EQ(reports, 1) << c.set.size();
        ASSERT_EQ(rows.exports().size(), c.set.size());
        for (const ExportSize& row : rows.exports()) EXPECT_EQ(row.sizingType(), ExportSizingType::Scaled);
        EXPECT_EQ(options.requestedExportSizes(), c.read);
        sheet.sizesView()->updateDisplay();
        EXPECT_EQ(sheet.sizesView()->tableView()->numberOfRows(), static_cast<long>(c.set.size()));
        // The sheet took the rows as its choices and saved them.
        ASSERT_EQ(sheet.choices().sizes.size(), c.set.size());
        EXPECT_EQ(document->exportSettings()->exportSizes().size(), 2 * c.set.size());
    }
    document->close();
}

kit::MenuItem* selectionItem(const ExportViewController& sheet) {
    return sheet.areaPopUp()->itemAtIndex(sheet.areaPopUp()->indexOfItemWithTag(ZDExportAreaSelection));
}

// New descriptors through the container re-arrange the area pane: a
// selection handed over afterwards enables the Selection item.
TEST(ExportSettingsViewSheet, NewDescriptorsReArrangeTheAreaPane) {
    kit::Application::shared();
    auto document = std::make_shared<GraphDocument>();
    ZDModel* canvas = document->portfolio()->models()[0].get();
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 80});
    canvas->addGraphic(shape, nullptr);
    ExportViewController sheet;
    sheet.setDocument(document.get());
    sheet.setWithModel(canvas, nullptr);
    sheet.view();
    sheet.differentiateForExportTypeWithType(ExportTypePNG);
    ExportSettingsView& options = *sheet.optionsContainer();
    ASSERT_TRUE(options.portfolioDescriptor());
    EXPECT_EQ(options.portfolioDescriptor()->size(), 1u);
    EXPECT_FALSE(sheet.isAreaEnabled(ZDExportAreaSelection));

    auto withSelection = sheet.portfolioExportDescriptor();
    withSelection[0].selected = true;
    withSelection[0].selectedGraphics = {shape};
    options.setPortfolioDescriptor(withSelection);
    EXPECT_TRUE(sheet.isAreaEnabled(ZDExportAreaSelection));
    EXPECT_TRUE(selectionItem(sheet)->isEnabled());
    sheet.changeChoices([](ExportChoices& c) { c.area = ZDExportAreaSelection; });
    EXPECT_EQ(sheet.choices().area, ZDExportAreaSelection);
    // Descriptors without a selection take it back: the area falls back.
    options.setPortfolioDescriptor(std::vector<CanvasDescriptor>{});
    EXPECT_FALSE(selectionItem(sheet)->isEnabled());
    EXPECT_NE(sheet.choices().area, ZDExportAreaSelection);
    document->close();
}

}  // namespace
