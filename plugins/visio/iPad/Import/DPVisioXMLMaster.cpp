/*
 * Turns a Master element into a record of its identity, its shapes and its page measures, and
 * finds shapes in that record by ID. The ZFXMLElement entry point copies its element into a
 * VisioXMLTree and hands it to the other, so both follow one path. The flat shape list holds plain
 * pointers into the tree that topLevelShapes owns, and is usable only while that tree stays alive
 * and unchanged.
 */
#include "DPVisioXMLMaster.h"

#include "VisioCells.h"

using namespace visio;

std::unique_ptr<DPVisioXMLMaster> DPVisioXMLMaster::masterFromXMLElement(const ZFXMLElement& element,
                                                                         DPVisioXMLShapeContext& context) {
    return masterFromXMLElement(*VisioXMLTree::copyOf(element), context);
}

std::unique_ptr<DPVisioXMLMaster> DPVisioXMLMaster::masterFromXMLElement(const VisioXMLElement& element,
                                                                         DPVisioXMLShapeContext& context) {
    if (element.name() != "Master") {
        context.log.push_back("'Masters' XML tree contains unsupported node named '" + element.name() + "'");
        return nullptr;
    }
    auto m = std::make_unique<DPVisioXMLMaster>();
    if (const std::string* id = element.attributeNamed("ID")) m->masterID = *id;
    if (const std::string* n = element.attributeNamed("Name")) m->stencilName = *n;
    else if (const std::string* nu = element.attributeNamed("NameU")) m->stencilName = *nu;
    if (const VisioXMLElement* list = element.firstChildNamed("Shapes")) {
        for (const VisioXMLElement* s : list->childElementsNamed("Shape")) {
            m->topLevelShapes.push_back(std::make_unique<DPVisioXMLShape>(*s, context, std::nullopt));
            // Depth first without recursion.
            std::vector<DPVisioXMLShape*> work{m->topLevelShapes.back().get()};
            while (!work.empty()) {
                DPVisioXMLShape* shape = work.back();
                work.pop_back();
                m->shapes.push_back(shape);
                // Children are pushed last first so that the first is popped next: a group A
                // holding B and C is listed A, B, C.
                for (auto it = shape->shapes.rbegin(); it != shape->shapes.rend(); ++it) work.push_back(it->get());
            }
        }
    }
    const VisioXMLElement* props = child(element.firstChildNamed("PageSheet"), "PageProps");
    m->pageScale = numberCell(props, "PageScale", 1.0);
    m->drawingScale = numberCell(props, "DrawingScale", 1.0);
    // A drawing scale of 48 over a page scale of 1 gives 48. A zero page scale, or a zero or
    // non-finite ratio, ends as 1, because q divides the default sizes below.
    double q = static_cast<float>(m->pageScale != 0 ? m->drawingScale / m->pageScale : 1.0);
    if (q == 0 || !std::isfinite(q)) q = 1;
    m->pageWidth = lengthCell(props, "PageWidth", q, 612 / q);
    m->pageHeight = lengthCell(props, "PageHeight", q, 792 / q);
    return m;
}

DPVisioXMLShape* DPVisioXMLMaster::shapeWithID(const std::optional<std::string>& shapeID) const {
    if (shapes.empty()) return nullptr;
    if (!shapeID) return shapes.front();
    // With duplicate IDs the first in depth-first order wins.
    for (DPVisioXMLShape* s : shapes)
        if (s->shapeID && *s->shapeID == *shapeID) return s;
    return nullptr;
}
