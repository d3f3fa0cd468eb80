// Colour quantization for palette images: exact palettes for images with few
// colours (most diagrams), median cut and octree for the others.

#include "draw/ImageEncodersQuantize.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace draw::detail {

// Reduces the opaque pixels of an image to a small palette and maps colours onto it. A caller
// tries exactPalette first and, when there are too many colours for it, picks medianCutPalette or
// octreePalette. Both of these gather pixels into a histogram that keeps full 8-bit sums per bin,
// so palette entries are means of real pixels and not bin centres. PaletteMapper then turns
// colours into indexes, first by exact lookup and then by a cached nearest search.
std::vector<Rgb> exactPalette(const QuantizeInput& in, int maxColors) {
    std::unordered_map<std::uint32_t, int> seen;
    std::vector<Rgb> palette;
    for (std::size_t i = 0; i < in.count; ++i) {
        if (!in.use[i]) continue;
        const std::uint8_t* p = in.rgb + i * 3;
        const std::uint32_t key = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        if (seen.emplace(key, 0).second) {
            // One colour past the limit ends the scan: with maxColors 2 the third distinct colour
            // returns an empty palette. Otherwise entries stand in order of first appearance.
            if (int(palette.size()) == maxColors) return {};
            palette.push_back({p[0], p[1], p[2]});
        }
    }
    return palette;
}

namespace {

struct Bin {
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
};

// A set of histogram bins that ends up as one palette entry. The count, range and widest fields
// are valid only after measure has run on the current bins.
struct Box {
    std::vector<int> bins;  // histogram keys
    std::uint64_t count = 0;
    int range[3] = {0, 0, 0};
    int widest = 0;
};

inline int channelOf(int key, int c) { return c == 0 ? (key >> 10) & 31 : c == 1 ? (key >> 5) & 31 : key & 31; }

// Expects at least one bin, as an empty box would get ranges of -31. On a tie the earlier channel
// stays the widest, red before green before blue.
void measure(Box& box, const std::vector<Bin>& hist) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    box.count = 0;
    for (int k : box.bins) {
        box.count += hist[k].count;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channelOf(k, c));
            hi[c] = std::max(hi[c], channelOf(k, c));
        }
    }
    box.widest = 0;
    for (int c = 0; c < 3; ++c) {
        box.range[c] = hi[c] - lo[c];
        if (box.range[c] > box.range[box.widest]) box.widest = c;
    }
}

Rgb meanOf(const std::vector<Bin>& hist, const std::vector<int>& keys) {
    std::uint64_t n = 0, r = 0, g = 0, b = 0;
    for (int k : keys) {
        n += hist[k].count;
        r += hist[k].r;
        g += hist[k].g;
        b += hist[k].b;
    }
    if (!n) return {0, 0, 0};
    // Adding n / 2 rounds to nearest: a sum of 301 over 2 pixels gives (301 + 1) / 2 = 151.
    return {std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n), std::uint8_t((b + n / 2) / n)};
}

}  // namespace

std::vector<Rgb> medianCutPalette(const QuantizeInput& in, int maxColors) {
    std::vector<Bin> hist(1 << 15);
    for (std::size_t i = 0; i < in.count; ++i) {
        if (!in.use[i]) continue;
        const std::uint8_t* p = in.rgb + i * 3;
        // Five bits per channel: (200, 100, 50) gives 25, 12 and 6, so the key is 25 * 1024 + 12 *
        // 32 + 6 = 25990.
        Bin& bin = hist[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)];
        ++bin.count;
        bin.r += p[0];
        bin.g += p[1];
        bin.b += p[2];
    }
    std::vector<Box> boxes(1);
    for (int k = 0; k < (1 << 15); ++k)
        if (hist[k].count) boxes[0].bins.push_back(k);
    if (boxes[0].bins.empty()) return {};
    measure(boxes[0], hist);

    while (int(boxes.size()) < maxColors) {
        // Split the box whose pixels spread most: count times widest range.
        int best = -1;
        double bestScore = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box& b = boxes[i];
            if (b.bins.size() < 2) continue;
            const double score = double(b.count) * double(b.range[b.widest] + 1);
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        // Every box is down to one bin, so the palette ends up with fewer than maxColors entries.
        if (best < 0) break;
        Box& box = boxes[best];
        const int c = box.widest;
        std::sort(box.bins.begin(), box.bins.end(), [c](int a, int b) { return channelOf(a, c) < channelOf(b, c); });
        // The cut falls where the running count reaches half, but leaves at least one bin on each
        // side. Counts 1, 1, 5 have half = 3: the sum is only 2 after two bins, and the loop stops
        // at cut 2, giving {1, 1} and {5}.
        std::uint64_t half = box.count / 2, acc = 0;
        std::size_t cut = 0;
        while (cut < box.bins.size() - 1) {
            acc += hist[box.bins[cut]].count;
            ++cut;
            if (acc >= half) break;
        }
        Box upper;
        upper.bins.assign(box.bins.begin() + std::ptrdiff_t(cut), box.bins.end());
        box.bins.resize(cut);
        measure(box, hist);
        measure(upper, hist);
        // This may move the boxes in memory, so the reference box must not be used afterwards.
        boxes.push_back(std::move(upper));
    }
    std::vector<Rgb> palette;
    for (const Box& b : boxes) palette.push_back(meanOf(hist, b.bins));
    return palette;
}

namespace {

struct OctreeNode {
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
    int children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool leaf = false;
};

// Colour tree that uses one bit of each channel per level. Leaves hold the sums, and add merges
// nodes bottom-up as soon as there are more than maxColors_ leaves. Nodes refer to each other by
// index because nodes_ reallocates as it grows.
class Octree {
public:
    explicit Octree(int maxColors) : maxColors_(maxColors) { nodes_.emplace_back(); }

    // Adds `count` pixels of mean colour (r, g, b) with the given colour sums.
    void add(int r, int g, int b, std::uint64_t count, std::uint64_t sr, std::uint64_t sg, std::uint64_t sb) {
        int node = 0;
        for (int level = 0; level < 8; ++level) {
            if (nodes_[node].leaf) break;
            const int shift = 7 - level;
            // Takes one bit per channel from the top down: at level 0 (255, 0, 128) has bits 1, 0,
            // 1 and goes to child 5.
            const int child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
            int next = nodes_[node].children[child];
            if (next < 0) {
                next = int(nodes_.size());
                nodes_.emplace_back();
                nodes_[node].children[child] = next;
                if (level == 7) {
                    nodes_[next].leaf = true;
                    ++leaves_;
                } else {
                    // Filed by the new node's depth, so lists 1 to 7 fill and list 0 stays empty;
                    // reduce handles the root separately.
                    reducible_[level + 1].push_back(next);
                }
            }
            node = next;
        }
        OctreeNode& n = nodes_[node];
        n.count += count;
        n.r += sr;
        n.g += sg;
        n.b += sb;
        while (leaves_ > maxColors_) reduce();
    }

    std::vector<Rgb> palette() const {
        std::vector<Rgb> out;
        for (const OctreeNode& n : nodes_)
            if (n.leaf && n.count)
                out.push_back({std::uint8_t((n.r + n.count / 2) / n.count), std::uint8_t((n.g + n.count / 2) / n.count),
                               std::uint8_t((n.b + n.count / 2) / n.count)});
        return out;
    }

private:
    // Merges the children of the deepest reducible node into it.
    void reduce() {
        // In the deepest non-empty list a node has only leaves as children, since an inner child
        // would sit in a deeper list. That is why collapse need not recurse.
        int level = 7;
        while (level > 0 && reducible_[level].empty()) --level;
        int node;
        if (level == 0) {
            node = 0;
        } else {
            node = reducible_[level].back();
            reducible_[level].pop_back();
        }
        OctreeNode& n = nodes_[node];
        if (n.leaf) return;
        int merged = 0;
        for (int& c : n.children) {
            if (c < 0) continue;
            collapse(c, n);
            ++merged;
            c = -1;
        }
        n.leaf = true;
        // Three merged children change the count by -2 and a single child by 0, so add may have to
        // call reduce again.
        leaves_ += 1 - merged;
    }
    // Adds a subtree (a leaf after deeper reductions) into `into`.
    void collapse(int index, OctreeNode& into) {
        OctreeNode& c = nodes_[index];
        into.count += c.count;
        into.r += c.r;
        into.g += c.g;
        into.b += c.b;
        // The node stays in nodes_ so that indexes remain valid; once cleared it is skipped by
        // palette.
        c.count = 0;
        c.leaf = false;
    }

    int maxColors_;
    int leaves_ = 0;
    std::vector<OctreeNode> nodes_;
    std::vector<int> reducible_[8];
};

}  // namespace

std::vector<Rgb> octreePalette(const QuantizeInput& in, int maxColors) {
    // Pixels are gathered into an 18-bit histogram first, which bounds the
    // tree's size whatever the image.
    std::vector<Bin> hist(1 << 18);
    for (std::size_t i = 0; i < in.count; ++i) {
        if (!in.use[i]) continue;
        const std::uint8_t* p = in.rgb + i * 3;
        Bin& bin = hist[((p[0] >> 2) << 12) | ((p[1] >> 2) << 6) | (p[2] >> 2)];
        ++bin.count;
        bin.r += p[0];
        bin.g += p[1];
        bin.b += p[2];
    }
    Octree tree(std::max(2, maxColors));
    // Bins are visited in key order, so the palette does not depend on where the pixels lie in the
    // image.
    for (const Bin& bin : hist) {
        if (!bin.count) continue;
        const std::uint64_t n = bin.count;
        tree.add(int((bin.r + n / 2) / n), int((bin.g + n / 2) / n), int((bin.b + n / 2) / n), n, bin.r, bin.g, bin.b);
    }
    return tree.palette();
}

PaletteMapper::PaletteMapper(const std::vector<Rgb>& palette) : palette_(palette), cache_(1 << 18, -1) {
    for (int i = 0; i < int(palette.size()); ++i) {
        const Rgb& c = palette[i];
        exact_.emplace_back((std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2], i);
    }
    // Sorted by colour and then index, so that map can search it by bisection and a duplicate
    // colour resolves to its lowest index.
    std::sort(exact_.begin(), exact_.end());
}

int PaletteMapper::nearest(int r, int g, int b) const {
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < int(palette_.size()); ++i) {
        const long dr = r - palette_[i][0], dg = g - palette_[i][1], db = b - palette_[i][2];
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int PaletteMapper::map(int r, int g, int b) {
    const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
    // Indexes start at 0, so (key, -1) sorts before every entry with this colour.
    auto it = std::lower_bound(exact_.begin(), exact_.end(), std::make_pair(key, -1));
    if (it != exact_.end() && it->first == key) return it->second;
    const int k = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
    // Searches from inside the 4-wide cell and not from the colour itself: red 200 to 203 all
    // become 202. The cached answer is then the same for the whole cell, whichever colour came
    // first.
    if (cache_[k] < 0) cache_[k] = std::int16_t(nearest((r & ~3) | 2, (g & ~3) | 2, (b & ~3) | 2));
    return cache_[k];
}

}  // namespace draw::detail
