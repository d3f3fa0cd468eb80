/*
 * Writes a crash report from inside a signal handler. enableCrashCatching prepares the folder and
 * its path ahead of time; the handler then builds a file name, writes the report and raises the
 * signal again. The address is read only at the crash, so it may be set before or after enabling.
 */
#include "app/ZDCrashCatcher.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "app/ZDApplicationSupport.h"

namespace {

// Fixed buffers: the handler must not allocate.
char gFolder[4096];
char gAddress[256];

void writeText(int fd, const char* s) {
    // The negation uses the result of write, which a plain cast to void does not do for compilers
    // that warn about it.
    if (s) (void)!::write(fd, s, std::strlen(s));
}

void writeNumber(int fd, long long n) {
    char buf[32];
    int i = sizeof buf;
    bool negative = n < 0;
    // Negating in unsigned arithmetic also holds for the smallest long long. For -42 the digits
    // fill the buffer from its end, then the sign goes in front and three bytes are written.
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        buf[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u && i > 1);
    if (negative) buf[--i] = '-';
    (void)!::write(fd, buf + i, sizeof buf - i);
}

void handler(int sig) {
    // The folder takes at most 4095 characters; the name, digits and extension add fewer than 60,
    // so 4200 is enough.
    char path[4200];
    std::size_t n = std::strlen(gFolder);
    std::memcpy(path, gFolder, n);
    path[n] = 0;
    std::strcat(path, "/ZorvDravel-");
    // pid and time make the name unique enough; the digits are written by hand.
    char digits[64];
    int len = 0;
    long long values[2] = {static_cast<long long>(::time(nullptr)), static_cast<long long>(::getpid())};
    // Digits come out last first and are turned round through tmp: time 1700 and pid 42 give
    // "1700-42", ended by the zero.
    for (int v = 0; v < 2; ++v) {
        char tmp[24];
        int k = 0;
        long long x = values[v];
        do {
            tmp[k++] = static_cast<char>('0' + x % 10);
            x /= 10;
        } while (x);
        while (k) digits[len++] = tmp[--k];
        digits[len++] = v == 0 ? '-' : 0;
    }
    std::strcat(path, digits);
    std::strcat(path, ".crash");

    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        writeText(fd, "ZorvDravel crashed.\nSignal: ");
        writeNumber(fd, sig);
        writeText(fd, " (");
        writeText(fd, strsignal(sig));
        writeText(fd, ")\nTime: ");
        writeNumber(fd, static_cast<long long>(::time(nullptr)));
        writeText(fd, "\nReport to: ");
        writeText(fd, gAddress);
        writeText(fd, "\n\nBacktrace:\n");
        void* frames[128];
        int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Die as the signal would have.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

namespace ZCCCrashCatcher {

void setCrashEmailAddress(const std::string& address) {
    // strncpy fills the rest with zeros, so a shorter address leaves no tail of a longer one, and
    // the last byte stays zero.
    std::strncpy(gAddress, address.c_str(), sizeof gAddress - 1);
}

std::string crashReportFolder() { return zd::crashReportsFolder(); }

void enableCrashCatching() {
    const std::string folder = crashReportFolder();
    std::error_code ec;
    // A failure is not thrown; it costs the report, while the handler still ends the process.
    std::filesystem::create_directories(folder, ec);
    std::strncpy(gFolder, folder.c_str(), sizeof gFolder - 1);
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warm[1];
    (void)::backtrace(warm, 1);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        // The default action is back as soon as the handler starts, so a fault inside it cannot
        // start it again.
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace ZCCCrashCatcher
