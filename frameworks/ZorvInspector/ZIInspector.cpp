#include "ZorvInspector/ZIInspector.h"

#include "kit/View.h"

namespace {
bool flag(const fnd::Value& v, bool def) {
    if (v.isString()) return v.stringValue() == "YES" || v.stringValue() == "1" || v.stringValue() == "true";
    return v.isNumber() ? v.boolValue(def) : def;
}
}  // namespace

ZIInspector::ZIInspector(const fnd::Value& dictionary)
    : dictionary_(dictionary.isDictionary() ? dictionary : fnd::Value(fnd::Dictionary{})),
      identifier_(dictionary_["identifier"].stringValue()),
      order_(dictionary_["order"].intValue(0)),
      visible_(flag(dictionary_["visible"], true)) {}

ZIInspector::~ZIInspector() = default;

std::string ZIInspector::displayName() const {
    const std::string& label = dictionary_["label"].stringValue();
    return label.empty() ? identifier_ : label;
}

kit::View* ZIInspector::view() {
    if (!view_) view_ = loadView();
    return view_.get();
}

std::unique_ptr<kit::View> ZIInspector::loadView() { return std::make_unique<kit::View>(draw::Rect{0, 0, 260, 100}); }
