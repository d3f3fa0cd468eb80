// The compound-file objects: a file written through them reads back through
// them, and each object keeps the status of its last operation.

#include <filesystem>

#include <gtest/gtest.h>

#include "storage/StorageObjects.h"

namespace fs = std::filesystem;
using namespace cfb;

namespace {

// Exercises the object layer over compound files: wide-name conversion, a file written through
// root, storage and stream objects and read back through the same kinds of object, and the status
// each one keeps. Child objects are obtained from their parent, and a request that fails gives a
// null object and leaves the reason in the parent's lastError(). Each test works in its own
// temporary directory.
class StorageObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sslobjects-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_F(StorageObjectsTest, WideNames) {
    const std::u32string name = SSL::wstringFromString("VisioDocument");
    EXPECT_EQ(name.size(), 13u);
    EXPECT_EQ(name.c_str()[13], U'\0');
    // Four bytes per unit let a code point above U+FFFF, such as U+1F600, fit in a single unit.
    EXPECT_EQ(sizeof(name[0]), 4u);
    // Malformed UTF-8 turns into U+FFFD: C3 lacks its continuation byte, and FF is never valid.
    // The last literal is split because b is a hex digit and would otherwise join the escape.
    struct Case {
        const char* utf8;
        std::u32string wide;
    } cases[] = {{"", U""}, {"a\xC3\xA9", U"a\u00E9"}, {"\xE2\x82\xAC", U"\u20AC"}, {"\xF0\x9F\x98\x80", U"\U0001F600"},
                 {"\xC3", U"\uFFFD"}, {"\xFF" "b", U"\uFFFDb"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SSL::wstringFromString(c.utf8), c.wide) << c.utf8;
        // Replaced bytes are lost, so those cases cannot be converted back.
        if (c.wide.find(U'\uFFFD') == std::u32string::npos) {
            EXPECT_EQ(SSL::stringWithWCharStr(c.wide), c.utf8);
        }
    }
    EXPECT_EQ(SSL::stringWithWCharStr(std::u32string(U"ab\0cd", 5)), "ab");
}

TEST_F(StorageObjectsTest, WrittenThroughObjectsReadsBack) {
    const std::string path = (dir / "objects.vsd").string();
    {
        // The block releases all the writing objects before the file is opened for reading.
        auto root = SSLRoot::rootForWritingToFile(path);
        ASSERT_EQ(root->lastError(), StatusOK);
        auto top = root->rootStorage();
        ASSERT_TRUE(top);
        auto sub = top->createChildStorageWithName(SSL::wstringFromString("Sub"));
        ASSERT_TRUE(sub);
        auto stream = top->createChildStreamWithName(SSL::wstringFromString("VisioDocument"));
        ASSERT_TRUE(stream);
        stream->writeLElong(-1);
        stream->writeLEword(0xBEEF);
        stream->writeLEdouble(2.5);
        // Counts units including the closing zero: H, i and zero make 3 units, or 6 bytes.
        EXPECT_EQ(stream->writeLEwstring(U"Hi", 0), 3);
        EXPECT_EQ(stream->lastError(), StatusOK);
        // A duplicate name gives a null stream, and the status goes to the storage that was asked,
        // not to the existing stream.
        EXPECT_FALSE(top->createChildStreamWithName(SSL::wstringFromString("VisioDocument")));
        EXPECT_EQ(top->lastError(), StatusExists);
        root->finishWriting();
    }
    auto root = SSLRoot::rootWithFilename(path);
    ASSERT_EQ(root->lastError(), StatusOK);
    EXPECT_EQ(root->sectorSize(), 512u);
    auto top = root->rootStorage();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->storageName(), "Root Entry");
    // The first type asked of a fresh storage is the child's, not -1.
    auto fresh = root->rootStorage();
    EXPECT_GE(fresh->childTypeByIndex(0), 0);
    EXPECT_EQ(top->childCount(), 2);
    int streams = 0;
    // Counts by type, 1 being a stream, so the order of the children does not matter.
    for (int i = 0; i < top->childCount(); ++i) streams += top->childTypeByIndex(i) == 1;
    EXPECT_EQ(streams, 1);
    EXPECT_EQ(top->childTypeByIndex(2), -1);
    EXPECT_EQ(top->childNameByIndex(-1), "");
    EXPECT_TRUE(top->childStorageWithName(SSL::wstringFromString("Sub")));
    EXPECT_FALSE(top->childStorageWithName(SSL::wstringFromString("Nope")));
    EXPECT_EQ(top->lastError(), StatusNotFound);

    auto stream = top->childStreamWithName(SSL::wstringFromString("VisioDocument"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->streamName(), "VisioDocument");
    EXPECT_EQ(stream->bytesAvailable(), 4u + 2 + 8 + 6);
    // FF FF FF FF: -1 signed, 4294967295 unsigned.
    EXPECT_EQ(stream->readLong(), -1);
    // Going back to the start lets the same four bytes be read again as unsigned.
    ASSERT_TRUE(stream->rewind());
    EXPECT_EQ(stream->readULong(), 4294967295u);
    EXPECT_EQ(stream->readUShort(), 0xBEEF);
    EXPECT_EQ(stream->readDouble(), 2.5);
    EXPECT_EQ(stream->position(), 14u);
    // Ten units are allowed but three remain. The closing zero is consumed and not returned, which
    // moves the position from 14 to 20, the end of the stream.
    EXPECT_EQ(stream->readStringWithLength(10), "Hi");
    char buffer[4];
    EXPECT_EQ(stream->readBytes(4, buffer), -1);
    EXPECT_EQ(stream->lastError(), StatusEndOfStream);
    // Six back from the end is offset 14 again, where H is stored as 48 00; the two reads below
    // take one byte each.
    EXPECT_TRUE(stream->seekFromCurrentPos(-6));
    EXPECT_EQ(stream->readUByte(), 'H');
    EXPECT_EQ(stream->readBytes(1, buffer), 1);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(StorageObjectsTest, AMissingFileKeepsItsStatus) {
    auto root = SSLRoot::rootWithFilename((dir / "missing.vsd").string());
    EXPECT_EQ(root->lastError(), StatusCannotOpen);
    // The root object exists even though the open failed, so it can still be asked. This request
    // replaces the earlier status, so the cause of a failed open has to be read first.
    EXPECT_FALSE(root->rootStorage());
    EXPECT_EQ(root->lastError(), StatusInvalidArgument);
}
