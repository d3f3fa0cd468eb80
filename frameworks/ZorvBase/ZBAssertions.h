#pragma once
// Assertions, "cannot happen" markers and porting notices. None of them stops
// the program: a failure records a backtrace of the calling point, logs it and
// returns, and execution goes on with the caller's fallback.

#include <cstddef>

// Records a backtrace of the caller's point with the message and returns.
// skipFrames leaves out that many innermost frames (2: this function and the
// helper that called it).
void ZBRecordBacktrace(const char* message, int skipFrames);
void ZBRecordBacktraceAt(const char* message, int skipFrames, const char* file, int line);

// Logs "Porting notice (file:line): message" the first time a given site runs.
void ZBPortingNotice(const char* file, int line, const char* message);

// A point the program should never reach.
#define NOTREACHED() ZBRecordBacktraceAt("NOTREACHED", 2, __FILE__, __LINE__)
// A condition that should hold; when it does not, a backtrace is recorded.
#define ZB_ASSERT(cond)                                                                 \
    do {                                                                                \
        if (!(cond)) ZBRecordBacktraceAt("Assertion failed: " #cond, 2, __FILE__, __LINE__); \
    } while (0)
// Marks code whose port is unfinished; says so once per site.
#define ZB_PORTING_NOTICE(message) ZBPortingNotice(__FILE__, __LINE__, message)
