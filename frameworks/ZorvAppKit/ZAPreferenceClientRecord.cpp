/*
 * Turns a pane description into a record and, when the pane is wanted, the record into a live
 * pane. Parsing fills gaps from other fields and makes a bundled class handle where there is a
 * bundle; makeClient later resolves that handle, or else the class registry, to a class. Failures
 * there are logged and come back as null.
 */
#include "ZorvAppKit/ZAPreferenceClientRecord.h"

#include <algorithm>

#include "ZorvAppKit/ZAPreferenceClient.h"
#include "ZorvFoundation/ZFBundledClass.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"

ZAPreferenceClientRecord ZAPreferenceClientRecord::recordWithDescription(const fnd::Value& d, std::string className,
                                                                         std::shared_ptr<fnd::Bundle> bundle) {
    ZAPreferenceClientRecord r;
    // The class must be settled first because the identifier falls back to it. A class named in
    // the description wins over the argument.
    r.className = d["class"].isString() ? d["class"].stringValue() : std::move(className);
    r.identifier = d["identifier"].isString() ? d["identifier"].stringValue() : r.className;
    r.title = d["title"].stringValue();
    r.shortTitle = d["shortTitle"].stringValue();
    r.imageName = d["icon"].stringValue();
    r.ordering = d["ordering"].isNumber() ? long(d["ordering"].integerValue()) : 0;
    if (d["defaultsDictionary"].isDictionary()) r.defaultsDictionary = d["defaultsDictionary"];
    for (auto& k : d["defaultsArray"].arrayValue())
        if (k.isString()) r.defaultsArray.push_back(k.stringValue());
    r.bundle = std::move(bundle);
    if (r.bundle && !r.className.empty())
        r.bundledClass = ZFBundledClass::createBundledClassWithName(r.className, r.bundle, d);
    return r;
}

std::vector<std::string> ZAPreferenceClientRecord::defaultsKeys() const {
    std::vector<std::string> keys;
    if (defaultsDictionary.isDictionary())
        for (auto& [k, v] : defaultsDictionary.dictionaryValue()) keys.push_back(k);
    // Keys found in both places are listed once: a dictionary with A and B and an array of B and C
    // give A, B and C.
    for (auto& k : defaultsArray)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    return keys;
}

std::string ZAPreferenceClientRecord::label() const {
    if (!shortTitle.empty()) return shortTitle;
    if (!title.empty()) return title;
    return identifier;
}

void ZAPreferenceClientRecord::registerDefaults() const {
    if (defaultsDictionary.isDictionary() && !defaultsDictionary.dictionaryValue().empty())
        fnd::UserDefaults::standardUserDefaults().registerDefaults(defaultsDictionary);
}

std::shared_ptr<ZAPreferenceClient> ZAPreferenceClientRecord::makeClient() const {
    std::shared_ptr<const fnd::RegisteredClass> cls;
    // A record with a bundled class is resolved through that class alone; if it yields nothing,
    // the registry is not tried.
    if (bundledClass) cls = bundledClass->bundledClass();
    else cls = fnd::ClassRegistry::shared().lookup(className);
    if (!cls) {
        fnd::logLine("ZorvAppKit: the preference pane class \"" + className + "\" of \"" + identifier +
                     "\" is not available");
        return nullptr;
    }
    auto client = cls->make<ZAPreferenceClient>();
    if (!client) fnd::logLine("ZorvAppKit: \"" + className + "\" is not a preference pane class");
    return client;
}
