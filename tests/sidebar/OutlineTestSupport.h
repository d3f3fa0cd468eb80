#pragma once
// What the Outline view's tests share: where two property lists first
// differ (for failure messages), and a line joining two graphics of a canvas.

#include <cstddef>
#include <string>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/Value.h"

namespace outlinetest {

// Where two property lists first differ ("" when equal).
inline std::string firstDifference(const fnd::Value& a, const fnd::Value& b, const std::string& path = "") {
    if (a == b) return "";
    if (a.isDictionary() && b.isDictionary()) {
        for (const auto& [k, v] : a.dictionaryValue())
            if (std::string d = firstDifference(v, b[k], path + "/" + k); !d.empty()) return d;
        for (const auto& [k, v] : b.dictionaryValue())
            if (!a.contains(k)) return path + "/" + k + ": only on the right";
    }
    if (a.isArray() && b.isArray() && a.size() == b.size())
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::string d = firstDifference(a[i], b[i], path + "[" + std::to_string(i) + "]"); !d.empty()) return d;
    return path + ": " + a.debugDescription().substr(0, 200) + " vs " + b.debugDescription().substr(0, 200);
}

// A line on the canvas from tail's centre to head's, attached at both ends.
inline void join(ZDModel* m, Graphic* tail, Graphic* head) {
    auto line = LineGraphic::lineWithPoints({tail->center(), head->center()});
    m->addGraphic(line, nullptr);
    line->setTail(tail, nullptr);
    line->setHead(head, nullptr);
}

}  // namespace outlinetest
