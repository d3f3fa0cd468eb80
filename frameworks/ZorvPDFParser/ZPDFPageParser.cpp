// The page walk over poppler's core: an output device that hands each
// painted path, clip, text run and image to the delegate in page
// coordinates. poppler's own messages are swallowed (a damaged file gives
// an error or less content, never text on standard error).

#include "ZorvPDFParser/ZPDFPageParser.h"

#include "foundation/Log.h"

#include <cmath>
#include <mutex>
#include <optional>

#include <poppler/Error.h>
#include <poppler/GfxFont.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/OutputDev.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <poppler/UTF.h>
#include <goo/GooString.h>

#include "draw/PathBoolean.h"
#include "foundation/PropertyListSupport.h"

namespace zpdf {
namespace {

// Poppler keeps process-wide parameters and is used one document at a time.
std::recursive_mutex& popplerMutex() {
    static std::recursive_mutex m;
    return m;
}

void initializePoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
        globalParams->setErrQuiet(true);
        setErrorCallback([](ErrorCategory, Goffset, const char*) {});
    });
}

std::optional<draw::Color> rgbColor(const GfxRGB& rgb) {
    return draw::Color::calibratedRGB(colToDbl(rgb.r), colToDbl(rgb.g), colToDbl(rgb.b), 1);
}

std::string utf8(const Unicode* u, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        unsigned long cp = u[i];
        if (cp == 0 || cp > 0x10FFFF) cp = 0xFFFD;
        fnd::plist::appendUTF8(out, static_cast<char32_t>(cp));
    }
    return out;
}

class Device : public OutputDev {
public:
    explicit Device(PageParserDelegate& delegate) : delegate_(delegate) {}

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return true; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }

    void stroke(GfxState* state) override {
        flushText();
        delegate_.strokePath(pathState(state));
    }
    void fill(GfxState* state) override {
        flushText();
        delegate_.fillPath(pathState(state));
    }
    void eoFill(GfxState* state) override { fill(state); }
    void clip(GfxState* state) override { addClip(state, false, false); }
    void eoClip(GfxState* state) override { addClip(state, true, false); }
    void clipToStrokePath(GfxState* state) override { addClip(state, false, true); }

    // The clips in force, for shadings: each graphics state level keeps the
    // ones it had (shared, not copied).
    void saveState(GfxState*) override { clipStack_.push_back(clips_); }
    void restoreState(GfxState*) override {
        if (clipStack_.empty()) return;
        clips_ = std::move(clipStack_.back());
        clipStack_.pop_back();
    }

    // Smooth shadings (function, axial and radial) are painted here in one
    // piece rather than split by poppler into strips over the clip's box: a
    // filled path of the clip in force, in a colour of the shading. Meshes
    // (types 4 to 7) are split into their own triangles and patches.
    bool useShadedFills(int type) override { return type >= 1 && type <= 3; }
    bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override {
        double x0, y0, x1, y1;
        shading->getDomain(&x0, &y0, &x1, &y1);
        std::vector<GfxColor> samples;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                GfxColor c;
                shading->getColor(x0 + (x1 - x0) * i / 2, y0 + (y1 - y0) * j / 2, &c);
                samples.push_back(c);
            }
        return shadedFill(state, shading, samples);
    }
    bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double, double) override {
        return shadedFill(state, shading, univariateSamples(shading));
    }
    bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double, double) override {
        return shadedFill(state, shading, univariateSamples(shading));
    }

    void drawChar(GfxState* state, double x, double y, double dx, double dy, double, double, CharCode, int,
                  const Unicode* u, int uLen) override {
        if (state->getRender() == 3) return;  // invisible text
        double px, py, ex, ey;
        state->transform(x, y, &px, &py);
        state->transform(x + dx, y + dy, &ex, &ey);
        std::string fontName;
        if (GfxFont* font = state->getFont().get())
            if (const std::optional<std::string>& name = font->getName()) fontName = *name;
        if (auto plus = fontName.find('+'); plus == 6) fontName.erase(0, 7);
        double size = state->getTransformedFontSize();
        std::string glyph = utf8(u, uLen);
        // A glyph continues the run when it follows on the same baseline in the same font.
        bool continues = !run_.text.empty() && run_.fontName == fontName && std::fabs(run_.fontSize - size) < 0.01 &&
                         std::fabs(py - run_.baselineStart.y) < 0.5 &&
                         std::fabs(px - (run_.baselineStart.x + run_.advance)) < std::max(1.0, size * 0.3);
        if (!continues) {
            flushText();
            run_ = textState(state);
            run_.fontName = fontName;
            run_.fontSize = size;
            run_.baselineStart = {px, py};
            run_.advance = 0;
        } else if (px - (run_.baselineStart.x + run_.advance) > size * 0.15 && !glyph.empty() && glyph != " ") {
            run_.text += ' ';  // a visible gap is a space
        }
        run_.text += glyph;
        run_.advance = ex - run_.baselineStart.x;
        // Runs are bounded: a page of one endless line still ends.
        if (run_.text.size() > 64 * 1024) flushText();
    }

    void drawImage(GfxState* state, Object*, Stream* str, int width, int height, GfxImageColorMap* colorMap, bool,
                   const int*, bool) override {
        flushText();
        if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > Document::MaximumImagePixels || !colorMap ||
            !colorMap->isOk())
            return;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        ImageStream image(str, width, colorMap->getNumPixelComps(), colorMap->getBits());
        image.reset();
        for (int row = 0; row < height; ++row) {
            unsigned char* p = image.getLine();
            if (!p) break;
            for (int x = 0; x < width; ++x) {
                GfxRGB rgb;
                colorMap->getRGB(p + x * colorMap->getNumPixelComps(), &rgb);
                auto c = [](GfxColorComp v) { return static_cast<std::uint32_t>(std::lround(colToDbl(v) * 255)); };
                pixels[static_cast<std::size_t>(row) * width + x] = 0xFF000000u | (c(rgb.r) << 16) | (c(rgb.g) << 8) | c(rgb.b);
            }
        }
        image.close();
        auto made = draw::Image::fromBitmap(width, height, width * 4, reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                            72, 72, false);
        if (!made) return;
        // The image's unit square: its top row at user y = 1.
        double x0, y0, x1, y1;
        state->transform(0, 1, &x0, &y0);
        state->transform(1, 0, &x1, &y1);
        delegate_.drawImage(*made, {x0, y0, x1 - x0, y1 - y0}, pathState(state));
    }
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                         bool interpolate, Stream*, int, int, bool, bool) override {
        drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
    }
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream*, int, int, GfxImageColorMap*,
                             bool) override {
        drawImage(state, ref, str, width, height, colorMap, interpolate, nullptr, false);
    }

    void endPage() override { flushText(); }
    void flushText() {
        if (!run_.text.empty()) {
            // Trailing spaces are not part of the run's text.
            while (!run_.text.empty() && run_.text.back() == ' ') run_.text.pop_back();
            if (!run_.text.empty()) delegate_.drawText(run_);
        }
        run_ = GraphicsState{};
    }

private:
    // Colours along the shading's domain, its ends included.
    static std::vector<GfxColor> univariateSamples(GfxUnivariateShading* shading) {
        const double t0 = shading->getDomain0(), t1 = shading->getDomain1();
        std::vector<GfxColor> samples;
        for (int i = 0; i <= 4; ++i) {
            GfxColor c;
            if (shading->getColor(t0 + (t1 - t0) * i / 4, &c) > 0) samples.push_back(c);
        }
        return samples;
    }

    // Fills the clip in force (the page's clip box when nothing was clipped)
    // with the mean of the sampled colours. Nested clips paint where they all
    // overlap; a clip to a stroke (a line stroked with a gradient) paints that
    // stroke.
    bool shadedFill(GfxState* state, GfxShading* shading, const std::vector<GfxColor>& samples) {
        flushText();
        GraphicsState s = colours(state);
        GfxColorSpace* space = shading->getColorSpace();
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (const GfxColor& c : samples) {
            if (!space) break;
            GfxRGB rgb;
            space->getRGB(&c, &rgb);
            r += colToDbl(rgb.r), g += colToDbl(rgb.g), b += colToDbl(rgb.b);
            ++n;
        }
        if (n == 0) return true;  // nothing paintable: the shading is left out
        const draw::Color mean = draw::Color::calibratedRGB(r / n, g / n, b / n, 1);
        if (!clips_.empty() && clips_.back()->stroke) {
            GraphicsState line = clips_.back()->state;
            line.strokeColor = mean;
            line.strokeAlpha = s.fillAlpha;
            delegate_.strokePath(line);
            return true;
        }
        s.fillColor = mean;
        if (!clips_.empty()) {
            s.path = clipArea();
            if (s.path.empty()) return true;  // the clips do not overlap: nothing shows
        } else {
            double x0, y0, x1, y1;
            state->getClipBBox(&x0, &y0, &x1, &y1);
            s.path = {{PathElement::MoveTo, {{x0, y0}}},
                      {PathElement::LineTo, {{x1, y0}}},
                      {PathElement::LineTo, {{x1, y1}}},
                      {PathElement::LineTo, {{x0, y1}}},
                      {PathElement::ClosePath, {}}};
        }
        delegate_.fillPath(s);
        return true;
    }

    struct Clip {
        GraphicsState state;  // the clip's path, and for a stroke its width, join and cap
        bool evenOdd = false;
        bool stroke = false;
    };

    void addClip(GfxState* state, bool evenOdd, bool stroke) {
        flushText();
        auto clip = std::make_shared<Clip>();
        clip->state = pathState(state);
        clip->evenOdd = evenOdd;
        clip->stroke = stroke;
        delegate_.clip(clip->state);
        // A long run of clips in one state is folded as it goes, so that a
        // shading never intersects more than a few outlines (a stroke clip
        // there takes the place of the last one).
        if (clips_.size() >= MaximumClips) {
            if (clips_.back()->stroke || stroke) {
                clips_.back() = std::move(clip);
            } else {
                auto folded = std::make_shared<Clip>();
                folded->state.path = elements(draw::pathIntersection(path(*clips_.back()), path(*clip)));
                folded->evenOdd = true;
                clips_.back() = std::move(folded);
            }
            return;
        }
        clips_.push_back(std::move(clip));
    }

    // The area inside every clip in force that is not a stroke.
    std::vector<PathElement> clipArea() const {
        std::optional<draw::BezierPath> area;
        std::size_t count = 0;
        const Clip* only = nullptr;
        for (const auto& c : clips_) {
            if (c->stroke) continue;
            ++count;
            only = c.get();
            area = area ? draw::pathIntersection(*area, path(*c)) : path(*c);
        }
        if (count == 1) return only->state.path;  // one clip: its own outline
        return area ? elements(*area) : std::vector<PathElement>{};
    }

    static draw::BezierPath path(const Clip& c) {
        draw::BezierPath p;
        for (const auto& e : c.state.path) switch (e.kind) {
            case PathElement::MoveTo: p.moveTo(e.points[0]); break;
            case PathElement::LineTo: p.lineTo(e.points[0]); break;
            case PathElement::CurveTo: p.curveTo(e.points[2], e.points[0], e.points[1]); break;
            case PathElement::ClosePath: p.closePath(); break;
            }
        p.setWindingRule(c.evenOdd ? draw::WindingRule::EvenOdd : draw::WindingRule::NonZero);
        return p;
    }

    static std::vector<PathElement> elements(const draw::BezierPath& p) {
        std::vector<PathElement> out;
        out.reserve(p.elementCount());
        for (std::size_t i = 0; i < p.elementCount(); ++i) {
            const draw::PathElement& e = p.elementAt(i);
            switch (e.type) {
            case draw::PathElementType::MoveTo: out.push_back({PathElement::MoveTo, {e.points[0]}}); break;
            case draw::PathElementType::LineTo: out.push_back({PathElement::LineTo, {e.points[0]}}); break;
            case draw::PathElementType::CurveTo:
                out.push_back({PathElement::CurveTo, {e.points[0], e.points[1], e.points[2]}});
                break;
            case draw::PathElementType::ClosePath: out.push_back({PathElement::ClosePath, {}}); break;
            }
        }
        return out;
    }

    static constexpr std::size_t MaximumClips = 8;

    GraphicsState textState(GfxState* state) {
        GraphicsState s = colours(state);
        double scale = std::sqrt(std::fabs(state->getCTM()[0] * state->getCTM()[3] - state->getCTM()[1] * state->getCTM()[2]));
        s.characterSpacing = state->getCharSpace() * scale;
        s.leading = state->getLeading() * scale;
        return s;
    }

    GraphicsState colours(GfxState* state) {
        GraphicsState s;
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        s.fillColor = rgbColor(rgb);
        state->getStrokeRGB(&rgb);
        s.strokeColor = rgbColor(rgb);
        s.fillAlpha = state->getFillOpacity();
        s.strokeAlpha = state->getStrokeOpacity();
        return s;
    }

    GraphicsState pathState(GfxState* state) {
        GraphicsState s = colours(state);
        const double* m = state->getCTM();
        // The width scales with the square root of the transform's area scale,
        // so a unit width under the identity stays 1.
        double scale = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
        s.lineWidth = state->getLineWidth() * scale;
        switch (state->getLineJoin()) {
        case 1: s.lineJoin = draw::LineJoinStyle::Round; break;
        case 2: s.lineJoin = draw::LineJoinStyle::Bevel; break;
        default: s.lineJoin = draw::LineJoinStyle::Miter; break;
        }
        switch (state->getLineCap()) {
        case 1: s.lineCap = draw::LineCapStyle::Round; break;
        case 2: s.lineCap = draw::LineCapStyle::Square; break;
        default: s.lineCap = draw::LineCapStyle::Butt; break;
        }
        const GfxPath* path = state->getPath();
        if (!path) return s;
        auto point = [&](double x, double y) {
            double dx, dy;
            state->transform(x, y, &dx, &dy);
            return draw::Point{dx, dy};
        };
        for (int i = 0; i < path->getNumSubpaths(); ++i) {
            const GfxSubpath* sub = path->getSubpath(i);
            int n = sub->getNumPoints();
            if (n < 1) continue;
            s.path.push_back({PathElement::MoveTo, {point(sub->getX(0), sub->getY(0))}});
            for (int j = 1; j < n;) {
                if (sub->getCurve(j) && j + 2 < n) {
                    s.path.push_back({PathElement::CurveTo,
                                      {point(sub->getX(j), sub->getY(j)), point(sub->getX(j + 1), sub->getY(j + 1)),
                                       point(sub->getX(j + 2), sub->getY(j + 2))}});
                    j += 3;
                } else {
                    s.path.push_back({PathElement::LineTo, {point(sub->getX(j), sub->getY(j))}});
                    ++j;
                }
            }
            if (sub->isClosed()) s.path.push_back({PathElement::ClosePath, {}});
        }
        return s;
    }

    PageParserDelegate& delegate_;
    GraphicsState run_;
    std::vector<std::shared_ptr<const Clip>> clips_;
    std::vector<std::vector<std::shared_ptr<const Clip>>> clipStack_;
};

}  // namespace

struct Document::Impl {
    // The bytes a document made from memory reads in place (kept longer than it).
    std::unique_ptr<std::string> bytes;
    std::unique_ptr<PDFDoc> doc;
};

Document::Document() : d_(std::make_unique<Impl>()) {}
Document::~Document() {
    std::lock_guard<std::recursive_mutex> lock(popplerMutex());
    d_->doc.reset();
}

namespace {

// The file named and why it is refused, as the description and as the reason:
// an alert that words the failure its own way still says why.
fnd::Error refused(const std::string& name, const std::string& why) {
    const std::string sentence = "\u201c" + name + "\u201d " + why;
    return fnd::Error("DravelErrorDomain", 3, sentence, sentence);
}

fnd::Error encrypted(const std::string& name) {
    fnd::logf("PDF document '%s' is encrypted.", name.c_str());
    return refused(name, "is an encrypted PDF document and cannot be imported.");
}

}  // namespace

fnd::Result<std::unique_ptr<Document>> Document::checked(std::unique_ptr<PDFDoc> doc, const std::string& name,
                                                      std::unique_ptr<Document> made) {
    if (!doc->isOk()) {
        if (doc->getErrorCode() == errEncrypted)
            return encrypted(name);
        return refused(name, "is not a PDF document that can be read.");
    }
    if (doc->isEncrypted() && !doc->okToCopy())
        return encrypted(name);
    // A page tree without one page poppler can read (a count no kid backs)
    // leaves nothing to open: the file is as unreadable as a damaged one.
    bool anyPage = false;
    for (int page = 1, pages = doc->getNumPages(); page <= pages && !anyPage; ++page) anyPage = doc->getPage(page) != nullptr;
    if (!anyPage) return refused(name, "is not a PDF document that can be read.");
    made->d_->doc = std::move(doc);
    return made;
}

fnd::Result<std::unique_ptr<Document>> Document::open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(popplerMutex());
    initializePoppler();
    auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
    return checked(std::move(doc), path, std::unique_ptr<Document>(new Document()));
}

fnd::Result<std::unique_ptr<Document>> Document::openData(std::string bytes, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(popplerMutex());
    initializePoppler();
    std::unique_ptr<Document> made(new Document());
    made->d_->bytes = std::make_unique<std::string>(std::move(bytes));
    std::string& held = *made->d_->bytes;
    auto* stream = new MemStream(held.data(), 0, static_cast<Goffset>(held.size()), Object(objNull));
    auto doc = std::make_unique<PDFDoc>(stream);
    return checked(std::move(doc), name, std::move(made));
}

int Document::pageCount() const { return d_->doc ? d_->doc->getNumPages() : 0; }

draw::Size Document::mediaBoxSize(int page) const {
    std::lock_guard<std::recursive_mutex> lock(popplerMutex());
    if (!d_->doc || page < 1 || page > d_->doc->getNumPages()) return {0, 0};
    Page* p = d_->doc->getPage(page);
    if (!p) return {0, 0};
    const PDFRectangle* box = p->getMediaBox();
    return {box->x2 - box->x1, box->y2 - box->y1};
}

void Document::scanPage(int page, PageParserDelegate& delegate) const {
    std::lock_guard<std::recursive_mutex> lock(popplerMutex());
    if (!d_->doc || page < 1 || page > d_->doc->getNumPages()) return;
    Device device(delegate);
    d_->doc->displayPage(&device, page, 72, 72, 0, true, false, false);
    device.flushText();
}

}  // namespace zpdf
