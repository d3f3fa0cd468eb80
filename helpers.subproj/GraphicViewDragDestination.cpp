// The canvas view as a drag destination: which operation it offers for what
// is dragged over it and where, which graphic a colour, file or link would
// go to, and the drops themselves with their undo names: native graphics
// ("Dropped Graphic"), colours ("Set Fill Color", "Set Stroke Color", "Set Text Color"), image files and images
// ("Dropped Image", "Dropped Images"), other files and URLs ("Dropped
// Link"), and text or other content ("Dropped Text"). Images another
// program promises (a browser's, an archive's) are asked for at the drop,
// written into a private folder and placed when they arrive ("Dropped Image").

#include "helpers.subproj/GraphicViewPasteboard.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <filesystem>

#include "DravelShapes/AsynchronousGraphicsAccumulator.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/FileTypes.h"
#include "foundation/Files.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/DragAndDrop.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/FilePromise.h"
#include "kit/Window.h"
#include "kit/Pasteboard.h"

namespace {

namespace gvp = GraphicViewPasteboard;

// Holds an override rather than a plain value: a set 0 means that no keys are held, while an empty
// optional hands the question back to the current event.
std::optional<unsigned>& modifiersForTesting() {
    static std::optional<unsigned> m;
    return m;
}

unsigned currentModifiers() {
    if (modifiersForTesting()) return *modifiersForTesting();
    const kit::Event* e = kit::Application::shared().currentEvent();
    return e ? e->modifiers() : 0;
}

// The desktop's link gesture.
bool linkGesture() {
    const unsigned m = currentModifiers();
    return (m & kit::EventModifierFlags::Control) && (m & kit::EventModifierFlags::Shift);
}

std::string undoString(const char* key) { return fnd::localizedString(key, "UndoStrings"); }

// Compares exactly, so the extension must come in lower case and without its dot, as the callers
// here get it from lowercaseExtension. SVG is not in the list because its files become graphics
// instead of an image, and the callers test for it first.
bool isImageExtension(const std::string& ext) {
    for (const char* e : {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "pdf", "webp"})
        if (ext == e) return true;
    return false;
}

const std::vector<std::string>& imageTypes() {
    static const std::vector<std::string> types = {kit::PasteboardTypePDF, kit::PasteboardTypePNG,
                                                   kit::PasteboardTypeTIFF, kit::PasteboardTypeJPEG,
                                                   kit::PasteboardTypeGIF, kit::PasteboardTypeBMP};
    return types;
}

// Promised files are received here, away from the main thread.
fnd::OperationQueue& droppedFileOperationQueue() {
    // Made on first use and never deleted, so no destructor runs at exit while a promised file may
    // still be on its way.
    static fnd::OperationQueue* queue = new fnd::OperationQueue("Dropped files");
    return *queue;
}

// The declared types are asked first, and the extension of the file name only when none of them is
// an image. PDF is named separately because its type does not conform to the general image type.
bool promisesImage(const kit::FilePromiseReceiver& receiver) {
    for (const std::string& type : receiver.fileTypes())
        if (fnd::typeConformsTo(type, "public.image") || type == "com.adobe.pdf") return true;
    return isImageExtension(gvp::lowercaseExtension(receiver.fileName()));
}

// The promised images of a drag's pasteboard.
std::vector<kit::FilePromiseReceiver> promisedImages(kit::Pasteboard& pb) {
    std::vector<kit::FilePromiseReceiver> out;
    for (auto& r : kit::filePromiseReceivers(pb))
        if (promisesImage(r)) out.push_back(r);
    return out;
}

// The canvas view that took a drop, held until its promised files arrive.
struct DropView {
    GraphicView* view = nullptr;
    std::weak_ptr<const bool> alive;
    // The view while it lives and still shows the canvas, else null.
    GraphicView* showing(const ZDModel* canvas) const {
        // The lifetime is tested before the pointer is used, since view may dangle once alive has
        // expired. A view that has since changed to another canvas also gives null, so that an
        // image arriving late does not land on a canvas it was not dropped on.
        return canvas && !alive.expired() && view->graphModel() == canvas ? view : nullptr;
    }
};

draw::Point dropPoint(GraphicView& view, kit::DraggingInfo& info) {
    return view.convertPointFromView(info.draggingLocation(), nullptr);
}

// Keeps no fields of its own: what belongs to one drag lives in the view's drop feedback, so one
// handler can serve every canvas. Entering begins the feedback, moving updates it, and it is ended
// by leaving or at the end of the drop. The drop itself runs in two steps, performDragOperation
// for promised images and concludeDragOperation for everything else.
class CanvasDropHandler : public GraphicViewDragging::DropHandler {
public:
    kit::DragOperation draggingEntered(GraphicView& view, kit::DraggingInfo& info) override {
        if (view.isReadOnly() || !view.graphModel()) return kit::DragOperationNone;
        gvp::beginDropFeedback(view, *info.draggingPasteboard());
        return draggingUpdated(view, info);
    }

    kit::DragOperation draggingUpdated(GraphicView& view, kit::DraggingInfo& info) override {
        if (view.isReadOnly() || !view.graphModel()) return kit::DragOperationNone;
        kit::Pasteboard& pb = *info.draggingPasteboard();
        const draw::Point p = dropPoint(view, info);
        // Brought up to date before the two calls below, which read the view's drop state: whether
        // graphics are ready to land, and the kind of content remembered for this drag.
        gvp::updateDropFeedback(view, pb, p, currentModifiers(), kit::draggedImageFrame(info));
        // Over the canvas the view's own picture shows where the graphics land.
        if (view.isPreparedToDropGraphics()) kit::setDraggedImageHidden(info, true);
        return operationFor(view, pb, p);
    }

    void draggingExited(GraphicView& view, kit::DraggingInfo* info) override {
        // Undoes the hiding done while the pointer was over the canvas; without it the dragged
        // picture would stay invisible outside the view.
        if (info) kit::setDraggedImageHidden(*info, false);
        gvp::endDropFeedback(view);
    }

    bool performDragOperation(GraphicView& view, kit::DraggingInfo& info) override {
        const auto promised = promisedImages(*info.draggingPasteboard());
        // Without promises there is nothing to fetch, and true lets the drop go on to
        // concludeDragOperation, where the content is read.
        if (promised.empty() || !view.graphModel()) return true;
        // A folder of our own (only we may write or read in it), removed once every file was read.
        std::string folder = (std::filesystem::temp_directory_path() / "ZorvDravel dropped files XXXXXX").string();
        // mkdtemp replaces the six X at the end of the name in place, so it needs the string's own
        // writable buffer, and folder holds the real name afterwards. The directory is created
        // with access for the current user only.
        if (!::mkdtemp(folder.data())) {
            fnd::logf("Error creating temp directory %s", std::strerror(errno));
            return false;
        }
        // The view hands out a plain pointer, so the owning pointer is looked up in the portfolio.
        // It is kept weak, as is the target, so that a promise that takes long does not keep a
        // closed canvas or a deleted graphic alive.
        std::weak_ptr<ZDModel> canvas;
        if (ZDPortfolio* portfolio = view.graphModel()->portfolio())
            for (const auto& m : portfolio->models())
                if (m.get() == view.graphModel()) canvas = m;
        // The images land on the target and at the place of the drop.
        const std::weak_ptr<Graphic> target = view.dropTargetGraphic();
        // Worked out now, because the drag information belongs to this drop and the files arrive
        // after it.
        const draw::Point p = dropPoint(view, info);
        const DropView dropView{&view, view.lifetime()};
        // Shared by all callbacks and atomic because they run on the queue, away from the main
        // thread. With three promises it goes 3, 2, 1, 0, and the callback that reaches 0 removes
        // the folder.
        auto remaining = std::make_shared<std::atomic<std::size_t>>(promised.size());
        for (const auto& receiver : promised)
            receiver.receivePromisedFilesAtDestination(
                folder, droppedFileOperationQueue(),
                [folder, canvas, target, p, remaining, dropView](const std::string& path, const fnd::Error* error) {
                    if (error) {
                        fnd::logf("Error receiving promised file drag %s", error->localizedDescription.c_str());
                    } else if (auto image = draw::Image::fromFile(path); image && *image) {
                        // Placing changes the canvas, the selection and the undo stack, so it is
                        // handed to the main thread. Only the reading of the file stays on the
                        // queue.
                        fnd::RunLoop::main().postToMain(
                            [dropView, canvas, target, p, picture = *image] {
                                placePromisedImage(dropView, canvas, target, p, picture);
                            });
                    } else {
                        fnd::logf("Error receiving promised file drag %s is not an image", path.c_str());
                    }
                    // Counted down after the file was read and also when receiving or reading
                    // failed. Otherwise one failed promise would leave the folder behind, and
                    // counting earlier could remove it while another file is still being read.
                    if (--*remaining == 0) {
                        std::error_code ec;
                        // The form with an error code does not throw when the folder cannot be
                        // removed, so a failed removal passes silently.
                        std::filesystem::remove_all(folder, ec);
                    }
                });
        return true;
    }

    // A promised image that arrived: the target's image, or a new image graphic centred near the drop.
    static void placePromisedImage(const DropView& dropView, const std::weak_ptr<ZDModel>& canvas,
                                   const std::weak_ptr<Graphic>& target, draw::Point p, const draw::Image::Ptr& image) {
        // Everything is checked again here, as the canvas may have been closed, swapped in the
        // view or made read-only since the drop. In each of those cases the image is dropped
        // without a message.
        auto model = canvas.lock();
        GraphicView* view = dropView.showing(model.get());
        if (!view || view->isReadOnly()) return;
        ZDPortfolio* portfolio = model->portfolio();
        auto ref = portfolio ? portfolio->addImage(image, "", false) : ImageReference::referenceWithImage(image);
        if (!ref) return;
        fnd::UndoManager* um = view->undoManager();
        // The image arrives outside the drop, when no undo group may be open; then one is opened
        // here, so that the image and its name form one step. The returns above come before the
        // group opens, so the opening and the closing stay paired.
        const bool group = um && um->groupingLevel() == 0;
        if (group) um->beginUndoGrouping();
        auto on = target.lock();
        // The target takes the image only if it is still alive, is a solid graphic and still
        // belongs to the canvas of the drop. Otherwise a new image graphic is made at the place of
        // the drop.
        if (auto* solid = dynamic_cast<SolidGraphic*>(on.get()); solid && on->model() == model.get()) {
            solid->setImageReference(ref, um);
        } else {
            const double h = ref->originalSize().height;
            imageAt(*view, ref, {p.x - h / 2, p.y - h / 2});
        }
        name(*view, "Dropped Image");
        if (group) um->endUndoGrouping();
    }

    void concludeDragOperation(GraphicView& view, kit::DraggingInfo* info) override {
        // One promised image is enough to leave the whole drop to the promise path, even if the
        // pasteboard also offers text or an address. Going on here would place the same content a
        // second time.
        if (!info) return;
        // Promised images are placed as they arrive.
        if (!promisedImages(*info->draggingPasteboard()).empty()) {
            draggingExited(view, info);
            return;
        }
        // The drop's changes are reported once, at its end.
        ZDPortfolio* portfolio = view.graphModel() ? view.graphModel()->portfolio() : nullptr;
        // Switched on and off around conclude, which has many early returns. Keeping the pair out
        // here makes sure that reporting is switched back on after each of them.
        if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
        gvp::lastProblems().clear();
        conclude(view, *info);
        if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
        gvp::reportProblems(view);
        // Ends the feedback last, because conclude still takes the target graphic and the
        // highlight mode from the view.
        draggingExited(view, info);
        // The keyboard goes back to the canvas the drop landed on.
        if (ZDDocumentWindow* window = view.documentWindow()) {
            window->setLastKeyView(&view);
            window->resetLastKeyView();
        }
    }

    static kit::DragOperation operationFor(GraphicView& view, kit::Pasteboard& pb, draw::Point p) {
        // Asked at every step of a drag: the list is made once.
        static const std::vector<std::string> kinds{GraphicStyleType,          GraphicsPasteboardType,
                                                    kit::PasteboardTypeColor,    kit::PasteboardTypeFileURL,
                                                    kit::PasteboardTypeURLWithTitle, kit::PasteboardTypeURL};
        // What a drag carries is looked up once, when it enters.
        std::optional<std::string>& type = view.dragging().dropFeedback().operationType;
        // Empty only until the first lookup. A lookup that found none of the kinds is remembered
        // too, so the pasteboard is not searched again at each move. The order of the kinds
        // decides when several are present: a style goes before graphics, and a file before an
        // address.
        if (!type) type = pb.availableTypeFromArray(kinds);
        const std::string& t = *type;
        // Native graphics are taken anywhere; only the others ask what is under the pointer.
        if (t == GraphicsPasteboardType) return kit::DragOperationCopy;
        // Locked graphics count here: a colour over one is offered, and goes nowhere.
        const bool overGraphic =
            view.graphicUnderPoint(p, GraphicView::HitMasterCanvasLayers | GraphicView::HitLockedGraphics) != nullptr;
        // The two operations match what the drop does: over a graphic the address becomes its
        // link, while on the bare canvas a new text graphic carrying the link is made.
        if (t == kit::PasteboardTypeURL || t == kit::PasteboardTypeURLWithTitle)
            return overGraphic ? kit::DragOperationLink : kit::DragOperationCopy;
        if (t == kit::PasteboardTypeColor) return overGraphic ? kit::DragOperationCopy : kit::DragOperationNone;
        if (t == GraphicStyleType && overGraphic) return kit::DragOperationCopy;
        if (t == kit::PasteboardTypeFileURL) {
            auto urls = pb.URLsForType(kit::PasteboardTypeFileURL);
            if (!urls.empty()) {
                // The first file speaks for the whole drag. SVG is tested before the image
                // extensions, which do not include it. A file that is neither is only of use as a
                // link, so it needs a graphic under the pointer.
                const std::string ext = gvp::lowercaseExtension(fnd::pathOfFileURL(urls.front()));
                if (ext == "svg" || ext == "svgz") return kit::DragOperationCopy;
                if (isImageExtension(ext)) return linkGesture() ? kit::DragOperationLink : kit::DragOperationCopy;
                return overGraphic ? kit::DragOperationLink : kit::DragOperationNone;
            }
        }
        if (!pb.availableTypeFromArray(imageTypes()).empty()) return kit::DragOperationCopy;
        if (!pb.availableTypeFromArray({kit::PasteboardTypeString, kit::PasteboardTypeSVG}).empty())
            return kit::DragOperationCopy;
        // Promises come last, after image data and text that are already on the pasteboard.
        if (!promisedImages(pb).empty()) return kit::DragOperationCopy;
        return kit::DragOperationNone;
    }

private:
    static void setLinkOn(GraphicView& view, const std::shared_ptr<Graphic>& target, std::shared_ptr<const Link> link) {
        fnd::UndoManager* um = view.undoManager();
        ZDSelection* sel = view.selection();
        // A target that belongs to the selection stands for all of it, so each unlocked selected
        // graphic gets the link. A target outside the selection gets it alone, and the selection
        // is left as it was.
        if (sel && sel->graphicIsSelected(target.get())) {
            for (const auto& g : sel->orderedSelectedGraphics())
                if (!g->isLocked()) g->setLink(link, um);
        } else {
            target->setLink(link, um);
        }
    }

    static std::shared_ptr<Graphic> textAt(GraphicView& view, const std::string& text, draw::Point p) {
        auto g = gvp::textGraphic(view, text);
        if (!g) return nullptr;
        // Puts the origin of the bounds at the drop and keeps the size the text graphic came with.
        // No undo manager is passed, as the graphic is not on the canvas yet.
        g->setBounds({p, g->geometricBounds().size}, nullptr);
        view.addGraphic(g);
        if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(g);
        return g;
    }

    static void imageAt(GraphicView& view, const std::shared_ptr<ImageReference>& ref, draw::Point p) {
        auto g = gvp::newGraphicWithImageReference(ref);
        ZDModel* model = view.graphModel();
        // The grid point is rounded down to whole units, so 12.5 gives 12 and -0.5 gives -1. The
        // result is used as a distance, measured from where the new graphic was made.
        g->moveBy(std::floor(model->gridPoint(p).x), std::floor(model->gridPoint(p).y), nullptr);
        view.addGraphic(g);
        if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(g);
    }

    static void name(GraphicView& view, const char* undoName) {
        if (fnd::UndoManager* um = view.undoManager()) um->setActionName(undoString(undoName));
        view.setNeedsDisplay(true);
    }

    // Moves graphics so that their bounds are centred on p, snapped to the
    // grid (one graphic by its centre, several by their origin); with Shift
    // (constrainTo given) only along the dominant axis from that origin.
    static void centreOn(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics, draw::Point p,
                         fnd::UndoManager* um, std::optional<draw::Point> constrainTo = std::nullopt) {
        ZDModel* model = view.graphModel();
        const draw::Rect b = model->boundsForGraphics(graphics);
        // For bounds of 40 by 20 at (10, 10) and a drop at (100, 100), the origin wanted is (80,
        // 90). If the grid leaves that place alone, the move d is (70, 80). All graphics get the
        // same d, so their places relative to each other stay as they are.
        draw::Point origin = {std::floor(p.x - b.size.width / 2), std::floor(p.y - b.size.height / 2)};
        if (constrainTo) {
            const double dx = origin.x - constrainTo->x, dy = origin.y - constrainTo->y;
            if (std::fabs(dx) > std::fabs(dy)) origin.y = constrainTo->y;
            else origin.x = constrainTo->x;
        }
        if (graphics.size() == 1) {
            // A single graphic is snapped by its centre and the origin is then worked back from
            // it, so its edges may lie off the grid. Several graphics are snapped by the origin of
            // their common bounds.
            const draw::Point c = model->gridPoint({origin.x + b.size.width / 2, origin.y + b.size.height / 2});
            origin = {c.x - b.size.width / 2, c.y - b.size.height / 2};
        } else {
            origin = model->gridPoint(origin);
        }
        const draw::Point d{origin.x - b.origin.x, origin.y - b.origin.y};
        model->performMultiGraphicManipulationOnBaseGraphics(
            graphics, [d, um](Graphic& g) { g.moveBy(d.x, d.y, um); }, um);
    }

    static void conclude(GraphicView& view, kit::DraggingInfo& info) {
        ZDModel* model = view.graphModel();
        if (!model || view.isReadOnly()) return;
        kit::Pasteboard& pb = *info.draggingPasteboard();
        fnd::UndoManager* um = view.undoManager();
        ZDSelection* sel = view.selection();
        const draw::Point p = dropPoint(view, info);
        std::shared_ptr<Graphic> target = view.dropTargetGraphic();
        std::vector<std::string> order = {GraphicStyleType, GraphicsPasteboardType, kit::PasteboardTypeColor,
                                          kit::PasteboardTypeFileURL, kit::PasteboardTypePDF, kit::PasteboardTypePNG,
                                          kit::PasteboardTypeTIFF, kit::PasteboardTypeJPEG, kit::PasteboardTypeGIF,
                                          kit::PasteboardTypeBMP, kit::PasteboardTypeURLWithTitle,
                                          kit::PasteboardTypeURL};
        // The first listed type that is present decides the branch. The image types stand before
        // the addresses, so a picture that also carries its address is placed as an image and not
        // as a link. Plain text is not listed and reaches the paste reader at the end.
        const std::string t = pb.availableTypeFromArray(order);
        gvp::lastProblems().clear();

        if (t == kit::PasteboardTypeURLWithTitle || t == kit::PasteboardTypeURL) {
            std::string url, title;
            if (t == kit::PasteboardTypeURLWithTitle) {
                const std::string text = pb.stringForType(t).value_or("");
                // The text is the address, a carriage return and then the title. Without a return,
                // find gives npos, so substr takes the whole text as the address and the title
                // repeats it.
                const auto cr = text.find('\r');
                url = text.substr(0, cr);
                title = cr == std::string::npos ? url : text.substr(cr + 1);
            } else {
                auto urls = pb.URLsForType(t);
                if (urls.empty()) return;
                url = urls.front();
                title = url;
                // The path of a web address, as the text shown.
                const auto scheme = url.find("://");
                if (scheme != std::string::npos) {
                    const auto slash = url.find('/', scheme + 3);
                    title = slash == std::string::npos ? url.substr(scheme + 3) : url.substr(slash);
                    if (title.empty() || title == "/") title = url;
                }
            }
            if (url.empty()) return;
            auto link = Link::linkWithURLString(url);
            // A new text graphic gets its link without an undo manager, since it came in with this
            // very drop. Links on existing graphics are recorded by setLinkOn.
            if (target) setLinkOn(view, target, link);
            else if (auto g = textAt(view, title, p)) g->setLink(link, nullptr);
            name(view, "Dropped Link");
            return;
        }
        if (t == GraphicStyleType) {
            if (!target) return;
            fnd::Value plist;
            if (auto data = pb.dataForType(GraphicStyleType))
                if (auto read = fnd::readPropertyList(*data)) plist = *read;
            // The value stays at its default when the data is missing or cannot be read, so this
            // one test covers those cases as well as a list of the wrong shape. The message is
            // shown by concludeDragOperation.
            if (!plist.isDictionary()) {
                fnd::logLine("Style drag error: the dragged style is not a property list");
                gvp::lastProblems().push_back("The dragged style could not be read.");
                return;
            }
            const StyleDictionary style = styleDictionaryFromPropertyList(plist);
            auto apply = [&style, um](Graphic& g) {
                if (!g.isLocked()) g.applyStyle(style, um);
            };
            // Three cases: a target in the selection passes the style to all selected graphics, a
            // table style on a cell goes to the table around it, and otherwise only the target is
            // styled. Selection is tested first, so a selected cell does not pass the style up to
            // its table.
            if (sel && sel->graphicIsSelected(target.get())) {
                for (const auto& g : sel->orderedSelectedGraphics()) apply(*g);
            } else if (plist.find(TableStyleKey) && !dynamic_cast<TableGroup*>(target.get()) &&
                       dynamic_cast<TableGroup*>(target->group())) {
                // A table's style dropped on one cell styles the whole table.
                apply(*target->group());
            } else {
                apply(*target);
            }
            name(view, "Set Style");
            return;
        }
        if (t == GraphicsPasteboardType) {
            dropGraphics(view, info, p);
            return;
        }
        if (t == kit::PasteboardTypeColor) {
            auto rgba = pb.colorComponents();
            if (!target || !rgba) return;
            // Opacity only comes along while the colour panel offers it.
            const bool alpha = kit::ColorPanel::sharedColorPanelExists() && kit::ColorPanel::shared().showsAlpha();
            const draw::Color color =
                draw::Color::calibratedRGB((*rgba)[0], (*rgba)[1], (*rgba)[2], alpha ? (*rgba)[3] : 1.0);
            const std::uint64_t mode = view.targetHighlightMode();
            // The highlighted part of the target decides what is coloured, for the other selected
            // graphics too. Stroke and fill are also switched on, as a colour given to a fill that
            // is not drawn would not show. A graphic without that part is left unchanged.
            auto paint = [&color, mode, um](Graphic& g) {
                if (mode == Graphic::HighlightText) {
                    if (auto* solid = dynamic_cast<SolidGraphic*>(&g); solid && solid->textArea())
                        solid->textArea()->setTextColor(color, um);
                } else if (mode == Graphic::HighlightStroke) {
                    if (auto stroke = g.strokeStyle())
                        g.setStrokeStyle(stroke->styleWithDraws(true)->styleWithColor(color), um);
                } else if (auto fill = g.fillStyle()) {
                    g.setFillStyle(fill->styleWithDraws(true)->styleWithColor(color), um);
                }
            };
            // The target is left out of the loop and painted once after it.
            if (sel && sel->graphicIsSelected(target.get()))
                for (const auto& g : sel->orderedSelectedGraphics())
                    if (!g->isLocked() && g != target) paint(*g);
            paint(*target);
            name(view, mode == Graphic::HighlightText     ? "Set Text Color"
                       : mode == Graphic::HighlightStroke ? "Set Stroke Color"
                                                          : "Set Fill Color");
            return;
        }
        if (t == kit::PasteboardTypeFileURL) {
            dropFiles(view, pb, p, target);
            return;
        }
        // An image, else anything the paste reader makes graphics of.
        if (auto ref = gvp::imageReferenceFromPasteboard(view, pb)) {
            if (auto* solid = dynamic_cast<SolidGraphic*>(target.get())) {
                solid->setImageReference(ref, um);
            } else {
                const double h = ref->originalSize().height;
                imageAt(view, ref, {p.x - h / 2, p.y - h / 2});
            }
            name(view, "Dropped Image");
            return;
        }
        auto graphics = gvp::graphicsFromPasteboard(view, pb, true, false, &gvp::lastProblems());
        // Problems noted by the reader stay in lastProblems and are reported after this returns.
        if (graphics.empty()) return;
        // The change of selection is begun before the graphics are added and ended after they are
        // selected. No return may be put in between, or the begin would stay without its end.
        if (sel) {
            sel->beginSelectionChange();
            sel->clearSelection();
        }
        view.addGraphics(graphics);
        centreOn(view, graphics, p, um);
        if (sel) {
            sel->selectGraphics(graphics);
            sel->endSelectionChange();
        }
        name(view, "Dropped Text");
    }

    // Lines from each graphic selected before the drop to each new shape
    // (from the new shape with Shift); with Option from the graphics that
    // point into the ones selected before.
    static void connect(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& added,
                        const std::vector<std::shared_ptr<Graphic>>& before, unsigned modifiers) {
        fnd::UndoManager* um = view.undoManager();
        const bool option = modifiers & kit::EventModifierFlags::Option;
        const bool shift = modifiers & kit::EventModifierFlags::Shift;
        // Each parent is listed once. With lines from A to B and from A to C, and both B and C
        // selected, a new shape gets one line from A and not two.
        std::vector<Graphic*> tails;
        if (option)
            for (const auto& o : before) {
                if (!o->isMagneticGraphic()) continue;
                for (Graphic* l : o->connectedLinelikeGraphics())
                    if (auto* line = dynamic_cast<LineGraphic*>(l); line && line->headGraphic() == o.get())
                        if (Graphic* t = line->tailGraphic();
                            t && t->isMagneticGraphic() && std::find(tails.begin(), tails.end(), t) == tails.end())
                            tails.push_back(t);
            }
        for (const auto& n : added) {
            if (!n->isMagneticGraphic()) continue;
            if (option) {
                for (Graphic* t : tails) addNewLineFromTail(t, n.get(), nullptr, um);
                continue;
            }
            // Every earlier graphic is paired with every new one: two selected before and three
            // dropped give six lines. Graphics that are not magnetic take no part, and a graphic
            // is not joined to itself.
            for (const auto& o : before) {
                if (!o->isMagneticGraphic() || o == n) continue;
                if (shift) addNewLineFromTail(n.get(), o.get(), nullptr, um);
                else addNewLineFromTail(o.get(), n.get(), nullptr, um);
            }
        }
    }

    static void dropGraphics(GraphicView& view, kit::DraggingInfo& info, draw::Point p) {
        ZDModel* model = view.graphModel();
        ZDSelection* sel = view.selection();
        kit::View* source = info.draggingSource();
        const unsigned modifiers = currentModifiers();
        std::vector<std::shared_ptr<Graphic>> graphics;
        // With Command the new graphics are connected to the selection of before.
        std::vector<std::shared_ptr<Graphic>> before;
        // Read before the new graphics replace the selection below; afterwards the former one
        // would be lost.
        if ((modifiers & kit::EventModifierFlags::Command) && sel) before = sel->orderedSelectedGraphics();
        if (source == &view && !view.dragging().draggingGraphics().empty()) {
            // Out of this view and back: copies of what was dragged (the
            // pressed graphic alone when it was not selected) at the drop place.
            graphics = gvp::duplicateGraphicsInPlace(view, view.dragging().draggingGraphics());
        }
        if (graphics.empty()) {
            // Layers are kept only when the drag does not come from a canvas view, which includes
            // a drag with no source view at all. The helper is told not to place the graphics,
            // because their position is set below from the drop.
            const bool preserveLayers = !dynamic_cast<GraphicView*>(source);
            auto helper = PasteboardHelper::pasteboardHelper();
            helper->setPlacesGraphics(false);
            helper->unloadFromPasteboard(*info.draggingPasteboard(), model, false, preserveLayers);
            gvp::lastProblems() = helper->loadProblems();
            graphics = helper->graphics();
            for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
                ZDLayer* layer = (*it)->layer();
                if (layer) continue;  // already on its own visible, unlocked layer
                view.addGraphic(*it);
            }
        }
        if (!graphics.empty()) {
            // Where the feedback showed them (Shift, grid and guides included).
            gvp::adjustPositionsForGraphics(view, graphics, p, modifiers, kit::draggedImageFrame(info));
            if (sel) {
                sel->beginSelectionChange();
                sel->clearAndSelectGraphics(graphics);
                sel->endSelectionChange();
            }
            // A drag within this same view makes no lines, even with Command held.
            if (source != &view && !before.empty()) connect(view, graphics, before, modifiers);
        }
        view.directEditing().removeActiveGuides();
        name(view, "Dropped Graphic");
    }

    static void dropFiles(GraphicView& view, kit::Pasteboard& pb, draw::Point p, const std::shared_ptr<Graphic>& target) {
        ZDModel* model = view.graphModel();
        fnd::UndoManager* um = view.undoManager();
        ZDSelection* sel = view.selection();
        ZDPortfolio* portfolio = model->portfolio();
        const auto urls = pb.URLsForType(kit::PasteboardTypeFileURL);
        // With the link gesture the images stand for their files (aliases).
        const bool alias = linkGesture();
        // Returns null for a file that is not a readable image, which the callers use as the test
        // for images; the extension is not asked. Without a portfolio the reference holds only the
        // image, so the path and the alias choice have no effect.
        auto imageReference = [&](const std::string& path) -> std::shared_ptr<ImageReference> {
            auto image = draw::Image::fromFile(path);
            if (!image || !*image) return nullptr;
            if (portfolio) return portfolio->addImage(*image, path, alias);
            return ImageReference::referenceWithImage(*image);
        };
        // A graphic's former image leaves the document when nothing shows it now.
        auto setImage = [&](SolidGraphic& solid, const std::shared_ptr<ImageReference>& ref) {
            // The former image is held before the new one is set, as the graphic no longer leads
            // to it afterwards. It can be found unused only after the change. When two selected
            // graphics share it, it stays after the first change and goes with the second.
            // Dropping the same image again removes nothing.
            std::shared_ptr<ImageReference> former = solid.imageFill() ? solid.imageFill()->imageReference() : nullptr;
            solid.setImageReference(ref, um);
            if (portfolio && former && former != ref) portfolio->removeImageReferenceIfUnused(former, um);
        };
        if (urls.size() == 1) {
            const std::string path = fnd::pathOfFileURL(urls.front());
            if (path.empty()) {
                gvp::lastProblems().push_back("\"" + urls.front() + "\" is not a local file.");
                return;
            }
            const std::string ext = gvp::lowercaseExtension(path);
            if (ext == "svg" || ext == "svgz") {
                auto graphics = gvp::svgGraphics(view, path);
                if (graphics.empty()) {
                    gvp::lastProblems().push_back("\"" + path + "\" holds no drawing that can be read.");
                    return;
                }
                view.addGraphics(graphics);
                centreOn(view, graphics, p, um);
                if (sel) sel->clearAndSelectGraphics(graphics);
                name(view, "Dropped Image");
                return;
            }
            // A null reference is no error yet: the file can still become a link on the target.
            if (auto ref = imageReference(path)) {
                auto* solid = dynamic_cast<SolidGraphic*>(target.get());
                if (solid && sel && sel->graphicIsSelected(target.get())) {
                    // A selection may mix kinds, so graphics that are not solid are passed over,
                    // as are locked ones.
                    for (const auto& g : sel->orderedSelectedGraphics())
                        if (auto* s = dynamic_cast<SolidGraphic*>(g.get()); s && !g->isLocked()) setImage(*s, ref);
                } else if (solid) {
                    setImage(*solid, ref);
                } else {
                    imageAt(view, ref, p);
                }
                name(view, "Dropped Image");
                return;
            }
            // Any other file: a link on the target.
            if (!target) {
                gvp::lastProblems().push_back("\"" + path + "\" is not an image.");
                return;
            }
            setLinkOn(view, target, Link::linkWithFileReference(ZDFileReference(path)));
            name(view, "Dropped Link");
            return;
        }
        // Several files: images cascade down and right by one grid spacing;
        // the drawings of SVG files are gathered and land centred on the drop.
        const double s = model->gridInfo().gridSpacing;
        draw::Point q = p;
        std::vector<std::shared_ptr<Graphic>> made;
        std::vector<std::shared_ptr<Graphic>> drawings;
        // It is told how many reports to expect, one for each file. The callback writes to a local
        // variable by reference, so it must run before this function returns.
        auto gathered = AsynchronousGraphicsAccumulator::accumulator(
            6.0, urls.size(), [&drawings](std::vector<std::shared_ptr<Graphic>> graphics) { drawings = std::move(graphics); });
        for (const std::string& url : urls) {
            const std::string path = fnd::pathOfFileURL(url);
            const std::string ext = gvp::lowercaseExtension(path);
            if (!path.empty() && (ext == "svg" || ext == "svgz")) {
                auto graphics = gvp::svgGraphics(view, path);
                if (graphics.empty()) gvp::lastProblems().push_back("\"" + path + "\" holds no drawing that can be read.");
                gathered->accumulateGraphics(graphics);
                continue;
            }
            // An empty report for a file that is no SVG drawing. Each pass through the loop has to
            // report once, or the expected count would not be reached.
            gathered->accumulateGraphics({});
            auto ref = path.empty() ? nullptr : imageReference(path);
            if (!ref) {
                gvp::lastProblems().push_back("\"" + url + "\" is not an image.");
                continue;
            }
            auto g = gvp::newGraphicWithImageReference(ref);
            g->moveBy(q.x, q.y, nullptr);
            made.push_back(g);
            q = {q.x + s, q.y + s};
        }
        // Every file reported above: the drawings are all there.
        if (made.empty() && drawings.empty()) return;
        // Images and drawings are added separately because only the drawings are centred on the
        // drop; the images keep their cascade. They are joined into one list afterwards, for the
        // selection.
        if (!made.empty()) view.addGraphics(made);
        if (!drawings.empty()) {
            view.addGraphics(drawings);
            centreOn(view, drawings, p, um);
        }
        made.insert(made.end(), drawings.begin(), drawings.end());
        if (sel) sel->clearAndSelectGraphics(made);
        name(view, "Dropped Images");
    }
};

}  // namespace

// An empty optional ends the override, and the modifiers come from the current event again.
void GraphicViewPasteboard::setDropModifiersForTesting(std::optional<unsigned> modifiers) {
    modifiersForTesting() = modifiers;
}

// Waits for the reading only. The images are placed by tasks posted to the main run loop, which
// still has to run before they appear on the canvas.
void GraphicViewPasteboard::waitUntilDroppedFilesAreRead() { droppedFileOperationQueue().waitUntilAllOperationsAreFinished(); }

void GraphicViewPasteboard::installDropHandler() { GraphicViewDragging::setDropHandler(std::make_shared<CanvasDropHandler>()); }
