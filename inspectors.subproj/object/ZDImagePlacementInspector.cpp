/*
 * Shows how the images of the selected graphics are placed and lets the user change it, for
 * ordinary graphics and, in a second pane, for canvas backgrounds that may not exist yet. The
 * pane's update reads shownGraphics into the controls, while adding an image goes through
 * workingGraphics, so the background pane needs to override little more than those two lists.
 * Every way of setting an image ends in setImageFromFile, which puts the image in the document's
 * portfolio, points the graphics at it and drops replaced images that are no longer used. Cropping
 * is handed to the canvas view, and a notification brings the pane up to date afterwards. A small
 * radio-button view at the end supplies the copy-or-link choice for the open panel.
 */
#include "inspectors.subproj/object/ZDImagePlacementInspector.h"

#include <cmath>
#include <cstdio>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/LiveLink.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/PopUpButton.h"
#include "kit/Workspace.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace {

SolidGraphic* solidOf(const std::shared_ptr<Graphic>& g) { return dynamic_cast<SolidGraphic*>(g.get()); }

// Accepts null because a pane may be built without some of its controls; callers can pass any
// outlet unchecked.
void enable(kit::Control* c, bool on) {
    if (c) c->setEnabled(on);
}

// The format must take exactly two doubles. Whole numbers go through formatLong instead, since a
// variadic call does not convert its arguments to fit the format. Text over 63 characters is cut,
// not overrun.
std::string format(const char* fmt, double a, double b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

std::string formatLong(const char* fmt, long a, long b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Uses decimal units: 999 gives "999 bytes", 12000 gives "12 KB" and 2500000 gives "2.5 MB". Zero
// has its own text, which update also shows when the reference holds no original data.
std::string byteCount(std::size_t bytes) {
    if (bytes == 0) return "Zero KB";
    char buf[32];
    if (bytes < 1000) std::snprintf(buf, sizeof buf, "%zu bytes", bytes);
    else if (bytes < 1000 * 1000) std::snprintf(buf, sizeof buf, "%.0f KB", double(bytes) / 1000.0);
    else std::snprintf(buf, sizeof buf, "%.1f MB", double(bytes) / 1.0e6);
    return buf;
}

// Turns "jpg" into "JPEG image" and "png" into "PNG image". An empty extension gives an empty
// string, so the label stays blank. The cast to unsigned char matters because toupper is undefined
// for negative char values.
std::string fileTypeDescription(const std::string& extension) {
    std::string e;
    for (char c : extension) e += char(std::toupper(static_cast<unsigned char>(c)));
    if (e.empty()) return {};
    if (e == "JPG") e = "JPEG";
    if (e == "TIF") e = "TIFF";
    return e + " image";
}

// Gives the canvas view only when the window is showing the same portfolio as the inspected
// document. Otherwise crop commands could reach a view that displays something else. Callers must
// expect null.
GraphicView* canvasViewOf(const ZDContainingInspector* group) {
    GraphDocument* doc = group ? group->graphDocument() : nullptr;
    ZDDocumentWindow* window = group ? group->documentWindow() : nullptr;
    if (!doc || !window || window->portfolio() != doc->portfolio().get()) return nullptr;
    return window->graphicView();
}

// The model's sizing code for a segment, and the segment of a code.
int sizingForSegment(int segment) {
    // Any segment other than the natural and tile ones falls through to stretch, including -1, so
    // callers must filter out "no selection" first, as imageSizingMatrixAction does.
    return segment == ZDIImagePlacement::NaturalSegment ? ImageFill::Natural
           : segment == ZDIImagePlacement::TileSegment  ? ImageFill::Tile
                                                        : ImageFill::Stretch;
}
int segmentForSizing(int sizing) {
    return sizing == ImageFill::Natural ? ZDIImagePlacement::NaturalSegment
           : sizing == ImageFill::Tile  ? ZDIImagePlacement::TileSegment
                                        : ZDIImagePlacement::StretchSegment;
}

}  // namespace

ZDIImagePlacement::ZDIImagePlacement(const fnd::Value& dictionary) : ZDDisclosableInspector(dictionary) {
    setInspectorType(GraphicPane);
    setGraphicInspectorFilter(ShapedGraphicsWithoutArtboards);
}

// Takes the pane's title from the "label" entry of its dictionary. A missing, non-string or empty
// label falls back to "Image"; either way the text is localized.
std::string ZDIImagePlacement::displayName() const {
    const fnd::Value& label = dictionary()["label"];
    return fnd::localizedString(label.isString() && !label.stringValue().empty() ? label.stringValue() : std::string("Image"));
}

ZDIImagePlacement::~ZDIImagePlacement() {
    // awakeFromNib gave the image view a plain pointer to this pane. It has to be cleared here, or
    // the view could call a destroyed object.
    if (offsetImageView) offsetImageView->setOffsetTarget(nullptr);
}

const kit::ActionTable& ZDIImagePlacement::actionTable() const {
    // Built once, on first use, and chained to the responder's own table. The names are matched as
    // text elsewhere: update swaps the crop button between "editCropping:" and "endCropEditing:",
    // and the validation methods compare the same strings, so a renamed entry must be changed
    // there too.
    static const kit::ActionTable table = kit::ActionTable::of<ZDIImagePlacement>(
        kit::Responder::actionTable(), {{"imageSizingMatrixAction:", &ZDIImagePlacement::imageSizingMatrixAction},
                                        {"imageOpacityAction:", &ZDIImagePlacement::imageOpacityAction},
                                        {"imageScaleAction:", &ZDIImagePlacement::imageScaleAction},
                                        {"stretchToFit:", &ZDIImagePlacement::stretchToFit},
                                        {"removeImageAction:", &ZDIImagePlacement::removeImageAction},
                                        {"imageWellAction:", &ZDIImagePlacement::imageWellAction},
                                        {"addImageAction:", &ZDIImagePlacement::addImageAction},
                                        {"aliasReveal:", &ZDIImagePlacement::aliasReveal},
                                        {"aliasEmbed:", &ZDIImagePlacement::aliasEmbed},
                                        {"editLinkBack:", &ZDIImagePlacement::editLinkBack},
                                        {"editCropping:", &ZDIImagePlacement::editCropping},
                                        {"endCropEditing:", &ZDIImagePlacement::endCropEditing}});
    return table;
}

// Adding an image needs something in workingGraphics, so a canvas without a background counts. The
// link commands need at least one editable graphic with a linked file, and removal at least one
// filled image; their actions pass over the graphics that do not qualify. An unlisted action is
// reported as disabled.
bool ZDIImagePlacement::validateUserInterfaceItem(const kit::UserInterfaceItem& item) {
    const std::string a = item.action().name();
    if (a == "addImageAction:") return !workingGraphics().empty();
    const auto graphics = editableGraphics();
    if (a == "aliasReveal:" || a == "aliasEmbed:") {
        for (const auto& g : graphics)
            if (auto f = g->imageFill(); f && f->imageReference() && !f->imageReference()->linkedPath().empty()) return true;
        return false;
    }
    if (a == "removeImageAction:") {
        for (const auto& g : graphics)
            if (auto f = g->imageFill(); f && !f->isEmpty()) return true;
        return false;
    }
    return false;
}

bool ZDIImagePlacement::validateMenuItem(kit::MenuItem& item) {
    // Every item except the link-back one is decided by the general rule above. Only that item
    // also needs its title rewritten.
    if (item.action() != kit::Selector("editLinkBack:")) return validateUserInterfaceItem(item);
    // The last graphic first; two are enough to know the title.
    const auto graphics = editableGraphics();
    const Graphic* only = nullptr;
    int found = 0;
    for (auto it = graphics.rbegin(); it != graphics.rend() && found < 2; ++it)
        if (GraphicView::hasLinkBack(**it)) {
            only = it->get();
            ++found;
        }
    std::string title;
    // The title depends on whether there are none, one or several candidates. In the single case,
    // reading the reference without null checks relies on hasLinkBack having accepted that
    // graphic.
    if (found == 0) title = kit::LiveLinkService::editNoneMenuTitle();
    else if (found >= 2) title = kit::LiveLinkService::editMultipleMenuTitle();
    else title = kit::LiveLinkService::editMenuTitle(only->imageFill()->imageReference()->linkBackProperties());
    if (item.title() != title) item.setTitle(title);
    return found > 0;
}

void ZDIImagePlacement::editLinkBack(kit::Object*) {
    const auto graphics = editableGraphics();
    ZDContainingInspector* group = containingInspector();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (!GraphicView::hasLinkBack(**it)) continue;
        // One request is sent per graphic, and it lives on the stack of this pass. The receiver
        // gets its address, so it must copy whatever it wants to keep before returning.
        ZDLinkBackRequest request;
        request.canvas = (*it)->model();
        request.reference = (*it)->imageFill()->imageReference();
        // The document answers; without one the responder chain may.
        kit::Document* document = group ? group->graphDocument() : nullptr;
        kit::Application::shared().sendAction("editLinkBackForImageReference:", document, &request);
    }
}

void ZDIImagePlacement::awakeFromNib() {
    if (offsetImageView) offsetImageView->setOffsetTarget(this);
    // The limits are in percent, as the fields show them: opacity from 0 to 100, and scale from 1
    // up to 100000. The model stores fractions, so the actions multiply what they read by
    // PercentFactor.
    if (opacityTextField) opacityTextField->setMinimumValue(0), opacityTextField->setMaximumValue(100);
    for (ZDTextField* f : {widthScaleField, heightScaleField})
        if (f) f->setMinimumValue(1), f->setMaximumValue(100000);
    // Cropping can start or end from the canvas without this pane being asked. The observer
    // refreshes the crop button's state then.
    cropObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        CropEditingStateChangedNotification, nullptr, [this](const fnd::Notification&) { runUpdate(); });
}

std::string ZDIImagePlacement::imageSizeText(const draw::Image* image) {
    const long pw = image ? image->pixelWidth() : 0, ph = image ? image->pixelHeight() : 0;
    // A bitmap reports its real pixels. Vector images, and bitmaps with a zero pixel dimension,
    // report their nominal size instead. A null image still yields text, made from a default size.
    if (image && image->isBitmap() && pw && ph) return formatLong("%ld x %ld px", pw, ph);
    const draw::Size s = image ? image->size() : draw::Size{};
    return format("%.0f x %.0f px", s.width, s.height);
}

std::string ZDIImagePlacement::resolutionText(const draw::Image* image, draw::Size size) {
    // The negated comparisons reject NaN as well as zero and negative sizes, which keeps the
    // divisions below from producing a value that cannot be converted to long.
    if (!image || image->isVector() || !(size.width > 0) || !(size.height > 0)) return {};
    // Sizes are in points of 1/72 inch, so 600 pixels over 144 points give 600 * 72 / 144 = 300
    // DPI. The conversion drops the fraction: 100 pixels over 33 points give 218, not 218.18.
    // Equal axes print one number, unequal ones print both.
    const long dx = long(image->pixelWidth() * 72.0 / size.width), dy = long(image->pixelHeight() * 72.0 / size.height);
    if (dx == 0 && dy == 0) return {};
    char buf[64];
    if (dx == dy) std::snprintf(buf, sizeof buf, "%ld DPI", dx);
    else std::snprintf(buf, sizeof buf, "%ld x %ld DPI", dx, dy);
    return buf;
}

std::string ZDIImagePlacement::colorSpaceText(const draw::Image* image) {
    const std::string_view name = image ? draw::imageColorModelName(image->colorModel()) : std::string_view();
    if (name.empty()) return {};
    return fnd::localizedString(name);
}

// Fills all controls from shownGraphics. It first reads the keyed values, then walks the fills for
// scales and sizes, and finally sets the controls. Of the counters, n is the number of graphics
// shown and k the number whose fill is not empty; k decides between the empty state, the details
// of one image and blank details for several.
void ZDIImagePlacement::update() {
    const auto inspected = shownGraphics();
    const auto editable = workingGraphics();
    const std::size_t n = inspected.size();
    std::size_t k = 0;
    int s1 = ImageFill::Stretch;
    draw::Size scale1{1, 1}, shape1, visible1;
    draw::Point offset1;
    double opacity1 = 1;
    std::shared_ptr<ImageReference> ref1;
    bool mixedSizing = false, mixedX = false, mixedY = false, mixedOffset = false, differentSizes = false;
    // A NaN on either side counts as different, so an undefined scale is shown as mixed and not as
    // a number.
    auto differs = [](double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; };
    // Sizing, offset and opacity by key: the first image's, and whether they differ.
    {
        // The results come back by position: values[0] is the sizing, values[1] the offset and
        // values[2] the opacity. Changing the order of the keys means changing these indexes.
        const std::vector<ZDPropertyValue> values = ZDStylePanes::readKeys(
            inspected, {ZDPropertyKey::ImageSizing, ZDPropertyKey::ImageOffset, ZDPropertyKey::ImageOpacity});
        const ZDPropertyValue &sizing = values[0], &offset = values[1];
        s1 = ZDStylePanes::firstInt(sizing, ImageFill::Stretch);
        mixedSizing = sizing.isMixed();
        offset1 = ZDStylePanes::firstPoint(offset);
        mixedOffset = offset.isMixed();
        opacity1 = ZDStylePanes::firstReal(values[2], 1);
    }
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
        const auto fill = inspected[i]->imageFill();
        const draw::Size shape = inspected[i]->geometricBounds().size;
        if (fill && !fill->isEmpty()) ++k;
        if (!fill) continue;
        const draw::Size sc = fill->computedScalePair();
        const draw::Size natural = fill->imageReference() ? fill->imageReference()->size() : draw::Size{};
        // The size at which the image is drawn: a 200 x 100 image at scale 0.5 x 0.5 gives 100 x
        // 50. It is compared with the other graphics' sizes to see whether one preview can stand
        // for all of them.
        const draw::Size visible{natural.width * sc.width, natural.height * sc.height};
        // The first graphic that shows an image gives the values shown.
        if (first) {
            scale1 = sc, ref1 = fill->imageReference(), shape1 = shape, visible1 = visible;
            first = false;
            // The first fill only sets the reference values; each later one is compared with them.
            // A mixed flag, once set, stays set for the rest of the loop.
            continue;
        }
        mixedX = mixedX || differs(sc.width, scale1.width);
        mixedY = mixedY || differs(sc.height, scale1.height);
        differentSizes = differentSizes || std::abs(shape.width - shape1.width) >= Tolerance ||
                         std::abs(shape.height - shape1.height) >= Tolerance ||
                         std::abs(visible.width - visible1.width) >= Tolerance ||
                         std::abs(visible.height - visible1.height) >= Tolerance;
    }
    kit::TextField* labels[] = {fileTypeLabel, imageSizeLabel, visibleSizeLabel, resolutionLabel, fileSizeLabel,
                                colorSpaceLabel};
    // These two follow the editable graphics and not the images found, because setting an image
    // must also work on graphics that have none yet.
    enable(setImageButton, !editable.empty());
    enable(imageButton, !editable.empty());
    if (n == 0 || k == 0) {
        if (offsetImageView) {
            offsetImageView->setImage(nullptr);
            // The image view stays enabled while graphics are shown, even without an image, so
            // that it can still take one. Offset and scale are switched off because there is
            // nothing to move.
            offsetImageView->setEnabled(n > 0);
            offsetImageView->setOffsetEnabled(false);
            offsetImageView->setScaleEnabled(false);
        }
        if (imageSizingMatrix) imageSizingMatrix->setSelectedSegment(-1), imageSizingMatrix->setEnabled(false);
        if (opacityTextField) opacityTextField->setStringValue(""), opacityTextField->setEnabled(false);
        for (kit::Control* c : std::initializer_list<kit::Control*>{imageOpacitySlider, opaqueButton, transparentButton,
                                                                     croppingButton, widthScaleField, heightScaleField,
                                                                     removeImageButton})
            enable(c, false);
        for (kit::TextField* l : labels)
            if (l) l->setStringValue(""), l->setEnabled(false);
        // The empty state is finished here. Everything below may assume at least one non-empty
        // image.
        return;
    }
    enable(removeImageButton, true);
    const draw::Image* image = ref1 && ref1->image() ? ref1->image().get() : nullptr;
    if (offsetImageView) {
        // The picture is shown for a single image only. With several, the view still edits their
        // offset but shows none of them as if it were the one.
        offsetImageView->setImage(k == 1 && ref1 ? ref1->image() : nullptr);
        offsetImageView->setEnabled(true);
        // When shapes or drawn sizes differ there is no common geometry to scale the preview by,
        // so zero sizes are passed in place of the first graphic's.
        if (differentSizes) offsetImageView->setImageSize({0, 0}, {0, 0});
        else offsetImageView->setImageSize(visible1, shape1);
        offsetImageView->setIsMultiple(mixedOffset);
        offsetImageView->setImageOffset(offset1);
        offsetImageView->setOffsetEnabled(true);
        offsetImageView->setScaleEnabled(!mixedSizing);
    }
    if (imageSizingMatrix) {
        imageSizingMatrix->setEnabled(true);
        imageSizingMatrix->setSelectedSegment(mixedSizing ? -1 : segmentForSizing(s1));
    }
    if (opacityTextField) {
        // Text being typed is left alone, since a refresh can arrive in the middle of an edit.
        // Otherwise the fraction becomes a percentage with one decimal: 0.3333 gives round(333.3)
        // / 10 = 33.3.
        if (!opacityTextField->hasUncommittedEdits()) opacityTextField->setDoubleValue(std::round(opacity1 * 1000) / 10);
        opacityTextField->setEnabled(true);
    }
    if (imageOpacitySlider) imageOpacitySlider->setEnabled(true), imageOpacitySlider->setDoubleValue(opacity1 * 100);
    enable(opaqueButton, true);
    enable(transparentButton, true);
    // Shows one axis of the scale. A mixed axis shows "--", otherwise a percentage with two
    // decimals: 0.33333 gives round(3333.3) / 100 = 33.33. An unfinished edit is kept, but the
    // field is enabled in any case.
    auto showScale = [](ZDTextField* f, bool mixed, double v) {
        if (!f) return;
        if (!f->hasUncommittedEdits()) {
            if (mixed) f->setStringValue("--");
            else f->setDoubleValue(std::round(v * 10000) / 100);
        }
        f->setEnabled(true);
    };
    showScale(widthScaleField, mixedX, scale1.width);
    showScale(heightScaleField, mixedY, scale1.height);
    if (croppingButton) {
        GraphicView* view = canvasViewOf(containingInspector());
        const bool cropping = view && view->directEditing().cropEditingGraphic();
        croppingButton->setAction(cropping ? "endCropEditing:" : "editCropping:");
        croppingButton->setState(cropping ? kit::ControlState::On : kit::ControlState::Off);
        // While cropping is under way the button stays enabled even if canEditCrop says no,
        // because it is then the way to end the cropping.
        croppingButton->setEnabled(cropping || (view && view->directEditing().canEditCrop()));
    }
    for (kit::TextField* l : labels)
        if (l) l->setEnabled(true), l->setStringValue("");
    // File details describe one particular image, so they are filled in for a single one. With
    // several, the labels keep the blank text set just above.
    if (k == 1) {
        if (fileTypeLabel) fileTypeLabel->setStringValue(fileTypeDescription(ref1 ? ref1->extension() : std::string()));
        if (imageSizeLabel) imageSizeLabel->setStringValue(imageSizeText(image));
        if (visibleSizeLabel) visibleSizeLabel->setStringValue(format("%.0f x %.0f px", shape1.width, shape1.height));
        if (resolutionLabel) resolutionLabel->setStringValue(resolutionText(image, ref1 ? ref1->size() : draw::Size{}));
        if (fileSizeLabel)
            fileSizeLabel->setStringValue(byteCount(ref1 && ref1->originalData() ? ref1->originalData()->size() : 0));
        if (colorSpaceLabel) colorSpaceLabel->setStringValue(colorSpaceText(image));
    }
}

void ZDIImagePlacement::imageSizingMatrixAction(kit::Object* sender) {
    auto* m = dynamic_cast<kit::SegmentedControl*>(sender);
    // A segment of -1 means that nothing is selected, as update leaves it for mixed sizing, and
    // must not be written to the model.
    if (!m || m->selectedSegment() < 0) return;
    const int segment = m->selectedSegment();
    // Crop editing is ended before the switch to stretch, so that the canvas is not left cropping
    // an image whose sizing changes under it. The other sizings leave the crop session running.
    if (segment == StretchSegment)
        if (GraphicView* v = canvasViewOf(containingInspector()); v && v->directEditing().cropEditingGraphic())
            v->endCropEditing(nullptr);
    ZDStylePanes::write(*this, {{ZDPropertyKey::ImageSizing, fnd::Value(sizingForSegment(segment))}},
                        undoString("Image Drawing Change"), m);
}

void ZDIImagePlacement::imageOpacityAction(kit::Object* sender) {
    auto* c = dynamic_cast<kit::Control*>(sender);
    if (!c) return;
    // A field that stands for several different values holds no number of its own. Writing it
    // would flatten all the images to one opacity, so nothing is done.
    if (auto* f = dynamic_cast<ZDTextField*>(sender); f && f->isInspectingMultipleValues()) return;
    // The two buttons change the opacity by a step, with the sign of their tag as direction. The
    // slider and the text field give an absolute percentage.
    const bool step = c == transparentButton || c == opaqueButton;
    const double typed = c->doubleValue() * PercentFactor;
    // A step moves each image's opacity from its own.
    ZDStylePanes::writeEach(
        *this, ZDPropertyKey::ImageOpacity,
        [&](const Graphic&, const ZDPropertyValue& current) {
            double v = typed;
            if (step) v = ZDStylePanes::firstReal(current) + (c->tag() > 0 ? 1 : -1) * 100 * Tolerance;
            // Steps would otherwise run past the ends: an image already at 1.0 stays at 1.0 when
            // made more opaque.
            return fnd::Value(std::clamp(v, 0.0, 1.0));
        },
        undoString("Opacity"), c);
    // Brings the other opacity control into line with the one just used.
    update();
}

void ZDIImagePlacement::imageScaleAction(kit::Object* sender) {
    auto* f = dynamic_cast<ZDTextField*>(sender);
    if (!f) return;
    const bool mixed = f->isInspectingMultipleValues();
    const double v = f->doubleValue() * PercentFactor;
    // Rejects zero, negative and NaN scales. A field showing mixed values passes, because its
    // number is not used below: each graphic then keeps its own scale and only takes on natural
    // sizing.
    if (!mixed && !(v > 0)) return;
    namespace K = ZDPropertyKey;
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        // A typed scale draws the image at its natural size times the scale.
        if (!setValueForKey(g, fnd::Value(int(ImageFill::Natural)), K::ImageSizing, g.undoManager())) return;
        // Read after the sizing has been set, so the axis that was not typed keeps the value the
        // graphic holds under natural sizing. If no scale can be read, both axes start at 1.
        draw::Size sc = ZDStylePanes::firstSize(valueForKey(g, K::ImageScale), {1, 1});
        if (!mixed && f == widthScaleField) sc.width = v;
        if (!mixed && f == heightScaleField) sc.height = v;
        setValueForKey(g, ZDPropertyValues::sizeValue(sc), K::ImageScale, g.undoManager());
    }, undoString("Scale"), f);
    update();
}

void ZDIImagePlacement::setImageOffset(draw::Point offset, kit::Control* control) {
    ZDStylePanes::write(*this, {{ZDPropertyKey::ImageOffset, ZDPropertyValues::pointValue(offset)}},
                        undoString("Image Offset"), control);
}

void ZDIImagePlacement::stretchToFit(kit::Object* sender) {
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        auto* s = dynamic_cast<SolidGraphic*>(&g);
        // Tiled images are left as they are; natural ones become stretched. Graphics that are not
        // solid or have no image fill are passed over.
        if (s && s->imageFill() && s->imageFill()->imageSizing() != ImageFill::Tile)
            s->setImageSizing(ImageFill::Stretch, g.undoManager());
    }, undoString("Stretch"), dynamic_cast<kit::Control*>(sender));
}

void ZDIImagePlacement::removeImageAction(kit::Object* sender) {
    ZDContainingInspector* group = containingInspector();
    ZDModel* model = group ? group->graphModel() : nullptr;
    ZDPortfolio* portfolio = model ? model->portfolio() : nullptr;
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        auto* s = dynamic_cast<SolidGraphic*>(&g);
        if (!s || !s->imageFill()) return;
        fnd::UndoManager* um = s->model() ? s->model()->undoManager() : g.undoManager();
        // Holds the old reference before the fill lets go of it, because it is still needed for
        // the clean-up below.
        const auto old = s->imageFill()->imageReference();
        s->setImageReference(nullptr, um);
        // Must come after the graphic has dropped the image, since a reference still in use is not
        // removed. Graphics in another portfolio are left out, as their images are not this
        // portfolio's to discard.
        if (portfolio && old && s->model() && s->model()->portfolio() == portfolio)
            portfolio->removeImageReferenceIfUnused(old, um);
    }, undoString("Clear Image"), dynamic_cast<kit::Control*>(sender));
}

// Gives the image to every writable graphic as one named change. It returns false, leaving the
// graphics' images alone, when there is no portfolio, no image, no suitable graphic, or when the
// portfolio does not take the image.
bool ZDIImagePlacement::setImageFromFile(const draw::Image::Ptr& image, const std::string& path, bool link) {
    ZDContainingInspector* group = containingInspector();
    GraphDocument* doc = group ? group->graphDocument() : nullptr;
    ZDModel* model = group ? group->graphModel() : nullptr;
    // The document's portfolio comes first; the model's own serves when the pane works without a
    // document.
    ZDPortfolio* portfolio = doc && doc->portfolio() ? doc->portfolio().get() : (model ? model->portfolio() : nullptr);
    if (!portfolio || !image) return false;
    auto writable = [&](std::vector<std::shared_ptr<Graphic>> graphics) {
        // Keeps solid graphics that belong to a model in this portfolio. The unchecked static_cast
        // further down depends on this filter.
        std::erase_if(graphics, [&](const std::shared_ptr<Graphic>& g) {
            return !solidOf(g) || !g->model() || g->model()->portfolio() != portfolio;
        });
        return graphics;
    };
    auto graphics = writable(editableGraphics());
    // Stand-ins for canvases without a background are on no canvas yet.
    const bool standIns = workingGraphics().size() > editableGraphics().size();
    if (graphics.empty() && !standIns) return false;
    // Those canvases get their backgrounds first, in the step of the image.
    const bool adopted = standIns && willSetImage();
    // The list is taken again because the newly made backgrounds are now among the editable
    // graphics and were not in the first list.
    if (adopted) graphics = writable(editableGraphics());
    // Checked before addImage, so that an image nobody would show does not enter the portfolio.
    if (graphics.empty()) return false;
    std::shared_ptr<ImageReference> reference = portfolio->addImage(image, path, link);
    if (!reference) return false;
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        auto* s = static_cast<SolidGraphic*>(&g);
        fnd::UndoManager* um = g.undoManager();
        const auto previous = s->imageFill() ? s->imageFill()->imageReference() : nullptr;
        // Undoing drops the new image from the document once nothing shows it.
        if (um) {
            // A weak reference, so that the undo stack does not keep the image alive by itself.
            // The step is registered before the graphic changes: undo runs in reverse order, so
            // the graphic gives up the new image first and only then is it tested for being
            // unused.
            std::weak_ptr<ImageReference> added = reference;
            auto* p = portfolio;
            um->registerUndo(p, [p, added, um] {
                if (auto r = added.lock()) p->removeImageReferenceIfUnused(r, um);
            });
        }
        s->setImageReference(reference, um);
        // If the portfolio hands back the reference the graphic already had, there is nothing to
        // clean up. When several graphics shared the old image, it can go only after the last of
        // them has changed.
        if (previous && previous != reference) portfolio->removeImageReferenceIfUnused(previous, um);
    }, graphics, undoString("Set Image"), nullptr);
    // The controls kept their state while the new backgrounds were taken in.
    if (adopted) runUpdate();
    return true;
}

bool ZDIImagePlacement::placeImageFile(const std::string& path, bool link) {
    auto image = draw::Image::fromFile(path);
    if (!image || !*image) {
        kit::Alert alert;
        alert.setMessageText(fnd::localizedString("The image could not be read."));
        // Keeps the part after the last slash: "/a/b.png" gives "b.png". Without a slash, npos + 1
        // wraps to 0 and the whole path is used.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        alert.setInformativeText("\u201c" + name + "\u201d " +
                                 fnd::localizedString("is not an image file this program can read."));
        alert.addButtonWithTitle(fnd::localizedString("OK"));
        alert.runModal();
        return false;
    }
    return setImageFromFile(*image, path, link);
}

void ZDIImagePlacement::imageWellAction(kit::Object*) {
    if (!offsetImageView) return;
    const std::string file = offsetImageView->imageFilename();
    const bool link = offsetImageView->shouldAliasImage();
    // A dropped file gives the image, copied or linked as the drop said.
    if (!file.empty()) {
        placeImageFile(file, link);
        return;
    }
    // Without a file name the image itself is stored, with an empty path and never as a link,
    // because there is no file to link to.
    if (auto img = offsetImageView->image()) setImageFromFile(std::const_pointer_cast<draw::Image>(img), file, false);
}

void ZDIImagePlacement::addImageAction(kit::Object*) {
    if (workingGraphics().empty()) return;
    auto panel = kit::OpenPanel::openPanel();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setTitle(fnd::localizedString("Set Image"));
    panel->setAllowedFileTypes({"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "pdf", "svg", "webp"});
    auto accessory = std::make_unique<ZDPlaceImageChoiceView>(linksChosenFile);
    // Taken before ownership moves to the panel. The pointer is good only as long as the panel
    // keeps its accessory view.
    ZDPlaceImageChoiceView* choice = accessory.get();
    panel->setAccessoryView(std::move(accessory));
    // A sheet returns at once and may finish after this pane is gone. The weak pointer lets the
    // handler notice that before it touches any member.
    std::weak_ptr<bool> alive = alive_;
    auto finish = [this, alive, panel, choice](kit::ModalResponse response) {
        if (alive.expired() || response != kit::ModalResponseOK || panel->URLs().empty()) return;
        // The choice is remembered for the next time the panel opens. Cancelling returns earlier
        // and leaves it unchanged.
        linksChosenFile = choice->linksFile();
        placeImageFile(panel->URLs().front(), linksChosenFile);
    };
    ZDContainingInspector* group = containingInspector();
    GraphDocument* doc = group ? group->graphDocument() : nullptr;
    kit::Window* sheetWindow = doc ? doc->windowForSheet() : nullptr;
    // With a window the handler runs later, when the sheet ends; without one the panel blocks and
    // the same handler is called directly with its response.
    if (sheetWindow) panel->beginSheetModalForWindow(sheetWindow, finish);
    else finish(panel->runModal());
}

void ZDIImagePlacement::aliasReveal(kit::Object*) {
    std::vector<std::string> paths;
    for (const auto& g : editableGraphics())
        if (auto f = g->imageFill(); f && f->imageReference() && !f->imageReference()->linkedPath().empty())
            paths.push_back(f->imageReference()->linkedPath());
    if (!paths.empty()) kit::Workspace::shared().activateFileViewerSelectingURLs(paths);
}

// Replaces each linked image with a copy stored in the document, reading the image already loaded
// and not the file again. The former path is still passed to addImage, but with linking off.
void ZDIImagePlacement::aliasEmbed(kit::Object* sender) {
    applyBlock([&](Graphic& g, std::size_t, bool&) {
        auto* s = dynamic_cast<SolidGraphic*>(&g);
        const auto fill = s ? s->imageFill() : nullptr;
        const auto linked = fill ? fill->imageReference() : nullptr;
        ZDPortfolio* portfolio = s && s->model() ? s->model()->portfolio() : nullptr;
        if (!linked || linked->linkedPath().empty() || !linked->image() || !portfolio) return;
        fnd::UndoManager* um = g.undoManager();
        auto embedded = portfolio->addImage(std::const_pointer_cast<draw::Image>(linked->image()), linked->linkedPath(), false);
        // If the portfolio returns the linked reference itself, nothing has changed, and going on
        // would register a needless undo step.
        if (!embedded || embedded == linked) return;
        if (um) {
            std::weak_ptr<ImageReference> added = embedded;
            um->registerUndo(portfolio, [portfolio, added, um] {
                if (auto r = added.lock()) portfolio->removeImageReferenceIfUnused(r, um);
            });
        }
        s->setImageFill(fill->fillWithImageReference(embedded), um);
        // Runs after the fill has been exchanged, so the linked reference disappears once its last
        // user has been embedded.
        portfolio->removeImageReferenceIfUnused(linked, um);
    }, undoString("Image Embed"), dynamic_cast<kit::Control*>(sender));
    update();
}

void ZDIImagePlacement::editCropping(kit::Object* sender) {
    // The pane does not refresh itself here; its button changes when the crop notification
    // arrives.
    if (GraphicView* v = canvasViewOf(containingInspector())) v->editCropping(sender);
}

void ZDIImagePlacement::endCropEditing(kit::Object* sender) {
    if (GraphicView* v = canvasViewOf(containingInspector())) v->endCropEditing(sender);
}

// ---- the canvas background's pane

void ZDICanvasImage::update() {
    // While the stand-ins become backgrounds, the pane keeps what it shows.
    if (standIns_.isAdopting()) return;
    standIns_.refresh(*this);
    ZDIImagePlacement::update();
}

bool ZDICanvasImage::skipIfNotEnabled() const {
    // The pane may be skipped only if the base rule says so and no canvas lacks a background. A
    // canvas without one still needs the pane, as this is where it can be given an image.
    return ZDIImagePlacement::skipIfNotEnabled() && ZDCanvasBackgroundStandIns::canvasesWithoutBackground(*this).empty();
}

std::vector<std::shared_ptr<Graphic>> ZDICanvasImage::shownGraphics() const {
    auto out = inspectedGraphics();
    for (auto& g : standIns_.graphics()) out.push_back(std::move(g));
    return out;
}

std::vector<std::shared_ptr<Graphic>> ZDICanvasImage::workingGraphics() const {
    auto out = editableGraphics();
    for (auto& g : standIns_.graphics()) out.push_back(std::move(g));
    return out;
}

// ---- the copy-or-link choice

ZDPlaceImageChoiceView::ZDPlaceImageChoiceView(bool link) : kit::View(draw::Rect{0, 0, 340, 52}) {
    auto copy = kit::Button::radioButton({10, 28, 320, 20}, fnd::localizedString("Copy the image into the document"));
    // The tag carries the answer: 0 for copy, 1 for link. choose reads it back, so both buttons
    // can share one action.
    copy->setTag(0);
    auto linkButton = kit::Button::radioButton({10, 4, 320, 20}, fnd::localizedString("Link to the image file"));
    linkButton->setTag(1);
    for (kit::Button* b : {copy.get(), linkButton.get()}) {
        b->setTarget(this);
        b->setAction(kit::Selector("choose:"));
    }
    copy_ = static_cast<kit::Button*>(addSubview(std::move(copy)));
    linkButton_ = static_cast<kit::Button*>(addSubview(std::move(linkButton)));
    // Has to follow the two addSubview calls, since it uses copy_ and linkButton_ without checking
    // them.
    setLinksFile(link);
}

const kit::ActionTable& ZDPlaceImageChoiceView::actionTable() const {
    static const kit::ActionTable table =
        kit::ActionTable::of<ZDPlaceImageChoiceView>(kit::View::actionTable(), {{"choose:", &ZDPlaceImageChoiceView::choose}});
    return table;
}

// Sets both buttons explicitly, so exactly one is on whether the change came from the constructor
// or from a click.
void ZDPlaceImageChoiceView::setLinksFile(bool on) {
    link_ = on;
    copy_->setState(on ? kit::ControlState::Off : kit::ControlState::On);
    linkButton_->setState(on ? kit::ControlState::On : kit::ControlState::Off);
}

void ZDPlaceImageChoiceView::choose(kit::Object* sender) {
    auto* b = dynamic_cast<kit::Button*>(sender);
    if (b) setLinksFile(b->tag() != 0);
}
