/*
 * Builds a layered PSD file in memory as big-endian bytes and puts it on disk in one step.
 * writePSDToURL renders the visible layers of a canvas into equally sized images, adds them front
 * first to a ZDPSDDocument and calls writeToFile, which asks data() for the bytes. data() splits
 * the images into straight RGBA planes and compresses them on worker threads, then writes header,
 * layer records, channel data and a flattened picture in that order. Lengths that are known only
 * afterwards are written as zero and patched through set32. Size and images must be checked before
 * the workers start, because they dereference the images unconditionally.
 */
#include "DocumentModel.subproj/ZDPSDWriter.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Log.h"

namespace {

// Keeps the low eight bits of v. put16 and put32 are built on it with the high part first, so
// put32 of 0x00010203 appends 00 01 02 03, the byte order PSD uses.
void put8(fnd::Bytes& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); }
void put16(fnd::Bytes& out, unsigned v) {
    put8(out, (v >> 8) & 0xff);
    put8(out, v & 0xff);
}
void put32(fnd::Bytes& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xffff);
}
// Overwrites four bytes already in out, high byte first, without growing it: at + 3 must lie
// inside the buffer. It fills in length fields that were reserved with put32(out, 0).
void set32(fnd::Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// Appends the characters without a length or a closing zero, as the four-letter signatures and
// keys need it.
void putText(fnd::Bytes& out, const char* text) {
    for (; *text; ++text) put8(out, static_cast<unsigned char>(*text));
}

// UTF-8 to UTF-16 code units (bad sequences become U+FFFD).
std::vector<std::uint16_t> utf16(const std::string& s) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        // The number of continuation bytes the lead byte announces: 0x41 gives 0, 0xC3 gives 1,
        // 0xE2 gives 2, 0xF0 gives 3. A stray continuation byte such as 0x82 gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A bad lead byte, or a sequence cut off by the end of the string, uses up one byte and
        // yields one U+FFFD; this test also keeps s[i + k] below inside the string.
        if (extra < 0 || i + extra >= s.size()) {
            ++i;
        } else {
            // The shifted mask strips the length bits of the lead byte. E2 82 AC: 0xE2 & 0x0F is
            // 2, then 0x82, then 0x20AC, the euro sign. ASCII is taken whole, since the mask 0x3F
            // would cut off bit 6.
            cp = extra == 0 ? c : c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                const unsigned char d = static_cast<unsigned char>(s[i + k]);
                if ((d & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (d & 0x3F);
            }
            // After a wrong continuation byte only the lead is skipped, so the next byte can still
            // start a character of its own.
            i += ok ? extra + 1 : 1;
            if (!ok || cp > 0x10FFFF) cp = 0xFFFD;
        }
        // Code points past 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    return units;
}

// Straight-alpha RGBA planes of an image.
struct Planes {
    int width = 0, height = 0;
    // Each plane holds width x height bytes, row after row without padding, so pixel (x, y) is at
    // y * width + x.
    std::vector<std::uint8_t> channel[4];  // R, G, B, A
};

Planes planesOf(const draw::Image& image) {
    Planes p;
    p.width = image.pixelWidth();
    p.height = image.pixelHeight();
    const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
    for (auto& c : p.channel) c.resize(n);
    const draw::BitmapView view = image.bitmap();
    // Premultiplied ARGB words to straight planes; most pixels are clear or opaque.
    for (int y = 0; y < p.height; ++y) {
        // Source rows are found through the view's stride, which may be larger than the pixels
        // need, while the planes are packed tight; hence the separate index for writing.
        const auto* row = reinterpret_cast<const std::uint32_t*>(view.data + static_cast<std::size_t>(y) * view.stride);
        std::size_t at = static_cast<std::size_t>(y) * p.width;
        for (int x = 0; x < p.width; ++x, ++at) {
            const std::uint32_t v = row[x];
            const unsigned a = v >> 24;
            unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // Divides the alpha out again, rounding to nearest: red 64 at alpha 128 gives (64 *
            // 255 + 64) / 128 = 128. Alpha 0 must stay out of here because of the division, and
            // 255 would change nothing. The min holds a component larger than its alpha at 255.
            if (a != 255 && a != 0) {
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            p.channel[0][at] = static_cast<std::uint8_t>(r);
            p.channel[1][at] = static_cast<std::uint8_t>(g);
            p.channel[2][at] = static_cast<std::uint8_t>(b);
            p.channel[3][at] = static_cast<std::uint8_t>(a);
        }
    }
    return p;
}

// A channel as PackBits: one 16-bit byte count per row, then the rows.
void packChannel(const std::vector<std::uint8_t>& plane, int width, int height, fnd::Bytes& counts,
                 fnd::Bytes& rows) {
    // Both buffers are appended to and not cleared, which lets data() chain the four channels of
    // the merged picture through one pair of buffers.
    for (int y = 0; y < height; ++y) {
        const std::size_t before = rows.size();
        ZDPSDDocument::packBitsRow(plane.data() + static_cast<std::size_t>(y) * width, width, rows);
        // The packed size of a row is how far rows grew. At the largest width, 30000, a row takes
        // at most 30000 + 235 bytes, so the count fits 16 bits.
        put16(counts, static_cast<unsigned>(rows.size() - before));
    }
}

}  // namespace

// Appends one packed row to out, leaving what is already there. The row 5 5 5 7 8 becomes FE 05
// (257 - 3, then the value) and 01 07 08 (literal length less one, then the bytes).
void ZDPSDDocument::packBitsRow(const std::uint8_t* row, int count, fnd::Bytes& out) {
    // Runs of three or more repeat; shorter ones stay inside literals, so
    // every literal shorter than 128 bytes is followed by a run that saves at
    // least one byte. The row then grows by no more than one header byte per
    // 128 bytes, which is what the buffer holds.
    const std::size_t base = out.size();
    // A zero or negative count makes length 0; the loop is then skipped and out keeps its old
    // size.
    const std::size_t length = count > 0 ? static_cast<std::size_t>(count) : 0;
    out.resize(base + length + (length + 127) / 128);
    // Taken after the resize, which may move the storage. Nothing may grow out while w is in use.
    std::uint8_t* w = out.data() + base;
    // Counts equal bytes from at on, stopping at the row's end and at 128, the longest run one
    // header can express (257 - 128 = 129).
    auto runAt = [&](int at) {
        int run = 1;
        while (at + run < count && run < 128 && row[at + run] == row[at]) ++run;
        return run;
    };
    int i = 0;
    while (i < count) {
        const int run = runAt(i);
        // A pair repeats only where a literal would cost more (it is not
        // inside one); one header either way.
        if (run >= 3 || (run == 2 && (i + 2 >= count || runAt(i + 2) >= 3))) {
            *w++ = static_cast<std::uint8_t>(257 - run);  // -(run - 1) as a byte
            *w++ = row[i];
            i += run;
            continue;
        }
        // A literal starts where no run of three begins, so it takes at least one byte and literal
        // - 1 cannot drop below zero. It ends at 128 bytes or before a run of three. The row 1 2 2
        // 3 stays one literal of 5 packed bytes; breaking out the pair would take 6.
        const int start = i;
        int literal = 0;
        while (i < count && literal < 128) {
            if (i + 2 < count && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i;
            ++literal;
        }
        *w++ = static_cast<std::uint8_t>(literal - 1);
        std::memcpy(w, row + start, static_cast<std::size_t>(literal));
        w += literal;
    }
    // Cuts off the unused part of the worst-case space. The length is measured from the start of
    // out, so earlier rows are kept.
    out.resize(static_cast<std::size_t>(w - out.data()));
}

std::optional<fnd::Bytes> ZDPSDDocument::data() const {
    if (width_ < 1 || height_ < 1 || width_ > MaximumSide || height_ > MaximumSide) {
        fnd::logf("A PSD document cannot be %d by %d pixels (1 to %d a side)", width_, height_, MaximumSide);
        return std::nullopt;
    }
    // Checked for all layers before any thread starts: the workers below dereference layer.image
    // without a test.
    for (const Layer& layer : layers_) {
        if (!layer.image || layer.image->pixelWidth() > MaximumSide || layer.image->pixelHeight() > MaximumSide) {
            fnd::logf("The PSD layer \"%s\" has no picture of a size the format holds", layer.name.c_str());
            return std::nullopt;
        }
    }
    // Each layer's planes and packed channels are made on a thread of their own.
    struct Packed {
        // Indexed like Planes::channel: 0 to 2 are red, green and blue, 3 is alpha.
        fnd::Bytes counts[4], rows[4];
    };
    // Both vectors get their final size before the workers start. Worker k writes to slot k and no
    // other, so no lock is needed, but resizing either vector while they run would break this.
    std::vector<Planes> planes(layers_.size());
    std::vector<Packed> packed(layers_.size());
    {
        std::vector<std::future<void>> work;
        for (std::size_t k = 0; k < layers_.size(); ++k)
            work.push_back(std::async(std::launch::async, [&, k] {
                planes[k] = planesOf(*layers_[k].image);
                for (int c = 0; c < 4; ++c)
                    packChannel(planes[k].channel[c], planes[k].width, planes[k].height, packed[k].counts[c], packed[k].rows[c]);
            }));
        // Waits for every worker and passes on an exception thrown in one. The planes and packed
        // rows live outside this block, so they outlast the futures that write to them.
        for (auto& w : work) w.get();
    }

    fnd::Bytes out;
    putText(out, "8BPS");
    put16(out, 1);
    for (int i = 0; i < 6; ++i) put8(out, 0);
    put16(out, 4);  // RGB and the merged transparency
    // PSD puts the height before the width.
    put32(out, static_cast<std::uint32_t>(height_));
    put32(out, static_cast<std::uint32_t>(width_));
    put16(out, 8);
    put16(out, 3);  // RGB colour mode
    put32(out, 0);  // no colour mode data
    put32(out, 0);  // no image resources

    // Layer and mask information.
    const std::size_t sectionAt = out.size();
    put32(out, 0);
    if (!layers_.empty()) {
        const std::size_t infoAt = out.size();
        put32(out, 0);
        // Negative: the merged picture's first alpha channel is its transparency.
        put16(out, static_cast<std::uint16_t>(-static_cast<int>(layers_.size())));
        // Records and channel data run bottom layer first.
        std::vector<fnd::Bytes> channelData;
        // layers_ is front first, so it is walked backwards. The test k-- > 0 stops an unsigned
        // index correctly at zero.
        for (std::size_t k = layers_.size(); k-- > 0;) {
            const Layer& layer = layers_[k];
            const Planes& p = planes[k];
            // The frame goes out as top, left, bottom, right. A negative position keeps its two's
            // complement bits through the cast.
            put32(out, static_cast<std::uint32_t>(layer.top));
            put32(out, static_cast<std::uint32_t>(layer.left));
            put32(out, static_cast<std::uint32_t>(layer.top + p.height));
            put32(out, static_cast<std::uint32_t>(layer.left + p.width));
            put16(out, 4);
            fnd::Bytes data;
            // The transparency channel has id -1 and comes first; it is taken from plane 3, while
            // ids 0 to 2 match the plane numbers.
            static constexpr int ids[4] = {-1, 0, 1, 2};
            for (int id : ids) {
                const fnd::Bytes& counts = packed[k].counts[id < 0 ? 3 : id];
                const fnd::Bytes& rows = packed[k].rows[id < 0 ? 3 : id];
                put16(out, static_cast<std::uint16_t>(id));
                // The channel's length counts the two-byte compression code too: 20 bytes of row
                // counts and 300 of rows give 322.
                put32(out, static_cast<std::uint32_t>(2 + counts.size() + rows.size()));
                put16(data, 1);
                data.insert(data.end(), counts.begin(), counts.end());
                data.insert(data.end(), rows.begin(), rows.end());
            }
            // Held back until the last record is written, because the format wants the records of
            // all layers before any pixels, both in the same order.
            channelData.push_back(std::move(data));
            putText(out, "8BIMnorm");
            put8(out, 255);  // opacity
            put8(out, 0);    // base clipping
            put8(out, 0);    // visible
            put8(out, 0);
            // Collected apart from out because its total length has to be written ahead of it.
            fnd::Bytes extra;
            put32(extra, 0);  // no mask
            put32(extra, 0);  // no blending ranges
            // The name as a Pascal string padded to 4, and in full as UTF-16.
            const std::string shortName = layer.name.substr(0, 255);
            // The length byte limits the name to 255 bytes, and padding counts that byte: a
            // four-letter name takes 1 + 4 bytes and 3 zeros. The 8 bytes before it do not disturb
            // the alignment.
            put8(extra, static_cast<unsigned>(shortName.size()));
            for (char c : shortName) put8(extra, static_cast<unsigned char>(c));
            while (extra.size() % 4) put8(extra, 0);
            const auto units = utf16(layer.name);
            fnd::Bytes unicode;
            // Counts UTF-16 units, not characters, so a surrogate pair counts as 2. Three letters
            // take 4 + 6 bytes and are padded to 12, and the block's length includes the padding.
            put32(unicode, static_cast<std::uint32_t>(units.size()));
            for (std::uint16_t u : units) put16(unicode, u);
            while (unicode.size() % 4) put8(unicode, 0);
            putText(extra, "8BIMluni");
            put32(extra, static_cast<std::uint32_t>(unicode.size()));
            extra.insert(extra.end(), unicode.begin(), unicode.end());
            put32(out, static_cast<std::uint32_t>(extra.size()));
            out.insert(out.end(), extra.begin(), extra.end());
        }
        for (const fnd::Bytes& data : channelData) out.insert(out.end(), data.begin(), data.end());
        // The layer info must have an even length. The pad byte comes before the length is patched
        // so that it is counted; the 4 bytes of the length field are not.
        if ((out.size() - infoAt - 4) % 2) put8(out, 0);
        set32(out, infoAt, static_cast<std::uint32_t>(out.size() - infoAt - 4));
        put32(out, 0);  // no global layer mask
        set32(out, sectionAt, static_cast<std::uint32_t>(out.size() - sectionAt - 4));
    }

    // The merged picture: the layers over each other, bottom first, in
    // premultiplied integers (each layer's straight colour times its alpha).
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    std::vector<std::uint8_t> merged[4];
    for (auto& c : merged) c.assign(n, 0);
    // Painted in the same back-to-front order as the records, so that front layers cover those
    // behind.
    for (std::size_t k = layers_.size(); k-- > 0;) {
        const Layer& layer = layers_[k];
        const Planes& p = planes[k];
        for (int y = 0; y < p.height; ++y) {
            // A layer may reach past the document's edges; rows and columns outside are skipped
            // and not wrapped into neighbouring rows.
            const int dy = layer.top + y;
            if (dy < 0 || dy >= height_) continue;
            for (int x = 0; x < p.width; ++x) {
                const int dx = layer.left + x;
                if (dx < 0 || dx >= width_) continue;
                const std::size_t s = static_cast<std::size_t>(y) * p.width + x;
                const std::size_t d = static_cast<std::size_t>(dy) * width_ + dx;
                const unsigned a = p.channel[3][s];
                if (a == 0) continue;
                if (a == 255) {
                    for (int c = 0; c < 3; ++c) merged[c][d] = p.channel[c][s];
                    merged[3][d] = 255;
                    continue;
                }
                // Source over destination with rounding: 200 at alpha 128 over a stored 100 gives
                // (200 * 128 + 100 * 127 + 127) / 255 = 150. The stored value is already
                // premultiplied, so it is scaled by keep alone.
                const unsigned keep = 255 - a;
                for (int c = 0; c < 3; ++c)
                    merged[c][d] = static_cast<std::uint8_t>((p.channel[c][s] * a + merged[c][d] * keep + 127) / 255);
                merged[3][d] = static_cast<std::uint8_t>(a + (merged[3][d] * keep + 127) / 255);
            }
        }
    }
    // One compression code serves the whole merged picture, and the row counts of its four
    // channels stand together ahead of all rows. Layer channels, by contrast, carry a code and
    // counts of their own.
    put16(out, 1);
    fnd::Bytes counts, rows;
    std::vector<std::uint8_t> plane(n);
    for (int c = 0; c < 4; ++c) {
        for (std::size_t i = 0; i < n; ++i) {
            // The sums are premultiplied, so partly covered pixels are divided by their alpha
            // again: 100 at alpha 128 becomes (100 * 255 + 64) / 128 = 199.
            const unsigned a = merged[3][i];
            if (c == 3) plane[i] = static_cast<std::uint8_t>(a);
            else if (a == 0) plane[i] = 255;  // uncovered pixels are transparent white
            else if (a == 255) plane[i] = merged[c][i];
            else plane[i] = static_cast<std::uint8_t>(std::min(255u, (merged[c][i] * 255u + a / 2) / a));
        }
        packChannel(plane, width_, height_, counts, rows);
    }
    out.insert(out.end(), counts.begin(), counts.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// The bytes go to a neighbour of path, which is then renamed over it. A failure while writing
// therefore leaves an earlier file at path as it was.
bool ZDPSDDocument::writeToFile(const std::string& path) const {
    auto bytes = data();
    if (!bytes) return false;
    const std::string temporary = path + ".writing";
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        // Closed before the test, since buffered bytes may fail to reach the disk only at this
        // point. A file that could not be opened ends up in the same branch.
        out.close();
        if (!out) {
            fnd::logf("Could not write the PSD file %s", path.c_str());
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        fnd::logf("Could not write the PSD file %s: %s", path.c_str(), ec.message().c_str());
        // Reuses ec, so the rename's message has to be logged before this call.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

bool writePSDToURL(ZDModel& canvas, const std::string& path, const draw::Rect& bounds, double scale) {
    std::shared_ptr<const ZDExportSettings> settings;
    if (canvas.portfolio()) settings = canvas.portfolio()->exportSettings();
    // A canvas without a portfolio, or a portfolio without settings, is exported with default
    // settings.
    if (!settings) settings = std::make_shared<const ZDExportSettings>();
    const bool nonPrinting = settings->exportNonPrintingLayers();
    const double W = bounds.size.width * scale, H = bounds.size.height * scale;
    // Written as !(W >= 1) so that NaN is refused as well. Sizes above MaximumSide pass here and
    // are refused by data().
    if (!(W >= 1) || !(H >= 1) || !std::isfinite(W) || !std::isfinite(H)) {
        fnd::logf("Could not create a PSD document sized %g x %g", W, H);
        return false;
    }
    ZDPSDDocument document;
    document.setWidth(static_cast<int>(std::trunc(W)));
    document.setHeight(static_cast<int>(std::trunc(H)));

    // The order of the canvas's layers is kept: the first one added ends up on top. One layer that
    // cannot be drawn ends the export before any file is touched.
    for (const auto& layer : canvas.combinedLayers()) {
        if (!layer || !layer->isVisible()) continue;
        ZDGraphic2Image renderer(layer->tempArrayOfLayerGraphics(), &canvas, true);
        renderer.setScale(scale);
        renderer.setIgnorePrintableSetting(nonPrinting);
        renderer.setDrawBackground(false);
        renderer.setBounds(bounds);
        draw::Image::Ptr image = renderer.image();
        if (!image) {
            fnd::logf("Could not draw the layer \"%s\" for the PSD file", layer->name().c_str());
            return false;
        }
        // The frame (0, 0, W, H) flipped to the document's top-left origin.
        document.addLayer({layer->name(), image, 0, 0});
    }

    const auto& backgroundGraphic = canvas.canvasBackgroundGraphic();
    const auto& color = canvas.backgroundColor();
    const bool hasImageFill = backgroundGraphic && backgroundGraphic->imageFill();
    // The setting alone is not enough: with neither an image fill nor a colour of nonzero alpha
    // there is nothing to paint, and no background layer is added.
    if (settings->drawTIFFBackground() && (hasImageFill || (color && color->alpha() != 0))) {
        // The canvas colour with the background graphic over it, over the
        // same area and at the same scale as the layers.
        ZDGraphic2Image renderer({}, &canvas, false);
        renderer.setBounds(bounds);
        renderer.setScale(scale);
        renderer.setShouldDefuzz(false);
        renderer.setBackgroundGraphic(backgroundGraphic);
        renderer.setBackgroundColor(color);
        renderer.setDrawBackground(true);
        draw::Image::Ptr image = renderer.image();
        if (!image) {
            fnd::logf("Could not create bitmap context for image sized {%g, %g}", W, H);
            return false;
        }
        // Added last, which puts it beneath the other layers.
        document.addLayer({"Background", image, 0, 0});
    }
    return document.writeToFile(path);
}
