// Our DOT reader against Graphviz's own (cgraph, read here): on every DOT
// fixture and on the folder named by ZD_DOT_CORPUS, both find the same nodes,
// the same edges by tail and head, the same labels as shown, and the same
// effective values of the attributes the import maps.
//
// The model's own mappings, where the canvas differs from Graphviz's graph
// by design: records become tables of field graphics, clusters subgraph
// groups (an edge naming a cluster joins its group), HTML-like labels rich
// text, positions come from the layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <graphviz/cgraph.h>

#include "DotTestSupport.h"
#include "plugins/import/graphviz/DotReader/DotHTMLLabel.h"
#include "plugins/import/graphviz/DotReader/DotText.h"

namespace fs = std::filesystem;

namespace {

const char* const nodeKeys[] = {"shape", "color", "fillcolor", "style", "penwidth", "peripheries", "fontcolor", "fontsize", "width", "height", "fixedsize", "URL"};
const char* const edgeKeys[] = {"color", "style", "penwidth", "arrowhead", "arrowtail", "dir", "arrowsize", "labelfontcolor", "URL"};

// Graphviz's label escapes, as shown.
std::string shown(const std::string& label, const std::string& node, const std::string& graph, const std::string& tail,
                  const std::string& head, bool directed, bool isEdge) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '\\' || i + 1 >= label.size()) {
            out += label[i];
            continue;
        }
        char e = label[++i];
        switch (e) {
        case 'N': out += node; break;
        case 'G': out += graph; break;
        case 'E': if (isEdge) out += tail + (directed ? "->" : "--") + head; break;
        case 'T': if (isEdge) out += tail; break;
        case 'H': if (isEdge) out += head; break;
        case 'n': case 'l': case 'r': out += '\n'; break;
        case '\\': out += '\\'; break;
        default: out += '\\', out += e; break;
        }
    }
    return out;
}

struct Summary {
    std::map<std::string, std::map<std::string, std::string>> nodes;  // name -> key -> value ("label" as shown)
    std::vector<std::string> edges;                                    // "tail -> head {key=value ...}", sorted
};

std::string edgeLine(const std::string& tail, const std::string& head, const std::map<std::string, std::string>& a) {
    std::string s = tail + " -> " + head + " {";
    for (const auto& [k, v] : a) s += " " + k + "=" + v;
    return s + " }";
}

Summary graphvizSummary(const std::string& text) {
    Summary s;
    // As Graphviz's programs do: an unset node label shows the node's name,
    // and "" stays for a label set empty (without this cgraph answers "" for
    // both once any node sets a label).
    agattr(nullptr, AGNODE, const_cast<char*>("label"), const_cast<char*>("\\N"));
    Agraph_t* g = agmemread(text.c_str());
    if (!g) return s;
    std::string graphName = agnameof(g);
    if (graphName.rfind("%", 0) == 0) graphName.clear();  // anonymous
    bool directed = agisdirected(g);
    auto get = [](void* obj, const char* key) {
        char* v = agget(obj, const_cast<char*>(key));
        return std::string(v ? v : "");
    };
    for (Agnode_t* n = agfstnode(g); n; n = agnxtnode(g, n)) {
        std::string name = agnameof(n);
        auto& entry = s.nodes[name];
        for (const char* k : nodeKeys) entry[k] = get(n, k);
        char* label = agget(n, const_cast<char*>("label"));
        std::string l = label ? label : "\\N";
        bool record = entry["shape"] == "record" || entry["shape"] == "Mrecord";
        if (label && aghtmlstr(label)) entry["label"] = dotimport::plainTextOfHTMLLabel(l);
        else if (!record) entry["label"] = shown(l, name, graphName, "", "", directed, false);
        for (Agedge_t* e = agfstout(g, n); e; e = agnxtout(g, e)) {
            std::map<std::string, std::string> a;
            for (const char* k : edgeKeys) a[k] = get(e, k);
            std::string tail = agnameof(agtail(e)), head = agnameof(aghead(e));
            for (const char* k : {"headlabel", "taillabel", "label"}) {
                std::string v = get(e, k);
                if (aghtmlstr(agget(e, const_cast<char*>(k)))) a[k] = dotimport::plainTextOfHTMLLabel(v);
                else a[k] = shown(v, "", graphName, tail, head, directed, true);
            }
            s.edges.push_back(edgeLine(tail, head, a));
        }
    }
    agclose(g);
    std::sort(s.edges.begin(), s.edges.end());
    return s;
}

Summary ourSummary(const DotImport& d) {
    Summary s;
    for (const auto& [name, attributes] : d.filter.nodeAttributesForComparison()) {
        auto& entry = s.nodes[name];
        for (const char* k : nodeKeys) {
            auto it = attributes.find(k);
            entry[k] = it == attributes.end() ? "" : it->second.text;
        }
        bool record = entry["shape"] == "record" || entry["shape"] == "Mrecord";
        if (!record) entry["label"] = d.filter.labelTextOfNode(name);
    }
    for (const auto& e : d.filter.edgeRecords()) {
        std::map<std::string, std::string> a;
        for (const char* k : edgeKeys) {
            auto it = e.attributes.find(k);
            a[k] = it == e.attributes.end() ? "" : it->second.text;
        }
        for (const char* k : {"headlabel", "taillabel", "label"}) {
            auto it = e.attributes.find(k);
            if (it == e.attributes.end()) a[k] = "";
            else if (it->second.html) a[k] = dotimport::plainTextOfHTMLLabel(it->second.text);
            else {
                // Our values have their escaped line breaks turned already; the other escapes as shown.
                a[k] = shown(it->second.text, "", "", e.tail, e.head, d.filter.graphIsDirected(), true);
            }
        }
        s.edges.push_back(edgeLine(e.tail, e.head, a));
    }
    std::sort(s.edges.begin(), s.edges.end());
    return s;
}

void expectAgreement(const fs::path& file) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto text = dotimport::textFromBytes(bytes.str(), true);
    ASSERT_TRUE(text);
    // Graphviz reads the file's own bytes (its charset attribute tells it Latin-1).
    Summary theirs = graphvizSummary(bytes.str());
    // Graphviz keeps the file's bytes; a Latin-1 graph's names are compared as UTF-8.
    if (!dotimport::isValidUTF8(bytes.str())) {
        auto utf8 = [](const std::string& v) { return dotimport::convertToUTF8(v, "ISO-8859-1").value_or(v); };
        Summary converted;
        for (auto& [name, values] : theirs.nodes)
            for (auto& [k, v] : values) converted.nodes[utf8(name)][k] = utf8(v);
        for (auto& e : theirs.edges) converted.edges.push_back(utf8(e));
        std::sort(converted.edges.begin(), converted.edges.end());
        theirs = converted;
    }
    DotImport d(*text);
    ASSERT_TRUE(d.status) << d.error();
    Summary ours = ourSummary(d);
    // Clusters named by edges are nodes to Graphviz, groups to us.
    for (auto it = theirs.nodes.begin(); it != theirs.nodes.end();)
        it = (it->first.rfind("cluster", 0) == 0 && !ours.nodes.count(it->first)) ? theirs.nodes.erase(it) : std::next(it);
    ASSERT_EQ(ours.nodes.size(), theirs.nodes.size());
    for (const auto& [name, values] : theirs.nodes) {
        auto found = ours.nodes.find(name);
        ASSERT_NE(found, ours.nodes.end()) << name;
        for (const auto& [k, v] : values) {
            std::string mine = found->second[k];
            if (k == "label") {
                // Text as shown: Graphviz's HTML reader keeps spaces we collapse.
                auto squeeze = [](std::string s) {
                    std::string out;
                    for (char c : s)
                        if (!(c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))) out += c;
                    return out;
                };
                EXPECT_EQ(squeeze(mine), squeeze(v)) << name << " label";
            } else {
                EXPECT_EQ(mine, v) << name << " " << k;
            }
        }
    }
    EXPECT_EQ(ours.edges, theirs.edges);
}

std::vector<fs::path> dotFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && (entry.path().extension() == ".gv" || entry.path().extension() == ".dot"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// ../shared/fixtures/dot beside the repository (or beside a folder above it,
// for worktrees); empty when there is none.
fs::path fixtureFolder() {
    for (fs::path dir = fs::path(ZD_SOURCE_DIR); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "shared" / "fixtures" / "dot")) return dir / "shared" / "fixtures" / "dot";
        if (dir == dir.parent_path()) break;
    }
    return {};
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Whether Graphviz's reader (the one dot uses) takes the text as a graph;
// its syntax errors are kept off the test's output.
bool graphvizReads(const std::string& text) {
    agusererrf previous = agseterrf([](char*) { return 0; });
    Agraph_t* g = agmemread(text.c_str());
    agseterrf(previous);
    if (!g) return false;
    agclose(g);
    return true;
}

TEST(DotAgreesWithGraphviz, OnTheFixturesAndTheCorpus) {
    const fs::path fixtures = fixtureFolder();
    if (fixtures.empty()) GTEST_SKIP() << "no shared/fixtures/dot above " << ZD_SOURCE_DIR;
    auto files = dotFiles(fixtures);
    EXPECT_GE(files.size(), 12u);
    if (const char* corpus = std::getenv("ZD_DOT_CORPUS")) {
        auto more = dotFiles(corpus);
        files.insert(files.end(), more.begin(), more.end());
    }
    for (const auto& f : files) expectAgreement(f);
}

// Graphs written as real ones are: nested default scopes, subgraph operands,
// edge chains, ports, records, HTML labels, the three comment kinds,
// continued strings.
TEST(DotAgreesWithGraphviz, OnGraphsOfEveryConstruct) {
    const char* graphs[] = {
        R"(digraph G {
            node [label="\N"];
            node [shape=box color=blue];
            edge [color=red];
            a -> b -> c;
            subgraph s1 { node [style=filled]; edge [style=dashed]; d -> e; { node [shape=circle] f } }
            g [label="two\nlines"]; h [label="\N of \G"];
            a -> { x y } [arrowhead=odiamond];
            /* block */ // line
            # hash
            long [label="continued \
string" fontcolor="#ff0000"];
            r [shape=record label="<p1> one|{<p2> two|three}"];
            r:p1 -> r:p2:n; r:p2 -> a:se [dir=back taillabel="\T" headlabel="\H"];
            html [label=<<font color="red">red</font> text<br/>more>];
        })",
        R"(strict graph { a -- b; b -- a [color=green]; node [shape=diamond]; c -- subgraph s2 { d e } })",
        R"(graph { edge [penwidth=2]; a -- b -- c -- a; subgraph { edge [penwidth=3] d -- e } })",
        R"(digraph { a [label="x"]; b; c [label=""]; a -> b [label=""]; b -> c [label="e"]; c -> a; })",
        R"(digraph { a -> { b b c }; { d d } -> { e {e} }; })",
    };
    int i = 0;
    for (const char* g : graphs) {
        fs::path file = fs::temp_directory_path() / ("zd-dot-agree-" + std::to_string(i++) + ".gv");
        std::ofstream(file) << g;
        expectAgreement(file);
        fs::remove(file);
    }
}

// A graph cut short is refused, as Graphviz refuses it, with "Dot import
// failure" and its line: where the text ends for a body left open, where
// the string starts for a quoted or HTML string left open. Made from the
// fixtures, each cut at a place of its kind; the whole graphs still open.
TEST(DotAgreesWithGraphviz, GraphsCutShortAreRefusedAtTheirLine) {
    const fs::path fixtures = fixtureFolder();
    if (fixtures.empty()) GTEST_SKIP() << "no shared/fixtures/dot above " << ZD_SOURCE_DIR;
    const std::string body = "Unexpected end of the graph: a \"{\" is not closed by \"}\".";
    const std::string quoted = "Unexpected end of the graph inside a quoted string: its closing double quote is missing.";
    const std::string html = "Unexpected end of the graph inside an HTML string: a \"<\" is not closed by \">\".";
    const std::string list = "Malformed attribute dictionary: unexpected end of the graph before \"]\".";
    const struct {
        const char* what;
        const char* file;
        const char* cutAfter;  // the text is kept up to the end of the first occurrence
        const std::string& reason;
        const char* line;
    } cases[] = {
        {"in the body", "clust.gv", "top -> a;", body, "Line 19: \ttop -> a;"},
        {"right after the opening brace", "process.gv", "{", body, "Line 1: graph G {"},
        {"in the body, after white space", "clust.gv", "top -> a;\n\t", body, "Line 20: \t"},
        {"in a comment in the body", "Heawood.gv", "/* The outer", body, "Line 21: \t/* The outer"},
        {"a subgraph not closed", "clust.gv", "x -> y;", body, "Line 13: \t\tx -> y;"},
        {"inside a quoted string", "clust.gv", "label = \"MSD", quoted, "Line 10: \t\tlabel = \"MSD"},
        {"inside a record label", "records.gv", "a [ label =\"<bala> Graphs can", quoted, "Line 4: \ta [ label ="},
        {"inside a quoted port", "records.gv", "a:f2 -> y:\"p", quoted, "Line 12: \ta:f2 -> y:\"p"},
        {"inside an attribute list", "records.gv", "b [ label =\"<left>   |<mid> b |   \" ", list, "Line 5: \tb [ label ="},
        {"inside an HTML label", "table.gv", "<TD>b</TD>", html, "Line 4:     struct1 [label=<<TABLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.file + ")");
        const std::string whole = bytesOf(fixtures / c.file);
        const std::size_t at = whole.find(c.cutAfter);
        ASSERT_NE(at, std::string::npos);
        const std::string cut = whole.substr(0, at + std::strlen(c.cutAfter));
        EXPECT_FALSE(graphvizReads(cut)) << "Graphviz reads it";
        DotImport d(cut);
        ASSERT_FALSE(d.status) << "opened as a graph of " << d.filter.nodeAttributesForComparison().size() << " nodes";
        EXPECT_EQ(d.status.error().localizedDescription, "Dot import failure");
        const std::string& suggestion = d.status.error().recoverySuggestion;
        EXPECT_EQ(suggestion.rfind(c.reason + "\n\n", 0), 0u) << suggestion;
        EXPECT_NE(suggestion.find(c.line), std::string::npos) << suggestion;
        DotImport full(whole);
        EXPECT_TRUE(full.status) << full.error();
    }
}

// Every fixture cut anywhere before its closing brace: we refuse exactly
// what Graphviz refuses, each refusal naming a line of the text.
TEST(DotAgreesWithGraphviz, OnEveryFixtureCutShort) {
    const fs::path fixtures = fixtureFolder();
    if (fixtures.empty()) GTEST_SKIP() << "no shared/fixtures/dot above " << ZD_SOURCE_DIR;
    int refused = 0;
    for (const fs::path& file : dotFiles(fixtures)) {
        const std::string whole = bytesOf(file);
        const std::size_t end = whole.rfind('}');
        ASSERT_NE(end, std::string::npos) << file;
        // About forty cuts a file, at prime steps so they fall on every kind of place.
        const std::size_t step = std::max<std::size_t>(7, end / 40 | 1);
        for (std::size_t length = 0; length <= end; length += step) {
            const std::string cut = whole.substr(0, length);
            SCOPED_TRACE(file.filename().string() + " cut to " + std::to_string(length) + " bytes");
            const bool theirs = graphvizReads(cut);
            DotImport d(cut);
            EXPECT_EQ(static_cast<bool>(d.status), theirs) << (d.status ? std::string("opened") : d.error());
            if (d.status) continue;
            ++refused;
            const std::string& suggestion = d.status.error().recoverySuggestion;
            const std::size_t line = suggestion.find("\n\nLine ");
            ASSERT_NE(line, std::string::npos) << suggestion;
            const long number = std::strtol(suggestion.c_str() + line + 7, nullptr, 10);
            EXPECT_GE(number, 1);
            EXPECT_LE(number, std::count(cut.begin(), cut.end(), '\n') + 1) << suggestion;
        }
    }
    EXPECT_GT(refused, 300);
}

}  // namespace
