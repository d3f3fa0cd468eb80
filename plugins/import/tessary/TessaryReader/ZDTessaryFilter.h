#pragma once
// ZDTessaryFilter: imports a Tessary outline document into a canvas. The
// outline is loaded once in setup; an import template (an outline-style
// template whose first canvas is laid out automatically) gives the shapes,
// lines and layout; the template's texts are mapped to the outline's
// columns, automatically or in the panel. The canvas takes the template's
// settings and is laid out.
//
// Settings: "template" (a template title) and "mapping" (template text ->
// column identifier or title, as a dictionary or as an array of pairs); a
// scripted import passes them as "importTemplate" and "templateMapping".

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DPOutlinerImport.h"
#include "DravelShapes/ZDImportFilter.h"
#include "draw/Geometry.h"

class ZDPortfolio;
struct ZDOutlineStyle;
namespace draw {
class Image;
}
class ZDStyleTree;

// The user default holding the template last chosen in the panel.
extern const char* const LastOutlineImportStylePreferenceKey;  // "LastOutlineImportStyle"

class ZDTessaryFilter : public ZDImportFilter {
public:
    ZDTessaryFilter();
    ~ZDTessaryFilter() override;

    struct Hooks {
        std::function<bool(ZDTessaryFilter&)> loadPanel;
        std::function<bool(ZDTessaryFilter&)> runPanel;
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
        // The template of that title (path), or "" (default: the application's
        // and the user's template folders).
        std::function<std::string(const std::string& title)> templateWithTitle;
        // The titles of the templates a user may choose.
        std::function<std::vector<std::string>()> templateTitles;
    };
    static Hooks& hooks();

    // The script's "importTemplate" and "templateMapping" as "template" and "mapping".
    static fnd::Value copySettingsFromCommand(fnd::Value settings, const fnd::Value& arguments);
    // A scripting command's settings: the base class's, then the arguments above.
    fnd::Value copySettings(fnd::Value settings, const fnd::Value& commandArguments) const override;
    static std::string templateWithTitle(const std::string& title);
    static std::vector<std::string> templateTitles();

    fnd::Status setupForURL(const std::string& path, const fnd::Value& settings) override;
    bool settingsAreComplete() override;
    bool loadNib() override;
    bool takeSettingsWithoutPanel() override;
    void updateUI() override;
    bool runPanel() override;
    fnd::Status readFromFileWithError() override;

    DPOutlinerImport& importer();
    // The template in use (its style tree holds its canvas); null when none could be read.
    const std::shared_ptr<ZDStyleTree>& currentTemplate() const { return template_; }
    const std::string& currentTemplateURL() const { return templateURL_; }
    // The panel's preview: the current template's first canvas (its drawn
    // area, background included) fitted into size, never enlarged; null
    // without a template or for a size outside 1 to 4096 points.
    std::shared_ptr<const draw::Image> templatePreview(draw::Size size) const;
    // Reads the template at the path; false (and no template) when it cannot be read.
    bool setCurrentTemplate(const std::string& path);
    // Takes a template already read (its path is recorded as the canvas's outline style).
    void setCurrentTemplate(std::shared_ptr<ZDStyleTree> tree, std::string path);
    // The panel's choice: stores the title as the user default and takes the template.
    void chooseTemplateWithTitle(const std::string& title);
    // A style chosen from the outline style menu (the template already
    // opened, or only its file): takes it, stores its display name as the
    // user default and rebuilds the rows. False, nothing changed, when it
    // has no canvas or cannot be read.
    bool takeOutlineStyle(const ZDOutlineStyle& style);
    // The name the style pop-up shows for a template and the user default
    // keeps: its folders below "Templates" and its name, else its file name
    // without extension ("" for no template).
    static std::string styleNameForTemplate(const std::string& path);

    // The rows of the mapping table (the template's distinct texts) and the
    // automatic mapping from the hints, titles and places.
    void findUniqueArraysOfText();
    // The table's values: the row's text ("<blank>" when empty), its column
    // choice (position in validColumns, or validColumns.size() for "<as is>").
    std::string rowTitle(std::size_t row);
    std::size_t columnChoiceForRow(std::size_t row);
    std::vector<std::string> columnChoiceTitles();
    void setColumnChoiceForRow(std::size_t row, std::size_t choice);

    // The template last chosen (or "Text", or "Diagram") when none is set, and its rows.
    void prepareTemplateAndRows();
    // The step after the build: the template's settings, layout.
    void applyTemplateSettings(bool layOut);

private:
    std::unique_ptr<DPOutlinerImport> importer_;
    std::shared_ptr<ZDStyleTree> template_;
    std::string templateURL_;
};
