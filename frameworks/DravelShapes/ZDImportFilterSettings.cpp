// ZDImportFilter: the settings a scripting command hands a filter, and the
// bundle the filter's class came from.

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <typeinfo>

#include "DravelShapes/ZDImportFilter.h"
#include "foundation/Bundle.h"

// Ignores the command's arguments and hands the settings back unchanged, so takeCommandSettings
// leaves settings_ as it was when this version runs.
fnd::Value ZDImportFilter::copySettings(fnd::Value settings, const fnd::Value& commandArguments) const {
    (void)commandArguments;
    return settings;
}

void ZDImportFilter::copyArgument(const fnd::Value& commandArguments, std::string_view name, std::string key,
                                  fnd::Value& settings) {
    // An argument the command did not give leaves whatever settings already holds under key.
    if (const fnd::Value* v = commandArguments.find(name)) settings.set(std::move(key), *v);
}

namespace {
// The innermost scope of the current thread; a filter running on another thread does not see it.
thread_local ZDImportFilter::CommandScope* gCommandScope = nullptr;
}

ZDImportFilter::CommandScope::CommandScope(fnd::Value commandArguments)
    : arguments_(std::move(commandArguments)), outer_(gCommandScope) {
    // Scopes nest as a stack linked through outer_, so they must end in reverse order and on the
    // thread that began them.
    gCommandScope = this;
}

ZDImportFilter::CommandScope::~CommandScope() { gCommandScope = outer_; }

void ZDImportFilter::takeCommandSettings() {
    // Reset before the early return, so a refusal from an earlier command does not outlast its
    // scope.
    interactionAllowed_ = true;
    if (!gCommandScope) return;
    settings_ = copySettings(settings_, gCommandScope->arguments_);
    if (const fnd::Value* allowed = gCommandScope->arguments_.find(ZDAllowInteractionImportSetting))
        interactionAllowed_ = allowed->boolValue(true);
}

std::shared_ptr<fnd::Bundle> ZDImportFilter::bundle() const {
    // The module that defines the object's class (its type information lives
    // there), matched against the plug-in bundle folder that holds it.
    Dl_info info{};
    if (::dladdr(static_cast<const void*>(&typeid(*this)), &info) == 0 || !info.dli_fname) return nullptr;
    std::error_code ec;
    // Both paths are made canonical, so a symbolic link on the way to the module does not spoil
    // the comparison below.
    const std::filesystem::path module = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return nullptr;
    const std::filesystem::path folder = module.parent_path();
    if (folder.extension() != std::string(".") + fnd::PluginBundleExtension) return nullptr;
    auto bundle = fnd::Bundle::bundleWithPath(folder.string());
    if (!bundle) return nullptr;
    const std::filesystem::path executable = std::filesystem::weakly_canonical(bundle->executablePath(), ec);
    // Lying in a plug-in folder is not enough: the module must be the bundle's own executable.
    return !ec && executable == module ? bundle : nullptr;
}
