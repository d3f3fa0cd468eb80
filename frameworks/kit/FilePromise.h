#pragma once
// Files that another program promises in a drag: the source names a file
// and writes it where the destination asks, while the drop is handled (on
// X, the direct-save protocol that browsers and archive managers offer).
// The drag pasteboard then carries PasteboardTypeFilePromise, whose data
// is the file name the source proposes.

#include <functional>
#include <string>
#include <vector>

namespace fnd {
class OperationQueue;
struct Error;
}  // namespace fnd

namespace kit {

class Pasteboard;

inline constexpr const char* PasteboardTypeFilePromise = "XdndDirectSave0";

class FilePromiseReceiver {
public:
    explicit FilePromiseReceiver(std::string fileName) : fileName_(std::move(fileName)) {}
    // The name the source proposes, reduced to a plain file name.
    const std::string& fileName() const { return fileName_; }
    // The type identifiers of the promised files, by their names.
    std::vector<std::string> fileTypes() const;

    // Called on the queue for each file: its path, or the error that kept it away.
    using Reader = std::function<void(const std::string& path, const fnd::Error* error)>;
    // Asks the source to write its file into folder, then hands it to the
    // reader on queue. Only while the drop is handled (from
    // performDragOperation): later the source no longer listens, and the
    // reader is given an error.
    void receivePromisedFilesAtDestination(const std::string& folder, fnd::OperationQueue& queue, Reader reader) const;

private:
    std::string fileName_;
};

// The receivers of the files a drag's pasteboard promises (none when it promises none).
std::vector<FilePromiseReceiver> filePromiseReceivers(Pasteboard& pasteboard);

namespace testing {
// Stands in for the source of a promise: writes the file asked for (its full
// path) and answers whether it did. None: the real drop's source is asked.
void setFilePromiseWriter(std::function<bool(const std::string& path)> writer);
}  // namespace testing

}  // namespace kit
