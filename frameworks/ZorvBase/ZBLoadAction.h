#pragma once
// Load actions: code that registers itself from any .cpp file at namespace
// scope and runs once at start-up (ZBRunLoadActions, called by the process's
// entry before anything else), in registration order. This is how the
// application installs its implementations of the frameworks' extension
// points without the frameworks seeing the application.
//
//     ZB_LOAD_ACTION("didLoad") {
//         GraphDocument::setImportHook(&myImport);
//     }
//
// A static library's object file is only linked when something references it:
// a library whose files hold load actions must be linked whole.

#include <functional>
#include <string>
#include <vector>

struct ZBLoadActionInfo {
    std::string kind;  // what the action does, for diagnostics ("didLoad", "performPosing")
    std::string file;
    int line = 0;
};

// Registers an action; it runs at the next ZBRunLoadActions.
void _ZBRegisterLoadAction(const char* kind, const char* file, int line, std::function<void()> action);

// Runs, in registration order, every action that has not run yet; each runs
// exactly once per process. An exception from an action is logged and the
// remaining actions still run. Answers how many actions ran.
int ZBRunLoadActions();

// The registered actions, in registration order (diagnostics and tests).
std::vector<ZBLoadActionInfo> ZBRegisteredLoadActions();

struct ZBLoadActionRegistrar {
    ZBLoadActionRegistrar(const char* kind, const char* file, int line, void (*action)()) {
        _ZBRegisterLoadAction(kind, file, line, action);
    }
};

#define ZB_LOAD_ACTION_CAT2(a, b) a##b
#define ZB_LOAD_ACTION_CAT(a, b) ZB_LOAD_ACTION_CAT2(a, b)
#define ZB_LOAD_ACTION_IMPL(kind, fn)                                                     \
    static void fn();                                                                    \
    static const ZBLoadActionRegistrar ZB_LOAD_ACTION_CAT(fn, _registrar)(kind, __FILE__, \
                                                                          __LINE__, fn);  \
    static void fn()
// At namespace scope: ZB_LOAD_ACTION("kind") { body }
#define ZB_LOAD_ACTION(kind) ZB_LOAD_ACTION_IMPL(kind, ZB_LOAD_ACTION_CAT(zbLoadAction_, __COUNTER__))
