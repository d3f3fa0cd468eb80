#pragma once
// ExportPreviewView: the preview pane of the export sheet. It shows one file
// of the last preview export at a time: its picture (or the file's icon for
// types that are not pictures), its name, its pixel size and size on disk,
// "File n of m" with buttons to step through the files, and a spinner while
// a new preview is being made. A new preview keeps showing the file the
// user was looking at when the export wrote it again.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/View.h"

namespace draw {
class Image;
}
namespace kit {
class Button;
class ImageView;
class ProgressIndicator;
class TextField;
class WrappingLabel;
}

class ExportPreviewImageView;

class ExportPreviewView : public kit::View {
public:
    explicit ExportPreviewView(const draw::Rect& frame);
    ~ExportPreviewView() override;

    // The files of the shown preview (none while one is being made).
    const std::optional<std::vector<std::string>>& imageURLs() const { return imageURLs_; }
    void setImageURLs(std::optional<std::vector<std::string>> urls);
    int pageCount() const { return pageCount_; }
    void setPageCount(int count) { pageCount_ = count; }
    int currentExportType() const { return exportType_; }
    void differentiateForExportTypeWithType(int type) { exportType_ = type; }
    std::size_t displayedImageIndex() const { return index_; }
    // A checkerboard behind the picture (transparent exports).
    void setDrawBackground(bool on);
    bool drawsBackground() const;

    void didStartNewPreview();
    void didFinishPreviewWithPreviews(std::optional<std::vector<std::string>> urls);
    // A preview that could not be made: no picture, and why in the pane.
    void didFailPreview(const std::string& message);
    void nextImage(kit::Object* sender = nullptr);
    void previousImage(kit::Object* sender = nullptr);
    bool isWaiting() const { return waiting_; }

    // The picture shown for a file of an export type: the file's own picture
    // (PSD: its merged image; EPS: drawn by Ghostscript, within a time
    // limit), else an icon. Null when neither can be had.
    static std::shared_ptr<const draw::Image> loadImage(const std::string& path, int exportType);
    // The pixel size of a picture file (bitmaps and PSD) and the bytes of a
    // file or of every file in a folder. decoded: the file's picture when it
    // was decoded already (the pane's own), whose pixels give the size
    // instead of reading and decoding the file a second time.
    struct FileInfo {
        std::optional<draw::Size> pixelSize;
        unsigned long long bytes = 0;
    };
    static FileInfo previewFileInfo(const std::string& path, const draw::Image* decoded = nullptr);
    // "12 bytes", "1.2 KB", "3.4 MB", ...
    static std::string abbreviatedStringForBytes(unsigned long long bytes);

    // What the pane shows (for its callers and tests).
    std::shared_ptr<const draw::Image> displayedImage() const;
    std::string nameText() const;
    std::string sizeText() const;
    std::string countText() const;
    bool previousEnabled() const;
    bool nextEnabled() const;
    bool labelsDimmed() const { return dimmed_; }

    const kit::ActionTable& actionTable() const override;

    void resizeSubviewsWithOldSize(draw::Size oldSize) override;

private:
    void updatePreviewDisplay();
    // The size text (a failure's whole message) broken to the pane's width,
    // the name above it and the picture above both.
    void layoutTexts();
    void disableUX();

    std::optional<std::string> lastViewedURL_;
    std::optional<std::vector<std::string>> imageURLs_;
    int pageCount_ = 0;
    int exportType_ = 0;
    std::size_t index_ = 0;
    bool waiting_ = false;
    bool dimmed_ = true;
    ExportPreviewImageView* imageView_ = nullptr;
    kit::TextField* nameLabel_ = nullptr;
    kit::WrappingLabel* sizeLabel_ = nullptr;
    kit::TextField* countLabel_ = nullptr;
    kit::Button* previousButton_ = nullptr;
    kit::Button* nextButton_ = nullptr;
    kit::ProgressIndicator* spinner_ = nullptr;
};
