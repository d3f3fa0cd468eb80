// Graphviz in process: the snapshot becomes a cgraph graph (sizes in inches,
// ranks as rank=same/min/max subgraphs, line lengths, separations, overlap
// removal, orientation as rankdir), gvLayout runs the engine and the places
// are read back from the laid-out graph. Graphviz's messages are caught and
// become the result's error instead of going to standard error.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include "DravelShapes/layout/LayoutGraph.h"

namespace {

thread_local std::string* capturedMessages = nullptr;

int captureMessage(char* message) {
    if (capturedMessages && message) {
        if (capturedMessages->size() < 4096) capturedMessages->append(message);
    }
    return 0;
}

// Graphviz keeps process-wide state (attribute symbols, the error handler,
// plugin tables), so only one layout runs at a time, whichever thread runs
// it, and every layout shares one context.
//
// Some engines (circo among them) remember the last root graph they laid out
// by its address, with attribute symbols read from it, and test each new
// graph against that address. A graph allocated where that one was freed
// would be taken for it and laid out with its freed symbols. So the last
// graph each engine laid out is closed only once that engine's next graph
// is open, and no engine ever sees a new graph at its last graph's address.
//
// The context, the lock and those graphs live as long as the process and are
// never destroyed: at exit a layout may still run on a worker, and the graphs
// stay reachable for the leak checker instead of being dropped with a map.
struct GraphvizState {
    std::mutex mutex;
    std::map<std::string, Agraph_t*> lastGraphs;
};

GraphvizState& graphvizState() {
    static GraphvizState* state = new GraphvizState;
    return *state;
}

GVC_t* sharedContext() {
    static GVC_t* context = gvContext();
    return context;
}

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

void set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

const char* rankdir(int orientation) {
    switch (orientation) {
    case 0: return "LR";
    case 2: return "RL";
    case 3: return "BT";
    default: return "TB";
    }
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

bool LayoutEngineIsKnown(const std::string& engine) {
    return engine == "dot" || engine == "neato" || engine == "circo" || engine == "fdp" || engine == "twopi";
}

LayoutResult runGraphvizLayout(const LayoutGraph& graph) {
    LayoutResult result;
    const LayoutInfo& s = graph.settings;
    if (!LayoutEngineIsKnown(s.engine)) {
        result.error = "Unknown layout engine \u201c" + s.engine + "\u201d.";
        return result;
    }
    if (graph.nodes.empty()) {
        result.error = "There is nothing to lay out.";
        return result;
    }
    GraphvizState& state = graphvizState();
    std::lock_guard<std::mutex> lock(state.mutex);
    GVC_t* gvc = sharedContext();
    if (!gvc) {
        result.error = "The layout engines could not be loaded.";
        return result;
    }

    std::string messages;
    capturedMessages = &messages;
    agusererrf previous = agseterrf(captureMessage);
    agerrlevel_t previousLevel = agseterr(AGERR);
    agreseterrors();

    Agraph_t* g = agopen(const_cast<char*>("layout"), Agdirected, nullptr);
    Agraph_t*& last = state.lastGraphs[s.engine];
    if (last) agclose(last);
    last = g;
    set(g, "rankdir", rankdir(s.hierarchicalOrientation));
    bool dot = s.engine == "dot";
    if (dot) {
        set(g, "ranksep", number(std::max(0.02, s.dotRankSep)));
        set(g, "nodesep", number(std::max(0.02, s.dotNodeSep)));
    } else {
        // Overlap removal, unless the canvas lets neato's or twopi's graphics
        // overlap (their overlap flags: no separation asked for).
        bool overlaps = (s.engine == "neato" && s.neatoOverlap) || (s.engine == "twopi" && s.twopiOverlap);
        set(g, "overlap", overlaps ? "true" : "false");
        set(g, "splines", "false");
        if (s.engine == "neato") {
            set(g, "sep", "+" + number(std::max(4.0, s.neatoSeparation)));
            set(g, "mode", "major");
        } else if (s.engine == "circo") {
            set(g, "mindist", number(std::max(0.0, s.circoMinDist)));
        } else if (s.engine == "twopi") {
            set(g, "ranksep", number(std::max(0.02, s.twoPiRankSep)));
            set(g, "sep", "+" + number(std::max(4.0, s.twopiSeparation)));
        } else {
            set(g, "sep", "+4");
        }
    }
    agattr(g, AGNODE, const_cast<char*>("shape"), const_cast<char*>("box"));
    agattr(g, AGNODE, const_cast<char*>("fixedsize"), const_cast<char*>("true"));
    agattr(g, AGNODE, const_cast<char*>("label"), const_cast<char*>(""));
    Agsym_t* width = agattr(g, AGNODE, const_cast<char*>("width"), const_cast<char*>("0.75"));
    Agsym_t* height = agattr(g, AGNODE, const_cast<char*>("height"), const_cast<char*>("0.5"));
    Agsym_t* len = nullptr;
    if (s.engine == "neato" || s.engine == "fdp")
        len = agattr(g, AGEDGE, const_cast<char*>("len"), const_cast<char*>(number(s.neatoLineLength).c_str()));

    // Clusters as nested subgraphs named "cluster..." (dot and fdp keep them together).
    std::vector<Agraph_t*> clusters;
    clusters.reserve(graph.clusters.size());
    for (std::size_t i = 0; i < graph.clusters.size(); ++i) {
        const auto& c = graph.clusters[i];
        Agraph_t* parent = c.parent >= 0 && static_cast<std::size_t>(c.parent) < clusters.size() ? clusters[c.parent] : g;
        std::string name = "cluster_" + std::to_string(i);
        Agraph_t* sub = agsubg(parent, const_cast<char*>(name.c_str()), 1);
        set(sub, "margin", number(std::max(1.0, c.margin)));
        clusters.push_back(sub);
    }
    std::vector<Agnode_t*> nodes;
    nodes.reserve(graph.nodes.size());
    std::map<int, Agraph_t*> sameRanks;
    Agraph_t* minRank = nullptr;
    Agraph_t* maxRank = nullptr;
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const auto& n = graph.nodes[i];
        std::string name = "n" + std::to_string(i);
        Agnode_t* node = agnode(g, const_cast<char*>(name.c_str()), 1);
        agxset(node, width, const_cast<char*>(number(std::max(1.0, n.size.width) / 72.0).c_str()));
        agxset(node, height, const_cast<char*>(number(std::max(1.0, n.size.height) / 72.0).c_str()));
        nodes.push_back(node);
        if (!dot || n.rank == LayoutInfo::AnyRank) continue;
        Agraph_t** sub = nullptr;
        std::string subName, kind;
        if (n.rank == LayoutInfo::MinRank) sub = &minRank, subName = "rank_min", kind = "min";
        else if (n.rank == LayoutInfo::MaxRank) sub = &maxRank, subName = "rank_max", kind = "max";
        else sub = &sameRanks[n.rank], subName = "rank_same_" + std::to_string(n.rank), kind = "same";
        if (!*sub) {
            *sub = agsubg(g, const_cast<char*>(subName.c_str()), 1);
            set(*sub, "rank", kind);
        }
        agsubnode(*sub, node, 1);
    }
    for (std::size_t i = 0; i < graph.clusters.size(); ++i)
        for (std::size_t n : graph.clusters[i].nodes)
            if (n < nodes.size()) agsubnode(clusters[i], nodes[n], 1);
    std::vector<Agedge_t*> edges;
    edges.reserve(graph.edges.size());
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const auto& e = graph.edges[i];
        if (e.tail >= nodes.size() || e.head >= nodes.size()) {
            edges.push_back(nullptr);
            continue;
        }
        std::string name = "e" + std::to_string(i);
        Agedge_t* edge = agedge(g, nodes[e.tail], nodes[e.head], const_cast<char*>(name.c_str()), 1);
        if (len && e.length) agxset(edge, len, const_cast<char*>(number(*e.length).c_str()));
        edges.push_back(edge);
    }

    int rc = gvLayout(gvc, g, s.engine.c_str());
    if (rc != 0 || agerrors() > 0) {
        result.error = trimmed(messages);
        if (result.error.empty()) result.error = "The layout engine \u201c" + s.engine + "\u201d failed.";
    } else {
        boxf bb = GD_bb(g);
        result.size = {bb.UR.x - bb.LL.x, bb.UR.y - bb.LL.y};
        auto place = [&](pointf p) { return draw::Point{p.x - bb.LL.x, bb.UR.y - p.y}; };
        result.centers.reserve(nodes.size());
        for (Agnode_t* n : nodes) result.centers.push_back(place(ND_coord(n)));
        result.routes.resize(edges.size());
        if (dot)
            for (std::size_t i = 0; i < edges.size(); ++i) {
                Agedge_t* e = edges[i];
                if (!e || !ED_spl(e) || ED_spl(e)->size < 1) continue;
                const bezier& b = ED_spl(e)->list[0];
                // On-curve points between the ends: every third control point.
                if (b.size < 7) continue;
                for (int k = 3; k + 3 < b.size; k += 3) result.routes[i].push_back(place(b.list[k]));
            }
        result.ok = true;
        bool finite = std::isfinite(result.size.width) && std::isfinite(result.size.height);
        for (const auto& c : result.centers) finite = finite && std::isfinite(c.x) && std::isfinite(c.y);
        if (!finite) {
            result.ok = false;
            result.error = "The layout engine \u201c" + s.engine + "\u201d gave no usable positions.";
        }
    }
    if (rc == 0) gvFreeLayout(gvc, g);
    agseterr(previousLevel);
    agseterrf(previous);
    agreseterrors();
    capturedMessages = nullptr;
    return result;
}
