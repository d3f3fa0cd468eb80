#pragma once
// ZDStencilDrawingCache: the pictures of stencil graphics, rendered once per
// graphic and fitted size and shared by every cell of a detail pane and its
// drag images. A graphic's entry is dropped when the graphic is gone or
// changed its drawing bounds; the cache keeps at most Capacity pictures,
// forgetting the least recently used first.

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include "draw/Geometry.h"
#include "draw/Image.h"

class Graphic;

class ZDStencilDrawingCache {
public:
    static constexpr std::size_t Capacity = 4000;

    // The graphic's picture fitted into a square of side points at the
    // backing scale, never drawn larger than 1:1: its point size is at most
    // side x side. Null when the graphic draws nothing.
    draw::Image::Ptr imageForGraphic(const std::shared_ptr<Graphic>& graphic, double side, double backingScale);
    // The scale imageForGraphic draws at: min(side / width, side / height, 1)
    // of the graphic's integral drawing bounds, in backing pixels.
    static double fittingScale(draw::Size bounds, double side, double backingScale);

    std::size_t count() const { return entries_.size(); }
    std::size_t renderCount() const { return renders_; }
    void removeAllObjects();

private:
    struct Key {
        const Graphic* graphic;
        double side, scale;
        bool operator<(const Key& o) const {
            if (graphic != o.graphic) return graphic < o.graphic;
            if (side != o.side) return side < o.side;
            return scale < o.scale;
        }
    };
    struct Entry {
        std::weak_ptr<Graphic> graphic;
        draw::Rect bounds;
        draw::Image::Ptr image;
        std::list<Key>::iterator use;
    };
    std::map<Key, Entry> entries_;
    std::list<Key> uses_;  // most recent first
    std::size_t renders_ = 0;
};
