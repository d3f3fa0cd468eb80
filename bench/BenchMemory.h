#pragma once
// What the memory benchmarks share: the process's own figures, a step run in
// a child of this program (so that each step starts from a fresh heap), and
// the summaries they print.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
inline long statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1) * 1024;
    return -1;
}

// Starts the peak (VmHWM) again from the resident size now.
inline bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// Runs this program again with ARGS (argv[1] on); answers what it wrote on its
// standard output, or nothing when it did not exit with status 0.
inline std::optional<std::string> childOutput(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv{const_cast<char*>("bench-child")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// The switches every memory benchmark takes: --runs=N (each step's runs, the
// median kept) and --blocks=A,B,... (the drawings' sizes, in blocks of 1,000
// graphics).
struct MemoryRuns {
    int runs = 3;
    std::vector<int> blockCounts = {1, 10};
};

inline MemoryRuns memoryRuns(int argc, char** argv) {
    MemoryRuns r;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) r.runs = std::max(1, std::atoi(argv[i] + 7));
        if (std::strncmp(argv[i], "--blocks=", 9) == 0) {
            r.blockCounts.clear();
            std::stringstream ss(argv[i] + 9);
            for (std::string item; std::getline(ss, item, ',');) r.blockCounts.push_back(std::max(1, std::atoi(item.c_str())));
        }
    }
    return r;
}

// A fresh folder of this run's files in the temporary folder ("zd-NAME-PID").
inline std::string scratchFolder(const std::string& name) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("zd-" + name + "-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    return folder;
}

inline long median(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double mb(long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace bench
