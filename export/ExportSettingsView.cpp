/*
 * Shows and hides the rows of the export settings by pane, and turns the state of the controls
 * into option values. Rows are added with addRow; differentiateForExportTypeWithType then picks
 * the panes for a type, after which setSingleFilePageCount may bring in the create options.
 * stackRows places the rows that are wanted within the shown panes. The option getters and setters
 * keep no values of their own but work on controls_.
 */
#include "export/ExportSettingsView.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDExportSettings.h"
#include "export/ExportSizesView.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "kit/Button.h"

ExportSettingsView::ExportSettingsView(const draw::Rect& frame) : kit::View(frame) {}

// The ranges depend on the order of the export type constants: one inserted between PNG and PSD
// would gain the Sizes pane without a change here. CreateOptions is false because the page count,
// not the type, decides it in isPaneShown.
bool ExportSettingsView::paneAppliesToType(Pane pane, int type) {
    switch (pane) {
        case Pane::Format:
        case Pane::Area: return true;
        case Pane::CreateOptions: return false;
        case Pane::ImageSettings:
            return (type >= ExportTypePNG && type <= ExportTypeTIFF) || type == ExportTypeEPS || type == ExportTypeHTML;
        case Pane::Sizes:
            return (type >= ExportTypePNG && type <= ExportTypePSD) || type == ExportTypePDF || type == ExportTypeEPS ||
                   type == ExportTypeHTML;
    }
    return false;
}

void ExportSettingsView::hideWithViews(const std::vector<kit::View*>& views) {
    for (kit::View* v : views)
        if (v) v->setHidden(true);
}

void ExportSettingsView::showWithViews(const std::vector<kit::View*>& views) {
    for (kit::View* v : views)
        if (v) v->setHidden(false);
}

void ExportSettingsView::addRow(Pane pane, std::vector<kit::View*> views) { rows_.push_back({pane, std::move(views)}); }

std::vector<kit::View*> ExportSettingsView::viewsOfPane(Pane pane) const {
    std::vector<kit::View*> views;
    for (const Row& row : rows_)
        if (row.pane == pane) views.insert(views.end(), row.views.begin(), row.views.end());
    return views;
}

bool ExportSettingsView::isPaneShown(Pane pane) const {
    if (pane == Pane::CreateOptions) return arranged_ && singleFilePageCount_ >= 2;
    return arranged_ && paneAppliesToType(pane, exportType_);
}

void ExportSettingsView::differentiateForExportTypeWithType(int type) {
    // The type, arranged_ and the page count are set before the loop, as isPaneShown reads all
    // three. The change is reported last, when the panes already match the type.
    exportType_ = type;
    arranged_ = true;
    // The create options wait for a preview that counts two pages or more.
    singleFilePageCount_ = 1;
    for (Pane pane : {Pane::Format, Pane::Area, Pane::CreateOptions, Pane::ImageSettings, Pane::Sizes}) {
        if (isPaneShown(pane)) showWithViews(viewsOfPane(pane));
        else hideWithViews(viewsOfPane(pane));
    }
    somethingChanged();
}

void ExportSettingsView::setPortfolioDescriptor(std::optional<std::vector<CanvasDescriptor>> descriptors) {
    portfolioDescriptor_ = std::move(descriptors);
    if (arranged_ && arrangeAreaPane_) arrangeAreaPane_(exportType_);
}

std::vector<ExportSettingsView::RequestedSize> ExportSettingsView::requestedExportSizes() const {
    std::vector<RequestedSize> sizes;
    if (!exportSizesView_ || !exportSizesView_->exportViewModel()) return sizes;
    for (const ExportSize& row : exportSizesView_->exportViewModel()->exports())
        sizes.emplace_back(row.scale(), row.suffix());
    return sizes;
}

void ExportSettingsView::setRequestedExportSizes(const std::vector<RequestedSize>& sizes) {
    if (!exportSizesView_ || !exportSizesView_->exportViewModel()) return;
    std::vector<ExportSize> rows;
    // Scale first and suffix second, as requestedExportSizes returns them, so a list read there
    // can be given back here.
    for (const RequestedSize& size : sizes) rows.emplace_back(ScaledExport{size.first, size.second});
    // Replacing the rows reports the change (the view model's somethingChanged).
    exportSizesView_->exportViewModel()->setExports(std::move(rows));
}

void ExportSettingsView::setSingleFilePageCount(int count) {
    // A count given before differentiateForExportTypeWithType is lost, since that sets it back to
    // 1.
    singleFilePageCount_ = count;
    if (!arranged_) return;
    if (count < 2) hideWithViews(viewsOfPane(Pane::CreateOptions));
    else showWithViews(viewsOfPane(Pane::CreateOptions));
}

// Places the rows from top downwards. With top 200 and rowHeight 20, a row holding a 50-high view
// has height 50: that view goes to 170, a 20-high one beside it to 200, and both end at 220. The
// next row starts at 200 - 52 = 148. Hidden rows take no space, and a row without an entry in
// wanted is hidden.
void ExportSettingsView::stackRows(const std::vector<bool>& wanted, double top, double rowHeight) {
    double y = top;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const bool show = isPaneShown(row.pane) && i < wanted.size() && wanted[i];
        // A row as tall as its tallest view, its top where the row above ended.
        double height = rowHeight;
        for (kit::View* v : row.views)
            if (v) height = std::max(height, v->frame().size.height);
        for (kit::View* v : row.views) {
            if (!v) continue;
            v->setHidden(!show);
            const double tall = v->frame().size.height > rowHeight ? height - rowHeight : 0;
            if (show) v->setFrameOrigin({v->frame().origin.x, y - tall});
        }
        if (show) y -= height + 2;
    }
}

void ExportSettingsView::somethingChanged() { settingsDidChange_(); }

// ---------------------------------------------------------------- option properties

namespace {
// A missing control reads as off and setOn ignores it, so the options can be used without their
// controls.
bool isOn(const kit::Button* b) { return b && b->state() == kit::ControlState::On; }
void setOn(kit::Button* b, bool on) {
    if (b) b->setState(on ? kit::ControlState::On : kit::ControlState::Off);
}
bool isShown(const kit::View* v) { return v && !v->isHidden(); }
}  // namespace

bool ExportSettingsView::createSinglePDF() const { return isOn(controls_.firstOption); }
// The two options exclude each other and only the first is read back, so both are written here.
void ExportSettingsView::setCreateSinglePDF(bool on) {
    setOn(controls_.firstOption, on);
    setOn(controls_.secondOption, !on);
}
bool ExportSettingsView::compressOnDisk() const { return isOn(controls_.compress); }
void ExportSettingsView::setCompressOnDisk(bool on) { setOn(controls_.compress, on); }
bool ExportSettingsView::readOnly() const { return isOn(controls_.readOnly); }
void ExportSettingsView::setReadOnly(bool on) { setOn(controls_.readOnly, on); }
bool ExportSettingsView::copyLinkedImages() const { return isOn(controls_.copyLinkedImages); }
void ExportSettingsView::setCopyLinkedImages(bool on) { setOn(controls_.copyLinkedImages, on); }
bool ExportSettingsView::useArtboards() const { return isOn(controls_.artboards); }
void ExportSettingsView::setUseArtboards(bool on) { setOn(controls_.artboards, on); }

// The field counts only while the margin checkbox is shown and on, and a negative, infinite or NaN
// entry gives 0. setMargin passes its value on unchecked and does not switch the checkbox on.
double ExportSettingsView::margin() const {
    if (!includeMargin() || !controls_.marginField) return 0;
    const double v = controls_.marginField->doubleValue();
    return std::isfinite(v) && v > 0 ? static_cast<float>(v) : 0.0;
}
void ExportSettingsView::setMargin(double points) {
    if (controls_.marginField) controls_.marginField->setDoubleValue(points);
}
// A hidden checkbox keeps its state but counts as off, so a tick made for another type has no
// effect.
bool ExportSettingsView::includeMargin() const {
    return isShown(controls_.marginCheckbox) && isOn(controls_.marginCheckbox);
}
void ExportSettingsView::setIncludeMargin(bool on) { setOn(controls_.marginCheckbox, on); }
bool ExportSettingsView::includeNonPrintingLayers() const { return isOn(controls_.nonPrintingLayers); }
void ExportSettingsView::setIncludeNonPrintingLayers(bool on) { setOn(controls_.nonPrintingLayers, on); }
bool ExportSettingsView::includeSVGMetadata() const { return isOn(controls_.svgMetadata); }
void ExportSettingsView::setIncludeSVGMetadata(bool on) { setOn(controls_.svgMetadata, on); }
bool ExportSettingsView::includeNotes() const { return isShown(controls_.notes) && isOn(controls_.notes); }
void ExportSettingsView::setIncludeNotes(bool on) { setOn(controls_.notes, on); }
// The checkbox asks the opposite question: the graphic is left out only when transparency is shown
// and on. While it is hidden this stays true, even after setIncludeBackgroundGraphic(false).
bool ExportSettingsView::includeBackgroundGraphic() const {
    return !isShown(controls_.transparency) || !isOn(controls_.transparency);
}
void ExportSettingsView::setIncludeBackgroundGraphic(bool on) { setOn(controls_.transparency, !on); }

// Button 0 stands for JPEG and button 1 for PNG, and the first that is on wins. TIFF is not tested
// for: it is also the answer when none is on or the list is empty.
HTMLImageMapImageType ExportSettingsView::htmlImageType() const {
    const auto& b = controls_.htmlImage;
    if (!b.empty() && isOn(b[0])) return HTMLImageMapImageType::JPEG;
    if (b.size() > 1 && isOn(b[1])) return HTMLImageMapImageType::PNG;
    return HTMLImageMapImageType::TIFF;
}
