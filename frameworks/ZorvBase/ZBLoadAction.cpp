/*
 * Keeps one process-wide list of actions, filled by registrars during static initialization and
 * worked through by ZBRunLoadActions. Finished entries stay in the list, marked as run, so it also
 * serves as the record for diagnostics.
 */
#include "ZorvBase/ZBLoadAction.h"

#include <exception>
#include <mutex>

#include "foundation/Log.h"

namespace {

struct Action {
    ZBLoadActionInfo info;
    std::function<void()> action;
    bool ran = false;
};

struct Actions {
    std::recursive_mutex mutex;
    std::vector<Action> list;
};

// Built on first use, because registrars in other source files may run before this file's own
// statics would be ready.
Actions& actions() {
    static Actions a;
    return a;
}

}  // namespace

void _ZBRegisterLoadAction(const char* kind, const char* file, int line, std::function<void()> action) {
    auto& a = actions();
    std::lock_guard lock(a.mutex);
    a.list.push_back({{kind ? kind : "", file ? file : "", line}, std::move(action), false});
}

int ZBRunLoadActions() {
    auto& a = actions();
    int ran = 0;
    // By index: an action may register further actions, which then run in turn.
    for (std::size_t i = 0;; ++i) {
        std::function<void()> fn;
        ZBLoadActionInfo info;
        {
            std::lock_guard lock(a.mutex);
            if (i >= a.list.size()) break;
            if (a.list[i].ran) continue;
            // Marked before the call, so a nested ZBRunLoadActions skips it and an action that
            // throws is not tried again.
            a.list[i].ran = true;
            // Copied, since an action that registers another may reallocate the list.
            fn = a.list[i].action;
            info = a.list[i].info;
        }
        ++ran;
        if (!fn) continue;
        try {
            fn();
        } catch (const std::exception& e) {
            fnd::logf("Load action %s (%s:%d) failed: %s", info.kind.c_str(), info.file.c_str(), info.line, e.what());
        } catch (...) {
            fnd::logf("Load action %s (%s:%d) failed", info.kind.c_str(), info.file.c_str(), info.line);
        }
    }
    return ran;
}

std::vector<ZBLoadActionInfo> ZBRegisteredLoadActions() {
    auto& a = actions();
    std::lock_guard lock(a.mutex);
    std::vector<ZBLoadActionInfo> r;
    for (const auto& x : a.list) r.push_back(x.info);
    return r;
}
