// The data of one export type for the document's export settings, and the
// icon of the document's file, both drawn from the model's graphics.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDImageMapFilter.h"
#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBLoadAction.h"
#include "ZorvAppKit/ZAController.h"
#include "ZorvAppKit/ZAImage.h"
#include "kit/Image.h"
#include "DocumentModel.subproj/ZDPDFFixup.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "kit/DocumentController.h"
#include "app/ZDAbstractDocument.h"
#include "export/ExportHelper.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/GraphicViewController.h"
#include "kit/Window.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {

// Turns the document's canvases into the bytes of one export type, and into small pictures for its
// file icon. dataOfType sends an export down one of three paths: a multi-page PDF for a whole
// document, an HTML image map, or one canvas drawn by ZDGraphic2Image. The last two take their
// canvas and graphics from graphicsForExportData, which reads the area and layer choices in the
// export settings. Two installed callbacks supply PDF metadata and the state of the document's
// windows, both read when they are called. The icon takes a separate path and starts from the
// first canvas.
const char* typeIdentifierForExportType(long code) {
    switch (code) {
    case ExportTypePNG: return fnd::TypePNG;
    case ExportTypeJPEG: return fnd::TypeJPEG;
    case ExportTypeGIF: return fnd::TypeGIF;
    case ExportTypeBMP: return fnd::TypeBMP;
    case ExportTypeTIFF: return fnd::TypeTIFF;
    case ExportTypePDF: return fnd::TypePDF;
    case ExportTypeEPS: return fnd::TypeEPS;
    case ExportTypeHTML: return fnd::TypeHTML;
    case ExportTypeSVG: return fnd::TypeSVG;
    default: return "";
    }
}

// Only the first placeholder is replaced. A translation without one is returned as it stands, so
// the message then does not name the type.
std::string failureText(const std::string& type) {
    std::string text = fnd::localizedString("Failure when trying to produce data of type %@ - check the console for messages");
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, type);
    return text;
}

fnd::Error dataFailure(long code, const std::string& type) {
    const std::string text = failureText(type);
    return fnd::Error(DravelErrorDomain, code, text, text);
}

// A hidden layer keeps a graphic out even when non-printing layers are included: that option
// waives the printable test, not the visible one. A graphic on no layer counts as drawn.
bool isDrawnForExport(const Graphic& g, bool includeNonPrinting) {
    const ZDLayer* layer = g.layer();
    if (!layer) return true;
    return layer->isVisible() && (layer->isPrintable() || includeNonPrinting);
}

}  // namespace

// The metadata of exported PDFs: the document's creator, last modifier and
// dates, its name when it is saved, and this program as the PDF's creator.
std::vector<ZDVisioXMLExportFilter::WindowState> ZDAbstractDocument::visioWindowStates() const {
    std::vector<ZDVisioXMLExportFilter::WindowState> states;
    const auto& models = portfolio()->models();
    for (const auto& controller : windowControllers()) {
        auto* wc = dynamic_cast<DravelWindowController*>(controller.get());
        if (!wc) continue;
        ZDVisioXMLExportFilter::WindowState state;
        // With an unloaded window the zoomed and miniaturised fields keep their defaults, but the
        // window still gets its entry in the list.
        if (wc->isWindowLoaded())
            if (kit::Window* window = wc->window()) {
                state.zoomed = window->isZoomed();
                state.miniaturised = window->isMiniaturized();
            }
        // What the canvas view shows now, should a change have gone unnoticed.
        if (wc->isWindowLoaded())
            if (GraphicViewController* gvc = wc->graphicViewController()) gvc->recordVisibleRect();
        if (DravelViewModel* vm = wc->viewModel()) {
            // The page is a zero-based index into the portfolio's canvases: with the third canvas
            // in view it is 2. If no canvas matches, the page keeps its default.
            for (std::size_t i = 0; i < models.size(); ++i)
                if (models[i] == vm->currentModel()) state.page = static_cast<int>(i);
            state.visibleRect = vm->visibleRect();
            state.zoom = vm->zoomLevel();
            state.rulers = vm->rulersVisible();
            state.grid = vm->gridVisible();
            state.pageBreaks = vm->pageBreaksVisible();
            state.snaps = vm->snapsToGrid();
        }
        states.push_back(state);
    }
    return states;
}

void ZDAbstractDocument::installPDFMetadata() {
    // The provider is handed only a portfolio, so it finds the owning document by comparing
    // pointers over the open documents. With no match the result still names the program, and the
    // document's own fields stay unset.
    ZDPDFFixup::setMetadataProvider([](const ZDPortfolio* portfolio) -> std::optional<ZDPDFFixup::Metadata> {
        ZDPDFFixup::Metadata m;
        // The program's name and short version, as its About panel shows them.
        const ZAController& program = ZAController::sharedController();
        const std::string version = program.applicationVersion();
        m.application = program.applicationName();
        // The fallback has to come before the version is appended, or a missing name would leave a
        // bare version. The name "Draw" with version "2.1" gives "Draw 2.1".
        if (m.application.empty()) m.application = nativeDocumentProgramName();
        if (!version.empty()) m.application += " " + version;
        for (const auto& document : kit::DocumentController::shared().documents()) {
            auto* graph = dynamic_cast<GraphDocument*>(document.get());
            if (!graph || graph->portfolio().get() != portfolio) continue;
            const NativeDocumentInfo& info = graph->documentInfo();
            m.creator = info.creator;
            m.lastModifier = info.lastModifier;
            // Zero seconds stands for no date here. The field then stays unset instead of claiming
            // the reference date itself.
            if (info.creationDate.secondsSinceReferenceDate != 0) m.creationDate = info.creationDate;
            if (info.modificationDate.secondsSinceReferenceDate != 0) m.modificationDate = info.modificationDate;
            if (!graph->fileURL().empty()) m.title = graph->displayName();
            break;
        }
        return m;
    });
}

ZB_LOAD_ACTION("installPDFMetadata") { ZDAbstractDocument::installPDFMetadata(); }

ZB_LOAD_ACTION("installVisioWindowSource") {
    ExportHelper::setVisioWindowSource([](const GraphDocument& document) {
        const auto* doc = dynamic_cast<const ZDAbstractDocument*>(&document);
        // A document of another class yields an empty list of windows, not an error.
        return doc ? doc->visioWindowStates() : std::vector<ZDVisioXMLExportFilter::WindowState>{};
    });
}

// The canvas in the result can be null, which the caller must test before using it. A canvas with
// no graphics is a valid result, for example when nothing is selected.
ZDAbstractDocument::ExportGraphics ZDAbstractDocument::graphicsForExportData() const {
    ExportGraphics result;
    const ZDExportSettings* settings = exportSettings();
    DravelWindowController* controller = currentlyActiveController();
    std::vector<std::shared_ptr<Graphic>> candidates;
    if (settings->exportAreaType() == ZDExportAreaSelection) {
        result.canvas = controller ? controller->currentModel() : currentModel();
        // The selection belongs to a window's controller. Without one the canvas is still set, but
        // there are no candidates.
        if (result.canvas && controller) {
            // The selection in the canvas's order of graphics.
            std::unordered_map<const Graphic*, std::size_t> order;
            const auto all = result.canvas->allGraphics();
            for (std::size_t i = 0; i < all.size(); ++i) order.emplace(all[i], i);
            candidates = controller->selection();
            // If the canvas holds A, B, C and the selection lists C, A, their indices 2 and 0 put
            // A first. A graphic that is not found gets the index after the last one, so it sorts
            // to the end, and the stable sort keeps such graphics in their selected order.
            std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
                auto ia = order.find(a.get()), ib = order.find(b.get());
                const std::size_t na = ia == order.end() ? order.size() : ia->second;
                const std::size_t nb = ib == order.end() ? order.size() : ib->second;
                return na < nb;
            });
        }
    } else {
        // A canvas set in savingModel_ wins over the one in view. After it comes the active
        // window's canvas, then the document's own current one.
        result.canvas = savingModel_ ? savingModel_ : controller ? controller->currentModel() : currentModel();
        if (result.canvas) candidates = ZDGraphicsForDisplay(*result.canvas, settings->exportNonPrintingLayers());
    }
    // Both branches pass through this filter, so a selected graphic on a hidden layer is dropped
    // as well. The order of the candidates is kept.
    for (auto& g : candidates)
        if (g && isDrawnForExport(*g, settings->exportNonPrintingLayers())) result.graphics.push_back(std::move(g));
    return result;
}

fnd::Result<fnd::Bytes> ZDAbstractDocument::dataOfType(long exportType, double scale) {
    const ZDExportSettings* settings = exportSettings();
    const std::string type = typeIdentifierForExportType(exportType);
    const auto& models = portfolio()->models();

    // A document with exactly one canvas skips this branch and goes on as a single canvas, so the
    // other types work for it too. With no canvas or several, PDF is the one type accepted.
    if (settings->exportAreaType() == ZDExportAreaEntireDocument && models.size() != 1) {
        if (exportType != ExportTypePDF) {
            NOTREACHED();
            return fnd::Error(DravelErrorDomain, 1);
        }
        auto job = ZDMultiPagePDF::forModels(portfolio().get(), models, *settings, settings->exportNonPrintingLayers(),
                                             settings->drawTIFFBackground(), scale, settings->exportNotes());
        auto data = job->data();
        // Code 2 marks a failed multi-page PDF; the other failures in this method use 1.
        if (!data) return dataFailure(2, type);
        return std::move(*data);
    }

    ExportGraphics what = graphicsForExportData();
    if (!what.canvas) return dataFailure(1, type);
    if (exportType == ExportTypeHTML) {
        // The map alone, over the canvas's picture at the map's pixels per point.
        ZDImageMapFilter filter;
        filter.setHTMLExtension("html");
        auto map = filter.imageMapRepresentation(what.graphics, *what.canvas, what.canvas->finiteCanvasRect(),
                                                 settings->pixelsPerPointForFileType(ExportTypeHTML),
                                                 scale > 0 ? scale : 1.0);
        if (!map) return dataFailure(1, type);
        return std::move(*map);
    }
    fnd::UndoManager* um = undoManager();
    // Drawing must not leave steps in the user's undo history. The matching enable stands after
    // the try block, so it also runs when the renderer throws a standard exception, and the two
    // calls stay paired.
    if (um) um->disableUndoRegistration();
    std::optional<fnd::Bytes> data;
    try {
        ExportImageSpecifier specifier;
        // The specifier takes a shared pointer while the canvas came as a raw one, so its owner is
        // looked up in the portfolio. If the canvas is not there, nothing is rendered, data stays
        // unset and the call ends in the failure below.
        for (const auto& m : models)
            if (m.get() == what.canvas) specifier.model = m;
        if (specifier.model) {
            specifier.graphics = what.graphics;
            // The clip is the whole finite canvas for a selection too; a selection narrows the
            // graphics, not the picture's area.
            specifier.clippingBounds = what.canvas->finiteCanvasRect();
            specifier.scale = scale > 0 ? scale : 1.0;
            auto renderer = ZDGraphic2Image::rendererForSpecifier(specifier, portfolio()->exportSettings());
            data = renderer->dataRepresentationOfType(static_cast<int>(exportType), specifier.scale);
        }
    } catch (const std::exception& e) {
        // The exception's own text goes to the log alone. The caller gets the general message,
        // which points to the console.
        fnd::logf("Failure when trying to produce data of type %s: %s", type.c_str(), e.what());
        data.reset();
    }
    if (um) um->enableUndoRegistration();
    if (!data || data->empty()) return dataFailure(1, type);
    return std::move(*data);
}

// ---- the document icon ---------------------------------------------------------------------

std::vector<draw::Image::Ptr> ZDAbstractDocument::documentPreviewIconRepresentations() const {
    struct Box {
        int pixels;
        double side;  // the content box is side x side points
        draw::Point centre;
    };
    // The content box is smaller than its icon, 79 of 128, 20 of 32 and 10 of 16. The largest box
    // must stay first, because the test for graphics too small to see reads boxes[0].
    static const Box boxes[] = {{128, 79, {64.5, 50.5}}, {32, 20, {16, 13}}, {16, 10, {8, 7}}};

    const auto& models = portfolio()->models();
    ZDModel* canvas = models.empty() ? nullptr : models.front().get();
    std::vector<std::shared_ptr<Graphic>> graphics;
    // This is a copy of the list, so dropping small graphics from it later leaves the canvas
    // alone.
    if (canvas) graphics.assign(canvas->graphics().begin(), canvas->graphics().end());

    // The graphics' bounds with 50 points around them, kept inside the canvas.
    draw::Rect source;
    if (canvas && !graphics.empty()) {
        draw::Rect b = ZDModel::integralDrawingBoundsForGraphics(graphics);
        // Bounds at (100, 100) sized 200 by 50 grow to (50, 50) sized 300 by 150. On a canvas from
        // (0, 0) that is 200 wide, the right edge is cut from 350 to 200, which leaves a width of
        // 150.
        b = {b.origin.x - 50, b.origin.y - 50, b.size.width + 100, b.size.height + 100};
        const draw::Rect limit = canvas->finiteCanvasRect();
        const double x0 = std::max(b.origin.x, limit.origin.x), y0 = std::max(b.origin.y, limit.origin.y);
        const double x1 = std::min(b.origin.x + b.size.width, limit.origin.x + limit.size.width);
        const double y1 = std::min(b.origin.y + b.size.height, limit.origin.y + limit.size.height);
        // Graphics wholly outside the canvas would give a negative size here. It becomes 0, and
        // the size test below then skips the rendering.
        source = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    }
    // One rendering per size, smallest box last; none when there is nothing to draw.
    std::vector<draw::Image::Ptr> renderings(std::size(boxes));
    if (source.size.width >= 1 && source.size.height >= 1) {
        // Graphics too small to see at the largest size are left out.
        const double largest = std::min(boxes[0].side / source.size.width, boxes[0].side / source.size.height);
        // With a source 790 points wide and lower than that, the scale is 0.1: a 15 by 15 graphic
        // comes to 1.5 and goes, while a 15 by 30 one reaches 3 in height and stays. One side
        // above 2 is enough, so long thin lines survive. The source rectangle was fixed earlier
        // and still covers what is dropped.
        std::erase_if(graphics, [largest](const auto& g) {
            const draw::Rect& r = g->geometricBounds();
            return !(r.size.width * largest > 2 || r.size.height * largest > 2);
        });
        if (!graphics.empty()) {
            for (std::size_t i = 0; i < std::size(boxes); ++i) {
                // A renderer draws one picture; each size gets its own.
                ZDGraphic2Image renderer(graphics, canvas);
                renderer.setThinnestPossibleLine(0.5);
                renderer.setBackgroundColor(draw::Color::calibratedRGB(1, 1, 1, 1));
                renderer.setDrawBackground(false);
                renderer.setBounds(source);
                // The smaller ratio fits both sides into the box and keeps the proportions: a 790
                // by 395 source in the 79 box gets 0.1 and comes to 79 by 39.5.
                renderer.setScale(std::min(boxes[i].side / source.size.width, boxes[i].side / source.size.height));
                renderings[i] = renderer.image();
            }
        }
    }

    std::vector<draw::Image::Ptr> icon;
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        const Box& box = boxes[i];
        draw::BitmapOptions iconOptions;
        auto bitmap = draw::BitmapTarget::createWithPixels(box.pixels, box.pixels, iconOptions);
        if (!bitmap) return {};
        // Without a rendering the bitmap is added with nothing drawn on it, so an empty document
        // still gets all three sizes.
        if (const draw::Image::Ptr& image = renderings[i]) {
            const double w = image->pixelWidth(), h = image->pixelHeight();
            // Rounding down puts the picture on whole pixels. One of 79 by 40 in the largest icon
            // lands at 64.5 - 39.5 = 25 and, from 50.5 - 20 = 30.5, at 30.
            const draw::Rect at{std::floor(box.centre.x - w / 2), std::floor(box.centre.y - h / 2), w, h};
            (*bitmap)->context().drawImage(*image, at);
        }
        auto made = (*bitmap)->makeImage();
        // The result is all sizes or none: one failed bitmap gives up those already made.
        if (!made) return {};
        icon.push_back(*made);
    }
    return icon;
}

std::shared_ptr<kit::Image> ZDAbstractDocument::documentPreviewIcon() const {
    auto content = ZAImage::imageWithRepresentations("DocumentPreviewIconContent", {32, 32}, documentPreviewIconRepresentations());
    return ZAImage::documentIconWithContent(std::move(content));
}
