#pragma once
// TextAlignHelper: the horizontal alignment (0 left, 1 centre, 2 right,
// 3 justified) of the text of whole graphics, and the vertical placement
// (0 top, 1 middle, 2 bottom) of the text in solid graphics (groups through
// their members), each as one undo step named "Alignment".

#include <memory>
#include <vector>

class Graphic;
namespace fnd {
class UndoManager;
}

class TextAlignHelper {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;

    static std::unique_ptr<TextAlignHelper> textAlignHelper() { return std::make_unique<TextAlignHelper>(); }

    // Every editable text of the graphics; answers whether one changed.
    bool align(int alignment, const Graphics& graphics, fnd::UndoManager* undoManager);
    // The unlocked solid graphics, and the members of unlocked groups.
    bool place(int placement, const Graphics& graphics, fnd::UndoManager* undoManager);
    // Whether the graphics hold an editable text.
    static bool canAlignGraphics(const Graphics& graphics);
    // Whether an unlocked solid graphic is among them or in their unlocked groups.
    static bool canPlaceGraphics(const Graphics& graphics);
};
