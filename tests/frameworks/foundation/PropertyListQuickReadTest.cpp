// The XML reader's quick way against libxml2's: the usual documents are read
// by the quick reader to exactly what libxml2 reads; every other document,
// and every broken one, is left to libxml2 and reads (or fails) as before.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

using namespace fnd;

namespace {

// Equal, with reals and dates bit for bit and integers with their signedness.
bool identical(const Value& a, const Value& b) {
    // The switch below looks only at the type of a, so this check is what makes the same accessor
    // valid on b. It also keeps an integer 1 and a real 1 apart.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    // Comparing the bits is stricter than == in one place and looser in another: -0 and 0 are
    // equal as doubles but differ in the sign bit, while a NaN never equals itself yet matches
    // here when both sides hold the same bits. The scalar case in the first test has both a -0 and
    // a nan.
    case ValueType::Real: return std::bit_cast<std::uint64_t>(a.realValue()) == std::bit_cast<std::uint64_t>(b.realValue());
    // The signedness is compared on its own, so two integers that compare equal still differ here
    // when just one is held as unsigned. A value such as 18446744073709551615 fits only an
    // unsigned 64-bit integer.
    case ValueType::Integer: return a.isUnsignedInteger() == b.isUnsignedInteger() && a == b;
    case ValueType::Array:
        // Must come before the loop, which indexes b with the positions of a.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!identical(a[i], b[i])) return false;
        return true;
    case ValueType::Dictionary: {
        const Dictionary& x = a.dictionaryValue();
        const Dictionary& y = b.dictionaryValue();
        // The loop below tests only i against its end, so equal sizes are what keep j within y.
        if (x.size() != y.size()) return false;
        // Both dictionaries are walked in step, so entries must come in the same iteration order
        // as well as hold the same keys and values. Values go back through identical, which
        // carries the strict comparison of reals and integers down to every depth.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !identical(i->second, j->second)) return false;
        return true;
    }
    // Types without a case of their own are left to the == of Value.
    default: return a == b;
    }
}

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// The body gets a line feed on each side, so a document built here also has white space between
// the plist tags and its content.
std::string wrapped(const std::string& body) { return std::string(kHead) + "<plist version=\"1.0\">\n" + body + "\n</plist>\n"; }

// Data of 100000 bytes, passed through the writer so that its text has the form the library itself
// writes. The term i * 131 alone would repeat every 256 bytes; adding i >> 8 shifts each block by
// one, so b[0] is 0 and b[256] is 1. A lost or repeated block of 256 bytes thus changes the value.
std::string largeData() {
    Bytes b(100000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return *writeXMLPropertyList(Value(std::move(b)));
}

// Each level is an array holding its own number and then the next array, so depth counts arrays:
// nested(2) gives an array of 0 and an array of 1. The plist element adds one more level of
// elements around them.
std::string nested(int depth) {
    std::string s = "<plist>";
    for (int i = 0; i < depth; ++i) s += "<array><integer>" + std::to_string(i) + "</integer>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</plist>";
}

}  // namespace

TEST(PropertyListXMLQuick, ReadsTheUsualFormsAsLibxml2Does) {
    // Every document here has to be taken by the quick reader; one that it declines belongs in the
    // list of the next test, which expects the opposite.
    const std::string cases[] = {
        wrapped("<dict>\n\t<key>a</key>\n\t<string>plain</string>\n</dict>"),
        // Escapes and references, in keys and strings.
        wrapped("<dict><key>a &amp; b &lt;c&gt;</key><string>&quot;q&quot; &apos;s&apos; &#65;&#x42;&#x1F600;&#233;</string></dict>"),
        // Non-ASCII text of every length of UTF-8.
        wrapped("<array><string>Grüße 日本語 😀 \xF4\x8F\xBF\xBD \xEF\xBF\xBD</string></array>"),
        // Empty elements, both ways.
        wrapped("<dict><key>s</key><string/><key>t</key><string></string><key>d</key><dict/><key>a</key><array/>"
                "<key>b</key><data/><key>c</key><data></data><key>k</key><true/><key>f</key><false></false></dict>"),
        wrapped("<dict><key/><string>empty key</string></dict>"),
        // Nested containers, and as deep as the quick reader goes.
        wrapped("<dict><key>n</key><array><dict><key>m</key><array><array/><dict/></array></dict><string>x</string></array></dict>"),
        nested(190),
        // Scalars with white space around them.
        wrapped("<array><integer> -12 </integer><integer>0x1F</integer><integer>18446744073709551615</integer>"
                "<real>\n2.5e3\n</real><real>-0</real><real>nan</real><real>-infinity</real>"
                "<date> 2001-01-01T00:01:00Z </date><data>\n  AQID\n  BAU=\n</data></array>"),
        // Comments and CDATA sections inside text, comments between elements.
        wrapped("<!-- a -->\n<dict><!-- b --><key>k<!-- c -->ey</key><!----><string><![CDATA[<raw> & ]]>tail<!-- d --></string></dict>"),
        wrapped("<string>a]b]]c]</string>"),
        wrapped("<string>text with &gt; and ] and > and ' and \" and \t tab</string>"),
        // The forms of the prologue.
        "<plist><true/></plist>",
        "<true/>",
        "  \n<dict><key>a</key><integer>1</integer></dict>\n  ",
        "\xEF\xBB\xBF<?xml version='1.0'?><plist version='1.0'><string>bom</string></plist>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n<!DOCTYPE plist>\n<plist><integer>1</integer></plist>",
        "<?xml version=\"1.0\"\tencoding = 'UTF-8'?><!DOCTYPE plist SYSTEM \"PropertyList.dtd\" ><plist  version = \"1.0\" ><false/></plist >",
        // Tags closed with white space, a later duplicate key.
        wrapped("<dict ><key >a</key ><integer>1</integer><key>a</key><integer>2</integer></dict\n>"),
        largeData(),
    };
    int read = 0;
    for (const std::string& doc : cases) {
        Value quick;
        // The result is kept and checked only after libxml2 has read the same text, and the check
        // does not stop the test, so a declined document still gets its comparison printed.
        bool taken = plist::readXMLQuickly(doc, quick);
        // This read is the reference for both comparisons below.
        auto full = plist::readXMLWithLibxml2(doc);
        EXPECT_TRUE(taken) << doc;
        // Stops the test, since full is dereferenced from here on and holds no value after a
        // failure.
        ASSERT_TRUE(full.ok()) << doc << ": " << full.error().message();
        EXPECT_TRUE(identical(quick, *full)) << doc << "\nquick: " << quick.debugDescription()
                                             << "\nlibxml2: " << full->debugDescription();
        // The public entry point is checked as well, because calling the two readers directly says
        // nothing about how it picks between them.
        auto v = readXMLPropertyList(doc);
        ASSERT_TRUE(v.ok());
        EXPECT_TRUE(identical(*v, *full)) << doc;
        ++read;
    }
    EXPECT_EQ(read, static_cast<int>(std::size(cases)));
}

TEST(PropertyListXMLQuick, LeavesOtherDocumentsAndEveryErrorToLibxml2) {
    // The first entry has to stay first, as the end of the test reads cases[0] again. The loop
    // asks only that both ways agree, not that a given document loads or fails. nested(260) lies
    // beyond the depth the quick reader takes, where nested(190) in the test above lies within it.
    const std::string cases[] = {
        // Read by libxml2 only.
        "<plist>\r\n<string>line\r\nends\rhere</string>\r\n</plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY co \"Zorv &amp; Co\">]><plist><string>&co;</string></plist>",
        std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>caf\xE9</string></plist>"),
        std::string("\xFF\xFE<\0p\0l\0i\0s\0t\0>\0<\0t\0r\0u\0e\0/\0>\0<\0/\0p\0l\0i\0s\0t\0>\0", 34),
        "<?xml version=\"1.0\"?><?app data?><plist><true/></plist>",
        "<plist><dict id=\"1\"><key>a</key><true/></dict></plist>",
        "<plist xmlns=\"urn:x\"><true/></plist>",
        "<plist><string>&#32;<![CDATA[x]]></string><array> <![CDATA[ ]]> </array></plist>",
        "<?xml version=\"1.1\"?><plist><true/></plist>",
        nested(260),
        // Broken: each fails as it did.
        "",
        "<plist><string>a</strin></plist>",
        "<plist><foo/></plist>",
        "<plist><p:dict/></plist>",
        "<plist><integer>12x</integer></plist>",
        "<plist><string>a ]]> b</string></plist>",
        "<plist><!-- a -- b --><true/></plist>",
        "<plist><!-- a ---><true/></plist>",
        "<plist><string>\xC3\x28</string></plist>",
        "<plist><string>\xED\xA0\x80</string></plist>",
        "<plist><string>\xEF\xBF\xBE</string></plist>",
        std::string("<plist><string>a\0b</string></plist>", 33),
        "<plist><string>\x01</string></plist>",
        "<plist><string>&#0;</string></plist>",
        "<plist><string>&#xD800;</string></plist>",
        "<plist><string>&#x110000;</string></plist>",
        "<plist><string>&undefined;</string></plist>",
        "<plist><string>& </string></plist>",
        "<plist><true/></plist>trailing",
        "<plist><true/></plist><plist/>",
        "<true/><false/>",
        "<plist version=\"7.0\"><true/></plist>",
        "<plist version=\"1.0\" version=\"1.0\"><true/></plist>",
        "<plist>\n<dict>\n<key>a</key>\n<integer>zz</integer>\n</dict>\n</plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><array><string>a</string></plist>",
        "<plist><dict><key>a",
        "<plist>text<true/></plist>",
        "  <?xml version=\"1.0\"?><plist><true/></plist>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"><plist><true/></plist>",
        "<!DOCTYPE plist PUBLIC \"bad{id\" \"x\"><plist><true/></plist>",
        std::string("<!DOCTYPE plist PUBLIC \"a\0b\" \"x\"><plist><true/></plist>", 55),
        "<plist><string>x</string ",
    };
    for (const std::string& doc : cases) {
        Value quick;
        // Only the refusal counts here; what quick holds after it is used for nothing but the
        // failure message.
        EXPECT_FALSE(plist::readXMLQuickly(doc, quick)) << doc << " read as " << quick.debugDescription();
        auto full = plist::readXMLWithLibxml2(doc);
        auto v = readXMLPropertyList(doc);
        // Both reads must have the same outcome before the branches below, which take the value or
        // the error from both on the strength of v alone.
        ASSERT_EQ(v.ok(), full.ok()) << doc;
        if (v.ok()) {
            EXPECT_TRUE(identical(*v, *full)) << doc;
        } else {
            // Code and message are both compared, so a caller gets the same error as from libxml2
            // alone, even though the quick reader looked at the text first.
            EXPECT_EQ(v.error().code, full.error().code) << doc;
            EXPECT_EQ(v.error().message(), full.error().message()) << doc;
        }
    }
    // Carriage returns become line feeds, as libxml2 reads them.
    auto crlf = readXMLPropertyList(cases[0]);
    ASSERT_TRUE(crlf.ok());
    // The pair \r\n after "line" becomes one line feed, not two, and the lone \r after "ends"
    // becomes one as well.
    EXPECT_EQ(crlf->stringValue(), "line\nends\nhere");
}
