// The graph the layout and DOT import benchmarks share: a random tree over
// the nodes (each node's parent an earlier one) with random extra edges up to
// the count, always the same for the same sizes.
#pragma once

#include <random>
#include <utility>
#include <vector>

namespace bench {

inline std::vector<std::pair<int, int>> randomGraphEdges(int nodes, int edges) {
    std::mt19937 random(20261227);
    std::vector<std::pair<int, int>> e;
    for (int i = 1; i < nodes; ++i) e.emplace_back(std::uniform_int_distribution<int>(0, i - 1)(random), i);
    while (static_cast<int>(e.size()) < edges) {
        int a = std::uniform_int_distribution<int>(0, nodes - 1)(random);
        int b = std::uniform_int_distribution<int>(0, nodes - 1)(random);
        if (a != b) e.emplace_back(a, b);
    }
    return e;
}

}  // namespace bench
