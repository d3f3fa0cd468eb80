/*
 * Replaces null messages and file names with plain text before handing them to the foundation's
 * backtrace recorder or its log.
 */
#include "ZorvBase/ZBAssertions.h"

#include <mutex>
#include <set>
#include <string>

#include "foundation/Log.h"

void ZBRecordBacktrace(const char* message, int skipFrames) {
    fnd::recordBacktrace(message ? message : "", skipFrames);
}

void ZBRecordBacktraceAt(const char* message, int skipFrames, const char* file, int line) {
    std::string location;
    if (file) location = std::string(file) + ":" + std::to_string(line);
    fnd::recordBacktrace(message ? message : "", skipFrames, location);
}

void ZBPortingNotice(const char* file, int line, const char* message) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, int>> seen;
    {
        // The lock covers just the lookup, so logging does not hold up other threads; a file and
        // line pair already in the set returns silently.
        std::lock_guard lock(mutex);
        if (!seen.emplace(file ? file : "", line).second) return;
    }
    fnd::logf("Porting notice (%s:%d): %s", file ? file : "?", line, message ? message : "");
}
