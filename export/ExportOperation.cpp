/*
 * Carries out an export: asks a callback for the finished contents as file wrappers, then writes
 * them to the destination and records the resulting paths. Single files go through one shared
 * write step, while sets of files become a folder that is written as a whole. Failures are
 * recorded on the operation rather than returned, and the first one ends the export. Cancellation
 * is polled between steps, so a callback already under way finishes first, and output completed
 * after a cancel is deleted again.
 */
#include "export/ExportOperation.h"

#include <cstdio>
#include <filesystem>

#include "DravelShapes/ZDExportTypes.h"

namespace fs = std::filesystem;

ExportOperation::~ExportOperation() = default;

// Dereferences the destination unchecked, so callers must first make sure that one is set. For a
// type whose folders carry no extension, "/out/Plan.png" becomes "/out/Plan"; with no type set the
// path stays as given.
std::string ExportOperation::folderDestination() const {
    // Types whose folders carry no extension drop the one the name was given.
    std::string folder = *url_;
    if (type_ && !exportTypeDirectoryShouldHaveFileExtension(*type_)) {
        fs::path p(folder);
        if (p.has_extension()) folder = (p.parent_path() / p.stem()).string();
    }
    return folder;
}

// Removes whatever stands at the current destination, so that must already be the path really
// written. A failed removal is recorded as an error of the operation.
void ExportOperation::deletePrevious() {
    if (!url_) return;
    if (fnd::Status s = exportfiles::removeItem(*url_); !s) {
        std::printf("Error deleting previous temp document at %s with error %s\n", url_->c_str(),
                    s.error().localizedDescription.c_str());
        std::fflush(stdout);
        recordError(s.error());
    }
}

void ExportOperation::writeOutWithExportedFile(const ExportFileWrapper& wrapper) {
    if (!url_ || isCancelled()) return;
    if (fnd::Status s = exportfiles::writeWrapperReplacing(wrapper, *url_); !s) {
        recordError(s.error());
        return;
    }
    exportURLs_.push_back(*url_);
    // Cancelled while writing: the result is not wanted.
    if (isCancelled()) deletePrevious();
}

void EmptyOperation::main() {
    std::printf("CHOSEN EXPORT CONFIGURATION NOT YET IMPLEMENTED.  Expect no output.\n");
    std::fflush(stdout);
}

void SingleFileExportOperation::exportMainOperation() {
    if (isCancelled() || !url_ || !exportBlock_) return;
    ExportBlockResult result = exportBlock_(*this);
    if (!result) {
        recordError(result.error());
        return;
    }
    // A successful result may still hold no file; then nothing is written and no error is
    // recorded.
    if (*result) writeOutWithExportedFile(**result);
}

void MultiFileExportOperation::exportMainOperation() {
    if (isCancelled() || !url_) return;
    if (exportSpecifiers_.size() == 1) {
        if (isCancelled()) return;
        ExportItemResult result = individualExport_(exportSpecifiers_.front(), 0, *this);
        if (!result) {
            recordError(result.error());
            return;
        }
        if (*result && (*result)->size() == 1) {
            writeOutWithExportedFile((*result)->front());
            return;
        }
        // Several files (an image map's picture and page): a folder of them.
    }

    const std::string folder = folderDestination();
    // Must precede the write: deletePrevious removes what this field names, which has to be the
    // folder and not the path first given.
    url_ = folder;

    // The folder is built beside its place and put there whole.
    std::vector<ExportFileWrapper::Entry> entries;
    for (std::size_t index = 0; index < exportSpecifiers_.size(); ++index) {
        if (isCancelled()) return;
        ExportItemResult result = individualExport_(exportSpecifiers_[index], index, *this);
        if (!result) {
            recordError(result.error());
            return;
        }
        if (!*result) continue;
        for (ExportFileWrapper& wrapper : **result) {
            // An entry is addressed by its name inside the folder, so a nameless file is left out.
            if (wrapper.preferredFilename.empty()) continue;
            std::string name = exportfiles::fileSystemSafeName(wrapper.preferredFilename);
            // Equal names: the later ones get a free name of their own.
            auto taken = [&](const std::string& n) {
                for (const auto& e : entries)
                    if (e.name == n) return true;
                return false;
            };
            if (taken(name)) {
                const fs::path p(name);
                const std::string stem = p.stem().string(), ext = p.extension().string();
                // With "Page.png" taken, the next tries are "Page 2.png", then "Page 3.png". Each
                // candidate is made safe again before it is compared, because the safe form is
                // what gets stored.
                for (int n = 2; taken(name); ++n)
                    name = exportfiles::fileSystemSafeName(stem + " " + std::to_string(n) + ext);
            }
            entries.push_back({name, std::move(wrapper)});
        }
    }
    if (isCancelled() || entries.empty()) return;
    std::vector<std::string> names;
    // Names are copied first because the entries are moved into the folder wrapper below.
    for (const auto& e : entries) names.push_back(e.name);
    if (fnd::Status s = exportfiles::writeWrapperReplacing(ExportFileWrapper::folder(std::move(entries)), folder); !s) {
        recordError(s.error());
        return;
    }
    for (const std::string& name : names) exportURLs_.push_back((fs::path(folder) / name).string());
    if (isCancelled()) deletePrevious();
}

void SVGExportOperation::exportMainOperation() {
    if (isCancelled() || !url_ || !producer_) return;
    fnd::Result<ExportFileWrapper> result = producer_();
    if (!result) {
        recordError(result.error());
        return;
    }
    // The folder branch below has no check of its own before writing, unlike
    // writeOutWithExportedFile.
    if (isCancelled()) return;
    if (!result->isDirectory) {
        writeOutWithExportedFile(*result);
        return;
    }
    const std::string folder = folderDestination();
    url_ = folder;
    if (fnd::Status s = exportfiles::writeWrapperReplacing(*result, folder); !s) {
        recordError(s.error());
        return;
    }
    // Only the top-level children are reported, not the contents of nested folders.
    for (const auto& entry : result->children) exportURLs_.push_back((fs::path(folder) / entry.name).string());
    if (isCancelled()) deletePrevious();
}
