// The Graphviz import plug-in: registers the DOT filter and gives it its
// panel, the choice of layout engine for graphs that name none.

#include <memory>

#include "DotReader/ZDDotFilter.h"
#include "foundation/ClassRegistry.h"
#include "kit/Alert.h"
#include "kit/Matrix.h"

namespace {

struct EnginePanel {
    std::unique_ptr<kit::Alert> alert;
    kit::Matrix* matrix = nullptr;
};

// One panel at a time: imports run one after another on the main thread.
std::unique_ptr<EnginePanel>& panel() {
    static std::unique_ptr<EnginePanel> p;
    return p;
}

bool loadPanel(ZDDotFilter& filter) {
    auto p = std::make_unique<EnginePanel>();
    p->alert = std::make_unique<kit::Alert>();
    p->alert->setMessageText("Choose a layout for the graph");
    p->alert->setInformativeText("The graph does not say how it is to be laid out. Its shapes are placed by the "
                                 "layout you choose; you can change it later in the canvas's layout settings.");
    p->alert->addButtonWithTitle("Import");
    p->alert->addButtonWithTitle("Cancel");
    auto prototype = std::make_shared<kit::ButtonCell>("", kit::ButtonType::Radio);
    auto matrix = std::make_unique<kit::Matrix>(draw::Rect{0, 0, 300, 110}, kit::MatrixMode::Radio, prototype, 5, 1);
    static const char* const titles[] = {"Hierarchical (dot)", "Spring (neato)", "Circular (circo)",
                                         "Force-directed (fdp)", "Radial (twopi)"};
    for (int row = 0; row < 5; ++row) {
        kit::ButtonCell* cell = matrix->cellAtRow(row, 0);
        cell->setTitle(titles[row]);
        cell->setTag(row);
    }
    matrix->setCellSize({300, 22});
    matrix->sizeToCells();
    int tag = filter.selectedEngineTag();
    matrix->selectCellWithTag(tag >= 0 && tag < 5 ? tag : 0);
    p->matrix = matrix.get();
    p->alert->setAccessoryView(std::move(matrix));
    panel() = std::move(p);
    return true;
}

bool runPanel(ZDDotFilter& filter) {
    auto& p = panel();
    if (!p) return false;
    bool goOn = p->alert->runModal() == kit::AlertFirstButtonReturn;
    if (goOn) {
        kit::ButtonCell* cell = p->matrix->selectedCell();
        filter.setSelectedEngineTag(cell ? static_cast<int>(cell->tag()) : 0);
    }
    p.reset();
    return goOn;
}

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDDotFilter::panelHooks() = {loadPanel, runPanel};
    registry.add<ZDDotFilter, ZDImportFilter>("ZDDotFilter");
}
