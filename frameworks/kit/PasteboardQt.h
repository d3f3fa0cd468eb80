#pragma once
// Internal: the pasteboard side of Qt's clipboard and drag data (void* stands
// for QMimeData*, so this header stays free of Qt).

#include <string>

namespace kit {
class Pasteboard;
}

namespace kit::pasteboardqt {

// A new QMimeData holding every type of the pasteboard (asking owners for lazy data).
void* makeMimeData(Pasteboard& pasteboard);
// Replaces the pasteboard's contents with what a QMimeData holds.
void loadMimeData(Pasteboard& pasteboard, const void* mimeData);

}  // namespace kit::pasteboardqt
