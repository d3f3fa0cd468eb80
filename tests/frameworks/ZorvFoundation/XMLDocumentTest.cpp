// Building XML documents element by element, and their serialised form.

#include <gtest/gtest.h>

#include "ZorvFoundation/ZFXMLDocument.h"

namespace {
std::string text(const ZFXMLDocument& d) {
    auto data = d.xmlData();
    EXPECT_TRUE(data.ok());
    return data.ok() ? std::string(data->begin(), data->end()) : "";
}
}  // namespace

TEST(XMLDocument, ElementsAttributesInOrderAndEscapedText) {
    ZFXMLDocument d("doc", "-//Ex//DTD Doc//EN", "http://ex.org/doc.dtd");
    d.setAttribute("xmlns", "http://ex.org/ns");
    d.pushElement("item", {{"b", "2"}, {"a", "1 & <2>"}});
    d.appendElement("name", "R&D é");
    d.appendElementInteger("count", -3);
    d.appendElementFloat("f", 0.1f);
    d.appendElementDouble("d", 12);
    d.appendElement("empty");
    d.popElement();
    d.popElement();  // the root stays open
    EXPECT_EQ(d.depth(), 1u);
    EXPECT_EQ(text(d), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE doc PUBLIC \"-//Ex//DTD Doc//EN\" \"http://ex.org/doc.dtd\">\n"
                       "<doc xmlns=\"http://ex.org/ns\">\n"
                       "  <item b=\"2\" a=\"1 &amp; &lt;2&gt;\">\n"
                       "    <name>R&amp;D é</name>\n"
                       "    <count>-3</count>\n"
                       "    <f>0.100000</f>\n"
                       "    <d>12.000000</d>\n"
                       "    <empty/>\n"
                       "  </item>\n"
                       "</doc>\n");
}

TEST(XMLDocument, WhitespaceKeepingElementsAreWrittenExactly) {
    ZFXMLDocument d("outline");
    d.setWhitespacePreservingElements({"lit"});
    d.pushElement("run");
    d.pushElement("lit");
    d.appendElement("cell", {{"href", "x"}});
    d.appendElement("cell", {{"href", "y"}});
    d.popElement();
    d.appendElement("lit", "  two  spaces\n");
    d.popElement();
    const std::string s = text(d);
    EXPECT_NE(s.find("<lit><cell href=\"x\"/><cell href=\"y\"/></lit>"), std::string::npos) << s;
    EXPECT_NE(s.find("<lit>  two  spaces\n</lit>"), std::string::npos) << s;
}

TEST(XMLDocument, RawAttributesAreWrittenAsGivenAndNeverEscapedTwice) {
    ZFXMLDocument d("doc");
    d.pushElement("Page");
    d.setRawAttribute("NameU", "R&amp;D &#x00e9;");
    d.setAttribute("Plain", "R&D");
    d.popElement();
    const std::string s = text(d);
    EXPECT_NE(s.find("<Page NameU=\"R&amp;D &#x00e9;\" Plain=\"R&amp;D\"/>"), std::string::npos) << s;
}
