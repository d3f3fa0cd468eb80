#pragma once
// draw::FontMap: a pango font map of one's own, with its measuring context.
//
// Text is laid out with the calling thread's font map unless a FontMap::Use
// is alive on the thread: then layouts made there measure and shape with that
// map instead. A drawing that owns a FontMap can thus be laid out and drawn
// on any thread, one thread at a time (the owner serialises), without
// sharing pango state with the main thread or with other drawings.

#include <memory>

namespace draw {

class FontMap {
public:
    FontMap();
    ~FontMap();
    FontMap(const FontMap&) = delete;
    FontMap& operator=(const FontMap&) = delete;

    // While alive, text laid out on this thread uses the map; uses nest.
    class Use {
    public:
        explicit Use(FontMap& map);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        void* previous_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace draw
