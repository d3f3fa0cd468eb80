#pragma once
// GraphicViewPasteboard: the canvas view's pasteboard commands (Copy, Cut,
// Copy As, the four pastes and Duplicate) and the paste of what other
// programs put on the clipboard: native graphics, canvases, layers, image
// and SVG files, images, SVG markup and text. registerCommands() gives them
// to every canvas view (the application calls it at start-up).
//
// Paste placement: the first paste after a copy in the same view lands one
// cascade step (the grid spacing) from the copied graphics, every further
// paste one more step from the last; content from elsewhere lands in place
// when visible, else centred in the visible area; right after a click on the
// canvas it is centred on the click; onto another layer than the one copied
// from it lands exactly in place. Each paste is one undo step named "Paste".
//
// Images of copied graphics come from the renderer the application
// installs (setImageRenderer); Copy declares PDF, PNG, TIFF and SVG and
// renders them only when a reader asks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "kit/Selector.h"

class Graphic;
class GraphicView;
class ImageReference;
class ZDLayer;
class ZDModel;
class ZDGuideCache;
namespace draw {
class AttributedString;
}
namespace kit {
class Object;
class Pasteboard;
class PasteboardOwner;
}

namespace GraphicViewPasteboard {

struct RenderRequest {
    std::vector<std::shared_ptr<Graphic>> graphics;  // in the canvas's order
    ZDModel* model = nullptr;
    int exportType = 0;  // 0-4 bitmaps (PNG, JPEG, GIF, BMP, TIFF), 8 PDF, 9 EPS, 11 SVG
    std::optional<draw::Color> backgroundColor;
    bool drawBackground = false;
    double scale = 1.0;  // pixels per point
};
// The data of the request, none when it cannot be made.
using ImageRenderer = std::function<std::optional<std::string>(const RenderRequest& request)>;
void setImageRenderer(ImageRenderer renderer);
// The export type code of a pasteboard type (-1 for none).
int exportTypeFromTypeIdentifier(const std::string& type);
// Renders the left-out image types of a graphics pasteboard when asked.
kit::PasteboardOwner* lazyImageOwner();

// SVG markup to new graphics for a canvas (in the importer's order), and when
// problems is given, what the importer could not read; the application
// installs the SVG importer.
using SVGImporter = std::function<std::vector<std::shared_ptr<Graphic>>(const std::string& data, ZDModel& model,
                                                                        std::vector<std::string>* problems)>;
void setSVGImporter(SVGImporter importer);

// The commands and the drop handler. forwardToCanvasView, when given, is
// told each action the window sends to its canvas view whatever has the
// focus; the application passes the window's forwarding.
void registerCommands(const std::function<void(kit::Selector action)>& forwardToCanvasView = {});

// ---- dragging out
// What a drag of graphics carries: the native list and live-link data, PNG
// and SVG, and a file URL of the PNG in dragFilesFolder() (for programs that
// take files only).
std::vector<std::pair<std::string, std::string>> dragData(GraphicView& view,
                                                          const std::vector<std::shared_ptr<Graphic>>& graphics);
// $XDG_CACHE_HOME/zorvdravel/drags; pruneDragFiles (at launch) removes the
// files of this process and of processes that have ended.
std::string dragFilesFolder();
void pruneDragFiles();

// ---- drops on the canvas (GraphicViewDragDestination.cpp)
void installDropHandler();
// Tests: blocks until every promised file dropped so far has been read (its
// placing is then posted to the main run loop).
void waitUntilDroppedFilesAreRead();
// ---- drop feedback (GraphicViewDropFeedback.cpp)
// Where graphics dragged with the pointer at location (view coordinates)
// land: under the drag's picture, whose frame (window coordinates) is
// imageFrame, so that what is seen is where they land; with no picture
// known (a drag from another program) their drawing bounds centred on the
// pointer. With Shift only along the dominant axis from the selection's
// origin; snapped to the grid (one graphic by its edges when its gridEdges
// says so, else its centre; several by their origin); one graphic also to
// the smart guides of cache (shown on the view). The offset to move them by.
draw::Point adjustedOffsetForGraphics(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                      draw::Point location, unsigned modifiers, ZDGuideCache* cache,
                                      const std::optional<draw::Rect>& imageFrame = std::nullopt);
// The guide cache of a drag over the view: the graphics near the visible
// area that are not lines, the selection included.
std::shared_ptr<ZDGuideCache> dropGuideCache(GraphicView& view);
// Starts the feedback of a drag entering the view: reads the dragged
// native graphics once (none for other content) and makes the guide cache.
void beginDropFeedback(GraphicView& view, kit::Pasteboard& pasteboard);
// Follows the pointer: native graphics show where they would land (the
// overlay's drop rectangle and picture); a colour, file or URL highlights
// the unlocked graphic under the pointer (a colour: its fill, stroke or
// text, whichever the point is on).
// The drag's own picture (imageFrame, window coordinates, as kit reports it)
// decides where the graphics land; the view's picture takes its place.
void updateDropFeedback(GraphicView& view, kit::Pasteboard& pasteboard, draw::Point location, unsigned modifiers,
                        const std::optional<draw::Rect>& imageFrame = std::nullopt);
// Moves dropped graphics to where the feedback showed them (or where they
// would land now when none was shown), undoable; labels follow their lines.
void adjustPositionsForGraphics(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                draw::Point location, unsigned modifiers,
                                const std::optional<draw::Rect>& imageFrame = std::nullopt);
// Ends the feedback: target, temporary graphics, drop rectangle and guides.
void endDropFeedback(GraphicView& view);
// The modifier keys drops see instead of the current event's (tests).
void setDropModifiersForTesting(std::optional<unsigned> modifiers);

// ---- the commands
// What the copy commands act on: the selection, in selection order.
std::vector<std::shared_ptr<Graphic>> graphicsToCopy(GraphicView& view);
// Writes graphics (with their line labels, in stacking order) with the
// types: the native type's property list and live-link data at once, other
// types rendered on request; without the native type each type is rendered
// now, beside the live-link data.
void copyGraphics(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics,
                  const std::vector<std::string>& types, double pixelsPerPoint, kit::Pasteboard& pasteboard);
void copy(GraphicView& view);
void copyAs(GraphicView& view, const std::string& type);
void cut(GraphicView& view, kit::Object* sender);
// Canvases, then layers, then graphics (placed as a paste).
void paste(GraphicView& view, bool preserveLocation, bool breakupText);
void pasteAsPlainText(GraphicView& view);
// Insert > Image…: image and SVG files chosen in an open panel, placed as a paste ("Paste").
void placeImage(GraphicView& view);
// A file URL for a path, percent-escaped.
std::string fileURLForPath(const std::string& path);
// The extension of a path's last component, lower-cased ("" without one).
std::string lowercaseExtension(const std::string& path);
// The placed graphics (none when nothing usable was on the pasteboard).
std::vector<std::shared_ptr<Graphic>> pasteFromPasteboard(GraphicView& view, kit::Pasteboard& pasteboard,
                                                         bool preserveStyle, bool preserveLocation, bool breakupText);
// The copies, selected; the first of a row steps one grid spacing (back to
// the left or top edge when that would leave the view), later ones by the
// row's step, which moving the copies changes (graphicsDidMoveAfterDuplicate).
std::vector<std::shared_ptr<Graphic>> duplicate(GraphicView& view);
// Copies of the selection (with its line labels) where the originals are,
// each in front of its original on its layer; they become the selection.
std::vector<std::shared_ptr<Graphic>> duplicateInPlace(GraphicView& view);
// The same for the given graphics of the view's canvas (others are left out).
std::vector<std::shared_ptr<Graphic>> duplicateGraphicsInPlace(GraphicView& view,
                                                               const std::vector<std::shared_ptr<Graphic>>& graphics);
void graphicsDidMoveAfterDuplicate(GraphicView& view, draw::Point delta);
// While a large selection rests, its Duplicate's copies are made ahead in
// an idle step (after the Duplicate's pictures); the Duplicate takes them
// when nothing changed since (the canvases' change stamp, the same
// graphics to copy) and copies afresh otherwise. Off: every Duplicate
// copies in its key (to compare). How many Duplicates took them (for tests).
void setMakesCopiesAhead(bool on);
std::size_t duplicatesTakingCopiesAhead();
// Whether the view holds them all made and standing; how many graphics an
// idle step copies (1,000 unless told; 0: they are begun, never made) (for tests).
bool holdsCopiesAhead(const GraphicView& view);
void setGraphicsCopiedAheadAStep(std::size_t count);
// The maker the view's idle steps call (true: it worked this turn).
bool makeCopiesAhead(GraphicView& view);
void resetPasteCascade(GraphicView& view, kit::Pasteboard& pasteboard);

// ---- Copy As AppleScript (GraphicViewScriptCopy.cpp)
// A script that makes the graphics again in the front window's canvas, in
// layer blocks when they lie on more than one layer, then their connections,
// label places and jumps (graphic -k names the k-th last one made).
std::string appleScriptForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
// One graphic's (or layer's) make command at a location, each line indented by that many tabs.
std::string appleScriptMakeCommand(const Graphic& graphic, const std::string& location, int indent);
std::string appleScriptMakeCommand(const ZDLayer& layer, const std::string& location, int indent);
void copyAsAppleScript(GraphicView& view);
// The scripting library's writer of a graphic's full property record
// ("{fill color:{65535, 0, 0}, ...}"); without one, shapes and lines write
// their shape name, bounds and text or their points.
void setScriptRecordWriter(std::function<std::string(const Graphic&)> writer);
// Copy As JavaScript: a script for the console that makes the graphics again
// in the front window's canvas (g[i] the i-th), each with its full record
// under the scripting names when the scripting library installs its writer
// (else the shape name, origin, size and text, or a line's points); groups,
// tables and subgraphs from their members; then the connections, magnets and
// label places among them.
void setJavaScriptRecordWriter(std::function<std::string(const Graphic&)> writer);
std::string graphicsAsJavascript(const std::vector<std::shared_ptr<Graphic>>& graphics);
// Only for a document with a scripting environment.
void copyAsJavaScript(GraphicView& view);

// ---- reading
// New graphics (on no canvas) from the first usable content; problems met
// (files that are no images, unreadable SVG) are added to problems.
std::vector<std::shared_ptr<Graphic>> graphicsFromPasteboard(GraphicView& view, kit::Pasteboard& pasteboard,
                                                            bool preserveStyle, bool breakupText,
                                                            std::vector<std::string>* problems);
// The problems of the last paste or drop.
std::vector<std::string>& lastProblems();
// Shows the problems of the last paste or drop (if any) in a sheet on the
// view's window: what could not be read was left out, and the user is told.
void reportProblems(GraphicView& view);
std::shared_ptr<ImageReference> imageReferenceFromPasteboard(GraphicView& view, kit::Pasteboard& pasteboard);
std::shared_ptr<Graphic> newGraphicWithImageReference(const std::shared_ptr<ImageReference>& reference);
std::shared_ptr<Graphic> textGraphic(GraphicView& view, const std::string& text);
// With styled text (the text's attributes kept), when given.
std::shared_ptr<Graphic> textGraphic(GraphicView& view, const std::string& text, const draw::AttributedString* styled);
std::string stripLeadingBulletAndWhitespace(const std::string& text);
std::vector<std::shared_ptr<Graphic>> svgGraphicsFromData(GraphicView& view, const std::string& data,
                                                          std::vector<std::string>* problems = nullptr);
std::vector<std::shared_ptr<Graphic>> svgGraphics(GraphicView& view, const std::string& path);

}  // namespace GraphicViewPasteboard
