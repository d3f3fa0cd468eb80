#pragma once
// Internal to kit: image cursors as Qt cursors (only kit's .cpp files include this).

class QCursor;

namespace kit {
class Cursor;
}

namespace kit::cursors {

// The Qt cursor of an image cursor drawn at scale device pixels per point;
// false (out untouched) for the standard shapes or a picture that cannot be drawn.
bool toQCursor(const Cursor& cursor, double scale, QCursor& out);

}  // namespace kit::cursors
