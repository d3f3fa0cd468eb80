// The Tessary import plug-in: registers the outline filter, gives it its
// panel (the import template, chosen from the outline style menu, and the
// mapping of the template's texts to the outline's columns), and makes the
// converter and the importer findable by name for pasted outlines.

#include <algorithm>
#include <memory>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "TessaryReader/DPOutlinerImport.h"
#include "TessaryReader/ZDOutlinerXMLConverter.h"
#include "TessaryReader/ZDTessaryFilter.h"
#include "ZorvAppKit/ZAPassphrasePrompt.h"
#include "foundation/ClassRegistry.h"
#include "kit/Alert.h"
#include "kit/ImageView.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"
#include "kit/View.h"

namespace {

constexpr double PreviewWidth = 420, PreviewHeight = 160, PreviewInset = 8;

// The target of the style pop-up's items: a chosen style becomes the
// filter's template at once (its preview shown); the rows follow when the
// panel is shown again.
class StylePopUpTarget : public kit::Responder {
public:
    ZDTessaryFilter* filter = nullptr;
    kit::PopUpButton* popUp = nullptr;
    kit::ImageView* preview = nullptr;

    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable table = kit::ActionTable::of<StylePopUpTarget>(
            kit::Responder::actionTable(), {{"stylePopUpAction:", &StylePopUpTarget::stylePopUpAction}});
        return table;
    }
    void stylePopUpAction(kit::Object* sender);
};

struct MappingPanel {
    std::unique_ptr<kit::Alert> alert;
    kit::PopUpButton* templates = nullptr;
    kit::ImageView* preview = nullptr;
    StylePopUpTarget target;
    // The template the rows were made for.
    std::string rowsTemplateURL;
    std::vector<kit::PopUpButton*> rows;  // one per mapping row
};

// The pop-up shows the style's name as its title: an item of that title
// (without action) first, selected, above the styles.
constexpr long StyleNameTag = 0x5354594c;  // the name item's tag

void showStyleName(kit::PopUpButton& popUp, const std::string& name) {
    kit::Menu& menu = *popUp.menu();
    if (menu.numberOfItems() > 0 && menu.itemAt(0)->tag() == StyleNameTag) {
        menu.removeItemAt(0);
        if (menu.numberOfItems() > 0 && menu.itemAt(0)->isSeparatorItem()) menu.removeItemAt(0);
    }
    if (name.empty()) return;
    auto title = std::make_shared<kit::MenuItem>(name, kit::Selector());
    title->setTag(StyleNameTag);
    menu.insertItem(title, 0);
    if (menu.numberOfItems() > 1) menu.insertItem(kit::MenuItem::separatorItem(), 1);
    popUp.selectItemAtIndex(0);
}

// The style menu: the application's outline styles, each group's title
// (not choosable) above its styles; without the application, the templates
// found by title, one item each. The pop-up takes choices among its own
// items at once (a submenu's items would act only on a later turn of the
// run loop, which need not come while the panel is up), so the groups'
// submenus are laid out in the pop-up's own list.
void fillStyleMenu(kit::PopUpButton& popUp, StylePopUpTarget& target) {
    kit::Menu& menu = *popUp.menu();
    const kit::Selector action("stylePopUpAction:");
    menu.removeAllItems();
    kit::Menu styles;
    if (LayoutManager::buildStyleMenu(styles, &target, action)) {
        for (std::size_t i = 0; i < styles.numberOfItems(); ++i) {
            kit::MenuItem* group = styles.itemAt(i);
            kit::Menu* members = group->submenu();
            if (!members) continue;
            if (menu.numberOfItems() > 0) menu.addItem(kit::MenuItem::separatorItem());
            kit::MenuItem* title = menu.addItem(group->title(), kit::Selector(), "");
            title->setEnabled(false);
            for (std::size_t k = 0; k < members->numberOfItems(); ++k) {
                const kit::MenuItem* style = members->itemAt(k);
                kit::MenuItem* item = menu.addItem(style->title(), style->action(), "");
                item->setTarget(style->target());
                item->setRepresentedObject(style->representedObject());
                item->setIndentationLevel(1);
            }
        }
        return;
    }
    for (const std::string& title : ZDTessaryFilter::templateTitles()) {
        const std::string path = ZDTessaryFilter::templateWithTitle(title);
        if (path.empty()) continue;
        kit::MenuItem* item = menu.addItem(title, action, "");
        item->setTarget(&target);
        item->setRepresentedObject(ZDOutlineStyle{nullptr, path});
    }
}

void StylePopUpTarget::stylePopUpAction(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    const auto* style = item ? std::any_cast<ZDOutlineStyle>(&item->representedObject()) : nullptr;
    if (!filter || !style || !filter->takeOutlineStyle(*style)) return;
    if (popUp) showStyleName(*popUp, ZDTessaryFilter::styleNameForTemplate(filter->currentTemplateURL()));
    if (preview)
        preview->setImage(filter->templatePreview({PreviewWidth - 2 * PreviewInset, PreviewHeight - 2 * PreviewInset}));
}

std::unique_ptr<MappingPanel>& panel() {
    static std::unique_ptr<MappingPanel> p;
    return p;
}

// The panel's texts, from the plug-in's string table.
std::string text(const char* key) { return DPOutlinerImport::localizedString(key); }

constexpr int ImportButton = kit::AlertFirstButtonReturn;
constexpr int CancelButton = kit::AlertFirstButtonReturn + 1;
constexpr int UseTemplateButton = kit::AlertFirstButtonReturn + 2;

bool loadPanel(ZDTessaryFilter& filter) {
    auto p = std::make_unique<MappingPanel>();
    p->alert = std::make_unique<kit::Alert>();
    p->alert->setAlertStyle(kit::AlertStyle::Informational);
    p->alert->setMessageText(text("Import the outline"));
    std::string explanation = text("Each row of the outline becomes a shape of the template. Choose which column "
                                   "fills each of the template's texts; \u201c%@\u201d keeps the template's text.");
    if (auto at = explanation.find("%@"); at != std::string::npos)
        explanation.replace(at, 2, DPOutlinerImport::localizedAsIsString());
    p->alert->setInformativeText(explanation);
    p->alert->addButtonWithTitle(text("Import"));
    p->alert->addButtonWithTitle(text("Cancel"));
    p->alert->addButtonWithTitle(text("Use Template"));

    const std::size_t rows = filter.importer().styleFields().size();
    constexpr double row = 28, width = PreviewWidth, split = 180, previewHeight = PreviewHeight, inset = PreviewInset;
    const double height = previewHeight + row * static_cast<double>(rows + 2);
    auto view = std::make_unique<kit::View>(draw::Rect{0, 0, width, height});
    // The chosen template's preview at the top, then the template chooser.
    auto preview = std::make_unique<kit::ImageView>(draw::Rect{0, height - previewHeight, width, previewHeight});
    preview->setImage(filter.templatePreview({width - 2 * inset, previewHeight - 2 * inset}));
    p->preview = view->addSubview(std::move(preview));
    double y = height - previewHeight - row;
    view->addSubview(kit::TextField::labelWithString({0, y + 4, split - 8, 18}, text("Template:")));
    auto templates = std::make_unique<kit::PopUpButton>(draw::Rect{split, y, width - split, 24});
    p->templates = view->addSubview(std::move(templates));
    p->target.filter = &filter;
    p->target.popUp = p->templates;
    p->target.preview = p->preview;
    p->rowsTemplateURL = filter.currentTemplateURL();
    fillStyleMenu(*p->templates, p->target);
    showStyleName(*p->templates, ZDTessaryFilter::styleNameForTemplate(filter.currentTemplateURL()));
    y -= row;
    view->addSubview(kit::TextField::labelWithString({0, y + 4, width, 18},
                                                     rows ? text("Template text          Outline column")
                                                          : text("The template has no texts to fill.")));
    const auto choices = filter.columnChoiceTitles();
    for (std::size_t r = 0; r < rows; ++r) {
        y -= row;
        view->addSubview(kit::TextField::labelWithString({0, y + 4, split - 8, 18}, filter.rowTitle(r)));
        auto popup = std::make_unique<kit::PopUpButton>(draw::Rect{split, y, width - split, 24});
        popup->addItemsWithTitles(choices);
        popup->selectItemAtIndex(static_cast<long>(filter.columnChoiceForRow(r)));
        p->rows.push_back(view->addSubview(std::move(popup)));
    }
    p->alert->setAccessoryView(std::move(view));
    panel() = std::move(p);
    return true;
}

bool runPanel(ZDTessaryFilter& filter) {
    for (;;) {
        auto& p = panel();
        if (!p) return false;
        long answer = p->alert->runModal();
        if (answer == CancelButton || (answer != ImportButton && answer != UseTemplateButton)) {
            p.reset();
            return false;
        }
        // A style chosen meanwhile is the filter's template already; the
        // rows shown were made for the one before, so their choices are
        // left alone.
        const bool templateChanged = filter.currentTemplateURL() != p->rowsTemplateURL;
        if (!templateChanged)
            for (std::size_t r = 0; r < p->rows.size(); ++r) {
                long c = p->rows[r]->indexOfSelectedItem();
                if (c >= 0) filter.setColumnChoiceForRow(r, static_cast<std::size_t>(c));
            }
        if (answer == ImportButton) {
            p.reset();
            return filter.currentTemplate() != nullptr;
        }
        // Use Template: the template's texts are the rows of a fresh panel.
        loadPanel(filter);
    }
}

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDTessaryFilter::hooks().loadPanel = loadPanel;
    ZDTessaryFilter::hooks().runPanel = runPanel;
    ZDTessaryFilter::hooks().portfolioOfDocument = [](GraphDocument& d) { return d.portfolio(); };
    DPOutlinerImport::setPasswordPrompter(
        [](const std::string& title, const std::string& iconFile, const std::optional<std::string>& hint) {
            ZAPassphrasePrompt prompt(hint ? ZAPassphrasePrompt::ShowsHint : 0);
            prompt.setTitle(title);
            prompt.setIconFile(iconFile);
            if (hint) prompt.setHint(*hint);
            return prompt.runModal() == ZAPassphrasePrompt::Confirmed ? std::optional<std::string>(prompt.password())
                                                                      : std::nullopt;
        });
    registry.add<ZDTessaryFilter, ZDImportFilter>("ZDTessaryFilter");
    registry.add<ZDOutlinerXMLConverter>("ZDOutlinerXMLConverter");
    registry.add<DPOutlinerImport>("DPOutlinerImport");
}

// Outliner items dropped on a canvas (the sidebar's Outline view): their
// outline XML, plain or gzipped, built as graphics of the canvas in its
// diagram style, as one undo step of the canvas. False when the data holds no
// readable outline (nothing is added then).
extern "C" bool zd_tessary_add_outline_items(const char* data, std::size_t length, ZDModel* model) {
    if (!data || !model) return false;
    ZDOutlinerXMLConverter converter;
    std::optional<TYOutline> outline = converter.loadXMLRepresentation(std::string_view(data, length));
    if (!outline) return false;
    // Without a template mapping a topic's text is its row's values, which
    // are gathered only for an outline with a note column: one without
    // counts its topic column as that, so the topics keep their texts.
    auto names = [&](const std::optional<std::string>& id) {
        return id && std::any_of(outline->columns.begin(), outline->columns.end(),
                                 [&](const TYColumn& c) { return c.identifier == *id; });
    };
    if (!names(outline->noteColumn)) {
        if (names(outline->outlineColumn)) outline->noteColumn = outline->outlineColumn;
        else if (!outline->columns.empty() && outline->columns.front().identifier)
            outline->noteColumn = outline->columns.front().identifier;
    }
    DPOutlinerImport importer;
    importer.setModel(model->shared_from_this());
    importer.setPrototypeStyleTree(OutlineStyler::styleTreeForModel(*model));
    importer.loadOutlineDictionary(*outline);
    return true;
}
