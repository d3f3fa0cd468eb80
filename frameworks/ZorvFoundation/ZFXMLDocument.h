#pragma once
// ZFXMLDocument: an XML document built element by element over libxml2,
// or read from XML data (documentWithData) and walked with a ZFXMLCursor.
// Elements are pushed (opened) and popped; attributes go on the open
// element in the order they are set; text is appended to it. The document
// serialises itself indented, except inside elements named as keeping their
// white space, whose content is written exactly as given.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Value.h"

class ZFXMLElement;
class ZFXMLWhitespaceBehavior;

class ZFXMLDocument {
public:
    // ---- reading
    // The root element of the data (the parser's limits and whitespace
    // rules of ZFXMLParser); the parser's error when it is not well formed.
    static fnd::Result<std::shared_ptr<const ZFXMLElement>> documentWithData(std::string_view data,
                                                                           const ZFXMLWhitespaceBehavior& whitespace);

    // ---- writing
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // A document whose root element is open; a document type declaration is
    // written when a system or public identifier is given.
    ZFXMLDocument(const std::string& rootName, const std::string& dtdPublicID = {},
                  const std::string& dtdSystemID = {});
    ~ZFXMLDocument();
    ZFXMLDocument(const ZFXMLDocument&) = delete;
    ZFXMLDocument& operator=(const ZFXMLDocument&) = delete;

    // Elements whose content keeps its white space exactly.
    void setWhitespacePreservingElements(std::set<std::string> names) { preserving_ = std::move(names); }

    void pushElement(std::string_view name, const Attributes& attributes = {});
    void popElement();
    // The number of open elements (1 while only the root is open).
    std::size_t depth() const;
    void setAttribute(std::string_view name, std::string_view value);
    // An attribute whose value is already escaped XML text ("R&amp;D
    // &#x00e9;"): written as given, never escaped again.
    void setRawAttribute(std::string_view name, std::string_view escapedValue);
    void appendString(std::string_view text);
    // An element holding nothing, a string, an integer or a number ("%f";
    // a float is written at single precision).
    void appendElement(std::string_view name, const Attributes& attributes = {});
    void appendElement(std::string_view name, std::string_view text, const Attributes& attributes = {});
    void appendElementInteger(std::string_view name, long long value);
    void appendElementFloat(std::string_view name, float value);
    void appendElementDouble(std::string_view name, double value);

    // The document as UTF-8 bytes with an XML declaration.
    fnd::Result<fnd::Bytes> xmlData() const;

    static std::string numberString(double value);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::set<std::string> preserving_;
    std::vector<std::string> raw_;
};

struct ZFXMLNode;

// Walks a read element tree: the cursor has an open element (first the one
// it starts on) and steps through its children with nextChild; openElement
// enters the child just met when it is an element, closeElement goes back
// to its parent, the walk going on after that child.
class ZFXMLCursor {
public:
    explicit ZFXMLCursor(std::shared_ptr<const ZFXMLElement> element);

    // The next child of the open element (an element or text); null at the end.
    const ZFXMLNode* nextChild();
    // Enters the child nextChild answered last: false (nothing changes) when
    // it was text or there was none.
    bool openElement();
    // Back to the parent of the open element; false at the element the
    // cursor started on.
    bool closeElement();
    const ZFXMLElement& currentElement() const { return *stack_.back().element; }
    // An attribute of the open element, or null.
    const std::string* attributeNamed(std::string_view name) const;
    // How many elements are open below the starting one.
    std::size_t depth() const { return stack_.size() - 1; }

private:
    struct Level {
        const ZFXMLElement* element;
        std::size_t next = 0;
    };
    std::shared_ptr<const ZFXMLElement> root_;
    std::vector<Level> stack_;
    const ZFXMLNode* last_ = nullptr;
};
