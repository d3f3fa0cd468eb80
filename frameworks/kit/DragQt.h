#pragma once
// Internal: Qt's drag and drop events on a window's content widget, handed
// to the destination views, and the drag image of a Qt drag (void* stands
// for Qt types, so this header stays free of Qt).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Geometry.h"
#include "kit/DraggingSession.h"

namespace draw {
class Image;
}

namespace kit {
class View;
class Window;
}  // namespace kit

namespace kit::dragqt {

// Handles a QDragEnterEvent, QDragMoveEvent, QDragLeaveEvent or QDropEvent
// (a QEvent*) that reached window's content widget of the given height
// (Qt's y grows down). Answers false for other events.
bool handleEvent(Window& window, void* qevent, int widgetHeight);

// The picture a drag shows: the items' images at their dragging frames
// composited into one image (pixels of the window's base coordinates), and in
// hotspot the pointer's place in it (pixels from the image's top left). Null
// when no item has an image.
std::shared_ptr<const draw::Image> dragImage(View& view, const std::vector<DraggingItem>& items,
                                             draw::Point locationInWindow, draw::Point* hotspot);

// The data (a QMimeData*) of the drop from another program being handled
// now, or null once it is over: promised files are asked for meanwhile.
void setLiveForeignDrop(const void* mimeData);
// The file name a drag's data (a QMimeData*) promises, read without asking
// the source for the file; none when it promises none.
std::optional<std::string> promisedFileName(const void* mimeData);

namespace testing {
enum class DragEventKind { Enter, Move, Leave, Drop };
// Builds the Qt event of that kind carrying data (MIME type, bytes) with the
// operations of mask, from outside the program, and sends it to window's
// content widget (window must have been shown). Answers the operation the
// widget accepted (None when it ignored the event).
DragOperation sendDragEvent(Window& window, DragEventKind kind, draw::Point locationInWindow,
                            const std::vector<std::pair<std::string, std::string>>& data, DragOperation mask);
}  // namespace testing

}  // namespace kit::dragqt
