#pragma once
// ZDDotFilter: reads a Graphviz DOT graph into a canvas. A one-token
// look-ahead tokenizer and a recursive-descent parser keep the scopes of
// default attributes and the members of subgraphs; nodes become shaped
// graphics (records tables of field graphics, clusters subgraph groups),
// edges connected lines; the canvas is then laid out by its automatic-layout
// settings, taken from the graph's attributes.
//
// Valid DOT means what Graphviz reads: keywords in any case, backslash pairs
// and backslash-newline in quoted strings, "+" between quoted strings, the
// label escapes \N \G \E \T \H, strict graphs merging repeated edges.
// Positions are never read from the file: the layout places everything.
// Errors stop the parse with "Dot import failure" naming the line; a file
// cut short (a body, a quoted or HTML string or an attribute list left open
// at the end) is such an error, never a smaller graph.
//
// The filter itself is window-free: its engine panel is supplied by whoever
// registers it (the plug-in), through panelHooks().

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"
#include "draw/AttributedString.h"

class Graphic;
class LineGraphic;
class ShapedGraphic;
class TextArea;
class ZFStringScanner;
class ZDPortfolio;

class ZDDotFilter : public ZDImportFilter {
public:
    ZDDotFilter();
    ~ZDDotFilter() override;

    // ---- values ----------------------------------------------------------------------------
    // An attribute value: text, rich text for HTML-like values, or a rank group.
    struct Value {
        std::string text;
        std::optional<draw::AttributedString> rich;
        bool html = false;
        int rankGroup = -1;  // >= 0 for the "rank" entry of a rank statement
        bool operator==(const Value& o) const {
            return text == o.text && html == o.html && rankGroup == o.rankGroup;
        }
    };
    using Attributes = std::map<std::string, Value>;
    using AttributeList = std::vector<Attributes>;
    // An end point: a graphic and, through a compass point, a 1-based magnet.
    struct EndPoint {
        std::shared_ptr<Graphic> graphic;
        int magnet = 0;
        std::string nodeName;  // the node it stands for (empty for lines and groups)
    };
    using MemberList = std::shared_ptr<std::vector<EndPoint>>;

    // Engines by the panel's tags 0 to 4.
    static const char* engineForTag(int tag);
    static std::optional<int> tagForEngine(const std::string& engine);

    // ---- the hooks ---------------------------------------------------------------------------
    fnd::Status setupForURL(const std::string& path, const fnd::Value& settings) override;
    bool settingsAreComplete() override;
    bool loadNib() override;
    bool takeSettingsWithoutPanel() override;
    bool runPanel() override;
    fnd::Status readFromFileWithError() override;

    // The engine the file names in its first statement (graph [layout=...]).
    const std::optional<std::string>& fileIncludedEngine() const { return fileIncludedEngine_; }
    // The engine chosen in the panel (a tag 0 to 4; others leave the engine alone).
    int selectedEngineTag() const { return engineTag_; }
    void setSelectedEngineTag(int tag) { engineTag_ = tag; }

    // The panel of whoever registers the filter: loadNib asks it to build the
    // panel (false when there is none).
    struct PanelHooks {
        std::function<bool(ZDDotFilter&)> load;  // builds the panel
        std::function<bool(ZDDotFilter&)> run;   // shows it; sets the engine tag on going on
        // The contents of the document being filled (the document layer is not the reader's).
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
    };
    static PanelHooks& panelHooks();

    // ---- reading a text directly (tests, the fuzzer, the benchmark) ----------------------------
    // Parses DOT text into `model` (the canvas to fill). Without layout the
    // graphics keep their first places. Answers the error a file import would.
    fnd::Status importText(std::string text, bool layOut);

    // What the parse found, by DOT names, for comparison with other readers:
    // each node's effective attributes and each edge's ends and attributes.
    struct EdgeRecord {
        std::string tail, head;
        Attributes attributes;
    };
    std::map<std::string, Attributes> nodeAttributesForComparison() const;
    const std::vector<EdgeRecord>& edgeRecords() const { return edgeRecords_; }
    // The text a node shows (label escapes resolved, HTML as its text).
    std::string labelTextOfNode(const std::string& name) const;
    std::shared_ptr<Graphic> graphicForNode(const std::string& name) const;
    bool graphIsDirected() const { return graphIsDirected_; }
    const Attributes& graphAttributes() const { return graphAttributes_; }

    // ---- the pieces, public for tests ----------------------------------------------------------
    static Attributes combineDictionaries(const AttributeList& list);
    static const Value* objectForKey(const std::string& key, const AttributeList& list);
    static draw::Point magnetPointForCompassIndicator(const std::string& value);
    // A DOT value as one line of text: escaped line breaks as newlines.
    static std::string fixLineFeeds(const std::string& text);

    // A syntax error: the message and the scan position where it was found.
    struct ParseError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

private:
    enum Token {
        EndOfInput = 0, Unreadable = 1, LeftBrace = 2, RightBrace = 3, LeftBracket = 4, RightBracket = 5,
        UndirectedEdge = 6, DirectedEdge = 7, Equals = 8, Comma = 9, Colon = 10, Semicolon = 11,
        KeywordGraph = 12, KeywordNode = 13, KeywordEdge = 14, KeywordSubgraph = 15, String = 16
    };

    // tokenizer and parser
    void skipWhitespace();
    std::optional<Value> parseString();
    int parseToken();
    void pushBack() { pushbackLastToken_ = true; }
    bool inputExhausted() const;
    std::optional<Attributes> parseAttributes();
    std::vector<std::string> parseAttachmentIndicators();
    MemberList subgraphWithName(const std::optional<std::string>& name);
    MemberList parseNodeOrSubgraph(bool* isSubgraph, const AttributeList& nodeDefaults, const Attributes& edgeDefaults);
    static void addMember(std::vector<EndPoint>& members, const EndPoint& point);
    void parseTargetWithNodes(MemberList left, const AttributeList& nodeDefaults, const Attributes& edgeDefaults);
    Attributes parseGraphCommands(const AttributeList& nodeDefaults, const Attributes& edgeDefaults,
                                  const std::string& scopeName);
    void parseGraph();
    std::optional<std::string> parseGraphForLayoutAttribute();
    [[noreturn]] void fail(const std::string& message);

    // nodes, records, clusters
    bool nodeExists(const std::string& name) const { return nodesByName_.count(name) != 0; }
    std::shared_ptr<Graphic> nodeWithName(const std::optional<std::string>& name, const AttributeList* list);
    std::shared_ptr<Graphic> recordNodeWithName(const std::optional<std::string>& name, const AttributeList& list);
    bool isRecord(const Graphic& graphic, const AttributeList& list) const;
    void applyAttributes(const AttributeList& list, ShapedGraphic& node, const std::string& nodeName);
    void applyCommonAttributes(const Attributes& a, Graphic& graphic);
    void applyRankAttributes(const Attributes& a, Graphic& node);
    draw::AttributedString label(const Value& value, const Attributes& a, const std::string& nodeName,
                                 const EdgeRecord* edge) const;
    EndPoint connectionPoint(const std::string& name, const std::vector<std::string>& attachment,
                             const AttributeList* list);
    void buildCluster(const std::string& name, MemberList members, const Attributes& scope);
    void buildGraphLabel();
    // edges
    std::shared_ptr<LineGraphic> buildLine(const EndPoint& tail, const EndPoint& head, bool directed);
    void applyAttributes(const Attributes& a, LineGraphic& line, const EdgeRecord& edge);
    draw::AttributedString lineLabel(const Attributes& a, bool isHead, const EdgeRecord& edge) const;
    std::string resolveEscapes(const std::string& text, const std::string& nodeName, const EdgeRecord* edge) const;
    void finishRanks();
    std::shared_ptr<ZDPortfolio> documentPortfolio() const;
    void reset();

    std::unique_ptr<ZFStringScanner> scanner_;
    int lastToken_ = EndOfInput;
    std::optional<Value> lastTokenString_;
    bool pushbackLastToken_ = false;
    bool endFollowedSpace_ = false;
    int depth_ = 0;
    std::map<std::string, std::shared_ptr<Graphic>> nodesByName_;
    std::map<std::string, MemberList> subgraphsByName_;
    std::map<std::string, std::map<std::string, std::shared_ptr<Graphic>>> recordFields_;
    Attributes graphAttributes_;
    std::map<std::string, AttributeList> nodeAttributesByName_;
    std::map<const Graphic*, std::string> nodeNames_;
    bool graphIsDirected_ = false;
    bool strict_ = false;
    std::string graphName_;
    MemberList currentSubgraph_;
    std::vector<std::vector<Graphic*>> rankGroups_;  // 0 min, 1 max, then the "same" groups
    std::map<std::pair<const Graphic*, const Graphic*>, std::pair<std::shared_ptr<LineGraphic>, std::size_t>> strictEdges_;
    std::vector<EdgeRecord> edgeRecords_;
    std::vector<std::pair<std::shared_ptr<LineGraphic>, std::size_t>> statementLines_;
    std::optional<std::string> fileIncludedEngine_;
    int engineTag_ = 0;
    unsigned randomState_ = 1;
};
