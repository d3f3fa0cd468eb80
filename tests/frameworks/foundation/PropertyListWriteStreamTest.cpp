// Writing XML property lists in pieces: the text handed on as it is made,
// and arrays whose elements a producer makes while they are written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/PropertyList.h"

namespace {

// Canvases of graphics, large enough to be handed on in several pieces.
fnd::Value canvases(int count, int graphics) {
    fnd::Array list;
    for (int c = 0; c < count; ++c) {
        fnd::Array g;
        // The texts hold a non-ASCII letter and characters that XML must escape, so comparing the
        // pieces with the whole write also checks encoding and escaping.
        for (int i = 0; i < graphics; ++i)
            g.push_back(fnd::dict({{"Class", "Shape"}, {"ID", i}, {"Text", "Item é & <" + std::to_string(i) + ">"}}));
        list.push_back(fnd::dict({{"GraphicsList", fnd::Value(std::move(g))},
                                  {"Layers", fnd::array({fnd::dict({{"Name", "Layer 1"}})})},
                                  {"Title", "Canvas " + std::to_string(c)}}));
    }
    return fnd::dict({{"Sheets", fnd::Value(std::move(list))}, {"Version", 3}, {"Empty", fnd::Value(fnd::Array{})}});
}

// The same list with each "GraphicsList" emptied: the stand-ins a producer fills.
fnd::Value withoutGraphics(fnd::Value v) {
    // The array is taken out, edited and set back, since editing the local list alone would not
    // change v. The caller's own value has to keep its graphics: the producer test reads them from
    // there.
    fnd::Array sheets = v["Sheets"].arrayValue();
    for (auto& s : sheets) s.set("GraphicsList", fnd::Value(fnd::Array{}));
    v.set("Sheets", fnd::Value(std::move(sheets)));
    return v;
}

// Joins the pieces into one string for comparison with the whole write. The sink accepts
// everything, so a failure here comes from the value or the producer.
fnd::Result<std::string> streamed(const fnd::Value& v, const fnd::XMLArrayProducer& producer = {},
                                  std::size_t* pieces = nullptr) {
    std::string out;
    std::size_t n = 0;
    fnd::Status st = fnd::writeXMLPropertyListStream(
        v,
        [&](std::string_view bytes) {
            // The view owns no bytes, so they are copied out before the sink returns.
            out.append(bytes);
            ++n;
            return true;
        },
        producer);
    // Stored before the status is looked at, so the caller gets the count even when the write
    // failed.
    if (pieces) *pieces = n;
    if (!st) return st.error();
    return out;
}

}  // namespace

TEST(PropertyListWriteStream, WritesTheBytesOfTheWholeWrite) {
    // The first value has 12000 graphics, so about 44 bytes each take it past the 524288 bytes (1
    // << 19) above which several pieces are expected. The others are small and cover an empty root
    // array, the scalar kinds and a root that is no container.
    const std::vector<fnd::Value> values = {
        canvases(3, 4000),
        fnd::Value(fnd::Array{}),
        fnd::dict({{"Data", fnd::Value::data("abcdefghij", 10)}, {"Date", fnd::Date{86400}}, {"Real", 0.5}, {"No", false}}),
        fnd::Value("a string alone"),
    };
    for (const auto& v : values) {
        auto whole = fnd::writeXMLPropertyList(v);
        ASSERT_TRUE(whole);
        std::size_t pieces = 0;
        auto parts = streamed(v, {}, &pieces);
        ASSERT_TRUE(parts);
        EXPECT_EQ(*parts, *whole);
        // Large lists go in more than one piece.
        if (whole->size() > (1u << 19)) {
            EXPECT_GT(pieces, 1u);
        }
    }
}

TEST(PropertyListWriteStream, ProducedArraysWriteWhatTheHeldArraysWrite) {
    fnd::Value full = canvases(3, 2500);
    // Canvas 1 has no graphics: "<array/>" as the whole write has it.
    {
        fnd::Array sheets = full["Sheets"].arrayValue();
        sheets[1].set("GraphicsList", fnd::Value(fnd::Array{}));
        full.set("Sheets", fnd::Value(std::move(sheets)));
    }
    fnd::Value held = withoutGraphics(full);
    // Records the order of the questions too. "/Empty" is expected before "/Sheets" although
    // canvases() names "Sheets" first, so the order in which the keys were given does not decide.
    std::vector<std::string> asked;
    fnd::XMLArrayProducer producer;
    // A graphics list lies three steps down: the key "Sheets", the canvas index, the key
    // "GraphicsList".
    producer.maxDepth = 3;
    producer.array = [&](const std::vector<fnd::PropertyListPathStep>& at,
                         const std::function<bool(const fnd::Value&)>& element) -> std::optional<bool> {
        std::string path;
        // A step without a key counts as an array index, so the steps "Sheets", 0, "GraphicsList"
        // become "/Sheets[0]/GraphicsList".
        for (const auto& s : at) path += s.key.empty() ? "[" + std::to_string(s.index) + "]" : "/" + std::string(s.key);
        asked.push_back(path);
        // The size is tested first because "/Empty" and "/Sheets" have a single step, where at[2]
        // would be out of range.
        if (at.size() != 3 || at[0].key != "Sheets" || at[2].key != "GraphicsList") return std::nullopt;
        // For canvas 1 this loop hands over nothing and the answer is still true: an array
        // produced with no elements.
        for (const auto& g : full["Sheets"].arrayValue()[at[1].index]["GraphicsList"].arrayValue())
            if (!element(g)) return false;
        return true;
    };
    auto whole = fnd::writeXMLPropertyList(full);
    auto parts = streamed(held, producer);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, *whole);
    // Asked about every array down to the depth, by its path, and no deeper.
    EXPECT_EQ(asked, (std::vector<std::string>{"/Empty", "/Sheets", "/Sheets[0]/GraphicsList", "/Sheets[0]/Layers",
                                               "/Sheets[1]/GraphicsList", "/Sheets[1]/Layers",
                                               "/Sheets[2]/GraphicsList", "/Sheets[2]/Layers"}));
}

TEST(PropertyListWriteStream, FailuresStopTheWrite) {
    fnd::Value v = canvases(2, 3000);
    struct Case {
        const char* name;
        bool sinkFails;
        bool producerFails;
        bool badElement;
        const char* message;  // part of the error's text
    };
    // Each case sets one flag, so the expected text ties the error to that one cause.
    const std::vector<Case> cases = {
        {"the sink refuses", true, false, false, "handed on"},
        {"the producer fails", false, true, false, "producer"},
        {"a produced element cannot be written", false, false, true, "GraphicsList"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::XMLArrayProducer producer;
        producer.maxDepth = 3;
        producer.array = [&](const std::vector<fnd::PropertyListPathStep>& at,
                             const std::function<bool(const fnd::Value&)>& element) -> std::optional<bool> {
            if (at.size() != 3 || at[2].key != "GraphicsList") return std::nullopt;
            // One good element goes first, so the later failures come when the array has already
            // been started.
            if (!element(fnd::dict({{"ID", 1}}))) return false;
            // An empty Value has no property list form. The message must name the array it was
            // produced for, not merely say that the producer gave up.
            if (c.badElement && !element(fnd::Value())) return false;
            return !c.producerFails;
        };
        std::size_t handed = 0;
        fnd::Status st = fnd::writeXMLPropertyListStream(
            v,
            [&](std::string_view) {
                // Counted before the answer, so the refused piece is included and a count of 1
                // means no further call came.
                ++handed;
                return !c.sinkFails;
            },
            producer);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().code, fnd::PropertyListWriteInvalidError);
        EXPECT_NE(st.error().message().find(c.message), std::string::npos) << st.error().message();
        // Nothing more is handed on after a refusal.
        if (c.sinkFails) {
            EXPECT_EQ(handed, 1u);
        }
    }
}
