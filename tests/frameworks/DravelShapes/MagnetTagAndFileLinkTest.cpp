// Undoing and redoing a magnet change keeps the pattern's tag; file links
// are made only for files that exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "foundation/UndoManager.h"

namespace {

TEST(MagnetTagUndo, UndoAndRedoBringTheTagBackWithTheMagnets) {
    fnd::UndoManager undo;
    undo.setGroupsByEvent(false);
    auto s = std::make_shared<ShapedGraphic>();
    // The starting magnets go in with a null undo manager, so only the change from tag 1 to tag 3
    // is there to be undone.
    s->setNewMagnets(ShapedGraphic::cardinalMagnetsForTag(1), false, false, nullptr);
    ASSERT_EQ(s->magnetTag(), 1);
    undo.beginUndoGrouping();
    s->setNewMagnets(ShapedGraphic::cardinalMagnetsForTag(3), false, false, &undo);
    undo.endUndoGrouping();
    ASSERT_EQ(s->magnetTag(), 3);
    undo.undo();
    EXPECT_EQ(s->magnets(), ShapedGraphic::cardinalMagnetsForTag(1));
    EXPECT_EQ(s->magnetTag(), 1);
    undo.redo();
    EXPECT_EQ(s->magnets(), ShapedGraphic::cardinalMagnetsForTag(3));
    EXPECT_EQ(s->magnetTag(), 3);
    // A second undo after the redo shows that redoing registers its own way back; the tag goes 3,
    // 1, 3, 1.
    undo.undo();
    EXPECT_EQ(s->magnetTag(), 1);
}

TEST(FileReference, IsMadeOnlyForAnExistingAbsolutePath) {
    char file[] = "/tmp/zd-reference-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    // Only the file's existence matters, so the descriptor is closed at once and the empty file is
    // unlinked after the checks.
    close(fd);
    fnd::Error error;
    auto ok = ZDFileReference::referenceWithPath(file, &error);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->path(), file);
    unlink(file);
    // Three ways to be refused: no path, a path that is not absolute, and an absolute path with
    // nothing there. Each must also explain itself in the error.
    for (const char* bad : {"", "relative/name.txt", "/no/such/file.txt"}) {
        fnd::Error e;
        EXPECT_FALSE(ZDFileReference::referenceWithPath(bad, &e).has_value()) << bad;
        EXPECT_FALSE(e.localizedDescription.empty()) << bad;
    }
}

}  // namespace
