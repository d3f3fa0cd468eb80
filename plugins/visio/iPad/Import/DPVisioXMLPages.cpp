// Pages, background pages and masters of a Visio document as canvases.

#include <algorithm>
#include <cmath>

#include "DPVisioXMLImporter.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "VisioCells.h"

using namespace visio;

namespace {

// Whether every graphic of the canvas that is not connected to anything can go.
int pageCount(double length, double paper) {
    // Rounds up, so 1000 points on 612-point paper take 2 pages. The range is checked before the
    // cast, as converting a NaN or an oversized double to int is undefined. The -1 fails the
    // callers' tests for a count above 0.
    const double n = std::ceil(length / paper);
    if (!std::isfinite(n) || n < 1 || n > 100000) return -1;
    return static_cast<int>(n);
}

}  // namespace

bool DPVisioXMLImporter::graphicWillDrawAnything(const Graphic& graphic) {
    // A group is judged only by having members; whether those members draw is not looked at.
    if (graphic.isGroup()) return !static_cast<const Group&>(graphic).graphics().empty();
    if (graphic.isLineGraphic()) return true;
    if (auto stroke = graphic.strokeStyle(); stroke && stroke->draws()) return true;
    if (auto fill = graphic.fillStyle(); fill && fill->draws()) return true;
    if (TextArea* text = graphic.textArea(); text && !text->isEmpty()) return true;
    if (graphic.imageFill()) return true;
    // An otherwise blank shape stays while lines are attached to it, so this answer is meaningful
    // only after the page's connections have been made.
    return !graphic.connectedLinelikeGraphics().empty();
}

void DPVisioXMLImporter::importMaster(const VisioXMLElement& element) {
    std::unique_ptr<DPVisioXMLMaster> master = DPVisioXMLMaster::masterFromXMLElement(element, shapeContext_);
    if (!master || !master->masterID) return;
    // The plain pointer is taken before the move and stays valid after it, since only ownership
    // passes to the table. A later master with the same ID replaces the earlier one.
    DPVisioXMLMaster* m = master.get();
    masters_[*master->masterID] = std::move(master);
    // In a drawing a master is only stored for shapes to refer to; only a stencil also lays it
    // out, with every master sharing the first canvas.
    if (!isStencil_) return;

    if (portfolio_->models().empty()) portfolio_->addModelWithUndoManager(nullptr);
    std::shared_ptr<ZDModel> canvas = portfolio_->models().front();
    canvas->setCanvasSizingMode(2, nullptr);
    currentDrawingScale_ = m->pageScale != 0 ? m->drawingScale / m->pageScale : 1;
    if (currentDrawingScale_ == 0 || !std::isfinite(currentDrawingScale_)) currentDrawingScale_ = 1;
    currentPageHeight_ = m->pageHeight;
    // Counts whole 612 by 792 pages: a 1224 by 792 master gives 2 by 1. If either side is shorter
    // than one page, the canvas keeps the page counts it had.
    const double across = std::trunc(m->pageWidth / 612), down = std::trunc(m->pageHeight / 792);
    if (across >= 1 && down >= 1 && across < 10000 && down < 10000)
        canvas->setHorizontalPages(static_cast<int>(across), static_cast<int>(down), nullptr);
    // The table is keyed by sheet ID, so entries of the master before must not be found for this
    // one.
    graphicsTable_.clear();
    for (auto& shape : m->topLevelShapes) {
        for (auto& g : importShape(*shape, nullptr, *canvas)) {
            if (m->stencilName) g->setGraphicName(*m->stencilName, nullptr);
            canvas->addGraphic(g, 0, nullptr);
        }
    }
}

void DPVisioXMLImporter::importPage(const VisioXMLElement& page, std::shared_ptr<ZDModel> canvas) {
    // No canvas means that none of the page's shapes was imported while streaming, so the page is
    // set up here and its shapes are read from the tree.
    if (!canvas) canvas = beginPage(page);
    if (const VisioXMLElement* shapes = page.firstChildNamed("Shapes"))
        for (const VisioXMLElement* s : shapes->childElements()) importPageShape(*s, *canvas);
    // The background page comes in when the page is whole (a page cut short
    // by a fault leaves it where it was).
    attachBackgroundPage(page, canvas);
    // The graphics must be on the canvas before the connections are read, because making a
    // connected graphic replaces the shape in its layer or group.
    addPageGraphics(*canvas);
    if (const VisioXMLElement* connects = page.firstChildNamed("Connects"))
        for (const VisioXMLElement* c : connects->childElements()) importConnect(*c);

    // The clean-up follows the connections, as graphicWillDrawAnything keeps blank shapes that
    // lines are attached to. Invisible graphics are collected first and removed together, so the
    // list is not changed while it is walked.
    const auto graphics = canvas->graphics();
    std::vector<Graphic*> invisible;
    for (const auto& g : graphics)
        if (!graphicWillDrawAnything(*g)) invisible.push_back(g.get());
    if (!invisible.empty()) canvas->removeGraphics(invisible, nullptr);
    if (isStencil_ && canvas->graphics().empty()) portfolio_->deleteModels({canvas.get()}, {}, nullptr);
}

void DPVisioXMLImporter::attachBackgroundPage(const VisioXMLElement& page, const std::shared_ptr<ZDModel>& canvas) {
    const std::string* back = page.attributeNamed("BackPage");
    if (!back) return;
    auto it = pageIDsToModels_.find(*back);
    // A background is found only if its page was begun earlier in the document; an unknown ID, or
    // a page naming itself, is ignored.
    if (it == pageIDsToModels_.end() || it->second == canvas) return;
    std::shared_ptr<ZDModel> background = it->second;
    // The first page to use a background moves it from the ordinary canvases to the master ones;
    // the shared pointer keeps it alive between the two calls. If pages 1 and 2 both name
    // background 5, page 1 moves it and page 2 only attaches it.
    if (!backgroundPageModels_.count(*back)) {
        backgroundPageModels_[*back] = background;
        if (!background->isMasterModel()) {
            portfolio_->deleteModels({background.get()}, {}, nullptr);
            portfolio_->insertMasterModel(background, portfolio_->masterModels().size(), nullptr);
        }
    }
    canvas->addMasterModel(background, 0, nullptr);
}

void DPVisioXMLImporter::importPageShape(const VisioXMLElement& element, ZDModel& canvas) {
    DPVisioXMLShape record(element, shapeContext_, std::nullopt);
    // Each graphic takes its identifiers now, in the order the shapes come,
    // and goes onto the canvas with the page's others (addPageGraphics).
    for (auto& g : importShape(record, nullptr, canvas)) {
        canvas.assignUniqueIDsToGraphic(*g);
        pageGraphics_.push_back(std::move(g));
    }
}

void DPVisioXMLImporter::addPageGraphics(ZDModel& canvas) {
    // In front of each other in the order they came (the last frontmost), as
    // if added one by one; one insertion for all, however many there are.
    if (pageGraphics_.empty()) return;
    std::vector<std::shared_ptr<Graphic>> graphics = std::move(pageGraphics_);
    pageGraphics_.clear();
    // The first graphic goes in alone so that the canvas picks the layer, which then takes the
    // rest.
    canvas.addGraphic(graphics.front(), 0, nullptr);
    ZDLayer* layer = graphics.front()->layer();
    // For A, B, C with A already added, reversing gives C, B, A and dropping the last leaves C, B,
    // the front-to-back order. The fallback without a layer walks this backwards, adding B and
    // then C at the front.
    std::reverse(graphics.begin(), graphics.end());
    graphics.pop_back();
    if (layer) layer->addGraphics(graphics, nullptr);
    else
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) canvas.addGraphic(*it, 0, nullptr);
}

std::shared_ptr<ZDModel> DPVisioXMLImporter::beginPage(const VisioXMLElement& page) {
    graphicsTable_.clear();
    std::shared_ptr<ZDModel> canvas = portfolio_->addModelWithUndoManager(nullptr);
    const std::string* pageID = page.attributeNamed("ID");
    // Registered as soon as the page begins, so that later pages can name it as their background.
    if (pageID) pageIDsToModels_[*pageID] = canvas;

    if (const std::string* title = page.attributeNamed("Name")) canvas->setSheetTitle(*title, nullptr);
    else if (const std::string* titleU = page.attributeNamed("NameU")) canvas->setSheetTitle(*titleU, nullptr);

    const VisioXMLElement* sheet = page.firstChildNamed("PageSheet");
    if (sheet) {
        const float spacing = static_cast<float>(lengthCell(child(sheet, "RulerGrid"), "XGridSpacing"));
        if (spacing > 0 && spacing < 10000) {
            GridInfo grid = canvas->gridInfo();
            // Spacing is cut to whole points, 9.7 becoming 9, but 0.4 is kept because cutting it
            // would leave no spacing at all.
            grid.gridSpacing = std::trunc(spacing) > 0 ? std::trunc(spacing) : spacing;
            canvas->setGridInfo(grid, nullptr);
        }
        if (const VisioXMLElement* layout = sheet->firstChildNamed("PageLayout")) {
            currentDefaultJumpCode_ = integerCell(layout, "LineJumpCode") != 0 ? 2 : 1;
            currentDefaultJumpStyle_ = static_cast<std::uint64_t>(integerCell(layout, "LineJumpStyle"));
            currentDefaultRouteStyle_ = static_cast<std::uint64_t>(integerCell(layout, "RouteStyle"));
            currentDefaultConRouteStyle_ = static_cast<std::uint64_t>(integerCell(layout, "LineRouteExt"));
        }
        // Layer indexes belong to one page, so the previous page's are dropped. Each layer is
        // copied, so the table does not depend on the page's own tree.
        layers_.clear();
        for (const VisioXMLElement* layer : sheet->childElementsNamed("Layer"))
            layers_[layer->attribute("IX")] = VisioXMLTree::copyOf(*layer);
    }

    const VisioXMLElement* props = child(sheet, "PageProps");
    const double pageScale = numberCell(props, "PageScale", 1.0), drawingScale = numberCell(props, "DrawingScale", 1.0);
    double q = pageScale != 0 ? drawingScale / pageScale : 1;
    // The ratio divides the default page sizes below, so zero and non-finite values are replaced
    // by 1.
    if (q == 0 || !std::isfinite(q)) q = 1;
    currentDrawingScale_ = q;
    const double w = static_cast<float>(lengthCell(props, "PageWidth", q, 612 / q));
    const double h = lengthCell(props, "PageHeight", q, 792 / q);
    currentPageHeight_ = h;

    // Without a usable paper size, US Letter is taken and kept for the pages that follow.
    if (paperSize_.width <= 0 || paperSize_.height <= 0) paperSize_ = {612, 792};
    const double pw = paperSize_.width, ph = paperSize_.height;
    // Rounded-up counts are accepted only if they multiply back to the exact page size. A 1224 by
    // 792 page on 612 by 792 paper is 2 by 1 upright. A 1584 by 612 page fails upright, as 3 times
    // 612 is 1836, but fits turned paper as 2 by 1.
    int across = pageCount(w, pw), down = pageCount(h, ph);
    // The canvas's pages are the paper's, turned for a landscape fit, so the
    // canvas holds the Visio page.
    if (across > 0 && down > 0 && across * pw == w && down * ph == h) {
        canvas->setPageSize({pw, ph}, nullptr);
        canvas->setHorizontalPages(across, down, nullptr);
    } else if ((across = pageCount(w, ph)) > 0 && (down = pageCount(h, pw)) > 0 && across * ph == w &&
               down * pw == h) {
        canvas->setPageSize({ph, pw}, nullptr);
        canvas->setHorizontalPages(across, down, nullptr);
        canvas->setPageOrientation(1, nullptr);
    } else if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
        // Reached when neither way fits exactly, as with 1000 by 700 on Letter paper: the canvas
        // takes the page's own size. A zero, negative or non-finite size leaves the canvas as it
        // was created.
        canvas->setCanvasSizeIsMeasuredInPages(false, nullptr);
        canvas->setCanvasSize({w, h}, nullptr);
    }
    // The scale passed is 1, not q, so shadow offsets do not follow the drawing scale. The
    // vertical one changes sign, and the defaults give 9, -9, the member's initial value.
    currentPageShadowVector_ = {lengthCell(props, "ShdwOffsetX", 1, 9), -lengthCell(props, "ShdwOffsetY", 1, 9)};
    return canvas;
}
