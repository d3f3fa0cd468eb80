#pragma once
// ZDOffsetImageView: the image well of the image placement pane. It shows
// the image inside an outline of the shape at the shape's proportions; the
// user drags the image to move it in the shape (the offset, each coordinate
// in [-1, 1]) or types the offset in two percentage fields (y down is
// positive there). A dropped image file is embedded, or linked with
// Ctrl+Shift held; the control's action then goes to its target, which
// reads imageFilename and shouldAliasImage.

#include <memory>
#include <string>

#include "draw/Image.h"
#include "foundation/ObserverToken.h"
#include "kit/Control.h"

class ZDTextField;

class ZDOffsetImageViewTarget {
public:
    virtual ~ZDOffsetImageViewTarget() = default;
    // control: the field that changed it, or null for a drag.
    virtual void setImageOffset(draw::Point offset, kit::Control* control) = 0;
};

class ZDOffsetImageView : public kit::Control {
public:
    explicit ZDOffsetImageView(const draw::Rect& frame);
    ~ZDOffsetImageView() override;

    const kit::ActionTable& actionTable() const override;

    const std::shared_ptr<const draw::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const draw::Image> image);
    draw::Point imageOffset() const { return offset_; }
    void setImageOffset(draw::Point offset);
    void setImageSize(draw::Size imageSize, draw::Size shapeSize);
    void setScaleEnabled(bool on) { scaleEnabled_ = on; }
    bool isOffsetEnabled() const { return offsetEnabled_; }
    void setOffsetEnabled(bool on);
    bool isMultiple() const { return multiple_; }
    void setIsMultiple(bool on);
    const std::string& imageFilename() const { return imageFilename_; }
    bool shouldAliasImage() const { return alias_; }
    ZDOffsetImageViewTarget* offsetTarget() const { return offsetTarget_; }
    void setOffsetTarget(ZDOffsetImageViewTarget* t) { offsetTarget_ = t; }  // non-owning
    // The percentage fields (non-owning); they get -100..100 and this view as their target.
    void setFields(ZDTextField* x, ZDTextField* y);
    // After building: no offset to edit and one value (the fields empty and disabled).
    void awakeFromNib();
    void offsetTextFieldAction(kit::Object* sender);

    // The geometry drawing and dragging share.
    struct Geometry {
        draw::Rect frame, area;
        draw::Size image, shape, travel;
        draw::Point centre;
    };
    Geometry geometry() const;
    draw::Point pixelAlignedCenter() const;

    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    void mouseDown(const kit::Event& e) override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Screen readers see the well as a picture (the fields beside it edit the offset).
    kit::AccessibilityRole accessibilityRole() const override;
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override;
    bool prepareForDragOperation(kit::DraggingInfo& info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;

private:
    void updateTextFields();
    kit::DragOperation dragOperationFor(kit::DraggingInfo& info);

    std::shared_ptr<const draw::Image> image_;
    draw::Point offset_{0, 0};
    draw::Size imageSize_{0, 0}, shapeSize_{0, 0};
    bool scaleEnabled_ = true, offsetEnabled_ = true, multiple_ = false, alias_ = false;
    ZDTextField *xField_ = nullptr, *yField_ = nullptr;
    std::string imageFilename_;
    ZDOffsetImageViewTarget* offsetTarget_ = nullptr;
};
