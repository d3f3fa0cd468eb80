#pragma once
// VisioXMLReader: the Visio import's streaming read of a document on
// libxml2's SAX2 parser. Its target hears what a ZFXMLParser target keeping
// whitespace-only text in Text elements only would hear (the same elements,
// attributes, behaviours, runs of text and faults), but each element's name
// comes as the parser holds it, its attributes in one list used again
// element after element, and no name is kept as a string while elements are
// open: the import reads about a dozen elements a shape.

#include <string_view>

#include "ZorvFoundation/ZFXMLParser.h"
#include "foundation/Result.h"

class VisioXMLReaderTarget {
public:
    virtual ~VisioXMLReaderTarget();
    // Asked before each element's start (its attributes are read first).
    virtual ZFXMLElementBehavior behaviorForElement(std::string_view name) = 0;
    // The list is the reader's, valid during the call; the target may take
    // its contents (swapping them with a list of its own). The name's bytes
    // stay where they are, unchanged, until the read ends: the parser holds
    // each name once, in its dictionary, so one address is one name.
    virtual void startElement(std::string_view name, ZFXMLAttributes& attributes) = 0;
    virtual void endElement() = 0;
    // A run of text; a whitespace-only run only inside a Text element.
    virtual void addString(std::string_view text) = 0;
    // The end of an element delivered unparsed: the text of all its content.
    virtual void endUnparsedElement(std::string_view contents) = 0;
};

// Reads the whole input, calling the target as it goes. On a fault the
// callbacks made so far stand and the error is ZFXMLParser's for the input.
fnd::Status readVisioXML(std::string_view data, VisioXMLReaderTarget& target);
