#pragma once
// ZSStyle: attribute values by key, cascading to inherited styles (nearest
// first). ZSStyleContext: the named styles of a document. A cascade never
// loops (setCascadeStyle refuses a loop), and resolution stops at a fixed
// depth besides.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/AttributedString.h"

class ZFXMLElement;
class ZSStyleContext;

class ZSStyle {
public:
    static const char* xmlElementName() { return "style"; }
    // Cascades deeper than this resolve nothing further.
    static constexpr int MaximumCascadeDepth = 64;

    ZSStyle() = default;
    // Reads a style element: its values and the named styles it inherits
    // from (looked up in the context; unknown names are ignored), after which
    // the cascade styles given (nearest first) apply.
    static std::shared_ptr<ZSStyle> fromXML(const ZFXMLElement& element, const ZSStyleContext* context,
                                            std::vector<std::shared_ptr<const ZSStyle>> cascadeStyles = {});

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // The style's own values.
    const std::map<std::string, std::string>& values() const { return values_; }
    void setValue(const std::string& key, std::string value) { values_[key] = std::move(value); }
    const std::vector<std::shared_ptr<const ZSStyle>>& cascadeStyles() const { return cascade_; }
    // Replaces the cascade with the one style (none: no cascade). A style
    // that cascades or inherits, at any depth, from this one is refused
    // (no cascade), so styles never own each other in a loop.
    void setCascadeStyle(std::shared_ptr<const ZSStyle> style);

    // The value of the key here or, failing that, in the cascade.
    std::optional<std::string> valueForKey(const std::string& key) const;
    // A new style holding every resolved value, with no cascade.
    std::shared_ptr<ZSStyle> newFlattenedStyle() const;

private:
    // Whether target is this style or lies anywhere in its inherited styles and cascade.
    bool reaches(const ZSStyle* target) const;
    std::optional<std::string> valueForKey(const std::string& key, int depth) const;
    void collect(std::map<std::string, std::string>& into, int depth) const;

    std::string name_;
    std::map<std::string, std::string> values_;
    std::vector<std::shared_ptr<const ZSStyle>> inherited_;  // named styles, read from the XML
    std::vector<std::shared_ptr<const ZSStyle>> cascade_;
};

class ZSStyleContext {
public:
    static const char* attributeRegistryElementName() { return "style-attribute-registry"; }
    static const char* namedStyleListElementName() { return "named-styles"; }
    // At most this many named styles are kept.
    static constexpr std::size_t MaximumNamedStyles = 10000;

    ZSStyleContext() = default;
    // The named styles of a registry or named-style list element (each may
    // inherit from those before it).
    static std::shared_ptr<ZSStyleContext> fromXML(const ZFXMLElement& element);

    std::shared_ptr<const ZSStyle> namedStyle(const std::string& name) const;
    void addNamedStyle(std::shared_ptr<const ZSStyle> style);
    std::size_t count() const { return named_.size(); }

private:
    std::map<std::string, std::shared_ptr<const ZSStyle>> named_;
};

class ZSStyledTextStorage {
public:
    // The text attributes the style's resolved values give; keys the style
    // does not set stay unset.
    static draw::TextAttributes copyTextAttributesFromStyle(const ZSStyle& style);
};
