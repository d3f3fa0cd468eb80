#pragma once
// The text tags the program offers for insertion (the Insert menu): each has
// a name (its menu title, and what is written between "<%" and "%>"), an
// order that sorts the list and groups it (tags more than 100 apart belong
// to different groups), the kinds of value it shows (so drawings refresh the
// right tags when, say, the units or the file change) and whether it needs a
// graphic of its own (a graphic's size or name has no meaning in a canvas
// title bar).

#include <string>
#include <vector>

class Graphic;

// The kinds of value a tag shows, as mask bits.
enum TextTagType : unsigned {
    TextTagTypeCanvas = 1,        // canvas titles and numbers
    TextTagTypeDate = 2,          // the current date and time
    TextTagTypeGraphic = 4,       // the graphic's own properties
    TextTagTypeMeasurement = 8,   // lengths in the canvas's units
    TextTagTypeLayer = 16,        // layer names
    TextTagTypeFile = 32,         // the document's file
};

struct TextTagDefinition {
    std::string name;
    double tagOrder = 0;
    unsigned tagTypes = 0;

    // "<%" name "%>", the text that stands for the tag.
    std::string tagString() const;
    // Whether the tag may be inserted into the text of the graphic (none:
    // text that belongs to no graphic). Tags of the graphic's own properties
    // need one.
    bool appliesToGraphic(const Graphic* graphic) const;

    bool operator==(const TextTagDefinition&) const = default;

    // Every tag the program offers, sorted by order (stable for equal ones).
    static std::vector<TextTagDefinition> allTextTags();
    // The offered tag of that name, or null.
    static const TextTagDefinition* tagNamed(const std::string& name);
};
