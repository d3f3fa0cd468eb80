#include "DravelShapes/NativeFormatDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/NativeDocumentWriteInSteps.h"
#include "DravelShapes/ReadOnce.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDStreamedRead.h"
#include "foundation/PropertyList.h"

// Empty names, zero dates and window information that is not a dictionary are left out rather than
// written as blanks, so an entry that is present carries a value. A date of exactly 0 seconds
// counts as missing.
void NativeDocumentInfo::addToPropertyList(fnd::Value& plist) const {
    if (!creator.empty()) plist.set(CreatorKey, creator);
    if (!lastModifier.empty()) plist.set(LastModifierKey, lastModifier);
    if (creationDate.secondsSinceReferenceDate != 0) plist.set(CreationDateKey, creationDate);
    if (modificationDate.secondsSinceReferenceDate != 0) plist.set(ModificationDateKey, modificationDate);
    if (windowInfo.isDictionary()) plist.set(WindowInfoKey, windowInfo);
}

NativeDocumentInfo NativeDocumentInfo::fromPropertyList(const fnd::Value& plist) {
    NativeDocumentInfo info;
    info.creator = plist[CreatorKey].stringValue();
    info.lastModifier = plist[LastModifierKey].stringValue();
    info.creationDate = plist[CreationDateKey].dateValue();
    info.modificationDate = plist[ModificationDateKey].dateValue();
    // windowInfo keeps its null default when the entry has another type, so addToPropertyList will
    // not write it back.
    if (plist[WindowInfoKey].isDictionary()) info.windowInfo = plist[WindowInfoKey];
    return info;
}

std::string nativeDocumentProgramName() { return "ZorvDravel"; }

fnd::Value nativeDocumentPropertyList(const ZDPortfolio& portfolio, const NativeDocumentInfo& info) {
    fnd::Value plist = portfolio.propertyListRepresentation();
    info.addToPropertyList(plist);
    return plist;
}

namespace {

// The writer's producer of the canvases' graphics lists: graphics(master,
// index, element) hands one list's entries.
NativeStreamedLists graphicsListsProducer(
    std::function<bool(bool master, std::size_t index, const ZDPortfolio::PropertyListInPieces::Element& element)> graphics) {
    NativeStreamedLists lists;
    lists.producer.maxDepth = 3;
    lists.producer.array = [graphics = std::move(graphics)](const std::vector<fnd::PropertyListPathStep>& at,
                                                            const std::function<bool(const fnd::Value&)>& element)
        -> std::optional<bool> {
        if (at.size() != 3 || at[2].key != ZDModel::GraphicsListKey) return std::nullopt;
        bool master = at[0].key == ZDPortfolio::MasterModelsKey;
        if (!master && at[0].key != ZDPortfolio::ModelsKey) return std::nullopt;
        return graphics(master, at[1].index, element);
    };
    return lists;
}

}  // namespace

fnd::Status writeNativeDocumentInPieces(const ZDPortfolio::PropertyListInPieces& pieces, const fnd::Value& plist,
                                        const std::string& path, const NativeWriteOptions& options,
                                        const std::function<fnd::Value()>& whole) {
    bool imagesMissed = false;
    NativeStreamedLists lists = graphicsListsProducer(pieces.graphics);
    lists.check = [&]() -> fnd::Status {
        if (pieces.imagesAsListed()) return {};
        imagesMissed = true;
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The image list is incomplete.");
    };
    fnd::Status st = writeNativeDocument(plist, path, options, &lists);
    // A graphic used an image the list made ahead lacks: the write is made
    // again from the whole list.
    if (st || !imagesMissed) return st;
    return writeNativeDocument(whole(), path, options);
}

// ---- the write in steps --------------------------------------------------------------------------

namespace {
constexpr std::size_t kStepCapacity = 256;
std::atomic<std::size_t> stepCapacity{0};
}  // namespace

void nativewriteinsteps::testing::setCapacity(std::size_t entries) { stepCapacity = entries; }

struct NativeDocumentWriteInSteps::Impl {
    using Clock = std::chrono::steady_clock;

    ZDPortfolio::PropertyListInPieces pieces;
    std::function<void()> wake;
    std::size_t capacity = kStepCapacity;
    // The calling thread's own.
    std::size_t lists = 0;      // graphics lists in the document
    std::size_t listsMade = 0;  // lists made to their end
    ZDGraphicsListPlace place;  // where the list asked for stands
    bool missed = false;

    // Shared with the write's thread, under m.
    std::mutex m;
    std::condition_variable cv;
    bool asked = false;  // the write's thread waits for the entries of (master, index)
    bool master = false;
    std::size_t index = 0;
    std::deque<fnd::Value> entries;
    bool listEnded = false, listMade = false;
    bool callerWaits = false;  // step answered Waiting: wake when there is work
    bool cancelled = false;
    bool finished = false;
    fnd::Status status;
    std::thread writer;

    // On the write's thread: one list's entries, as the calling thread makes them.
    bool take(bool isMaster, std::size_t at, const ZDPortfolio::PropertyListInPieces::Element& element) {
        std::unique_lock lock(m);
        asked = true;
        master = isMaster;
        index = at;
        listEnded = listMade = false;
        wakeCallerLocked(lock);
        for (;;) {
            cv.wait(lock, [&] { return cancelled || !entries.empty() || listEnded; });
            if (cancelled) break;
            if (entries.empty()) {
                asked = false;
                return listMade;
            }
            fnd::Value entry = std::move(entries.front());
            entries.pop_front();
            // Room again: the calling thread goes on once half the entries are written.
            if (!listEnded && entries.size() <= capacity / 2) wakeCallerLocked(lock);
            lock.unlock();
            const bool written = element(entry);
            entry = fnd::Value();  // let go of here, not on the model's thread
            lock.lock();
            if (!written) break;
        }
        asked = false;
        entries.clear();
        return false;
    }

    void wakeCallerLocked(std::unique_lock<std::mutex>& lock) {
        if (!callerWaits) return;
        callerWaits = false;
        lock.unlock();
        if (wake) wake();
        lock.lock();
    }

    void run(fnd::Value plist, std::string path, NativeWriteOptions options) {
        NativeStreamedLists streamed = graphicsListsProducer(
            [this](bool isMaster, std::size_t at, const ZDPortfolio::PropertyListInPieces::Element& element) {
                return take(isMaster, at, element);
            });
        fnd::Status st = writeNativeDocument(plist, path, options, &streamed);
        plist = fnd::Value();
        std::unique_lock lock(m);
        status = std::move(st);
        finished = true;
        callerWaits = true;
        wakeCallerLocked(lock);
    }

    void stop() {
        {
            std::lock_guard lock(m);
            cancelled = true;
        }
        cv.notify_all();
        if (writer.joinable()) writer.join();
    }
};

std::unique_ptr<NativeDocumentWriteInSteps> NativeDocumentWriteInSteps::start(ZDPortfolio::PropertyListInPieces pieces,
                                                                              fnd::Value plist, const std::string& path,
                                                                              const NativeWriteOptions& options,
                                                                              std::function<void()> wake) {
    auto d = std::make_unique<Impl>();
    d->lists = plist[ZDPortfolio::MasterModelsKey].size() + plist[ZDPortfolio::ModelsKey].size();
    d->pieces = std::move(pieces);
    d->wake = std::move(wake);
    if (std::size_t c = stepCapacity.load()) d->capacity = c;
    Impl* raw = d.get();
    try {
        d->writer = std::thread([raw, plist = std::move(plist), path, options]() mutable {
            raw->run(std::move(plist), std::move(path), options);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::unique_ptr<NativeDocumentWriteInSteps>(new NativeDocumentWriteInSteps(std::move(d)));
}

NativeDocumentWriteInSteps::NativeDocumentWriteInSteps(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

NativeDocumentWriteInSteps::~NativeDocumentWriteInSteps() { d_->stop(); }

bool NativeDocumentWriteInSteps::walked() const { return d_->listsMade >= d_->lists; }

NativeDocumentWriteInSteps::Progress NativeDocumentWriteInSteps::step(double budget) {
    Impl& d = *d_;
    const auto until = Impl::Clock::now() + std::chrono::duration_cast<Impl::Clock::duration>(
                                                std::chrono::duration<double>(std::max(0.0, budget)));
    auto decide = [&d](std::unique_lock<std::mutex>&) {
        if (d.finished) return Progress::Done;
        if (d.asked && !d.listEnded && d.entries.size() < d.capacity) return Progress::More;
        d.callerWaits = true;
        return Progress::Waiting;
    };
    std::unique_lock lock(d.m);
    if (d.finished || !d.asked || d.listEnded || d.entries.size() >= d.capacity) return decide(lock);
    const bool master = d.master;
    const std::size_t index = d.index;
    lock.unlock();

    bool paused = false;
    const bool ended = d.pieces.graphicsFrom(master, index, d.place, [&](const fnd::Value& entry) {
        std::lock_guard guard(d.m);
        if (!d.asked || d.cancelled) return false;  // the write failed meanwhile
        d.entries.push_back(entry);
        if (d.entries.size() == 1) d.cv.notify_one();
        paused = d.entries.size() >= d.capacity || Impl::Clock::now() >= until;
        return !paused;
    });
    lock.lock();
    if (!ended && paused) return decide(lock);
    if (!ended && !d.asked) return decide(lock);  // nothing more is wanted of this list
    // The list is made (or was not there: the write fails on it).
    d.listEnded = true;
    d.listMade = ended;
    d.place = {};
    ++d.listsMade;
    d.cv.notify_one();
    if (walked() && !d.pieces.imagesAsListed()) {
        // A graphic used an image the list made ahead lacks: the text is wrong.
        lock.unlock();
        d.stop();
        d.missed = true;
        d.status = fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The image list is incomplete.");
        d.finished = true;
        return Progress::Done;
    }
    return decide(lock);
}

fnd::Status NativeDocumentWriteInSteps::result() const { return d_->status; }
bool NativeDocumentWriteInSteps::imagesMissed() const { return d_->missed; }

namespace {

// Writes the portfolio with each canvas's graphics made as they are written,
// so the save never holds the whole property list.
fnd::Status writeStreamedPortfolio(const ZDPortfolio& portfolio, const NativeDocumentInfo& info, const std::string& path,
                                   const NativeWriteOptions& options) {
    ZDPortfolio::PropertyListInPieces pieces = portfolio.propertyListInPieces();
    fnd::Value plist = std::move(pieces.plist);
    info.addToPropertyList(plist);
    return writeNativeDocumentInPieces(pieces, plist, path, options,
                                       [&] { return nativeDocumentPropertyList(portfolio, info); });
}

}  // namespace

fnd::Status writePortfolio(const ZDPortfolio& portfolio, const std::string& path, const NativeWriteOptions& options,
                           NativeDocumentInfo* info) {
    NativeDocumentInfo local;
    NativeDocumentInfo& i = info ? *info : local;
    NativeDocumentInfo next = i;
    // Property lists keep dates to the second.
    fnd::Date now{std::floor(fnd::Date::now().secondsSinceReferenceDate)};
    if (next.creator.empty()) next.creator = nativeDocumentProgramName();
    if (next.creationDate.secondsSinceReferenceDate == 0) next.creationDate = now;
    next.modificationDate = now;
    next.lastModifier = nativeDocumentProgramName();
    fnd::Status st = writeStreamedPortfolio(portfolio, next, path, options);
    if (st) i = std::move(next);
    return st;
}

namespace {

// Whether the file is an uncompressed XML property list of a size the
// whole read accepts too: the one form read as it streams in.
bool isPlainXMLFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A file of exactly 2147483648 bytes still passes; one byte more does not.
    if (static_cast<unsigned long long>(st.st_size) > (1ull << 31)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    // A file shorter than 64 bytes makes the read fail, but gcount still tells how much arrived. A
    // file that could not be opened gives 0 bytes and is turned down by the empty check below.
    std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
    if (bytes.empty() || hasGzipMagic(bytes) || hasZipMagic(bytes)) return false;
    // Skips a UTF-8 byte order mark, then white space. With a mark and one newline before "<?xml",
    // i goes from 3 to 4 and the comparison matches there. An opening that does not show up within
    // the 64 bytes sends the file to the whole read.
    std::size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
    return bytes.substr(i, 5) == "<?xml" || bytes.substr(i, 6) == "<plist" || bytes.substr(i, 9) == "<!DOCTYPE";
}

}  // namespace

namespace {

// An entry of the image list or of a canvas's graphics list, as the parse
// found it complete: which list, where in it, and the entry itself.
struct ParsedEntry {
    enum class List { Images, MasterGraphics, Graphics } list = List::Images;
    std::size_t canvas = 0;  // the canvas's index in its list (graphics only)
    std::size_t index = 0;   // the entry's index in its own list
    fnd::Value element;
    // Or the entry's text, read by whoever builds it: bytes of a block of
    // texts the parse fills, held by its entries.
    std::shared_ptr<const std::string> block;
    std::string_view bytes;
    bool restart = false;    // instead of an entry: the parse begins again
};

// The blocks the parse copies the graphics' entries' texts into, each
// given back when the last entry in it is read and made again from those
// given back: a block's pages are the kernel's to give only the first time
// (a fresh block is pages the thread has not written yet, a page fault each).
class TextBlocks : public std::enable_shared_from_this<TextBlocks> {
public:
    static constexpr std::size_t kBlock = std::size_t(1) << 18;
    static constexpr std::size_t kKept = 32;  // more than a read's entries in flight fill

    // An empty block with room for at least `least` bytes.
    std::shared_ptr<std::string> make(std::size_t least) {
        std::unique_ptr<std::string> block;
        if (least <= kBlock) {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!block) {
            block = std::make_unique<std::string>();
            block->reserve(std::max(kBlock, least));
        }
        block->clear();
        // The last entry read gives its block back (whichever thread read it).
        return std::shared_ptr<std::string>(block.release(),
                                            [blocks = shared_from_this()](std::string* b) { blocks->giveBack(b); });
    }

private:
    void giveBack(std::string* b) {
        std::unique_ptr<std::string> block(b);
        if (block->capacity() < kBlock || block->capacity() > 2 * kBlock) return;
        std::lock_guard lock(mutex_);
        if (spare_.size() < kKept) spare_.push_back(std::move(block));
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::string>> spare_;
};

// The entries handed from the thread that parses the file to the thread
// that builds graphics from them, in the order the file holds them. They go
// over in batches of kBatch, so the two threads meet under the lock (and
// wait for one another) once a batch rather than once an entry. At most
// kRoom entries wait in published batches, so the parse never holds many
// more graphics' entries than one read on a single thread would.
class ParsedEntryQueue {
public:
    static constexpr std::size_t kBatch = 64;
    static constexpr std::size_t kRoom = 256;

    // The parse's side. False once the builder stops taking entries. The
    // entries the builder has done with are freed here, by the thread that
    // made them (a block goes back quickest to the allocator's arena of the
    // thread that asked for it).
    bool put(ParsedEntry entry) {
        if (stopped_.load(std::memory_order_relaxed)) return false;
        filling_.push_back(std::move(entry));
        return filling_.size() < kBatch || publish();
    }
    // The builder's side: an entry it has done with, for the parse to free.
    // Kept with the builder until it takes its next batch.
    void giveBack(fnd::Value spent) { spentHere_.push_back(std::move(spent)); }
    // The parse's side, at its end: the batch being filled goes over.
    void endParse() {
        if (!filling_.empty()) publish();
        {
            std::lock_guard lock(mutex_);
            parseEnded_ = true;
        }
        arrived_.notify_one();
    }
    // The builder's side: the next entry, or nothing once the parse has
    // ended and every entry has been taken.
    std::optional<ParsedEntry> take() {
        if (next_ == taking_.size()) {
            taking_.clear();
            next_ = 0;
            std::unique_lock lock(mutex_);
            // What the builder has done with goes back as it asks for more.
            if (!stopped_.load(std::memory_order_relaxed) && !parseEnded_) {
                if (spent_.empty()) spent_.swap(spentHere_);
                else for (auto& v : spentHere_) spent_.push_back(std::move(v));
            }
            spentHere_.clear();
            arrived_.wait(lock, [&] { return !batches_.empty() || parseEnded_; });
            if (batches_.empty()) return std::nullopt;
            taking_ = std::move(batches_.front());
            batches_.pop_front();
            waiting_ -= taking_.size();
            lock.unlock();
            roomLeft_.notify_one();
        }
        return std::move(taking_[next_++]);
    }
    // No more entries are taken: the parse goes on to its end alone,
    // leaving the entries where they stand.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_.store(true, std::memory_order_relaxed);
            batches_.clear();
            waiting_ = 0;
        }
        roomLeft_.notify_all();
        taking_.clear();
        next_ = 0;
        spentHere_.clear();
    }

private:
    // The parse's side: the batch being filled goes over, once there is room.
    bool publish() {
        std::vector<fnd::Value> spent;
        std::unique_lock lock(mutex_);
        roomLeft_.wait(lock, [&] { return waiting_ + filling_.size() <= kRoom || waiting_ == 0 || stopped_; });
        if (stopped_.load(std::memory_order_relaxed)) {
            filling_.clear();
            return false;
        }
        waiting_ += filling_.size();
        batches_.push_back(std::move(filling_));
        filling_.clear();
        spent.swap(spent_);
        lock.unlock();
        arrived_.notify_one();
        return true;  // the spent entries are freed here, outside the lock
    }

    std::mutex mutex_;
    std::condition_variable arrived_, roomLeft_;
    std::deque<std::vector<ParsedEntry>> batches_;  // published, oldest first
    std::size_t waiting_ = 0;                       // entries in them
    std::vector<fnd::Value> spent_;                 // for the parse to free
    bool parseEnded_ = false;
    std::atomic<bool> stopped_{false};
    std::vector<ParsedEntry> filling_;  // the parse's own
    std::vector<ParsedEntry> taking_;   // the builder's own, and its place in it
    std::size_t next_ = 0;
    std::vector<fnd::Value> spentHere_;  // the builder's own, not yet given back
};

// A run of consecutive entries of the graphics lists, built into graphics
// apart from the others: with an import context of its own (the images
// read before it, the canvas of each entry), so that runs can be built on
// several threads at once and taken back in file order.
struct BuildRun {
    std::vector<ParsedEntry> entries;
    std::vector<ZDModel*> canvases;  // the canvas made ahead for each entry
    std::vector<PropertyListImportContext::StreamedGraphic> made;  // each entry's graphic, if built
    PropertyListImportContext context;
    std::exception_ptr failure;
    bool unread = false;  // an entry's text did not read: the whole read is made instead
    bool built = false;

    void build() {
        made.resize(entries.size());
        try {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                ParsedEntry& entry = entries[i];
                const bool readHere = entry.block != nullptr;
                if (readHere) {
                    auto read = fnd::readXMLPropertyListPiece(entry.bytes);
                    if (!read) {
                        unread = true;
                        return;
                    }
                    entry.element = std::move(*read);
                    entry.bytes = {};
                    entry.block = nullptr;
                }
                const fnd::Value& element = entry.element;
                if (!canvases[i] || !element.isDictionary() ||
                    !Graphic::isGraphicClassRegistered(element["Class"].stringValue()))
                    continue;
                context.setModel(canvases[i]);
                if (auto g = Graphic::graphicWithPropertyListRepresentation(element, &context, true)) {
                    // What restoring it would forget (its path, outlines
                    // and text layout), forgotten here while it is in this
                    // thread's caches, and whether restoring it would do
                    // more: the canvas's load restores only those.
                    g->resetPath();
                    const bool needsRestoring = g->link() || g->isGroup();
                    // The reach of its mitred tips, which the canvas's extent
                    // measures for every graphic, measured here as well (from
                    // an outline let go again, as the extent's own measure
                    // leaves none kept; an outline that follows other
                    // graphics, an elbowed line's with ends, is not kept).
                    // Restoring forgets it: those are left to the main thread.
                    if (!needsRestoring) g->keepMiterTipsAhead();
                    made[i] = {std::move(g), static_cast<long>(element[LayerIndexKey].integerValue(0)), needsRestoring};
                    // What this thread read it frees (quickest on the thread that made it).
                    if (readHere) entry.element = fnd::Value();
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

// A builder's allocations come from an allocator arena of its own, which
// glibc grows by the pages each allocation lacks, each growth a mprotect
// under the process's one lock on its mappings: builders growing their
// arenas at once wait on one another there (nearly half of their time on a
// 100,000-graphic drawing). The arena is grown ahead in large steps and the
// blocks given back at once; the pages stay unused until the build writes
// them, and the build's allocations after fit in what is mapped already.
void growThreadArenaAhead(std::size_t bytes) {
    // Under the allocator's smallest threshold for blocks of their own.
    constexpr std::size_t kStep = 120 * 1024;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kStep + 1);
    for (std::size_t grown = 0; grown < bytes; grown += kStep) {
        void* block = std::malloc(kStep);
        if (!block) break;
        blocks.push_back(block);
    }
    // In the order taken: they merge into one free block, given back once.
    for (void* block : blocks) std::free(block);
}

// The threads that build the runs, and the runs in the order they were
// given, each taken back once built. Building a graphic from its entry
// touches, besides the entry and the run's context, only what is shared
// under locks or made for one thread: the class, shape and line-end
// registries and the font and colour look-ups take locks, the kept font
// look-ups and text measures are the thread's own, unique identifiers are
// counted atomically, and a graphic of no canvas posts no notice and
// registers no undo. The render snapshots build graphics on workers alike.
class RunBuilders {
public:
    // Each thread's arena grown ahead by arenaAhead bytes.
    RunBuilders(std::size_t threads, std::size_t arenaAhead) : threads_(threads), arenaAhead_(arenaAhead) {}
    ~RunBuilders() {
        {
            // The runs not begun are not needed any more.
            std::lock_guard lock(mutex_);
            ending_ = true;
            waiting_.clear();
        }
        toBuild_.notify_all();
        for (auto& t : workers_) t.join();
    }
    // A run to build; its threads begin with the first.
    void give(std::shared_ptr<BuildRun> run) {
        if (workers_.empty()) begin();
        {
            std::lock_guard lock(mutex_);
            order_.push_back(run);
            waiting_.push_back(std::move(run));
        }
        toBuild_.notify_one();
    }
    std::size_t given() const { return order_.size(); }
    // The oldest run given, once it is built (waiting for it when asked to);
    // null when none is given or, not waiting, it is not built yet.
    std::shared_ptr<BuildRun> takeOldest(bool wait) {
        if (order_.empty()) return nullptr;
        std::unique_lock lock(mutex_);
        if (!order_.front()->built) {
            if (!wait) return nullptr;
            builtOne_.wait(lock, [&] { return order_.front()->built; });
        }
        auto run = std::move(order_.front());
        order_.pop_front();
        return run;
    }
    // A run taken back and done with: a builder frees it as it takes its
    // next run (most of a run's storage is from that builder's arena, whose
    // lock a free on the caller's thread would meet while the builder
    // allocates), or the caller at the end.
    void spend(std::shared_ptr<BuildRun> run) {
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(run));
    }

private:
    void begin() {
        for (std::size_t i = 0; i < threads_; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                if (workers_.empty()) throw;
                break;
            }
        }
    }
    void work() {
        // The texts and font styles of a drawing name the same few fonts
        // over and over: each is looked up once on each thread, and the
        // graphics' style elements and their texts' runs read from the same
        // lists are read once, as are the lists read from the same bytes.
        const TextArea::FontLookupsKept fonts;
        const fnd::PropertyListContainersReadOnce containers;
        const StyleElementsReadOnce elements;
        const TextRunsReadOnce runs;
        growThreadArenaAhead(arenaAhead_);
        std::unique_lock lock(mutex_);
        std::vector<std::shared_ptr<BuildRun>> spent;
        for (;;) {
            toBuild_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            auto run = std::move(waiting_.front());
            waiting_.pop_front();
            spent.swap(spent_);
            lock.unlock();
            spent.clear();
            run->build();
            lock.lock();
            run->built = true;
            builtOne_.notify_all();
        }
    }

    std::size_t threads_;
    std::size_t arenaAhead_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable toBuild_, builtOne_;
    std::deque<std::shared_ptr<BuildRun>> waiting_;  // given, not begun
    std::deque<std::shared_ptr<BuildRun>> order_;    // given, not taken back (the caller's own)
    std::vector<std::shared_ptr<BuildRun>> spent_;   // taken back, to be freed
    bool ending_ = false;
};

// How many threads build the runs of a read (half the processors, at most
// six): the parse has one of its own and passes over most of the file,
// the calling thread takes the runs back.
std::size_t runBuilderThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores / 2, 1, 6);
}

// How far each builder's arena is grown ahead for a file of fileBytes: its
// share of the graphics built, about two and a half times their entries'
// text, within one of the allocator's 64 MB heaps.
std::size_t builderArenaAhead(std::size_t fileBytes, std::size_t threads) {
    constexpr std::size_t kMost = std::size_t(60) << 20;
    return std::min(kMost, fileBytes / std::max<std::size_t>(threads, 1) / 2 * 5);
}

// What became of an entry taken from the parse, for its place in the
// document property list the parse answers: which list, where in it, and
// the entry itself or what stands for it.
struct PlacedEntry {
    ParsedEntry::List list = ParsedEntry::List::Images;
    std::size_t canvas = 0, index = 0;
    fnd::Value element;
    explicit PlacedEntry(ParsedEntry&& entry)
        : list(entry.list), canvas(entry.canvas), index(entry.index), element(std::move(entry.element)) {}
};

// The list an entry belongs to in the document property list, or null.
fnd::Value* listOfEntry(fnd::Value& plist, ParsedEntry::List which, std::size_t canvas) {
    if (!plist.isDictionary()) return nullptr;
    auto& d = plist.mutableDictionary();
    if (which == ParsedEntry::List::Images) {
        auto it = d.find(ImageListKey);
        return it == d.end() || !it->second.isArray() ? nullptr : &it->second;
    }
    auto canvases = d.find(which == ParsedEntry::List::MasterGraphics ? ZDPortfolio::MasterModelsKey : ZDPortfolio::ModelsKey);
    if (canvases == d.end() || !canvases->second.isArray()) return nullptr;
    auto& models = canvases->second.mutableArray();
    if (canvas >= models.size() || !models[canvas].isDictionary()) return nullptr;
    auto& m = models[canvas].mutableDictionary();
    auto graphics = m.find(ZDModel::GraphicsListKey);
    return graphics == m.end() || !graphics->second.isArray() ? nullptr : &graphics->second;
}

// Puts each entry in its place, the entries of one list looked up once
// for all of them that come one after another (as the file holds them).
void placeEntries(fnd::Value& plist, std::vector<PlacedEntry>& placed) {
    fnd::Array* list = nullptr;
    const PlacedEntry* previous = nullptr;
    for (auto& entry : placed) {
        if (!previous || entry.list != previous->list || entry.canvas != previous->canvas) {
            fnd::Value* found = listOfEntry(plist, entry.list, entry.canvas);
            list = found ? &found->mutableArray() : nullptr;
        }
        previous = &entry;
        if (list && entry.index < list->size()) (*list)[entry.index] = std::move(entry.element);
    }
}

}  // namespace

// The file is parsed on a thread of its own while the graphics are built
// from the entries it hands over (a parse that begins again says so in its
// turn, and what was built goes). The parse thread touches only its parser,
// the values it makes and the queue: each entry it hands over it moves out of
// its tree, leaving a placeholder, and never looks at again. This thread
// takes the entries in file order, reads the images itself, and gives the
// graphics' entries in runs to the builders (RunBuilders); each run built
// comes back in its turn, its context's registrations, fix-ups and problems
// taken after those of the runs before it, each graphic kept in the read's
// context by its canvas and place. Once the parse has ended it puts into the
// placeholders what the other entries became (an image's stand-in, or the
// entry itself when it was not built); a graphic's placeholder stays, and its
// canvas takes the graphic kept for that place. So the answer, the graphics
// and the context are those of a read on one thread.
std::optional<fnd::Result<fnd::Value>> readNativeDocumentAsItStreams(const std::string& path, ZDStreamedRead& read,
                                                                     NativeReadInfo* info) {
    if (!isPlainXMLFile(path)) return std::nullopt;
    ParsedEntryQueue queue;
    std::optional<fnd::Result<fnd::Value>> parsed;
    std::exception_ptr parseFailure;
    std::thread parser([&] {
        fnd::XMLArrayElementHook hook;
        hook.maxDepth = 4;
        bool taking = true;
        hook.element = [&](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value& element) {
            if (!taking) return;
            ParsedEntry entry;
            if (at[0].key == ImageListKey) {
                if (at.size() != 2) return;  // the list's own entries
                entry.index = at[1].index;
            } else {
                if (at.size() != 4 || at[2].key != ZDModel::GraphicsListKey) return;
                if (at[0].key == ZDPortfolio::MasterModelsKey) entry.list = ParsedEntry::List::MasterGraphics;
                else if (at[0].key == ZDPortfolio::ModelsKey) entry.list = ParsedEntry::List::Graphics;
                else return;
                entry.canvas = at[1].index;
                entry.index = at[3].index;
            }
            entry.element = std::move(element);
            element = fnd::Value();
            taking = queue.put(std::move(entry));
        };
        // A graphic's entry goes over as its text, read on the thread that
        // builds the graphic: the parse only finds where it ends.
        auto graphicsEntry = [](const std::vector<fnd::PropertyListPathStep>& at) {
            return at.size() == 4 && at[2].key == ZDModel::GraphicsListKey &&
                   (at[0].key == ZDPortfolio::MasterModelsKey || at[0].key == ZDPortfolio::ModelsKey);
        };
        hook.takesBytes = [&](const std::vector<fnd::PropertyListPathStep>& at) { return taking && graphicsEntry(at); };
        // The texts go into blocks of their own, each holding many entries
        // (one large allocation among the many small ones of the parse).
        const auto blocks = std::make_shared<TextBlocks>();
        std::shared_ptr<std::string> block;
        hook.bytes = [&](const std::vector<fnd::PropertyListPathStep>& at, std::string_view bytes) {
            ParsedEntry entry;
            entry.list = at[0].key == ZDPortfolio::MasterModelsKey ? ParsedEntry::List::MasterGraphics : ParsedEntry::List::Graphics;
            entry.canvas = at[1].index;
            entry.index = at[3].index;
            if (!block || block->capacity() - block->size() < bytes.size()) {
                block = blocks->make(bytes.size());
            }
            const std::size_t at0 = block->size();
            block->append(bytes);
            entry.bytes = std::string_view(*block).substr(at0, bytes.size());
            entry.block = block;
            taking = queue.put(std::move(entry));
        };
        hook.restart = [&] {
            ParsedEntry restart;
            restart.restart = true;
            if (taking) taking = queue.put(std::move(restart));
        };
        try {
            parsed = fnd::readXMLPropertyListFile(path, hook);
        } catch (...) {
            parseFailure = std::current_exception();
        }
        queue.endParse();
    });
    // Whatever ends the building (an exception included), the parse is
    // let go on alone and waited for before its queue and answer go.
    struct JoinParser {
        std::thread& parser;
        ParsedEntryQueue& queue;
        ~JoinParser() {
            queue.stop();
            if (parser.joinable()) parser.join();
        }
    } joinParser{parser, queue};

    bool builtAny = false, retry = false;
    std::vector<PlacedEntry> toPlace;  // the entries not kept as graphics, for their places
    // The images read so far, for the contexts the graphics are built in.
    std::vector<std::pair<std::shared_ptr<ImageReference>, long>> images;
    // The graphics' entries go to the builders in runs of this many, at most
    // kRunsOut of them given and not yet taken back. Runs come back in file
    // order, so a builder held up (another process has its processor, a run
    // of large entries) holds back the take-back of every run after its own,
    // and with no room left this thread stops giving runs: the other builders
    // run dry and the parse stops for room. The room is some thirty runs a
    // builder, a few tens of milliseconds of building (at most about 12,000
    // entries' texts waiting, a tenth of a 100,000-graphic file's).
    constexpr std::size_t kRun = ParsedEntryQueue::kBatch;
    const std::size_t threads = runBuilderThreads();
    std::size_t fileBytes = 0;
    if (struct stat st {}; ::stat(path.c_str(), &st) == 0) fileBytes = static_cast<std::size_t>(st.st_size);
    const std::size_t kRunsOut = 32 * threads;
    std::optional<RunBuilders> builders;
    std::shared_ptr<BuildRun> filling;
    // A run built goes into the read as if its entries were built here, in
    // their turn: its context's registrations, fix-ups and problems after
    // those of the runs before it, each graphic in its entry's place.
    auto takeBack = [&](BuildRun& run) {
        if (run.failure) std::rethrow_exception(run.failure);
        if (run.unread) retry = true;
        if (retry) return;
        read.context.takeReadOf(run.context);
        for (std::size_t i = 0; i < run.entries.size(); ++i) {
            ParsedEntry& entry = run.entries[i];
            if (auto& made = run.made[i]; made.graphic) {
                // Its canvas takes it in its entry's place, where the
                // parse's placeholder stays; a place met twice (a canvas
                // whose graphics are listed twice) is left to the whole read.
                if (!read.context.addStreamedGraphic(run.canvases[i], entry.index, std::move(made))) {
                    retry = true;
                    return;
                }
                if (!entry.element.isNull()) queue.giveBack(std::move(entry.element));
                continue;
            }
            toPlace.emplace_back(std::move(entry));
        }
    };
    auto give = [&] {
        if (!filling) return;
        if (!builders) builders.emplace(threads, builderArenaAhead(fileBytes, threads));
        builders->give(std::exchange(filling, nullptr));
        while (auto done = builders->takeOldest(builders->given() > kRunsOut)) {
            takeBack(*done);
            builders->spend(std::move(done));
        }
    };
    auto takeAllBack = [&] {
        if (filling && !builders) {
            // A read of one run builds it here.
            const TextArea::FontLookupsKept fonts;
            const fnd::PropertyListContainersReadOnce containers;
            const StyleElementsReadOnce elements;
            const TextRunsReadOnce runs;
            filling->build();
            takeBack(*filling);
            filling = nullptr;
        }
        give();
        if (builders)
            while (auto done = builders->takeOldest(true)) takeBack(*done);
    };
    while (auto taken = queue.take()) {
        if (retry) break;  // an entry's text did not read
        ParsedEntry& entry = *taken;
        if (entry.restart) {
            // Whatever was made of the entries so far goes.
            filling = nullptr;
            if (builders)
                while (builders->takeOldest(true)) {
                }
            read = ZDStreamedRead();
            images.clear();
            builtAny = false;
            toPlace.clear();
            continue;
        }
        fnd::Value& element = entry.element;
        if (entry.list == ParsedEntry::List::Images) {
            // Graphics made so far could not see the image; image files
            // belong to packages, and damaged entries fail in the whole read.
            if (builtAny || !element.isDictionary() || element.contains(ImageFileNameKey)) {
                retry = true;
                toPlace.emplace_back(std::move(entry));
                break;
            }
            auto ref = ImageReference::fromPropertyList(element, PropertyListImportContext::CurrentPropertyListVersion);
            long id = static_cast<long>(element[ImageReferenceIDKey].integerValue(0));
            if (id > 0) ref->setIdentifier(id);
            if (!read.images) read.images = std::make_shared<ZDPortfolio>();
            ref = read.images->addImageReference(ref);
            read.context.setImageReference(ref, ref->identifier());
            images.emplace_back(ref, ref->identifier());
            queue.giveBack(std::exchange(element, read.context.addStreamedImage(ref)));
            toPlace.emplace_back(std::move(entry));
            continue;
        }
        // Its canvas is made ahead (the builders see whether it is a graphic).
        auto& made = entry.list == ParsedEntry::List::MasterGraphics ? read.masters : read.models;
        if (made.size() <= entry.canvas) made.resize(entry.canvas + 1);
        if (!made[entry.canvas]) made[entry.canvas] = ZDModel::create();
        ZDModel* canvas = made[entry.canvas].get();
        builtAny = true;
        if (!filling) {
            filling = std::make_shared<BuildRun>();
            filling->entries.reserve(kRun);
            filling->canvases.reserve(kRun);
            for (const auto& [ref, id] : images) filling->context.setImageReference(ref, id);
        }
        filling->entries.push_back(std::move(entry));
        filling->canvases.push_back(canvas);
        if (filling->entries.size() == kRun) give();
    }
    if (!retry) takeAllBack();
    filling = nullptr;
    builders.reset();
    queue.stop();
    parser.join();
    if (parseFailure) std::rethrow_exception(parseFailure);
    if (!parsed || !*parsed || retry) {
        read = ZDStreamedRead();
        return std::nullopt;
    }
    fnd::Value plist = std::move(**parsed);
    placeEntries(plist, toPlace);
    NativeReadInfo found;
    if (auto st = checkNativeDocumentVersion(plist, path, &found); !st) return fnd::Result<fnd::Value>(st.error());
    found.fileType = NativeFileTypeSingleFile;
    found.compressed = false;
    if (info) *info = found;
    noteNativeDocumentRead(path);
    return fnd::Result<fnd::Value>(std::move(plist));
}

fnd::Status readPortfolio(ZDPortfolio& portfolio, const std::string& path, NativeDocumentInfo* info,
                          NativeReadInfo* readInfo, fnd::Value* documentPropertyList) {
    // A file that needs more memory than there is fails alone: the exception
    // stops here instead of ending the program and every other open document.
    try {
        // The whole property list, when asked for, is read the usual way.
        ZDStreamedRead streamed;
        if (auto plist = documentPropertyList ? std::nullopt : readNativeDocumentAsItStreams(path, streamed, readInfo)) {
            if (!*plist) return plist->error();
            fnd::Status st = portfolio.loadStreamedPropertyListRepresentation(**plist, path, streamed);
            if (!st) return st;
            if (info) *info = NativeDocumentInfo::fromPropertyList(**plist);
            return {};
        }
        auto plist = readNativeDocument(path, readInfo);
        if (!plist) return plist.error();
        fnd::Status st = portfolio.loadPropertyListRepresentation(*plist, path);
        if (!st) return st;
        if (info) *info = NativeDocumentInfo::fromPropertyList(*plist);
        // Moved out last, because the document entries are still read from the list just above.
        if (documentPropertyList) *documentPropertyList = std::move(*plist);
        return {};
    } catch (const std::bad_alloc&) {
        return nativeDocumentOutOfMemoryError(path);
    } catch (const std::length_error&) {
        // Standard containers throw this instead of bad_alloc when asked to grow past their
        // maximum size.
        return nativeDocumentOutOfMemoryError(path);
    }
}
