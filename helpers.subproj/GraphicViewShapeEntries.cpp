// More of a solid graphic's own context-menu entries: Center on Current
// Segment for a line label (the middle of the segment it lies in, on the
// line), and Linked Image for a graphic whose image is linked to a file:
// open the file, show it in the file manager, or embed the image in the
// document (undoable: undo links it again).

#include <memory>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDLinePositions.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Menu.h"
#include "kit/Workspace.h"

namespace canvascommands {

namespace {

// Finds the graphic a context-menu entry was made for: the entry carries a weak pointer, which is
// locked here. Null comes back when the sender is no menu item, when it carries something else,
// when the graphic is gone, or when it is no longer on this view's canvas. Each command below
// starts with this and must test for null.
std::shared_ptr<Graphic> carried(GraphicView& view, kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return nullptr;
    // The pointer form of any_cast gives null for a value of another type instead of throwing. The
    // type must match exactly, so an entry has to store a std::weak_ptr<Graphic>, not a shared
    // pointer or a pointer to a subclass.
    const auto* weak = std::any_cast<std::weak_ptr<Graphic>>(&item->representedObject());
    auto g = weak ? weak->lock() : nullptr;
    // A live graphic is not enough: another owner may still hold one that has left the canvas, and
    // a command must not change that.
    if (!g || onCanvas(view, {g}).empty()) return nullptr;
    return g;
}

// The linked image a graphic shows, when it shows one.
std::shared_ptr<ImageReference> linkedImage(const Graphic& g) {
    auto fill = g.imageFill();
    const auto& ref = fill ? fill->imageReference() : nullptr;
    // An empty path is what marks an image as embedded, so the Embed command below only has to
    // clear the path for this to give null.
    return ref && !ref->linkedPath().empty() ? ref : nullptr;
}

void addLinkedImageEntries(GraphicView& view, Graphic& graphic, kit::Menu& menu, draw::Point) {
    if (!linkedImage(graphic)) return;
    auto g = graphic.shared_from_this();
    auto sub = std::make_shared<kit::Menu>("");
    // Each pair is a title and a selector. The selectors must be spelled as in
    // installShapeContextEntries, which registers the commands under the same strings.
    const char* entries[][2] = {{"Open", "contextAliasOpen:"},
                                {"Show in File Manager", "contextAliasReveal:"},
                                {"Embed in Document", "contextAliasEmbed:"}};
    for (const auto& e : entries) {
        kit::MenuItem* item = sub->addItem(fnd::localizedString(e[0]), kit::Selector(e[1]));
        item->setTarget(&view);
        // A weak pointer keeps the menu from owning the graphic; carried turns it back into a
        // strong one when the entry is chosen.
        item->setRepresentedObject(std::weak_ptr<Graphic>(g));
    }
    menu.addItem(fnd::localizedString("Linked Image"), kit::Selector())->setSubmenu(sub);
}

}  // namespace

// Stores the graphic the same way as the linked image entries, since the command also reads it
// through carried.
void addCenterOnSegmentEntry(GraphicView& view, Graphic& graphic, kit::Menu& positionMenu) {
    kit::MenuItem* item =
        positionMenu.addItem(fnd::localizedString("Center on Current Segment"), kit::Selector("contextLabelCenterSegment:"));
    item->setTarget(&view);
    item->setRepresentedObject(std::weak_ptr<Graphic>(graphic.shared_from_this()));
}

void installShapeContextEntries() {
    registerGraphicContextEntries([](const Graphic& g) { return linkedImage(g) != nullptr; }, addLinkedImageEntries);
    GraphicView::registerCommand("contextLabelCenterSegment:", [](GraphicView& v, kit::Object* sender) {
        auto g = carried(v, sender);
        if (!g || g->isLocked() || !g->labelConnection()) return;
        auto* line = dynamic_cast<LineGraphic*>(g->labelConnectionLine());
        if (!line) return;
        asOneStep(v, "Label Position", [&] {
            const auto& c = g->labelConnection();
            const double middle = linepositions::middleOfSegmentAt(line->bezierPath(), c->position());
            // A label already at the middle and on the line reports no change, before either
            // setter is given the undo manager.
            if (c->offset() == 0 && c->position() == middle) return false;
            c->setOffset(0, v.undoManager());
            c->setPosition(middle, v.undoManager());
            // Placing the label comes after both values are set, so that it follows the new
            // position and offset rather than the old ones.
            g->placeOnLabelConnection(v.undoManager());
            return true;
        });
    });
    GraphicView::registerCommand("contextAliasOpen:", [](GraphicView& v, kit::Object* sender) {
        auto g = carried(v, sender);
        if (auto ref = g ? linkedImage(*g) : nullptr) kit::Workspace::shared().openFile(ref->linkedPath());
    });
    GraphicView::registerCommand("contextAliasReveal:", [](GraphicView& v, kit::Object* sender) {
        auto g = carried(v, sender);
        if (auto ref = g ? linkedImage(*g) : nullptr) kit::Workspace::shared().activateFileViewerSelectingURLs({ref->linkedPath()});
    });
    // The image stays in the document; the link to its file goes.
    GraphicView::registerCommand("contextAliasEmbed:", [](GraphicView& v, kit::Object* sender) {
        auto g = carried(v, sender);
        // Embedding alters the document, so a locked graphic or a read-only view stops it; Open
        // and Show in File Manager change nothing and do not ask.
        auto ref = g && !g->isLocked() && !v.isReadOnly() ? linkedImage(*g) : nullptr;
        if (!ref) return;
        asOneStep(v, "Image Embed", [&] {
            fnd::UndoManager* undo = v.undoManager();
            // A copy taken before the path is cleared below; the undo step needs it to link the
            // image again.
            const std::string path = ref->linkedPath();
            g->willChange();
            if (undo) {
                // Weak pointers let the undo stack hold the step without keeping the image
                // reference or the graphic alive.
                std::weak_ptr<ImageReference> weak = ref;
                std::weak_ptr<Graphic> owner = g;
                // Undo links it again, redo embeds it again.
                struct Step {
                    // Sets the path to one value and registers itself with the two values swapped.
                    // For a file "a.png", undo runs with to = "a.png" and back = "", then
                    // registers the call with to = "" and back = "a.png", which is the redo. It is
                    // a named static function because a lambda could not call itself this way.
                    static void set(fnd::UndoManager* um, std::weak_ptr<ImageReference> r, std::weak_ptr<Graphic> o,
                                    std::string to, std::string back) {
                        auto ref = r.lock();
                        auto graphic = o.lock();
                        // Without the reference there is nothing to link, and no opposite step is
                        // registered. A missing graphic is tolerated: the path still changes, just
                        // without notifying it.
                        if (!ref) return;
                        if (graphic) graphic->willChange();
                        ref->setLinkedPath(to);
                        ref->didChange();
                        if (graphic) graphic->didChange(GraphicChangeStyle);
                        um->registerUndo(ref.get(), [um, r, o, to, back] { set(um, r, o, back, to); });
                    }
                };
                undo->registerUndo(ref.get(), [undo, weak, owner, path] { Step::set(undo, weak, owner, path, ""); });
            }
            ref->setLinkedPath("");
            ref->didChange();
            g->didChange(GraphicChangeStyle);
            return true;
        });
    });
}

}  // namespace canvascommands
