#pragma once
// A portfolio as a native file: the document property list (the portfolio's
// own list plus the document's entries: creator, last modifier, dates,
// window information) and the one-call save and open of a portfolio used by
// the document class, the document reader and the tools.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

struct ZDStreamedRead;

// The document's own entries around the portfolio.
struct NativeDocumentInfo {
    std::string creator;       // the program that made the file first
    std::string lastModifier;  // the program that saved it last
    fnd::Date creationDate;
    fnd::Date modificationDate;
    // What the window controller keeps (opaque here); null when none.
    fnd::Value windowInfo;

    // The entries as the document property list holds them.
    void addToPropertyList(fnd::Value& plist) const;
    static NativeDocumentInfo fromPropertyList(const fnd::Value& plist);
};

// The name this program writes as creator and last modifier.
std::string nativeDocumentProgramName();

// The portfolio's property list with the document entries added.
fnd::Value nativeDocumentPropertyList(const ZDPortfolio& portfolio, const NativeDocumentInfo& info);

// Writes plist, made of pieces.plist with other entries added, with the
// graphics pieces makes as they are written. Should a graphic use an image
// the list lacks, the write is made again from whole().
fnd::Status writeNativeDocumentInPieces(const ZDPortfolio::PropertyListInPieces& pieces, const fnd::Value& plist,
                                        const std::string& path, const NativeWriteOptions& options,
                                        const std::function<fnd::Value()>& whole);

// Saves the portfolio at path. info's dates are completed (creation date set
// when missing, modification date now) and its modifier set.
fnd::Status writePortfolio(const ZDPortfolio& portfolio, const std::string& path, const NativeWriteOptions& options,
                           NativeDocumentInfo* info = nullptr);

// Reads an uncompressed single-file document as it streams in, building each
// graphic as soon as its entry is complete, so peak memory stays near the
// size of the model: the answer is the document property list with stand-ins
// for the graphics built, to be given with `read` to
// ZDPortfolio::loadStreamedPropertyListRepresentation. Nothing when the file
// is to be read whole with readNativeDocument (another form, damaged, or
// images listed after graphics that use them).
std::optional<fnd::Result<fnd::Value>> readNativeDocumentAsItStreams(const std::string& path, ZDStreamedRead& read,
                                                                     NativeReadInfo* info = nullptr);

// Reads a native file into portfolio (which it replaces). Plain XML files are
// read as they stream in unless the whole property list is asked for. The document
// entries, the whole property list and the form found are answered when asked.
fnd::Status readPortfolio(ZDPortfolio& portfolio, const std::string& path, NativeDocumentInfo* info = nullptr,
                          NativeReadInfo* readInfo = nullptr, fnd::Value* documentPropertyList = nullptr);
