#pragma once
// TextAreaLayoutsAhead: the texts of many graphics laid out on worker
// threads before they are first drawn (a large drawing's visible texts
// while its window is being made).
//
// The graphics and their text areas stay with the thread that owns them:
// each worker lays out copies of the texts with a font map of its own and
// touches nothing else. finish() lays out on the calling thread what no
// worker has begun, waits for every worker to end, hands their
// font maps over to the calling thread, and gives each area the layout made
// for it when the area still has none and its text and width are still
// those it was made of; the rest are laid out as before, when first used.
// finish(shown) does so only for the graphics that meet shown (the part
// about to be drawn): of the others it lays out nothing, and keeps what the
// workers made for handOverTheRest(), which gives those by the same test,
// and what no worker began for layOutLeft(), a few at a time.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DravelShapes/TextArea.h"
#include "draw/FontMap.h"
#include "draw/TextLayout.h"

class Graphic;
class ZDModel;

class TextAreaLayoutsAhead {
public:
    // On the graphics' thread: starts laying out the texts of graphics (and
    // of the graphics in their groups) that have no layout yet, on at most
    // threads workers; none when there are fewer than minimumTexts texts.
    // The workers begin on the first texts while the later are still being
    // asked for.
    TextAreaLayoutsAhead(const std::vector<std::shared_ptr<Graphic>>& graphics, unsigned threads,
                         std::size_t minimumTexts = 0);
    // Waits for the workers; the areas not given their layouts by finish
    // lay their texts out when first used.
    ~TextAreaLayoutsAhead();
    TextAreaLayoutsAhead(const TextAreaLayoutsAhead&) = delete;
    TextAreaLayoutsAhead& operator=(const TextAreaLayoutsAhead&) = delete;

    // How many texts the workers lay out.
    std::size_t textCount() const { return count_; }
    // On the graphics' thread: waits for the workers and gives the areas
    // their layouts. Answers how many areas took one.
    std::size_t finish();
    std::size_t finish(const draw::Rect& shown);
    // On the graphics' thread, after finish(shown): gives the layouts kept
    // for the graphics it did not show (none to a graphic that has left the
    // canvas it was on when asked for). Answers how many areas took one.
    std::size_t handOverTheRest();
    // On the graphics' thread, after finish(shown): lays out the texts no
    // worker began that finish(shown) did not show, in the order they were
    // asked, each given as finish gives them, one at least and then as long
    // as more() answers true (asked after each). A text whose graphic has
    // left the canvas it was on when asked for, or whose area would no
    // longer ask for the same layout (a layout of its own by then, another
    // text or width), is passed over without a layout (more() asked after
    // every 64 of those too). Answers how many are left.
    std::size_t layOutLeft(const std::function<bool()>& more);
    // How many texts layOutLeft has laid out so far, and how many it has
    // still to look at.
    std::size_t laidOutLeft() const { return leftLaidOut_; }
    std::size_t leftCount() const { return left_.size() - leftDone_; }

private:
    struct Job {
        std::shared_ptr<Graphic> graphic;  // its area is asked again at the end
        const ZDModel* canvas = nullptr;   // the graphic's when asked for
        TextArea::LayoutRequest request;
        TextArea::LaidOut made;
    };
    void collect(const std::shared_ptr<Graphic>& graphic);
    // Lets the workers at the texts asked for so far (all of them once
    // done), starting more workers as there are batches for them.
    void publish(bool done);
    void work(std::size_t worker);
    // Lays out the batches of texts not yet taken, on the calling thread;
    // with shown, only those of graphics that meet it.
    void layOutBatches(const draw::Rect* shown = nullptr);
    void joinWorkers();
    std::size_t finishFor(const draw::Rect* shown);
    static bool give(Job& job);

    // Room for every text the graphics can hold, so that a job stays where it
    // is while later ones are added; the workers read only the published.
    std::unique_ptr<Job[]> jobs_;
    std::size_t count_ = 0;  // jobs asked for (the graphics' thread's)
    std::mutex mutex_;
    std::condition_variable more_;
    std::size_t published_ = 0;  // under mutex_
    bool allPublished_ = false;  // under mutex_
    unsigned threads_ = 0;
    std::size_t minimumTexts_ = 0;
    std::vector<Job> rest_;  // made for graphics finish(shown) did not show
    std::vector<Job> left_;  // of those, begun by no worker
    std::size_t leftDone_ = 0;
    std::size_t leftLaidOut_ = 0;
    std::vector<std::unique_ptr<draw::FontMap>> maps_;
    std::vector<std::thread> workers_;
    std::atomic<std::size_t> next_{0};
    bool finished_ = false;
};
