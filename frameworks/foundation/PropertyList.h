#pragma once
// Reading and writing property lists in their three encodings:
//   XML   ("<?xml ...?><plist version="1.0">...")
//   binary ("bplist00")
//   old-style text ("{ key = value; }", "( a, b )", "<0fbe>", quoted strings)
// and the geometry string forms "{x, y}", "{w, h}" and "{{x, y}, {w, h}}".
//
// Malformed input answers an Error (PlatformErrorDomain,
// PropertyListReadCorruptError) that says where and what; it never crashes
// and never answers a partial value.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Value.h"

namespace fnd {

enum class PropertyListFormat { XML, Binary, OpenStep };

// Whether a string is valid UTF-8, the only strings property lists hold.
bool isValidUTF8(std::string_view s);

// Reads any of the three encodings, detected from the content ("bplist" starts
// binary; "<" starts XML unless hex digits up to ">" follow; anything else is
// old-style text, also in UTF-16 with a byte order mark). Empty input is an error.
Result<Value> readPropertyList(std::string_view bytes, PropertyListFormat* detected = nullptr);
Result<Value> readPropertyListFile(const std::string& path, PropertyListFormat* detected = nullptr);

Result<Value> readXMLPropertyList(std::string_view bytes);

// Reading an XML property list file as it streams in (its bytes let go as
// the read passes them), with a look at each element of an array as
// soon as it is complete: the hook gets the path to it (one step per
// enclosing container from the top: a dictionary's key, or an array's index
// of the element under way) and may replace the element, for example with a
// small stand-in once it has made what it needs of it, before it is stored.
// Only arrays at most maxDepth containers deep are shown (the top-level
// value's elements have a path of one step).
struct PropertyListPathStep {
    std::string_view key;  // the key, when the container is a dictionary
    std::size_t index = 0;  // the element's index, when it is an array
};
// With `restart` set, the file may be read whole by the quick reader (its
// pages let go behind the read as it goes); should that reader leave the
// document to libxml2 after the hook has seen elements, restart is called
// before the read begins again from the file's start, and the hook sees
// every element again: what it made of the elements so far is to be dropped.
// With takesBytes set as well, the quick reader may hand a dictionary that
// is an element of a shown array over as its bytes instead of reading it:
// when takesBytes answers true for its path, bytes gets the element's text,
// from its "<dict>" to its "</dict>" (a document of its own that reads as
// the element would have), and the array holds a null value in its place;
// element is not called for it. The reader does so only for elements in the
// small part of XML it reads alike on their own (no entity but the five
// predefined and character references, no processing instruction, no
// attribute, not too deep), reading any other element as usual.
struct XMLArrayElementHook {
    std::size_t maxDepth = 0;
    std::function<void(const std::vector<PropertyListPathStep>& path, Value& element)> element;
    std::function<void()> restart;
    std::function<bool(const std::vector<PropertyListPathStep>& path)> takesBytes;
    std::function<void(const std::vector<PropertyListPathStep>& path, std::string_view bytes)> bytes;
};
Result<Value> readXMLPropertyListFile(const std::string& path, const XMLArrayElementHook& hook);
// readXMLPropertyList for many small documents in turn (as a hook's bytes):
// the same value, read with a reader the thread keeps, nothing shared.
Result<Value> readXMLPropertyListPiece(std::string_view bytes);
// While one of these lives on a thread, readXMLPropertyListPiece there reads
// a container inside the document whose bytes are, byte for byte, those of
// one it read before (at most a few kept for each key) as the value read
// then: the same value, shared, not parsed again. The entries of a drawing's
// graphics repeat the same few styles, shapes and text attributes. Only
// containers of 24 to 4,096 bytes are kept, and the bytes compared and kept
// for a document are bounded by its size. Without one, every document is
// read afresh.
class PropertyListContainersReadOnce {
public:
    PropertyListContainersReadOnce();
    ~PropertyListContainersReadOnce();
    PropertyListContainersReadOnce(const PropertyListContainersReadOnce&) = delete;
    PropertyListContainersReadOnce& operator=(const PropertyListContainersReadOnce&) = delete;

    struct Kept;
    // Containers read from kept bytes on this thread since the scope began.
    static std::size_t containersReadOnce();

private:
    Kept* outer_;
    std::unique_ptr<Kept> kept_;
};
Result<Value> readBinaryPropertyList(std::string_view bytes);
// Also reads string tables (key = value; pairs without outer braces, and
// "key"; for key = key). Input with no value at all reads as an empty table.
Result<Value> readOpenStepPropertyList(std::string_view bytes);

// Writing. A null value cannot be written to XML or binary property lists
// (they have no "none"): it answers PropertyListWriteInvalidError, naming the key path.
Result<std::string> writeXMLPropertyList(const Value& v);
// The same bytes handed to sink in pieces as they are made (sink answers
// false to stop the write), so a large list need never be held whole, text or
// tree. Arrays at most producer.maxDepth containers deep (the path as the
// reader's hook has it) are offered to producer.array: answering nothing, the
// array is written as it stands in v; otherwise producer.array has handed its
// elements, in order, to `element` instead (v holds a stand-in there), and
// answers whether it could. A failed sink or producer answers
// PropertyListWriteInvalidError naming the writer; the caller knows the cause.
struct XMLArrayProducer {
    std::size_t maxDepth = 0;
    std::function<std::optional<bool>(const std::vector<PropertyListPathStep>& path,
                                      const std::function<bool(const Value&)>& element)>
        array;
};
Status writeXMLPropertyListStream(const Value& v, const std::function<bool(std::string_view)>& sink,
                                  const XMLArrayProducer& producer = {});
Result<std::string> writeBinaryPropertyList(const Value& v);
// Old-style text cannot hold booleans, numbers or dates as types: they are
// written as strings (the way the platform writes them). Data is written as <hex>.
Result<std::string> writeOpenStepPropertyList(const Value& v);
Result<std::string> writePropertyList(const Value& v, PropertyListFormat format);

// Writes atomically: a temporary file beside path, then rename. A failure
// leaves any previous file intact.
Status writePropertyListFile(const Value& v, const std::string& path, PropertyListFormat format = PropertyListFormat::XML);

// Geometry strings. The parse is lenient about white space and answers false
// for anything that is not the form.
struct PointValue { double x = 0, y = 0; };
struct SizeValue { double width = 0, height = 0; };
struct RectValue { PointValue origin; SizeValue size; };

std::string stringFromPoint(PointValue p);
std::string stringFromSize(SizeValue s);
std::string stringFromRect(RectValue r);
bool pointFromString(std::string_view s, PointValue& out);
bool sizeFromString(std::string_view s, SizeValue& out);
bool rectFromString(std::string_view s, RectValue& out);
// Formats a real the way the geometry strings and text property lists do:
// shortest form that reads back exactly ("1", "0.5", "1e+20").
std::string formatReal(double d);

// XML date strings ("2026-12-21T19:34:58Z"), used by XML property lists.
// They hold whole seconds (written rounded down); the reader also accepts a
// fraction and a "+hh:mm" offset.
std::string xmlDateString(Date d);
bool dateFromXMLString(std::string_view s, Date& out);

}  // namespace fnd
