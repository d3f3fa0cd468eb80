#pragma once
// ZFXMLParser: a streaming XML reader on libxml2's SAX2 parser (no document
// tree is built). The parser walks the input
// once and calls its target for every element start and end and every run of
// text; the target decides per element whether it is parsed, delivered whole
// as unparsed text, or skipped with its content. Whitespace-only text is kept
// or dropped by the whitespace behaviour of the element that holds it.
//
// The reader loads no DTD and no external entity, substitutes no entity
// other than the predefined ones, reaches no network, and keeps libxml2's
// limits on nesting depth; the text it gathers is never more than the input,
// so memory and time follow the input.
//
// ZFXMLElement is the small element tree that targets build from the
// callbacks (and parseElementTree builds for a whole document).

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Result.h"

class ZFXMLElement;

// One child of an element: an element or a run of text.
struct ZFXMLNode {
    std::shared_ptr<ZFXMLElement> element;  // null for text
    std::string text;
    bool isElement() const { return element != nullptr; }
};

using ZFXMLAttributes = std::vector<std::pair<std::string, std::string>>;

class ZFXMLElement {
public:
    explicit ZFXMLElement(std::string name, ZFXMLAttributes attributes = {});

    const std::string& name() const { return name_; }
    // The attributes in document order.
    const ZFXMLAttributes& attributes() const { return attributes_; }
    // The value of the attribute, or null when the element has none of that name.
    const std::string* attributeNamed(std::string_view name) const;
    // The value, or `fallback` when the attribute is missing.
    std::string attribute(std::string_view name, std::string_view fallback = {}) const;

    const std::vector<ZFXMLNode>& children() const { return children_; }
    void appendChild(std::shared_ptr<ZFXMLElement> child);
    // Appends text; text following text joins it into one child.
    void appendText(std::string_view text);
    // The first child element of that name, or null.
    const ZFXMLElement* firstChildNamed(std::string_view name) const;
    std::vector<const ZFXMLElement*> childElements() const;
    std::vector<const ZFXMLElement*> childElementsNamed(std::string_view name) const;
    // An independent copy of the element and everything below it.
    std::shared_ptr<ZFXMLElement> deepCopy() const;

private:
    std::string name_;
    ZFXMLAttributes attributes_;
    std::vector<ZFXMLNode> children_;
};

// The concatenated text of the element and all its descendants; "" for null.
std::string ZFCharacterDataFromElement(const ZFXMLElement* element);

// What happens to whitespace-only text, per name of the element that holds it.
class ZFXMLWhitespaceBehavior {
public:
    enum Behavior : int { Drop = 1, Keep = 2 };
    explicit ZFXMLWhitespaceBehavior(Behavior defaultBehavior = Drop) : default_(defaultBehavior) {}
    void setBehaviorForElementName(std::string name, Behavior behavior) { byName_[std::move(name)] = behavior; }
    Behavior behaviorForElementName(const std::string& name) const;

private:
    Behavior default_;
    std::unordered_map<std::string, Behavior> byName_;
};

// How the parser treats an element the target was asked about.
enum class ZFXMLElementBehavior : int {
    Parse = 0,     // callbacks for the element and its content
    Unparsed = 2,  // startElement, then endUnparsedElement with the text of its content
    Skip = 3,      // no callbacks for the element or anything inside it
};

class ZFXMLParserTarget {
public:
    virtual ~ZFXMLParserTarget();
    // Asked before each element's start.
    virtual ZFXMLElementBehavior behaviorForElement(const std::string& name, const ZFXMLAttributes& attributes);
    virtual void startElement(const std::string& name, const ZFXMLAttributes& attributes);
    virtual void endElement(const std::string& name);
    virtual void addString(std::string_view text);
    virtual void addWhitespace(std::string_view text);
    // The end of an element delivered unparsed: the text of all its content.
    virtual void endUnparsedElement(const std::string& name, std::string_view contents);
};

// The error domain of parse failures; the code is libxml2's error code and
// the description "line N: message".
inline constexpr const char* ZFXMLParserErrorDomain = "ZFXMLParser";

class ZFXMLParser {
public:
    ZFXMLParser(ZFXMLWhitespaceBehavior whitespace, ZFXMLParserTarget& target);

    // Parses the whole input, calling the target as it goes. On a fault the
    // callbacks made so far stand and the error names the line and message.
    fnd::Status parseData(std::string_view data);

    // The root element of a whole document, built from the callbacks.
    static fnd::Result<std::shared_ptr<ZFXMLElement>> parseElementTree(
        std::string_view data, ZFXMLWhitespaceBehavior whitespace = ZFXMLWhitespaceBehavior());

private:
    ZFXMLWhitespaceBehavior whitespace_;
    ZFXMLParserTarget& target_;
};
