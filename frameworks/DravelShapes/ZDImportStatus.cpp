/*
 * Keeps the state of one import and announces its changes to observers. The setters clean their
 * input and store it, then post at once for a new file, message, end or cancel request, while
 * changes of work or total pass a filter that drops small steps. The fraction last posted is what
 * that filter compares against.
 */
#include "DravelShapes/ZDImportStatus.h"

#include <algorithm>
#include <cmath>

#include "foundation/NotificationCenter.h"

ZDImportStatus::ZDImportStatus() = default;

ZDImportStatus& ZDImportStatus::sharedStatus() {
    static ZDImportStatus status;
    return status;
}

void ZDImportStatus::beginOpeningFilename(const std::string& path) {
    // Tested before importing_ is set: an import already running means a nested file, which must
    // not clear a pending cancel.
    if (!importing_) cancelled_ = false;
    importing_ = true;
    filename_ = path;
    message_.clear();
    total_ = 0;
    work_ = 0;
    post();
}

void ZDImportStatus::setTotalWork(double total) {
    total_ = std::isfinite(total) && total > 0 ? total : 0;
    // Work may have been counted before the total was known.
    if (total_ > 0) work_ = std::min(work_, total_);
    postIfProgressed();
}

void ZDImportStatus::setWork(double work) {
    if (!std::isfinite(work)) return;
    work_ = std::max(0.0, work);
    if (total_ > 0) work_ = std::min(work_, total_);
    postIfProgressed();
}

void ZDImportStatus::incrementWork() { setWork(work_ + 1); }

void ZDImportStatus::setMessage(std::string message) {
    if (message == message_) return;
    message_ = std::move(message);
    post();
}

void ZDImportStatus::done() {
    if (!importing_) return;
    importing_ = false;
    post();
}

void ZDImportStatus::cancel() {
    if (!importing_ || cancelled_) return;
    cancelled_ = true;
    post();
}

std::string ZDImportStatus::displayName() const {
    std::string name = filename_;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // "/a/b/" gives "b"; a lone "/" stays as it is.
    if (auto slash = name.find_last_of('/'); slash != std::string::npos && name.size() > 1) name = name.substr(slash + 1);
    return name;
}

double ZDImportStatus::fractionDone() const { return total_ > 0 ? work_ / total_ : -1; }

void ZDImportStatus::post() {
    // Stored before posting, so an observer that reports progress from its callback is measured
    // against this step.
    postedFraction_ = fractionDone();
    fnd::NotificationCenter::defaultCenter().post(ImportStatusDidChangeNotification, this);
}

// A large import counts every element it reads; observers only hear of
// visible steps.
void ZDImportStatus::postIfProgressed() {
    double fraction = fractionDone();
    // Posts when the total becomes known or unknown, after a step of a hundredth, and on reaching
    // the end, even from 0.995.
    if ((fraction < 0) != (postedFraction_ < 0) || std::fabs(fraction - postedFraction_) >= 0.01 ||
        (fraction >= 1 && postedFraction_ < 1))
        post();
}
