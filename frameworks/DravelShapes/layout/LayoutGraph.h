#pragma once
// What a layout runs on and what it answers: a small immutable copy of the
// canvas's graphics to lay out (sizes, ranks, the lines joining them), made
// on the main thread and handed to the worker, and the places the engine
// found for them. No pointer into the live model crosses to the worker.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ZDModel.h"
#include "draw/Geometry.h"

struct LayoutGraph {
    struct Node {
        long uid = 0;
        draw::Size size;  // canvas points
        int rank = LayoutInfo::AnyRank;
    };
    struct Edge {
        long uid = 0;
        std::size_t tail = 0;  // indexes into nodes
        std::size_t head = 0;
        std::optional<double> length;  // inches
    };
    // An expanded subgraph group: its members are laid out together inside
    // a box of its own (a Graphviz cluster), nested in its parent's.
    struct Cluster {
        long uid = 0;
        int parent = -1;                // index of the enclosing cluster, or -1
        std::vector<std::size_t> nodes;  // its own members (not those of nested clusters)
        double margin = 10;             // canvas points around the members
    };
    // A line from a graphic back to itself: the engine does not route it;
    // the layout gives it a loop beside the graphic's new place.
    struct Loop {
        long uid = 0;       // the line
        long nodeUid = 0;   // the graphic at both of its ends
    };
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    std::vector<Loop> loops;
    std::vector<Cluster> clusters;  // parents before their children
    LayoutInfo settings;
};

struct LayoutResult {
    bool ok = false;
    std::string error;          // when not ok: what the engine said, or why nothing ran
    draw::Size size;            // of the laid-out box, canvas points
    std::vector<draw::Point> centers;  // per node, within the box, y down
    // Per edge: the points the engine routed it through (inside the box,
    // ends excluded); empty when it drew a straight line.
    std::vector<std::vector<draw::Point>> routes;
};

// The engines the layout offers, by name.
bool LayoutEngineIsKnown(const std::string& engine);

// Lays the graph out with Graphviz in this thread. One context per thread
// that calls it; safe to call from one worker thread at a time.
LayoutResult runGraphvizLayout(const LayoutGraph& graph);
