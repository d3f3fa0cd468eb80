#pragma once
// ZAFindControllerTarget: what the find panel asks of the window it searches.
// findPattern is required; replacing is optional (the defaults do nothing
// and answer false).

#include <string_view>

class ZAFindPattern;

class ZAFindControllerTarget {
public:
    virtual ~ZAFindControllerTarget() = default;
    // Finds and selects the next (or previous) match; wrap goes round the ends.
    // False when there is none.
    virtual bool findPattern(ZAFindPattern& pattern, bool backwards, bool wrap) = 0;
    // Replaces the current match (the one findPattern selected).
    virtual bool replaceSelection(ZAFindPattern&, std::string_view) { return false; }
    // Replaces every match; false when there was none.
    virtual bool replaceAllPattern(ZAFindPattern&, std::string_view) { return false; }
};
