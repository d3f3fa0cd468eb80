#pragma once
// ZDStencilDetailController: what the stencil detail pane shows. The stencils
// selected in the source list (or a stencil tab) are loaded off the main
// thread, each showing a placeholder row until its presenter has read it;
// then each stencil shows a header row, one header per canvas and under it
// the canvas's graphics in one of three modes: grid (rows of square cells
// that follow the pane's width), list (one row per graphic) or palette (the
// canvas drawn whole, fitted to the width). The filter string narrows the
// graphics by the stencils' search rule. The pane's view
// (ZDStencilDetailView) draws these rows and sends clicks, keys, drags and
// drops here.

#include <functional>

#include "draw/AttributedString.h"
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "foundation/Error.h"
#include "foundation/ObserverToken.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDStencilDetailOutlineRowView.h"
#include "stencils/ZDStencilDrawingCache.h"
#include "stencils/ZDStencilGridRowView.h"

class Graphic;
class ZDModel;
class ZLItem;
struct ZLFileWrapper;
#include "draw/Image.h"
namespace fnd {
class Timer;
class UserDefaults;
}

// Preferences of the pane.
inline constexpr const char* StencilViewModePreference = "StencilViewMode";            // "grid", "list", "palette"
inline constexpr const char* StencilBackgroundColorPreference = "StencilBackgroundColor";  // "file", "black", "white"
inline constexpr const char* StencilListReversedOrderPreference = "StencilListReversedOrder";
inline constexpr const char* ZDStencilListViewShowNonPrintingPreference = "ZDStencilListViewShowNonPrintingPreference";
// List rows: compact (100 points) or as tall as their text; which texts show.
inline constexpr const char* ZDStencilListViewCompactPreference = "ZDStencilListViewCompactPreference";
inline constexpr const char* ZDStencilListViewShowNamePreference = "ZDStencilListViewShowNamePreference";
inline constexpr const char* ZDStencilListViewShowDimensionsPreference = "ZDStencilListViewShowDimensionsPreference";
inline constexpr const char* ZDStencilListViewShowNotesPreference = "ZDStencilListViewShowNotesPreference";
inline constexpr const char* ZDStencilListViewShowMetadataPreference = "ZDStencilListViewShowMetadataPreference";

class ZDStencilDetailController {
public:
    enum StencilViewMode : int { StencilWellViewMode = 0, StencilListViewMode = 1, StencilPaletteViewMode = 2 };

    struct Row {
        enum Kind { Header, Placeholder, Warning, Online, CanvasHeader, Grid, ListGraphic, Palette };
        Kind kind = Header;
        std::shared_ptr<ZDIStencilPresenter> presenter;  // Header, CanvasHeader, Grid, ListGraphic, Palette
        std::string title;                               // Header, Placeholder, CanvasHeader
        ZDModel* model = nullptr;                        // CanvasHeader and below
        std::shared_ptr<ZDStencilGridRowView> grid;      // Grid
        std::shared_ptr<Graphic> graphic;                // ListGraphic
        std::shared_ptr<ZLItem> onlineItem;              // Online
        double height = 30;
        double y = 0;  // top, from the top of the pane
        bool drawSeparator = true;
    };

    static constexpr double HeaderHeight = 30;
    // The warning bar of a stencil with script actions is at least this
    // high; its two texts wrap to the pane's width and make it higher.
    static constexpr double WarningHeight = 80;
    static constexpr double CanvasHeaderHeight = 24;
    static constexpr double ListRowHeight = 100;
    // Width changes are coalesced for this long.
    static constexpr double WidthChangeDelay = 0.1;

    // The warning bar's layout at a pane width: its warning line (bold 12,
    // with the warning sign) and the hint under it (11), each wrapped to the
    // width less 12 points a side, and the bar's height that shows both whole.
    struct WarningBarLayout {
        double textWidth = 0;
        double titleTop = 14, titleHeight = 0;  // from the bar's top
        double hintTop = 0, hintHeight = 0;
        double height = WarningHeight;
    };
    static WarningBarLayout warningBarLayout(double width, const std::string& title);
    static std::string warningBarHint();

    // defaults null: the standard user defaults.
    explicit ZDStencilDetailController(fnd::UserDefaults* defaults = nullptr);
    ~ZDStencilDetailController();
    ZDStencilDetailController(const ZDStencilDetailController&) = delete;
    ZDStencilDetailController& operator=(const ZDStencilDetailController&) = delete;

    // Replaces the stencils shown (file paths, in display order). The same
    // list again does nothing.
    void selectStencils(std::vector<std::string> paths);
    const std::vector<std::string>& selectedStencils() const { return selected_; }
    // Online results shown after the stencils (an empty list of stencils
    // with the same online items changes nothing).
    void selectOnlineItems(std::vector<std::shared_ptr<ZLItem>> items);
    const std::vector<std::shared_ptr<ZLItem>>& onlineItems() const { return online_; }

    // An online result's row: its picture (asked for when first shown),
    // the download's state, and the download (the file stored safely, then
    // handed to the download handler: the browser copies it into the user's
    // folder and shows it). After a failure the row can download again.
    struct OnlineState {
        draw::Image::Ptr image;
        bool imageAsked = false;
        bool downloading = false;
        double progress = 0;
    };
    OnlineState& onlineState(const ZLItem& item) { return onlineStates_[&item]; }
    void downloadOnlineItem(const std::shared_ptr<ZLItem>& item);
    // A finished download goes to the handler, which stores it (a failed
    // one is presented here).
    void setDownloadHandler(std::function<void(const ZLFileWrapper& file)> fn) { downloaded_ = std::move(fn); }
    // The paths of the loaded stencils, in the order they finished loading.
    std::vector<std::string> stencilURLs() const;
    const std::vector<std::shared_ptr<ZDIStencilPresenter>>& stencilPresenters() const { return presenters_; }
    // Whether every selected stencil has loaded.
    bool isLoading() const;
    // Reads the selected stencils again (their files changed).
    void reloadStencil(const std::string& path);

    const std::string& filterString() const { return filter_; }
    void setFilterString(std::string filter);
    int stencilViewMode() const { return mode_; }
    void setStencilViewMode(int mode);
    // 0 each canvas's own colour, 1 black, 2 white.
    int stencilBackgroundColor() const { return background_; }
    void setStencilBackgroundColor(int color);
    bool displaysReversedZOrder() const { return reversed_; }
    void toggleGraphicSortOrder();
    bool showsNonPrintingGraphics() const;
    // The list-row preferences above (all on by default); a change re-lays the rows.
    bool listPreference(const char* key) const;
    void setListPreference(const char* key, bool on);
    // A list row's height: 100 when compact or when the graphic has neither
    // notes nor custom data; else its notes-and-data text measured at the
    // pane's width less 94, plus 29 with the name shown (9 without) and 20
    // with the dimensions shown, never below 100.
    double listRowHeight(const Graphic& graphic) const;
    // The texts of a list row. The notes field: the notes (when shown), then,
    // when custom data is shown and the graphic has some, a newline and the
    // data, one "key: value" line each (keys grey).
    draw::AttributedString listNotesText(const Graphic& graphic, const draw::Color& textColor) const;
    static draw::AttributedString metadataText(const Graphic& graphic, const draw::Color& textColor);
    // The dimension texts: grey "w:" / "h:", a blank, and the width / height
    // of the graphic's geometric bounds in its canvas's ruler units.
    static draw::AttributedString dimensionText(const Graphic& graphic, bool height, const draw::Color& textColor);
    // Where a list row puts the two dimension texts in a text column
    // `available` points wide: the height text at the column's middle, or
    // after the whole width text when that is longer, on the same line when
    // both fit, else on a line of its own below. Each text gets its room.
    struct DimensionLayout {
        draw::Point heightOrigin;  // from the width text's origin
        double widthRoom = 0, heightRoom = 0;
        bool stacked = false;
    };
    static DimensionLayout dimensionLayout(const Graphic& graphic, double available);
    static constexpr double DimensionLineHeight = 16;
    // The text column of a list row in a pane of the given width.
    static double listTextColumnWidth(double paneWidth) { return paneWidth - 10 - 60 - 12 - 8; }
    static constexpr double ListTextFontSize = 11;
    void setShowsNonPrintingGraphics(bool on);

    // The graphics of a canvas the pane lists: those the filter leaves, on
    // visible layers (and printing ones unless non-printing are shown),
    // last-drawn first when reversed.
    std::vector<std::shared_ptr<Graphic>> filteredGraphics(ZDModel& model);

    // The pane's width: a change rebuilds the rows WidthChangeDelay after
    // the last change (the first width is taken at once).
    double width() const { return width_; }
    void setWidth(double width);
    const std::vector<Row>& rows() const { return rows_; }
    double totalHeight() const;
    // The row at a distance from the pane's top, -1 when none.
    long rowAtY(double y) const;
    // How many times the rows were rebuilt (tests).
    int rebuildCount() const { return rebuilds_; }

    // Whether a canvas's graphics are shown (all are, until collapsed).
    bool isCanvasExpanded(const ZDModel* model) const { return !collapsed_.count(model); }
    void setCanvasExpanded(const ZDModel* model, bool expanded);

    // Selection: one graphic, by row and cell (cell 0 for list rows).
    long selectedRow() const { return selRow_; }
    long selectedCell() const { return selCell_; }
    void selectGraphicAt(long row, long cell);
    void clearSelection();
    std::vector<std::shared_ptr<Graphic>> selectedGraphics() const;
    // The arrow keys: left and right go through a grid row and on to the
    // rows above and below; up and down keep the column.
    bool moveSelectionLeft();
    bool moveSelectionRight();
    bool moveSelectionUp();
    bool moveSelectionDown();

    // Drops into a stencil: whether the row's stencil takes graphics, and
    // adding them (one undo step, "Dropped Graphic") to the row's canvas and
    // saving the file. A failed save is answered (the graphics stay).
    bool canAcceptDropOnRow(long row) const;
    fnd::Status addGraphicsToRow(long row, const std::vector<std::shared_ptr<Graphic>>& graphics);
    // A drop lands on a stencil canvas as a whole: the row of the canvas
    // a row belongs to (a stencil's row: its first canvas), else the row.
    long dropTargetCanvasRow(long row) const;
    // The rows shown under a canvas row (its grid, list or palette rows).
    std::vector<long> childRowsOfCanvasRow(long row) const;
    // A row view's drop-target state changed: a canvas row gives it to its
    // rows, so the canvas and its rows are framed together.
    void dropTargetUpdated(ZDStencilDetailOutlineRowView& rowView);
    // The piece of the drop-target frame the row view draws.
    StencilRowDropTargetOutline dropTargetOutlineType(const ZDStencilDetailOutlineRowView& rowView) const;

    // The warning bar of a stencil with script actions: accepting records
    // the scripts' digests on the file, then opens the stencil as a document
    // with its links shown, so the user sees which graphics carry actions (a
    // failure to open is presented); removing takes the actions off and
    // saves the stencil. Either shows the stencil's shapes again.
    fnd::Status acceptScriptsOfRow(long row);
    fnd::Status removeScriptsOfRow(long row);

    ZDStencilDrawingCache& drawingCache() { return cache_; }
    // The background of rows of a canvas (nullopt: none).
    std::optional<draw::Color> currentBackgroundColor(const ZDModel* model) const;

    // Expires when the controller goes (views that outlive it check it).
    std::weak_ptr<bool> lifetime() const { return alive_; }
    // Told whenever the rows changed (the view re-lays itself out).
    void setRowsDidChangeHandler(std::function<void()> fn) { changed_ = std::move(fn); }
    // Told about failures the user should see (a failed save after a drop).
    void setErrorHandler(std::function<void(const fnd::Error&)> fn) { error_ = std::move(fn); }
    void presentError(const fnd::Error& e) const;

private:
    void presenterLoaded(ZDIStencilPresenter& presenter);
    std::shared_ptr<ZDIStencilPresenter> makePresenter(const std::string& path);
    void fileChanged(ZDIStencilPresenter& presenter, ZDIStencilPresenter::FileChange change, const std::string& newPath);
    void rebuild(bool clearCaches = true);
    std::vector<ZDModel*> displayedModels(ZDIStencilPresenter& presenter);
    fnd::UserDefaults& defaults() const;
    long gridColumn() const;

    fnd::UserDefaults* defaults_;
    std::vector<std::string> selected_;
    std::vector<std::shared_ptr<ZLItem>> online_;
    std::map<const ZLItem*, OnlineState> onlineStates_;
    std::function<void(const ZLFileWrapper&)> downloaded_;
    // Top-level items in display order: a presenter, or a placeholder (its path) while loading.
    struct Item {
        std::string path;
        std::shared_ptr<ZDIStencilPresenter> presenter;  // null while loading
    };
    std::vector<Item> items_;
    std::vector<std::shared_ptr<ZDIStencilPresenter>> presenters_;
    std::vector<std::shared_ptr<ZDIStencilPresenter>> loading_;
    std::string filter_;
    int mode_ = StencilWellViewMode;
    int background_ = 0;
    bool reversed_ = false;
    double width_ = 0;
    bool widthSet_ = false;
    std::shared_ptr<fnd::Timer> widthTimer_;
    std::vector<Row> rows_;
    int rebuilds_ = 0;
    std::set<const ZDModel*> collapsed_;
    std::map<const ZDModel*, std::vector<std::shared_ptr<Graphic>>> filteredCache_;
    long selRow_ = -1, selCell_ = -1;
    ZDStencilDrawingCache cache_;
    std::function<void()> changed_;
    std::function<void(const fnd::Error&)> error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
