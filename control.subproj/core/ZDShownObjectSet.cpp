/*
 * Stores documents under their address with a weak reference, and hands back those still alive.
 */
#include "control.subproj/core/ZDShownObjectSet.h"

#include "kit/Document.h"

void ZDShownObjectSet::addDocument(kit::Document* d) {
    // A null document carries an empty reference, which can never lock.
    addObject(int(Kind::Document), d, d ? d->weak_from_this() : std::weak_ptr<kit::Document>());
}

std::vector<std::shared_ptr<kit::Document>> ZDShownObjectSet::openDocuments() const {
    std::vector<std::shared_ptr<kit::Document>> out;
    for (auto& e : entries())
        if (kindOf(e) == Kind::Document)
            if (auto d = std::any_cast<const std::weak_ptr<kit::Document>&>(e.object).lock()) out.push_back(std::move(d));
    return out;
}
