// The Graphviz import plug-in: registers the DOT filter and gives it its
// panel, the choice of layout engine for graphs that name none.

#include <memory>
#include <vector>

#include "DotReader/ZDDotFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "foundation/ClassRegistry.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/View.h"

namespace {

struct EnginePanel {
    std::unique_ptr<kit::Alert> alert;
    std::vector<kit::Button*> choices;  // by tag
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
    p->alert->setAlertStyle(kit::AlertStyle::Informational);
    p->alert->addButtonWithTitle("Import");
    p->alert->addButtonWithTitle("Cancel");
    // One radio button per engine, tagged 0 to 4, in a group of their own.
    constexpr double rowHeight = 24, width = 300;
    auto choices = std::make_unique<kit::View>(draw::Rect{0, 0, width, 5 * rowHeight});
    static const char* const titles[] = {"Hierarchical (dot)", "Spring (neato)", "Circular (circo)",
                                         "Force-directed (fdp)", "Radial (twopi)"};
    int selected = filter.selectedEngineTag();
    if (selected < 0 || selected > 4) selected = 0;
    for (int tag = 0; tag < 5; ++tag) {
        auto radio = kit::Button::radioButton({0, (4 - tag) * rowHeight, width, rowHeight - 2}, titles[tag]);
        radio->setTag(tag);
        radio->setState(tag == selected ? kit::ControlState::On : kit::ControlState::Off);
        p->choices.push_back(choices->addSubview(std::move(radio)));
    }
    p->alert->setAccessoryView(std::move(choices));
    panel() = std::move(p);
    return true;
}

bool runPanel(ZDDotFilter& filter) {
    auto& p = panel();
    if (!p) return false;
    bool goOn = p->alert->runModal() == kit::AlertFirstButtonReturn;
    if (goOn)
        for (kit::Button* choice : p->choices)
            if (choice->state() == kit::ControlState::On) filter.setSelectedEngineTag(static_cast<int>(choice->tag()));
    p.reset();
    return goOn;
}

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDDotFilter::panelHooks() = {loadPanel, runPanel, [](GraphDocument& d) { return d.portfolio(); }};
    registry.add<ZDDotFilter, ZDImportFilter>("ZDDotFilter");
}
