#pragma once
// The outline dictionary: what the outliner converter reads from a Tessary
// document and the shape builder turns into a diagram. The key constants are
// the names of its entries (as written in the property-list form).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/AttributedString.h"
#include "foundation/Value.h"

class ZSStyle;

extern const char* const TYOutlineVersionKey;          // "Version"
extern const char* const TYOutlineColumnsKey;          // "Columns"
extern const char* const TYOutlineOutlineColumnKey;    // "OutlineColumn"
extern const char* const TYOutlineNoteColumnKey;       // "NoteColumn"
extern const char* const TYOutlineRootItemKey;         // "Root Item"
extern const char* const TYOutlineBackgroundColorKey;  // "BackgroundColor"
extern const char* const TYOutlineColumnIdentifierKey; // "Identifier"
extern const char* const TYOutlineColumnTitleKey;      // "Title"
extern const char* const TYOutlineColumnTypeKey;       // "Type"
extern const char* const TYOutlineStyleKey;            // "Style"
extern const char* const TYItemChildrenKey;            // "Children"
extern const char* const TYItemColumnsKey;             // "Cols"
extern const char* const TYItemNameKey;                // "Name"

struct TYColumn {
    std::optional<std::string> identifier;  // "0", "1", ... among the kept columns
    std::string title;
    std::optional<std::string> type;  // text, number, duration, checkbox, enumeration
    std::shared_ptr<const ZSStyle> style;
    // {"Class": "NSNumberFormatter", "Format"} or {"Class": "ZFTimeSpanFormatter", ...}; null when none.
    fnd::Value formatter;
    std::optional<std::string> summary;  // as written: sum, average, minimum, maximum, hidden, ...
};

struct TYItem {
    std::vector<TYItem> children;
    // One value per column; with a note column the note is the last one.
    std::optional<std::vector<draw::AttributedString>> cols;
    std::optional<long long> rank;
    std::optional<std::string> parentID;
    // Outlines of version below 5: plain text (version 0) or RTF (1 to 4).
    std::optional<std::string> name;
};

struct TYOutline {
    long version = 5;
    std::vector<TYColumn> columns;
    std::optional<std::string> outlineColumn;
    std::optional<std::string> noteColumn;
    // Version 0 outlines are their own root item: the root's children are the top level.
    std::optional<TYItem> rootItem;
};
