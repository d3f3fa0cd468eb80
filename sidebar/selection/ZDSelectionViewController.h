#pragma once
// ZDSelectionViewController: the controller of the canvas sidebar's Selection
// view. It shows the graphics of the current canvas, or of every canvas of
// the document, as a grid of bins of like graphics (GraphicMatrix), with a
// filter matrix that chooses which style aspects set graphics apart (the
// "SelectionFilter" preference) and a pop-up that chooses between all
// canvases and the current one. It follows the model's notifications and
// coalesces them into one update per turn of the run loop: a big update
// (every bin rebuilt) after a filter or layer change, a change in the covered
// canvases or their selection objects, or after the view was hidden; a
// little update (only the changed graphics looked at) otherwise.
//
// Hosting: make it with the document window's controller, put view() (or
// takeView()) where the Selection view shows, call viewWillAppear and
// viewDidAppear when it is shown and viewDidDisappear when it is hidden, and
// invalidate when the window goes away.
//
// ZDSelectionBackgroundView: the Selection view's root: its header (the first
// subview that is not a scroll view) on top, the grid's scroll view below.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/core/ZDPaneController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ObserverToken.h"
#include "sidebar/selection/GraphicMatrix.h"
#include "sidebar/selection/ZDSelectionSlabHelper.h"

class ZDDocumentWindow;
class ZDFilterMatrix;
class ZDSelection;
class ZFPreference;
namespace kit {
class PopUpButton;
class ScrollView;
class TextField;
}  // namespace kit

class ZDSelectionBackgroundView : public kit::View {
public:
    using kit::View::View;
    ~ZDSelectionBackgroundView() override {
        if (onDestroy) onDestroy();
    }
    void setFrame(const draw::Rect& frame) override;
    // Called after each change of the frame, and when the view goes away.
    std::function<void()> onFrameChange, onDestroy;
};

class ZDSelectionViewController : public ZDPaneController,
                                  public SelectionController,
                                  private ZDSelectionSlabHelperDelegate {
public:
    // windowController: the document window's controller (non-owning; it
    // outlives the controller).
    ZDSelectionViewController();
    ~ZDSelectionViewController() override;

    const std::string& title() const { return title_; }

    // ---- hosting
    void viewWillAppear();
    void viewDidAppear();
    void viewDidDisappear();
    void invalidate() override;

    // ---- the parts of the view (made by loadView)
    GraphicMatrix* selectionMatrix() const { return selectionMatrix_; }
    kit::ScrollView* scrollView() const { return scrollView_; }
    ZDFilterMatrix* filterMatrix() const { return filterMatrix_; }
    kit::PopUpButton* modelNamesButton() const { return modelNamesButton_; }
    kit::TextField* emptySelectionTitle() const { return emptySelectionTitle_; }
    kit::View* slabContentView() const;
    bool firstDisplay() const { return firstDisplay_; }
    void setFirstDisplay(bool on) { firstDisplay_ = on; }
    ZDSelectionSlabHelper& selectionHelper() { return helper_; }

    // The document window while the view is in a window, else null.
    ZDDocumentWindow* documentWindow() const override;

    // ---- updates
    void setNeedsUpdate();
    void queueUpdate();
    void forceUpdate() { reallyReallyUpdate(); }
    void update();
    void reallyReallyUpdate();
    void rebuildSelectionMatrix();
    void updateSelectionMatrixSize();
    void updateFilterMatrixSize();
    void updateModelNames();
    // The number of big and little updates run so far.
    long bigUpdates() const { return bigUpdates_; }
    long littleUpdates() const { return littleUpdates_; }

    // ---- actions
    void updateCurrentCanvas(kit::Object* sender);
    void filterMatrixAction(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

    // ---- SelectionController
    std::vector<ZDModel*> modelsForSelectionMatrix() override;
    void switchModelsIfNeeded() override;
    bool commitEditing() { return true; }

    // The filter matrix's horizontal spacing for a content width: what
    // spreads its columns over the width, kept within -6 ... 1 points.
    static double filterSpacing(double contentWidth, int columns, double cellWidth);
    // The tool tip of a filter cell's tag.
    static std::string toolTipForFilterTag(long tag);
    // The filter tags of the cells, in cell order.
    static const std::vector<long>& filterTags();

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void selectedBinsUpdate(const ZDSelectionBinList& bins, const ZDSelectionBinList& old,
                            const ZDSelectionBinList& added, const ZDSelectionBinList& removed) override;
    void selectedBinsReload() override;
    void graphicsDidChange(const fnd::Notification& n);
    void scrollViewFrameChanged();
    void clearBins();
    void showEmptyTitleIfNeeded();
    bool isOurDocument(const void* portfolioOrCanvas) const;
    void observe();

    // The window handed to the pane, in a window or not.
    ZDDocumentWindow* handedWindow() const { return ZDPaneController::documentWindow(); }
    std::string title_;
    std::shared_ptr<ZFPreference> filterStylesPreference_;
    ZDSelectionSlabHelper helper_;
    std::vector<std::shared_ptr<ZDSelection>> lastSelections_;
    bool firstDisplay_ = false;
    bool invalid_ = false;
    long bigUpdates_ = 0, littleUpdates_ = 0;

    ZDSelectionBackgroundView* root_ = nullptr;
    GraphicMatrix* selectionMatrix_ = nullptr;
    kit::ScrollView* scrollView_ = nullptr;
    ZDFilterMatrix* filterMatrix_ = nullptr;
    kit::PopUpButton* modelNamesButton_ = nullptr;
    kit::TextField* emptySelectionTitle_ = nullptr;
    std::vector<fnd::ObserverToken> tokens_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
