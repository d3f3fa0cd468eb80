#pragma once
// DravelViewModel: the view state of one document window, shared by the
// canvas view, the canvas area, the sidebars, the inspectors and the tools:
// which canvas is current, one selection per canvas, zoom and scroll per
// canvas, and a few view flags. It holds no document data: canvases,
// graphics and selections are the model's objects.
//
// DravelViewModelSettings: the view settings of one canvas, owned by the view
// model. A record holds its canvas weakly: it never keeps a canvas alive and
// never matches a canvas once that canvas is gone.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/NotificationCenter.h"

class Graphic;
class ZDModel;
class ZDPortfolio;
class ZDSelection;
class ZDTool;
class ZDToolModes;

// Notification names. The current-canvas and zoom notifications carry the
// view model; the selection notification carries the current canvas, so an
// observer of one window's selection compares the canvas.
inline constexpr const char* CurrentModelWillChangeNotification = "DravelViewModel_CurrentModelWillChangeNotification";
inline constexpr const char* CurrentModelDidChangeNotification = "DravelViewModel_CurrentModelDidChangeNotification";
inline constexpr const char* SelectionDidChangeNotification = "DravelViewModel_SelectionDidChangeNotification";
inline constexpr const char* ZoomLevelDidChangeNotification = "DravelViewModel_ZoomLevelDidChangeNotification";
inline constexpr const char* InspectorIsShowingDidChangeNotification =
    "DravelViewModel_InspectorIsShowingDidChangeNotification";

class DravelViewModelSettings {
public:
    explicit DravelViewModelSettings(const std::shared_ptr<ZDModel>& model) : model_(model) {}
    // The record of "no canvas" (read while a window shows none): it matches
    // only a null canvas, so such reads share one record.
    static std::unique_ptr<DravelViewModelSettings> forNoCanvas();

    bool zoomFitInWindow() const { return zoomFitInWindow_; }
    void setZoomFitInWindow(bool on) { zoomFitInWindow_ = on; }
    // The canvas, or null once it is gone.
    std::shared_ptr<ZDModel> model() const { return model_.lock(); }
    // True while the record belongs to the canvas (never for a canvas that is gone).
    bool isForModel(const ZDModel* model) const;
    double zoomLevel() const { return zoomLevel_; }
    void setZoomLevel(double z) { zoomLevel_ = z; }
    double customZoomLevel() const { return customZoomLevel_; }
    void setCustomZoomLevel(double z) { customZoomLevel_ = z; }
    double lastZoomLevel() const { return lastZoomLevel_; }
    void setLastZoomLevel(double z) { lastZoomLevel_ = z; }
    const draw::Rect& scrollRect() const { return scrollRect_; }
    void setScrollRect(const draw::Rect& r) { scrollRect_ = r; }

private:
    bool zoomFitInWindow_ = false;
    bool forNoCanvas_ = false;
    std::weak_ptr<ZDModel> model_;
    double zoomLevel_ = 1.0;
    double customZoomLevel_ = 1.0;
    double lastZoomLevel_ = 1.0;
    draw::Rect scrollRect_{};
};

class DravelViewModel {
public:
    DravelViewModel();
    // modeController is not owned here beyond a shared reference; may be null.
    explicit DravelViewModel(std::shared_ptr<ZDToolModes> modeController);
    ~DravelViewModel();
    DravelViewModel(const DravelViewModel&) = delete;
    DravelViewModel& operator=(const DravelViewModel&) = delete;

    // ---- current canvas and selection
    const std::shared_ptr<ZDModel>& currentModel() const { return currentModel_; }
    void setCurrentModel(const std::shared_ptr<ZDModel>& model);
    const std::shared_ptr<ZDSelection>& currentSelection() const { return currentSelection_; }
    void setCurrentSelection(const std::shared_ptr<ZDSelection>& selection);
    // Made empty on first read when none is stored.
    std::vector<std::shared_ptr<ZDSelection>>& modelSelections();
    void setModelSelections(std::vector<std::shared_ptr<ZDSelection>> selections);
    // The canvas's selection, made (and, for the current canvas, made current) when missing. Never null.
    std::shared_ptr<ZDSelection> selectionForModel(ZDModel* model);
    // Clears the current selection and forgets every stored selection.
    void deselectAllGraphics();
    // The current selection's graphics, else an inspecting tool's graphics, else empty.
    std::vector<std::shared_ptr<Graphic>> inspectableGraphics() const;
    // Handler of ModelRemovedGraphicsNotification: forgets the selections of
    // other canvases that hold a removed graphic.
    void modelRemovedGraphic(const fnd::Notification& notification);

    // ---- tools and inspectors
    ZDTool* currentTool() const;
    bool isReadOnly() const { return readOnly_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);

    // ---- per-canvas settings (the forms without a canvas use the current canvas)
    DravelViewModelSettings& settingsForModel(ZDModel* model);
    draw::Rect scrollRect();
    void setScrollRect(const draw::Rect& r);
    void setScrollRect(const draw::Rect& r, ZDModel* model);
    double zoomLevel();
    double zoomLevelForModel(ZDModel* model);
    void setZoomLevel(double level);
    void setZoomLevel(double level, ZDModel* model);
    bool fitInWindow();
    bool fitInWindowForModel(ZDModel* model);
    void setFitInWindow(bool on);
    void setFitInWindow(bool on, ZDModel* model);
    double customZoomLevel();
    double customZoomLevelForModel(ZDModel* model);
    void setCustomZoomLevel(double level);
    void setCustomZoomLevel(double level, ZDModel* model);
    double lastZoomLevel();
    void setLastZoomLevel(double level);
    void setLastZoomLevel(double level, ZDModel* model);
    const std::vector<std::unique_ptr<DravelViewModelSettings>>& modelSettings() const { return settings_; }

    // ---- plain state
    bool disableNotifications() const { return disableNotifications_; }
    void setDisableNotifications(bool on) { disableNotifications_ = on; }
    ZDPortfolio* portfolio() const { return portfolio_; }
    void setPortfolio(ZDPortfolio* portfolio) { portfolio_ = portfolio; }  // the document owns it
    unsigned long long sidebarMode() const { return sidebarMode_; }
    void setSidebarMode(unsigned long long mode) { sidebarMode_ = mode; }
    draw::Rect visibleRect() const;
    void setVisibleRect(const draw::Rect& r);
    bool rulersVisible() const { return rulersVisible_; }
    void setRulersVisible(bool on) { rulersVisible_ = on; }
    bool gridVisible() const { return gridVisible_; }
    void setGridVisible(bool on) { gridVisible_ = on; }
    bool pageBreaksVisible() const { return pageBreaksVisible_; }
    void setPageBreaksVisible(bool on) { pageBreaksVisible_ = on; }
    bool magnetsVisible() const { return magnetsVisible_; }
    void setMagnetsVisible(bool on) { magnetsVisible_ = on; }
    bool snapsToGrid() const { return snapsToGrid_; }
    void setSnapsToGrid(bool on) { snapsToGrid_ = on; }
    bool isShowingInspectorSidebar() const { return showingInspectorSidebar_; }
    void setIsShowingInspectorSidebar(bool on) { showingInspectorSidebar_ = on; }
    const std::shared_ptr<ZDToolModes>& modeController() const { return modeController_; }
    void setModeController(std::shared_ptr<ZDToolModes> mc) { modeController_ = std::move(mc); }

private:
    std::shared_ptr<ZDModel> sharedModel(ZDModel* model) const;

    bool disableNotifications_ = false;
    bool readOnly_ = false;
    std::atomic<bool> rulersVisible_{false}, gridVisible_{false}, pageBreaksVisible_{false}, magnetsVisible_{false},
        snapsToGrid_{false};
    bool showingInspectorSidebar_ = false;
    std::shared_ptr<ZDModel> currentModel_;
    std::shared_ptr<ZDSelection> currentSelection_;
    std::vector<std::shared_ptr<ZDSelection>> selections_;
    bool hasSelections_ = false;
    ZDPortfolio* portfolio_ = nullptr;
    unsigned long long sidebarMode_ = 0;
    std::vector<std::unique_ptr<DravelViewModelSettings>> settings_;
    std::shared_ptr<ZDToolModes> modeController_;
    mutable std::mutex visibleRectMutex_;
    draw::Rect visibleRect_{};
    fnd::ObserverToken removedGraphicsObserver_;
};
