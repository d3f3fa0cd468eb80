// The Visio reader hears a document as a ZFXMLParser target keeping
// whitespace-only text in Text elements hears it: the same elements,
// attributes, runs of text, skipped and unparsed elements, and faults.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvFoundation/ZFXMLParser.h"
#include "iPad/Import/VisioXMLReader.h"

namespace {

ZFXMLElementBehavior behaviorFor(std::string_view name) {
    if (name == "Skipped") return ZFXMLElementBehavior::Skip;
    if (name == "Blob") return ZFXMLElementBehavior::Unparsed;
    return ZFXMLElementBehavior::Parse;
}

std::string startLine(std::string_view name, const ZFXMLAttributes& attributes) {
    std::string line = "start " + std::string(name);
    for (const auto& [key, value] : attributes) line += " [" + key + "=" + value + "]";
    return line;
}

class ParserLog final : public ZFXMLParserTarget {
public:
    ZFXMLElementBehavior behaviorForElement(const std::string& name, const ZFXMLAttributes&) override {
        log.push_back("asked " + name);
        return behaviorFor(name);
    }
    void startElement(const std::string& name, const ZFXMLAttributes& attributes) override {
        log.push_back(startLine(name, attributes));
    }
    void endElement(const std::string&) override { log.push_back("end"); }
    void addString(std::string_view text) override { log.push_back("text [" + std::string(text) + "]"); }
    void addWhitespace(std::string_view text) override { addString(text); }
    void endUnparsedElement(const std::string&, std::string_view contents) override {
        log.push_back("unparsed [" + std::string(contents) + "]");
    }
    std::vector<std::string> log;
};

class ReaderLog final : public VisioXMLReaderTarget {
public:
    ZFXMLElementBehavior behaviorForElement(std::string_view name) override {
        log.push_back("asked " + std::string(name));
        return behaviorFor(name);
    }
    // Takes each list's contents as the import does, handing back what it held.
    void startElement(std::string_view name, ZFXMLAttributes& attributes) override {
        log.push_back(startLine(name, attributes));
        attributes.swap(kept_);
    }
    void endElement() override { log.push_back("end"); }
    void addString(std::string_view text) override { log.push_back("text [" + std::string(text) + "]"); }
    void endUnparsedElement(std::string_view contents) override {
        log.push_back("unparsed [" + std::string(contents) + "]");
    }
    std::vector<std::string> log;

private:
    ZFXMLAttributes kept_{{"held", "before"}, {"more", std::string(30, 'm')}, {"x", ""}, {"y", "1"}, {"z", "2"}};
};

const std::string longValue(40, 'v');

// Many more names than a drawing has, of many lengths, each element and
// attribute name heard again after hundreds of others: every name as it is
// written, however the reader keeps what it measured of earlier names.
std::string manyNames() {
    std::string x = "<r>";
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 700; ++i) {
            const int n = round == 0 ? i : (i * 7) % 700;
            const std::string name = std::string(1 + n % 9, static_cast<char>('a' + n % 26)) + std::to_string(n);
            x += "<" + name + " k" + std::to_string(n % 300) + "='" + std::to_string(n) + "' " + name + "='v'>" + name +
                 "</" + name + ">";
        }
    return x + "</r>";
}

const std::vector<std::string> documents = {
    "<VisioDocument/>",
    manyNames(),
    "<Shape ID='1' Type='Shape' NameU='" + longValue + "'><XForm><PinX>1.25</PinX><PinY/></XForm></Shape>",
    // Attributes fewer, then more, than the element before.
    "<a x='1' y='2' z='3'><b q='" + longValue + "'/><c/><d r='1' s='2' t='3' u='4'/></a>",
    // Whitespace-only runs: kept in Text only, also in a Text inside an element that drops them.
    "<Shape>\n  <XForm> <PinX> 1 </PinX>\t</XForm>\n<Text> <cp IX='0'/>  \n<fld IX='1'>f</fld> </Text> </Shape>",
    "<Text><Text> </Text> <b> </b> </Text>",
    // Runs parted by comments, processing instructions and references; CDATA joins its neighbours.
    "<Text>before<!-- c -->after<?pi x?>end &lt;&amp;&#65;<![CDATA[ raw <x> ]]>tail</Text>",
    // Entities: predefined and numeric references in values, a declared one left unsubstituted in text.
    "<!DOCTYPE r [<!ENTITY e 'entity text'>]><r a='x &amp; y &#38; z &#65;' b='&e; and &e;' c='&nope; &amp'>t &e; u</r>",
    // A declared entity holding elements, referred to twice: the parser checks its content on a context of its own.
    "<!DOCTYPE r [<!ENTITY e '<b IX=\"1\">in <c/></b> text'>]><r><s>t &e; u</s>&e;</r>",
    // Attributes a DTD gives by default are left out.
    "<!DOCTYPE r [<!ATTLIST r d CDATA 'default'>]><r a='1'/>",
    "<r xmlns:p='urn:p' p:a='1'><p:child p:b='2'>x</p:child></r>",
    // Skipped and unparsed elements, with elements and text inside.
    "<r><Skipped a='1'><x>in</x>t<Skipped/></Skipped>after<Blob k='v'>one<i>two</i><Blob>three</Blob></Blob><y/></r>",
    "<Blob>only</Blob>",
    // Faults: the events up to them and the same error.
    "",
    "<r><a>text</r>",
    "<r><a x='1' x='2'/></r>",
    "<r>&undeclared;</r>",
    "<r/><second/>",
    "not xml",
};

TEST(VisioXMLReader, HearsTheDocumentAsTheParsersTargetHearsIt) {
    ZFXMLWhitespaceBehavior whitespace(ZFXMLWhitespaceBehavior::Drop);
    whitespace.setBehaviorForElementName("Text", ZFXMLWhitespaceBehavior::Keep);
    for (const std::string& xml : documents) {
        ParserLog expected;
        const fnd::Status parsed = ZFXMLParser(whitespace, expected).parseData(xml);
        ReaderLog actual;
        const fnd::Status read = readVisioXML(xml, actual);
        EXPECT_EQ(expected.log, actual.log) << xml;
        ASSERT_EQ(parsed.ok(), read.ok()) << xml;
        if (!parsed.ok()) {
            EXPECT_EQ(parsed.error().domain, read.error().domain) << xml;
            EXPECT_EQ(parsed.error().code, read.error().code) << xml;
            EXPECT_EQ(parsed.error().message(), read.error().message()) << xml;
        }
    }
}

}  // namespace
