#pragma once
// ExportSettingsView: the export sheet's options container. It holds the
// option rows of the sheet's panes (document format, area, the one-PDF or
// per-page choice, image settings, sizes), shows the panes that apply to
// the chosen export type and, inside them, the rows the sheet asks for,
// stacked top down without gaps; and it passes every change of a pane on
// as one settingsDidChange call. It offers the sheet a property per
// option, each reading and writing one control of a pane.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DravelShapes/CanvasDescriptor.h"
#include "DravelShapes/ZDExportEnumerations.h"
#include "kit/View.h"

class ExportSizesView;
class UnitTextField;
class ZDModel;
namespace kit {
class Button;
}

class ExportSettingsView : public kit::View {
public:
    enum class Pane { Format, Area, CreateOptions, ImageSettings, Sizes };

    explicit ExportSettingsView(const draw::Rect& frame);

    // Whether a pane applies to an export type (the create options never do:
    // they show once a preview counts two pages or more).
    static bool paneAppliesToType(Pane pane, int exportType);
    // Hides or shows every view of the list.
    static void hideWithViews(const std::vector<kit::View*>& views);
    static void showWithViews(const std::vector<kit::View*>& views);

    // A row of the pane: views already added to this container, in its
    // coordinates; rows stack in the order they were added.
    void addRow(Pane pane, std::vector<kit::View*> views);
    std::size_t rowCount() const { return rows_.size(); }

    // Arranges the panes for the type; ends with one settingsDidChange.
    void differentiateForExportTypeWithType(int exportType);
    int exportType() const { return exportType_; }
    bool isPaneShown(Pane pane) const;

    // Stacks the rows down from top: a row shows when its pane shows and
    // wanted (by row index) says so; hidden rows leave no gap.
    void stackRows(const std::vector<bool>& wanted, double top, double rowHeight);

    // Pages per file and total pages of the last preview (1 but for PDF).
    // Fewer than two pages per file hide the create options.
    int singleFilePageCount() const { return singleFilePageCount_; }
    void setSingleFilePageCount(int count);
    int singlePageFileCount() const { return singlePageFileCount_; }
    void setSinglePageFileCount(int count) { singlePageFileCount_ = count; }

    ZDModel* currentModel() const { return currentModel_; }
    void setCurrentModel(ZDModel* model) { currentModel_ = model; }

    // The document's canvas descriptors, for the area pane. Setting them
    // has the area pane arrange itself again once a type was told.
    const std::optional<std::vector<CanvasDescriptor>>& portfolioDescriptor() const { return portfolioDescriptor_; }
    void setPortfolioDescriptor(std::optional<std::vector<CanvasDescriptor>> descriptors);
    // The area pane's own arrangement for the told type (installed by the sheet).
    void setAreaPaneArrangement(std::function<void(int exportType)> f) { arrangeAreaPane_ = std::move(f); }

    // The sizes pane (a view of this container).
    ExportSizesView* exportSizesView() const { return exportSizesView_; }
    void setExportSizesView(ExportSizesView* view) { exportSizesView_ = view; }
    // The sizes pane's rows as (scale, suffix) pairs, in row order. Setting
    // them makes one scaled row per pair (none for an empty list) and
    // reports the change through the pane.
    using RequestedSize = std::pair<float, std::string>;
    std::vector<RequestedSize> requestedExportSizes() const;
    void setRequestedExportSizes(const std::vector<RequestedSize>& sizes);

    // The controls behind the option properties (any may be missing).
    struct Controls {
        kit::Button* firstOption = nullptr;   // one multi-page PDF
        kit::Button* secondOption = nullptr;  // one PDF per page
        kit::Button* compress = nullptr;
        kit::Button* readOnly = nullptr;
        kit::Button* copyLinkedImages = nullptr;
        kit::Button* artboards = nullptr;
        kit::Button* marginCheckbox = nullptr;
        UnitTextField* marginField = nullptr;
        kit::Button* nonPrintingLayers = nullptr;
        kit::Button* svgMetadata = nullptr;
        kit::Button* notes = nullptr;
        kit::Button* transparency = nullptr;
        std::vector<kit::Button*> htmlImage;  // JPEG, PNG, TIFF
    };
    void setControls(Controls controls) { controls_ = std::move(controls); }

    bool createSinglePDF() const;
    void setCreateSinglePDF(bool on);  // the second option the opposite
    bool compressOnDisk() const;
    void setCompressOnDisk(bool on);
    bool readOnly() const;
    void setReadOnly(bool on);
    bool copyLinkedImages() const;
    void setCopyLinkedImages(bool on);
    bool useArtboards() const;
    void setUseArtboards(bool on);
    // Points: 0 while the margin row is hidden or its checkbox off.
    double margin() const;
    void setMargin(double points);
    // False while the margin row is hidden, whatever its checkbox says.
    bool includeMargin() const;
    void setIncludeMargin(bool on);
    bool includeNonPrintingLayers() const;
    void setIncludeNonPrintingLayers(bool on);
    bool includeSVGMetadata() const;
    void setIncludeSVGMetadata(bool on);
    // False while the notes checkbox is hidden.
    bool includeNotes() const;
    void setIncludeNotes(bool on);
    // True while the transparency checkbox is hidden, else its opposite.
    bool includeBackgroundGraphic() const;
    void setIncludeBackgroundGraphic(bool on);
    // From the picture-type buttons: JPEG when its button is on, else PNG when its is, else TIFF.
    HTMLImageMapImageType htmlImageType() const;

    // Called after every option change (does nothing until the sheet installs its own).
    void setSettingsDidChange(std::function<void()> f) { settingsDidChange_ = f ? std::move(f) : [] {}; }
    // The panes' common change handler.
    void somethingChanged();

private:
    struct Row {
        Pane pane;
        std::vector<kit::View*> views;
    };
    std::vector<kit::View*> viewsOfPane(Pane pane) const;

    std::vector<Row> rows_;
    Controls controls_;
    int exportType_ = 0;
    bool arranged_ = false;
    int singleFilePageCount_ = 1;
    int singlePageFileCount_ = 1;
    ZDModel* currentModel_ = nullptr;
    std::optional<std::vector<CanvasDescriptor>> portfolioDescriptor_;
    std::function<void(int)> arrangeAreaPane_;
    ExportSizesView* exportSizesView_ = nullptr;
    std::function<void()> settingsDidChange_ = [] {};
};
