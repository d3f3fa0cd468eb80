// Building XML documents element by element, and their serialised form.

#include <gtest/gtest.h>

#include "ZorvFoundation/ZFXMLDocument.h"
#include "ZorvFoundation/ZFXMLParser.h"

namespace {
// Returns the serialised document, or an empty string after recording a failure, so that a test
// goes on to its comparisons without reading a missing result.
std::string text(const ZFXMLDocument& d) {
    auto data = d.xmlData();
    EXPECT_TRUE(data.ok());
    return data.ok() ? std::string(data->begin(), data->end()) : "";
}
}  // namespace

// Attributes keep the order in which they were given, so b comes before a in the output. Text and
// attribute values are both escaped.
TEST(XMLDocument, ElementsAttributesInOrderAndEscapedText) {
    ZFXMLDocument d("doc", "-//Ex//DTD Doc//EN", "http://ex.org/doc.dtd");
    d.setAttribute("xmlns", "http://ex.org/ns");
    d.pushElement("item", {{"b", "2"}, {"a", "1 & <2>"}});
    d.appendElement("name", "R&D é");
    d.appendElementInteger("count", -3);
    // Floating-point values are written with six decimals whatever their size: 0.1f gives 0.100000
    // and 12 gives 12.000000.
    d.appendElementFloat("f", 0.1f);
    d.appendElementDouble("d", 12);
    d.appendElement("empty");
    d.popElement();
    // The first pop closes item. This one finds only the root open and has no effect, so
    // unbalanced pops cannot leave the document without an open element.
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

// Indentation inside such an element would become part of its content. The two cells under lit are
// therefore written on one line with nothing between them, and spaces and line breaks in its text
// come out unchanged.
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
    // The value is already escaped, so it goes out as it is. Escaping it again would turn &amp;
    // into &amp;amp; and show the entity as text to a reader.
    d.setRawAttribute("NameU", "R&amp;D &#x00e9;");
    d.setAttribute("Plain", "R&D");
    d.popElement();
    const std::string s = text(d);
    EXPECT_NE(s.find("<Page NameU=\"R&amp;D &#x00e9;\" Plain=\"R&amp;D\"/>"), std::string::npos) << s;
}

// ---- reading ------------------------------------------------------------------------------

namespace {

// The walk of a cursor as text: <name a=v>, "text", </name>.
std::string walk(ZFXMLCursor& cursor) {
    std::string out;
    // nextChild() moves along the children of the open element and gives null at their end. The
    // recursion relies on this, since the inner walk stops at the end of the child and the outer
    // one carries on with the next sibling.
    while (const ZFXMLNode* child = cursor.nextChild()) {
        if (!child->isElement()) {
            out.append(1, '"').append(child->text).append(1, '"');
            continue;
        }
        // Enters the child that nextChild() has just met. It has to come before the recursion,
        // which would otherwise go on along the same parent.
        EXPECT_TRUE(cursor.openElement());
        out.append(1, '<').append(cursor.currentElement().name());
        // Name and attributes are read while the child is the current element, before the inner
        // walk moves the cursor on.
        for (const auto& [k, v] : cursor.currentElement().attributes()) out.append(1, ' ').append(k).append(1, '=').append(v);
        out.append(1, '>').append(walk(cursor)).append("</>");
        EXPECT_TRUE(cursor.closeElement());
    }
    return out;
}

}  // namespace

TEST(XMLDocumentReading, DocumentsAndTheirWalks) {
    // Whitespace between elements is dropped by default and kept inside lit. In the second case
    // the indentation around item disappears, while the two spaces within lit come back as a text
    // node.
    ZFXMLWhitespaceBehavior outline(ZFXMLWhitespaceBehavior::Drop);
    outline.setBehaviorForElementName("lit", ZFXMLWhitespaceBehavior::Keep);
    struct Case {
        const char* xml;
        const char* walk;  // the root's children; "error" for data that does not parse
    } cases[] = {
        {"<outline/>", ""},
        {"<outline>\n  <item a=\"1\" b=\"x&amp;y\">\n    <lit>  </lit>\n  </item>\n</outline>", "<item a=1 b=x&y><lit>\"  \"</></>"},
        {"<outline>one<b>two</b>three</outline>", "\"one\"<b>\"two\"</>\"three\""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><o><p>&#xe9;&lt;</p></o>", "<p>\"é<\"</>"},
        {"<outline><a></outline>", "error"},
        {"", "error"},
        {"not xml", "error"},
        {"<a/><b/>", "error"},
        // No DTD is loaded and no entity of its own is substituted.
        {"<!DOCTYPE o [<!ENTITY big \"BIGBIG\">]><o>&big;</o>", ""},
        {"<!DOCTYPE o SYSTEM \"file:///etc/passwd\"><o>x</o>", "\"x\""},
    };
    for (const Case& c : cases) {
        auto document = ZFXMLDocument::documentWithData(c.xml, outline);
        if (std::string(c.walk) == "error") {
            EXPECT_FALSE(document.ok()) << c.xml;
            // A document that failed to parse has no value to walk, so the case ends here.
            continue;
        }
        ASSERT_TRUE(document.ok()) << c.xml << ": " << document.error().localizedDescription;
        ZFXMLCursor cursor(*document);
        EXPECT_EQ(walk(cursor), c.walk) << c.xml;
        // Each openElement() in the walk was matched by a closeElement(), which brings the cursor
        // back to the root at depth 0.
        EXPECT_EQ(cursor.depth(), 0u);
    }
}

TEST(XMLDocumentReading, TheCursorStaysWithinItsElement) {
    auto document = ZFXMLDocument::documentWithData("<r k=\"v\"><a><b/></a>text<c/></r>", ZFXMLWhitespaceBehavior());
    ASSERT_TRUE(document.ok());
    ZFXMLCursor cursor(*document);
    EXPECT_FALSE(cursor.openElement()) << "nothing met yet";
    EXPECT_FALSE(cursor.closeElement()) << "the starting element is not left";
    // The cursor starts on the root itself, so the root's attributes can be read without opening
    // anything.
    ASSERT_NE(cursor.attributeNamed("k"), nullptr);
    EXPECT_EQ(*cursor.attributeNamed("k"), "v");
    EXPECT_EQ(cursor.attributeNamed("missing"), nullptr);
    ASSERT_TRUE(cursor.nextChild());
    ASSERT_TRUE(cursor.openElement());
    EXPECT_EQ(cursor.currentElement().name(), "a");
    // Depth counts the elements opened below the starting one, so the root is 0 and <a> is 1.
    EXPECT_EQ(cursor.depth(), 1u);
    // The cursor is now inside <a> and has met none of its children. A second call must fail
    // rather than slip into <b>, which nextChild() has not yet returned.
    EXPECT_FALSE(cursor.openElement()) << "a child is opened once";
    // <a> may be left without visiting <b>. The unread children are passed over, and the parent's
    // walk continues with the text.
    ASSERT_TRUE(cursor.closeElement());
    // The walk goes on after <a>.
    const ZFXMLNode* text = cursor.nextChild();
    ASSERT_TRUE(text && !text->isElement());
    EXPECT_EQ(text->text, "text");
    EXPECT_FALSE(cursor.openElement()) << "text is not an element";
    ASSERT_TRUE(cursor.nextChild());
    ASSERT_TRUE(cursor.openElement());
    EXPECT_EQ(cursor.currentElement().name(), "c");
    EXPECT_EQ(cursor.nextChild(), nullptr);
    EXPECT_TRUE(cursor.closeElement());
    EXPECT_EQ(cursor.nextChild(), nullptr);
    // The end is stable: asking again after null gives null and does not start over.
    EXPECT_EQ(cursor.nextChild(), nullptr);
    // A cursor on nothing walks nothing.
    ZFXMLCursor none(nullptr);
    EXPECT_EQ(none.nextChild(), nullptr);
    // With no document, currentElement() still returns an element that can be read, and its name
    // is empty.
    EXPECT_EQ(none.currentElement().name(), "");
}
