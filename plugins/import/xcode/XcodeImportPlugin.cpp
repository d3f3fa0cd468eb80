// The Xcode import plug-in: registers the project filter and gives it its
// options panel (seven check boxes choosing what the class diagram shows).

#include <memory>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "XcodeReader/ZDPBFilter.h"
#include "foundation/ClassRegistry.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/View.h"

namespace {

struct OptionsPanel {
    std::unique_ptr<kit::Alert> alert;
    std::vector<kit::Button*> boxes;  // in the order of ZDPBFilter::flagKeys()
};

// Kept for the process: the alert is a window, which must never be torn
// down by the exit handlers, after Qt is gone.
std::unique_ptr<OptionsPanel>& panel() {
    static auto* p = new std::unique_ptr<OptionsPanel>;
    return *p;
}

bool loadPanel(ZDPBFilter& filter) {
    static const char* titles[] = {"Show categories",
                                   "Show protocols",
                                   "Include the frameworks' classes",
                                   "Show methods",
                                   "Show instance variables",
                                   "Show whole method declarations",
                                   "Show whole instance variable declarations"};
    auto p = std::make_unique<OptionsPanel>();
    p->alert = std::make_unique<kit::Alert>();
    p->alert->setAlertStyle(kit::AlertStyle::Informational);
    p->alert->setMessageText("Diagram the project's classes");
    p->alert->setInformativeText("Each class, category and protocol of the project's headers becomes a shape, linked "
                                 "to its header and joined to the classes it builds on.");
    p->alert->addButtonWithTitle("Import");
    p->alert->addButtonWithTitle("Cancel");
    const auto& keys = ZDPBFilter::flagKeys();
    constexpr double row = 24;
    auto boxes = std::make_unique<kit::View>(draw::Rect{0, 0, 340, row * keys.size()});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto box = kit::Button::checkbox({0, row * (keys.size() - 1 - i), 340, row - 2}, titles[i]);
        box->setTag(static_cast<int>(i));
        // The boxes show this import's choices or the defaults (updateUI's part).
        box->setState(filter.flagForKey(keys[i]) ? kit::ControlState::On : kit::ControlState::Off);
        p->boxes.push_back(boxes->addSubview(std::move(box)));
    }
    p->alert->setAccessoryView(std::move(boxes));
    panel() = std::move(p);
    return true;
}

bool runPanel(ZDPBFilter& filter) {
    auto& p = panel();
    if (!p) return false;
    bool goOn = p->alert->runModal() == kit::AlertFirstButtonReturn;
    if (goOn) {
        const auto& keys = ZDPBFilter::flagKeys();
        for (std::size_t i = 0; i < keys.size(); ++i) filter.setFlag(p->boxes[i]->state() == kit::ControlState::On, keys[i]);
    }
    p.reset();
    return goOn;
}

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDPBFilter::hooks() = {loadPanel, runPanel, [](GraphDocument& d) { return d.portfolio(); }};
    registry.add<ZDPBFilter, ZDImportFilter>("ZDPBFilter");
}
