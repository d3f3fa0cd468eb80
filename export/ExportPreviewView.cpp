/*
 * Shows one exported file at a time, with its picture or icon, name, size and place in the list. A
 * new list enters through setImageURLs, which goes back to the first file and calls
 * updatePreviewDisplay; that loads the picture, measures the file and fills the labels, or calls
 * disableUX when there is nothing to show. The stepping actions change index_ and take the same
 * path. didStartNewPreview remembers the current path and didFinishPreviewWithPreviews looks it up
 * in the new list. The export type and page count are only stored, so set them before the list
 * arrives.
 */
#include "export/ExportPreviewView.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "DravelShapes/ZDExportSettings.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/ImageDecodersPSD.h"
#include "export/ExportFileWrapper.h"
#include "foundation/Strings.h"
#include "kit/Button.h"
#include "kit/ImageRegistry.h"
#include "kit/ProgressIndicator.h"
#include "kit/TextField.h"
#include "kit/WrappingLabel.h"

namespace fs = std::filesystem;

// The picture, scaled to fit, over a checkerboard when the export is transparent.
class ExportPreviewImageView : public kit::View {
public:
    using kit::View::View;
    std::shared_ptr<const draw::Image> image;
    bool drawBackground = false;
    bool scalesUp = false;

    // The centred rectangle in which the picture fits the bounds with its proportions kept. In a
    // 200 by 100 view a 400 by 100 picture gets k = 0.5 and lands at (0, 25), 200 by 50. A 50 by
    // 50 one is held at k = 1 and lands at (75, 25), or at (50, 0), 100 by 100, when scalesUp is
    // set.
    draw::Rect rectCoveredByImage() const {
        if (!image) return {};
        const draw::Size s = image->size();
        const double W = bounds().size.width, H = bounds().size.height;
        // Written as negated tests so that a NaN size is refused along with zero and negative
        // ones, before the divisions below.
        if (!(s.width > 0) || !(s.height > 0)) return {};
        double k = std::min(W / s.width, H / s.height);
        if (!scalesUp) k = std::min(k, 1.0);
        return {(W - s.width * k) * 0.5, (H - s.height * k) * 0.5, s.width * k, s.height * k};
    }
    void drawRect(const draw::Rect&, draw::Context& context) override {
        if (!image) return;
        const draw::Rect r = rectCoveredByImage();
        if (drawBackground) {
            // A light checkerboard of 8-point squares shows what is transparent.
            context.saveGState();
            // The squares start at or before the picture's corner and may run past its far edges,
            // so without the clip grey would show around it.
            context.clipToRect(r);
            context.fillRect(r, draw::Color::calibratedRGB(1, 1, 1, 1));
            const draw::Color grey = draw::Color::calibratedRGB(0.85, 0.85, 0.85, 1);
            // Squares on whole points, so that neighbours meet without seams.
            const double left = std::floor(r.origin.x), bottom = std::floor(r.origin.y);
            for (double y = bottom; y < r.origin.y + r.size.height; y += 8)
                for (double x = left; x < r.origin.x + r.size.width; x += 8)
                    if ((static_cast<long>((x - left) / 8) + static_cast<long>((y - bottom) / 8)) % 2)
                        context.fillRect({x, y, 8, 8}, grey);
            context.restoreGState();
        }
        context.drawImage(*image, r);
    }
};

namespace {

std::shared_ptr<const draw::Image> icon(const char* name, const char* themeIcon) {
    auto& registry = kit::ImageRegistry::shared();
    registry.setThemeIconName(name, themeIcon);
    return registry.render(name, {128, 128}, 2.0);
}

std::shared_ptr<const draw::Image> fileIcon() { return icon("ExportFileIcon", "text-x-generic"); }

// The format's "%d"s replaced by the numbers in order.
std::string formatNumbers(std::string format, std::initializer_list<int> numbers) {
    std::size_t at = 0;
    for (int n : numbers) {
        at = format.find("%d", at);
        if (at == std::string::npos) break;
        const std::string text = std::to_string(n);
        format.replace(at, 2, text);
        // Continue after the inserted digits, so the next search looks only at the rest of the
        // format.
        at += text.size();
    }
    return format;
}

bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    std::string ext = fs::path(path).extension().string();
    // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
    // char can hold in a UTF-8 name.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* e : extensions)
        if (ext == e) return true;
    return false;
}

fnd::Bytes readAll(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    fnd::Bytes bytes;
    if (ok) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ok = ok && !in.bad();
    return bytes;
}

// The pixel size a bitmap file's header gives (PNG, JPEG, GIF, BMP, TIFF),
// read without decoding: a picture too large to decode for the pane (an
// export at a high resolution, drawn in bands) still has its size shown.
std::optional<draw::Size> headerPixelSize(const fnd::Bytes& b) {
    // The readers below give 0 for a field that runs past the end of the data, so a truncated
    // header ends as a zero size, which the size lambda turns into nullopt.
    const std::size_t n = b.size();
    auto be16 = [&](std::size_t i) { return i + 2 <= n ? (unsigned(b[i]) << 8) | b[i + 1] : 0u; };
    auto le16 = [&](std::size_t i) { return i + 2 <= n ? unsigned(b[i]) | (unsigned(b[i + 1]) << 8) : 0u; };
    auto be32 = [&](std::size_t i) { return i + 4 <= n ? (be16(i) << 16) | be16(i + 2) : 0u; };
    auto le32 = [&](std::size_t i) { return i + 4 <= n ? le16(i) | (le16(i + 2) << 16) : 0u; };
    auto size = [](double w, double h) -> std::optional<draw::Size> {
        if (!(w > 0) || !(h > 0)) return std::nullopt;
        return draw::Size{w, h};
    };
    switch (draw::imageFormatOfData(b.data(), n)) {
        case draw::ImageFormat::PNG: return size(be32(16), be32(20));  // IHDR follows the signature
        case draw::ImageFormat::GIF: return size(le16(6), le16(8));    // the logical screen
        case draw::ImageFormat::BMP: {
            // Going through int32 keeps the sign: a stored 0xFFFFFF9C is -100 and gives a height
            // of 100. h is a double, so negating the lowest int32 does not overflow.
            const double h = static_cast<std::int32_t>(le32(22));       // negative: rows top-down
            return size(static_cast<std::int32_t>(le32(18)), h < 0 ? -h : h);
        }
        case draw::ImageFormat::JPEG: {
            // The first start-of-frame marker holds the height and width.
            for (std::size_t i = 2; i + 9 < n;) {
                if (b[i] != 0xFF) return std::nullopt;
                const unsigned marker = b[i + 1];
                // These markers stand alone without a length field, so only their two bytes are
                // skipped.
                if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                    i += 2;
                    continue;
                }
                // C4, C8 and CC lie inside the range of the frame markers but do not start a
                // frame; C4, for one, holds Huffman tables, whose bytes are no size.
                const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                // In FF C0 00 11 08 01 E0 02 80 the height is 01 E0 = 480 at i + 5 and the width
                // 02 80 = 640 at i + 7, hence the order of the arguments.
                if (frame) return size(be16(i + 7), be16(i + 5));
                // The length counts its own two bytes but not the marker: FF E0 00 10 moves i on
                // by 2 + 16 = 18. Even a length of 0 moves it by 2, so the loop ends.
                i += 2 + be16(i + 2);
            }
            return std::nullopt;
        }
        case draw::ImageFormat::TIFF: {
            const bool little = b[0] == 'I';
            auto u16 = [&](std::size_t i) { return little ? le16(i) : be16(i); };
            auto u32 = [&](std::size_t i) { return little ? le32(i) : be32(i); };
            if (u16(2) != 42) return std::nullopt;  // BigTIFF (43): no size shown
            const std::size_t ifd = u32(4);
            const unsigned entries = u16(ifd);
            double w = 0, h = 0;
            for (unsigned e = 0; e < entries; ++e) {
                // An entry is 12 bytes long and the first follows the two-byte count. That count
                // comes from the file, so the check below stops at the end of the data whatever it
                // claims.
                const std::size_t at = ifd + 2 + 12 * std::size_t(e);
                if (at + 12 > n) break;
                const unsigned tag = u16(at), type = u16(at + 2);
                // A SHORT fills just the first two bytes of the four-byte value field. Read as a
                // LONG, a big-endian 640 (02 80 00 00) would come out as 41943040.
                const double value = type == 3 ? u16(at + 8) : u32(at + 8);  // SHORT or LONG
                if (tag == 256) w = value;
                if (tag == 257) h = value;
            }
            return size(w, h);
        }
        default: return std::nullopt;
    }
}

// Ghostscript draws the EPS into a PNG, in a process of its own that is
// stopped when it takes longer than the limit.
std::shared_ptr<const draw::Image> epsPicture(const std::string& path) {
    auto folder = exportfiles::makePrivateTemporaryFolder("zd-eps-");
    if (!folder) return nullptr;
    const std::string png = *folder + "/preview.png";
    const std::string output = "-sOutputFile=" + png;
    const pid_t child = ::fork();
    if (child < 0) {
        (void)exportfiles::removeItem(*folder);
        return nullptr;
    }
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execlp("gs", "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pngalpha", "-r72",
                 output.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    bool done = false;
    // At most five seconds, polled every 10 ms.
    for (int i = 0; i < 500 && !done; ++i) {
        // WNOHANG makes waitpid return 0 at once while the child still runs, so the loop can count
        // the time. The calling thread is held until the child ends or the limit is reached.
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child) done = true;
        else ::usleep(10000);
    }
    // The waitpid after the kill is needed too: until its status is collected, the stopped child
    // would remain as a zombie.
    if (!done) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::shared_ptr<const draw::Image> image;
    // Only a normal exit with status 0 inside the limit counts. When gs cannot be started the
    // child exits with 127 and the result is null, for which loadImage shows the file icon. The
    // PNG has to be read before its folder is removed.
    if (done && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        if (auto decoded = draw::Image::fromFile(png)) image = *decoded;
    (void)exportfiles::removeItem(*folder);
    return image;
}

}  // namespace

ExportPreviewView::ExportPreviewView(const draw::Rect& frame) : kit::View(frame) {
    const double w = frame.size.width, h = frame.size.height;
    auto image = std::make_unique<ExportPreviewImageView>(draw::Rect{0, 70, w, h - 70});
    imageView_ = addSubview(std::move(image));
    nameLabel_ = addSubview(kit::TextField::labelWithString({0, 46, w, 18}, ""));
    sizeLabel_ = addSubview(std::make_unique<kit::WrappingLabel>(draw::Rect{0, 26, w, 18}));
    auto previous = std::make_unique<kit::Button>(draw::Rect{0, 0, 28, 22}, "\u25C0");
    previous->setTarget(this);
    previous->setAction("previousImage:");
    previous->setAccessibilityTitle("Previous file");  // a screen reader would read the arrow's symbol
    previousButton_ = addSubview(std::move(previous));
    countLabel_ = addSubview(kit::TextField::labelWithString({34, 2, w - 100, 18}, ""));
    auto next = std::make_unique<kit::Button>(draw::Rect{w - 60, 0, 28, 22}, "\u25B6");
    next->setTarget(this);
    next->setAction("nextImage:");
    next->setAccessibilityTitle("Next file");
    nextButton_ = addSubview(std::move(next));
    auto spinner = std::make_unique<kit::ProgressIndicator>(draw::Rect{w - 24, 0, 20, 20});
    spinner->setStyle(kit::ProgressIndicatorStyle::Spinning);
    spinner_ = addSubview(std::move(spinner));
    // Comes last because it disables the labels and buttons and starts the spinner, which all have
    // to exist by now.
    setImageURLs(std::nullopt);
}

// Frames build upwards from the button row. One line of text gives sizeHeight 18, the name at 46
// and the picture at 70, as in the constructor; a text 40 high puts them at 68 and 92. It has to
// run after a change of the size text, whose height moves everything above it.
void ExportPreviewView::layoutTexts() {
    const double w = bounds().size.width, h = bounds().size.height;
    const double sizeHeight = std::max(18.0, std::ceil(sizeLabel_->heightForWidth(w)));
    sizeLabel_->setFrame({0, 26, w, sizeHeight});
    const double nameY = 26 + sizeHeight + 2;
    nameLabel_->setFrame({0, nameY, w, 18});
    const double imageY = nameY + 24;
    imageView_->setFrame({0, imageY, w, std::max(0.0, h - imageY)});
}

void ExportPreviewView::resizeSubviewsWithOldSize(draw::Size oldSize) {
    // The base class goes first, so that the frames computed from the texts are the ones that
    // remain.
    kit::View::resizeSubviewsWithOldSize(oldSize);
    layoutTexts();
}

ExportPreviewView::~ExportPreviewView() = default;

const kit::ActionTable& ExportPreviewView::actionTable() const {
    using C = ExportPreviewView;
    // The names must match the strings given to setAction in the constructor. The table is built
    // once, on the first call, on top of the base class's table.
    static const kit::ActionTable table = kit::ActionTable::of<C>(
        kit::View::actionTable(), {{"nextImage:", &C::nextImage}, {"previousImage:", &C::previousImage}});
    return table;
}

void ExportPreviewView::setDrawBackground(bool on) {
    imageView_->drawBackground = on;
    imageView_->setNeedsDisplay(true);
}
bool ExportPreviewView::drawsBackground() const { return imageView_->drawBackground; }

// nullopt means a preview is being made and starts the spinner; an empty list means it ended
// without files and stops it. Both clear the picture through disableUX.
void ExportPreviewView::setImageURLs(std::optional<std::vector<std::string>> urls) {
    imageURLs_ = std::move(urls);
    // Reset before the display is updated, which indexes the new list without a check: an index
    // kept from a longer list could run past its end.
    index_ = 0;
    updatePreviewDisplay();
    waiting_ = !imageURLs_;
    // The spinner shows only while a preview is being made.
    spinner_->setHidden(!waiting_);
    if (waiting_) spinner_->startAnimation();
    else spinner_->stopAnimation();
}

void ExportPreviewView::didStartNewPreview() {
    // Taken before setImageURLs drops the list and resets the index.
    if (imageURLs_ && index_ < imageURLs_->size()) lastViewedURL_ = (*imageURLs_)[index_];
    else lastViewedURL_.reset();
    setImageURLs(std::nullopt);
    // A transparent export has to switch the checkerboard on again after this.
    setDrawBackground(false);
}

void ExportPreviewView::didFinishPreviewWithPreviews(std::optional<std::vector<std::string>> urls) {
    setImageURLs(std::move(urls));
    // setImageURLs has already shown the first file; the one viewed before replaces it only if the
    // same path is in the new list.
    if (lastViewedURL_ && imageURLs_) {
        auto it = std::find(imageURLs_->begin(), imageURLs_->end(), *lastViewedURL_);
        if (it != imageURLs_->end()) {
            index_ = static_cast<std::size_t>(it - imageURLs_->begin());
            updatePreviewDisplay();
        }
    }
    spinner_->stopAnimation();
    spinner_->setHidden(true);
}

void ExportPreviewView::didFailPreview(const std::string& message) {
    // The empty list clears the picture and dims the labels first; the texts set afterwards
    // replace those left from the last file. Only the size label, which now holds the message, is
    // enabled again, and labelsDimmed stays true.
    didFinishPreviewWithPreviews(std::vector<std::string>{});
    nameLabel_->setStringValue(fnd::localizedString("No preview"));
    sizeLabel_->setStringValue(message);
    countLabel_->setStringValue({});
    sizeLabel_->setEnabled(true);
    layoutTexts();
}

void ExportPreviewView::nextImage(kit::Object*) {
    // Adding 1 to the index, rather than taking 1 from the size, keeps the unsigned arithmetic
    // from wrapping around for an empty list.
    if (imageURLs_ && index_ + 1 < imageURLs_->size()) {
        ++index_;
        updatePreviewDisplay();
    }
}

void ExportPreviewView::previousImage(kit::Object*) {
    // An index above 0 implies a list, because setImageURLs resets it whenever the list changes.
    if (index_ > 0) {
        --index_;
        updatePreviewDisplay();
    }
}

// Clears the picture and disables the controls but leaves the label texts, so the last file's name
// and size stay in place while a new preview is made.
void ExportPreviewView::disableUX() {
    imageView_->image.reset();
    imageView_->setNeedsDisplay(true);
    dimmed_ = true;
    for (kit::Control* label : std::initializer_list<kit::Control*>{nameLabel_, sizeLabel_, countLabel_}) label->setEnabled(false);
    previousButton_->setEnabled(false);
    nextButton_->setEnabled(false);
}

void ExportPreviewView::updatePreviewDisplay() {
    if (!imageURLs_ || imageURLs_->empty()) return disableUX();
    const std::string& path = (*imageURLs_)[index_];
    auto picture = loadImage(path, exportType_);
    if (!picture) return disableUX();
    dimmed_ = false;
    for (kit::Control* label : std::initializer_list<kit::Control*>{nameLabel_, sizeLabel_, countLabel_}) label->setEnabled(true);
    std::string name = fs::path(path).filename().string();
    if (exportType_ == ExportTypePDF && pageCount_ > 0)
        name += formatNumbers(fnd::localizedString(" (%d pages)"), {pageCount_});
    // The picture is the file's own for the bitmap types and PSD (not the
    // icons, nor Ghostscript's drawing of an EPS): its pixels give the size,
    // and a large file is read and decoded once, not twice, on the main thread.
    const bool ownPicture = exportType_ != ExportTypeEPS && picture->sourceFormat() != draw::ImageFormat::Unknown &&
                            picture->sourceFormat() != draw::ImageFormat::PDF;
    const FileInfo info = previewFileInfo(path, ownPicture ? picture.get() : nullptr);
    imageView_->image = picture;
    // Set for each file, since the same image view is used again. These types show an icon, which
    // may grow with the pane; other pictures are not enlarged beyond their own size.
    imageView_->scalesUp = exportType_ == ExportTypeTessary || exportType_ == ExportTypeDravel ||
                           exportType_ == ExportTypeVisioXML || exportType_ == ExportTypeSVG;
    imageView_->setNeedsDisplay(true);
    // The desktop shows a ":" of a file name as "/".
    std::replace(name.begin(), name.end(), ':', '/');
    nameLabel_->setStringValue(name);
    const std::string bytes = abbreviatedStringForBytes(info.bytes);
    if (info.pixelSize) {
        char text[96];
        std::snprintf(text, sizeof text, "%.0f x %.0f px (%s)", info.pixelSize->width, info.pixelSize->height,
                      bytes.c_str());
        sizeLabel_->setStringValue(text);
    } else {
        sizeLabel_->setStringValue(bytes);
    }
    layoutTexts();
    countLabel_->setStringValue(formatNumbers(fnd::localizedString("File %d of %d"),
                                                {static_cast<int>(index_ + 1), static_cast<int>(imageURLs_->size())}));
    previousButton_->setEnabled(index_ > 0);
    nextButton_->setEnabled(index_ + 1 < imageURLs_->size());
}

// A null result makes updatePreviewDisplay call disableUX, while an icon keeps the name, size and
// buttons in use. An EPS that Ghostscript could not draw therefore falls back to an icon; a PSD
// that cannot be read or decoded gives null.
std::shared_ptr<const draw::Image> ExportPreviewView::loadImage(const std::string& path, int type) {
    switch (type) {
        case ExportTypeTessary:
        case ExportTypeDravel:
        case ExportTypeVisioXML: return fileIcon();
        case ExportTypeSVG: return icon("ZDSVG", "image-svg+xml");
        case ExportTypeHTML:
            if (!hasExtension(path, {".png", ".jpg", ".jpeg", ".tif", ".tiff"})) return fileIcon();
            break;
        case ExportTypeEPS: {
            auto picture = epsPicture(path);
            return picture ? picture : fileIcon();
        }
        case ExportTypePSD: {
            bool ok = false;
            const fnd::Bytes bytes = readAll(path, ok);
            if (!ok) return nullptr;
            auto decoded = draw::decodePSDComposite(bytes.data(), bytes.size());
            return decoded ? std::shared_ptr<const draw::Image>(*decoded) : nullptr;
        }
        default: break;
    }
    auto decoded = draw::Image::fromFile(path);
    if (decoded) return *decoded;
    // A bitmap too large to decode for the pane shows as a file, with its
    // name and size: the export was made, and can be saved.
    bool ok = false;
    const fnd::Bytes bytes = readAll(path, ok);
    if (ok && headerPixelSize(bytes)) return fileIcon();
    return nullptr;
}

// Goes from the cheapest source to the dearest: stat for the bytes, then the pixels of decoded,
// and only then reading and decoding the file. A file whose pixels cannot be found still returns
// its bytes, with pixelSize empty.
ExportPreviewView::FileInfo ExportPreviewView::previewFileInfo(const std::string& path, const draw::Image* decoded) {
    FileInfo info;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::printf("Error reading image at %s\n", path.c_str());
        std::fflush(stdout);
        return info;
    }
    if (S_ISDIR(st.st_mode)) {
        std::error_code ec;
        // The error_code overloads report a folder that cannot be read without throwing. An error
        // left when the loop ends discards the partial sum, and the result is 0 bytes.
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec)) info.bytes += it->file_size(ec);
        if (ec) {
            std::printf("Error reading image at %s\n", path.c_str());
            std::fflush(stdout);
            return {};
        }
        return info;
    }
    info.bytes = static_cast<unsigned long long>(st.st_size);
    if (decoded && decoded->isBitmap() && decoded->pixelWidth() > 0 && decoded->pixelHeight() > 0) {
        info.pixelSize = draw::Size{static_cast<double>(decoded->pixelWidth()), static_cast<double>(decoded->pixelHeight())};
        return info;
    }
    bool ok = false;
    const fnd::Bytes bytes = readAll(path, ok);
    if (!ok) return info;
    if (draw::isPSDData(bytes.data(), bytes.size())) {
        if (auto image = draw::decodePSDComposite(bytes.data(), bytes.size()))
            info.pixelSize = draw::Size{static_cast<double>((*image)->pixelWidth()), static_cast<double>((*image)->pixelHeight())};
        return info;
    }
    auto image = draw::Image::fromData(bytes);
    // Only bitmaps have a pixel size (a PDF page has none).
    if (image && (*image)->sourceFormat() != draw::ImageFormat::PDF && (*image)->sourceFormat() != draw::ImageFormat::Unknown &&
        (*image)->pixelWidth() > 0 && (*image)->pixelHeight() > 0)
        info.pixelSize = draw::Size{static_cast<double>((*image)->pixelWidth()), static_cast<double>((*image)->pixelHeight())};
    else if (!image)
        info.pixelSize = headerPixelSize(bytes);  // a bitmap too large to decode
    return info;
}

// Steps are of 1000, not 1024, with one decimal below 10: 1234567 goes through 1234.567 to
// 1.234567 and reads "1.2 MB", and 45678 reads "46 KB". The unit < 4 test keeps the index inside
// the five units, so larger values stay in PB.
std::string ExportPreviewView::abbreviatedStringForBytes(unsigned long long bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (value >= 999.95 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

std::shared_ptr<const draw::Image> ExportPreviewView::displayedImage() const { return imageView_->image; }
std::string ExportPreviewView::nameText() const { return nameLabel_->stringValue(); }
std::string ExportPreviewView::sizeText() const { return sizeLabel_->stringValue(); }
std::string ExportPreviewView::countText() const { return countLabel_->stringValue(); }
bool ExportPreviewView::previousEnabled() const { return previousButton_->isEnabled(); }
bool ExportPreviewView::nextEnabled() const { return nextButton_->isEnabled(); }
