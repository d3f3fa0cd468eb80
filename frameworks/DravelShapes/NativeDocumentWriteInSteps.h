#pragma once
// A native document written without holding the thread that owns the model
// for long: the graphics lists' entries are made on the calling thread a few
// at a time (step), and a thread of the write's own makes the text and the
// file from them as they come, in the same order and the same bytes as
// writeNativeDocumentInPieces. At most a bounded number of made entries wait
// between the two, so memory stays near what the streamed write holds.
//
// step, walked and result are for the calling thread only; the model must not
// change while entries are still to be made (the caller checks and gives the
// write up when it does). Destroying the write before it is done stops its
// thread and removes what it wrote.

#include <functional>
#include <memory>
#include <string>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

class NativeDocumentWriteInSteps {
public:
    // Starts writing plist (pieces.plist with other entries added) at path.
    // wake is called on the write's thread when step has work again after it
    // answered Waiting. Null when no thread could be had (write at once then).
    static std::unique_ptr<NativeDocumentWriteInSteps> start(ZDPortfolio::PropertyListInPieces pieces, fnd::Value plist,
                                                             const std::string& path, const NativeWriteOptions& options,
                                                             std::function<void()> wake);
    ~NativeDocumentWriteInSteps();
    NativeDocumentWriteInSteps(const NativeDocumentWriteInSteps&) = delete;
    NativeDocumentWriteInSteps& operator=(const NativeDocumentWriteInSteps&) = delete;

    enum class Progress {
        More,     // entries are wanted: step again
        Waiting,  // the write's thread has what it needs for now: step again after wake
        Done,     // the write is over: see result
    };
    // Makes entries for about budget seconds (at least one when one is wanted).
    Progress step(double budget);
    // Whether every graphics list has been made: nothing more is read from
    // the model.
    bool walked() const;
    // After Done: how the write went. When a graphic used an image the list
    // made ahead lacks, the write is given up and imagesMissed answers true:
    // the caller writes the whole list instead.
    fnd::Status result() const;
    bool imagesMissed() const;

    struct Impl;

private:
    explicit NativeDocumentWriteInSteps(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

namespace nativewriteinsteps::testing {
// How many made entries may wait for the write's thread (256 unless set; 0 puts it back).
void setCapacity(std::size_t entries);
}  // namespace nativewriteinsteps::testing
