// Import filters of the test plug-in. Each filter notes the calls it receives
// and hands that history back through the error of readFromLocation, so tests
// can see the order of calls from the host's side.

#include <string>

#include "DravelShapes/ZDImportFilter.h"
#include "foundation/ClassRegistry.h"

namespace {

int registrationCount = 0;
int instanceCount = 0;

class HistoryFilter : public ZDImportFilter {
public:
    explicit HistoryFilter(const char* name) : history_(std::string(name) + ":init") { ++instanceCount; }
    void setFileType(std::string type) override {
        history_ += ";setFileType(" + type + ")";
        ZDImportFilter::setFileType(std::move(type));
    }
    fnd::Status readFromLocation(const std::string&, GraphDocument*) override {
        history_ += ";readFromLocation";
        return fnd::Error("TestImport", 1, history_);
    }

private:
    std::string history_;
};

class ZDTestAlphaFilter : public HistoryFilter {
public:
    ZDTestAlphaFilter() : HistoryFilter("ZDTestAlphaFilter") {}
};

class ZDTestBetaFilter : public HistoryFilter {
public:
    ZDTestBetaFilter() : HistoryFilter("ZDTestBetaFilter") {}
};

// Reads every file, leaving the document as it was made.
class ZDTestGammaFilter : public ZDImportFilter {
public:
    fnd::Status readFromLocation(const std::string&, GraphDocument*) override { return {}; }
};

// Registered under a base class that is not an import filter.
struct NotAFilterBase {
    virtual ~NotAFilterBase() = default;
};
struct ZDTestNotAFilter : NotAFilterBase {};

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ++registrationCount;
    registry.add<ZDTestAlphaFilter, ZDImportFilter>("ZDTestAlphaFilter");
    registry.add<ZDTestBetaFilter, ZDImportFilter>("ZDTestBetaFilter");
    registry.add<ZDTestGammaFilter, ZDImportFilter>("ZDTestGammaFilter");
    registry.add<ZDTestNotAFilter, NotAFilterBase>("ZDTestNotAFilter");
}

extern "C" int zd_test_plugin_registration_count() { return registrationCount; }
extern "C" int zd_test_plugin_instance_count() { return instanceCount; }
