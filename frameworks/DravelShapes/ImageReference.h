#pragma once
// ImageReference: an image a document holds once and graphics share: the
// original encoded bytes and their file extension (kept so saving writes
// exactly what was imported), the decoded image, and an identifier that is
// unique within the document (the portfolio assigns it). Image fills refer
// to a reference; property lists refer to it by identifier.
//
// An image embedded from another application also carries its live-link
// data (a dictionary whose "bundleId" names the application that made it),
// through which it can be sent back there for editing.

#include <memory>
#include <optional>
#include <string>

#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

// Posted by ImageReference::didChange (object: the reference).
inline constexpr const char* ImageReferenceDidChangeNotification = "ImageReferenceDidChange";

class ImageReference : public std::enable_shared_from_this<ImageReference> {
public:
    ImageReference();
    ~ImageReference();

    // A reference for the encoded bytes (decoded here); an error for bytes
    // no decoder reads.
    static fnd::Result<std::shared_ptr<ImageReference>> referenceWithData(fnd::Bytes data, std::string extension);
    // A reference for an image made in memory (PNG bytes are made for saving).
    static std::shared_ptr<ImageReference> referenceWithImage(draw::Image::Ptr image);

    // Replaces what the reference holds. A null image is decoded from the data.
    fnd::Status setOriginalData(fnd::Bytes data, std::string extension, draw::Image::Ptr image = nullptr);
    // Replaces what the reference holds exactly as given (nothing decoded),
    // so a replacement can be undone to the very bytes it replaced. An image
    // given without bytes gets PNG bytes made from it, so saving keeps it.
    void setOriginalData(std::shared_ptr<const fnd::Bytes> data, std::string extension, draw::Image::Ptr image);
    const std::shared_ptr<const fnd::Bytes>& originalData() const { return data_; }
    const std::string& extension() const { return extension_; }
    const draw::Image::Ptr& image() const { return image_; }
    // Size in points (zero without an image).
    draw::Size size() const;
    // The image's own size in points, and the size recorded for it (the
    // original size until set).
    draw::Size originalSize() const { return size(); }
    draw::Size storedSize() const { return storedSize_ ? *storedSize_ : originalSize(); }
    // Sizes that are not finite and positive are ignored.
    void setStoredSize(draw::Size size) {
        if (size.width > 0 && size.height > 0 && size.width < 1e12 && size.height < 1e12) storedSize_ = size;
    }

    // The live-link data of an image embedded from another application
    // (null for other images); saved with the image.
    const fnd::Value& linkBackProperties() const { return linkBackProperties_; }
    void setLinkBackProperties(fnd::Value properties) { linkBackProperties_ = std::move(properties); }

    // Tells whoever shows the image that it changed (posts
    // ImageReferenceDidChangeNotification with the reference as object).
    void didChange();

    // The document-wide identifier (0 until the document assigns one).
    long identifier() const { return identifier_; }
    void setIdentifier(long identifier) { identifier_ = identifier; }
    // The file name the image has inside a package ("image<id>.<ext>").
    std::string packageFileName() const;
    // A linked image: the path of the file it was read from, when it is not embedded.
    const std::string& linkedPath() const { return linkedPath_; }
    void setLinkedPath(std::string path) { linkedPath_ = std::move(path); }

    // What the original bytes are, for writers that can keep them as they
    // are: an EMF or a WMF picture (placeable or plain), or a Windows bitmap
    // that other programs read as it is (an uncompressed or RLE bitmap of
    // 1, 4, 8 or 24 bits with an info header, its pixels right after its
    // colour table).
    bool isVisioEMF() const;
    bool isVisioWMF() const;
    bool isVisioFriendlyBMP() const;

    // Whether both hold the same bytes.
    bool isEqualToReference(const ImageReference& other) const;

    // {"ImageID", "Extension", "Data" (unless withoutData), "LinkedPath",
    // "LinkBack" (when there is live-link data)}.
    fnd::Value propertyListRepresentation(bool withData = true) const;
    // Reads it back; without "Data" the caller supplies the bytes (a package
    // file) with setOriginalData. A reference whose data cannot be decoded
    // keeps its bytes and answers a null image (drawn as a placeholder).
    static std::shared_ptr<ImageReference> fromPropertyList(const fnd::Value& plist, int propertyListVersion = 1);
    fnd::Status loadPropertyListRepresentation(const fnd::Value& plist, int propertyListVersion = 1);

private:
    std::shared_ptr<const fnd::Bytes> data_;
    std::string extension_;
    draw::Image::Ptr image_;
    long identifier_ = 0;
    std::string linkedPath_;
    fnd::Value linkBackProperties_;
    std::optional<draw::Size> storedSize_;
};
