// The export sheet of the document window.
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAFlagsChangedQueuedNotification.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "export/ExportViewController.h"
#include "kit/Application.h"
#include "kit/Window.h"

#include <map>

namespace {
// The open sheet's controller of each window (for the window's callers; the
// sheet's completion owns it). An entry lives while its sheet is open.
std::map<const DravelWindowController*, std::weak_ptr<ExportViewController>>& openSheets() {
    static std::map<const DravelWindowController*, std::weak_ptr<ExportViewController>> sheets;
    return sheets;
}
}  // namespace

void DravelWindowController::exportDocument(kit::Object*) {
    if (!isWindowLoaded() || !viewModel_) return;
    auto* document = dynamic_cast<GraphDocument*>(this->document());
    if (!document || window()->attachedSheet()) return;
    auto controller = std::make_shared<ExportViewController>();
    controller->setDocument(document);
    ZDModel* current = currentModel();
    controller->setWithModel(current, current ? viewModel_->selectionForModel(current).get() : nullptr);

    // The sheet keeps the width of its view and is 440 points high.
    const draw::Size size{controller->view()->frame().size.width, ExportViewController::SheetHeight};
    auto sheet = std::make_shared<kit::Window>(draw::Rect{{0, 0}, size}, kit::WindowStyle::Titled |
                                                                             kit::WindowStyle::DocModal);
    // Sheets show as dialogs of their own here: without a title the window
    // manager would show the program's name.
    sheet->setTitle(controller->title());
    sheet->setContentMinSize(size);
    sheet->setContentSize(size);
    sheet->setContentView(controller->takeView());
    controller->setSheetWindow(sheet.get());
    openSheets()[this] = controller;
    std::weak_ptr<bool> alive = d_->alive;
    window()->beginSheet(sheet.get(), [this, alive, controller, sheet](kit::ModalResponse) {
        sheet->orderOut();
        // Observers of modifier keys learn them as they are when the sheet ends.
        ZAFlagsChangedQueuedNotification::flagsChanged(kit::Application::shared().currentModifierFlags());
        if (alive.lock()) openSheets().erase(this);
    });
}

ExportViewController* DravelWindowController::exportViewController() const {
    auto it = openSheets().find(this);
    return it == openSheets().end() ? nullptr : it->second.lock().get();
}
