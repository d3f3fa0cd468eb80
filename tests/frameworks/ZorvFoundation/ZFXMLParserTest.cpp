/*
 * Runs small XML documents through ZFXMLParser and compares what comes out with exact expected
 * text. The Recorder target turns its callbacks into one log string, and run() joins a Recorder to
 * a parser, then returns that log and, on request, the status. Most tests go through run(). The
 * element tree test calls parseElementTree instead, and the exception test derives a throwing
 * target from Recorder and drives the parser itself.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "ZorvFoundation/ZFXMLParser.h"

namespace {

// Notes every callback as one line, so the order is visible.
class Recorder : public ZFXMLParserTarget {
public:
    // The element's name alone picks the behaviour. A skipped element leaves no trace in the log,
    // children included, while a raw one still logs its start tag.
    ZFXMLElementBehavior behaviorForElement(const std::string& name, const ZFXMLAttributes&) override {
        if (name == "skip") return ZFXMLElementBehavior::Skip;
        if (name == "raw") return ZFXMLElementBehavior::Unparsed;
        return ZFXMLElementBehavior::Parse;
    }
    void startElement(const std::string& name, const ZFXMLAttributes& attributes) override {
        log += "<" + name;
        for (const auto& [k, v] : attributes) log += " " + k + "=" + v;
        log += ">";
    }
    void endElement(const std::string& name) override { log += "</" + name + ">"; }
    // Brackets mark where one call ends and the next begins: "[x][y&z]" is two calls, "[xy&z]"
    // would be one.
    void addString(std::string_view text) override { log += "[" + std::string(text) + "]"; }
    // Braces set whitespace-only runs apart from addString's text, so "{ }" and "[ ]" are
    // different results.
    void addWhitespace(std::string_view text) override { log += "{" + std::string(text) + "}"; }
    // Writes the closing tag itself, because a raw element ends here and not in endElement.
    // Logging it in both would give "</raw>" twice.
    void endUnparsedElement(const std::string& name, std::string_view contents) override {
        log += "raw(" + std::string(contents) + ")</" + name + ">";
    }
    std::string log;
};

// The log is returned even when the parse fails, so a test can see what was reported before the
// fault. Pass a status pointer to learn the outcome; with null it is dropped.
std::string run(std::string_view xml, fnd::Status* status = nullptr) {
    Recorder recorder;
    ZFXMLWhitespaceBehavior ws;
    ws.setBehaviorForElementName("Text", ZFXMLWhitespaceBehavior::Keep);
    ZFXMLParser parser(ws, recorder);
    fnd::Status s = parser.parseData(xml);
    if (status) *status = s;
    return recorder.log;
}

}  // namespace

// Each log must match exactly. In the raw case the inner tags go and the text is joined: "QUJD",
// "RA" and "==" arrive as one "QUJDRA==". In the namespace case the prefixes and the xmlns
// declaration are left out, so v:k='1' is logged as k=1.
TEST(ZFXMLParserTest, CallbacksFollowTheDocument) {
    struct Case {
        const char* xml;
        const char* log;
    } cases[] = {
        {"<a x='1' y=\"2\"><b/>hi</a>", "<a x=1 y=2><b></b>[hi]</a>"},
        {"<a>\n  <b>t</b>\n</a>", "<a><b>[t]</b></a>"},                       // indentation dropped
        {"<Text><cp/> <cp/>x</Text>", "<Text><cp></cp>{ }<cp></cp>[x]</Text>"},  // kept inside Text
        {"<a><skip><b>no</b></skip><c/></a>", "<a><c></c></a>"},
        {"<a><skip/>z</a>", "<a>[z]</a>"},
        {"<a><raw>QUJD<i>RA</i>==</raw></a>", "<a><raw>raw(QUJDRA==)</raw></a>"},
        {"<a><raw/></a>", "<a><raw>raw()</raw></a>"},
        {"<a>&lt;&amp;<![CDATA[<c>]]></a>", "<a>[<&<c>]</a>"},
        {"<v:a xmlns:v='urn:x' v:k='1'/>", "<a k=1></a>"},
        // Attribute values hold the ampersand and a declared entity's text;
        // in content an entity is no text, and comments end a run of text.
        {"<!DOCTYPE a [<!ENTITY e 'E'>]><a k='x&amp;y&#38;z&e;&#65;'/>", "<a k=x&y&zEA></a>"},
        {"<!DOCTYPE a [<!ENTITY e 'E'>]><a>x&e;y&amp;z</a>", "<a>[x][y&z]</a>"},
        {"<a>x<!--c-->y<![CDATA[ q ]]>z</a>", "<a>[x][y q z]</a>"},
        {"<a><raw>x&amp;<b>y</b><!--c-->z</raw></a>", "<a><raw>raw(x&yz)</raw></a>"},
        {"<!DOCTYPE a [<!ATTLIST a d CDATA 'def'>]><a/>", "<a></a>"},  // only the attributes written
    };
    for (const auto& c : cases) {
        fnd::Status status;
        EXPECT_EQ(run(c.xml, &status), c.log) << c.xml;
        EXPECT_TRUE(status.ok()) << c.xml;
    }
}

TEST(ZFXMLParserTest, FaultsNameTheLineAndKeepWhatWasRead) {
    struct Case {
        const char* xml;
        // Only the start of the description is compared. The empty document pins "line " without a
        // number, the others a number too.
        const char* line;
    } cases[] = {
        {"<a>\n<b>\n</a>", "line 3:"},
        {"<a>&undefined;</a>", "line 1:"},
        {"", "line "},
        {"not xml", "line 1:"},
        {"<a></a><b/>", "line 1:"},
    };
    for (const auto& c : cases) {
        fnd::Status status;
        run(c.xml, &status);
        ASSERT_FALSE(status.ok()) << c.xml;
        EXPECT_EQ(status.error().domain, ZFXMLParserErrorDomain);
        EXPECT_EQ(status.error().localizedDescription.rfind(c.line, 0), 0u) << status.error().localizedDescription;
        EXPECT_GT(status.error().localizedDescription.size(), std::string(c.line).size() + 2);
    }
    // Both <a> and <c> are still open at the end of the input. The log stops at "<c>", so no end
    // callbacks are made up for them.
    fnd::Status status;
    EXPECT_EQ(run("<a><b>x</b><c>", &status), "<a><b>[x]</b><c>");
    EXPECT_FALSE(status.ok());
}

TEST(ZFXMLParserTest, EntitiesAndExternalDefinitionsAreNeverLoaded) {
    // An internal entity is not expanded (no billion laughs); an external one
    // is never read.
    const char* laughs =
        "<!DOCTYPE a [<!ENTITY l0 'ha'><!ENTITY l1 '&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;'>"
        "<!ENTITY l2 '&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;'>]><a>&l2;</a>";
    // libxml2 refuses the nested definitions outright; either way no text is expanded.
    EXPECT_EQ(run(laughs).find("ha"), std::string::npos);
    // The reference leaves nothing in the log, not even an empty "[]", which the exact comparison
    // below checks.
    const char* external = "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>";
    EXPECT_EQ(run(external).find("root"), std::string::npos);
    EXPECT_EQ(run(external), "<a></a>");
}

TEST(ZFXMLParserTest, DepthBeyondTheLibraryLimitIsRefused) {
    std::string deep;
    // Builds 100,000 nested start tags. The parse has to come back with a failed status instead of
    // exhausting the stack.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    fnd::Status status;
    run(deep, &status);
    EXPECT_FALSE(status.ok());
}

TEST(ZFXMLParserTest, ElementTreeAndCharacterData) {
    auto tree = ZFXMLParser::parseElementTree("<r a='1'><x>one<y>two</y></x><x>three</x>four</r>");
    ASSERT_TRUE(tree.ok());
    // A reference into what tree holds, so tree has to stay in scope for as long as root is used.
    const auto& root = *tree.value();
    EXPECT_EQ(root.name(), "r");
    EXPECT_EQ(root.attribute("a"), "1");
    // attributeNamed tells a missing attribute apart by returning null, while attribute gives back
    // the fallback passed to it.
    EXPECT_EQ(root.attributeNamed("b"), nullptr);
    EXPECT_EQ(root.attribute("b", "none"), "none");
    EXPECT_EQ(root.childElementsNamed("x").size(), 2u);
    // Text is gathered from all descendants in document order: "one" from x itself, then "two"
    // from the nested y.
    EXPECT_EQ(ZFCharacterDataFromElement(root.firstChildNamed("x")), "onetwo");
    EXPECT_EQ(ZFCharacterDataFromElement(&root), "onetwothreefour");
    EXPECT_EQ(ZFCharacterDataFromElement(nullptr), "");
    EXPECT_EQ(root.firstChildNamed("z"), nullptr);

    auto copy = root.deepCopy();
    EXPECT_EQ(ZFCharacterDataFromElement(copy.get()), "onetwothreefour");
    // Equal text but a different child address shows that the children were copied, not shared.
    EXPECT_NE(copy->firstChildNamed("x"), root.firstChildNamed("x"));

    ZFXMLElement e("e");
    e.appendText("a");
    e.appendText("b");
    e.appendChild(std::make_shared<ZFXMLElement>("c"));
    e.appendText("d");
    // Neighbouring text is merged, so "a" and "b" form one child. With the element c and the later
    // "d" that makes three children, not four.
    ASSERT_EQ(e.children().size(), 3u);
    EXPECT_EQ(e.children()[0].text, "ab");
    EXPECT_FALSE(ZFXMLParser::parseElementTree("<r>").ok());
}

// A target may refuse a document by throwing from any callback: the caller
// gets the exception, no further callback comes, the parser lets go of what
// it held (the sanitizer build's leak check sees the rest) and parses again.
TEST(ZFXMLParserTest, AnExceptionFromATargetReachesTheCallerAndEndsTheParse) {
    struct Refusal : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // The value of at picks the callback that throws. When it is empty nothing throws and the
    // class behaves as a plain Recorder.
    class Refusing : public Recorder {
    public:
        std::string at;
        void startElement(const std::string& name, const ZFXMLAttributes& attributes) override {
            if (at == "start" && name == "b") throw Refusal("start");
            Recorder::startElement(name, attributes);
        }
        void endElement(const std::string& name) override {
            if (at == "end" && name == "b") throw Refusal("end");
            Recorder::endElement(name);
        }
        void addString(std::string_view text) override {
            if (at == "text") throw Refusal("text");
            Recorder::addString(text);
        }
    };
    // <a/> comes before the refusing <b> and <c/> after it, so a "<c>" in the log would betray a
    // callback made after the throw.
    const std::string doc = "<!DOCTYPE r [<!ENTITY e 'x'>]><r><a/><b>t</b><c/></r>";
    for (const char* at : {"start", "end", "text"}) {
        SCOPED_TRACE(at);
        Refusing target;
        target.at = at;
        ZFXMLWhitespaceBehavior ws;
        ZFXMLParser parser(ws, target);
        try {
            (void)parser.parseData(doc);
            ADD_FAILURE() << "the exception did not reach the caller";
        } catch (const Refusal& e) {
            EXPECT_STREQ(e.what(), at);
        }
        EXPECT_EQ(target.log.find("<c>"), std::string::npos) << target.log;
        // The parser still reports to this same target. Clearing at turns the refusal off, and
        // clearing log drops the partial record, so the second parse must give the whole document.
        target.at.clear();
        target.log.clear();
        EXPECT_TRUE(parser.parseData(doc).ok());
        EXPECT_EQ(target.log, "<r><a></a><b>[t]</b><c></c></r>");
    }
}
