// The canvas view's pasteboard commands: Copy, Cut, Copy As (PDF, PNG,
// TIFF, EPS, SVG), Paste, Paste in Place, Paste as Outline, Paste as Plain
// Text and Duplicate, registered with the view at start-up, and the paste of
// native graphics, canvases, layers, files, images and text with the paste
// cascade.

#include "helpers.subproj/GraphicViewPasteboard.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <unistd.h>
#include <unordered_map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewDragging.h"
#include "control.subproj/core/ZDCanvasSidebar.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "DravelShapes/LineGraphic.h"
#include "draw/AttributedString.h"
#include "draw/RTF.h"
#include "foundation/FileTypes.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/HTMLText.h"
#include "kit/LiveLink.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"

namespace {

// The renderer lives in a function-local static, made on first use, so it can be set at any moment
// of start-up. It is empty until setImageRenderer is called, and callers test it before rendering.
GraphicViewPasteboard::ImageRenderer& imageRenderer() {
    static GraphicViewPasteboard::ImageRenderer renderer;
    return renderer;
}
// Renders the image types left out of a copy when a reader asks: the
// graphics are read back from the pasteboard into a scratch document.
class LazyImageOwner : public kit::PasteboardOwner {
public:
    // Runs when a reader asks for a type that was declared without data. Each way out before
    // setData leaves the type without data, which is the answer for an unknown type, a missing
    // renderer or unreadable native graphics.
    void provideDataForType(kit::Pasteboard& pasteboard, const std::string& type) override {
        const int exportType = GraphicViewPasteboard::exportTypeFromTypeIdentifier(type);
        if (exportType < 0 || !imageRenderer()) return;
        // The source is the native list on the pasteboard, not the live canvas, so edits made
        // since the copy do not get into the image.
        fnd::Value plist = pasteboard.propertyListForType(GraphicsPasteboardType);
        if (!plist.isDictionary()) return;
        // The scratch portfolio and its canvas exist only during this call and have no undo
        // manager, so unpacking the graphics leaves no trace in the user's document or undo
        // history.
        ZDPortfolio scratch;
        auto canvas = scratch.addModelWithUndoManager(nullptr);
        if (!canvas) return;
        auto helper = PasteboardHelper::pasteboardHelper();
        helper->unloadFromPropertyList(plist, nullptr, canvas.get(), false, false, false);
        if (helper->graphics().empty()) return;
        const auto& color = helper->backgroundColor();
        // The background colour and scale come from the copied data, as the source canvas may have
        // changed or closed. The flag after the colour is true just for TIFF with a background,
        // the same rule copyGraphics uses.
        GraphicViewPasteboard::RenderRequest request{canvas->graphics(), canvas.get(), exportType, color,
                                                     type == kit::PasteboardTypeTIFF && color.has_value(),
                                                     helper->pixelsPerPoint()};
        if (auto data = imageRenderer()(request)) pasteboard.setData(std::move(*data), type);
    }
};
// One owner without state serves every copy. It is handed out as a plain pointer, so it is a
// static that outlives the copy and can still be asked for data later.
kit::PasteboardOwner* lazyImageOwner() {
    static LazyImageOwner owner;
    return &owner;
}

// The bitmap types and PDF that a paste accepts as an image. A type added here also needs an entry
// in extensionForType, since imageReferenceFromPasteboard passes that extension on with the raw
// bytes.
const std::vector<std::string>& imageTypes() {
    static const std::vector<std::string> types = {kit::PasteboardTypePNG, kit::PasteboardTypeTIFF,
                                                   kit::PasteboardTypeJPEG, kit::PasteboardTypeGIF,
                                                   kit::PasteboardTypeBMP, kit::PasteboardTypePDF};
    return types;
}

std::string extensionForType(const std::string& type) {
    if (type == kit::PasteboardTypePNG) return "png";
    if (type == kit::PasteboardTypeTIFF) return "tiff";
    if (type == kit::PasteboardTypeJPEG) return "jpg";
    if (type == kit::PasteboardTypeGIF) return "gif";
    if (type == kit::PasteboardTypeBMP) return "bmp";
    if (type == kit::PasteboardTypePDF) return "pdf";
    return {};
}

// The bytes of a file, none when it cannot be read or is larger than 256 MB.
std::optional<fnd::Bytes> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The size is found by seeking to the end, and a failed seek gives -1, which the range test
    // turns away. The limit is checked before the buffer is allocated. An empty file is not a
    // failure: it gives an empty buffer.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || size > (std::streamoff(256) << 20)) return std::nullopt;
    in.seekg(0);
    fnd::Bytes bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

std::string undoString(const char* key) { return fnd::localizedString(key, "UndoStrings"); }

draw::Point offsetBy(draw::Point p, draw::Point d) { return {p.x + d.x, p.y + d.y}; }

// frac(x) as x - floor(x).
double frac(double x) { return x - std::floor(x); }

// The graphics with their line labels, in the canvas's stacking order.
std::vector<std::shared_ptr<Graphic>> withLabelsInCanvasOrder(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                              ZDModel* model) {
    std::vector<Graphic*> labels;
    for (const auto& g : graphics) g->addLabelGraphics(labels);
    std::vector<std::shared_ptr<Graphic>> list = graphics;
    for (Graphic* l : labels) {
        if (std::any_of(list.begin(), list.end(), [l](const auto& g) { return g.get() == l; })) continue;
        if (auto shared = l->shared_from_this()) list.push_back(shared);
    }
    if (!model) return list;
    // Each graphic's place in the canvas, looked up by address in one sorted block.
    std::vector<std::pair<const Graphic*, std::size_t>> order;
    {
        const auto all = model->allGraphics();
        order.reserve(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) order.emplace_back(all[i], i);
    }
    auto byAddress = [](const std::pair<const Graphic*, std::size_t>& e, const Graphic* p) {
        return std::less<const Graphic*>()(e.first, p);
    };
    // A graphic met twice takes its first place, as the first one met did.
    std::sort(order.begin(), order.end(), [&byAddress](const auto& a, const auto& b) {
        return byAddress(a, b.first) || (a.first == b.first && a.second < b.second);
    });
    // Unknown graphics go to the front, in their given order. Each graphic's
    // place is looked up once; a list in canvas order already (a selection's
    // ordered graphics) is left as it is.
    std::vector<long> place(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Graphic* g = list[i].get();
        auto it = std::lower_bound(order.begin(), order.end(), g, byAddress);
        place[i] = it == order.end() || it->first != g ? -1 : static_cast<long>(it->second);
    }
    if (std::is_sorted(place.begin(), place.end())) return list;
    std::vector<std::size_t> by(list.size());
    for (std::size_t i = 0; i < by.size(); ++i) by[i] = i;
    std::stable_sort(by.begin(), by.end(), [&place](std::size_t a, std::size_t b) { return place[a] < place[b]; });
    std::vector<std::shared_ptr<Graphic>> sorted;
    sorted.reserve(list.size());
    for (std::size_t i : by) sorted.push_back(std::move(list[i]));
    return sorted;
}

bool isReadOnly(GraphicView& view) { return view.isReadOnly(); }

bool hasSelection(GraphicView& view) { return view.selection() && !view.selection()->isEmpty(); }

}  // namespace

// ---- hooks ------------------------------------------------------------------------------------------

void GraphicViewPasteboard::setImageRenderer(ImageRenderer renderer) { imageRenderer() = std::move(renderer); }
// The leading colons pick the file's own function; without them the member would call itself
// without end.
kit::PasteboardOwner* GraphicViewPasteboard::lazyImageOwner() { return ::lazyImageOwner(); }

// These numbers are the export types placed in a RenderRequest, and dragData writes 0 and 11
// directly, so the two places must agree. -1 means the type is not one that can be rendered, and
// callers test for a negative value before they render.
int GraphicViewPasteboard::exportTypeFromTypeIdentifier(const std::string& type) {
    if (type == kit::PasteboardTypePNG) return 0;
    if (type == kit::PasteboardTypeJPEG) return 1;
    if (type == kit::PasteboardTypeGIF) return 2;
    if (type == kit::PasteboardTypeBMP) return 3;
    if (type == kit::PasteboardTypeTIFF) return 4;
    if (type == kit::PasteboardTypePDF) return 8;
    if (type == kit::PasteboardTypeEPS) return 9;
    if (type == kit::PasteboardTypeSVG) return 11;
    return -1;
}

// ---- copying ----------------------------------------------------------------------------------------

namespace {

// With the sidebar's Outline view holding the keys and topics selected in it:
// the topics' graphics in row order, then the lines running from one of them
// to another (a line to a topic left out stays behind).
std::vector<std::shared_ptr<Graphic>> selectedTopicsWithTheirLines(GraphicView& view) {
    ZDDocumentWindow* window = view.documentWindow();
    ZDCanvasSidebar* sidebar = window ? window->canvasController() : nullptr;
    if (!sidebar) return {};
    const std::vector<Graphic*> topics = sidebar->focusedSelectedTopicGraphics();
    std::vector<std::shared_ptr<Graphic>> list;
    for (Graphic* g : topics) list.push_back(g->shared_from_this());
    std::vector<Graphic*> lines;
    for (Graphic* g : topics) g->addConnectedLinesToSet(lines, true);
    for (Graphic* l : lines) {
        auto* line = dynamic_cast<LineGraphic*>(l);
        if (!line || std::find(topics.begin(), topics.end(), line->headGraphic()) == topics.end()) continue;
        list.push_back(l->shared_from_this());
    }
    return list;
}

}  // namespace

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::graphicsToCopy(GraphicView& view) {
    if (auto topics = selectedTopicsWithTheirLines(view); !topics.empty()) return topics;
    ZDSelection* selection = view.selection();
    if (!selection) return {};
    return selection->orderedSelectedGraphics();
}

void GraphicViewPasteboard::resetPasteCascade(GraphicView& view, kit::Pasteboard& pasteboard) {
    auto& ps = view.dragging().pasteState();
    ZDModel* model = view.graphModel();
    ps.layerOfLastCopy = view.activeLayer();
    ps.lastPasteLocation = model && view.selection() ? model->boundsForGraphics(view.selection()->orderedSelectedGraphics()).origin
                                                     : draw::Point{};
    ps.pasteboardChangeCount = pasteboard.changeCount();
    ps.pasteCascadeNumber = 1;
    const double s = model ? model->gridInfo().gridSpacing : 18;
    ps.pasteCascadeDelta = {s, s};
}

void GraphicViewPasteboard::copyGraphics(GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                         const std::vector<std::string>& types, double pixelsPerPoint,
                                         kit::Pasteboard& pasteboard) {
    if (graphics.empty()) return;
    ZDModel* model = view.graphModel();
    const auto list = withLabelsInCanvasOrder(graphics, model);
    view.dragging().pasteState().maybeUseLastMouseClickForPaste = false;
    pasteboard.declareTypes(types, lazyImageOwner());
    std::optional<draw::Color> background = model ? model->backgroundColor() : std::nullopt;
    auto helper = PasteboardHelper::pasteboardHelper();
    const bool native = std::find(types.begin(), types.end(), GraphicsPasteboardType) != types.end();
    if (native) {
        helper->loadGraphics(list, model, background, pixelsPerPoint, pasteboard);
        resetPasteCascade(view, pasteboard);
        return;
    }
    helper->loadLinkBackForGraphics(list, background, pixelsPerPoint, pasteboard);
    for (const std::string& type : types) {
        const int exportType = exportTypeFromTypeIdentifier(type);
        if (exportType < 0 || !imageRenderer()) continue;
        RenderRequest request{list, model, exportType, background, type == kit::PasteboardTypeTIFF && background,
                              pixelsPerPoint};
        if (auto data = imageRenderer()(request)) pasteboard.setData(std::move(*data), type);
        else fnd::logLine("Unable to render the copied graphics as " + type);
    }
}

void GraphicViewPasteboard::copy(GraphicView& view) {
    auto graphics = graphicsToCopy(view);
    if (graphics.empty()) return;
    copyGraphics(view, graphics,
                 {GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF}, 1.0,
                 kit::Pasteboard::general());
}

void GraphicViewPasteboard::copyAs(GraphicView& view, const std::string& type) {
    auto graphics = graphicsToCopy(view);
    if (graphics.empty()) return;
    kit::Pasteboard& pb = kit::Pasteboard::general();
    copyGraphics(view, graphics, {type}, 1.0, pb);
    if (type == kit::PasteboardTypeSVG)
        if (auto svg = pb.stringForType(kit::PasteboardTypeSVG)) {
            pb.addTypes({kit::PasteboardTypeString}, nullptr);
            pb.setString(*svg, kit::PasteboardTypeString);
        }
}

// The copy comes first because the deletion empties the selection it reads. In a read-only view
// the copy still happens and the graphics stay. The action name is set after the deletion so that
// the undo step reads as Cut.
void GraphicViewPasteboard::cut(GraphicView& view, kit::Object* sender) {
    copy(view);
    if (isReadOnly(view)) return;
    view.tryToPerform(kit::Selector("delete:"), sender);
    if (fnd::UndoManager* um = view.undoManager()) um->setActionName(undoString("Cut"));
}

// ---- reading a pasteboard -----------------------------------------------------------------------------

std::shared_ptr<Graphic> GraphicViewPasteboard::newGraphicWithImageReference(const std::shared_ptr<ImageReference>& reference) {
    // Prefers the size recorded in the reference and falls back to the decoded image when either
    // side is zero or less. If there is no image either, the rectangle keeps the recorded size.
    draw::Size size = reference->originalSize();
    if ((size.width <= 0 || size.height <= 0) && reference->image()) size = reference->image()->size();
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {{0, 0}, size});
    // Fill, stroke and shadow are turned off so that only the image is drawn. The graphic is on no
    // canvas yet, so these changes are given no undo manager.
    g->setFillStyleDraws(false, nullptr);
    g->setStrokeStyleDraws(false, nullptr);
    g->setShadowStyleDraws(false, nullptr);
    g->setImageReference(reference, nullptr);
    // The fill exists only once the reference is set, hence the order. Scale 1 with natural sizing
    // shows the image at its own size, matching the rectangle made above.
    if (auto fill = g->imageFill()) g->setImageFill(fill->fillWithComputedScale(1.0)->fillWithImageSizing(ImageFill::Natural), nullptr);
    return g;
}

std::shared_ptr<ImageReference> GraphicViewPasteboard::imageReferenceFromPasteboard(GraphicView& view,
                                                                                    kit::Pasteboard& pasteboard) {
    ZDModel* model = view.graphModel();
    ZDPortfolio* portfolio = model ? model->portfolio() : nullptr;
    fnd::Value linkBack = pasteboard.propertyListForType(kit::LiveLinkPasteboardType);
    // Link-back data is attached before the reference joins the portfolio. Callers must go on with
    // the returned reference, as the portfolio hands back the one to use.
    auto adopt = [&](std::shared_ptr<ImageReference> ref) {
        if (!ref) return ref;
        if (!linkBack.isNull()) ref->setLinkBackProperties(linkBack);
        return portfolio ? portfolio->addImageReference(ref) : ref;
    };
    // Follows the order in which the pasteboard lists its types and takes the first one that
    // decodes. An empty or unreadable type is passed over. The encoded bytes go into the reference
    // with their extension, so the image is not encoded anew.
    for (const std::string& type : pasteboard.types()) {
        if (std::find(imageTypes().begin(), imageTypes().end(), type) == imageTypes().end()) continue;
        auto data = pasteboard.dataForType(type);
        if (!data || data->empty()) continue;
        auto made = ImageReference::referenceWithData(fnd::Bytes(data->begin(), data->end()), extensionForType(type));
        if (made && *made) return adopt(*made);
    }
    // Reached when none of the raw data could be used. If an image type is offered, the decoded
    // image is tried as a last resort; this reference starts from the picture, not from the
    // pasteboard's bytes.
    if (pasteboard.availableTypeFromArray(imageTypes()).empty()) return nullptr;
    if (auto image = PasteboardHelper::newImageFromPasteboard(pasteboard))
        return adopt(ImageReference::referenceWithImage(image));
    return nullptr;
}

// Strips any mix of spaces, dashes, asterisks, bullets and no-break spaces from the front: "  -
// Milk" becomes "Milk", and "-5" becomes "5". Bullet and no-break space are matched as whole UTF-8
// sequences of three and two bytes, so no character is cut in half.
std::string GraphicViewPasteboard::stripLeadingBulletAndWhitespace(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '-' || c == '*') {
            ++i;
            continue;
        }
        if (text.compare(i, 3, "\xE2\x80\xA2") == 0) {  // •
            i += 3;
            continue;
        }
        if (text.compare(i, 2, "\xC2\xA0") == 0) {  // no-break space
            i += 2;
            continue;
        }
        break;
    }
    // A text made up only of such characters is returned whole and not as an empty string. A line
    // holding just "-" therefore still becomes a text graphic when text is broken up.
    if (i == 0 || i >= text.size()) return text;
    return text.substr(i);
}

std::shared_ptr<Graphic> GraphicViewPasteboard::textGraphic(GraphicView& view, const std::string& text) {
    return textGraphic(view, text, nullptr);
}

std::shared_ptr<Graphic> GraphicViewPasteboard::textGraphic(GraphicView& view, const std::string& text,
                                                            const draw::AttributedString* styled) {
    // Starts from a copy of the text tool's prototype, so pasted text looks like text typed with
    // that tool. A prototype without a text area gives null, which callers skip.
    auto graphic = view.textToolPrototype()->copy();
    TextArea* area = graphic ? graphic->textArea() : nullptr;
    if (!area) return nullptr;
    if (styled) area->setContents(*styled, nullptr);
    else area->setTextContents(text, nullptr);
    // As wide as the text needs on its lines, but no wider than the canvas.
    const auto* solidText = dynamic_cast<SolidGraphic*>(graphic.get());
    // Room for the padding on both sides plus one point of slack. With padding 5 and text 120
    // wide, pad is 11 and needed is 131; on a canvas 100 wide the width becomes 100 and the text
    // has to wrap.
    const double pad = solidText ? 2 * solidText->paddingAroundTextInModelPoints() + 1 : 1;
    // Measured against a limit so wide that only the text's own line breaks end a line.
    const double needed =
        TextArea::sizeRequiredToFit(area->layoutIntendedForTokensResolved(true), 1000000.0).width + pad;
    double width = needed;
    if (ZDModel* model = view.graphModel()) {
        const double canvasWidth = model->finiteCanvasRect().size.width;
        // A canvas width of zero sets no limit, and the width below is kept to at least 1 so that
        // empty text still has a usable box.
        if (canvasWidth > 0 && needed > canvasWidth) width = canvasWidth;
    }
    draw::Rect b = graphic->geometricBounds();
    b.size.width = std::max(width, 1.0);
    graphic->setBounds(b, nullptr);
    // The width has to be set before this call, which fits the graphic to text laid out in that
    // box. Afterwards the result is moved to the origin, which lets callers place it with a plain
    // moveBy.
    if (auto* solid = dynamic_cast<SolidGraphic*>(graphic.get())) solid->sizeToFitText(nullptr);
    graphic->setBounds({{0, 0}, graphic->geometricBounds().size}, nullptr);
    return graphic;
}

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::graphicsFromPasteboard(GraphicView& view,
                                                                                   kit::Pasteboard& pasteboard,
                                                                                   bool preserveStyle, bool breakupText,
                                                                                   std::vector<std::string>* problems) {
    ZDModel* model = view.graphModel();
    if (!model) return {};
    const std::string type = pasteboard.availableTypeFromArray(
        {GraphicsPasteboardType, PreUTIGraphicType, kit::PasteboardTypeFileURL, kit::PasteboardTypeSVG,
         kit::PasteboardTypeString});
    auto note = [problems](std::string p) {
        if (problems) problems->push_back(std::move(p));
    };

    // 1. Native graphics.
    if (type == GraphicsPasteboardType || type == PreUTIGraphicType) {
        auto helper = PasteboardHelper::pasteboardHelper();
        helper->setPlacesGraphics(false);
        helper->unloadFromPasteboard(pasteboard, model, false);
        for (const auto& p : helper->loadProblems()) note(p);
        return helper->graphics();
    }
    // 2. Files: images side by side, left to right.
    if (type == kit::PasteboardTypeFileURL) {
        std::vector<std::shared_ptr<Graphic>> out;
        ZDPortfolio* portfolio = model->portfolio();
        double x = 0;
        for (const std::string& url : pasteboard.URLsForType(kit::PasteboardTypeFileURL)) {
            const std::string path = fnd::pathOfFileURL(url);
            if (path.empty()) {
                note("\"" + url + "\" is not a local file.");
                continue;
            }
            const std::string ext = lowercaseExtension(path);
            if (ext == "svg" || ext == "svgz") {
                auto svg = svgGraphics(view, path);
                if (svg.empty()) note("\"" + path + "\" holds no drawing that can be read.");
                for (auto& g : svg) out.push_back(std::move(g));
                continue;
            }
            auto image = draw::Image::fromFile(path);
            // A file that is no picture is passed over without a word.
            if (!image || !*image) continue;
            std::shared_ptr<ImageReference> ref;
            if (portfolio && view.dragging().pasteState().pasteImagesAsAliases) {
                // Kept as a reference to the file, read from it again.
                ref = portfolio->addImage(*image, path, true);
            } else {
                ref = ImageReference::referenceWithImage(*image);
                if (auto bytes = readFileBytes(path)) (void)ref->setOriginalData(std::move(*bytes), ext, *image);
                if (portfolio) ref = portfolio->addImageReference(ref);
            }
            auto g = newGraphicWithImageReference(ref);
            g->moveBy(x, 0, nullptr);
            x = g->geometricBounds().origin.x + g->geometricBounds().size.width;
            out.push_back(std::move(g));
        }
        return out;
    }
    // 3. SVG data, or text that is SVG markup.
    if (type == kit::PasteboardTypeSVG || type == kit::PasteboardTypeString) {
        auto data = pasteboard.dataForType(type);
        const bool svg = data && (type == kit::PasteboardTypeSVG ||
                                  (data->find("<svg") != std::string::npos && data->find("</svg>") != std::string::npos));
        if (svg) {
            std::vector<std::string> reasons;
            auto out = svgGraphicsFromData(view, *data, &reasons);
            if (out.empty()) {
                // One problem: the refusal, then the importer's reasons (the alert's informative text).
                std::string refusal = "The SVG drawing on the pasteboard could not be read.";
                constexpr std::size_t kShown = 8;
                for (std::size_t i = 0; i < reasons.size() && i < kShown; ++i) refusal += "\n" + reasons[i];
                if (reasons.size() > kShown) refusal += "\n(" + std::to_string(reasons.size() - kShown) + " more)";
                note(std::move(refusal));
            }
            return out;
        }
    }
    // 4. An image.
    if (type != kit::PasteboardTypeString)
        if (auto ref = imageReferenceFromPasteboard(view, pasteboard)) {
            auto g = newGraphicWithImageReference(ref);
            const draw::Rect v = view.visibleRect();
            const draw::Size size = g->geometricBounds().size;
            draw::Point at = model->gridPoint({v.origin.x + v.size.width / 2 - size.width / 2,
                                               v.origin.y + v.size.height / 2 - size.height / 2});
            g->moveBy(at.x, at.y, nullptr);
            return {g};
        }
    // 5. Text, styled from RTF or HTML when the style is kept and the text is one piece.
    std::optional<draw::AttributedString> styled;
    if (auto rtf = pasteboard.availableTypeFromArray({kit::PasteboardTypeRTF}).empty()
                       ? std::nullopt
                       : pasteboard.dataForType(kit::PasteboardTypeRTF)) {
        auto read = draw::readRTF(*rtf);
        if (read) styled = std::move(*read);
        else note("The styled text on the pasteboard could not be read; its plain text is used.");
    }
    if (!styled && !pasteboard.availableTypeFromArray({kit::PasteboardTypeHTML}).empty())
        if (auto html = pasteboard.dataForType(kit::PasteboardTypeHTML)) styled = kit::attributedStringFromHTML(*html);
    auto text = pasteboard.stringForType(kit::PasteboardTypeString);
    if (!text && styled) text = styled->string();
    if (!text) return {};
    // Text has no place of its own: it lands centred in the visible area, lines stacked top to bottom.
    auto centred = [&view, model](std::vector<std::shared_ptr<Graphic>> graphics) {
        double y = 0;
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            (*it)->moveBy(0, y, nullptr);
            y += (*it)->geometricBounds().size.height;
        }
        if (graphics.empty()) return graphics;
        const draw::Size size = model->boundsForGraphics(graphics).size;
        const draw::Rect v = view.visibleRect();
        draw::Point at = model->gridPoint({v.origin.x + v.size.width / 2 - size.width / 2,
                                           v.origin.y + v.size.height / 2 - size.height / 2});
        for (auto& g : graphics) g->moveBy(at.x, at.y, nullptr);
        return graphics;
    };
    if (styled && preserveStyle && !breakupText) {
        if (auto g = textGraphic(view, *text, &*styled)) return centred({g});
        return {};
    }
    std::vector<std::string> pieces;
    if (breakupText) {
        std::size_t from = 0;
        for (;;) {
            std::size_t nl = text->find('\n', from);
            pieces.push_back(text->substr(from, nl == std::string::npos ? std::string::npos : nl - from));
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
    } else {
        pieces.push_back(*text);
    }
    std::vector<std::shared_ptr<Graphic>> out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        std::string piece = breakupText ? stripLeadingBulletAndWhitespace(*it) : *it;
        if (breakupText && piece.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (auto g = textGraphic(view, piece)) out.push_back(std::move(g));
    }
    return centred(std::move(out));
}

// ---- SVG (through the importer the application installs) --------------------------------------------

namespace {
// Empty until the application installs an importer. Until then svgGraphicsFromData returns no
// graphics, and SVG pastes are reported as unreadable.
GraphicViewPasteboard::SVGImporter& svgImporter() {
    static GraphicViewPasteboard::SVGImporter importer;
    return importer;
}
}  // namespace

void GraphicViewPasteboard::setSVGImporter(SVGImporter importer) { svgImporter() = std::move(importer); }

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::svgGraphicsFromData(GraphicView& view, const std::string& data,
                                                                                std::vector<std::string>* problems) {
    if (!svgImporter() || !view.graphModel()) return {};
    auto graphics = svgImporter()(data, *view.graphModel(), problems);
    // Turns the importer's order round, so its last graphic comes first in the list, as the text
    // pieces do.
    std::reverse(graphics.begin(), graphics.end());
    return graphics;
}

// An unreadable file and a drawing without usable content both give an empty list, so the caller
// has one message for both. The importer's reasons are not passed on here.
std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::svgGraphics(GraphicView& view, const std::string& path) {
    auto bytes = readFileBytes(path);
    if (!bytes) return {};
    return svgGraphicsFromData(view, std::string(bytes->begin(), bytes->end()));
}

// ---- pasting ----------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::pasteFromPasteboard(GraphicView& view,
                                                                                kit::Pasteboard& pasteboard,
                                                                                bool preserveStyle,
                                                                                bool preserveLocation,
                                                                                bool breakupText) {
    ZDModel* model = view.graphModel();
    ZDSelection* selection = view.selection();
    if (!model || isReadOnly(view)) return {};
    auto& ps = view.dragging().pasteState();
    const double s = model->gridInfo().gridSpacing;
    if (pasteboard.changeCount() != ps.pasteboardChangeCount) {
        ps.pasteboardChangeCount = pasteboard.changeCount();
        ps.pasteCascadeNumber = 0;
        ps.pasteCascadeDelta = {s, s};
    }
    if (!model->gridInfo().snapsToGrid) {
        // Whole device pixels.
        const draw::Size u = view.convertSizeFromView({1, 1}, nullptr);
        if (u.width > 0) ps.pasteCascadeDelta.x -= frac(ps.pasteCascadeDelta.x / u.width);
        if (u.height > 0) ps.pasteCascadeDelta.y -= frac(ps.pasteCascadeDelta.y / u.height);
    }
    std::vector<std::string> problems;
    auto graphics = graphicsFromPasteboard(view, pasteboard, preserveStyle, breakupText, &problems);
    lastProblems() = problems;
    if (graphics.empty()) return {};

    const draw::Rect b = model->boundsForGraphics(graphics);
    const draw::Rect v = view.visibleRect();
    const draw::Point p = ps.lastMouseClickLocation;
    draw::Point offset;
    bool chosen = true;
    auto cascade = [&] {
        return draw::Point{ps.lastPasteLocation.x + ps.pasteCascadeDelta.x - b.origin.x,
                           ps.lastPasteLocation.y + ps.pasteCascadeDelta.y - b.origin.y};
    };
    if (ps.maybeUseLastMouseClickForPaste && draw::pointInRect(p, v)) {
        draw::Point at = model->gridPoint({p.x - std::rint(b.size.width * 0.5), p.y - std::rint(b.size.height * 0.5)});
        offset = {at.x - b.origin.x, at.y - b.origin.y};
    } else if ((ps.pasteCascadeNumber == 1 && draw::pointInRect(ps.lastPasteLocation, v)) || ps.pasteCascadeNumber >= 2) {
        offset = cascade();
    } else if (draw::intersectsRect(b, v)) {
        offset = ps.pasteCascadeNumber == 1 ? cascade() : draw::Point{0, 0};
    } else {
        chosen = false;
        draw::Point at = model->gridPoint({v.origin.x + v.size.width / 2 - b.size.width / 2,
                                           v.origin.y + v.size.height / 2 - b.size.height / 2});
        offset = {at.x - b.origin.x, at.y - b.origin.y};
    }
    ZDLayer* active = view.activeLayer();
    if (preserveLocation) {
        offset = {0, 0};
        ps.layerOfLastCopy = active;
    } else if (&pasteboard == &kit::Pasteboard::general() && active != ps.layerOfLastCopy && chosen &&
               !ps.maybeUseLastMouseClickForPaste) {
        // Onto another layer: exactly where it was copied.
        offset = {0, 0};
        ps.layerOfLastCopy = active;
    }
    ps.lastPasteLocation = offsetBy(b.origin, offset);

    fnd::UndoManager* um = view.undoManager();
    if (selection) {
        selection->beginSelectionChange();
        selection->clearSelection();
    }
    for (auto& g : graphics) g->disallowNotifications();
    view.addGraphics(graphics);
    model->performMultiGraphicManipulationOnBaseGraphics(
        graphics, [offset](Graphic& g) { g.moveBy(offset.x, offset.y, nullptr); }, nullptr);
    std::vector<Graphic*> labels;
    for (auto& g : graphics) g->addLabelGraphics(labels);
    for (Graphic* l : labels) l->computeLabelLocation();
    if (selection) selection->selectGraphics(graphics);
    for (auto& g : graphics) g->allowNotifications();
    ++ps.pasteCascadeNumber;
    ps.maybeUseLastMouseClickForPaste = false;
    if (selection) selection->endSelectionChange();
    if (um) um->setActionName(undoString("Paste"));
    view.setNeedsDisplay(true);
    return graphics;
}

// One list shared by all views, replaced and not added to by each paste. A caller must report it
// before another paste overwrites it.
std::vector<std::string>& GraphicViewPasteboard::lastProblems() {
    static std::vector<std::string> problems;
    return problems;
}

// Shows what the last paste left in lastProblems as a sheet. Without a window there is nothing to
// attach it to and the problems stay unshown.
void GraphicViewPasteboard::reportProblems(GraphicView& view) {
    const auto& problems = lastProblems();
    if (problems.empty() || !view.window()) return;
    kit::Alert alert;
    alert.addButtonWithTitle(fnd::localizedString("OK", "Pasteboard"));
    // A single problem that gives its reasons on the lines after it.
    if (problems.size() == 1 && problems[0].find('\n') != std::string::npos) {
        // The part before the first line break becomes the message and the rest the smaller text.
        // This is the form graphicsFromPasteboard gives a refused SVG drawing.
        const std::size_t cut = problems[0].find('\n');
        alert.setMessageText(problems[0].substr(0, cut));
        alert.setInformativeText(problems[0].substr(cut + 1));
        alert.beginSheetModalForWindow(view.window(), [](kit::ModalResponse) {});
        return;
    }
    std::string text;
    constexpr std::size_t kShown = 8;
    // Shows at most 8 problems to keep the sheet small; 11 problems end with "(3 more)".
    for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) text += (i ? "\n" : "") + problems[i];
    if (problems.size() > kShown) text += "\n(" + std::to_string(problems.size() - kShown) + " more)";
    alert.setMessageText(fnd::localizedString("Some of the content could not be used.", "Pasteboard"));
    alert.setInformativeText(text);
    alert.beginSheetModalForWindow(view.window(), [](kit::ModalResponse) {});
}

void GraphicViewPasteboard::paste(GraphicView& view, bool preserveLocation, bool breakupText) {
    ZDModel* model = view.graphModel();
    if (!model || isReadOnly(view)) return;
    kit::Pasteboard& pb = kit::Pasteboard::general();
    fnd::UndoManager* um = view.undoManager();
    // Canvases, then layers, before anything else.
    if (!pb.availableTypeFromArray({ModelPasteboardType}).empty() && !pb.propertyListForType(ModelPasteboardType).empty() &&
        model->portfolio()) {
        ZDDocumentWindow* window = view.documentWindow();
        ZDCanvasSidebar* cc = window ? window->canvasController() : nullptr;
        if (cc) cc->willAddModel();
        auto helper = PasteboardHelper::pasteboardHelper();
        helper->unloadModelsFromPasteboard(pb, *model->portfolio(), um);
        lastProblems() = helper->loadProblems();
        std::vector<ZDModel*> added;
        for (const auto& m : helper->copiedModels())
            if (m) added.push_back(m.get());
        if (um && !added.empty()) um->setActionName(undoString("Paste"));
        // The first pasted canvas is shown, and its row selected.
        if (window && !added.empty()) window->displayModel(added.front());
        if (cc) cc->didAddModels(added);
        reportProblems(view);
        return;
    }
    if (!pb.availableTypeFromArray({LayerPasteboardType}).empty() && !pb.propertyListForType(LayerPasteboardType).empty()) {
        auto helper = PasteboardHelper::pasteboardHelper();
        auto layers = helper->unloadLayersFromPasteboard(pb, *model, std::nullopt, true);
        lastProblems() = helper->loadProblems();
        if (um && !layers.empty()) um->setActionName(undoString("Paste"));
        view.setNeedsDisplay(true);
        reportProblems(view);
        return;
    }
    pasteFromPasteboard(view, pb, true, preserveLocation, breakupText);
    // A canvas that styles itself styles what was pasted too; the styles the
    // user set by hand stay. The restyling is part of the paste's step, so
    // undoing the paste also gives graphics already there their old styles.
    if (model->layoutInfo().autoStyle) {
        OutlineStyler::applyAutoStyleTo(*model, true, um);
        if (um) um->setActionName(undoString("Paste"));
    }
    view.scrollSelectionToVisible(nullptr);
    reportProblems(view);
}

void GraphicViewPasteboard::pasteAsPlainText(GraphicView& view) {
    if (!view.graphModel() || isReadOnly(view)) return;
    // Goes past the canvas and layer checks of paste and drops text style. Native graphics, files
    // and SVG are still recognised first, so they arrive as graphics and not as text.
    pasteFromPasteboard(view, kit::Pasteboard::general(), false, false, false);
    view.scrollSelectionToVisible(nullptr);
    reportProblems(view);
}

// ---- duplicating ------------------------------------------------------------------------------------

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::duplicateInPlace(GraphicView& view) {
    ZDSelection* selection = view.selection();
    if (!selection || selection->isEmpty()) return {};
    return duplicateGraphicsInPlace(view, selection->orderedSelectedGraphics());
}

namespace {

// The canvas index's waiting graphics (a Duplicate's copies) go in in a
// turn after the one whose display pass shows them, when no input waits,
// after the copies' texts took their originals' layouts; anything that asks
// the index first adds them then (and a copy's layout asked for first
// shares them all).
void addIndexWaitingGraphicsWhenIdle(const std::weak_ptr<ZDModel>& canvas, int turnsToWait = 2) {
    fnd::RunLoop::main().performOnNextTurn(
        [canvas, turnsToWait] {
            auto model = canvas.lock();
            if (!model || (!model->spatialIndex().hasWaitingGraphics() && !textlayouts::waitToBeShared(*model))) return;
            if (turnsToWait > 1 || kit::Application::inputIsWaiting())
                return addIndexWaitingGraphicsWhenIdle(canvas, std::max(1, turnsToWait - 1));
            // The layouts first: the index places the copies from their
            // originals when their texts are laid out.
            textlayouts::shareWaiting(*model);
            model->spatialIndex().addWaitingGraphics();
        },
        fnd::DefaultRunLoopMode);
}

// What a Duplicate of the view's selection copies: the selected graphics
// of its canvas with their line labels, in the canvas's order.
std::vector<std::shared_ptr<Graphic>> listToDuplicate(ZDModel* model, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<std::shared_ptr<Graphic>> own;
    for (const auto& g : graphics)
        if (g && g->model() == model) own.push_back(g);
    if (own.empty()) return {};
    return withLabelsInCanvasOrder(own, model);
}

// A Duplicate's copies made while the selection rests: what copyGraphics
// gave for the list while the canvases' change stamp stood at stamp, with
// the copier's records of them (put in place when they are taken, as the
// copier made then would leave them).
struct CopiesAhead {
    const ZDModel* model = nullptr;
    unsigned long stamp = 0;
    std::vector<std::shared_ptr<Graphic>> list;
    std::unique_ptr<PasteboardHelper> helper;  // copying in steps, until made
    bool made = false;
    std::shared_ptr<void> records;
};
// The graphics copied ahead in one idle step (a few milliseconds).
std::size_t copiesAheadAStep = 1000;
bool copiesAheadOn = true;
std::size_t copiesTakenAhead = 0;

// Let go of after the key's pass (the copies of a large selection).
void letGoLater(std::shared_ptr<void> held) { GraphicView::letGoWhenIdle(std::move(held)); }

// The copies made ahead for list, when they stand for what copying it now gives.
std::unique_ptr<PasteboardHelper> takeCopiesAhead(GraphicView& view, ZDModel& model,
                                                  const std::vector<std::shared_ptr<Graphic>>& list) {
    std::shared_ptr<void> held = view.takeCopiesAhead();
    auto* a = static_cast<CopiesAhead*>(held.get());
    if (!a) return nullptr;
    if (!copiesAheadOn || !a->made || a->model != &model || a->stamp != ZDModel::changeStamp() || a->list != list) {
        letGoLater(std::move(held));
        return nullptr;
    }
    GraphicCopier::putMadeCopies(std::move(a->records));
    ++copiesTakenAhead;
    return std::move(a->helper);
}

// Copies of the graphics in the layers of their originals; originals gets
// the original of each copy, in the copies' order, when every graphic was
// copied (else it is left empty). placeFirst, when given, is called with the
// copies before they go into their layers when none is attached to another
// and all go in together, and gives the offset it moved them by (their
// places then go into the canvas's index once, as their originals' moved);
// placed says whether it was. redrawnWhole: the caller has the whole
// view drawn again after, so the selection's change need not measure the
// highlights it leaves and takes.
std::vector<std::shared_ptr<Graphic>> duplicateWithOriginals(
    GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics,
    std::vector<std::shared_ptr<Graphic>>* originals,
    const std::function<draw::Point(const std::vector<std::shared_ptr<Graphic>>&)>& placeFirst = {},
    bool* placed = nullptr,
    bool redrawnWhole = false,
    bool sharesLayoutsLater = false,
    bool takesCopiesAhead = false) {
    if (placed) *placed = false;
    ZDModel* model = view.graphModel();
    ZDSelection* selection = view.selection();
    if (!model || !selection) return {};
    const auto list = listToDuplicate(model, graphics);
    if (list.empty()) return {};
    fnd::UndoManager* um = view.undoManager();
    // The originals may be copies still waiting for their layouts.
    textlayouts::shareWaiting(*model);
    // Copies in the layers of their originals, each in front of it: those
    // made ahead while the selection rested, or made now.
    std::unique_ptr<PasteboardHelper> helper = takesCopiesAhead ? takeCopiesAhead(view, *model, list) : nullptr;
    if (!helper) {
        helper = PasteboardHelper::pasteboardHelper();
        helper->copyGraphics(list, *model);
    }
    const auto copies = helper->graphics();
    auto selectCopies = [&] {
        const bool deferred = view.defersDisplay();
        if (redrawnWhole) view.setDefersDisplay(true);
        selection->clearAndSelectGraphics(copies);
        if (redrawnWhole) view.setDefersDisplay(deferred);
    };
    auto takes = [](const ZDLayer* layer) {
        return layer && !layer->isLayerClone() && layer->isVisible() && !layer->isLocked();
    };
    // When every copy goes to its original's layer, each layer takes its
    // copies at its front in one insertion (one notice, one undo action),
    // in the order and with the identifiers that one insertion per copy gives.
    bool together = copies.size() == list.size();
    for (std::size_t i = 0; together && i < list.size(); ++i) together = takes(list[i]->layer());
    // A copy shows its original's text as it is laid out now: it shares the
    // layout until either text changes. Copies placed from their originals
    // and left for the index to add after the pass that shows them (which
    // lays them from their originals' pictures) share them after that pass
    // too, or when anything asks first.
    const bool shareLater = sharesLayoutsLater && together && placeFirst && helper->copiedAllDirectly() &&
                            ZDSpatialIndex::defersAdditions();
    if (copies.size() == list.size() && !shareLater) textlayouts::shareWithCopies(copies, list, true);
    if (together) {
        for (std::size_t i = copies.size(); i-- > 0;) model->assignUniqueIDsToGraphic(*copies[i]);
        // A copy on no layer moves as it does on its layer when nothing is
        // attached to it and it is attached to nothing.
        std::optional<draw::Point> moved;
        if (placeFirst && helper->copiedAllDirectly()) {
            moved = placeFirst(copies);
            if (placed) *placed = true;
        }
        struct Copies {
            ZDLayer* layer;
            std::vector<std::shared_ptr<Graphic>> graphics;
            std::vector<ZDSpatialIndex::CopyOf> ofOriginals;
        };
        std::vector<Copies> perLayer;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            ZDLayer* layer = list[i]->layer();
            auto it = std::find_if(perLayer.begin(), perLayer.end(), [layer](const auto& p) { return p.layer == layer; });
            if (it == perLayer.end()) it = perLayer.insert(perLayer.end(), {layer, {}, {}});
            it->graphics.push_back(copies[i]);
            if (moved) it->ofOriginals.push_back({copies[i].get(), list[i].get()});
        }
        for (auto& its : perLayer) {
            // Only the index of the canvas the layer adds to hears of its
            // copies (a shared layer's is its own canvas's); an expectation
            // not met by this addition is dropped, not left for a later one.
            const bool expects = moved && its.layer->model() == model;
            if (expects) {
                model->spatialIndex().expectCopies(std::move(its.ofOriginals), *moved);
                // The first pass after a Duplicate may be laid without
                // asking the index: the copies go in after it.
                model->spatialIndex().deferNextAddition();
            }
            its.layer->addGraphics(its.graphics, um);
            if (expects) model->spatialIndex().expectCopies({}, *moved);
        }
        if (shareLater) {
            if (model->spatialIndex().hasWaitingGraphics())
                textlayouts::shareLater(*model, copies, list);
            else
                textlayouts::shareWithCopies(copies, list, true);
        }
        if (model->spatialIndex().hasWaitingGraphics() || textlayouts::waitToBeShared(*model))
            addIndexWaitingGraphicsWhenIdle(model->weak_from_this());
        selectCopies();
        if (originals) *originals = list;
        return copies;
    }
    for (std::size_t i = copies.size(); i-- > 0;) {
        ZDLayer* layer = i < list.size() ? list[i]->layer() : nullptr;
        if (takes(layer))
            layer->insertGraphic(copies[i], 0, um);
        else
            view.addGraphic(copies[i]);
    }
    selectCopies();
    if (originals && copies.size() == list.size()) *originals = list;
    return copies;
}

}  // namespace

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::duplicateGraphicsInPlace(
    GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    return duplicateWithOriginals(view, graphics, nullptr);
}

std::vector<std::shared_ptr<Graphic>> GraphicViewPasteboard::duplicate(GraphicView& view) {
    ZDModel* model = view.graphModel();
    ZDSelection* selection = view.selection();
    if (!model || !selection || selection->isEmpty() || isReadOnly(view)) return {};
    auto& ps = view.dragging().pasteState();
    ps.doNotResetDuplicateCounter = true;
    fnd::UndoManager* um = view.undoManager();

    // The copies go the cascade's offset from their originals.
    draw::Point d;
    auto moveCopies = [&](const std::vector<std::shared_ptr<Graphic>>& copies) -> draw::Point {
        d = view.duplicateOffsetFor(copies);
        for (auto& g : copies) g->disallowNotifications();
        model->performMultiGraphicManipulationOnBaseGraphics(
            copies, [p = d](Graphic& g) { g.moveBy(p.x, p.y, nullptr); }, nullptr);
        for (auto& g : copies) g->allowNotifications();
        return d;
    };
    std::vector<std::shared_ptr<Graphic>> originals;
    bool placed = false;
    // Pictures made ahead for it: its first pass lays the copies from
    // their originals' pictures, and their texts take their originals'
    // layouts after it.
    const bool laidAhead = view.holdsDuplicateAhead() && textlayouts::sharesLater();
    const unsigned long stampBefore = ZDModel::changeStamp();
    view.duplicateWillCopy();
    const auto copies =
        duplicateWithOriginals(view, selection->orderedSelectedGraphics(), &originals, moveCopies, &placed, true,
                               laidAhead, true);
    if (!placed) moveCopies(copies);
    // Each copy draws as its original moved by d: the canvas may lay it down
    // from the original's picture.
    if (originals.size() == copies.size()) graphicpictures::Pictures::of(view).lend(originals, copies, d, stampBefore);
    // The pass after it may lay the pictures made ahead for it.
    view.duplicateDidCopy(originals, copies, d);
    if (um) um->setActionName(undoString("Duplicate"));
    view.setNeedsDisplay(true);
    view.scrollSelectionToVisible(nullptr);
    ++ps.duplicateChangeCount;
    ps.doNotResetDuplicateCounter = false;
    return copies;
}

void GraphicViewPasteboard::setMakesCopiesAhead(bool on) { copiesAheadOn = on; }

std::size_t GraphicViewPasteboard::duplicatesTakingCopiesAhead() { return copiesTakenAhead; }

void GraphicViewPasteboard::setGraphicsCopiedAheadAStep(std::size_t count) { copiesAheadAStep = count; }

bool GraphicViewPasteboard::holdsCopiesAhead(const GraphicView& view) {
    const auto* a = static_cast<const CopiesAhead*>(view.copiesAhead().get());
    return a && a->made && a->model == view.graphModel() && a->stamp == ZDModel::changeStamp();
}

bool GraphicViewPasteboard::makeCopiesAhead(GraphicView& view) {
    ZDModel* model = view.graphModel();
    ZDSelection* selection = view.selection();
    if (!copiesAheadOn || !model || !selection || selection->isEmpty() || isReadOnly(view)) {
        view.dropCopiesAhead();
        return false;
    }
    const unsigned long stamp = ZDModel::changeStamp();
    auto* a = static_cast<CopiesAhead*>(view.copiesAhead().get());
    if (a && (a->model != model || a->stamp != stamp)) {
        view.dropCopiesAhead();
        a = nullptr;
    }
    if (a && a->made) return false;  // made, and standing
    if (!a) {
        // Copies still waiting for their layouts are given them by the key first.
        if (textlayouts::waitToBeShared(*model)) return false;
        auto list = listToDuplicate(model, selection->orderedSelectedGraphics());
        if (list.empty()) return false;
        // Only what is copied directly, from originals that carry their
        // identifiers: making these copies changes nothing of the canvas.
        for (const auto& g : list)
            if (!g->copiesDirectly() || g->uniqueID() == 0) return false;
        auto fresh = std::make_shared<CopiesAhead>();
        fresh->model = model;
        fresh->stamp = stamp;
        fresh->list = std::move(list);
        fresh->helper = PasteboardHelper::pasteboardHelper();
        a = fresh.get();
        // The records of the copies a copier made last stand until these
        // are taken: the copier's are kept aside between the steps.
        std::shared_ptr<void> before = GraphicCopier::takeMadeCopies();
        a->helper->beginCopyGraphics(a->list, *model);
        a->records = GraphicCopier::takeMadeCopies();
        GraphicCopier::putMadeCopies(std::move(before));
        view.setCopiesAhead(std::move(fresh));
        return true;
    }
    std::shared_ptr<void> before = GraphicCopier::takeMadeCopies();
    GraphicCopier::putMadeCopies(std::move(a->records));
    const bool done = a->helper->copyGraphicsStep(copiesAheadAStep);
    a->records = GraphicCopier::takeMadeCopies();
    GraphicCopier::putMadeCopies(std::move(before));
    if (ZDModel::changeStamp() != stamp ||
        (done && (!a->helper->copiedAllDirectly() || !a->helper->loadProblems().empty()))) {
        view.dropCopiesAhead();
        return true;
    }
    if (done) {
        // What the insertion's notice reads of each copy: the reach of its
        // mitred tips, kept by the copy as its own drawing would keep it.
        for (const auto& g : a->helper->graphics()) {
            std::vector<Graphic*> flat{g.get()};
            g->addFlattenedGraphics(flat);
            for (const Graphic* f : flat) f->keepMiterTipsAhead();
        }
    }
    a->made = done;
    return true;
}

void GraphicViewPasteboard::graphicsDidMoveAfterDuplicate(GraphicView& view, draw::Point delta) {
    auto& ps = view.dragging().pasteState();
    if (ps.duplicateChangeCount == 0) return;
    ps.duplicateCascadeDelta = offsetBy(ps.duplicateCascadeDelta, delta);
}

std::string GraphicViewPasteboard::fileURLForPath(const std::string& path) { return fnd::fileURLForPath(path); }

std::string GraphicViewPasteboard::lowercaseExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder name: "/a.b/file" has no extension, while
    // "/a/Photo.PNG" gives "png". With several dots the last one counts, so "x.tar.gz" gives "gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// ---- Place Image ---------------------------------------------------------------------------------------

void GraphicViewPasteboard::placeImage(GraphicView& view) {
    if (!view.graphModel() || view.isReadOnly()) return;
    auto panel = kit::OpenPanel::openPanel();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(true);
    panel->setAllowedFileTypes({"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "pdf", "svg"});
    // The dialog starts on a filter that shows every file it takes.
    panel->setCombinedEntryTitle(fnd::localizedString("All images"));
    // Under the file list: embed the chosen files (tag 0) or link to them (tag 1).
    auto choices = std::make_unique<kit::View>(draw::Rect{0, 0, 320, 52});
    std::vector<kit::Button*> radios;
    for (const auto& [tag, title] : {std::pair<long, const char*>{0, "Embed in document"}, {1, "Link to file"}}) {
        auto radio = kit::Button::radioButton(draw::Rect{12, tag == 0 ? 28.0 : 4.0, 296, 20}, fnd::localizedString(title));
        radio->setTag(tag);
        radio->setAction(kit::Selector("takePlaceImageChoice:"));
        radio->setState(tag == 0 ? kit::ControlState::On : kit::ControlState::Off);
        radios.push_back(choices->addSubview(std::move(radio)));
    }
    panel->setAccessoryView(std::move(choices));
    GraphicView* target = &view;
    auto placeChosen = [target, panel, radios](kit::ModalResponse response) {
        if (response != kit::ModalResponseOK || panel->URLs().empty()) return;
        long tag = 0;
        for (kit::Button* r : radios)
            if (r->state() == kit::ControlState::On) tag = r->tag();
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        pb.declareTypes({kit::PasteboardTypeFileURL}, nullptr);
        std::vector<std::string> urls;
        for (const std::string& path : panel->URLs()) urls.push_back(fileURLForPath(path));
        pb.setURLs(urls, kit::PasteboardTypeFileURL);
        target->dragging().pasteState().pasteImagesAsAliases = tag != 0;
        (void)pasteFromPasteboard(*target, pb, true, false, false);
        target->dragging().pasteState().pasteImagesAsAliases = false;
        pb.releaseGlobally();
        reportProblems(*target);
    };
    if (view.window()) panel->beginSheetModalForWindow(view.window(), placeChosen);
    else placeChosen(panel->runModal());
}

// ---- dragging out ------------------------------------------------------------------------------------

std::string GraphicViewPasteboard::dragFilesFolder() {
    // An empty XDG_CACHE_HOME counts as unset. The fallback is .cache in the home folder, or under
    // /tmp when HOME is not set.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache && *cache ? cache : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.cache";
    return base + "/zorvdravel/drags";
}

// Drag files are named "Drawing-<pid>-<n>.png". Those of this process and of
// processes that have ended go; another running instance may still be
// handing its files to a drop target, so they stay.
void GraphicViewPasteboard::pruneDragFiles() {
    std::error_code ec;
    // A missing folder sets the error code and ends the loop before it starts, so nothing needs to
    // exist yet.
    for (std::filesystem::directory_iterator it(dragFilesFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        long pid = 0;
        // Signal 0 sends nothing and only asks whether the process exists; EPERM means that it
        // does but belongs to another user. A name that does not fit the pattern gives no process
        // to ask about, and that entry is removed.
        if (std::sscanf(name.c_str(), "Drawing-%ld-", &pid) == 1 && pid > 0 && pid != ::getpid() &&
            (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;
        std::error_code removeError;
        // Has an error code of its own, so one entry that cannot be removed does not stop the
        // loop.
        std::filesystem::remove_all(it->path(), removeError);
    }
}

std::vector<std::pair<std::string, std::string>> GraphicViewPasteboard::dragData(
    GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<std::pair<std::string, std::string>> out;
    if (graphics.empty()) return out;
    ZDModel* model = view.graphModel();
    const auto list = withLabelsInCanvasOrder(graphics, model);
    view.dragging().pasteState().maybeUseLastMouseClickForPaste = false;
    // The native list and the live-link data, as a copy writes them.
    std::optional<draw::Color> background = model ? model->backgroundColor() : std::nullopt;
    out = PasteboardHelper::pasteboardHelper()->dragDataForGraphics(list, model, background);
    // Images for other programs: PNG, SVG, and the PNG as a file.
    if (!imageRenderer()) return out;
    RenderRequest png{list, model, 0, background, false, 1.0};
    if (auto data = imageRenderer()(png)) {
        static long counter = 0;
        std::error_code ec;
        std::filesystem::create_directories(dragFilesFolder(), ec);
        const std::string path = dragFilesFolder() + "/Drawing-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(++counter) + ".png";
        std::ofstream file(path, std::ios::binary);
        if (file && file.write(data->data(), static_cast<std::streamsize>(data->size())))
            out.emplace_back(kit::PasteboardTypeFileURL, fnd::fileURLForPath(path) + "\n");
        out.emplace_back(kit::PasteboardTypePNG, std::move(*data));
    }
    RenderRequest svg{list, model, 11, background, false, 1.0};
    if (auto data = imageRenderer()(svg)) out.emplace_back(kit::PasteboardTypeSVG, std::move(*data));
    return out;
}

// ---- registration -----------------------------------------------------------------------------------

void GraphicViewPasteboard::registerCommands(const std::function<void(kit::Selector action)>& forwardToCanvasView) {
    auto canCopy = [](GraphicView& view, const kit::UserInterfaceItem&) { return !graphicsToCopy(view).empty(); };
    auto canChange = [](GraphicView& view, const kit::UserInterfaceItem&) {
        return hasSelection(view) && !isReadOnly(view);
    };
    auto canPaste = [](GraphicView& view, const kit::UserInterfaceItem& item) {
        if (!view.graphModel() || isReadOnly(view)) return false;
        kit::Pasteboard& pb = kit::Pasteboard::general();
        std::vector<std::string> types = {GraphicsPasteboardType, PreUTIGraphicType, ModelPasteboardType,
                                          LayerPasteboardType, kit::PasteboardTypeFileURL, kit::PasteboardTypeSVG,
                                          kit::PasteboardTypeString, kit::PasteboardTypeRTF, kit::PasteboardTypeHTML};
        if (item.action() == kit::Selector("pasteAsPlainText:") || item.action() == kit::Selector("pasteAsOutline:"))
            types = {kit::PasteboardTypeString, GraphicsPasteboardType, kit::PasteboardTypeFileURL};
        for (const auto& t : imageTypes()) types.push_back(t);
        return !pb.availableTypeFromArray(types).empty();
    };
    GraphicView::registerCommand("copy:", [](GraphicView& v, kit::Object*) { copy(v); }, canCopy);
    GraphicView::registerCommand("cut:", [](GraphicView& v, kit::Object* s) { cut(v, s); }, canChange);
    GraphicView::registerCommand("copyAsPDF:", [](GraphicView& v, kit::Object*) { copyAs(v, kit::PasteboardTypePDF); },
                                 canCopy);
    GraphicView::registerCommand("copyAsPNG:", [](GraphicView& v, kit::Object*) { copyAs(v, kit::PasteboardTypePNG); },
                                 canCopy);
    GraphicView::registerCommand("copyAsTIFF:",
                                 [](GraphicView& v, kit::Object*) { copyAs(v, kit::PasteboardTypeTIFF); }, canCopy);
    GraphicView::registerCommand("copyAsEPS:", [](GraphicView& v, kit::Object*) { copyAs(v, kit::PasteboardTypeEPS); },
                                 canCopy);
    GraphicView::registerCommand("copyAsSVG:", [](GraphicView& v, kit::Object*) { copyAs(v, kit::PasteboardTypeSVG); },
                                 canCopy);
    GraphicView::registerCommand("copyAsAppleScript:", [](GraphicView& v, kit::Object*) { copyAsAppleScript(v); },
                                 canCopy);
    GraphicView::registerCommand("copyAsJavaScript:", [](GraphicView& v, kit::Object*) { copyAsJavaScript(v); },
                                 [canCopy](GraphicView& v, const kit::UserInterfaceItem& item) {
                                     ZDDocumentWindow* window = v.documentWindow();
                                     return canCopy(v, item) && window && window->scriptingEnvironment();
                                 });
    GraphicView::registerCommand("paste:", [](GraphicView& v, kit::Object*) { paste(v, false, false); }, canPaste);
    GraphicView::registerCommand("pasteInPlace:", [](GraphicView& v, kit::Object*) { paste(v, true, false); },
                                 canPaste);
    GraphicView::registerCommand("pasteAsOutline:", [](GraphicView& v, kit::Object*) { paste(v, true, true); },
                                 canPaste);
    GraphicView::registerCommand("pasteAsPlainText:", [](GraphicView& v, kit::Object*) { pasteAsPlainText(v); },
                                 canPaste);
    GraphicView::registerCommand("duplicate:", [](GraphicView& v, kit::Object*) { (void)duplicate(v); }, canChange);
    GraphicView::registerCommand("placeImage:", [](GraphicView& v, kit::Object*) { placeImage(v); },
                                 [](GraphicView& v, const kit::UserInterfaceItem&) {
                                     return v.graphModel() && !v.isReadOnly();
                                 });
    installDropHandler();
    GraphicViewDragging::setDragDataWriter(&dragData);
    GraphicView::setCopiesAheadMaker(&makeCopiesAhead);
    GraphicViewDragging::dragImageRenderer() = [](GraphicView& view, const std::vector<std::shared_ptr<Graphic>>& graphics)
        -> std::shared_ptr<const draw::Image> {
        if (!imageRenderer()) return nullptr;
        RenderRequest png{graphics, view.graphModel(), 0, std::nullopt, false, view.pixelsPerPoint()};
        auto data = imageRenderer()(png);
        if (!data) return nullptr;
        auto image = draw::Image::fromData(fnd::Bytes(data->begin(), data->end()));
        return image ? *image : nullptr;
    };
    // The window sends these to its canvas view whatever has the focus.
    if (forwardToCanvasView)
        for (const char* action : {"copyAsPNG:", "pasteInPlace:", "pasteAsOutline:", "pasteAsPlainText:"})
            forwardToCanvasView(kit::Selector(action));
}
