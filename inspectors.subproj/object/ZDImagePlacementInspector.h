#pragma once
// ZDIImagePlacement: the pane of the image drawn inside the selected shapes:
// how it is sized (natural size at a scale, stretched, tiled), its scale,
// offset and opacity, crop editing on the canvas, and the image itself (from
// a file, copied into the document or linked to the file, or dropped on the
// offset view; removed). For a single image it shows the file type, pixel
// size, the shape's size, resolution and file size. Its body is the nib
// "ImagePlacement-6"; the open panel's accessory is the nib "PlaceImage"
// (the copy-or-link choice). ZDICanvasImage is the same pane for the canvas
// background graphic (a canvas pane).

#include <memory>
#include <string>

#include "draw/Image.h"
#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/controls/ZDOffsetImageView.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "foundation/ObserverToken.h"
#include "kit/Responder.h"

class ImageReference;
class ZDModel;
class ZDTextField;
namespace kit {
class Button;
class PopUpButton;
class SegmentedControl;
class Slider;
class TextField;
}  // namespace kit

// What the image pane sends up to the document as
// "editLinkBackForImageReference:": the document that holds the canvas opens
// the image in the application that made it, and says whether it started.
class ZDLinkBackRequest : public kit::Object {
public:
    ZDModel* canvas = nullptr;
    std::shared_ptr<ImageReference> reference;
    bool started = false;
};

class ZDIImagePlacement : public ZDDisclosableInspector, public kit::Responder, public ZDOffsetImageViewTarget {
public:
    explicit ZDIImagePlacement(const fnd::Value& dictionary);
    ~ZDIImagePlacement() override;

    std::string displayName() const override;
    std::string nibName() const override { return "ImagePlacement-6"; }
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }
    void awakeFromNib();
    void update() override;
    const kit::ActionTable& actionTable() const override;
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    // The live-link item takes the title of what it would edit.
    bool validateMenuItem(kit::MenuItem& item) override;

    // Segments of the sizing control.
    enum Segment : int { NaturalSegment = 0, StretchSegment = 1, TileSegment = 2 };
    // The single-precision step and tolerance, widened.
    static constexpr double Tolerance = double(0.001f);
    static constexpr double PercentFactor = double(0.01f);

    // ---- outlets
    // The image menu: choose, remove, reveal the linked file, embed it.
    kit::PopUpButton* imageButton = nullptr;
    kit::Button* setImageButton = nullptr;
    ZDOffsetImageView* offsetImageView = nullptr;
    kit::SegmentedControl* imageSizingMatrix = nullptr;
    ZDTextField* opacityTextField = nullptr;
    kit::Slider* imageOpacitySlider = nullptr;
    kit::Button* transparentButton = nullptr;
    kit::Button* opaqueButton = nullptr;
    kit::Button* croppingButton = nullptr;
    ZDTextField* widthScaleField = nullptr;
    ZDTextField* heightScaleField = nullptr;
    kit::Button* removeImageButton = nullptr;
    kit::TextField* fileTypeLabel = nullptr;
    kit::TextField* imageSizeLabel = nullptr;
    kit::TextField* visibleSizeLabel = nullptr;
    kit::TextField* resolutionLabel = nullptr;
    kit::TextField* fileSizeLabel = nullptr;
    kit::TextField* colorSpaceLabel = nullptr;
    // From "PlaceImage": the copy or link choice the open panel shows, kept
    // between panels.
    bool linksChosenFile = false;

    // ---- actions
    void imageSizingMatrixAction(kit::Object* sender);
    void imageOpacityAction(kit::Object* sender);
    void imageScaleAction(kit::Object* sender);
    void setImageOffset(draw::Point offset, kit::Control* control) override;
    void stretchToFit(kit::Object* sender);
    void removeImageAction(kit::Object* sender);
    void imageWellAction(kit::Object* sender);
    void addImageAction(kit::Object* sender);
    // The linked files shown in the file manager.
    void aliasReveal(kit::Object* sender);
    // Linked images copied into the document ("Image Embed").
    void aliasEmbed(kit::Object* sender);
    // Asks the document to edit each editable graphic's image that carries
    // live-link data in its source application (the last graphic first).
    void editLinkBack(kit::Object* sender);
    void editCropping(kit::Object* sender);
    void endCropEditing(kit::Object* sender);

    // Gives the image to every editable graphic of the group's document as
    // one step "Set Image"; false (nothing changed) without a document, an
    // image or an editable graphic.
    bool setImageFromFile(const draw::Image::Ptr& image, const std::string& path, bool link);
    // Reads an image file and sets it; an unreadable file gives an alert and changes nothing.
    bool placeImageFile(const std::string& path, bool link);

    // The label texts of one image (exposed for tests).
    static std::string imageSizeText(const draw::Image* image);
    static std::string resolutionText(const draw::Image* image, draw::Size pointSize);
    // The localized name of the colour model the image's source stored
    // ("RGB", "Gray", "CMYK"); empty for a PDF page, an image made from
    // pixels and no image.
    static std::string colorSpaceText(const draw::Image* image);

protected:
    // The graphics the pane shows, and those an image may be given to: the
    // inspected ones, and the editable ones among them.
    virtual std::vector<std::shared_ptr<Graphic>> shownGraphics() const { return inspectedGraphics(); }
    virtual std::vector<std::shared_ptr<Graphic>> workingGraphics() const { return editableGraphics(); }
    // Called before an image is set; answers whether the graphics to write
    // to changed (they are read again).
    virtual bool willSetImage() { return false; }

private:
    fnd::ObserverToken cropObserver_;
    // Lets a sheet that ends after the pane went away know it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The open panel's accessory, the layout "PlaceImage": two radio buttons,
// copy the image into the document (tag 0) or link to its file (tag 1).
class ZDPlaceImageChoiceView : public kit::View {
public:
    explicit ZDPlaceImageChoiceView(bool link);
    bool linksFile() const { return link_; }
    void setLinksFile(bool on);
    kit::Button* copyButton() const { return copy_; }
    kit::Button* linkButton() const { return linkButton_; }
    const kit::ActionTable& actionTable() const override;
    void choose(kit::Object* sender);

private:
    kit::Button* copy_ = nullptr;
    kit::Button* linkButton_ = nullptr;
    bool link_ = false;
};

// The image on the canvas background. A canvas without a background graphic
// shows the one it would get; setting an image gives the canvas that graphic
// in the same undo step.
class ZDICanvasImage final : public ZDIImagePlacement {
public:
    explicit ZDICanvasImage(const fnd::Value& dictionary) : ZDIImagePlacement(dictionary) { setInspectorType(CanvasPane); }
    void update() override;
    bool skipIfNotEnabled() const override;

protected:
    std::vector<std::shared_ptr<Graphic>> shownGraphics() const override;
    std::vector<std::shared_ptr<Graphic>> workingGraphics() const override;
    bool willSetImage() override { return standIns_.adopt(*this); }

private:
    ZDCanvasBackgroundStandIns standIns_;
};

// Registers the nib "ImagePlacement-6".
void registerImagePlacementNibs();
