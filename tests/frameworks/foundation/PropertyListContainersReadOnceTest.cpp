// Lists read one after another with their containers kept: each must read
// to the value (or the failure) it reads to on its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A graphic's entry as a drawing writes it: a style of its own choosing, a
// text whose run differs by its length.
std::string graphic(int id, const std::string& fill, const std::string& text) {
    return "<dict>\n\t<key>Class</key>\n\t<string>ShapedGraphic</string>\n\t<key>ID</key>\n\t<integer>" +
           std::to_string(id) +
           "</integer>\n\t<key>Style</key>\n\t<dict>\n\t\t<key>Fill</key>\n\t\t<dict>\n\t\t\t<key>Color</key>\n\t\t\t<dict>"
           "<key>a</key><real>1</real><key>r</key><real>" +
           fill +
           "</real></dict>\n\t\t</dict>\n\t\t<key>Stroke</key>\n\t\t<dict><key>Element</key><string>Stroke</string>"
           "</dict>\n\t</dict>\n\t<key>Text</key>\n\t<dict><key>Runs</key><array><dict><key>Color</key><dict><key>w</key>"
           "<real>0</real></dict><key>Length</key><integer>" +
           std::to_string(text.size()) + "</integer></dict></array><key>String</key><string>" + text +
           "</string></dict>\n</dict>";
}

struct Case {
    const char* name;
    std::vector<std::string> texts;
    bool readsOnce;  // some container is read from kept bytes
};

std::vector<Case> cases() {
    std::vector<Case> out;
    {
        Case c{"graphics of two styles, texts of their own", {}, true};
        for (int i = 0; i < 60; ++i) c.texts.push_back(graphic(i, i % 2 ? "0.5" : "1", "Item " + std::to_string(i)));
        out.push_back(c);
    }
    // The same bytes but for a sign: -0 is not 0.
    out.push_back({"a colour of 0 and of -0", {graphic(1, "0", "a"), graphic(2, "-0", "a"), graphic(3, "0", "a"), graphic(4, "-0", "a")}, true});
    // Spelled with a comment, a section and references inside a kept container.
    {
        const std::string spelled =
            "<dict><key>S</key><dict><key>t</key><string>a &amp; b<!-- c --><![CDATA[<d>]]>&#x45;</string>"
            "<key>n</key><integer>3</integer></dict></dict>";
        out.push_back({"a kept container with a comment, a section and references", {spelled, spelled, spelled}, true});
    }
    // The second text ends inside the container kept from the first; the
    // third holds the whole container, then ends.
    {
        const std::string whole = graphic(1, "1", "x");
        const std::size_t style = whole.find("<key>Style</key>");
        const std::size_t styleEnd = whole.find("<key>Text</key>");
        out.push_back({"texts cut short in and after a kept container",
                       {whole, whole.substr(0, style + 40), whole.substr(0, styleEnd), whole},
                       true});
    }
    // A kept container followed by what no property list holds.
    {
        const std::string whole = graphic(1, "1", "x");
        std::string bad = whole;
        bad.insert(bad.find("<key>Text</key>"), "<wrong/>");
        std::string keyless = whole;
        keyless.insert(keyless.find("<key>Text</key>"), "<string>no key</string>");
        out.push_back({"a kept container before a fault", {whole, bad, keyless, whole}, true});
    }
    // Arrays nested 80 deep, kept when read shallow, then met 180
    // dictionaries deeper, where the quick reader declines and libxml2
    // refuses the depth.
    {
        const std::string nest = repeat("<array>", 80) + "<string>deep</string>" + repeat("</array>", 80);
        const std::string shallow = "<dict><key>N</key>" + nest + "</dict>";
        const std::string deeper = "<dict>" + repeat("<key>W</key><dict>", 180) + "<key>N</key>" + nest +
                                   repeat("</dict>", 180) + "</dict>";
        const std::string deep = "<dict><key>W</key>" + repeat("<array>", 30) + "<dict><key>N</key>" + nest + "</dict>" +
                                 repeat("</array>", 30) + "</dict>";
        out.push_back({"a kept container met deeper than it was read", {shallow, deeper, deep, shallow}, true});
    }
    // Whole documents, each with its own declaration and <plist>.
    {
        fnd::Value v = fnd::dict({{"Style", fnd::dict({{"Fill", fnd::dict({{"Color", "blue"}, {"Width", 2.5}})}})}, {"ID", 1}});
        const std::string doc = *fnd::writeXMLPropertyList(v);
        out.push_back({"whole documents", {doc, doc}, true});
    }
    return out;
}

bool sameRead(const fnd::Result<fnd::Value>& a, const fnd::Result<fnd::Value>& b) {
    if (a.ok() != b.ok()) return false;
    if (!a.ok()) return true;
    return fnd::plist::identicalValues(*a, *b) && *fnd::writeXMLPropertyList(*a) == *fnd::writeXMLPropertyList(*b);
}

}  // namespace

TEST(PropertyListContainersReadOnce, ContainersReadFromKeptBytesReadAsOnTheirOwn) {
    for (const Case& c : cases()) {
        std::vector<fnd::Result<fnd::Value>> alone;
        for (const std::string& text : c.texts) alone.push_back(fnd::readXMLPropertyListPiece(text));
        const fnd::PropertyListContainersReadOnce kept;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            auto read = fnd::readXMLPropertyListPiece(c.texts[i]);
            EXPECT_TRUE(sameRead(read, alone[i])) << c.name << ", text " << i << ": "
                                                  << (read.ok() ? read->debugDescription() : read.error().message())
                                                  << " against "
                                                  << (alone[i].ok() ? alone[i]->debugDescription() : alone[i].error().message());
        }
        if (c.readsOnce) {
            EXPECT_GT(fnd::PropertyListContainersReadOnce::containersReadOnce(), 0u) << c.name;
        }
    }
}

// What the lists share does not change with what a reader does to its copy.
TEST(PropertyListContainersReadOnce, AValueReadFromKeptBytesIsTheReadersOwn) {
    const fnd::PropertyListContainersReadOnce kept;
    const std::string text = graphic(1, "1", "x");
    auto first = fnd::readXMLPropertyListPiece(text);
    ASSERT_TRUE(first.ok());
    first->mutableDictionary().find("Style")->second.mutableDictionary().find("Fill")->second.set("Added", 1);
    auto second = fnd::readXMLPropertyListPiece(text);
    ASSERT_TRUE(second.ok());
    EXPECT_GT(fnd::PropertyListContainersReadOnce::containersReadOnce(), 0u);
    EXPECT_FALSE((*second)["Style"]["Fill"].contains("Added"));
    EXPECT_TRUE(sameRead(second, fnd::readXMLPropertyList(text)));
}

// Without a scope nothing is kept, and a scope ended keeps nothing after it.
TEST(PropertyListContainersReadOnce, OnlyReadOnceInsideAScope) {
    const std::string text = graphic(1, "1", "x");
    EXPECT_TRUE(fnd::readXMLPropertyListPiece(text).ok());
    EXPECT_EQ(fnd::PropertyListContainersReadOnce::containersReadOnce(), 0u);
    {
        const fnd::PropertyListContainersReadOnce kept;
        EXPECT_TRUE(fnd::readXMLPropertyListPiece(text).ok());
        EXPECT_TRUE(fnd::readXMLPropertyListPiece(text).ok());
        EXPECT_GT(fnd::PropertyListContainersReadOnce::containersReadOnce(), 0u);
    }
    EXPECT_EQ(fnd::PropertyListContainersReadOnce::containersReadOnce(), 0u);
}
