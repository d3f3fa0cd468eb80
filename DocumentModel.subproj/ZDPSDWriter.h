#pragma once
// The layered PSD writer: a document of a pixel size and 8 bits per channel
// holding RGBA image layers, each with a name, a bitmap and a frame in the
// document's pixels, written with PackBits rows and a merged picture of all
// layers (for readers that show one image).
//
// writePSDToURL: one canvas as a layered PSD file, one image layer for each
// visible layer of the canvas (named after it, drawn without background) and,
// when the export settings draw the background, a last layer "Background".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Value.h"

class ZDModel;

class ZDPSDDocument {
public:
    // The largest side a PSD document or layer may have, in pixels.
    static constexpr int MaximumSide = 30000;

    struct Layer {
        std::string name;
        draw::Image::Ptr image;
        // Top left in the document's pixels (y down); the size is the image's.
        int left = 0;
        int top = 0;
    };

    void setWidth(int width) { width_ = width; }
    void setHeight(int height) { height_ = height; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Layers front first: the first added is drawn on top.
    void addLayer(Layer layer) { layers_.push_back(std::move(layer)); }
    const std::vector<Layer>& layers() const { return layers_; }

    // The file's bytes; none (logging why) when the size is past the format's.
    std::optional<fnd::Bytes> data() const;
    // Writes the file whole (through a temporary beside it): false, leaving
    // no file, when it cannot be made or written.
    bool writeToFile(const std::string& path) const;

    // The PackBits form of one row, public for its test.
    static void packBitsRow(const std::uint8_t* row, int count, fnd::Bytes& out);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Layer> layers_;
};

// Writes the canvas's PSD over bounds (canvas points) at scale: a document of
// trunc(width x scale) by trunc(height x scale) pixels. False (logging why,
// leaving no file) when a picture cannot be drawn or the file not written.
bool writePSDToURL(ZDModel& canvas, const std::string& path, const draw::Rect& bounds, double scale);
