#include "DravelShapes/GraphicCopier.h"

#include <type_traits>
#include <unordered_map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "foundation/RunLoop.h"

namespace {
// Past this many different lists of a kind, a new one is read back without
// being kept for the next copy (the search stays short).
constexpr std::size_t kMostKeptLists = 32;
}  // namespace

namespace {
// The copies the last copier on the main thread made, by the copy.
std::unordered_map<const Graphic*, GraphicCopier::MadeCopy>& madeCopies() {
    static auto* made = new std::unordered_map<const Graphic*, GraphicCopier::MadeCopy>;
    return *made;
}
}  // namespace

GraphicCopier::GraphicCopier() : GraphicCopier(false) {}
GraphicCopier::GraphicCopier(bool partsAsRead) : partsAsRead_(partsAsRead) {
    // Copies made elsewhere (a worker's, from graphics it built) are of no
    // canvas and are not noted.
    notesCopies_ = fnd::RunLoop::isMainThread();
    if (notesCopies_) madeCopies() = {};
}
GraphicCopier::~GraphicCopier() = default;

const GraphicCopier::MadeCopy* GraphicCopier::madeCopy(const Graphic& copy) {
    if (!fnd::RunLoop::isMainThread()) return nullptr;
    const auto& made = madeCopies();
    if (made.empty()) return nullptr;
    const auto it = made.find(&copy);
    return it != made.end() && it->second.copy.lock().get() == &copy ? &it->second : nullptr;
}

std::shared_ptr<void> GraphicCopier::takeMadeCopies() {
    if (!fnd::RunLoop::isMainThread()) return nullptr;
    using Made = std::unordered_map<const Graphic*, MadeCopy>;
    auto taken = std::make_shared<Made>(std::move(madeCopies()));
    madeCopies() = {};
    return taken;
}

void GraphicCopier::putMadeCopies(std::shared_ptr<void> made) {
    if (!fnd::RunLoop::isMainThread()) return;
    using Made = std::unordered_map<const Graphic*, MadeCopy>;
    if (auto* m = static_cast<Made*>(made.get())) madeCopies() = std::move(*m);
    else madeCopies() = {};
}

void GraphicCopier::noteCopy(const Graphic& original, const std::shared_ptr<Graphic>& copy) {
    if (!notesCopies_ || !copy) return;
    std::weak_ptr<const Graphic> from = original.weak_from_this();
    if (from.expired()) return;
    auto& made = madeCopies();
    if (made.empty() && expected_ > 0) made.reserve(expected_);
    made[copy.get()] = MadeCopy{copy, std::move(from), copy->drawingChangeCount(), original.drawingChangeCount()};
}

template <class T>
std::shared_ptr<const T> GraphicCopier::element(const std::shared_ptr<const T>& original, Kept& kept) {
    if (!original || partsAsRead_) return original;
    // An element that only its graphic holds is met once in a copy: it is
    // looked up by its list alone, and kept by address only when shared.
    const bool shared = original.use_count() > 1;
    if (shared && !kept.byElement.empty())
        if (auto it = kept.byElement.find(original.get()); it != kept.byElement.end())
            return std::static_pointer_cast<const T>(it->second);
    std::shared_ptr<const StyleElement> read;
    bool found = false;
    // An element holding exactly the values of one met before writes the
    // same list: neither list is made nor compared, and nothing is kept of
    // it (a next look-up of it finds the same by its values).
    constexpr bool tellsValues = requires(const T& a, const T& b) { a.holdsTheValuesOf(b); };
    if constexpr (tellsValues)
        for (const auto& k : kept.byList)
            if (static_cast<const T*>(k.from)->holdsTheValuesOf(*original))
                return std::static_pointer_cast<const T>(k.read);
    const fnd::Value* list = &original->keptPropertyList();
    for (const auto& k : kept.byList)
        if (*k.list == *list) {
            read = k.read;
            found = true;
            break;
        }
    bool hold = shared, byValues = false;
    if (!found) {
        read = T::fromPropertyList(*list);
        if (kept.byList.size() < kMostKeptLists) {
            kept.byList.push_back({list, original.get(), read});
            hold = true;
            byValues = tellsValues;
        }
    }
    if (hold) held_.push_back(original);
    // One kept by its values is found by them again.
    if (shared && !byValues) {
        // At the first element kept by address, room for one a graphic to
        // copy: the table reaches that count without re-linking its entries
        // on the way.
        if (kept.byElement.empty() && expected_ > 1) kept.byElement.reserve(expected_);
        kept.byElement.emplace(original.get(), read);
    }
    return std::static_pointer_cast<const T>(read);
}

std::shared_ptr<const FillStyleElement> GraphicCopier::fill(const std::shared_ptr<const FillStyleElement>& original) {
    return element(original, fills_);
}
std::shared_ptr<const StrokeStyleElement> GraphicCopier::stroke(const std::shared_ptr<const StrokeStyleElement>& original) {
    return element(original, strokes_);
}
std::shared_ptr<const ShadowStyleElement> GraphicCopier::shadow(const std::shared_ptr<const ShadowStyleElement>& original) {
    return element(original, shadows_);
}
std::shared_ptr<const FontStyleElement> GraphicCopier::font(const std::shared_ptr<const FontStyleElement>& original) {
    return element(original, fonts_);
}
std::shared_ptr<const TextPositionStyle> GraphicCopier::textPosition(const std::shared_ptr<const TextPositionStyle>& original) {
    return element(original, positions_);
}

std::shared_ptr<const Shape> GraphicCopier::shape(const std::shared_ptr<const Shape>& original) {
    if (!original) return Shape::rectangle();
    if (partsAsRead_) return original;
    if (auto it = shapes_.find(original.get()); it != shapes_.end()) return it->second;
    auto read = Shape::shapeFromPropertyList(original->propertyListRepresentation());
    if (!read) read = Shape::rectangle();
    held_.push_back(original);
    shapes_.emplace(original.get(), read);
    return read;
}

const GraphicCopier::ReadAttributes& GraphicCopier::attributes(const draw::TextAttributes& original) {
    for (const auto& kept : attributes_)
        if (kept.from == original) return kept;
    // A run's attributes are written and read on their own, whatever its
    // place: a one-character text with them alone comes back with them read.
    draw::AttributedString one("x");
    one.setAttributes(original, {0, 1});
    const draw::AttributedString back =
        TextArea::attributedStringFromPropertyList(TextArea::attributedStringPropertyList(one));
    ReadAttributes read{original, back.runs().empty() ? draw::TextAttributes{} : back.runs().front().attributes};
    read.alike = read.read == original;
    if (attributes_.size() >= kMostKeptLists) {
        lastRead_ = std::move(read);
        return lastRead_;
    }
    attributes_.push_back(std::move(read));
    return attributes_.back();
}

namespace {

// Whether the characters come back as they are through UTF-8 (no lone surrogate).
bool charactersReadBackAlike(const draw::AttributedString& text) {
    const std::size_t length = text.length();
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = text.characterAtIndex(i);
        if (c >= 0xD800 && c <= 0xDBFF) {
            const char16_t next = i + 1 < length ? text.characterAtIndex(i + 1) : char16_t(0);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool GraphicCopier::readsBackAsItIs(const draw::AttributedString& text) {
    // Setting each run's attributes in turn over the characters gives these
    // runs again when they follow each other from the start to the end, none
    // empty and no two neighbours alike, and each one's attributes come back
    // as they are.
    const auto& runs = text.runs();
    const std::size_t length = text.length();
    if (length == 0 || runs.empty()) return false;
    std::size_t at = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        if (run.range.location != at || run.range.length == 0) return false;
        if (i > 0 && runs[i - 1].attributes == run.attributes) return false;
        if (!attributes(run.attributes).alike) return false;
        at += run.range.length;
    }
    return at == length && charactersReadBackAlike(text);
}

draw::AttributedString GraphicCopier::text(const draw::AttributedString& original) {
    if (partsAsRead_ || readsBackAsItIs(original)) return original;
    // As the text is read back: its characters, then each run's attributes
    // set over the run's range in turn.
    draw::AttributedString out(original.string());
    const std::size_t length = out.length();
    for (const auto& run : original.runs()) {
        if (run.range.length == 0 || run.range.location >= length) continue;
        out.setAttributes(attributes(run.attributes).read, run.range);
    }
    return out;
}
