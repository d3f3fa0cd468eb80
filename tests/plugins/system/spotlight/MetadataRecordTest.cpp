// The metadata record: the walk of a document property list (flat or with
// canvases, masters, groups, labels, pages, user data), the JSON printed, and
// the program's answer for a file it cannot read.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ZDMetadataRecord.h"
#include "draw/AttributedString.h"
#include "draw/RTF.h"

namespace {

using fnd::Array;
using fnd::Dictionary;
using fnd::Value;

// Wraps the text in a minimal RTF document. The space after \fs24 ends that control word and isn't
// part of the text. The text goes in unescaped, so it must not contain braces or backslashes.
Value rtf(const std::string& plain) { return Value("{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 " + plain + "}"); }

// The RTF sits two levels deep, under Text within the graphic's Text dictionary. Without a text
// the key is left out altogether, which differs from an empty text.
Value graphic(const std::string& name, const std::string& text = {}) {
    Dictionary g{{"Name", Value(name)}};
    if (!text.empty()) g["Text"] = Value(Dictionary{{"Text", rtf(text)}});
    return Value(g);
}

TEST(MetadataRecord, AFlatDocumentIsOneCanvas) {
    Dictionary doc{{"GraphicsList", Value(Array{graphic("A"), graphic("B")})},
                   {"Layers", Value(Array{Value(Dictionary{{"Name", Value("Layer 1")}})})},
                   {"SheetTitle", Value("Only")}};
    auto r = ZDMetadataRecord::recordForDocumentPropertyList(Value(doc));
    EXPECT_EQ(r.canvases, 1);
    EXPECT_EQ(r.graphics, 2);
    EXPECT_EQ(r.layers, 1);
    EXPECT_EQ(r.pages, 1);
    // The title comes first, then the graphics from last to first, then the layer names.
    EXPECT_EQ(r.text, "Only\nB\nA\nLayer 1\n");
}

TEST(MetadataRecord, PagesPerCanvas) {
    // The pages are the product of the two counts: 2 by 3 gives 6, and the strings "2" and "4"
    // count as numbers and give 8. A 0 by 3 canvas has 1 page, neither 0 nor 3.
    struct Case {
        Value h, v;
        std::int64_t pages;
    } cases[] = {{Value(2LL), Value(3LL), 6}, {Value(0LL), Value(3LL), 1}, {Value(), Value(), 1},
                 {Value("2"), Value("4"), 8}};
    for (const auto& c : cases) {
        Dictionary canvas;
        // A null in the table stands for a missing key, so the third case is a canvas with neither
        // count, which has 1 page.
        if (!c.h.isNull()) canvas["HPages"] = c.h;
        if (!c.v.isNull()) canvas["VPages"] = c.v;
        auto r = ZDMetadataRecord::recordForDocumentPropertyList(Value(Dictionary{{"Sheets", Value(Array{Value(canvas)})}}));
        EXPECT_EQ(r.pages, c.pages);
    }
}

TEST(MetadataRecord, CanvasesInReverseGroupsMastersLabelsAndUserData) {
    // The group has every kind of text at once, so the expected string below fixes their order:
    // name, notes, labels from last to first, user data, and then the members.
    Dictionary group{{"Name", Value("Group")},
                     {"Graphics", Value(Array{graphic("Inner", "inside text")})},
                     {"Notes", rtf("a note")},
                     {"Labels", Value(Array{Value(Dictionary{{"Label", Value(Dictionary{{"Text", rtf("label one")}})}}),
                                            Value(Dictionary{{"Label", Value(Dictionary{{"Text", rtf("label two")}})}})})},
                     {"UserInfo", Value(Dictionary{{"k", Value(5LL)}})}};
    Dictionary first{{"SheetTitle", Value("First")}, {"GraphicsList", Value(Array{Value(group)})}};
    // The graphic with an empty name adds no line at all, whereas the text of a single space is
    // kept and gives a line of its own.
    Dictionary second{{"SheetTitle", Value("Second")},
                      {"GraphicsList", Value(Array{graphic(""), graphic("Empty", " ")})},
                      {"UserInfo", Value(Dictionary{{"owner", Value("Ann")}})}};
    Dictionary master{{"SheetTitle", Value("Master")},
                      {"Layers", Value(Array{Value(Dictionary{{"Name", Value("M")}})})},
                      {"GraphicsList", Value(Array{graphic("On master")})}};
    Dictionary doc{{"Sheets", Value(Array{Value(first), Value(second)})},
                   {"MasterSheets", Value(Array{Value(master)})},
                   {"UserInfo", Value(Dictionary{{"project", Value("Atlas")}, {"rev", Value(3LL)}})}};
    auto r = ZDMetadataRecord::recordForDocumentPropertyList(Value(doc));
    EXPECT_EQ(r.canvases, 2);       // masters are not canvases
    EXPECT_EQ(r.graphics, 1 + 2 + 1);  // group members are not counted
    EXPECT_EQ(r.layers, 1);
    // The master's page is counted although the master isn't a canvas: 1 + 1 + 1.
    EXPECT_EQ(r.pages, 3);
    // Canvases come from last to first and the masters after them. On a canvas the user data
    // follows the graphics. The document's own user data, project and rev, isn't in the text; it
    // is found in userInfo.
    const std::string expected = "Second\nEmpty\n \nowner = Ann\n"
                                 "First\nGroup\na note\nlabel two\nlabel one\nk = 5\nInner\ninside text\n"
                                 "Master\nOn master\nM\n";
    EXPECT_EQ(r.text, expected);
    EXPECT_EQ(r.userInfo.at("project").stringValue(), "Atlas");
    const std::string json = r.JSON();
    EXPECT_NE(json.find("\"canvases\": 2"), std::string::npos);
    EXPECT_NE(json.find("\"creator\": \"ZorvDravel\""), std::string::npos);
    EXPECT_NE(json.find("\"userInfo\": {\"project\": \"Atlas\", \"rev\": 3}"), std::string::npos);
    // The C++ literal ends in a backslash and an n, so this checks that the line break inside the
    // text was escaped for JSON.
    EXPECT_NE(json.find("owner = Ann\\n"), std::string::npos);
}

TEST(MetadataRecord, TextInEveryFormDocumentsKeep) {
    // Styled text is RTF under Text, or a plain String next to its Runs. An empty string, or RTF
    // whose brace is never closed, adds nothing to the record and throws nothing.
    struct Case {
        Value text;
        const char* found;
    } cases[] = {
        {Value(Dictionary{{"Text", rtf("from rtf")}}), "from rtf\n"},
        {Value(Dictionary{{"String", Value("plain runs")}, {"Runs", Value(Array{})}}), "plain runs\n"},
        {Value(Dictionary{{"Text", Value("")}}), ""},
        {Value(Dictionary{{"Text", Value("{\\rtf1 broken")}}), ""},
    };
    for (const auto& c : cases) {
        Dictionary g{{"Text", c.text}};
        auto r = ZDMetadataRecord::recordForDocumentPropertyList(Value(Dictionary{{"GraphicsList", Value(Array{Value(g)})}}));
        EXPECT_EQ(r.text, c.found);
    }
}

TEST(MetadataRecord, AValueOfTheWrongKindIsAnErrorNotACrash) {
    // A string stands where a canvas dictionary belongs. The walk has to throw here and not skip
    // the entry; the test accepts whatever type derives from std::exception.
    Dictionary doc{{"Sheets", Value(Array{Value("not a canvas")})}};
    EXPECT_THROW(ZDMetadataRecord::recordForDocumentPropertyList(Value(doc)), std::exception);
}

TEST(MetadataRecord, JSONOfEveryKindOfValue) {
    // The keys are given as a, q, d and are expected back sorted as a, d, q. The null value is
    // written as null, and the bytes of "Man" as their Base64 form, TWFu.
    Value v(Dictionary{{"a", Value(Array{Value(true), Value(1.5), Value()})},
                       {"q", Value("say \"hi\"\n")},
                       {"d", Value(fnd::Bytes{'M', 'a', 'n'})}});
    EXPECT_EQ(ZDJSONForValue(v), "{\"a\": [true, 1.5, null], \"d\": \"TWFu\", \"q\": \"say \\\"hi\\\"\\n\"}");
}

TEST(MetadataRecord, TheProgramRefusesAFileItCannotRead) {
    const std::string program = std::string(ZD_BINARY_DIR) + "/app/zorvdravel-metadata";
    // The shell prints the program's exit code as a last line, since pclose would report the
    // status of echo. The redirection puts the program's error message into the same pipe, ahead
    // of that line.
    const std::string cmd = program + " /nonexistent/zz.dravel 2>&1; echo \"rc=$?\"";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    EXPECT_EQ(out.rfind("zorvdravel-metadata: ", 0), 0u) << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // one line, then the exit code
}

}  // namespace
