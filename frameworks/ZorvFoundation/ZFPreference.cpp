/*
 * Gives each user default key one shared object and passes changes of its value on to observers.
 * The wrapper makes the preference objects and keeps them in a list. Each object registers itself
 * with the defaults for its key, and that callback runs valueChanged, which calls the observers.
 * Values are not cached here: reads and writes go straight to the defaults. The list is guarded by
 * a mutex, while the observers of a preference are not locked.
 */
#include "ZorvFoundation/ZFPreference.h"

#include <algorithm>

#include "foundation/UserDefaults.h"

// ---- ZFPreference -----------------------------------------------------------

ZFPreference::ZFPreference(ZFPreferenceWrapper& wrapper, std::string key)
    : wrapper_(&wrapper), key_(std::move(key)), alive_(std::make_shared<bool>(true)) {
    // key was moved from in the initializer list, so key_ must be used here. The callback holds a
    // bare this, so the registration kept in defaultsToken_ must not outlive the object.
    defaultsToken_ = wrapper.defaults().addObserver(key_, [this](const std::string&) { valueChanged(); });
}

// Tells a valueChanged call still on the stack that its object is gone. That call holds its own
// reference to the flag.
ZFPreference::~ZFPreference() { *alive_ = false; }

std::shared_ptr<ZFPreference> ZFPreference::preferenceForKey(std::string_view key) {
    return ZFPreferenceWrapper::sharedPreferenceWrapper().preferenceForKey(key);
}

std::shared_ptr<ZFPreference> ZFPreference::preferenceForKey(std::string_view key, const fnd::Value& defaultValue) {
    return ZFPreferenceWrapper::sharedPreferenceWrapper().preferenceForKey(key, defaultValue);
}

std::set<std::string> ZFPreference::registeredKeys() {
    return ZFPreferenceWrapper::sharedPreferenceWrapper().registeredKeys();
}

void ZFPreference::addObserver(const void* observer, std::function<void()> action,
                               const std::shared_ptr<ZFPreference>& preference) {
    // An empty action is refused here, since calling an empty std::function throws.
    if (!preference || !action) return;
    // The same observer may be added more than once; each entry is then called, and removeObserver
    // drops them all together.
    preference->observers_.push_back(
        {preference->nextObserverId_++, observer, [action = std::move(action)](ZFPreference&) { action(); }});
}

void ZFPreference::removeObserver(const void* observer, const std::shared_ptr<ZFPreference>& preference) {
    // Block observers are stored with a null owner, so letting a null observer through would
    // remove all of them.
    if (!preference || !observer) return;
    std::erase_if(preference->observers_, [observer](const ObserverEntry& e) { return e.owner == observer; });
}

fnd::ObserverToken ZFPreference::addObserverForPreference(const std::shared_ptr<ZFPreference>& preference,
                                                          Observer block) {
    if (!preference || !block) return {};
    std::uint64_t id = preference->nextObserverId_++;
    preference->observers_.push_back({id, nullptr, std::move(block)});
    // The weak pointer lets the token outlive the preference without keeping it alive. The entry
    // is found by id because positions shift when other entries are erased.
    std::weak_ptr<ZFPreference> weak = preference;
    return fnd::ObserverToken([weak, id] {
        if (auto p = weak.lock()) std::erase_if(p->observers_, [id](const ObserverEntry& e) { return e.id == id; });
    });
}

void ZFPreference::valueChanged() {
    // Observers may add or remove observers (or drop this preference) while called.
    std::vector<std::uint64_t> ids;
    // Ids stay valid as names while the list changes, where iterators would not. With ids 1, 2 and
    // 3, if observer 1 removes 2 and adds 4, then 3 still runs, 2 is skipped and 4 waits for the
    // next change.
    for (const auto& e : observers_) ids.push_back(e.id);
    // This copy keeps the flag readable after the object, and with it alive_, is destroyed by an
    // observer.
    auto alive = alive_;
    for (auto id : ids) {
        // Must come before any use of observers_, which is gone once the object is.
        if (!*alive) return;
        auto it = std::find_if(observers_.begin(), observers_.end(), [id](const ObserverEntry& e) { return e.id == id; });
        if (it == observers_.end()) continue;
        // Runs a copy, because an observer that removes itself or adds another may destroy or move
        // the stored function during the call.
        Observer fn = it->fn;
        fn(*this);
    }
}

fnd::Value ZFPreference::objectValue() const { return wrapper_->defaults().objectForKey(key_); }
// Observers are not called from here; they hear of the change through the callback registered in
// the constructor.
void ZFPreference::setObjectValue(const fnd::Value& value) { wrapper_->defaults().setObject(key_, value); }
fnd::Value ZFPreference::defaultObjectValue() const { return wrapper_->defaults().registeredDefault(key_); }
void ZFPreference::restoreDefaultValue() { wrapper_->defaults().removeObjectForKey(key_); }

bool ZFPreference::hasNonDefaultValue() const {
    auto& d = wrapper_->defaults();
    // A stored value equal to the registered default counts as default, so this can be false
    // although something is stored.
    return d.hasApplicationValue(key_) && d.objectForKey(key_) != d.registeredDefault(key_);
}

bool ZFPreference::boolValue() const { return wrapper_->defaults().boolForKey(key_); }
std::int64_t ZFPreference::integerValue() const { return wrapper_->defaults().integerForKey(key_); }
double ZFPreference::doubleValue() const { return wrapper_->defaults().doubleForKey(key_); }
std::string ZFPreference::stringValue() const { return wrapper_->defaults().stringForKey(key_); }
fnd::Array ZFPreference::arrayValue() const { return wrapper_->defaults().arrayForKey(key_); }
fnd::Dictionary ZFPreference::dictionaryValue() const { return wrapper_->defaults().dictionaryForKey(key_); }

// ---- ZFPreferenceWrapper ------------------------------------------------------

ZFPreferenceWrapper::ZFPreferenceWrapper(fnd::UserDefaults& defaults) : defaults_(&defaults) {}
// Releases the wrapper's references only. A preference still held elsewhere keeps a bare pointer
// to the wrapper and must not be used for its value after this.
ZFPreferenceWrapper::~ZFPreferenceWrapper() = default;

ZFPreferenceWrapper& ZFPreferenceWrapper::sharedPreferenceWrapper() {
    // Never deleted, so the shared wrapper and its preferences stay usable until the process ends.
    // The static initializer runs once even when several threads arrive together.
    static ZFPreferenceWrapper* shared = new ZFPreferenceWrapper(fnd::UserDefaults::standardUserDefaults());
    return *shared;
}

std::shared_ptr<ZFPreference> ZFPreferenceWrapper::preferenceForKey(std::string_view key) {
    // Held over both the search and the insertion, so two threads asking for a new key cannot make
    // two objects. The mutex is not recursive: the ZFPreference constructor, which runs under it,
    // must not come back to this method.
    std::lock_guard lock(mutex_);
    for (const auto& p : preferences_)
        if (p->key() == key) return p;
    auto p = std::make_shared<ZFPreference>(*this, std::string(key));
    preferences_.push_back(p);
    return p;
}

std::shared_ptr<ZFPreference> ZFPreferenceWrapper::preferenceForKey(std::string_view key,
                                                                    const fnd::Value& defaultValue) {
    // This call takes the lock and releases it before the default is registered, so registration
    // runs without it. A null defaultValue leaves any default registered earlier as it was.
    auto p = preferenceForKey(key);
    if (!defaultValue.isNull()) {
        fnd::Dictionary d;
        d.emplace(std::string(key), defaultValue);
        defaults_->registerDefaults(d);
    }
    return p;
}

std::set<std::string> ZFPreferenceWrapper::registeredKeys() const {
    std::set<std::string> keys;
    std::lock_guard lock(mutex_);
    for (const auto& p : preferences_) keys.insert(p->key());
    return keys;
}

// The typed reads and writes by key go past the preference list, so they need no lock here and do
// not add the key to registeredKeys.
fnd::Value ZFPreferenceWrapper::objectForKey(std::string_view key) const { return defaults_->objectForKey(key); }
bool ZFPreferenceWrapper::boolForKey(std::string_view key) const { return defaults_->boolForKey(key); }
std::int64_t ZFPreferenceWrapper::integerForKey(std::string_view key) const { return defaults_->integerForKey(key); }
double ZFPreferenceWrapper::doubleForKey(std::string_view key) const { return defaults_->doubleForKey(key); }
std::string ZFPreferenceWrapper::stringForKey(std::string_view key) const { return defaults_->stringForKey(key); }
fnd::Array ZFPreferenceWrapper::arrayForKey(std::string_view key) const { return defaults_->arrayForKey(key); }
fnd::Dictionary ZFPreferenceWrapper::dictionaryForKey(std::string_view key) const { return defaults_->dictionaryForKey(key); }

void ZFPreferenceWrapper::setObject(std::string_view key, const fnd::Value& value) { defaults_->setObject(key, value); }
void ZFPreferenceWrapper::setBool(std::string_view key, bool value) { defaults_->setBool(key, value); }
void ZFPreferenceWrapper::setInteger(std::string_view key, std::int64_t value) { defaults_->setInteger(key, value); }
void ZFPreferenceWrapper::setDouble(std::string_view key, double value) { defaults_->setDouble(key, value); }
void ZFPreferenceWrapper::setString(std::string_view key, std::string_view value) { defaults_->setString(key, value); }
void ZFPreferenceWrapper::removeObjectForKey(std::string_view key) { defaults_->removeObjectForKey(key); }
