#pragma once
// Diagnostics: plain formatted lines on standard error, a capture that tests
// use to read them, and backtrace recording for "cannot happen" points and
// failed assertions (the backtrace is logged and kept; execution goes on).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// printf-style formatting into a std::string.
std::string stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line (a newline is added) to standard error, or to the innermost
// active LogCapture. Thread-safe; lines are never interleaved.
void logLine(std::string_view line);
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While alive, collects the lines logged by any thread instead of writing them
// to standard error (or as well, when echo is true). Captures nest: the
// innermost one receives the lines.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // Number of lines that contain text.
    std::size_t count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear();

private:
    friend void logLine(std::string_view);
    void append(std::string_view line);
    struct State;
    State* state_;
    bool echo_;
};

struct BacktraceRecord {
    std::string message;
    std::string location;             // "file:line" when the caller gave one
    std::vector<std::string> frames;  // symbolized frames, innermost first
};

// Records a backtrace of the calling point: logs the message, the location and
// the frames, keeps the record, and returns. skipFrames leaves out that many
// innermost frames (1 leaves out recordBacktrace itself).
void recordBacktrace(std::string_view message, int skipFrames = 1, std::string_view location = {});
// The number of backtraces recorded in this process, and the last one.
std::size_t backtraceRecordCount();
BacktraceRecord lastBacktraceRecord();

}  // namespace fnd
