#include "inspectors.subproj/ZDInspectorViewController.h"

#include <string>

#include "DravelShapes/Graphic.h"
#include "draw/AttributedString.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"

ZDTabbedInspector::ZDTabbedInspector()
    : tabs_{"Style", "Properties", "Canvas", "Document"}, selected_{"Style"} {}

void ZDTabbedInspector::setSelectedTabIdentifiers(std::vector<std::string> selected, std::vector<std::string> pinned) {
    selected_ = std::move(selected);
    pinned_ = std::move(pinned);
    showingStencils_ = false;
}

void ZDTabbedInspector::selectTabAtIndex(std::size_t index) {
    if (index < tabs_.size()) setSelectedTabIdentifiers({tabs_[index]}, {});
}

void ZDTabbedInspector::inspectSet(std::vector<std::shared_ptr<Graphic>> objects) {
    inspected_ = std::move(objects);
    ++inspectCount_;
}

void ZDTabbedInspector::loadConfiguration(const fnd::Value& configuration, bool) { configuration_ = configuration; }

namespace {

// The sidebar's view: the selected tab's name and what it inspects.
class InspectorSidebarView : public kit::View {
public:
    InspectorSidebarView(ZDInspectorViewController* owner) : kit::View({0, 0, 240, 400}), owner_(owner) {}
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override {
        context.fillRect(dirty, draw::Color::calibratedGray(0.93, 1));
        auto* tabbed = owner_->loadedTabbedInspector();
        if (!tabbed) return;
        std::string title = tabbed->selectedTabIdentifiers().empty() ? std::string("Inspector")
                                                                     : tabbed->selectedTabIdentifiers().front();
        std::size_t n = tabbed->inspectedObjects().size();
        std::string detail = n == 0 ? "No Selection" : n == 1 ? "1 graphic" : std::to_string(n) + " graphics";
        draw::TextAttributes bold = draw::AttributedString::defaultAttributes();
        bold.font = draw::Font::boldSystemFont(13);
        draw::TextLayout head(draw::AttributedString(title, bold), bounds().size.width - 24);
        context.drawTextLayout(head, {12, 12});
        draw::TextAttributes plain = draw::AttributedString::defaultAttributes();
        plain.font = draw::Font::systemFont(11);
        plain.foregroundColor = draw::Color::calibratedGray(0.35, 1);
        draw::TextLayout body(draw::AttributedString(detail, plain), bounds().size.width - 24);
        context.drawTextLayout(body, {12, 36});
    }

private:
    ZDInspectorViewController* owner_;
};

}  // namespace

ZDInspectorViewController::ZDInspectorViewController() : tabbed_(std::make_unique<ZDTabbedInspector>()) {}

ZDInspectorViewController::~ZDInspectorViewController() = default;

std::vector<std::string> ZDInspectorViewController::selectedTabIdentifiers() const {
    return tabbed_ ? tabbed_->selectedTabIdentifiers() : std::vector<std::string>{};
}

void ZDInspectorViewController::setSelectedTabIdentifiers(const std::vector<std::string>& identifiers) {
    if (identifiers.empty() || !tabbed_) return;
    tabbed_->setSelectedTabIdentifiers(identifiers, {});
    if (isViewLoaded()) view()->setNeedsDisplay(true);
}

void ZDInspectorViewController::invalidate() { invalid_ = true; }

std::unique_ptr<kit::View> ZDInspectorViewController::loadView() {
    return std::make_unique<InspectorSidebarView>(this);
}
