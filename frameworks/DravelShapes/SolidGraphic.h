#pragma once
// SolidGraphic: a graphic with an area: fill, shadow, image fill and text.
// Its outline is the box of its bounds (ShapedGraphic gives it a shape).

#include <memory>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ZDMagneticGraphic.h"

class ImageReference;

class SolidGraphic : public ZDMagneticGraphic {
public:
    SolidGraphic();
    ~SolidGraphic() override;

    const char* className() const override { return "SolidGraphic"; }
    bool isSolidGraphic() const override { return true; }

    std::shared_ptr<const FillStyleElement> fillStyle() const override { return fill_; }
    std::shared_ptr<const ShadowStyleElement> shadowStyle() const override { return shadow_; }
    std::shared_ptr<const ImageFill> imageFill() const override { return imageFill_; }
    std::shared_ptr<const FontStyleElement> fontStyle() const { return font_; }
    std::shared_ptr<const TextPositionStyle> textPositionStyle() const { return textPosition_; }
    void setFillStyle(std::shared_ptr<const FillStyleElement> fill, fnd::UndoManager* undoManager) override;
    void setShadowStyle(std::shared_ptr<const ShadowStyleElement> shadow, fnd::UndoManager* undoManager) override;
    void setFontStyle(std::shared_ptr<const FontStyleElement> font, fnd::UndoManager* undoManager);
    void setTextPositionStyle(std::shared_ptr<const TextPositionStyle> style, fnd::UndoManager* undoManager);
    void setImageFill(std::shared_ptr<const ImageFill> fill, fnd::UndoManager* undoManager);
    // An image fill of the reference (stretch) or none.
    void setImageReference(std::shared_ptr<ImageReference> reference, fnd::UndoManager* undoManager);
    void setImageSizing(int sizing, fnd::UndoManager* undoManager);
    void setImageOpacity(double opacity, fnd::UndoManager* undoManager);
    void setImageOffset(draw::Point offset, fnd::UndoManager* undoManager);
    void setComputedScale(double scale, fnd::UndoManager* undoManager);

    // Text placement setters (each replaces the text position style).
    void setTextPlacement(int placement, fnd::UndoManager* undoManager);
    void setAutoWrap(bool on, fnd::UndoManager* undoManager);
    void setPaddingAroundTextInPixels(double padding, fnd::UndoManager* undoManager);
    void setTextScaleFactor(double scale, fnd::UndoManager* undoManager);
    void setTextFlow(int flow, fnd::UndoManager* undoManager);
    void setTextRotation(double degrees, fnd::UndoManager* undoManager);
    // Whether the graphic grows to fit its text (text flow 2).
    bool sizesToFitText() const;
    // Resizes the bounds to the text (keeping the top-left; undoable).
    void sizeToFitText(fnd::UndoManager* undoManager);

    TextArea* textArea() const override { return text_.get(); }
    // Convenience: the text area's contents / plain text.
    void setTextContents(std::string_view utf8, fnd::UndoManager* undoManager);
    // The rectangle (unrotated canvas space) the text is laid out in, before padding.
    virtual draw::Rect textRect() const;

    std::string displayText() const override;
    draw::Rect drawingBounds() const override;
    void addStylesToDictionary(StyleDictionary& dictionary) const override;
    bool canApplyStyle(std::string_view elementName) const override;
    void applyStyle(const StyleDictionary& dictionary, fnd::UndoManager* undoManager) override;
    bool isSimilarToGraphic(const Graphic& other, bool filterStyles) const override;
    void addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const override;
    void addEditableText(std::vector<TextArea*>& out) const override;
    void scaleText(double factor, fnd::UndoManager* undoManager) override;

    bool isHitByPoint(draw::Point p, double padding, bool clickThrough) const override;
    TextArea* textAreaAtPoint(draw::Point p) const override;
    void drawShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    void setBoundsRaw(const draw::Rect& bounds) override;
    void drawGraphic(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    draw::Rect drawingBoundsExtras(const draw::Rect& base) const;

    std::shared_ptr<const FillStyleElement> fill_;
    std::shared_ptr<const ShadowStyleElement> shadow_;
    std::shared_ptr<const ImageFill> imageFill_;
    std::shared_ptr<const FontStyleElement> font_;
    std::shared_ptr<const TextPositionStyle> textPosition_;
    std::unique_ptr<TextArea> text_;
};
