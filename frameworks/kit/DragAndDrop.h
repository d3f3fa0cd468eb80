#pragma once
// Drag and drop: the operations and the destination's view of a drag.
//
// A drop from Qt (or a simulated one in tests) is presented to the
// destination view through DraggingInfo: location, pasteboard, the source's
// operation mask and the source view (null for drags from other programs).

#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace kit {

class Pasteboard;
class View;

using DragOperation = unsigned;
inline constexpr DragOperation DragOperationNone = 0;
inline constexpr DragOperation DragOperationCopy = 1;
inline constexpr DragOperation DragOperationLink = 2;
inline constexpr DragOperation DragOperationGeneric = 4;
inline constexpr DragOperation DragOperationPrivate = 8;
inline constexpr DragOperation DragOperationMove = 16;
inline constexpr DragOperation DragOperationDelete = 32;
inline constexpr DragOperation DragOperationEvery = ~0u;

class DraggingInfo {
public:
    virtual ~DraggingInfo() = default;
    // Window base coordinates.
    virtual draw::Point draggingLocation() const = 0;
    virtual Pasteboard* draggingPasteboard() const = 0;
    virtual DragOperation draggingSourceOperationMask() const = 0;
    // The view that started the drag in this program, or null.
    virtual View* draggingSource() const = 0;
    virtual long draggingSequenceNumber() const { return 0; }
};

}  // namespace kit
