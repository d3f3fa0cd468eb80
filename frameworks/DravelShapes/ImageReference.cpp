/*
 * Holds an image's encoded bytes, their extension and the decoded image together, and carries them
 * to and from a property list. Raw bytes enter through the decoding setOriginalData, which both
 * referenceWithData and loading use, while the other overload stores what it is handed. The byte
 * buffer is constant and shared, so replacing it swaps a pointer and earlier holders keep the old
 * bytes. Neither overload announces the change; a caller that wants viewers to hear of it calls
 * didChange afterwards.
 */
#include "DravelShapes/ImageReference.h"

#include <cmath>

#include "draw/ImageEncoders.h"
#include "foundation/PropertyList.h"
#include "foundation/NotificationCenter.h"

ImageReference::ImageReference() = default;
ImageReference::~ImageReference() = default;

fnd::Result<std::shared_ptr<ImageReference>> ImageReference::referenceWithData(fnd::Bytes data, std::string extension) {
    auto ref = std::make_shared<ImageReference>();
    if (auto st = ref->setOriginalData(std::move(data), std::move(extension)); !st) return st.error();
    return ref;
}

namespace {

// A failed rasterize or encode gives empty bytes rather than an error, so callers can end up
// storing a buffer that is non-null but empty.
fnd::Bytes pngBytesOfImage(const draw::Image& image) {
    fnd::Bytes png;
    if (auto raster = image.rasterize(1.0); raster && *raster) {
        auto encoded = draw::encodePNG((*raster)->bitmap());
        if (encoded) png = std::move(*encoded);
    }
    return png;
}

}  // namespace

// A null image gives an empty reference, not a null pointer.
std::shared_ptr<ImageReference> ImageReference::referenceWithImage(draw::Image::Ptr image) {
    auto ref = std::make_shared<ImageReference>();
    if (!image) return ref;
    ref->data_ = std::make_shared<const fnd::Bytes>(pngBytesOfImage(*image));
    ref->extension_ = "png";
    ref->image_ = std::move(image);
    return ref;
}

void ImageReference::setOriginalData(std::shared_ptr<const fnd::Bytes> data, std::string extension,
                                     draw::Image::Ptr image) {
    // The PNG must be made here, before image is moved into the member below. With neither bytes
    // nor image, the reference simply becomes empty.
    if ((!data || data->empty()) && image) {
        data = std::make_shared<const fnd::Bytes>(pngBytesOfImage(*image));
        extension = "png";
    }
    data_ = std::move(data);
    extension_ = std::move(extension);
    image_ = std::move(image);
}

void ImageReference::didChange() {
    fnd::NotificationCenter::defaultCenter().post(ImageReferenceDidChangeNotification, this);
}

// Decoding comes before any member is touched, so on an error the reference still holds its former
// bytes, extension and image. An image passed in is taken as the decoded form without being
// checked against the data.
fnd::Status ImageReference::setOriginalData(fnd::Bytes data, std::string extension, draw::Image::Ptr image) {
    if (!image) {
        draw::ImageReadOptions opts;
        opts.typeHint = extension;
        auto decoded = draw::Image::fromData(data, opts);
        if (!decoded) return decoded.error();
        image = *decoded;
    }
    // The format is read from the bytes, so this has to precede the move of data.
    if (extension.empty()) {
        auto fmt = draw::imageFormatOfData(data.data(), data.size());
        extension = std::string(draw::imageFormatExtension(fmt));
    }
    data_ = std::make_shared<const fnd::Bytes>(std::move(data));
    extension_ = std::move(extension);
    image_ = std::move(image);
    return {};
}

draw::Size ImageReference::size() const { return image_ ? image_->size() : draw::Size{}; }

std::string ImageReference::packageFileName() const {
    return "image" + std::to_string(identifier_) + "." + (extension_.empty() ? std::string("png") : extension_);
}

bool ImageReference::isEqualToReference(const ImageReference& other) const {
    // Covers a shared buffer and two references without bytes; extension and identifier play no
    // part.
    if (data_ == other.data_) return true;
    if (!data_ || !other.data_) return false;
    return *data_ == *other.data_;
}

fnd::Value ImageReference::propertyListRepresentation(bool withData) const {
    fnd::Value v = fnd::dict({{"ImageID", identifier_}, {"Extension", extension_}});
    if (withData && data_) v.set("Data", fnd::Value(*data_));
    if (!linkedPath_.empty()) v.set("LinkedPath", linkedPath_);
    if (linkBackProperties_.isDictionary()) v.set("LinkBack", linkBackProperties_);
    if (storedSize_) v.set("StoredSize", fnd::stringFromSize({storedSize_->width, storedSize_->height}));
    return v;
}

fnd::Status ImageReference::loadPropertyListRepresentation(const fnd::Value& plist, int) {
    identifier_ = plist["ImageID"].integerValue(0);
    extension_ = plist["Extension"].stringValue();
    linkedPath_ = plist["LinkedPath"].stringValue();
    linkBackProperties_ = plist["LinkBack"].isDictionary() ? plist["LinkBack"] : fnd::Value();
    // Cleared first, so a missing or unusable size falls back to the image's own size.
    storedSize_.reset();
    fnd::SizeValue stored;
    if (plist["StoredSize"].isString() && fnd::sizeFromString(plist["StoredSize"].stringValue(), stored) &&
        std::isfinite(stored.width) && std::isfinite(stored.height) && stored.width > 0 && stored.height > 0)
        storedSize_ = draw::Size{stored.width, stored.height};
    if (plist["Data"].isData()) {
        fnd::Bytes bytes = plist["Data"].dataValue();
        // Passes a copy, because the failure branch still needs bytes.
        auto st = setOriginalData(bytes, extension_);
        if (!st) {
            // Keep the bytes so nothing is lost on the next save.
            data_ = std::make_shared<const fnd::Bytes>(std::move(bytes));
            image_ = nullptr;
            return st;
        }
    }
    return {};
}

// A decoding failure is dropped on purpose: the caller still gets the reference, and null means
// only that plist was no dictionary.
std::shared_ptr<ImageReference> ImageReference::fromPropertyList(const fnd::Value& plist, int version) {
    if (!plist.isDictionary()) return nullptr;
    auto ref = std::make_shared<ImageReference>();
    (void)ref->loadPropertyListRepresentation(plist, version);
    return ref;
}
