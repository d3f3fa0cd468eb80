/*
 * Builds inspectors from configuration dictionaries and passes each one's view between owners.
 * inspectorWithDictionary checks the dictionary, then calls the maker registered for its class.
 * view() loads the view on first use; view_ goes on pointing at it after takeView has emptied
 * ownedView_, so a set view_ beside a null ownedView_ means that the view is lent out.
 */
#include "ZorvInspector/ZIInspector.h"

#include <map>

#include "foundation/Log.h"
#include "kit/View.h"

namespace {
// A string is true only when it is exactly YES, 1 or true, so "yes" gives false; a value that is
// neither string nor number gives def.
bool flag(const fnd::Value& v, bool def) {
    if (v.isString()) return v.stringValue() == "YES" || v.stringValue() == "1" || v.stringValue() == "true";
    return v.isNumber() ? v.boolValue(def) : def;
}
}  // namespace

// dictionary_ is declared first in the class, so it is set before the other members read from it.
ZIInspector::ZIInspector(const fnd::Value& dictionary)
    : dictionary_(dictionary.isDictionary() ? dictionary : fnd::Value(fnd::Dictionary{})),
      identifier_(dictionary_["identifier"].stringValue()),
      order_(dictionary_["order"].intValue(0)),
      visible_(flag(dictionary_["visible"], true)) {}

ZIInspector::~ZIInspector() {
    // A view lent to a superview goes with the inspector.
    if (view_ && !ownedView_ && view_->superview()) view_->removeFromSuperview();
}

std::string ZIInspector::displayName() const {
    const std::string& label = dictionary_["label"].stringValue();
    return label.empty() ? identifier_ : label;
}

kit::View* ZIInspector::view() {
    // Tests view_ and not ownedView_, which is null while the view is lent: testing that would
    // load a second view. After a null from loadView the next call tries again.
    if (!view_) {
        ownedView_ = loadView();
        view_ = ownedView_.get();
        if (view_) viewDidLoad();
    }
    return view_;
}

std::unique_ptr<kit::View> ZIInspector::takeView() {
    view();
    return std::move(ownedView_);
}

void ZIInspector::giveBackView(std::unique_ptr<kit::View> view) {
    if (!view) return;
    view_ = view.get();
    ownedView_ = std::move(view);
}

void ZIInspector::forgetView() {
    // An owned view is still alive, so its pointer stays.
    if (!ownedView_) view_ = nullptr;
}

namespace {
std::map<std::string, ZIInspector::Maker>& makers() {
    static std::map<std::string, ZIInspector::Maker> m;
    return m;
}
}  // namespace

void ZIInspector::registerInspectorClass(const std::string& className, Maker maker) {
    if (maker) makers()[className] = std::move(maker);
}
void ZIInspector::unregisterInspectorClass(const std::string& className) { makers().erase(className); }
bool ZIInspector::isRegisteredInspectorClass(const std::string& className) { return makers().count(className) != 0; }

std::shared_ptr<ZIInspector> ZIInspector::inspectorWithDictionary(const fnd::Value& d) {
    std::string why;
    if (!d.isDictionary()) why = "not a dictionary";
    else if (!d["class"].isString()) why = "\"class\" is not a string";
    else if (!d["identifier"].isString() || d["identifier"].stringValue().empty()) why = "no \"identifier\" string";
    else if (d.contains("visible") && !d["visible"].isString() && !d["visible"].isNumber()) why = "\"visible\" is not a flag";
    else if (!isRegisteredInspectorClass(d["class"].stringValue())) why = "unknown class";
    if (why.empty()) {
        // The class is known to be registered here, so operator[] adds no empty maker; the maker
        // itself may still answer null.
        if (auto made = makers()[d["class"].stringValue()](d)) return made;
        why = "not made";
    }
    fnd::logf("Inspector not built from configuration (class \"%s\", identifier \"%s\"): %s",
              d["class"].stringValue().c_str(), d["identifier"].stringValue().c_str(), why.c_str());
    return nullptr;
}

std::unique_ptr<kit::View> ZIInspector::loadView() { return std::make_unique<kit::View>(draw::Rect{0, 0, 260, 100}); }
