// The image placement pane: information labels, enabling, the image set from
// a file (copied or linked) and removed as one step, opacity and scale, and
// the canvas background's pane.
#include <cstdio>
#include <cairo-pdf.h>
#include <fstream>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/SolidGraphic.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDImagePlacementInspector.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/DragAndDrop.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/Pasteboard.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "tests/frameworks/draw/ImageTestSupport.h"
#include "tests/inspectors.subproj/object/TypePaneTestSupport.h"

using namespace typetest;

namespace {

// Drives the image placement pane as a user would, through buttons, fields, file drops and
// scripted panels and alerts, and checks the result in the graphics, the document's list of images
// and the undo stack. Helpers make images from pixels, encoded bytes or a cairo PDF, and a fake
// drag carries a file to the pane's image well. Tests set up shapes with null undo arguments,
// build a pane for a selection, then run an action inside step() and read the undo name or depth
// it left. The later tests cover the canvas pane, which can start with no background graphic at
// all.
const std::string SamplePNG = std::string(ZD_SOURCE_DIR) + "/resources/samples/AllGraphics.png";

// Makes a fully opaque white image: four bytes a pixel, all 0xff, with w * 4 bytes a row. A 40 x
// 30 image takes 4800 bytes; the size is widened to size_t before multiplying so the product is
// not computed in int.
draw::Image::Ptr bitmap(int w, int h, double dpiX, double dpiY) {
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 0xff);
    return *draw::Image::fromBitmap(w, h, w * 4, pixels.data(), dpiX, dpiY);
}

// Gives null when the data cannot be decoded, so a caller has to check the image before trusting
// an empty label.
draw::Image::Ptr decoded(const fnd::Bytes& data) {
    auto r = draw::Image::fromData(data);
    return r.ok() ? *r : nullptr;
}

// A one-page PDF of 50 x 40 points.
draw::Image::Ptr pdfPage() {
    fnd::Bytes out;
    // Cairo hands over the PDF in pieces as it produces them; the callback appends each piece to
    // the byte buffer passed as the closure. The surface's width and height are in points.
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* bytes = static_cast<fnd::Bytes*>(closure);
            bytes->insert(bytes->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out, 50, 40);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, 5, 5, 20, 20);
    cairo_fill(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing the surface writes the rest of the PDF through the callback, so the buffer is
    // complete only after this line and must not be decoded earlier.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    auto r = draw::Image::fromData(out);
    return r.ok() ? *r : nullptr;
}

// A file dragged from the file manager, copied (no keys held).
struct FileDrag : kit::DraggingInfo {
    kit::Pasteboard* pb;
    explicit FileDrag(const std::string& path) : pb(&kit::Pasteboard::withName("zd-image-pane-drop")) {
        pb->declareTypes({kit::PasteboardTypeFileURL}, nullptr);
        pb->setString("file://" + path, kit::PasteboardTypeFileURL);
    }
    draw::Point draggingLocation() const override { return {10, 10}; }
    kit::Pasteboard* draggingPasteboard() const override { return pb; }
    // Both copying and linking are offered, so it is the receiver that settles on a copy.
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy | kit::DragOperationLink; }
    kit::View* draggingSource() const override { return nullptr; }
};

// Drops the file on the pane's image well as the drag machinery does.
bool dropFile(ZDOffsetImageView& well, const std::string& path) {
    FileDrag drag(path);
    // The calls run in the order of a real drop, and each is made only if the one before accepted:
    // a zero operation on entry means the file is never handed over.
    return well.draggingEntered(drag) != 0 && well.prepareForDragOperation(drag) && well.performDragOperation(drag);
}

class ImagePaneTest : public TypePaneTest {
protected:
    ZDIImagePlacement* imagePane(const Graphics& graphics) {
        return pane<ZDIImagePlacement>("ZDIImagePlacement", "ImagePlacementInspector", graphics);
    }
    // The image is set before the opacity because opacity belongs to the image fill, which a shape
    // without an image does not have. Null undo arguments keep this setup off the undo stack, so a
    // test sees only its own steps.
    std::shared_ptr<ShapedGraphic> imageShape(double opacity = 1) {
        auto g = textShape("", helvetica(12));
        auto ref = portfolio->addImage(bitmap(40, 30, 72, 72), "", false);
        g->setImageReference(ref, nullptr);
        g->setImageOpacity(opacity, nullptr);
        return g;
    }
};

TEST_F(ImagePaneTest, SizeAndResolutionLabels) {
    // Resolution is pixels times 72 over points, worked out for each axis: 400 px over 200 pt is
    // 144, and 300 px over 72 and 144 pt is 300 and 150. Equal axes collapse to one number;
    // without an image the size reads zero but the resolution is blank.
    struct Case {
        const char* name;
        draw::Image::Ptr image;
        draw::Size points;
        std::string size, resolution;
    } cases[] = {
        {"400 x 300 px at 200 x 150 pt", bitmap(400, 300, 144, 144), {200, 150}, "400 x 300 px", "144 DPI"},
        {"300 x 300 px at 72 x 144 pt", bitmap(300, 300, 300, 150), {72, 144}, "300 x 300 px", "300 x 150 DPI"},
        {"72 dpi", bitmap(10, 20, 72, 72), {10, 20}, "10 x 20 px", "72 DPI"},
        {"no image", nullptr, {0, 0}, "0 x 0 px", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZDIImagePlacement::imageSizeText(c.image.get()), c.size) << c.name;
        EXPECT_EQ(ZDIImagePlacement::resolutionText(c.image.get(), c.points), c.resolution) << c.name;
    }
}

// The sixth label names the colour model of the image's source; a PDF page
// and an image made from pixels have none.
TEST_F(ImagePaneTest, TheColourSpaceLabelNamesTheBitmapsSpaceOnly) {
    auto pdf = pdfPage();
    ASSERT_NE(pdf, nullptr);
    // The page must really have loaded as a vector image, or its blank label below would prove
    // nothing.
    ASSERT_TRUE(pdf->isVector());
    struct Case {
        const char* name;
        draw::Image::Ptr image;
        std::string text;
    } cases[] = {
        {"grey PNG", decoded(draw::test::makePNG(PNG_COLOR_TYPE_GRAY)), "Gray"},
        {"RGB PNG", decoded(draw::test::makePNG(PNG_COLOR_TYPE_RGB)), "RGB"},
        {"CMYK JPEG", decoded(draw::test::makeJPEG(JCS_CMYK, 4)), "CMYK"},
        {"PDF page", pdf, ""},
        {"made from pixels", bitmap(4, 3, 72, 72), ""},
        {"no image", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Only the last case may hold a null image. Elsewhere a failed decode would also give
        // blank text, and the two cases that expect a blank would pass for the wrong reason.
        if (std::string(c.name) != "no image") {
            ASSERT_NE(c.image, nullptr) << c.name;
        }
        EXPECT_EQ(ZDIImagePlacement::colorSpaceText(c.image.get()), c.text) << c.name;
    }
    auto a = textShape("", helvetica(12));
    a->setImageReference(portfolio->addImage(cases[0].image, "", false), nullptr);
    ZDIImagePlacement* p = imagePane({a});
    ASSERT_NE(p->colorSpaceLabel, nullptr);
    EXPECT_EQ(p->colorSpaceLabel->stringValue(), "Gray");
    EXPECT_TRUE(p->colorSpaceLabel->isEnabled());
    // It sits in the pane below the file size, inside the body.
    EXPECT_LT(p->colorSpaceLabel->frame().maxY(), p->fileSizeLabel->frame().minY() + 0.5);
    // The y axis grows upwards here, so the lower label's maxY is compared with the upper label's
    // minY, with half a unit of slack, and a minY of at least 0 keeps it inside the body.
    EXPECT_GE(p->colorSpaceLabel->frame().minY(), 0);
    auto vector = textShape("", helvetica(12));
    vector->setImageReference(portfolio->addImage(pdf, "", false), nullptr);
    p = imagePane({vector});
    EXPECT_EQ(p->colorSpaceLabel->stringValue(), "");
    p = imagePane({a, imageShape()});
    EXPECT_EQ(p->colorSpaceLabel->stringValue(), "") << "two images: no facts";
    p = imagePane({});
    EXPECT_EQ(p->colorSpaceLabel->stringValue(), "");
    EXPECT_FALSE(p->colorSpaceLabel->isEnabled());
}

TEST_F(ImagePaneTest, NothingOrNoImageLeavesOnlyTheDropAndChoose) {
    ZDIImagePlacement* p = imagePane({});
    EXPECT_FALSE(p->offsetImageView->isEnabled());
    EXPECT_FALSE(p->setImageButton->isEnabled());
    EXPECT_FALSE(p->imageSizingMatrix->isEnabled());
    EXPECT_TRUE(p->skipIfNotEnabled());
    auto plain = textShape("", helvetica(12));
    p = imagePane({plain});
    EXPECT_TRUE(p->offsetImageView->isEnabled()) << "an image can be dropped on a shape without one";
    EXPECT_TRUE(p->setImageButton->isEnabled());
    // These controls change an image that is already there, so they stay off until the shape has
    // one; the well and the choose button are the way to get it.
    for (kit::Control* c : std::initializer_list<kit::Control*>{p->imageSizingMatrix, p->opacityTextField, p->imageOpacitySlider,
                                                                 p->widthScaleField, p->removeImageButton, p->opaqueButton})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(p->imageSizeLabel->stringValue(), "");
}

TEST_F(ImagePaneTest, OneImageFillsTheLabelsAndTwoDoNot) {
    auto a = imageShape();
    ZDIImagePlacement* p = imagePane({a});
    EXPECT_EQ(p->imageSizeLabel->stringValue(), "40 x 30 px");
    // The visible size is that of the area the image is drawn into. With Stretch sizing it differs
    // from the image's own 40 x 30 pixels.
    EXPECT_EQ(p->visibleSizeLabel->stringValue(), "100 x 60 px");
    EXPECT_EQ(p->resolutionLabel->stringValue(), "72 DPI");
    EXPECT_NE(p->offsetImageView->image(), nullptr);
    EXPECT_EQ(p->imageSizingMatrix->selectedSegment(), ZDIImagePlacement::StretchSegment);
    auto b = imageShape(0.5);
    b->setImageSizing(ImageFill::Tile, nullptr);
    // One shape stretches and the other tiles, so no segment can stand for both and the selection
    // is -1. The size label goes blank but stays enabled, unlike the well's image, which is simply
    // cleared.
    p = imagePane({a, b});
    EXPECT_EQ(p->imageSizeLabel->stringValue(), "");
    EXPECT_TRUE(p->imageSizeLabel->isEnabled());
    EXPECT_EQ(p->offsetImageView->image(), nullptr);
    EXPECT_EQ(p->imageSizingMatrix->selectedSegment(), -1) << "mixed sizing";
}

TEST_F(ImagePaneTest, AnUnreadableFileGivesAnAlertAndChangesNothing) {
    auto a = textShape("", helvetica(12));
    ZDIImagePlacement* p = imagePane({a});
    const std::string path = ::testing::TempDir() + "/not-an-image.png";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the pane reads it.
    std::ofstream(path) << "this is text, not a picture";
    std::vector<std::string> alerts;
    // Answers each alert in place of a user by pressing the first button, and keeps its text for
    // the checks below.
    kit::testing::setAlertResponder([&](const kit::Alert& alert) {
        alerts.push_back(alert.informativeText());
        return long(kit::AlertFirstButtonReturn);
    });
    // Covers two different failures: a file that exists but does not decode, and one that cannot
    // be opened. The order matters, since the alerts are later checked by index.
    for (const std::string& bad : {path, std::string("/nonexistent/picture.png")}) {
        step([&] { EXPECT_FALSE(p->placeImageFile(bad, false)); });
    }
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[0].find("not-an-image.png"), std::string::npos) << "the alert names the file";
    EXPECT_NE(alerts[1].find("picture.png"), std::string::npos);
    EXPECT_EQ(a->imageFill(), nullptr);
    EXPECT_TRUE(portfolio->imageReferences().empty());
    // Although each attempt ran inside step(), a failed one must leave no empty step behind.
    EXPECT_FALSE(undo.canUndo());
    std::remove(path.c_str());
}

TEST_F(ImagePaneTest, SettingAnImageIsOneStepAndUndoDropsItFromTheDocument) {
    // The shape made with the extra true argument is locked. It sits between the other two, so the
    // pane has to pass over it and carry on rather than stop there.
    auto a = textShape("", helvetica(12)), locked = textShape("", helvetica(12), true), b = textShape("", helvetica(12));
    ZDIImagePlacement* p = imagePane({a, locked, b});
    step([&] { EXPECT_TRUE(p->placeImageFile(SamplePNG, false)); });
    EXPECT_EQ(undo.undoActionName(), "Set Image");
    ASSERT_TRUE(a->imageFill());
    // One file gives one image reference shared by both unlocked shapes, which is why the document
    // lists one image and not two.
    EXPECT_EQ(a->imageFill()->imageReference(), b->imageFill()->imageReference());
    EXPECT_EQ(locked->imageFill(), nullptr);
    EXPECT_EQ(portfolio->imageReferences().size(), 1u);
    EXPECT_TRUE(a->imageFill()->imageReference()->linkedPath().empty()) << "copied";
    undo.undo();
    EXPECT_EQ(a->imageFill(), nullptr);
    EXPECT_TRUE(portfolio->imageReferences().empty());
    undo.redo();
    ASSERT_TRUE(a->imageFill());
    EXPECT_EQ(portfolio->imageReferences().size(), 1u);
}

TEST_F(ImagePaneTest, AFileDroppedOnTheWellIsCopiedIntoTheShape) {
    auto a = textShape("", helvetica(12));
    ZDIImagePlacement* p = imagePane({a});
    step([&] { EXPECT_TRUE(dropFile(*p->offsetImageView, SamplePNG)); });
    ASSERT_TRUE(a->imageFill()) << "the dropped file's image, not the empty well's";
    ASSERT_TRUE(a->imageFill()->imageReference());
    EXPECT_TRUE(a->imageFill()->imageReference()->linkedPath().empty()) << "copied";
    // The expected width comes from decoding the file separately, so the check does not depend on
    // a fixed number for the sample.
    EXPECT_EQ(a->imageFill()->imageReference()->image()->pixelWidth(),
              (*draw::Image::fromFile(SamplePNG))->pixelWidth());
    EXPECT_EQ(undo.undoActionName(), "Set Image");
}

TEST_F(ImagePaneTest, TheOpenPanelsLinkChoiceLinksTheFile) {
    auto a = textShape("", helvetica(12));
    ZDIImagePlacement* p = imagePane({a});
    std::string title;
    // Runs while addImageAction() is waiting for the panel and plays the user: it picks linking,
    // then returns the chosen path. It uses EXPECT with an explicit test for null because
    // GoogleTest's ASSERT macros return without a value, which a lambda returning a result cannot
    // do.
    kit::testing::setOpenPanelResponder([&](const kit::OpenPanel& panel) -> std::optional<std::vector<std::string>> {
        title = panel.title();
        auto* choice = dynamic_cast<ZDPlaceImageChoiceView*>(panel.accessoryView());
        EXPECT_NE(choice, nullptr);
        if (choice) {
            EXPECT_FALSE(choice->linksFile()) << "copying is the first choice";
            // The two buttons exclude each other, so clicking one has to turn the other off.
            choice->linkButton()->performClick();
            EXPECT_EQ(choice->copyButton()->state(), kit::ControlState::Off);
        }
        return std::vector<std::string>{SamplePNG};
    });
    step([&] { p->addImageAction(nullptr); });
    EXPECT_EQ(title, "Set Image");
    ASSERT_TRUE(a->imageFill());
    EXPECT_EQ(a->imageFill()->imageReference()->linkedPath(), SamplePNG);
    EXPECT_EQ(undo.undoActionName(), "Set Image");
    EXPECT_TRUE(p->linksChosenFile) << "the next panel offers the same choice";
}

TEST_F(ImagePaneTest, CancellingTheOpenPanelChangesNothing) {
    auto a = textShape("", helvetica(12));
    ZDIImagePlacement* p = imagePane({a});
    // An empty optional means the panel was cancelled; a chosen file comes back as a vector inside
    // the optional.
    kit::testing::setOpenPanelResponder([](const kit::OpenPanel&) { return std::optional<std::vector<std::string>>(); });
    step([&] { p->addImageAction(nullptr); });
    EXPECT_EQ(a->imageFill(), nullptr);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ImagePaneTest, OpacityStepsAndTypedPercentStayWithinZeroToOne) {
    // A button moves the opacity by about 0.1 and the result is clamped: 0.95 up would be 1.05 and
    // becomes 1, 0.05 down would be -0.05 and becomes 0. The third case stays in range and shows
    // the float factor: 0.5 ends at about 0.6000000047. The pointer to member lets one table name
    // a button on a pane that is built anew for each case.
    struct Case {
        double start;
        kit::Button* ZDIImagePlacement::*button;
        double expected;
    } cases[] = {{0.95, &ZDIImagePlacement::opaqueButton, 1.0},
                 {0.05, &ZDIImagePlacement::transparentButton, 0.0},
                 {0.5, &ZDIImagePlacement::opaqueButton, 0.5 + 100 * double(0.001f)}};
    for (const Case& c : cases) {
        auto a = imageShape(c.start);
        ZDIImagePlacement* p = imagePane({a});
        step([&] { p->imageOpacityAction(p->*c.button); });
        EXPECT_DOUBLE_EQ(a->imageFill()->imageOpacity(), c.expected) << c.start;
        EXPECT_EQ(undo.undoActionName(), "Opacity");
    }
    auto a = imageShape();
    ZDIImagePlacement* p = imagePane({a});
    // The typed percentage is multiplied by 0.01f widened to double, which gives about
    // 0.4999999888. The check is exact, so computing with a double 0.01 would fail it.
    p->opacityTextField->setStringValue("50");
    step([&] { p->imageOpacityAction(p->opacityTextField); });
    EXPECT_EQ(a->imageFill()->imageOpacity(), 50 * double(0.01f)) << "the single-precision factor, widened";
}

TEST_F(ImagePaneTest, AMixedScaleFieldKeepsEachGraphicsOwnValue) {
    auto a = imageShape(), b = imageShape();
    // The widths agree and the heights do not, so only the height field has to show the mixed
    // mark.
    a->setComputedScale(0.5, 2, nullptr);
    b->setComputedScale(0.5, 3, nullptr);
    ZDIImagePlacement* p = imagePane({a, b});
    EXPECT_EQ(p->heightScaleField->stringValue(), "--");
    // Sends the action with the mixed mark still in the field. That text is not a number to apply,
    // so heights 2 and 3 must both survive, even though the sizing changes.
    step([&] { p->imageScaleAction(p->heightScaleField); });
    EXPECT_EQ(undo.undoActionName(), "Scale");
    EXPECT_EQ(a->imageFill()->computedScalePair().height, 2);
    EXPECT_EQ(b->imageFill()->computedScalePair().height, 3);
    EXPECT_EQ(a->imageFill()->imageSizing(), ImageFill::Natural) << "a typed scale draws at the natural size";
    // A real number in the width field goes to both graphics, as about 0.25, while each keeps its
    // own height.
    p->widthScaleField->setStringValue("25");
    step([&] { p->imageScaleAction(p->widthScaleField); });
    EXPECT_DOUBLE_EQ(b->imageFill()->computedScalePair().width, 25 * double(0.01f));
    EXPECT_EQ(b->imageFill()->computedScalePair().height, 3);
}

TEST_F(ImagePaneTest, SizingSegmentsAndStretchKeepTiles) {
    auto a = imageShape(), tiled = imageShape();
    tiled->setImageSizing(ImageFill::Tile, nullptr);
    ZDIImagePlacement* p = imagePane({a, tiled});
    // Stretching to fit skips graphics that tile.
    step([&] { p->stretchToFit(nullptr); });
    EXPECT_EQ(tiled->imageFill()->imageSizing(), ImageFill::Tile);
    // Choosing a segment is an explicit choice of sizing, so unlike stretchToFit() it also
    // replaces the tiling.
    p->imageSizingMatrix->setSelectedSegment(ZDIImagePlacement::NaturalSegment);
    step([&] { p->imageSizingMatrixAction(p->imageSizingMatrix); });
    EXPECT_EQ(undo.undoActionName(), "Image Drawing Change");
    EXPECT_EQ(a->imageFill()->imageSizing(), ImageFill::Natural);
    EXPECT_EQ(tiled->imageFill()->imageSizing(), ImageFill::Natural);
}

TEST_F(ImagePaneTest, RemovingTheImageDropsAnUnusedOneAndUndoBringsItBack) {
    auto a = imageShape();
    // Kept so the test can show that undo puts back this same reference and not a new one made
    // from the same picture.
    const auto ref = a->imageFill()->imageReference();
    ZDIImagePlacement* p = imagePane({a});
    step([&] { p->removeImageAction(p->removeImageButton); });
    EXPECT_EQ(undo.undoActionName(), "Clear Image");
    EXPECT_EQ(a->imageFill(), nullptr);
    EXPECT_TRUE(portfolio->imageReferences().empty());
    undo.undo();
    ASSERT_TRUE(a->imageFill());
    EXPECT_EQ(a->imageFill()->imageReference(), ref);
    EXPECT_EQ(portfolio->imageReferences().size(), 1u);
}

TEST_F(ImagePaneTest, TheCanvasImagePaneShowsTheBackgroundGraphic) {
    auto background = std::make_shared<ShapedGraphic>();
    background->setIsCanvasBackgroundGraphic(true);
    auto shape = imageShape();
    // The pane is created by class name and returned as its base type, so the cast below checks
    // which class was built. The selection holds an ordinary shape first, which this pane must
    // leave out in favour of the background.
    auto* p = pane<ZDIImagePlacement>("ZDICanvasImage", "CanvasImageInspector", {shape, background});
    ASSERT_NE(dynamic_cast<ZDICanvasImage*>(p), nullptr);
    EXPECT_EQ(p->inspectorType(), ZDDisclosableInspector::CanvasPane);
    EXPECT_EQ(p->inspectedGraphics(), (Graphics{background}));
    EXPECT_EQ(p->nibName(), "ImagePlacement-6");
}

}  // namespace

namespace {

TEST_F(ImagePaneTest, ANewCanvasTakesAnImageWithTheBackgroundItGetsInOneStep) {
    // Only the first way opens a panel and uses this answer; the drop brings its own path.
    kit::testing::setOpenPanelResponder(
        [](const kit::OpenPanel&) { return std::optional<std::vector<std::string>>(std::vector<std::string>{SamplePNG}); });
    const struct {
        const char* how;
        std::function<void(ZDIImagePlacement&)> place;
    } ways[] = {{"Choose…", [](ZDIImagePlacement& p) { p.addImageAction(p.setImageButton); }},
                {"a drop", [](ZDIImagePlacement& p) { EXPECT_TRUE(dropFile(*p.offsetImageView, SamplePNG)); }}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The second way relies on the first having been undone completely, background included.
        ASSERT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
        // Nothing is selected and no background exists, yet the controls that bring in an image
        // must be on. The plain placement pane turns them off for an empty selection.
        auto* p = pane<ZDIImagePlacement>("ZDICanvasImage", "CanvasImageInspector", {});
        EXPECT_FALSE(p->skipIfNotEnabled()) << "a new canvas offers its image";
        EXPECT_TRUE(p->setImageButton->isEnabled());
        EXPECT_TRUE(p->imageButton->isEnabled());
        EXPECT_TRUE(p->offsetImageView->isEnabled()) << "an image can be dropped";
        EXPECT_TRUE(p->validateUserInterfaceItem(kit::MenuItem("Choose…", kit::Selector("addImageAction:"))));
        EXPECT_FALSE(p->removeImageButton->isEnabled());
        EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "showing the pane writes nothing";

        step([&] { way.place(*p); });
        // The background is created by the placing itself, so it can be fetched only after the
        // step. It has to be marked as a background and cover the canvas's finite rectangle.
        const auto bg = canvas->canvasBackgroundGraphic();
        ASSERT_NE(bg, nullptr);
        EXPECT_TRUE(bg->isCanvasBackgroundGraphic());
        EXPECT_EQ(bg->bounds(), canvas->finiteCanvasRect());
        ASSERT_TRUE(bg->imageFill() && bg->imageFill()->imageReference());
        EXPECT_EQ(undo.undoActionName(), "Set Image");
        EXPECT_EQ(p->inspectedGraphics(), (Graphics{bg})) << "the pane inspects the new background";
        EXPECT_TRUE(p->removeImageButton->isEnabled());
        EXPECT_EQ(p->imageSizeLabel->stringValue(), ZDIImagePlacement::imageSizeText(bg->imageFill()->imageReference()->image().get()));

        // The placement controls work on it, each its own step.
        ASSERT_TRUE(p->imageSizingMatrix->isEnabled());
        p->imageSizingMatrix->setSelectedSegment(ZDIImagePlacement::TileSegment);
        step([&] { p->imageSizingMatrixAction(p->imageSizingMatrix); });
        EXPECT_EQ(bg->imageFill()->imageSizing(), ImageFill::Tile);
        step([&] { p->imageOpacityAction(p->transparentButton); });
        EXPECT_LT(bg->imageFill()->imageOpacity(), 1);

        // Three steps are on the stack: the image, the sizing and the opacity. They come off in
        // reverse, so these two calls restore the opacity and then Stretch, with the background
        // still in place.
        undo.undo();
        undo.undo();
        EXPECT_EQ(bg->imageFill()->imageSizing(), ImageFill::Stretch);
        EXPECT_EQ(canvas->canvasBackgroundGraphic(), bg);
        undo.undo();
        EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "one step takes the image and the background away";
        EXPECT_TRUE(portfolio->imageReferences().empty());
        EXPECT_FALSE(undo.canUndo());
        // Nothing is left to undo here, but the three undone steps can still be redone; clearing
        // them gives the next way a fresh stack.
        undo.removeAllActions();
    }
}

TEST_F(ImagePaneTest, ANewCanvasKeepsNoBackgroundWhenNoImageIsSet) {
    auto* p = pane<ZDIImagePlacement>("ZDICanvasImage", "CanvasImageInspector", {});
    kit::testing::setOpenPanelResponder([](const kit::OpenPanel&) { return std::optional<std::vector<std::string>>(); });
    step([&] { p->addImageAction(p->setImageButton); });
    std::vector<std::string> alerts;
    // Installed after the cancelled attempt, so the single alert counted below comes from the
    // unreadable file.
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.push_back(a.messageText());
        return long(kit::AlertFirstButtonReturn);
    });
    step([&] { EXPECT_FALSE(p->placeImageFile("/nonexistent/picture.png", false)); });
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "cancelled or unreadable: no background either";
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ImagePaneTest, AReadOnlyCanvasWithoutABackgroundOffersNoImage) {
    // Set before the pane is built, so the enabling seen below already reflects the read-only
    // document.
    portfolio->setReadOnly(true);
    auto* p = pane<ZDIImagePlacement>("ZDICanvasImage", "CanvasImageInspector", {});
    EXPECT_TRUE(p->skipIfNotEnabled());
    EXPECT_FALSE(p->setImageButton->isEnabled());
    EXPECT_FALSE(p->offsetImageView->isEnabled());
    EXPECT_FALSE(p->validateUserInterfaceItem(kit::MenuItem("Choose…", kit::Selector("addImageAction:"))));
    // Calls the method directly, past the disabled controls: the refusal must hold in the method
    // too, and no background may be created on the way.
    step([&] { EXPECT_FALSE(p->placeImageFile(SamplePNG, false)); });
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ImagePaneTest, ALinkedImageIsCopiedIntoTheDocumentAsOneStep) {
    auto a = textShape("", helvetica(12));
    ZDIImagePlacement* p = imagePane({a});
    // The items stand in for the pane's menu; validation is tested with the selector each one
    // carries. Showing and embedding need a linked image, removing needs any image.
    kit::MenuItem reveal("Show", kit::Selector("aliasReveal:")), embed("Embed", kit::Selector("aliasEmbed:")),
        remove("Remove", kit::Selector("removeImageAction:"));
    EXPECT_FALSE(p->validateUserInterfaceItem(reveal)) << "no linked image";
    EXPECT_FALSE(p->validateUserInterfaceItem(remove)) << "no image";
    step([&] { ASSERT_TRUE(p->placeImageFile(SamplePNG, true)); });
    // Held so that the undo below can be checked against this very reference.
    const auto linked = a->imageFill()->imageReference();
    EXPECT_TRUE(p->validateUserInterfaceItem(reveal));
    EXPECT_TRUE(p->validateUserInterfaceItem(embed));
    EXPECT_TRUE(p->validateUserInterfaceItem(remove));
    // Embedding swaps the linked reference for one with no linked path. The link then has no user
    // left, so the document still lists one image, and there is nothing more to embed.
    step([&] { p->aliasEmbed(nullptr); });
    EXPECT_EQ(undo.undoActionName(), "Image Embed");
    ASSERT_TRUE(a->imageFill());
    EXPECT_TRUE(a->imageFill()->imageReference()->linkedPath().empty());
    EXPECT_EQ(portfolio->imageReferences().size(), 1u) << "the unused link is dropped";
    EXPECT_FALSE(p->validateUserInterfaceItem(embed));
    // Undo has to reverse both halves: the link returns to the shape and to the document, and the
    // embedded copy leaves the list, so the count stays at 1.
    undo.undo();
    ASSERT_TRUE(a->imageFill());
    EXPECT_EQ(a->imageFill()->imageReference(), linked);
    ASSERT_EQ(portfolio->imageReferences().size(), 1u);
    EXPECT_EQ(portfolio->imageReferences().front(), linked);
}

}  // namespace

namespace {

// Adds nothing to its base; GoogleTest names a suite after its fixture class, so the test below
// runs and can be filtered under its own suite name.
class ImagePaneFirstImageTest : public ImagePaneTest {};

TEST_F(ImagePaneFirstImageTest, AGraphicWithoutAnImageLeavesTheFirstImageShownAndUnmixed) {
    // The shape without an image comes first; the image's own values show.
    auto plain = textShape("", helvetica(12));
    // Opacity 0.5 and tiling differ from what a newly set image has, so the values shown must have
    // been read from this shape.
    auto tiled = imageShape(0.5);
    tiled->setImageSizing(ImageFill::Tile, nullptr);
    // A shape without an image has no sizing or opacity to compare, so it must not make the values
    // mixed or count as a second image, which would blank the labels.
    ZDIImagePlacement* p = imagePane({plain, tiled});
    EXPECT_EQ(p->imageSizingMatrix->selectedSegment(), ZDIImagePlacement::TileSegment);
    EXPECT_EQ(p->opacityTextField->stringValue(), "50");
    EXPECT_EQ(p->imageSizeLabel->stringValue(), "40 x 30 px");
}

}  // namespace
