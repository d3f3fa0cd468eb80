/*
 * Reads the text of a Graphviz graph with a hand-written tokenizer and a recursive-descent parser,
 * and draws nodes, edges, records and clusters on a canvas while it parses, with no syntax tree in
 * between. importText drives the work: it resets the state, runs parseGraph, hands the collected
 * ranks to the layout settings, sets spacing and direction, and then lays the canvas out on
 * request. The parser methods share one scanner, one token that can be pushed back, and maps from
 * node names to graphics and attributes, so they must run in file order. Syntax errors travel as
 * ParseError, which importText turns into an error naming the line, while the earlier look for a
 * layout engine drops them.
 */
#include "ZDDotFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "DotHTMLLabel.h"
#include "DotText.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFitting.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZDColorTable.h"
#include "ZorvFoundation/ZFStringScanner.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"

namespace {

// Bounds two things: the depth of nested braces in the graph, where each level is a recursive call
// of parseGraphCommands, and the number of open braces in a record label.
constexpr int MaximumNesting = 1000;
constexpr const char* DotImportErrorDomain = "DravelErrorDomain";

// A position in this array is the tag the panel stores, so the order matters. engineForTag and
// tagForEngine both count to 5 by hand and must change with it.
const char* const engines[] = {"dot", "neato", "circo", "fdp", "twopi"};

// The minus sign is not among these bytes, so in "a->b" the identifier ends at "a" and the
// tokenizer can read the edge operator next.
bool isIdentifierByte(unsigned char c) {
    // Letters, digits and underscore as Graphviz reads them (every byte of a
    // non-ASCII character counts as a letter), and the characters "._$(+)".
    return std::isalnum(c) || c == '_' || c >= 0x80 || c == '.' || c == '$' || c == '(' || c == '+' || c == ')';
}
// No sign and no exponent: parseString takes a leading "-" itself before it reads the digits.
bool isNumeralByte(unsigned char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Text made of white space alone gives an empty string: the first loop runs up to b, and the
// second then has nothing to do. The casts matter because isspace is undefined for negative char
// values.
std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Used for keywords, which DOT matches without regard to case. It works byte by byte on its own
// copy, so the caller keeps the original spelling for error messages and labels.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Several DOT names share one canvas shape; what sets them apart (a flip for the "inv" names, a
// doubled outline, equal sides) is added by applyAttributes. A name that is not in the table
// leaves the node's shape as it was.
const std::map<std::string, std::string>& shapeMap() {
    static const std::map<std::string, std::string> map = {
        {"box", "Rectangle"},         {"rect", "Rectangle"},       {"rectangle", "Rectangle"},
        {"square", "Rectangle"},      {"Msquare", "Rectangle"},    {"circle", "Circle"},
        {"doublecircle", "Circle"},   {"Mcircle", "Circle"},       {"diamond", "Diamond"},
        {"Mdiamond", "Diamond"},      {"hexagon", "Hexagon"},      {"house", "House"},
        {"invhouse", "House"},        {"triangle", "VerticalTriangle"}, {"invtriangle", "VerticalTriangle"},
        {"pentagon", "Pentagon"},     {"octagon", "Octagon"},      {"doubleoctagon", "Octagon"},
        {"parallelogram", "Parallelogram"}, {"trapezium", "Trapazoid"}, {"invtrapezium", "Trapazoid"},
    };
    return map;
}

// Looks the name up among the numbered line ends first, then among the named ones. A name in
// neither table, "none" included, gives null, and the edge code passes that null on as the new
// arrow.
std::shared_ptr<const LineEnd> lineEndForArrowStyle(const std::string& name) {
    static const std::map<std::string, int> types = {
        {"normal", 1}, {"onormal", 2}, {"empty", 2}, {"dot", 3}, {"odot", 4}, {"box", 7}, {"obox", 8},
        {"diamond", 9}, {"ediamond", 10}, {"odiamond", 10}, {"inv", 11}, {"invempty", 11}, {"crow", 11}, {"tee", 16}};
    static const std::map<std::string, std::string> names = {
        {"vee", "StickArrow"},          {"open", "StickArrow"},       {"veevee", "DoubleStickArrow"},
        {"lvee", "HalfStickArrow"},     {"rvee", "HalfStickArrow"},   {"halfopen", "HalfStickArrow"},
        {"invdot", "CrowBall"},         {"invodot", "CrowBall"},      {"odotcrow", "CrowBall"},
        {"teetee", "DoubleBar"},        {"barcrow", "CrowBar"},       {"odottee", "BarBall"},
        {"normalnormal", "FilledDoubleArrow"}, {"onormalonormal", "DoubleArrow"}};
    std::shared_ptr<const LineEnd> end;
    if (auto t = types.find(name); t != types.end()) end = LineEnd::lineEndForType(t->second);
    else if (auto n = names.find(name); n != names.end()) end = LineEnd::lineEndWithName(n->second);
    if (!end) return nullptr;
    return end->copy();
}

// Reads the number at the start of the value and ignores what follows it, so "12pt" gives 12. A
// missing key, text without a leading number, and "inf" or "nan" give the fallback. Range checks
// are left to the callers.
double number(const ZDDotFilter::Attributes& a, const char* key, double fallback) {
    auto it = a.find(key);
    if (it == a.end()) return fallback;
    char* end = nullptr;
    double v = std::strtod(it->second.text.c_str(), &end);
    if (end == it->second.text.c_str() || !std::isfinite(v)) return fallback;
    return v;
}

// A missing key and an empty value look the same here. Where the difference matters, as with
// "style" or "label", the callers ask has() or objectForKey() instead.
std::string text(const ZDDotFilter::Attributes& a, const char* key) {
    auto it = a.find(key);
    return it == a.end() ? std::string() : it->second.text;
}
bool has(const ZDDotFilter::Attributes& a, const char* key) { return a.count(key) != 0; }

// The size falls back to 14 when it is missing or outside 0.5 to 1000. A font name that cannot be
// found falls back to the user font at the same size, so a label is still drawn near its intended
// size.
draw::Font fontFor(const ZDDotFilter::Attributes& a, const char* nameKey, const char* sizeKey) {
    double size = number(a, sizeKey, 14);
    if (!(size > 0.5 && size < 1000)) size = 14;
    std::string name = text(a, nameKey);
    if (!name.empty())
        if (auto f = draw::Font::withName(name, size)) return *f;
    return draw::Font::userFont(size);
}

// Style changes that make a new element only when the value differs, so an
// unchanged style is never set again (setting compares styles at some cost).
template <class Style>
void draws(std::shared_ptr<const Style>& s, bool on) {
    if (s && s->draws() != on) s = s->styleWithDraws(on);
}
template <class Style>
void colored(std::shared_ptr<const Style>& s, const draw::Color& c) {
    if (s && !(s->color() == c)) s = s->styleWithColor(c);
}
// Unlike draws and colored, this function and patterned do not test for null. Their callers start
// from defaultStroke when a graphic has no stroke of its own.
void widened(std::shared_ptr<const StrokeStyleElement>& s, double w) {
    if (s->lineWidth() != w) s = s->styleWithLineWidth(w);
}
void patterned(std::shared_ptr<const StrokeStyleElement>& s, int p) {
    if (s->linePattern() != p) s = s->styleWithLinePattern(p);
}

}  // namespace

// ---- the filter ------------------------------------------------------------------------------

ZDDotFilter::ZDDotFilter() = default;
// Defined here rather than in the header because the scanner is held through a unique_ptr, whose
// deleter needs the complete scanner type.
ZDDotFilter::~ZDDotFilter() = default;

// Null for a tag outside 0 to 4; importText then leaves the canvas's engine as it is.
const char* ZDDotFilter::engineForTag(int tag) { return tag >= 0 && tag < 5 ? engines[tag] : nullptr; }

// An exact, case-sensitive comparison: "neato" gives 1, "Neato" gives none.
std::optional<int> ZDDotFilter::tagForEngine(const std::string& engine) {
    for (int i = 0; i < 5; ++i)
        if (engine == engines[i]) return i;
    return std::nullopt;
}

// One set of hooks shared by every filter object, created on first use. Each hook may be empty, so
// the methods here test it before the call.
ZDDotFilter::PanelHooks& ZDDotFilter::panelHooks() {
    static PanelHooks hooks;
    return hooks;
}

// Looks into the file before the import to see whether it names its own layout engine, which makes
// the panel unnecessary. A file that cannot be read here, or is not UTF-8, simply yields no
// engine; the import reads it again with encoding detection and reports what goes wrong. The base
// class is called in either case.
fnd::Status ZDDotFilter::setupForURL(const std::string& path, const fnd::Value& settings) {
    // Cleared first so that an engine found in a previously chosen file does not carry over to
    // this one.
    fileIncludedEngine_.reset();
    if (auto text = dotimport::readTextFile(path, false)) {
        scanner_ = std::make_unique<ZFStringScanner>(std::move(*text));
        try {
            // An engine outside the five known ones is not kept, so settingsAreComplete still
            // waits for the panel to be offered.
            if (auto engine = parseGraphForLayoutAttribute(); engine && tagForEngine(*engine)) fileIncludedEngine_ = engine;
        } catch (const ParseError&) {
            // The import itself reports the error with its line.
        }
        scanner_.reset();
    }
    return ZDImportFilter::setupForURL(path, settings);
}

// Either the file has named its engine or the user has had the chance to pick one in the panel.
bool ZDDotFilter::settingsAreComplete() {
    return ZDImportFilter::settingsAreComplete() && (fileIncludedEngine_ || haveOfferedPanel());
}

// The panel's first choice, as the panel shows it.
bool ZDDotFilter::takeSettingsWithoutPanel() {
    // A tag already in range is kept; anything else becomes 0, which is "dot".
    if (engineTag_ < 0 || engineTag_ > 4) engineTag_ = 0;
    return true;
}

bool ZDDotFilter::loadNib() {
    const auto& load = panelHooks().load;
    return load && load(*this);
}

// Null when the filter has no document or nobody has set the hook, so callers test the result.
std::shared_ptr<ZDPortfolio> ZDDotFilter::documentPortfolio() const {
    const auto& of = panelHooks().portfolioOfDocument;
    return document() && of ? of(*document()) : nullptr;
}

bool ZDDotFilter::runPanel() {
    const auto& run = panelHooks().run;
    return run && run(*this);
}

// Finds the engine only where it stands in an attribute list right after the opening brace.
// "digraph G { graph [layout=neato] }" gives "neato"; "digraph { layout=neato }" gives none,
// because the token after the brace is not the keyword "graph". Nothing is drawn, but
// parseAttributes can throw, so the caller catches ParseError.
std::optional<std::string> ZDDotFilter::parseGraphForLayoutAttribute() {
    // The token state is shared with the real parse. A token left pushed back from earlier use
    // would be returned instead of the first one of this text.
    lastToken_ = EndOfInput;
    pushbackLastToken_ = false;
    skipWhitespace();
    scanner_->scanStringCaseInsensitive("strict");
    skipWhitespace();
    auto kind = parseString();
    if (!kind) return std::nullopt;
    std::string k = lower(kind->text);
    if (k != "graph" && k != "digraph") return std::nullopt;
    int t = parseToken();
    // The graph's name is optional; when there is one, the brace is the token after it.
    if (t == String) t = parseToken();
    if (t != LeftBrace) return std::nullopt;
    if (parseToken() != KeywordGraph) return std::nullopt;
    auto attributes = parseAttributes();
    if (!attributes) return std::nullopt;
    auto it = attributes->find("layout");
    if (it == attributes->end()) return std::nullopt;
    return it->second.text;
}

// Checks the type, then the text, then the canvas, and returns at the first that fails, before
// anything on the canvas has changed.
fnd::Status ZDDotFilter::readFromFileWithError() {
    if (!fnd::typeConformsTo(typeToBeOpened(), fnd::TypeGraphvizDot))
        return fnd::Error(DotImportErrorDomain, 1, "This file is not a Graphviz graph.");
    auto contents = dotimport::readTextFile(fileToBeOpened(), true);
    if (!contents) return contents.error();
    // A canvas set beforehand is used as it is; otherwise the graph goes to the first canvas of
    // the document's portfolio, and the filter keeps that choice.
    if (!model()) {
        std::shared_ptr<ZDPortfolio> portfolio = documentPortfolio();
        if (!portfolio || portfolio->models().empty())
            return fnd::Error(DotImportErrorDomain, 1, "There is no canvas to import the graph into.");
        setModel(portfolio->models()[0]);
    }
    return importText(std::move(*contents), true);
}

// Imports text already in memory. With layOut false the graphics stay where the parse put them,
// though the layout settings are still written. Graphics are added during the parse, so after a
// syntax error the canvas holds what was drawn up to that point.
fnd::Status ZDDotFilter::importText(std::string contents, bool layOut) {
    if (!model()) return fnd::Error(DotImportErrorDomain, 1, "There is no canvas to import the graph into.");
    ZDModel& canvas = *model();
    canvas.setAutosizingBehavior(ZDAutosizeUp | ZDAutosizeRight | ZDAutosizeDown | ZDAutosizeLeft, nullptr);
    LayoutSettings settings(canvas);
    // The file's own engine wins over the panel's choice.
    if (fileIncludedEngine_) settings.setLayoutEngine(*fileIncludedEngine_, nullptr);
    else if (const char* engine = engineForTag(engineTag_)) settings.setLayoutEngine(engine, nullptr);

    // Clears what the last import left. It has to come before the parse, which adds to these maps
    // and lists without clearing them.
    reset();
    scanner_ = std::make_unique<ZFStringScanner>(std::move(contents));
    std::optional<fnd::Error> failure;
    try {
        parseGraph();
        // Ranks wait until the whole text is read, because a later statement can still join two
        // rank groups into one.
        finishRanks();
        // Both distances are in inches, as DOT gives them. Values outside 0.02 to 100 go back to
        // the defaults; the tests are written as "not inside" so that they read the same as the
        // other range checks here.
        double rankSep = number(graphAttributes_, "ranksep", 0.5);
        double nodeSep = number(graphAttributes_, "nodesep", 0.25);
        if (!(rankSep >= 0.02 && rankSep < 100)) rankSep = 0.5;
        if (!(nodeSep >= 0.02 && nodeSep < 100)) nodeSep = 0.25;
        // Set only when the file gives a ranksep; 72 points make an inch, so the default 0.5 would
        // be 36.
        if (has(graphAttributes_, "ranksep")) settings.setTwoPiRankSep(rankSep * 72, nullptr);
        // The numbers are the canvas's layout directions: 0 left to right, 1 top to bottom, 2
        // right to left, 3 bottom to top. An unknown rankdir is logged and leaves top to bottom.
        int orientation = 1;
        std::string rankdir = text(graphAttributes_, "rankdir");
        if (rankdir == "LR") orientation = 0;
        else if (rankdir == "TB") orientation = 1;
        else if (rankdir == "RL") orientation = 2;
        else if (rankdir == "BT") orientation = 3;
        else if (!rankdir.empty()) fnd::logf("Unknown rank direction %s", rankdir.c_str());
        if (auto portfolio = documentPortfolio()) portfolio->setPageBreaksVisible(false, nullptr);
        settings.setLayoutTarget(0, nullptr);
        settings.setLayoutType(1, nullptr);
        settings.setHierarchicalOrientation(orientation, nullptr);
        // In points whatever the direction: a row's neighbours are nodesep
        // apart, a column's ranksep.
        canvas.setSpaceBetweenObjectsInRow(nodeSep * 72, nullptr);
        canvas.setSpaceBetweenObjectsInColumn(rankSep * 72, nullptr);
        // These two settings stay in inches, while the canvas spacing above is in points: a
        // nodesep of 0.25 is 0.25 here and 18 there.
        settings.setDotNodeSep(nodeSep, nullptr);
        settings.setDotRankSep(rankSep, nullptr);
        settings.setAutoLayout(2, nullptr);
    } catch (const ParseError& e) {
        // The line holding the position the parse had reached.
        std::size_t failedAt = scanner_->scanLocation();
        // A second scanner walks the same text line by line, counting from 1, and stops at the
        // first line whose end is at or past the failed position. Counting is done only after an
        // error, so the parser need not track lines.
        ZFStringScanner lines(scanner_->string());
        unsigned long number = 0;
        std::string lineText;
        while (true) {
            ++number;
            auto line = lines.readLine();
            if (!line) {
                // The lines ran out before the position was reached: the message then shows an
                // empty line under the last number counted.
                lineText.clear();
                break;
            }
            lineText = *line;
            if (lines.scanLocation() >= failedAt) break;
        }
        fnd::Error error(DotImportErrorDomain, 2, "Dot import failure");
        error.recoverySuggestion = std::string(e.what()) + "\n\nLine " + std::to_string(number) + ": " + lineText;
        failure = error;
    }
    // The text is released here; the node, attribute and edge maps stay, so labelTextOfNode and
    // nodeAttributesForComparison can be asked after the import.
    scanner_.reset();
    if (failure) return *failure;
    // Laid out before the document opens: the graph starts laid out, with nothing to undo.
    if (layOut) LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
    return {};
}

void ZDDotFilter::reset() {
    nodesByName_.clear();
    nodeAttributesByName_.clear();
    subgraphsByName_.clear();
    graphAttributes_.clear();
    recordFields_.clear();
    nodeNames_.clear();
    currentSubgraph_.reset();
    // The first two groups always exist: index 0 is the minimum rank and index 1 the maximum. Each
    // "rank=same" appends a group, so shared ranks start at index 2.
    rankGroups_.assign(2, {});
    strictEdges_.clear();
    edgeRecords_.clear();
    lastToken_ = EndOfInput;
    lastTokenString_.reset();
    pushbackLastToken_ = false;
    // A parse that threw leaves depth_ and currentSubgraph_ as they were at the error, so they
    // must be cleared here and not just at the end of a scope.
    depth_ = 0;
    // Starting from the same value each time gives self-loops the same starting points, so
    // importing a file twice draws the same picture.
    randomState_ = 1;
}

// Leaves the recursive parser from any depth. Callers rely on it not returning: several use a
// token's text right after a check that calls it.
void ZDDotFilter::fail(const std::string& message) { throw ParseError(message); }

bool ZDDotFilter::inputExhausted() const {
    // A body may end with the text right after a statement; white space or a
    // comment before the end leaves a token that is no statement.
    if (!scanner_->isAtEnd()) return false;
    // Being at the end of the text is not enough, since a token may still wait. In "digraph{a}"
    // the closing brace is read while looking for what follows "a" and is pushed back, with the
    // scanner already at the end; the body must still see it.
    return !pushbackLastToken_ || (lastToken_ == EndOfInput && !endFollowedSpace_);
}

// ---- tokenizer -----------------------------------------------------------------------------

void ZDDotFilter::skipWhitespace() {
    ZFStringScanner& s = *scanner_;
    // Loops because white space and comments can follow each other in any number. A "#" starts a
    // comment wherever a token may start, not just at the beginning of a line.
    while (true) {
        s.skipWhitespace();
        if (s.scanString("/*")) {
            s.scanUpToString("*/");
            s.scanString("*/");
        } else if (s.scanString("//") || s.scanString("#")) {
            while (!s.isAtEnd() && s.peekByte() != '\n' && s.peekByte() != '\r') s.skipByte();
            s.scanString("\n");
            s.scanString("\r");
        } else {
            return;
        }
    }
}

// Turns the line-break escapes into real newlines while the string is read and leaves the others,
// such as \N or \G, for resolveEscapes, which knows the names. A single backslash at the very end
// is kept.
std::string ZDDotFilter::fixLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r' || text[i + 1] == 'l')) {
            out += '\n';
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            // An escaped backslash stays a pair, so "\\n" is no line break.
            out += "\\\\";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads one DOT value; the first byte decides the kind: "<" for HTML, "-" or a digit for a number,
// a double quote for quoted text, else an identifier. Leading white space must be gone already.
// None means the end of the text or a byte that starts no value, and that byte is not consumed.
std::optional<ZDDotFilter::Value> ZDDotFilter::parseString() {
    ZFStringScanner& s = *scanner_;
    char first = s.peekByte();
    Value value;
    if (s.isAtEnd()) return std::nullopt;
    if (first == '<') {
        // Kept for the error below. The error uses opened + 1, a position inside the string's
        // line: a string opening at the first byte of a line begins exactly where the line before
        // it ends, and importText stops at a line whose end equals the position.
        std::size_t opened = s.scanLocation();
        s.skipByte();
        // Counts open angle brackets, and the outer pair is not part of the value: "<<b>x</b>>"
        // gives "<b>x</b>". The last ">" brings the count from 1 to 0 and ends the loop before it
        // is added.
        int nesting = 1;
        std::string html;
        while (true) {
            if (s.isAtEnd()) {
                // Reported at the line the string starts on.
                s.setScanLocation(opened + 1);
                fail("Unexpected end of the graph inside an HTML string: a \"<\" is not closed by \">\".");
            }
            char c = s.peekByte();
            s.skipByte();
            if (c == '<') ++nesting;
            else if (c == '>' && --nesting == 0) break;
            html += c;
        }
        value.text = html;
        value.html = true;
        return value;
    }
    if (first == '-') {
        s.skipByte();
        // A "-" with no digits after it still yields the value "-", so this branch always returns
        // a value.
        value.text = "-" + s.readWhile(isNumeralByte).value_or("");
        return value;
    }
    if (first == '"') {
        // Quoted strings, joined by "+": \" is a quote, a backslash pair stays
        // a pair (it never escapes the quote after it), backslash-newline is
        // left out, any other backslash is kept for the label escapes.
        std::string out;
        while (true) {
            // Taken anew for each joined piece, so an unclosed string is reported at the piece
            // that lacks its quote and not at the first one.
            std::size_t opened = s.scanLocation();
            s.skipByte();  // the opening quote
            bool closed = false;
            while (!s.isAtEnd()) {
                char c = s.peekByte();
                if (c == '"') {
                    s.skipByte();
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    char next = s.peekByte(1);
                    if (next == '"') {
                        out += '"';
                        s.skipByte(), s.skipByte();
                        continue;
                    }
                    if (next == '\\') {
                        out += "\\\\";
                        s.skipByte(), s.skipByte();
                        continue;
                    }
                    if (next == '\n') {
                        s.skipByte(), s.skipByte();
                        continue;
                    }
                    if (next == '\r') {
                        s.skipByte(), s.skipByte();
                        // A backslash before a carriage return and newline leaves out both bytes;
                        // without this the newline would end up in the text.
                        s.scanString("\n");
                        continue;
                    }
                }
                // Also reached by plain newlines, which stay in the string, and by a backslash
                // that starts none of the escapes above.
                out += c;
                s.skipByte();
            }
            if (!closed) {
                // Reported at the line the string starts on.
                s.setScanLocation(opened + 1);
                fail("Unexpected end of the graph inside a quoted string: its closing double quote is missing.");
            }
            // A "+" and another quoted string continue this one.
            std::size_t at = s.scanLocation();
            skipWhitespace();
            if (s.scanString("+")) {
                skipWhitespace();
                // Back to the top of the loop, which skips the opening quote and goes on filling
                // the same buffer: "ab" + "cd" gives "abcd".
                if (s.peekByte() == '"') continue;
            }
            // No further piece follows, so the scanner returns to just behind the closing quote.
            // White space, comments or a "+" passed while looking ahead are left for the next
            // token.
            s.setScanLocation(at);
            break;
        }
        value.text = fixLineFeeds(out);
        return value;
    }
    if (isNumeralByte(static_cast<unsigned char>(first))) {
        value.text = *s.readWhile(isNumeralByte);
        return value;
    }
    auto identifier = s.readWhile(isIdentifierByte);
    if (!identifier) return std::nullopt;
    value.text = fixLineFeeds(*identifier);
    return value;
}

// Returns the next token and keeps it in lastToken_, so that pushBack can make the next call
// return it again. lastTokenString_ holds the text of strings and keywords and is empty after
// punctuation; a pushed-back token keeps its text. Callers that look further ahead must copy the
// text first.
int ZDDotFilter::parseToken() {
    if (pushbackLastToken_) {
        pushbackLastToken_ = false;
        return lastToken_;
    }
    ZFStringScanner& s = *scanner_;
    std::size_t before = s.scanLocation();
    skipWhitespace();
    lastTokenString_.reset();
    if (s.isAtEnd()) {
        // Tells inputExhausted whether white space or a comment stood between the last token and
        // the end.
        endFollowedSpace_ = s.scanLocation() != before;
        return lastToken_ = EndOfInput;
    }
    char c = s.peekByte();
    switch (c) {
    case ',': s.skipByte(); return lastToken_ = Comma;
    case ':': s.skipByte(); return lastToken_ = Colon;
    case ';': s.skipByte(); return lastToken_ = Semicolon;
    case '=': s.skipByte(); return lastToken_ = Equals;
    case '[': s.skipByte(); return lastToken_ = LeftBracket;
    case ']': s.skipByte(); return lastToken_ = RightBracket;
    case '{': s.skipByte(); return lastToken_ = LeftBrace;
    case '}': s.skipByte(); return lastToken_ = RightBrace;
    default: break;
    }
    // The edge operators are tested before numbers, so "--" and "->" never reach parseString,
    // while "-5" does.
    if (c == '-') {
        if (s.peekByte(1) == '-') {
            s.skipByte(), s.skipByte();
            return lastToken_ = UndirectedEdge;
        }
        if (s.peekByte(1) == '>') {
            s.skipByte(), s.skipByte();
            return lastToken_ = DirectedEdge;
        }
        lastTokenString_ = parseString();
        return lastToken_ = String;
    }
    // Returned before the keyword test below, so a quoted "node" is an ordinary name and not the
    // keyword.
    if (c == '"' || c == '<') {
        lastTokenString_ = parseString();
        return lastToken_ = String;
    }
    lastTokenString_ = parseString();
    // The byte is still in the text, so asking again would give the same answer. Callers have to
    // fail on this token and not skip it.
    if (!lastTokenString_) return lastToken_ = Unreadable;
    std::string word = lower(lastTokenString_->text);
    if (word == "graph") return lastToken_ = KeywordGraph;
    if (word == "node") return lastToken_ = KeywordNode;
    if (word == "edge") return lastToken_ = KeywordEdge;
    if (word == "subgraph") return lastToken_ = KeywordSubgraph;
    return lastToken_ = String;
}

// Reads one bracketed list. None means the next token is not "[", and that token is pushed back;
// callers use this to loop over lists written one after another, as in "[a=1][b=2]". An empty list
// "[]" is a result, not none.
std::optional<ZDDotFilter::Attributes> ZDDotFilter::parseAttributes() {
    if (parseToken() != LeftBracket) {
        pushBack();
        return std::nullopt;
    }
    Attributes attributes;
    while (true) {
        int t = parseToken();
        if (t == RightBracket) break;
        if (t == EndOfInput) fail("Malformed attribute dictionary: unexpected end of the graph before \"]\".");
        if (t != String) fail("Malformed attribute dictionary: expecting an attribute name.");
        // Copied now, because reading the "=" and the value replaces lastTokenString_.
        std::string name = lastTokenString_->text;
        Value value;
        // A name with no "=" counts as set to "true".
        value.text = "true";
        if (parseToken() == Equals) {
            if (parseToken() != String) fail("Malformed attribute dictionary: expecting an attribute value.");
            value = *lastTokenString_;
        } else {
            pushBack();
        }
        // A name repeated in one list takes its last value.
        attributes[name] = std::move(value);
        // Separators are optional: after a value, a comma or semicolon is dropped and any other
        // token is pushed back to start the next name, so "[a=1 b=2]" reads like "[a=1, b=2]". The
        // second comparison looks at the token just read by the first.
        if (parseToken() != Comma && lastToken_ != Semicolon) pushBack();
        else if (lastToken_ == Semicolon) continue;
    }
    return attributes;
}

// Collects what follows a node name after colons: "a:p:ne" gives "p" and "ne", and no colon gives
// an empty list. Which part is a record field and which a compass point is decided in
// connectionPoint.
std::vector<std::string> ZDDotFilter::parseAttachmentIndicators() {
    std::vector<std::string> parts;
    while (parseToken() == Colon) {
        if (parseToken() != String) fail("Expecting attachment point after nodename and colon.");
        parts.push_back(lastTokenString_->text);
    }
    pushBack();
    return parts;
}

// ---- parser ------------------------------------------------------------------------------------

ZDDotFilter::MemberList ZDDotFilter::subgraphWithName(const std::optional<std::string>& name) {
    // An unnamed subgraph gets a list of its own. A named one shares a single list wherever the
    // name occurs, so a second body adds to the same members, and "subgraph A" without a body
    // refers to them.
    if (!name) return std::make_shared<std::vector<EndPoint>>();
    auto& list = subgraphsByName_[*name];
    if (!list) list = std::make_shared<std::vector<EndPoint>>();
    return list;
}

// Reads the header, then the body, then draws the graph's own label last, when its final value is
// known.
void ZDDotFilter::parseGraph() {
    ZFStringScanner& s = *scanner_;
    skipWhitespace();
    strict_ = s.scanStringCaseInsensitive("strict");
    skipWhitespace();
    auto kind = parseString();
    std::string k = kind ? lower(kind->text) : std::string();
    if (k == "graph") graphIsDirected_ = false;
    else if (k == "digraph") graphIsDirected_ = true;
    else
        fail("Couldn't read graph type; found \"" + (kind ? kind->text : std::string()) +
             "\" when expecting \"graph\" or \"digraph\".");
    // The graph's name, for \G.
    std::size_t at = s.scanLocation();
    // Only a look ahead: the scanner goes back to the same place, because parseGraphCommands reads
    // the optional name itself.
    if (parseToken() == String) graphName_ = lastTokenString_->text;
    s.setScanLocation(at);
    lastToken_ = EndOfInput;
    Attributes graph = parseGraphCommands({}, {}, graphName_);
    // parseGraphCommands puts graphAttributes_ back as it was before the body. The values of the
    // outermost scope are stored again here, since importText needs ranksep, nodesep and rankdir
    // after the parse.
    for (auto& [key, value] : graph) graphAttributes_[key] = value;
    if (has(graphAttributes_, "label")) buildGraphLabel();
}

// Parses one brace-enclosed body and calls itself, through parseNodeOrSubgraph, for nested ones.
// Node and edge defaults are copied, so what a body sets ends at its closing brace. Graph
// attributes go on from the enclosing scope's values and are restored at the end; the scope's own
// set is the return value, which buildCluster uses for the box.
ZDDotFilter::Attributes ZDDotFilter::parseGraphCommands(const AttributeList& inheritedNodeDefaults,
                                                         const Attributes& inheritedEdgeDefaults,
                                                         const std::string& scopeName) {
    if (++depth_ > MaximumNesting) fail("The graph nests subgraphs too deeply.");
    AttributeList nodeDefaults = inheritedNodeDefaults;
    Attributes edgeDefaults = inheritedEdgeDefaults;
    Attributes saved = graphAttributes_;
    (void)scopeName;

    int t = parseToken();
    // A name may stand before the brace. For subgraphs the brace was pushed back by
    // parseNodeOrSubgraph and is the first token here.
    if (t == String) t = parseToken();
    if (t != LeftBrace) fail("Graph nodes didn't start as expected.");
    const char* const unclosed = "Unexpected end of the graph: a \"{\" is not closed by \"}\".";
    while (true) {
        // A body cut short is refused, never read as a smaller graph.
        if (inputExhausted()) fail(unclosed);
        t = parseToken();
        if (t == RightBrace) {
            skipWhitespace();
            break;
        }
        if (t == EndOfInput) fail(unclosed);
        if (t == Semicolon) continue;
        if (t == KeywordGraph || t == KeywordNode || t == KeywordEdge) {
            while (auto list = parseAttributes()) {
                if (t == KeywordGraph) {
                    for (auto& [key, value] : *list) graphAttributes_[key] = value;
                } else if (t == KeywordNode) {
                    // Added as a dictionary of its own and not merged, so nodeWithName can
                    // recognise the dictionaries a node already has.
                    nodeDefaults.push_back(*list);
                } else {
                    for (auto& [key, value] : *list) edgeDefaults[key] = value;
                }
            }
            continue;
        }
        if (t == LeftBrace || t == KeywordSubgraph) {
            // parseNodeOrSubgraph reads the brace or the keyword itself.
            pushBack();
            MemberList members = parseNodeOrSubgraph(nullptr, nodeDefaults, edgeDefaults);
            // Attributes belong to edges here, so a list right after a subgraph is refused; after
            // an edge it is read by parseTargetWithNodes.
            if (parseToken() == LeftBracket) fail("Unexpected left square bracket after subgraph definition.");
            pushBack();
            // The subgraph may be the left side of an edge, as in "{a b} -> c". With no edge
            // operator next, this returns without drawing anything.
            parseTargetWithNodes(members, nodeDefaults, edgeDefaults);
            continue;
        }
        if (t == String) {
            // Copied before the look ahead for "=", which replaces lastTokenString_.
            std::string name = lastTokenString_->text;
            if (parseToken() == Equals) {
                if (parseToken() != String) fail("Expecting value for key \"" + name + "\".");
                Value value = *lastTokenString_;
                // A rank is a statement about the scope's nodes, so it becomes a node default and
                // not a graph attribute. In "{rank=same; a; b}", where both names are new, a group
                // is appended, and a and b are created with a default that carries its index;
                // applyRankAttributes then puts them in it.
                if (name == "rank") {
                    int group = -1;
                    if (value.text == "same") {
                        rankGroups_.emplace_back();
                        group = static_cast<int>(rankGroups_.size()) - 1;
                    } else if (value.text == "min" || value.text == "source") {
                        group = 0;
                    } else if (value.text == "max" || value.text == "sink") {
                        group = 1;
                    } else {
                        fnd::logf("Unknown rank setting %s", value.text.c_str());
                    }
                    if (group >= 0) {
                        Value rank;
                        rank.text = value.text;
                        rank.rankGroup = group;
                        nodeDefaults.push_back({{"rank", rank}});
                    }
                } else {
                    graphAttributes_[name] = value;
                }
                continue;
            }
            pushBack();
            std::vector<std::string> ports = parseAttachmentIndicators();
            int next = parseToken();
            // The token is only looked at: an edge operator means that attributes further on
            // belong to the edge, and without one they belong to this node.
            pushBack();
            if (next == UndirectedEdge || next == DirectedEdge) {
                // A node first mentioned in an edge takes the defaults in force here. One that
                // exists already is passed no list, so the present defaults do not restyle it.
                EndPoint point = connectionPoint(name, ports, nodeExists(name) ? nullptr : &nodeDefaults);
                if (currentSubgraph_) addMember(*currentSubgraph_, point);
                auto left = std::make_shared<std::vector<EndPoint>>(1, point);
                parseTargetWithNodes(left, nodeDefaults, edgeDefaults);
            } else {
                // A new node starts with the defaults and its own lists follow, which win because
                // later dictionaries do. An existing node receives just what this statement gives
                // it.
                AttributeList list = nodeExists(name) ? AttributeList{} : nodeDefaults;
                while (auto a = parseAttributes()) list.push_back(*a);
                EndPoint point = connectionPoint(name, ports, &list);
                if (currentSubgraph_) addMember(*currentSubgraph_, point);
            }
            continue;
        }
        // Anything else: show the rest of the line, then fail.
        std::size_t at = scanner_->scanLocation();
        if (auto rest = scanner_->readLine()) fnd::logf("%s", rest->c_str());
        // importText derives the failing line from the scanner's position, so the jump made by
        // readLine must be undone before failing.
        scanner_->setScanLocation(at);
        fail("Unexpected token while expecting statement.");
    }
    // Copied before the enclosing scope's values are put back.
    Attributes scope = graphAttributes_;
    graphAttributes_ = saved;
    --depth_;
    return scope;
}

// A subgraph is a set: a node mentioned again keeps its first end point,
// so an edge to the subgraph reaches each node once.
void ZDDotFilter::addMember(std::vector<EndPoint>& members, const EndPoint& point) {
    // A point without a graphic cannot be compared and is simply added.
    if (point.graphic)
        for (const EndPoint& m : members)
            if (m.graphic == point.graphic) return;
    members.push_back(point);
}

// Reads one end of an edge or a free-standing subgraph and returns its members: one point for a
// node, the shared list for a subgraph. Null means the next token starts neither; it is pushed
// back, and the caller decides whether that is an error.
ZDDotFilter::MemberList ZDDotFilter::parseNodeOrSubgraph(bool* isSubgraph, const AttributeList& nodeDefaults,
                                                         const Attributes& edgeDefaults) {
    int t = parseToken();
    std::optional<std::string> name;
    if (t == KeywordSubgraph) {
        int n = parseToken();
        if (n == String) {
            name = lastTokenString_->text;
            if (parseToken() != LeftBrace) {
                pushBack();
                if (isSubgraph) *isSubgraph = true;
                // The name without a body: the members gathered under it so far, or a new empty
                // list that a later body will fill.
                return subgraphWithName(name);
            }
        } else if (n != LeftBrace) {
            fail("Expecting a subgraph after \"subgraph\" keyword.");
        }
        t = LeftBrace;
    }
    if (t == LeftBrace) {
        if (isSubgraph) *isSubgraph = true;
        // The brace has been read, but parseGraphCommands expects to read it itself.
        pushBack();
        lastToken_ = LeftBrace;
        // The enclosing subgraph is remembered, because nodes found in the body are added to
        // currentSubgraph_, which is this one until the body ends.
        MemberList remembered = currentSubgraph_;
        MemberList members = subgraphWithName(name);
        currentSubgraph_ = members;
        Attributes scope = parseGraphCommands(nodeDefaults, edgeDefaults, name.value_or(""));
        // Only names that begin with "cluster" become a box, and only when they have members;
        // other subgraphs just group nodes for ranks and edges.
        if (name && name->rfind("cluster", 0) == 0 && !members->empty()) buildCluster(*name, members, scope);
        // Comes after buildCluster, which cuts the list down to the new box when it draws one. An
        // enclosing cluster then takes in that box as one member and not the nodes inside it.
        if (remembered)
            for (const EndPoint& m : *members) addMember(*remembered, m);
        currentSubgraph_ = remembered;
        return members;
    }
    if (t == String) {
        if (isSubgraph) *isSubgraph = false;
        std::string nodeName = lastTokenString_->text;
        std::vector<std::string> ports = parseAttachmentIndicators();
        EndPoint point = connectionPoint(nodeName, ports, nodeExists(nodeName) ? nullptr : &nodeDefaults);
        return std::make_shared<std::vector<EndPoint>>(1, point);
    }
    pushBack();
    return nullptr;
}

// Reads the rest of an edge chain such as "a -> b -> c [color=red]". Each operator draws lines
// from all left ends to all right ends, and the right ends become the left ones for the next
// operator. The lines are collected so that a closing attribute list applies to the whole chain.
// Any other token ends the chain and is pushed back.
void ZDDotFilter::parseTargetWithNodes(MemberList left, const AttributeList& nodeDefaults,
                                       const Attributes& edgeDefaults) {
    std::vector<std::pair<std::shared_ptr<LineGraphic>, std::size_t>> lines;
    while (!inputExhausted()) {
        int t = parseToken();
        if (t == LeftBracket) {
            pushBack();
            while (auto list = parseAttributes()) {
                // The list's own values win over the edge defaults in force.
                Attributes merged = edgeDefaults;
                for (auto& [key, value] : *list) merged[key] = value;
                for (auto& [line, record] : lines) {
                    for (auto& [key, value] : merged) edgeRecords_[record].attributes[key] = value;
                    applyAttributes(merged, *line, edgeRecords_[record]);
                }
            }
            return;
        }
        if (t != UndirectedEdge && t != DirectedEdge) {
            pushBack();
            return;
        }
        // "->" in an undirected graph draws a line without an arrow, and so does "--" in a
        // directed one.
        bool directed = t == DirectedEdge && graphIsDirected_;
        MemberList right = parseNodeOrSubgraph(nullptr, nodeDefaults, edgeDefaults);
        if (!right) fail("Unexpected token while expecting statement.");
        // Copies: a subgraph's own list grows with the lines made here.
        std::vector<EndPoint> rights = *right;
        std::vector<EndPoint> lefts = left ? *left : std::vector<EndPoint>{};
        for (const EndPoint& r : rights) {
            if (currentSubgraph_) addMember(*currentSubgraph_, r);
            for (const EndPoint& l : lefts) {
                // Member lists also hold the lines drawn inside a subgraph, which cannot be ends
                // of an edge. So "{a -> b} -> c" draws two more lines, from a and from b.
                if (!l.graphic || !r.graphic || l.graphic->isLineGraphic() || r.graphic->isLineGraphic()) continue;
                // Strict graphs keep one line per pair of nodes.
                std::pair<const Graphic*, const Graphic*> key{l.graphic.get(), r.graphic.get()};
                // Without direction, a--b and b--a are the same edge, so the two pointers are put
                // in one fixed order. The key uses the graphics themselves, so two fields of one
                // record count as different ends.
                if (!graphIsDirected_ && key.first > key.second) std::swap(key.first, key.second);
                if (strict_) {
                    if (auto found = strictEdges_.find(key); found != strictEdges_.end()) {
                        // The earlier line joins this chain, so attributes written on the repeated
                        // edge still reach it.
                        lines.push_back(found->second);
                        continue;
                    }
                }
                auto line = buildLine(l, r, directed);
                EdgeRecord record;
                record.tail = l.nodeName;
                record.head = r.nodeName;
                edgeRecords_.push_back(record);
                // Kept as an index, since the vector moves its records when it grows and a pointer
                // would not survive that.
                std::size_t index = edgeRecords_.size() - 1;
                if (strict_) strictEdges_[key] = {line, index};
                // Lets buildCluster move the line into the box with its nodes. The line is new, so
                // addMember's search for duplicates is not needed.
                if (currentSubgraph_) currentSubgraph_->push_back({line, 0, {}});
                for (auto& [k, v] : edgeDefaults) edgeRecords_[index].attributes[k] = v;
                applyAttributes(edgeDefaults, *line, edgeRecords_[index]);
                lines.emplace_back(line, index);
            }
        }
        left = std::make_shared<std::vector<EndPoint>>(rights);
    }
}

// ---- nodes -------------------------------------------------------------------------------------

ZDDotFilter::Attributes ZDDotFilter::combineDictionaries(const AttributeList& list) {
    Attributes out;
    for (const auto& d : list)
        for (const auto& [key, value] : d) out[key] = value;
    return out;
}

// Searches from the last dictionary to the first. The pointer leads into the given list and is
// good only as long as that list is unchanged.
const ZDDotFilter::Value* ZDDotFilter::objectForKey(const std::string& key, const AttributeList& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (auto f = it->find(key); f != it->end()) return &f->second;
    return nullptr;
}

// A record with several fields is a table, but one with a single field is an ordinary shape, so
// the stored shape attribute is asked as well.
bool ZDDotFilter::isRecord(const Graphic& graphic, const AttributeList& list) const {
    if (dynamic_cast<const TableGroup*>(&graphic)) return true;
    const Value* shape = objectForKey("shape", list);
    return shape && (shape->text == "record" || shape->text == "Mrecord");
}

std::shared_ptr<Graphic> ZDDotFilter::graphicForNode(const std::string& name) const {
    auto it = nodesByName_.find(name);
    return it == nodesByName_.end() ? nullptr : it->second;
}

// Finds or creates the graphic for a name. An existing node takes in the dictionaries it does not
// have yet and is styled again from the whole stored list; an existing record is rebuilt, and only
// for a new label. Without a name it always creates a graphic and registers it nowhere, which
// record fields and the graph's label use. A null list is a mere mention.
std::shared_ptr<Graphic> ZDDotFilter::nodeWithName(const std::optional<std::string>& name, const AttributeList* given) {
    AttributeList empty;
    const AttributeList& list = given ? *given : empty;
    if (name) {
        if (auto found = nodesByName_.find(*name); found != nodesByName_.end()) {
            std::shared_ptr<Graphic> graphic = found->second;
            AttributeList& stored = nodeAttributesByName_[*name];
            bool changed = false;
            std::optional<Value> newLabel;
            for (const auto& d : list) {
                // A dictionary equal to a stored one is skipped, so naming a node again with the
                // same attributes costs no restyling.
                if (std::find(stored.begin(), stored.end(), d) != stored.end()) continue;
                stored.push_back(d);
                changed = true;
                if (auto l = d.find("label"); l != d.end()) newLabel = l->second;
            }
            if (!isRecord(*graphic, stored)) {
                if (changed)
                    if (auto* shaped = dynamic_cast<ShapedGraphic*>(graphic.get())) applyAttributes(stored, *shaped, *name);
                return graphic;
            }
            if (!newLabel) return graphic;
            // The record is rebuilt with its new label; lines keep their ends.
            std::shared_ptr<Graphic> old = graphic;
            std::shared_ptr<Graphic> rebuilt = recordNodeWithName(*name, stored);
            nodesByName_[*name] = rebuilt;
            nodeNames_[rebuilt.get()] = *name;
            // Lines refer to magnets by number, so the new graphic takes over the old magnets in
            // the same order before the lines are moved.
            auto* oldMagnetic = dynamic_cast<ZDMagneticGraphic*>(old.get());
            auto* newMagnetic = dynamic_cast<ZDMagneticGraphic*>(rebuilt.get());
            if (oldMagnetic && newMagnetic && !oldMagnetic->magnets().empty())
                newMagnetic->setMagnets(oldMagnetic->magnets(), nullptr);
            for (Graphic* g : old->connectedLinelikeGraphics()) {
                auto* line = dynamic_cast<LineGraphic*>(g);
                if (!line) continue;
                // Head and tail are tested separately because a loop has both ends on the old
                // graphic. Each new connection keeps the old one's target information.
                if (line->headGraphic() == old.get())
                    line->setHead(rebuilt->createConnectionAtPoint({0, 0}, line->head()->targetInfo()), nullptr);
                if (line->tailGraphic() == old.get())
                    line->setTail(rebuilt->createConnectionAtPoint({0, 0}, line->tail()->targetInfo()), nullptr);
            }
            // Member lists that hold the old record now hold the new one.
            for (auto& [n, members] : subgraphsByName_)
                for (auto& p : *members)
                    if (p.graphic == old) p.graphic = rebuilt;
            // Inside a group, such as a cluster's box, the new record takes the old one's place in
            // the member order.
            if (Group* group = old->group()) {
                auto members = group->graphics();
                std::replace(members.begin(), members.end(), old, rebuilt);
                group->setGraphics(members, nullptr);
            }
            if (!old->group() && old->layer()) old->deleteGraphicWithUndoManager(nullptr);
            return rebuilt;
        }
    }
    const Value* shape = objectForKey("shape", list);
    if (shape && (shape->text == "record" || shape->text == "Mrecord")) return recordNodeWithName(name, list);

    auto node = std::make_shared<ShapedGraphic>();
    node->setShape(Shape::shapeWithShapeName("Circle"), nullptr);
    node->setShadowStyleDraws(false, nullptr);
    // With no label given, a named node shows its name through the \N escape. The label goes into
    // a copy of the list, so the stored attributes remain what the file says. Later restyling
    // finds no label there and leaves the text alone.
    if (!objectForKey("label", list) && name) {
        Value implicit;
        implicit.text = "\\N";
        AttributeList withLabel = list;
        withLabel.insert(withLabel.begin(), Attributes{{"label", implicit}});
        applyAttributes(withLabel, *node, name.value_or(""));
    } else {
        applyAttributes(list, *node, name.value_or(""));
    }
    model()->addGraphic(node, 0, nullptr);
    if (name) {
        nodesByName_[*name] = node;
        nodeNames_[node.get()] = *name;
        // Stored so that later mentions can be compared and merged.
        if (given) nodeAttributesByName_[*name] = *given;
    }
    return node;
}

// "URL" wins over "href", and no link is set when both are empty.
void ZDDotFilter::applyCommonAttributes(const Attributes& a, Graphic& graphic) {
    std::string url = text(a, "URL");
    if (url.empty()) url = text(a, "href");
    if (!url.empty()) graphic.setLink(Link::linkWithURLString(url), nullptr);
}

// Puts a node into the rank group its attributes carry. A node without a group joins it; one in
// the minimum or maximum rank stays there; one in a shared rank stays unless the target is another
// shared rank, and then the two become one. The groups hold plain pointers, so the graphics must
// outlive the parse.
void ZDDotFilter::applyRankAttributes(const Attributes& a, Graphic& node) {
    auto it = a.find("rank");
    if (it == a.end() || it->second.rankGroup < 0) return;
    std::size_t target = static_cast<std::size_t>(it->second.rankGroup);
    if (target >= rankGroups_.size()) return;
    // Where the node is now: min (0), max (1), a shared rank, or nowhere.
    std::optional<std::size_t> current;
    // The search ends at the first group that holds the node.
    for (std::size_t g = 0; g < rankGroups_.size() && !current; ++g)
        if (std::find(rankGroups_[g].begin(), rankGroups_[g].end(), &node) != rankGroups_[g].end()) current = g;
    if (!current) {
        rankGroups_[target].push_back(&node);
        return;
    }
    // A node in the minimum or maximum rank stays there; one in the group already stays too.
    if (*current < 2 || *current == target || target < 2) return;
    // Two shared ranks meet in this node: they become one.
    auto& from = rankGroups_[*current];
    auto& to = rankGroups_[target];
    // With a and b in group 2, and b now given group 3, which holds c, group 3 becomes c, a, b.
    // Group 2 is emptied and not erased, because the numbers in the attributes are indexes into
    // this vector.
    for (Graphic* g : from)
        if (std::find(to.begin(), to.end(), g) == to.end()) to.push_back(g);
    from.clear();
}

// Runs once, after the parse. Groups may be empty, either because nothing joined them or because
// they were merged into another, and those are passed over.
void ZDDotFilter::finishRanks() {
    LayoutSettings settings(*model());
    if (!rankGroups_[0].empty()) settings.makeGraphicsMinRank(rankGroups_[0], nullptr);
    if (!rankGroups_[1].empty()) settings.makeGraphicsMaxRank(rankGroups_[1], nullptr);
    for (std::size_t g = 2; g < rankGroups_.size(); ++g)
        if (!rankGroups_[g].empty()) settings.makeGraphicsSameRank(rankGroups_[g], nullptr);
}

// Replaces the label escapes in a single pass, so a backslash inside an inserted name is not read
// again. For the edge a->b, "\T to \H" gives "a to b". Without an edge, \E, \T and \H vanish.
// Unknown escapes keep their backslash, which lets "\|" reach the record parser.
std::string ZDDotFilter::resolveEscapes(const std::string& text, const std::string& nodeName, const EdgeRecord* edge) const {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        char e = text[i + 1];
        ++i;
        switch (e) {
        case 'N': out += nodeName; break;
        case 'G': out += graphName_; break;
        case 'E':
            if (edge) out += edge->tail + (graphIsDirected_ ? "->" : "--") + edge->head;
            break;
        case 'T': if (edge) out += edge->tail; break;
        case 'H': if (edge) out += edge->head; break;
        case '\\': out += '\\'; break;
        case 'n': case 'l': case 'r': out += '\n'; break;
        default: out += '\\'; out += e; break;
        }
    }
    return out;
}

// HTML labels go to their own reader and skip the escapes. A font colour that cannot be read
// leaves the default text colour.
draw::AttributedString ZDDotFilter::label(const Value& value, const Attributes& a, const std::string& nodeName,
                                          const EdgeRecord* edge) const {
    draw::TextAttributes base;
    base.font = fontFor(a, "fontname", "fontsize");
    if (auto c = ZDColorTable::colorForValue(text(a, "fontcolor"))) base.foregroundColor = *c;
    if (value.html) return dotimport::attributedStringFromHTMLLabel(value.text, base);
    return draw::AttributedString(resolveEscapes(value.text, nodeName, edge), base);
}

// Empty both for an unknown name and for a graphic without text of its own, such as one that has
// no text area.
std::string ZDDotFilter::labelTextOfNode(const std::string& name) const {
    auto g = graphicForNode(name);
    if (!g) return {};
    if (TextArea* area = g->textArea()) return area->contents().string();
    return {};
}

// Styles a node from its whole attribute list, and runs again whenever the node gains attributes,
// so it starts from the node's present styles. The order counts: shape, label, size, equal sides,
// then colours. Stroke and fill are changed in local variables and set once at the end, between
// disallowNotifications and allowNotifications, which must stay paired.
void ZDDotFilter::applyAttributes(const AttributeList& list, ShapedGraphic& node, const std::string& nodeName) {
    node.disallowNotifications();
    Attributes a = combineDictionaries(list);
    applyCommonAttributes(a, node);
    applyRankAttributes(a, node);
    auto stroke = node.strokeStyle() ? node.strokeStyle() : StrokeStyleElement::defaultStroke();
    auto fill = node.fillStyle();
    bool naturalSize = false;
    bool record = isRecord(node, list);
    if (!record && has(a, "shape")) {
        std::string s = text(a, "shape");
        if (s == "plaintext" || s == "none" || s == "plain") {
            node.setShape(Shape::shapeWithShapeName("Rectangle"), nullptr);
            draws(stroke, false);
            draws(fill, false);
        } else if (auto mapped = shapeMap().find(s); mapped != shapeMap().end()) {
            // The second outline comes from a stroke with a gap in it and not from a second shape.
            // The penwidth further down can still replace the width set here.
            if (s == "doublecircle" || s == "doubleoctagon") stroke = stroke->styleWithGapWidth(0.5)->styleWithLineWidth(4);
            draws(stroke, true);
            draws(fill, true);
            if (node.shape()->shapeName() != mapped->second) node.setShape(Shape::shapeWithShapeName(mapped->second), nullptr);
            // The flip is a toggle, so the test keeps a second styling from turning the shape
            // upright again.
            if ((s == "invhouse" || s == "invtriangle" || s == "invtrapezium") && !node.flippedVertically())
                node.flipVerticallyWithUndoManager(nullptr);
            naturalSize = s == "circle" || s == "doublecircle" || s == "Mcircle" || s == "square";
        }
    }
    // Inches to points: the defaults 0.75 by 0.5 become 54 by 36, which are also used for values
    // out of range.
    double minWidth = number(a, "width", 0.75) * 72, minHeight = number(a, "height", 0.5) * 72;
    if (!(minWidth >= 1 && minWidth < 100000)) minWidth = 54;
    if (!(minHeight >= 1 && minHeight < 100000)) minHeight = 36;
    if (has(a, "orientation")) node.setRotation(number(a, "orientation", 0), nullptr);
    bool invisible = text(a, "style") == "invis" || text(a, "style") == "invisible";
    if (!record)
        if (const Value* l = objectForKey("label", list)) {
            node.textArea()->setContents(label(*l, a, nodeName, nullptr), nullptr);
            node.textArea()->setHorizontalAlignment(draw::TextAlignment::Center, nullptr);
        }
    draw::Rect b = node.geometricBounds();
    std::string fixed = text(a, "fixedsize");
    // A fixed size is taken exactly, and text that does not fit is clipped.
    if (fixed == "true" || fixed == "1") {
        node.setTextFlow(TextPositionStyle::FlowClip, nullptr);
        node.setBounds({b.origin, {minWidth, minHeight}}, nullptr);
    } else {
        // Turning fitting on fits the bounds to the text; when it was on already, fit again.
        if (node.textFlow() != 2) node.setTextFlow(2, nullptr);
        else node.sizeToFitText(nullptr);
        b = node.geometricBounds();
        // Width and height are minimums. Text that fits in 80 by 20 with a minimum of 54 by 36
        // gives 80 by 36. Fitting is switched off first, so the larger bounds are not fitted back
        // to the text.
        if (b.size.width < minWidth || b.size.height < minHeight) {
            node.setTextFlow(TextPositionStyle::FlowClip, nullptr);
            node.setBounds({b.origin, {std::max(b.size.width, minWidth), std::max(b.size.height, minHeight)}}, nullptr);
        }
    }
    if (naturalSize) {
        // Circles and squares: equal sides, the larger one.
        b = node.geometricBounds();
        // For example, 80 by 36 becomes 80 by 80.
        double side = std::max(b.size.width, b.size.height);
        node.setBounds({b.origin, {side, side}}, nullptr);
    }
    std::optional<draw::Color> c = ZDColorTable::colorForValue(text(a, "color"));
    std::optional<draw::Color> f = ZDColorTable::colorForValue(text(a, "fillcolor"));
    // Without a style, "color" is the outline's colour. The style is compared as one whole word,
    // so a combination such as "filled,bold" falls through to the last branch, where just the
    // outline colour is applied.
    if (!has(a, "style")) {
        if (c) colored(stroke, *c);
    } else {
        std::string style = text(a, "style");
        if (style == "bold" || style == "none" || style == "dashed") {
            draws(fill, false);
            draws(stroke, true);
            if (style == "dashed") {
                patterned(stroke, 1);
            } else {
                patterned(stroke, 0);
                widened(stroke, style == "bold" ? 2 : 1);
            }
            if (c) colored(stroke, *c);
        } else if (invisible) {
            draws(fill, false);
            draws(stroke, false);
            // An invisible node keeps its place and size, which were worked out with the text, and
            // then loses the text.
            node.textArea()->setContents(draw::AttributedString(), nullptr);
        } else if (style == "filled") {
            patterned(stroke, 0);
            draws(fill, true);
            // With both colours, "fillcolor" fills and "color" draws the outline. With "color"
            // alone it fills and the outline goes. Otherwise the fill is "fillcolor" or, with
            // neither, light gray.
            if (c && f) {
                colored(fill, *f);
                draws(stroke, true);
                colored(stroke, *c);
            } else if (c) {
                colored(fill, *c);
                draws(stroke, false);
            } else {
                colored(fill, f ? *f : *ZDColorTable::colorForName("lightgray"));
            }
        } else if (c) {
            colored(stroke, *c);
        }
    }
    // After all the branches, so that a fill colour is taken whatever the style is. Whether the
    // fill is drawn is not changed here.
    if (f) colored(fill, *f);
    char* end = nullptr;
    std::string peripheries = text(a, "peripheries");
    // The value counts only if it is a whole number to its last character, so "2x" is ignored. Any
    // count above 1 gives the same doubled outline.
    long p = std::strtol(peripheries.c_str(), &end, 10);
    if (!peripheries.empty() && *end == '\0' && p > 1)
        stroke = stroke->styleWithGapWidth(0.5)->styleWithLineWidth(4 * stroke->lineWidth())->styleWithLineJoin(draw::LineJoinStyle::Miter);
    if (has(a, "penwidth")) {
        double w = number(a, "penwidth", 1);
        if (w >= 0 && w < 1000) widened(stroke, w);
    }
    // Styles are shared and constant, so comparing pointers is enough to see whether one was
    // replaced.
    if (stroke != node.strokeStyle()) node.setStrokeStyle(stroke, nullptr);
    if (fill && fill != node.fillStyle()) node.setFillStyle(fill, nullptr);
    node.allowNotifications();
}

// Turns a record label into boxes in nested tables. Each field is an unnamed node with the
// record's attributes; a list of two or more fields becomes a table, and a single field stands for
// itself. Fields that name a port are remembered, so that connectionPoint can attach edges to
// them.
std::shared_ptr<Graphic> ZDDotFilter::recordNodeWithName(const std::optional<std::string>& name, const AttributeList& list) {
    Attributes a = combineDictionaries(list);
    std::string labelText = has(a, "label") ? resolveEscapes(text(a, "label"), name.value_or(""), nullptr) : name.value_or("");
    // Fields take over the record's style and colours, but not what belongs to the record as a
    // whole, such as its label, link or size.
    Attributes fieldBase = a;
    fieldBase["shape"].text = "box";
    for (const char* k : {"label", "comment", "URL", "group", "height", "layer", "rects", "root", "shapefile", "width"})
        fieldBase.erase(k);
    std::string rankdir = text(graphAttributes_, "rankdir");
    // With a sideways rank direction the outer fields are stacked, otherwise they stand side by
    // side. The direction is the one known when the record is built.
    bool outerVertical = rankdir == "LR" || rankdir == "RL";
    if (!rankdir.empty() && rankdir != "LR" && rankdir != "RL" && rankdir != "TB" && rankdir != "BT")
        fnd::logf("Unknown rank direction %s", rankdir.c_str());

    std::map<std::string, std::shared_ptr<Graphic>> ports;
    // One list for each open brace, with the outermost at the front. The front list is never
    // popped, so back() is always valid.
    std::vector<std::vector<std::shared_ptr<Graphic>>> stack(1);
    std::string buffer, port, fieldLabel;
    bool inAngles = false;
    char previous = 0;
    auto makeTable = [&](std::vector<std::shared_ptr<Graphic>> entries, std::size_t level) -> std::shared_ptr<Graphic> {
        // Each level of braces turns the direction: in a top-to-bottom graph level 0 is a row,
        // level 1 a column, level 2 a row again.
        bool vertical = (level % 2 == 0) ? outerVertical : !outerVertical;
        int n = static_cast<int>(entries.size());
        if (n > TableGroup::MaximumRowsOrColumns) {
            entries.resize(TableGroup::MaximumRowsOrColumns);
            n = TableGroup::MaximumRowsOrColumns;
        }
        int rows = vertical ? n : 1, columns = vertical ? 1 : n;
        std::vector<double> heights, widths;
        double x = 0, y = 0;
        double maxW = 0, maxH = 0;
        for (auto& e : entries) {
            maxW = std::max(maxW, e->geometricBounds().size.width);
            maxH = std::max(maxH, e->geometricBounds().size.height);
        }
        for (auto& e : entries) {
            if (vertical) heights.push_back(e->geometricBounds().size.height), y += heights.back();
            else widths.push_back(e->geometricBounds().size.width), x += widths.back();
        }
        if (vertical) widths = {maxW};
        else heights = {maxH};
        // Sizes add up along the table's direction and the largest counts across it. Three stacked
        // fields 20, 30 and 20 high, the widest 60 wide, give bounds of 60 by 70.
        draw::Rect bounds{{0, 0}, {vertical ? maxW : x, vertical ? y : maxH}};
        // Fields and inner tables were put on the canvas when they were made; they have to leave
        // it before the new table holds them.
        for (auto& e : entries)
            if (e->layer()) e->model()->removeGraphics({e.get()}, nullptr);
        auto table = TableGroup::tableWithGraphics(entries, bounds, rows, heights, columns, widths);
        if (table) model()->addGraphic(table, 0, nullptr);
        return table;
    };
    auto closeField = [&](char separator) {
        // An empty slot beside a brace is no field ("{a|b}|c" has three), but
        // an empty field that names a port is one: edges reach it by the port.
        if (!(fieldLabel.empty() && port.empty() &&
              (previous == '{' || previous == '}' || separator == '{' || separator == '}'))) {
            Attributes fieldAttributes = fieldBase;
            if (!fieldLabel.empty()) fieldAttributes["label"].text = fieldLabel;
            else fieldAttributes["label"].text = "";
            AttributeList fieldList{fieldAttributes};
            // Without a name the field is not registered as a node, so a port is the only way for
            // an edge to reach it.
            auto field = nodeWithName(std::nullopt, &fieldList);
            if (!port.empty()) ports[port] = field;
            stack.back().push_back(field);
        }
        port.clear();
        fieldLabel.clear();
    };
    // Traced for "<p>x|{y|z}" in a top-to-bottom graph: "p" between the angles becomes the port,
    // "|" closes field x with it, "{" opens a list, "|" and "}" close y and z, and "}" makes them
    // a column that joins the outer list. At the end nothing is open, and x and the column form a
    // row.
    std::size_t i = 0;
    while (true) {
        // 1. text up to the next separator; a backslash takes the next character as it is
        while (i < labelText.size()) {
            char ch = labelText[i];
            if (ch == '|' || ch == '<' || ch == '>' || ch == '{' || ch == '}') break;
            if (ch == '\\' && i + 1 < labelText.size()) {
                buffer += labelText[i + 1];
                i += 2;
                continue;
            }
            buffer += ch;
            ++i;
        }
        std::string t = trimmed(buffer);
        buffer.clear();
        // Text between angle brackets names the port. Other text is the field's label, and empty
        // text leaves the label as it is, so a label before or after the port counts alike.
        if (inAngles) port = t;
        else if (!t.empty()) fieldLabel = t;
        char separator = i < labelText.size() ? labelText[i] : '\0';
        if (i < labelText.size()) ++i;
        if (separator == '>') {
            inAngles = false;
            continue;
        }
        if (separator == '<') {
            inAngles = true;
            continue;
        }
        closeField(separator);
        if (separator == '|') {
            previous = '|';
            continue;
        }
        if (separator == '{') {
            // Each open brace adds a list, so the size is the number of open braces plus one.
            if (stack.size() > static_cast<std::size_t>(MaximumNesting)) fail("The record label nests fields too deeply.");
            stack.emplace_back();
            previous = '{';
            continue;
        }
        // "}" or the end
        if (stack.size() == 1) {
            // The end of the text stops the loop once no brace is open. A "}" that closes nothing
            // is passed over by the lines below.
            if (separator == '\0') break;
            previous = '}';
            continue;
        }
        auto inner = std::move(stack.back());
        stack.pop_back();
        // The level passed is the stack's size after the pop, which is 1 for the first level of
        // braces. A list with fewer than two entries needs no table: its entry, if there is one,
        // moves to the list outside.
        if (inner.size() >= 2) {
            if (auto table = makeTable(std::move(inner), stack.size())) stack.back().push_back(table);
        } else {
            for (auto& e : inner) stack.back().push_back(e);
        }
        // Also needed at the end of the text, where the loop comes round again with no label: this
        // value keeps closeField from adding an empty field for each brace left open.
        previous = '}';
        if (separator == '\0') {
            // An unclosed brace at the end: close the remaining lists too.
            continue;
        }
    }
    if (name && !ports.empty()) recordFields_[*name] = ports;
    std::shared_ptr<Graphic> result;
    auto& outer = stack.front();
    // A single field is the record itself, with no table around it.
    if (outer.size() == 1) result = outer.front();
    else if (outer.empty()) {
        // The label gave no field at all, so the record is one box without text.
        AttributeList fieldList{fieldBase};
        result = nodeWithName(std::nullopt, &fieldList);
    } else result = makeTable(outer, 0);
    if (name) {
        nodesByName_[*name] = result;
        nodeNames_[result.get()] = *name;
        // Stored under the record's own name, with the label as written, so that a later statement
        // can rebuild it.
        nodeAttributesByName_[*name] = list;
    }
    return result;
}

// Positions are fractions of the graphic's size measured from its centre, with y growing downward,
// so "n" is half the height up. The centre stands for "c", "_" and unknown names alike, and the
// caller adds no magnet for it.
draw::Point ZDDotFilter::magnetPointForCompassIndicator(const std::string& value) {
    static const std::map<std::string, draw::Point> points = {
        {"n", {0, -0.5}}, {"ne", {0.5, -0.5}}, {"e", {0.5, 0}}, {"se", {0.5, 0.5}},
        {"s", {0, 0.5}},  {"sw", {-0.5, 0.5}}, {"w", {-0.5, 0}}, {"nw", {-0.5, -0.5}}};
    auto it = points.find(value);
    return it == points.end() ? draw::Point{0, 0} : it->second;
}

// Resolves a node name with its ports to the graphic and magnet an edge attaches to, and creates
// the node if needed. A part that names a record field wins over a compass point of the same name.
// "r:f:ne" is the upper right corner of field f. When a field is found, the node itself is not
// looked up and the attribute list is not applied.
ZDDotFilter::EndPoint ZDDotFilter::connectionPoint(const std::string& name, const std::vector<std::string>& attachment,
                                                   const AttributeList* list) {
    std::shared_ptr<Graphic> field;
    draw::Point compass{0, 0};
    for (const std::string& part : attachment) {
        auto fields = recordFields_.find(name);
        if (fields != recordFields_.end())
            if (auto f = fields->second.find(part); f != fields->second.end()) {
                field = f->second;
                continue;
            }
        compass = magnetPointForCompassIndicator(part);
        if (compass == draw::Point{0, 0} && part != "c" && part != "_")
            fnd::logf("Unknown attachment point \"%s\" for graphic \"%s\"", part.c_str(), name.c_str());
    }
    std::shared_ptr<Graphic> target = field ? field : nodeWithName(name, list);
    EndPoint point{target, 0, name};
    if (compass != draw::Point{0, 0})
        if (auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(target.get())) {
            const auto& magnets = magnetic->magnets();
            // Magnet numbers start at 1, and 0 means no particular magnet. An existing magnet at
            // the same place is used again, so many edges to "a:n" share one.
            for (std::size_t i = magnets.size(); i-- > 0;)
                if (magnets[i] == compass) {
                    point.magnet = static_cast<int>(i) + 1;
                    return point;
                }
            auto more = magnets;
            // Added at the end, since earlier end points hold the numbers of the magnets before
            // it.
            more.push_back(compass);
            magnetic->setMagnets(more, nullptr);
            point.magnet = static_cast<int>(more.size());
        }
    return point;
}

// Draws a cluster as a box that holds its members, then styles the box from the attributes of the
// cluster's scope. From then on the cluster is a node of its own: its name is registered, and its
// member list is just the box, so an edge to the subgraph ends at the box.
void ZDDotFilter::buildCluster(const std::string& name, MemberList members, const Attributes& scope) {
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::set<const Graphic*> seen;
    // Takes each graphic once, and only those lying directly on the canvas. What is already in a
    // group, such as a record field in its table or a member of an inner cluster, stays there.
    // Lines drawn in the body come along.
    for (const auto& p : *members)
        if (p.graphic && !p.graphic->group() && p.graphic->layer() && seen.insert(p.graphic.get()).second)
            graphics.push_back(p.graphic);
    if (graphics.empty()) return;
    auto subgraph = std::make_shared<Subgraph>();
    auto background = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    std::vector<Graphic*> raw;
    for (auto& g : graphics) raw.push_back(g.get());
    // The graphics leave the canvas before the box takes them; the shared pointers in the other
    // vector keep them alive in between.
    model()->removeGraphics(raw, nullptr);
    subgraph->setGraphics(graphics, nullptr);
    subgraph->setBackgroundGraphic(background, nullptr);
    subgraph->fitBackgroundWithUndoManager(nullptr);
    model()->addGraphic(subgraph, 0, nullptr);
    nodesByName_[name] = subgraph;
    nodeNames_[subgraph.get()] = name;
    members->assign(1, EndPoint{subgraph, 0, name});
    if (auto* solid = dynamic_cast<SolidGraphic*>(subgraph->backgroundGraphic())) {
        auto l = scope.find("label");
        // The scope starts from the enclosing one, so a label set outside before the cluster shows
        // here unless the cluster sets its own.
        if (l != scope.end()) solid->textArea()->setContents(label(l->second, scope, name, nullptr), nullptr);
        else solid->setTextContents("", nullptr);
        auto stroke = solid->strokeStyle();
        auto fill = solid->fillStyle();
        std::optional<draw::Color> c = ZDColorTable::colorForValue(text(scope, "color"));
        if (!has(scope, "style")) {
            if (c) stroke = stroke->styleWithColor(*c);
        } else if (text(scope, "style") == "filled") {
            // For a filled cluster "color" fills the box, light gray if none is given, and the
            // outline is not drawn. A fillcolor below replaces that fill.
            fill = fill->styleWithDraws(true)->styleWithColor(c ? *c : *ZDColorTable::colorForName("lightgray"));
            stroke = stroke->styleWithDraws(false);
        }
        if (auto f = ZDColorTable::colorForValue(text(scope, "fillcolor")); f && has(scope, "style"))
            fill = fill->styleWithDraws(true)->styleWithColor(*f);
        solid->setShadowStyleDraws(false, nullptr);
        solid->setStrokeStyle(stroke, nullptr);
        solid->setFillStyle(fill, nullptr);
        // The cluster's label at the top of its box, as Graphviz shows it,
        // in a top margin of its own so that it stays clear of the members.
        solid->setTextPlacement(TextPositionStyle::PlacementTop, nullptr);
        if (!solid->textArea()->isEmpty()) {
            draw::Size text = TextArea::sizeRequiredToFit(solid->textArea()->layoutIntendedForTokensResolved(true), 0);
            if (std::isfinite(text.height) && text.height > 0) {
                Subgraph::Margins m = subgraph->margins();
                // The text's height plus padding above and below, rounded up and at most 1000.
                // With text 16.5 high and a padding of 5, 27 is added to the top margin.
                m.top += std::min(std::ceil(text.height + 2 * solid->verticalPadding()), 1000.0);
                subgraph->setMargins(m, nullptr);
                // The first fit was made with the old margins, so the box must be fitted again.
                subgraph->fitBackgroundWithUndoManager(nullptr);
            }
        }
    }
}

// The label is a borderless node without a name, so no statement can refer to it and
// nodeAttributesForComparison leaves it out. Its size comes from the text, and it is moved to the
// canvas's upper left and locked.
void ZDDotFilter::buildGraphLabel() {
    Value shape;
    shape.text = "plaintext";
    AttributeList list{{{"shape", shape}, {"label", graphAttributes_["label"]}}};
    auto node = nodeWithName(std::nullopt, &list);
    draw::Rect b = node->geometricBounds();
    node->setBounds({{5, 5}, b.size}, nullptr);
    node->setIsLocked(true, nullptr);
}

// ---- edges -------------------------------------------------------------------------------------

std::shared_ptr<LineGraphic> ZDDotFilter::buildLine(const EndPoint& tail, const EndPoint& head, bool directed) {
    // Two points to start from (the layout routes the line); a loop gets two
    // more between them.
    draw::Rect tb = tail.graphic->geometricBounds(), hb = head.graphic->geometricBounds();
    // Starts from centre to centre.
    auto line = LineGraphic::lineWithPoints({{tb.origin.x + tb.size.width / 2, tb.origin.y + tb.size.height / 2},
                                             {hb.origin.x + hb.size.width / 2, hb.origin.y + hb.size.height / 2}});
    line->disallowNotifications();
    line->setShadowStyleDraws(false, nullptr);
    // Ends reached through a compass point attach to that magnet.
    auto attach = [&](const EndPoint& end, bool isHead) {
        auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(end.graphic.get());
        // The number is checked against the magnets the graphic has now. An end without a usable
        // magnet is connected to the graphic as a whole.
        if (end.magnet > 0 && magnetic && static_cast<std::size_t>(end.magnet) <= magnetic->magnets().size()) {
            draw::Point at = magnetic->magnetLocations()[end.magnet - 1];
            auto connection = end.graphic->createConnectionAtPoint(at, end.magnet);
            if (isHead) line->setHead(connection, nullptr);
            else line->setTail(connection, nullptr);
        } else if (isHead) {
            connectLine(*line, nullptr, end.graphic.get());
        } else {
            connectLine(*line, end.graphic.get(), nullptr);
        }
    };
    attach(tail, false);
    attach(head, true);
    if (tail.graphic == head.graphic) {
        // A loop gets a shape before the layout: two points from a generator seeded per import.
        for (int k = 0; k < 2; ++k) {
            // A linear congruential generator. The low bits of such a generator are its weakest,
            // so the upper ones are used, giving coordinates from 0 to 99. Both points go in at
            // index 1, between the two ends.
            randomState_ = randomState_ * 1103515245u + 12345u;
            double x = (randomState_ >> 16) % 100;
            randomState_ = randomState_ * 1103515245u + 12345u;
            double y = (randomState_ >> 16) % 100;
            line->insertPoint({x, y}, 1, nullptr);
        }
    }
    // Bézier lines, with an arrow at the head when directed: one style set.
    auto base = line->lineStyle() ? line->lineStyle() : StrokeStyleElement::defaultStroke();
    line->setStrokeStyle(base->styleWithLineType(3)->styleWithHeadArrow(LineEnd::lineEndForType(directed ? 1 : 0)), nullptr);
    model()->addGraphic(line, 0, nullptr);
    line->allowNotifications();
    return line;
}

// The labels at the ends take their font and colour from the "labelfont" attributes, while the
// middle label uses the "font" ones. \N has no meaning on an edge and gives nothing.
draw::AttributedString ZDDotFilter::lineLabel(const Attributes& a, bool isHead, const EdgeRecord& edge) const {
    draw::TextAttributes base;
    base.font = fontFor(a, "labelfontname", "labelfontsize");
    if (auto c = ZDColorTable::colorForValue(text(a, "labelfontcolor"))) base.foregroundColor = *c;
    return draw::AttributedString(resolveEscapes(text(a, isHead ? "headlabel" : "taillabel"), "", &edge), base);
}

// Styles an edge, first with the defaults when it is drawn and again when a list follows the
// chain, so it starts from the line's present style. The record supplies the node names for the
// label escapes. Changes gather in a local style that is set once at the end.
void ZDDotFilter::applyAttributes(const Attributes& a, LineGraphic& line, const EdgeRecord& edge) {
    line.disallowNotifications();
    applyCommonAttributes(a, line);
    auto style = line.lineStyle() ? line.lineStyle() : StrokeStyleElement::defaultStroke();
    std::string s = text(a, "style");
    if (s == "bold") widened(style, 2);
    else if (s == "dotted") patterned(style, 2);
    else if (s == "dashed") patterned(style, 1);
    else if (s == "invis" || s == "invisible") draws(style, false);
    // "penwidth" is read last, so it wins over "width", and both win over the width of a bold
    // line.
    for (const char* key : {"width", "penwidth"})
        if (has(a, key)) {
            double w = number(a, key, 1);
            if (w >= 0 && w < 1000) widened(style, w);
        }
    // The position is a fraction of the way along the line, from 0 at the tail to 1 at the head.
    // Contents that are empty once the escapes are resolved make no label.
    auto addLabel = [&](const draw::AttributedString& contents, double position) {
        if (contents.length() == 0) return;
        auto label = line.createLabel(nullptr);
        if (!label) return;
        if (auto fill = label->fillStyle()) label->setFillStyle(fill->styleWithColor(draw::Color::calibratedRGB(1, 1, 1, 1))->styleWithDraws(false), nullptr);
        label->textArea()->setContents(contents, nullptr);
        // The text's own lines only: the graph breaks its labels itself.
        sizeToFitTextUnwrapped(*label, nullptr);
        if (auto c = label->labelConnection()) {
            c->setPosition(position);
            label->placeOnLabelConnection(nullptr);
        }
    };
    if (auto l = a.find("label"); l != a.end() && !l->second.text.empty()) addLabel(label(l->second, a, "", &edge), 0.5);
    if (!text(a, "taillabel").empty()) addLabel(lineLabel(a, false, edge), 0.2);
    if (!text(a, "headlabel").empty()) addLabel(lineLabel(a, true, edge), 0.8);
    if (auto c = ZDColorTable::colorForValue(text(a, "color"))) colored(style, *c);
    // Arrows are settled in three steps, each replacing the one before: what buildLine or an
    // earlier call set, then "dir", then "arrowhead" and "arrowtail". An empty or unknown "dir"
    // changes nothing.
    std::shared_ptr<const LineEnd> head = style->headArrow(), tail = style->tailArrow();
    std::string dir = text(a, "dir");
    if (dir.empty()) {
    } else if (dir == "forward") head = LineEnd::lineEndForType(1), tail = LineEnd::lineEndForType(0);
    else if (dir == "back") head = LineEnd::lineEndForType(0), tail = LineEnd::lineEndForType(1);
    else if (dir == "both") head = LineEnd::lineEndForType(1), tail = LineEnd::lineEndForType(1);
    else if (dir == "none") head = LineEnd::lineEndForType(0), tail = LineEnd::lineEndForType(0);
    if (has(a, "arrowhead")) head = lineEndForArrowStyle(text(a, "arrowhead"));
    if (has(a, "arrowtail")) tail = lineEndForArrowStyle(text(a, "arrowtail"));
    if (head != style->headArrow()) style = style->styleWithHeadArrow(head);
    if (tail != style->tailArrow()) style = style->styleWithTailArrow(tail);
    // The stroke's own head and tail scales are what the line draws its ends at.
    if (has(a, "arrowsize")) {
        double scale = number(a, "arrowsize", 1);
        // Zero, negative and very large scales are ignored. One value sets both ends.
        if (scale > 0 && scale < 100) {
            if (scale != style->headScale()) style = style->styleWithHeadScale(scale);
            if (scale != style->tailScale()) style = style->styleWithTailScale(scale);
        }
    }
    if (style != line.lineStyle()) line.setStrokeStyle(style, nullptr);
    line.allowNotifications();
}

// Gives each named node with its dictionaries merged into one. Clusters are in the same name map
// and are left out unless attributes were stored under their name; a node with no stored
// attributes appears with an empty set.
std::map<std::string, ZDDotFilter::Attributes> ZDDotFilter::nodeAttributesForComparison() const {
    std::map<std::string, Attributes> out;
    for (const auto& [name, graphic] : nodesByName_) {
        if (dynamic_cast<const Subgraph*>(graphic.get()) && !nodeAttributesByName_.count(name)) continue;
        auto it = nodeAttributesByName_.find(name);
        out[name] = it == nodeAttributesByName_.end() ? Attributes{} : combineDictionaries(it->second);
    }
    return out;
}
