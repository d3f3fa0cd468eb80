/*
 * Formats messages, sends each finished line to the innermost capture or to standard error, and
 * records backtraces on top of that. logf formats first and hands the text to logLine, which picks
 * the destination while holding the log mutex; the same mutex guards the stack of captures and the
 * lines each has collected. The count and the last backtrace record have a mutex of their own, and
 * the two are never held together.
 */
#include "foundation/Log.h"

#include <execinfo.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace fnd {
namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

// The stack of active captures, innermost last. Guarded by logMutex().
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> c;
    return c;
}

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // The first pass uses up the copy, so args is still fresh for the second pass when the text
    // does not fit.
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    // One byte more for the terminator that vsnprintf writes, cut off again below: 600 characters
    // need a buffer of 601.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

struct BacktraceState {
    std::mutex mutex;
    std::size_t count = 0;
    BacktraceRecord last;
};

BacktraceState& backtraces() {
    static BacktraceState s;
    return s;
}

}  // namespace

struct LogCapture::State {
    std::vector<std::string> lines;
};

std::string stringWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

void logLine(std::string_view line) {
    std::lock_guard lock(logMutex());
    auto& c = captures();
    if (!c.empty()) {
        // append takes no lock because the mutex is already held here, and a std::mutex must not
        // be locked twice by one thread.
        c.back()->append(line);
        if (!c.back()->echo_) return;
    }
    std::string out(line);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    logLine(s);
}

LogCapture::LogCapture(bool echo) : state_(new State), echo_(echo) {
    std::lock_guard lock(logMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    {
        std::lock_guard lock(logMutex());
        auto& c = captures();
        // Searched for rather than popped, since captures may be destroyed in another order than
        // they were made.
        for (auto it = c.begin(); it != c.end(); ++it)
            if (*it == this) {
                c.erase(it);
                break;
            }
    }
    delete state_;
}

void LogCapture::append(std::string_view line) { state_->lines.emplace_back(line); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(logMutex());
    return state_->lines;
}

std::size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(logMutex());
    std::size_t n = 0;
    for (const auto& l : state_->lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(logMutex());
    state_->lines.clear();
}

void recordBacktrace(std::string_view message, int skipFrames, std::string_view location) {
    constexpr int kMaxFrames = 64;
    void* addresses[kMaxFrames];
    const int n = ::backtrace(addresses, kMaxFrames);
    BacktraceRecord record;
    record.message = std::string(message);
    record.location = std::string(location);
    // A negative value would index before the first symbol.
    if (skipFrames < 0) skipFrames = 0;
    // The symbols come in one allocated block, so a single free releases them; when that
    // allocation fails, the record keeps no frames.
    if (char** symbols = ::backtrace_symbols(addresses, n)) {
        for (int i = skipFrames; i < n; ++i) record.frames.emplace_back(symbols[i]);
        std::free(symbols);
    }

    std::string text = record.message;
    if (!record.location.empty()) text += " (" + record.location + ")";
    text += "\nBacktrace:";
    for (const auto& f : record.frames) text += "\n  " + f;
    logLine(text);

    auto& s = backtraces();
    std::lock_guard lock(s.mutex);
    ++s.count;
    s.last = std::move(record);
}

std::size_t backtraceRecordCount() {
    auto& s = backtraces();
    std::lock_guard lock(s.mutex);
    return s.count;
}

BacktraceRecord lastBacktraceRecord() {
    auto& s = backtraces();
    std::lock_guard lock(s.mutex);
    return s.last;
}

}  // namespace fnd
