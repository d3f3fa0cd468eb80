// Property list reading and writing at scale: a ~50 MB document of 200,000
// dictionaries, written as XML and binary, read back with our codecs and,
// side by side, with libxml2's bare streaming parse of the same XML (in
// process and as `xmllint --stream --noout`) and libplist's reader of the same
// binary file (in process through libplist's plist_from_bin, and as
// `plistutil`). Prints the medians and the ratios at the end.
//
// Times are CPU time (user + system) of the work, taken in process for the
// in-process readers and from the child's resource usage for the programs:
// on a shared machine they vary far less than wall time. A reader's time
// includes freeing what it built.
//
//   plist_bench [--items=N] [--keep] [google benchmark flags]
// --keep leaves the generated files in their temporary folder.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libxml/xmlreader.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BareSAX2Parse.h"
#include "BenchSupport.h"
#include "foundation/PropertyList.h"

extern char** environ;

using namespace fnd;

namespace {

constexpr int kRepetitions = 7;

std::string gDir, gXMLPath, gBinaryPath;
Value gDocument;

Value makeDocument(int items) {
    Array list;
    list.reserve(static_cast<std::size_t>(items));
    const char* words[] = {"rectangle", "ellipse", "connector", "Grüße", "a & b", "<tag>", "日本語", "line"};
    for (int i = 0; i < items; ++i) {
        Dictionary d;
        d.emplace("id", Value(static_cast<long long>(i) * 7919));
        d.emplace("name", Value(std::string(words[i % 8]) + " " + std::to_string(i)));
        d.emplace("x", Value(i * 0.25 - 1000.5));
        d.emplace("on", Value(i % 3 == 0));
        d.emplace("date", Value(Date{700000000.0 + i}));
        Bytes blob(4 + i % 8);
        for (std::size_t k = 0; k < blob.size(); ++k) blob[k] = static_cast<std::uint8_t>(i + k * 31);
        d.emplace("data", Value(std::move(blob)));
        d.emplace("pts", Value(Array{Value(i % 100), Value(std::string("p") + std::to_string(i % 17))}));
        list.push_back(Value(std::move(d)));
    }
    Dictionary root;
    root.emplace("items", Value(std::move(list)));
    root.emplace("version", Value(3));
    return Value(std::move(root));
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs a program with its output discarded; its CPU time in seconds, or a
// negative number when it fails.
double runQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage ru {};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

// libplist, loaded at run time (Debian ships its library with plistutil, without headers).
using plist_t = void*;
using PlistFromBin = void (*)(const char*, std::uint32_t, plist_t*);
using PlistFree = void (*)(plist_t);
PlistFromBin gPlistFromBin = nullptr;
PlistFree gPlistFree = nullptr;

void loadLibplist() {
    for (const char* name : {"libplist-2.0.so.3", "libplist.so.3"}) {
        if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
            gPlistFromBin = reinterpret_cast<PlistFromBin>(dlsym(h, "plist_from_bin"));
            gPlistFree = reinterpret_cast<PlistFree>(dlsym(h, "plist_free"));
            if (gPlistFromBin && gPlistFree) return;
        }
    }
    gPlistFromBin = nullptr;
}

std::string readWholeFile(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

// Times fn's CPU use for each iteration, the allocator's work on what fn
// freed included (bench::settleHeap).
template <class F>
void timed(benchmark::State& state, F fn) {
    for (auto _ : state) {
        double t0 = cpuNow();
        if (!fn(state)) break;
        bench::settleHeap();
        state.SetIterationTime(cpuNow() - t0);
    }
}

template <class F>
void timedProgram(benchmark::State& state, F args) {
    for (auto _ : state) {
        double t = runQuietly(args());
        if (t < 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(t);
    }
}

bool ourRead(benchmark::State& state, const std::string& path) {
    auto v = readPropertyListFile(path);
    if (!v.ok()) {
        state.SkipWithError(v.error().message().c_str());
        return false;
    }
    benchmark::DoNotOptimize(v->size());
    return true;
}

bool libxml2BareRead(benchmark::State& state) {
    xmlTextReaderPtr r = xmlReaderForFile(gXMLPath.c_str(), nullptr, 0);
    int ret, nodes = 0;
    while ((ret = xmlTextReaderRead(r)) == 1) ++nodes;
    xmlFreeTextReader(r);
    if (ret != 0) {
        state.SkipWithError("libxml2 failed to parse");
        return false;
    }
    benchmark::DoNotOptimize(nodes);
    return true;
}

// libxml2's SAX2 parse of the same file with callbacks that do nothing.
bool libxml2SAXEmptyRead(benchmark::State& state) {
    if (!bench::bareSAX2Parse(readWholeFile(gXMLPath))) {
        state.SkipWithError("libxml2 failed to parse");
        return false;
    }
    return true;
}

bool libplistRead(benchmark::State& state) {
    std::string bytes = readWholeFile(gBinaryPath);
    plist_t p = nullptr;
    gPlistFromBin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &p);
    if (!p) {
        state.SkipWithError("libplist failed to parse");
        return false;
    }
    gPlistFree(p);
    return true;
}

// Console output as usual, and the medians kept for the summary.
}  // namespace

int main(int argc, char** argv) {
    int items = 200000;
    bool keep = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--items=", 8) == 0) items = std::atoi(argv[i] + 8);
        else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
        else args.push_back(argv[i]);
    }
    // Runs of the different readers are interleaved so that load from other
    // users of the machine does not favour whichever ran in a quiet moment.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());

    char tmpl[] = "/tmp/zd-plist-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    gDir = tmpl;
    gXMLPath = gDir + "/document.plist";
    gBinaryPath = gDir + "/document.bplist";
    gDocument = makeDocument(items);
    auto xml = writeXMLPropertyList(gDocument);
    auto bin = writeBinaryPropertyList(gDocument);
    if (!xml.ok() || !bin.ok() || !writeFile(gXMLPath, *xml) || !writeFile(gBinaryPath, *bin)) {
        std::fprintf(stderr, "could not write the documents\n");
        return 1;
    }
    std::printf("%d dictionaries: XML %.1f MB, binary %.1f MB, in %s\n", items, xml->size() / 1e6, bin->size() / 1e6,
                gDir.c_str());
    // Both files must read back as the document (XML dates hold whole seconds, so compare the binary one).
    auto back = readPropertyListFile(gBinaryPath);
    if (!back.ok() || *back != gDocument) {
        std::fprintf(stderr, "the binary file does not read back as written\n");
        return 1;
    }

    loadLibplist();
    auto reg = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    };
    reg("xml_read/ours", [](benchmark::State& s) { timed(s, [](auto& st) { return ourRead(st, gXMLPath); }); });
    reg("xml_read/libxml2_reader_bare", [](benchmark::State& s) { timed(s, libxml2BareRead); });
    reg("xml_read/libxml2_sax2_empty", [](benchmark::State& s) { timed(s, libxml2SAXEmptyRead); });
    reg("xml_read/xmllint_stream", [](benchmark::State& s) {
        timedProgram(s, [] { return std::vector<std::string>{"xmllint", "--stream", "--noout", gXMLPath}; });
    });
    reg("binary_read/ours", [](benchmark::State& s) { timed(s, [](auto& st) { return ourRead(st, gBinaryPath); }); });
    if (gPlistFromBin) reg("binary_read/libplist", [](benchmark::State& s) { timed(s, libplistRead); });
    // plistutil has no read-only mode: it reads the binary file and writes it out as XML.
    reg("binary_read/plistutil_to_xml", [](benchmark::State& s) {
        timedProgram(s, [] { return std::vector<std::string>{"plistutil", "-i", gBinaryPath, "-o", "/dev/null"}; });
    });
    reg("xml_write/ours", [](benchmark::State& s) {
        timed(s, [](auto&) {
            auto out = writeXMLPropertyList(gDocument);
            benchmark::DoNotOptimize(out->size());
            return true;
        });
    });
    reg("binary_write/ours", [](benchmark::State& s) {
        timed(s, [](auto&) {
            auto out = writeBinaryPropertyList(gDocument);
            benchmark::DoNotOptimize(out->size());
            return true;
        });
    });

    auto m = bench::runInitializedBenchmarks();
    auto ratio = [&](const char* a, const char* b) {
        if (m.count(a) && m.count(b) && m[b] > 0)
            std::printf("  %-28s / %-30s = %.2f\n", a, b, m[a] / m[b]);
    };
    std::printf("\nMedians of %d runs (CPU ms):\n", kRepetitions);
    for (auto& [name, ms] : m) std::printf("  %-32s %9.1f\n", name.c_str(), ms);
    std::printf("Ratios:\n");
    ratio("xml_read/ours", "xml_read/libxml2_sax2_empty");
    ratio("xml_read/ours", "xml_read/libxml2_reader_bare");
    ratio("xml_read/ours", "xml_read/xmllint_stream");
    ratio("binary_read/ours", "binary_read/libplist");
    ratio("binary_read/ours", "binary_read/plistutil_to_xml");

    if (!keep) std::filesystem::remove_all(gDir);
    return 0;
}
