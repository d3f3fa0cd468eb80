// What every benchmark program shares: a console reporter that remembers the
// median of each benchmark, so the program can print its ratios at the end,
// and the main() steps around it (a default number of repetitions unless the
// command line gives one, so there are medians to compare).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace bench {

// Qt's offscreen platform (unless QT_QPA_PLATFORM names a platform) with one
// screen of 2560 x 1600 pixels. The platform's own screen is 800 x 800, and
// kit keeps a titled window within its screen, so a window of 1920 x 1080
// came out as large as that screen allows: the pictures were smaller than
// the benchmarks said. Call before anything makes Qt's application object.
inline void useOffscreenPlatform() {
    if (std::getenv("QT_QPA_PLATFORM")) return;
    std::error_code error;
    const std::filesystem::path config =
        std::filesystem::temp_directory_path(error) / ("zd-bench-screen-" + std::to_string(::getuid()) + ".json");
    std::ofstream(config) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 2560, "height": 1600, "dpi": 96, "dpr": 1}]})"
                          << "\n";
    static std::string platform;
    platform = "offscreen:configfile=" + config.string();
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

// HOME and the XDG data, config and state folders point into a new temporary
// folder <prefix>-XXXXXX while this lives, so what a benchmark's windows and
// documents remember (frames, recent documents, defaults) stays out of the
// user's own; the folder is removed with it. Make it before Qt's application
// object.
class TemporaryHome {
public:
    explicit TemporaryHome(const std::string& prefix) {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) return;
        root_ = pattern;
        std::filesystem::create_directories(root_ / "home", error);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    ~TemporaryHome() {
        std::error_code error;
        if (!root_.empty()) std::filesystem::remove_all(root_, error);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    std::filesystem::path root_;
};

// Which name a median is remembered under: the benchmark's function name
// ("BM_Open") or its full run name with arguments ("BM_Open/0/real_time").
enum class MedianNames { Function, Full };

// Prints every run and remembers the medians (in the benchmark's time unit).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(MedianNames names = MedianNames::Function) : names_(names) {}

    std::map<std::string, double> medians;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred)
                medians[names_ == MedianNames::Full ? r.run_name.str() : r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

private:
    MedianNames names_;
};

// Initializes Google Benchmark with the command line, adding
// --benchmark_repetitions=<defaultRepetitions> unless an argument already
// names the repetitions.
inline void initializeBenchmarks(int argc, char** argv, int defaultRepetitions) {
    std::vector<char*> args(argv, argv + argc);
    bool hasRepetitions = false;
    for (int i = 1; i < argc; ++i) hasRepetitions = hasRepetitions || std::strstr(argv[i], "repetitions");
    static std::string reps;
    reps = "--benchmark_repetitions=" + std::to_string(defaultRepetitions);
    if (!hasRepetitions) args.push_back(reps.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
}

// The command line with --benchmark_enable_random_interleaving=true added
// unless an argument already names the interleaving: the repetitions of the
// benchmarks alternate, so the load of a shared machine falls on all alike.
// The strings live to the end of the process.
inline std::vector<char*> argumentsWithInterleaving(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) given = given || std::strstr(argv[i], "interleaving");
    if (!given) args.push_back(interleave.data());
    return args;
}

// Prints the share of pixels (0 to 1) in which a benchmark's two pictures of
// `what` differ and whether it is within the tolerance (a share too). Two
// sides drawing different pictures measure different work: the caller ends
// its run with a failure when this answers false.
inline bool picturesAgree(const char* what, double differingShare, double tolerance) {
    const bool agree = differingShare <= tolerance;
    std::printf("%s: pictures differ in %.4f %% of pixels (tolerance %.4f %%)%s\n", what, 100 * differingShare,
                100 * tolerance, agree ? "" : ": THE PICTURES DIFFER, THE RUN FAILS");
    std::fflush(stdout);
    return agree;
}

// The median remembered under the name; 0 when there is none.
inline double medianOf(const std::map<std::string, double>& medians, const std::string& name) {
    auto it = medians.find(name);
    return it == medians.end() ? 0.0 : it->second;
}

// Runs the benchmarks selected on the (already parsed) command line with a
// RatioReporter, shuts the library down and returns the medians.
inline std::map<std::string, double> runInitializedBenchmarks(MedianNames names = MedianNames::Function) {
    RatioReporter reporter(names);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return std::move(reporter.medians);
}

// The whole of a benchmark's run: initializes with the default repetitions,
// calls beforeRun (to build and describe the scene once the flags are
// parsed), runs and returns the medians.
inline std::map<std::string, double> runBenchmarks(int argc, char** argv, int defaultRepetitions,
                                                   const std::function<void()>& beforeRun = {},
                                                   MedianNames names = MedianNames::Function) {
    initializeBenchmarks(argc, argv, defaultRepetitions);
    if (beforeRun) beforeRun();
    return runInitializedBenchmarks(names);
}

// Where the calling thread's time went between two moments, from the
// kernel's account of it (/proc/thread-self/schedstat): running, ready but
// waiting for a processor, and neither (asleep: waiting for another thread,
// a lock or the system). On a loaded machine a step's wall time exceeds its
// thread's CPU time by the last two; they say which.
struct ThreadTimes {
    double wall = 0, running = 0, waitingForCpu = 0;  // seconds

    static ThreadTimes now() {
        ThreadTimes t;
        t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long run = 0, wait = 0;
            if (std::fscanf(f, "%llu %llu", &run, &wait) == 2) {
                t.running = double(run) * 1e-9;
                t.waitingForCpu = double(wait) * 1e-9;
            }
            std::fclose(f);
        }
        return t;
    }
    ThreadTimes since(const ThreadTimes& earlier) const {
        return {wall - earlier.wall, running - earlier.running, waitingForCpu - earlier.waitingForCpu};
    }
    // Milliseconds an iteration: "running", "readyMs" (waiting for a
    // processor) and "asleepMs" (the rest of the wall time).
    void count(benchmark::State& state) const {
        const auto perStep = benchmark::Counter::kAvgIterations;
        state.counters["runningMs"] = benchmark::Counter(running * 1e3, perStep);
        state.counters["readyMs"] = benchmark::Counter(waitingForCpu * 1e3, perStep);
        state.counters["asleepMs"] = benchmark::Counter((wall - running - waitingForCpu) * 1e3, perStep);
    }
};

}  // namespace bench
