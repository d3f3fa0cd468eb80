#include "inspectors.subproj/framework/ZDContainingInspector.h"

#include <algorithm>

#include "foundation/Log.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"

namespace {
std::shared_ptr<ZIInspector>& pendingPane() {
    static std::shared_ptr<ZIInspector> pane;
    return pane;
}
}  // namespace

void ZDContainingInspector::doSomethingReallyUgly(std::shared_ptr<ZIInspector> pane) { pendingPane() = std::move(pane); }
bool ZDContainingInspector::hasPendingPane() { return pendingPane() != nullptr; }

std::unique_ptr<ZDContainingInspector> ZDContainingInspector::fromDictionary(const fnd::Value& d) {
    if (!d.isDictionary() || d["class"].stringValue() != "ZDContainingInspector" || !d["identifier"].isString() ||
        d["identifier"].stringValue().empty() || (d.contains("subInspectors") && !d["subInspectors"].isArray())) {
        fnd::logf("Inspector group not built: class \"%s\" with identifier \"%s\"", d["class"].stringValue().c_str(),
                  d["identifier"].stringValue().c_str());
        return nullptr;
    }
    return std::make_unique<ZDContainingInspector>(d);
}

ZDContainingInspector::ZDContainingInspector(const fnd::Value& d) : InspectorPanel(d) {
    setVisible(ZDInspectorConfiguration::flag(d["visible"], true));
    setDefaultOrderingWithinGroup(d["order"].intValue(0));
    for (const auto& sub : d["subInspectors"].arrayValue())
        if (sub.isDictionary() && sub["identifier"].isString() &&
            ZDInspectorConfiguration::isBuiltPaneClass(sub["class"].stringValue()))
            inspectors_.push_back(std::make_shared<ZIInspector>(sub));
    if (auto& pane = pendingPane()) {
        inspectors_.push_back(std::move(pane));
        pane.reset();
    }
}

void ZDContainingInspector::addInspector(std::shared_ptr<ZIInspector> pane) {
    if (pane) inspectors_.push_back(std::move(pane));
}

std::shared_ptr<ZIInspector> ZDContainingInspector::removeInspectorWithIdentifier(const std::string& identifier) {
    auto it = std::find_if(inspectors_.begin(), inspectors_.end(),
                           [&](const auto& p) { return p->identifier() == identifier; });
    if (it == inspectors_.end()) return nullptr;
    auto pane = *it;
    inspectors_.erase(it);
    return pane;
}

fnd::Value ZDContainingInspector::configuration() const {
    fnd::Value d = dictionary();
    fnd::Array subs;
    for (const auto& p : inspectors_) subs.push_back(p->dictionary());
    d.set("subInspectors", fnd::Value(std::move(subs)));
    d.set("visible", ZDInspectorConfiguration::flagValue(isVisible()));
    return d;
}
