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

    // Gives map, with every text laid out with it, to the calling thread for
    // good. The thread that laid texts out with it must be done with the map
    // and with those layouts (ended or joined): from then on this thread uses
    // them as its own, while no other FontMap is in use on it. The map lives
    // as long as layouts made with it do.
    static void handOverToThisThread(std::unique_ptr<FontMap> map);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace draw
