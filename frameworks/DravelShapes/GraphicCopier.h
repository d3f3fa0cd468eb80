#pragma once
// GraphicCopier: what a direct copy of many graphics looks up once. A copy
// made without the property list must hold what reading the original's
// written list back would hold; each part it cannot take over as it stands
// (a style element, a shape, a text run's attributes) is written and read
// back once for all the copies that use an equal one, and those copies
// share the element read.
//
// One copier serves one copy (the fonts installed do not change under it);
// it is not shared between threads.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "draw/AttributedString.h"
#include "foundation/Value.h"

class FillStyleElement;
class Graphic;
class FontStyleElement;
class ShadowStyleElement;
class Shape;
class StrokeStyleElement;
class StyleElement;
class TextPositionStyle;

class GraphicCopier {
public:
    GraphicCopier();
    // With partsAsRead: the originals' parts are already what reading their
    // lists gives (graphics read from their lists whose parts have not
    // changed since, on this thread), and are taken over as they stand.
    explicit GraphicCopier(bool partsAsRead);
    ~GraphicCopier();
    GraphicCopier(const GraphicCopier&) = delete;
    GraphicCopier& operator=(const GraphicCopier&) = delete;

    // The element reading the original's written list gives (null stays null).
    std::shared_ptr<const FillStyleElement> fill(const std::shared_ptr<const FillStyleElement>& original);
    std::shared_ptr<const StrokeStyleElement> stroke(const std::shared_ptr<const StrokeStyleElement>& original);
    std::shared_ptr<const ShadowStyleElement> shadow(const std::shared_ptr<const ShadowStyleElement>& original);
    std::shared_ptr<const FontStyleElement> font(const std::shared_ptr<const FontStyleElement>& original);
    std::shared_ptr<const TextPositionStyle> textPosition(const std::shared_ptr<const TextPositionStyle>& original);
    // The shape reading the original's written shape gives (never null).
    std::shared_ptr<const Shape> shape(const std::shared_ptr<const Shape>& original);
    // The text reading the original's written text gives.
    draw::AttributedString text(const draw::AttributedString& original);

    // Copies made after this are laid out together in blocks of storage
    // (fewer, larger allocations for a copy of many graphics); a block is
    // let go when the last graphic made in it is.
    void makeCopiesInBlocks() { inBlocks_ = true; }
    // About how many graphics the copier will copy (its look-ups make room
    // for as many elements at their first).
    void expectCopies(std::size_t count) { expected_ = count; }
    // A new graphic of the class, in the copier's block when asked for.
    template <class T>
    std::shared_ptr<T> make();

    // A shape or line copied directly by the last copier made on the main
    // thread, as it and its original were when it was made: the copy then
    // held what reading the original's list gives. A reader of the copy's
    // list that finds both drawing change counts still standing (the copy
    // only moved since) may take the original's list for it. A new copier
    // on the main thread forgets the copies of the one before.
    struct MadeCopy {
        std::weak_ptr<const Graphic> copy, original;
        unsigned long copyCount = 0, originalCount = 0;
    };
    // Main thread: the record of that copy, or null.
    static const MadeCopy* madeCopy(const Graphic& copy);
    // Notes a finished copy of original (on the main thread only).
    void noteCopy(const Graphic& original, const std::shared_ptr<Graphic>& copy);
    // Main thread: the records of the last copier taken out (none left), and
    // put back in place of those held then: copies made ahead are noted as
    // a copier made when they are taken would note them.
    static std::shared_ptr<void> takeMadeCopies();
    static void putMadeCopies(std::shared_ptr<void> made);

private:
    // Elements read back, by the original element and by the list written.
    struct Kept {
        std::unordered_map<const StyleElement*, std::shared_ptr<const StyleElement>> byElement;
        // The lists are the held originals' own kept lists.
        struct ByList {
            const fnd::Value* list;
            const StyleElement* from;  // the held original whose list it is
            std::shared_ptr<const StyleElement> read;
        };
        std::vector<ByList> byList;
    };
    template <class T>
    std::shared_ptr<const T> element(const std::shared_ptr<const T>& original, Kept& kept);
    // A run's attributes as read back, and whether they come back as they are.
    struct ReadAttributes {
        draw::TextAttributes from, read;
        bool alike = false;
    };
    const ReadAttributes& attributes(const draw::TextAttributes& original);
    bool readsBackAsItIs(const draw::AttributedString& text);

    Kept fills_, strokes_, shadows_, fonts_, positions_;
    std::unordered_map<const Shape*, std::shared_ptr<const Shape>> shapes_;
    std::vector<ReadAttributes> attributes_;
    ReadAttributes lastRead_;  // read back when no more are kept
    bool partsAsRead_ = false;
    bool notesCopies_ = false;
    bool inBlocks_ = false;
    std::size_t expected_ = 0;
    std::shared_ptr<void> block_;  // the block copies are made in now
    // The originals kept by address or by their lists are held, so their
    // addresses and lists stay theirs.
    std::vector<std::shared_ptr<const void>> held_;
};
