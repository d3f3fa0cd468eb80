/*
 * Keeps settings in two layers, registered defaults that live in memory and application values
 * saved to a property list file, and answers each lookup from the application layer first. Typed
 * getters convert the value found. A setter updates the application layer under a mutex, marks it
 * dirty, may schedule a save for the next run-loop turn, and tells observers only if the effective
 * value changed. Observers are called after the mutex is released, so they can read and write
 * settings themselves. The shared inner state lets late callbacks and observer tokens find out
 * that the object is gone.
 */
#include "foundation/UserDefaults.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"
#include "foundation/RunLoop.h"

namespace fnd {

namespace {

struct KeyObserver {
    std::uint64_t id;
    std::string key;  // empty: any key
    std::function<void(const std::string&)> fn;
    // Set when the token is released, so a notification already walking its copied list skips this
    // observer.
    bool removed = false;
};

// The sizes are compared first, so the three-iterator std::equal never runs past b. The casts are
// needed because tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

struct UserDefaults::Impl : std::enable_shared_from_this<UserDefaults::Impl> {
    // Cleared by the destructor, since a callback or notify can keep this Impl alive a little
    // longer than its owner.
    UserDefaults* self = nullptr;
    std::string path;
    // Guards the two domains: readers on other threads copy values out under it.
    mutable std::mutex mutex;
    Dictionary registration;
    Dictionary application;
    bool dirty = false;
    bool autosaves = false;
    bool autosavePending = false;
    // The file existed but could not be read: it is moved aside before the
    // first write so that the user's settings are not overwritten unseen.
    bool unreadableFile = false;
    Status status;
    std::vector<std::shared_ptr<KeyObserver>> observers;
    std::uint64_t nextObserverId = 1;

    Value effective(std::string_view key) const {
        std::lock_guard lock(mutex);
        return effectiveLocked(key);
    }
    // The reference points into the maps, so the caller must hold the mutex and copy the value
    // before releasing it. Code that already holds the lock must use this and not effective,
    // because the mutex is not recursive.
    const Value& effectiveLocked(std::string_view key) const {
        if (auto it = application.find(key); it != application.end()) return it->second;
        if (auto it = registration.find(key); it != registration.end()) return it->second;
        return Value::null();
    }

    // Works on a copy of the matching observers, so a callback may add or remove observers without
    // upsetting the loop. The extra reference keeps this Impl alive if a callback destroys the
    // UserDefaults. Call it without the mutex held.
    void notify(const std::string& key) {
        std::vector<std::shared_ptr<KeyObserver>> list;
        for (const auto& o : observers)
            if (o->key.empty() || o->key == key) list.push_back(o);
        auto keep = shared_from_this();
        for (const auto& o : list)
            if (!o->removed) o->fn(key);
        NotificationCenter::defaultCenter().post(UserDefaultsDidChangeNotification, self, dict({{"key", key}}));
    }

    // The pending flag merges saves: ten changes in one turn lead to one write on the next. It is
    // cleared before the write so that a later change schedules a new one. The weak pointer turns
    // the callback into a no-op once the settings object is gone.
    void changed() {
        dirty = true;
        if (autosaves && !autosavePending) {
            autosavePending = true;
            std::weak_ptr<Impl> weak = weak_from_this();
            RunLoop::main().performOnNextTurn([weak] {
                if (auto d = weak.lock()) {
                    d->autosavePending = false;
                    (void)d->synchronize();
                }
            });
        }
    }

    void load() {
        std::error_code ec;
        // A missing file is the normal first run and leaves the application domain empty without
        // an error.
        if (path.empty() || !std::filesystem::exists(path, ec)) return;
        auto r = readPropertyListFile(path);
        if (!r.ok()) {
            status = r.error();
            unreadableFile = true;
            logf("UserDefaults: cannot read %s: %s", path.c_str(), r.error().message().c_str());
            return;
        }
        if (!r->isDictionary()) {
            unreadableFile = true;
            logf("UserDefaults: %s does not hold a dictionary; its settings are not used", path.c_str());
            return;
        }
        std::lock_guard lock(mutex);
        application = r->dictionaryValue();
    }

    Status synchronize() {
        if (!dirty) return Status();
        if (path.empty()) {
            // Settings without a path live in memory only, so there is nothing left to save.
            dirty = false;
            return Status();
        }
        std::error_code ec;
        std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
        if (unreadableFile) {
            std::filesystem::rename(p, path + ".unreadable", ec);
            if (!ec) logf("UserDefaults: moved the unreadable %s aside to %s.unreadable", path.c_str(), path.c_str());
            unreadableFile = false;
        }
        // Copying under the lock lets readers on other threads go on while the file is written.
        Dictionary snapshot;
        {
            std::lock_guard lock(mutex);
            snapshot = application;
        }
        Status s = writePropertyListFile(Value(snapshot), path, PropertyListFormat::XML);
        // Only the error for content that cannot be represented leads to a second attempt; leaving
        // settings out would not help with other failures.
        if (!s.ok() && s.error().is(PlatformErrorDomain, PropertyListWriteInvalidError)) {
            // One setting that cannot be written fails alone: it is left out
            // of the file, and said so, instead of losing every later change.
            for (auto it = snapshot.begin(); it != snapshot.end();) {
                // Each entry is tried in a dictionary of its own to find the culprits. If only b
                // of {a, b, c} fails, the file gets a and c, while b keeps its value in memory
                // because just the snapshot is trimmed.
                auto one = writeXMLPropertyList(Value(Dictionary{{it->first, it->second}}));
                if (one.ok()) {
                    ++it;
                    continue;
                }
                logf("UserDefaults: “%s” is left out of %s: %s",
                     plist::isValidUTF8(it->first) ? it->first.c_str() : "(a key that is not UTF-8)", path.c_str(),
                     one.error().message().c_str());
                it = snapshot.erase(it);
            }
            s = writePropertyListFile(Value(std::move(snapshot)), path, PropertyListFormat::XML);
        }
        // After a failure the changes stay dirty, so the next change with autosave on, or an
        // explicit synchronize, tries again.
        if (s.ok())
            dirty = false;
        else
            logf("UserDefaults: cannot write %s: %s", path.c_str(), s.error().message().c_str());
        status = s;
        return s;
    }
};

UserDefaults::UserDefaults(std::string path) : d_(std::make_shared<Impl>()) {
    d_->self = this;
    d_->path = std::move(path);
    d_->load();
}

// Saves what is still pending, because an autosave callback that runs later will no longer find
// the Impl.
UserDefaults::~UserDefaults() {
    (void)d_->synchronize();
    d_->self = nullptr;
}

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults* defaults = [] {
        auto* d = new UserDefaults(standardLocation());  // lives to the end of the process
        d->setAutosaves(true);
        // The object is never deleted, so its destructor cannot do the last save; this handler
        // writes changes whose next run-loop turn never came.
        std::atexit([] { (void)standardUserDefaults().synchronize(); });
        return d;
    }();
    return *defaults;
}

std::string UserDefaults::standardLocation() {
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored. Otherwise the base comes from HOME, then from the
    // password database, then from /tmp: HOME=/home/user gives /home/user/.config.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
        }
        base = std::string(home ? home : "/tmp") + "/.config";
    }
    return base + "/zorvdravel/" + kApplicationIdentifier + ".plist";
}

const std::string& UserDefaults::path() const { return d_->path; }
const Status& UserDefaults::lastStatus() const { return d_->status; }

void UserDefaults::registerDefaults(const Value& dictionary) {
    if (!dictionary.isDictionary()) {
        logf("UserDefaults: registered defaults must be a dictionary, not %s", valueTypeName(dictionary.type()));
        return;
    }
    registerDefaults(dictionary.dictionaryValue());
}

// Merges into the defaults registered earlier; keys not named here keep theirs. A key is reported
// only if its effective value changed: raising a default from 12 to 14 notifies when no
// application value exists, but not when the application holds 16. Nothing becomes dirty, since
// defaults are not saved.
void UserDefaults::registerDefaults(const Dictionary& dictionary) {
    std::vector<std::string> changedKeys;
    {
        std::lock_guard lock(d_->mutex);
        for (const auto& [key, value] : dictionary) {
            Value before = d_->effectiveLocked(key);
            d_->registration[key] = value;
            if (!d_->application.count(key) && before != value) changedKeys.push_back(key);
        }
    }
    for (const auto& k : changedKeys) d_->notify(k);
}

Value UserDefaults::registeredDefault(std::string_view key) const {
    std::lock_guard lock(d_->mutex);
    auto it = d_->registration.find(key);
    return it == d_->registration.end() ? Value::null() : it->second;
}

Dictionary UserDefaults::registrationDomain() const {
    std::lock_guard lock(d_->mutex);
    return d_->registration;
}
Dictionary UserDefaults::applicationDomain() const {
    std::lock_guard lock(d_->mutex);
    return d_->application;
}
bool UserDefaults::hasApplicationValue(std::string_view key) const {
    std::lock_guard lock(d_->mutex);
    return d_->application.find(key) != d_->application.end();
}

Value UserDefaults::objectForKey(std::string_view key) const { return d_->effective(key); }

// Strings count as true for "yes" or "true" in any case, or when they start with a nonzero number:
// "1" and "2.5" are true, while "0", "no" and "on" are false. A missing key and other types give
// false.
bool UserDefaults::boolForKey(std::string_view key) const {
    const Value v = objectForKey(key);
    if (v.isNumber()) return v.boolValue();
    if (v.isString()) {
        const std::string& s = v.stringValue();
        if (equalsIgnoringCase(s, "yes") || equalsIgnoringCase(s, "true")) return true;
        return std::strtod(s.c_str(), nullptr) != 0;
    }
    return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const Value v = objectForKey(key);
    if (v.isNumber()) return v.integerValue();
    // A string is read as a number and clamped as integerValue clamps reals
    // (a cast of 1e300 or NaN to an integer is undefined).
    if (v.isString()) return Value(std::strtod(v.stringValue().c_str(), nullptr)).integerValue(0);
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const Value v = objectForKey(key);
    if (v.isNumber()) return v.realValue();
    if (v.isString()) return std::strtod(v.stringValue().c_str(), nullptr);
    return 0;
}

std::string UserDefaults::stringForKey(std::string_view key) const {
    const Value v = objectForKey(key);
    if (v.isString()) return v.stringValue();
    // Written as digits so that the text, stored again as a string, still reads correctly through
    // boolForKey and integerForKey.
    if (v.isBoolean()) return v.boolValue() ? "1" : "0";
    if (v.isInteger()) return std::to_string(v.integerValue());
    if (v.isReal()) return formatReal(v.realValue());
    return {};
}

Array UserDefaults::arrayForKey(std::string_view key) const { return objectForKey(key).arrayValue(); }
Dictionary UserDefaults::dictionaryForKey(std::string_view key) const { return objectForKey(key).dictionaryValue(); }

void UserDefaults::setObject(std::string_view key, const Value& value) {
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    std::string k(key);
    // A value the settings file cannot hold is refused here, with a line in
    // the log, so that it never stops the other settings from being saved.
    if (auto check = writeXMLPropertyList(Value(Dictionary{{k, value}})); !check.ok()) {
        logf("UserDefaults: the value for “%s” is not kept: %s", plist::isValidUTF8(k) ? k.c_str() : "(a key that is not UTF-8)",
             check.error().message().c_str());
        return;
    }
    Value before;
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->application.find(k);
        // Storing the same value again marks nothing dirty and causes no save. The comparison is
        // with the application value alone, so setting 12 over a registered default of 12 is still
        // stored and outlives a later change of that default, though observers hear nothing.
        if (it != d_->application.end() && it->second == value) return;
        before = d_->effectiveLocked(k);
        d_->application[k] = value;
    }
    d_->changed();
    if (before != value) d_->notify(k);
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::string k(key);
    Value before;
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->application.find(key);
        if (it == d_->application.end()) return;
        before = it->second;
        d_->application.erase(it);
    }
    d_->changed();
    // Removal uncovers the registered default: dropping 16 over a default of 12 notifies, dropping
    // 12 over 12 does not.
    if (before != d_->effective(k)) d_->notify(k);
}

Status UserDefaults::synchronize() { return d_->synchronize(); }
bool UserDefaults::hasUnsavedChanges() const { return d_->dirty; }
// Turning this on schedules nothing by itself; changes already waiting are saved with the next
// change or synchronize.
void UserDefaults::setAutosaves(bool on) { d_->autosaves = on; }

// An empty key observes every setting. The returned token holds only a weak reference, so it may
// outlive the settings object. Ids count upward and are not reused, so a token can remove only its
// own observer.
ObserverToken UserDefaults::addObserver(std::string_view key, std::function<void(const std::string&)> fn) {
    auto o = std::make_shared<KeyObserver>();
    o->id = d_->nextObserverId++;
    o->key = std::string(key);
    o->fn = std::move(fn);
    d_->observers.push_back(o);
    std::weak_ptr<Impl> weak = d_;
    std::uint64_t id = o->id;
    return ObserverToken([weak, id] {
        auto d = weak.lock();
        if (!d) return;
        // Erasing alone is not enough: a running notify holds its own references and checks this
        // flag before each call.
        for (auto& x : d->observers)
            if (x->id == id) x->removed = true;
        auto& v = d->observers;
        v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& x) { return x->id == id; }), v.end());
    });
}

}  // namespace fnd
