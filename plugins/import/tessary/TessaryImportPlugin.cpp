// The Tessary import plug-in: registers the outline filter, gives it its
// panel (the import template and the mapping of the template's texts to the
// outline's columns), and makes the converter and the importer findable by
// name for pasted outlines.

#include <memory>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "TessaryReader/DPOutlinerImport.h"
#include "TessaryReader/ZDOutlinerXMLConverter.h"
#include "TessaryReader/ZDTessaryFilter.h"
#include "foundation/ClassRegistry.h"
#include "kit/Alert.h"
#include "kit/ImageView.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"
#include "kit/View.h"

namespace {

struct MappingPanel {
    std::unique_ptr<kit::Alert> alert;
    kit::PopUpButton* templates = nullptr;
    kit::ImageView* preview = nullptr;
    std::vector<std::string> templateTitles;
    std::vector<kit::PopUpButton*> rows;  // one per mapping row
};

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
    constexpr double row = 28, width = 420, split = 180, previewHeight = 160, inset = 8;
    const double height = previewHeight + row * static_cast<double>(rows + 2);
    auto view = std::make_unique<kit::View>(draw::Rect{0, 0, width, height});
    // The chosen template's preview at the top, then the template chooser.
    auto preview = std::make_unique<kit::ImageView>(draw::Rect{0, height - previewHeight, width, previewHeight});
    preview->setImage(filter.templatePreview({width - 2 * inset, previewHeight - 2 * inset}));
    p->preview = view->addSubview(std::move(preview));
    double y = height - previewHeight - row;
    view->addSubview(kit::TextField::labelWithString({0, y + 4, split - 8, 18}, text("Template:")));
    auto templates = std::make_unique<kit::PopUpButton>(draw::Rect{split, y, width - split, 24});
    p->templateTitles = ZDTessaryFilter::templateTitles();
    templates->addItemsWithTitles(p->templateTitles);
    for (std::size_t i = 0; i < p->templateTitles.size(); ++i)
        if (ZDTessaryFilter::templateWithTitle(p->templateTitles[i]) == filter.currentTemplateURL())
            templates->selectItemAtIndex(static_cast<long>(i));
    p->templates = view->addSubview(std::move(templates));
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
        long chosen = p->templates->indexOfSelectedItem();
        std::string title = chosen >= 0 && static_cast<std::size_t>(chosen) < p->templateTitles.size()
                                ? p->templateTitles[static_cast<std::size_t>(chosen)]
                                : std::string();
        bool templateChanged = !title.empty() && ZDTessaryFilter::templateWithTitle(title) != filter.currentTemplateURL();
        if (!templateChanged)
            for (std::size_t r = 0; r < p->rows.size(); ++r) {
                long c = p->rows[r]->indexOfSelectedItem();
                if (c >= 0) filter.setColumnChoiceForRow(r, static_cast<std::size_t>(c));
            }
        if (templateChanged) filter.chooseTemplateWithTitle(title);
        if (answer == ImportButton && (!templateChanged || filter.currentTemplate())) {
            p.reset();
            return filter.currentTemplate() != nullptr;
        }
        // A new template: its texts are the rows of a fresh panel.
        loadPanel(filter);
    }
}

}  // namespace

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDTessaryFilter::hooks().loadPanel = loadPanel;
    ZDTessaryFilter::hooks().runPanel = runPanel;
    ZDTessaryFilter::hooks().portfolioOfDocument = [](GraphDocument& d) { return d.portfolio(); };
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
    DPOutlinerImport importer;
    importer.setModel(model->shared_from_this());
    importer.setPrototypeStyleTree(OutlineStyler::styleTreeForModel(*model));
    importer.loadOutlineDictionary(*outline);
    return true;
}
