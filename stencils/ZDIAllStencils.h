#pragma once
// ZDIAllStencils: the stencil library browser. Its view is a bar (the search
// field of the source list, the filter field of the detail pane, the gear
// menu of stencil actions, the view options and the detach button) over a
// split view of two panes: the source list of Recents, stencil folders and
// search results (ZDStencilNavigationController) and the detail pane that
// shows the selected stencils' shapes (ZDStencilDetailController). The same
// browser is the content of the stencils popover (it is its delegate), of
// the floating stencil browser window, of the inspector sidebar's stencil
// tab and of the canvas sidebar's Stencils view. Its host keeps its state as
// a configuration dictionary.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "kit/Popover.h"
#include "kit/SplitView.h"
#include "kit/TextField.h"
#include "kit/ViewController.h"
#include "stencils/ZDStencilLibrary.h"

namespace kit {
class Menu;
class Pasteboard;
class Window;
}  // namespace kit
class Graphic;
class ZDStencilBarButton;
class ZDStencilDetailController;
class ZDStencilDetailPane;
class ZDStencilDetailView;
class ZDStencilNavigationController;
class ZDStencilSourceListView;
struct ZLFileWrapper;
class ZDStencilRecents;
class ZLLibrarySearch;

class ZDIAllStencils : public kit::ViewController,
                       public kit::PopoverDelegate,
                       public kit::SplitViewDelegate,
                       public kit::TextFieldDelegate {
public:
    ZDIAllStencils();
    ~ZDIAllStencils() override;

    // The popover showing the browser (non-owning), or none.
    kit::Popover* enclosingPopover() const { return popover_; }
    void setEnclosingPopover(kit::Popover* popover) { popover_ = popover; }

    // Reads the installed stencils and the source list again.
    void reloadStencils();
    const std::vector<ZDStencilItem>& stencils() const { return stencils_; }

    ZDStencilNavigationController& navigationController() { return *navigation_; }
    ZDStencilDetailController& detailController() { return *detail_; }
    // The views (the view is loaded first).
    ZDStencilSourceListView* sourceListView();
    ZDStencilDetailView* detailView();
    kit::SplitView* splitView();
    kit::TextField* stencilSearchField();
    kit::TextField* stencilFilterField();
    ZDStencilBarButton* gearButton();
    ZDStencilBarButton* viewOptionsButton();
    ZDStencilBarButton* detachButton();
    // Side by side or stacked (shown in inspector hosts).
    ZDStencilBarButton* orientationButton();

    // Selection of stencils (paths) in the detail pane.
    void showStencil(const std::string& path);
    void setSearchString(const std::string& term);
    void setFilterString(const std::string& filter);

    // ---- layout
    static constexpr double PreferredWidth = 560;
    static constexpr double PreferredHeight = 440;
    static constexpr double BarHeight = 30;
    static constexpr double DefaultSplitPosition = 240;
    // Side by side / stacked.
    static constexpr double MinimumNavigation[2] = {180, 60};
    static constexpr double MinimumDetail[2] = {296, 180};
    static constexpr double TooSmallBeyondDivider[2] = {476, 240};
    bool isSideBySide() const { return vertical_; }
    // Segment 0: side by side, 1: stacked.
    void toggleSplitViewOrientation(int segment);
    void toggleSplitViewCollapsed();
    // The bar's collapse toggle and the picture it shows for the orientation.
    ZDStencilBarButton* collapseButton();
    std::string collapseToggleImageName() const;
    // The smallest window that hosts the browser alone, for the orientation
    // (440 x 300 side by side, 296 x 440 stacked); the host is told each time
    // the orientation changes.
    draw::Size hostMinimumSize() const;
    void setHostMinimumSizeHandler(std::function<void(draw::Size)> fn) { hostMinimumSizeHandler_ = std::move(fn); }
    void collapseNavigation();
    bool isNavigationCollapsed();
    double splitPosition();
    void setSplitPosition(double position);
    void hideDetachButton();
    void setupAsInspector(bool showsOrientation);

    // ---- configuration
    fnd::Value configuration();
    void loadConfiguration(const fnd::Value& configuration);

    // ---- stencil actions
    // The gear menu for stencil files: Open, Edit a Copy, Show in File
    // Manager, Show in Window, and New Stencil (the gear item on top when asked).
    std::shared_ptr<kit::Menu> actionMenu(const std::vector<std::string>& stencils, bool withGearImage);
    // The detail pane's view options (background, order, non-printing layers).
    std::shared_ptr<kit::Menu> viewOptionsMenu();
    void openStencilInWindow(const std::string& path);
    // Copies a downloaded stencil into the user's stencil folder; the copy's
    // path, or nothing (the failure presented) when copying failed.
    std::optional<std::string> moveStencilToContainer(const std::string& path);
    // Where a stencil downloaded from the online results is stored: the
    // application registers its store (which stages the file, copies it into
    // the user's stencils folder and updates the folders) and answers the
    // stored path or the failure, which the browser presents over itself (so
    // over its popover). Without one, the browser stores it itself.
    using DownloadedStencilStore = std::function<fnd::Result<std::string>(const ZLFileWrapper& file)>;
    static void setDownloadedStencilStore(DownloadedStencilStore store);
    // Stores a finished download, then selects and shows the stored stencil
    // (the search results list it once the search has run again).
    void didDownloadStencil(const ZLFileWrapper& file);
    void updateRecentsStencilWithGraphicsOnPasteboard(kit::Pasteboard& pasteboard);
    ZDStencilRecents& recents() { return *recents_; }
    ZLLibrarySearch& librarySearch() { return *library_; }
    // Opens the main floating browser window and closes the popover.
    void detachStencils();

    // Actions (menu items and buttons).
    void editResources(kit::Object* sender);
    void editACopy(kit::Object* sender);
    void showInFileManager(kit::Object* sender);
    void showInWindow(kit::Object* sender);
    void newStencil(kit::Object* sender);
    // Asks for a folder and links it (the folder's stencils get a group of
    // their own in the source list); a refused folder is reported.
    void linkStencilFolder(kit::Object* sender);
    // Unlinks the linked folders the item names (the selected ones).
    void unlinkStencilFolder(kit::Object* sender);
    // Links each folder; the refused ones are reported.
    static void linkStencilFolders(const std::vector<std::string>& folders);
    // The linked folders among the selected rows.
    std::vector<std::string> selectedLinkedFolders() const;
    void detachStencilsAction(kit::Object* sender);
    void toggleSplitViewOrientationAction(kit::Object* sender);
    void toggleSplitViewCollapsedAction(kit::Object* sender);
    void changeStencilViewMode(kit::Object* sender);
    void changeStencilBackgroundColor(kit::Object* sender);
    void toggleGraphicSortOrder(kit::Object* sender);
    void changeStencilListShowNonPrinting(kit::Object* sender);
    void changeStencilListRowHeight(kit::Object* sender);
    void changeStencilListShow(kit::Object* sender);
    // The list-row preference of a "Visible Metadata" item's tag.
    static const char* listShowKey(long tag);
    bool validateMenuItem(kit::MenuItem& item) override;
    const kit::ActionTable& actionTable() const override;

    // The style widget: told the shapes selected in a browser's detail pane
    // and the browser's window each time they change (the application
    // installs it; its Styles panel then shows their styles).
    using StyleWidgetUpdater = std::function<void(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window* window)>;
    static void setStyleWidgetUpdater(StyleWidgetUpdater updater);
    // The style widget of the browser's own style widget area, below the
    // panes: shown where setupAsInspector(true) set the browser up (floating
    // windows, the sidebar's tab area), else hidden. The application's
    // factory makes the widget and puts its view into the area. While the
    // area shows, selections go to this widget; while hidden, to the updater.
    class StyleWidget {
    public:
        virtual ~StyleWidget() = default;
        virtual void updateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window* window) = 0;
    };
    using StyleWidgetFactory = std::function<std::unique_ptr<StyleWidget>(kit::View& area)>;
    static void setStyleWidgetFactory(StyleWidgetFactory factory);
    static constexpr double StyleWidgetAreaHeight = 110;
    kit::View* styleWidgetView();
    bool isStyleWidgetAreaShown();
    StyleWidget* styleWidget() const { return styleWidget_.get(); }
    void stencilSelectionDidChange();

    // Whether a click on the bar of the popover's browser detaches it (on
    // unless the preference says no).
    static constexpr const char* StencilsCanDetachWithHeaderClickKey = "StencilsCanDetachWithHeaderClick";
    bool popoverShouldDetach() const;
    // Popover delegate.
    void popoverWillShow(kit::Popover& popover) override;
    void popoverDidClose(kit::Popover& popover) override;
    // Split view delegate.
    bool splitViewCanCollapseSubview(kit::SplitView&, kit::View*) override { return true; }
    double splitViewConstrainMinCoordinate(kit::SplitView&, double proposedMinimum, long dividerIndex) override;
    double splitViewConstrainMaxCoordinate(kit::SplitView&, double proposedMaximum, long dividerIndex) override;
    double splitViewConstrainSplitPosition(kit::SplitView&, double proposedPosition, long dividerIndex) override;
    bool splitViewResizeSubviewsWithOldSize(kit::SplitView&, draw::Size oldSize) override;
    // Search and filter fields.
    void controlTextDidChange(kit::TextField& field) override;
    void controlTextDidEndEditing(kit::TextField& field, int movement) override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void updateHostMinimumSize();
    std::function<void(draw::Size)> hostMinimumSizeHandler_;
    class BrowserView;
    std::vector<std::string> menuStencils(kit::Object* sender) const;
    void updateMenus();
    double extent() const;

    kit::Popover* popover_ = nullptr;
    std::vector<ZDStencilItem> stencils_;
    std::unique_ptr<ZDStencilNavigationController> navigation_;
    std::unique_ptr<ZDStencilDetailController> detail_;
    std::unique_ptr<ZDStencilRecents> recents_;
    std::unique_ptr<ZLLibrarySearch> library_;
    BrowserView* view_ = nullptr;
    bool vertical_ = true;
    double uncollapsedPosition_ = 0;
    std::vector<std::string> menuStencils_;
    fnd::ObserverToken selectionToken_;
    std::unique_ptr<StyleWidget> styleWidget_;
};
