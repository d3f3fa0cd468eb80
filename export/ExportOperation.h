#pragma once
// ExportOperation: one export job. The driver (ExportHelper) gives it what
// produces the files (a block, or items with a closure per item), its
// destination and export type; the operation runs its export step on one
// thread (the export queue's or the caller's), writes what it gets, and
// records every file it wrote and the first failure.
//
// A destination is replaced only by a finished result: each result is
// written beside it under a temporary name and renamed over it, so a
// failure or a cancellation keeps what was there. Cancellation is read at
// the start of the step, before and after each write, and before each item.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentModel.subproj/ExportImageSpecifier.h"
#include "export/ExportFileWrapper.h"
#include "foundation/Result.h"

class ExportOperation {
public:
    virtual ~ExportOperation();

    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> url) { url_ = std::move(url); }
    const std::optional<fnd::Error>& exportError() const { return exportError_; }
    void setExportError(std::optional<fnd::Error> error) { exportError_ = std::move(error); }
    const std::vector<std::string>& exportURLs() const { return exportURLs_; }
    void setExportURLs(std::vector<std::string> urls) { exportURLs_ = std::move(urls); }
    const std::optional<int>& type() const { return type_; }
    void setType(std::optional<int> type) { type_ = type; }

    // Any thread.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

    // The queue's entry point: the export step.
    virtual void main() { exportMainOperation(); }
    virtual void exportMainOperation() {}
    // Removes what is at url (a result written by this operation that is no
    // longer wanted).
    virtual void deletePrevious();
    // Writes the wrapper in place of url and records the outcome.
    virtual void writeOutWithExportedFile(const ExportFileWrapper& wrapper);
    // Where a result that is a folder goes: url, without its extension for
    // the types whose folders have none.
    std::string folderDestination() const;

protected:
    ExportOperation() = default;
    // Keeps the first failure: the one the caller is told.
    void recordError(const fnd::Error& error) {
        if (!exportError_) exportError_ = error;
    }

    std::optional<std::string> url_;
    std::optional<fnd::Error> exportError_;
    std::vector<std::string> exportURLs_;
    std::optional<int> type_;
    std::atomic<bool> cancelled_{false};
};

// An export the program cannot make: says so on standard output when queued.
class EmptyOperation : public ExportOperation {
public:
    EmptyOperation() = default;
    void main() override;
};

// What a block or item closure yields: wrappers, nothing (no result, no
// failure), or the producer's failure.
using ExportBlockResult = fnd::Result<std::optional<ExportFileWrapper>>;
using ExportItemResult = fnd::Result<std::optional<std::vector<ExportFileWrapper>>>;

// One file from a block, written at url.
class SingleFileExportOperation : public ExportOperation {
public:
    using ExportBlock = std::function<ExportBlockResult(const ExportOperation&)>;
    explicit SingleFileExportOperation(ExportBlock block) : exportBlock_(std::move(block)) {}
    const ExportBlock& exportBlock() const { return exportBlock_; }
    void exportMainOperation() override;

private:
    ExportBlock exportBlock_;
};

// One file per item: one item yielding one file takes the place of url;
// otherwise the files go into a folder at url (without its extension when
// the type's folders have none).
class MultiFileExportOperation : public ExportOperation {
public:
    // The item, its index in the list, and the operation (for its cancelled flag).
    using IndividualExport =
        std::function<ExportItemResult(const ExportImageSpecifier&, std::size_t, const ExportOperation&)>;
    MultiFileExportOperation(std::vector<ExportImageSpecifier> items, IndividualExport individualExport)
        : exportSpecifiers_(std::move(items)), individualExport_(std::move(individualExport)) {}
    const std::vector<ExportImageSpecifier>& exportSpecifiers() const { return exportSpecifiers_; }
    void exportMainOperation() override;
    // The files of one item, not written.
    ExportItemResult exportOne(std::size_t index) const {
        return individualExport_(exportSpecifiers_.at(index), index, *this);
    }

private:
    std::vector<ExportImageSpecifier> exportSpecifiers_;
    IndividualExport individualExport_;
};

// The SVG export: its producer yields one drawing (written at the
// destination) or a folder of them (written whole, at the destination
// without its extension), and the producer's failure is the operation's.
class SVGExportOperation : public ExportOperation {
public:
    using Producer = std::function<fnd::Result<ExportFileWrapper>()>;
    explicit SVGExportOperation(Producer producer) : producer_(std::move(producer)) {}
    void exportMainOperation() override;

private:
    Producer producer_;
};
