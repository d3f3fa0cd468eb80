/*
 * Holds the fixed table of insertable tags and answers lookups from it. The table is built on
 * first use and shared by allTextTags, which returns a copy, and tagNamed, which returns a pointer
 * into it.
 */
#include "DravelShapes/TextTagCatalog.h"

#include <algorithm>

#include "DravelShapes/TextTag.h"

namespace {

// The table must stay unchanged once built: pointers from tagNamed refer to its elements for the
// rest of the program's run.
const std::vector<TextTagDefinition>& catalog() {
    // Groups, each more than 100 after the last: the canvas (10s), the
    // document's file (210s), date and time (410s), the graphic itself (610s).
    static const std::vector<TextTagDefinition> tags = [] {
        std::vector<TextTagDefinition> t = {
            {"Canvas Title", 10, TextTagTypeCanvas},
            {"Canvas Number", 20, TextTagTypeCanvas},
            {"Canvas Count", 30, TextTagTypeCanvas},
            {"Layer Name", 40, TextTagTypeLayer},
            {"Document Name", 210, TextTagTypeFile},
            {"File Path", 220, TextTagTypeFile},
            {"Modification Date", 230, TextTagTypeFile | TextTagTypeDate},
            {"Date", 410, TextTagTypeDate},
            {"Time", 420, TextTagTypeDate},
            {"Graphic Name", 610, TextTagTypeGraphic},
            {"Width", 620, TextTagTypeGraphic | TextTagTypeMeasurement},
            {"Height", 630, TextTagTypeGraphic | TextTagTypeMeasurement},
        };
        // Allows entries to be added above in any order; those with equal orders keep their
        // written sequence.
        std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.tagOrder < b.tagOrder; });
        return t;
    }();
    return tags;
}

}  // namespace

std::string TextTagDefinition::tagString() const { return TextTag::tagString(name); }

// Without a graphic, "Width" is refused for its graphic bit, while "Layer Name" passes because it
// has just the layer bit.
bool TextTagDefinition::appliesToGraphic(const Graphic* graphic) const {
    return graphic != nullptr || !(tagTypes & TextTagTypeGraphic);
}

std::vector<TextTagDefinition> TextTagDefinition::allTextTags() { return catalog(); }

const TextTagDefinition* TextTagDefinition::tagNamed(const std::string& name) {
    for (const auto& tag : catalog())
        if (tag.name == name) return &tag;
    return nullptr;
}
