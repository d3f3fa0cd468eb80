/*
 * Turns an outline document into a diagram on a canvas in three stages that share one lazily made
 * importer. setupForURL loads the outline, collects the columns that can fill texts, picks a
 * template and stores the wished mapping as hints. findUniqueArraysOfText then makes one row per
 * distinct template text and gives it a column; the panel, or takeSettingsWithoutPanel, adjusts
 * these rows by index. readFromFileWithError builds the shapes with the template as prototype, and
 * applyTemplateSettings gives the canvas the template's look and lays it out. Rows and mapping
 * depend on both columns and template, so they must be rebuilt after either changes.
 */
#include "ZDTessaryFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDGraphicOrdering.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "ZorvFoundation/ZFPreference.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"

namespace fs = std::filesystem;

const char* const LastOutlineImportStylePreferenceKey = "LastOutlineImportStyle";

namespace {

constexpr const char* TemplateExtension = ".dvtemplate";

// The user's folder comes before the application's, and allTemplates relies on that order to let a
// user's template win over a supplied one of the same name. An empty XDG_DATA_HOME counts as
// unset.
std::vector<fs::path> templateFolders() {
    std::vector<fs::path> out;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path dataHome = data && *data ? fs::path(data) : fs::path(home ? home : "") / ".local/share";
    out.push_back(dataHome / "The Zorv Group" / "ZorvDravel" / "Templates");
    if (auto bundle = fnd::Bundle::mainBundle()) {
        std::string t = bundle->pathForResource("Templates");
        if (!t.empty()) out.emplace_back(t);
    }
    return out;
}

// Every template below the folders (the user's first), at most a few levels down.
std::vector<fs::path> allTemplates() {
    std::vector<fs::path> out;
    std::set<std::string> seen;
    for (const fs::path& folder : templateFolders()) {
        // A fresh error code per folder: a missing or unreadable folder ends only its own scan,
        // and the next folder is still searched.
        std::error_code ec;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        std::vector<fs::path> here;
        for (; !ec && it != end; it.increment(ec)) {
            // Depth 0 is the folder's direct content, so entries down to depth 4 are examined, but
            // folders found at depth 4 are not entered.
            if (it.depth() > 3) it.disable_recursion_pending();
            if (it->path().extension() == TemplateExtension) {
                // A template may itself be a folder; its inside is not searched, so nothing in it
                // is listed as a further template.
                it.disable_recursion_pending();
                here.push_back(it->path());
            }
        }
        // Directory order is unspecified. Sorting makes the list stable, and with it the choice
        // among templates of equal name.
        std::sort(here.begin(), here.end());
        // The name without folder or extension is the key: with "A/Text" and "B/Text" in one
        // folder only "A/Text" is kept, and a "Text" of a later folder is dropped too.
        for (auto& p : here)
            if (seen.insert(p.stem().string()).second) out.push_back(p);
    }
    return out;
}

// A setting's value as text: strings as they are, numbers written out.
std::string textOf(const fnd::Value& v) {
    if (v.isString()) return v.stringValue();
    if (v.isInteger() || v.isBoolean()) return std::to_string(v.integerValue());
    if (v.isReal()) {
        char buf[64];
        // At most six significant digits and no trailing zeros: 2.0 becomes "2", 2.5 stays "2.5".
        // A column identifier given as a real therefore still matches "2".
        std::snprintf(buf, sizeof buf, "%g", v.realValue());
        return buf;
    }
    // Arrays, dictionaries and null give empty text, which setupForURL takes as no wish for a
    // column.
    return {};
}


}  // namespace

ZDTessaryFilter::ZDTessaryFilter() = default;
ZDTessaryFilter::~ZDTessaryFilter() = default;

// One set for all filters, made on first use. Each hook may be empty, so callers test it before
// calling.
ZDTessaryFilter::Hooks& ZDTessaryFilter::hooks() {
    static Hooks h;
    return h;
}

// Finds a template's path by its title, asking the hook, then the application's service, then the
// folders; the first of these that is installed decides alone, except that a "Group/Name" title
// gets a second look among the listed paths. An empty result means not found, and
// setCurrentTemplate takes that as no template.
std::string ZDTessaryFilter::templateWithTitle(const std::string& title) {
    if (hooks().templateWithTitle) return hooks().templateWithTitle(title);
    // The application's resource manager, when it is running.
    std::vector<std::string> paths;
    // With the service installed the folders are not scanned, even when it finds nothing; its own
    // list of paths then serves the "Group/Name" comparison below.
    if (const auto& find = ZDApplicationServices::shared().templateWithTitle) {
        if (std::string found = find(title); !found.empty()) return found;
        if (const auto& all = ZDApplicationServices::shared().templatePaths) paths = all();
    } else {
        for (const fs::path& p : allTemplates()) {
            if (p.stem().string() == title) return p.string();
            // Collected on the way, so that the comparison by group and name needs no second scan.
            paths.push_back(p.string());
        }
    }
    // A name the style pop-up showed ("Group/Name"), as the user default keeps it.
    if (title.find('/') != std::string::npos)
        for (const std::string& path : paths)
            if (LayoutManager::categoryAndNameForURL(path) == title) return path;
    return {};
}

// The inverse of templateWithTitle for the stored preference: "Group/Name" where the layout
// manager knows one, else the bare file name. The path may also be a file URL, which is turned
// into a path first.
std::string ZDTessaryFilter::styleNameForTemplate(const std::string& path) {
    if (path.empty()) return {};
    std::string name = LayoutManager::categoryAndNameForURL(path).value_or("");
    if (name.empty()) name = fs::path(path.rfind("file:", 0) == 0 ? fnd::pathOfFileURL(path) : path).stem().string();
    return name;
}

std::vector<std::string> ZDTessaryFilter::templateTitles() {
    if (hooks().templateTitles) return hooks().templateTitles();
    std::vector<std::string> out;
    std::set<std::string> seen;
    if (const auto& paths = ZDApplicationServices::shared().templatePaths) {
        for (const std::string& path : paths())
            if (std::string title = fs::path(path).stem().string(); seen.insert(title).second) out.push_back(title);
        return out;
    }
    // allTemplates has already dropped repeated names, so no second check is needed here, unlike
    // for the service's paths above.
    for (const fs::path& p : allTemplates()) out.push_back(p.stem().string());
    return out;
}

// The base class goes first, so the command's own template and mapping replace whatever the
// settings held under those keys.
fnd::Value ZDTessaryFilter::copySettings(fnd::Value settings, const fnd::Value& commandArguments) const {
    return copySettingsFromCommand(ZDImportFilter::copySettings(std::move(settings), commandArguments), commandArguments);
}

// Renames the command's arguments to the keys that setupForURL reads; an argument that is absent
// leaves the existing setting alone.
fnd::Value ZDTessaryFilter::copySettingsFromCommand(fnd::Value settings, const fnd::Value& arguments) {
    if (const fnd::Value* v = arguments.find("importTemplate")) settings.set("template", *v);
    if (const fnd::Value* v = arguments.find("templateMapping")) settings.set("mapping", *v);
    return settings;
}

// The canvas is passed on only when the importer is made. If the filter gets its canvas later, the
// importer must be told again, as readFromFileWithError does.
DPOutlinerImport& ZDTessaryFilter::importer() {
    if (!importer_) {
        importer_ = std::make_unique<DPOutlinerImport>();
        importer_->setModel(model());
    }
    return *importer_;
}

std::shared_ptr<const draw::Image> ZDTessaryFilter::templatePreview(draw::Size size) const {
    ZDModel* canvas = template_ ? template_->model() : nullptr;
    // The comparisons are negated as a whole so that a NaN size is refused along with sizes below
    // 1 or above 4096.
    if (!canvas || !(size.width >= 1 && size.width <= 4096) || !(size.height >= 1 && size.height <= 4096))
        return nullptr;
    draw::Rect area = ZDModel::drawingBoundsForGraphics(canvas->graphics(), false, true, true);
    // A template without visible graphics has no bounds, so its page is shown instead; if that is
    // empty too there is no preview.
    if (!(area.size.width > 0) || !(area.size.height > 0)) area = draw::Rect{0, 0, canvas->pageSize().width, canvas->pageSize().height};
    if (!(area.size.width > 0) || !(area.size.height > 0)) return nullptr;
    // Shrinks to fit but never enlarges. A 400 by 100 drawing in a 200 by 100 preview gets min(1,
    // 0.5, 1) = 0.5, and the centring then leaves 25 above and below.
    const double scale = std::min({1.0, size.width / area.size.width, size.height / area.size.height});
    draw::BitmapOptions options;
    options.flipped = true;
    options.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create(size, options);
    if (!target) return nullptr;
    draw::Context& context = (*target)->context();
    // Centred in the preview.
    context.translate((size.width - area.size.width * scale) / 2, (size.height - area.size.height * scale) / 2);
    context.scale(scale, scale);
    // Moves the drawing's corner to the origin. It has to follow the scaling, since the area is
    // measured in canvas units while the centring offset is in preview units.
    context.translate(-area.origin.x, -area.origin.y);
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    ZDModelDrawingOptions drawing;
    drawing.drawGrid = false;
    drawModel(*canvas, context, properties, drawing);
    auto image = (*target)->makeImage();
    return image ? std::shared_ptr<const draw::Image>(image.value()) : nullptr;
}

// Replaces the template, and clears it when the path is empty or gives no tree with a canvas. Both
// overloads keep the rule that a template held here has a canvas, and that templateURL_ is empty
// exactly when no usable template was set or its path was empty.
bool ZDTessaryFilter::setCurrentTemplate(const std::string& path) {
    template_ = path.empty() ? nullptr : ZDStyleTree::withTemplateURL(path);
    if (template_ && !template_->model()) template_.reset();
    templateURL_ = template_ ? path : std::string();
    return template_ != nullptr;
}

// For a tree that is already loaded; the path is kept only to be recorded on the canvas as its
// outline style.
void ZDTessaryFilter::setCurrentTemplate(std::shared_ptr<ZDStyleTree> tree, std::string path) {
    template_ = tree && tree->model() ? std::move(tree) : nullptr;
    templateURL_ = template_ ? std::move(path) : std::string();
}

void ZDTessaryFilter::chooseTemplateWithTitle(const std::string& title) {
    std::string path = templateWithTitle(title);
    if (!setCurrentTemplate(path)) return;
    // Stored only once the template has loaded, so a title that leads nowhere is not remembered
    // for the next import.
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(LastOutlineImportStylePreferenceKey, fnd::Value(title));
    findUniqueArraysOfText();
}

// Takes a style either from an open document, using its first canvas, or from its path when there
// is no document. A document without canvases is refused rather than looked up by path.
bool ZDTessaryFilter::takeOutlineStyle(const ZDOutlineStyle& style) {
    std::shared_ptr<ZDStyleTree> tree;
    if (style.document && !style.document->models().empty())
        tree = std::make_shared<ZDStyleTree>(style.document->models().front(), style.document);
    else if (!style.document)
        tree = ZDStyleTree::withTemplateURL(style.path);
    // Checked before anything is replaced: on failure the current template, the preference and the
    // rows stay as they were.
    if (!tree || !tree->model()) return false;
    setCurrentTemplate(std::move(tree), style.path);
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(LastOutlineImportStylePreferenceKey,
                                                            fnd::Value(styleNameForTemplate(style.path)));
    findUniqueArraysOfText();
    return true;
}

// Prepares the importer from the file and the settings; no shapes are made yet. A file without
// readable XML is not an error: it leaves no outline and no columns. The template and hints are
// set here, but rows and mapping wait for findUniqueArraysOfText.
fnd::Status ZDTessaryFilter::setupForURL(const std::string& path, const fnd::Value& settings) {
    DPOutlinerImport& imp = importer();
    // A script's import that allows no interaction gets no password prompt either.
    imp.setUserInteractionAllowed(isInteractionAllowed());
    try {
        if (auto loaded = imp.loadOutline(path, typeToBeOpened()); !loaded) return loaded.error();
    } catch (const std::exception& e) {
        return errorFromException(e);
    }
    // The importer outlives a single setup, so columns of a previous outline must go before new
    // ones are added.
    imp.validColumns().clear();
    imp.validColumnTitles().clear();
    const auto& outline = imp.outlineDictionary();
    imp.outlineColumnIdentifier = outline && outline->outlineColumn ? *outline->outlineColumn : std::string();
    imp.notesColumnIdentifier = outline && outline->noteColumn ? *outline->noteColumn : std::string();
    if (outline)
        for (const TYColumn& c : outline->columns) {
            // The identifier is the key of the mapping, so a column without one could not be
            // chosen.
            if (!c.identifier || c.identifier->empty()) continue;
            std::string title = *c.identifier == imp.notesColumnIdentifier
                                    ? DPOutlinerImport::localizedString("<Notes>")
                                    : c.title;
            std::string type = c.type.value_or("");
            // Columns of other types, such as checkbox and enumeration, are not offered. The order
            // of this list matters: its indexes are the choices shown for each row.
            if (type.empty() || type == "text" || type == "number" || type == "date" || type == "duration") {
                imp.validColumns().push_back(*c.identifier);
                imp.validColumnTitles()[*c.identifier] = title;
            }
        }
    std::string url;
    if (const fnd::Value& t = settings["template"]; t.isString()) url = templateWithTitle(t.stringValue());
    // Reached both when no template is named and when the named one is not found.
    if (url.empty()) url = DPOutlinerImport::defaultOutlinerImportTemplateURL().value_or("");
    setCurrentTemplate(url);
    fnd::Value mapping = settings["mapping"];
    if (mapping.isArray()) {
        fnd::Value dict;
        // A flat list of pairs: ["Name", "0", "Cost", "2"] becomes Name to "0" and Cost to "2".
        // The bound i + 1 drops an unpaired last entry.
        for (std::size_t i = 0; i + 1 < mapping.size(); i += 2) dict.set(textOf(mapping[i]), mapping[i + 1]);
        mapping = dict;
    }
    if (mapping.isDictionary())
        for (const auto& [k, v] : mapping.dictionaryValue())
            if (std::string text = textOf(v); !text.empty()) imp.mappingDictionaryHints()[k] = text;
    return ZDImportFilter::setupForURL(path, settings);
}

// Rebuilds the rows and the mapping from the template's texts. A text gets the first column that
// fits: the hinted one, one whose title equals the text, the outline column if it is the shape's
// only text, or the first column not yet used in that shape. With columns Task, Cost and Due, a
// shape with texts "Task", "Cost" and "x" maps "x" to Due.
void ZDTessaryFilter::findUniqueArraysOfText() {
    DPOutlinerImport& imp = importer();
    imp.mappingDictionary().clear();
    std::vector<std::string> rows;
    if (template_ && template_->model()) {
        ZDGraphicList graphics = template_->model()->graphics();
        // Reading order decides the order of the rows and which text takes the first free column.
        if (graphics.size() >= 2) graphics = orderGraphicsTopToBottom(graphics);
        const auto& valid = imp.validColumns();
        auto titleOf = [&](const std::string& id) {
            auto it = imp.validColumnTitles().find(id);
            return it == imp.validColumnTitles().end() ? std::string() : it->second;
        };
        for (const auto& g : graphics) {
            if (g->isLineGraphic()) continue;
            std::vector<TextArea*> texts;
            g->addEditableText(texts);
            // Starts anew for each shape, so a column used in one shape is free again for the
            // next.
            std::set<std::string> assigned;
            for (TextArea* t : texts) {
                std::string text = t->string();
                // The mapping is keyed by text, so equal texts share one row and one column; the
                // first occurrence decides.
                if (std::find(rows.begin(), rows.end(), text) != rows.end()) continue;
                rows.push_back(text);
                std::string column;
                if (auto hint = imp.mappingDictionaryHints().find(text); hint != imp.mappingDictionaryHints().end())
                    for (const auto& id : valid)
                        if (id == hint->second || titleOf(id) == hint->second) {
                            column = id;
                            break;
                        }
                if (column.empty())
                    for (const auto& id : valid)
                        if (titleOf(id) == text) {
                            column = id;
                            break;
                        }
                // With no outline column the identifier is empty, and the search goes on below.
                if (column.empty() && texts.size() == 1) column = imp.outlineColumnIdentifier;
                // Notes are never handed out by default here, since they have a row of their own
                // at the end.
                if (column.empty())
                    for (const auto& id : valid)
                        if (id != imp.notesColumnIdentifier && !assigned.count(id)) {
                            column = id;
                            break;
                        }
                // The text keeps its row but has no mapping, which columnChoiceForRow shows as "as
                // is".
                if (column.empty()) continue;
                imp.mappingDictionary()[text] = column;
                assigned.insert(column);
            }
        }
    }
    // The notes row does not come from the template; it is added last whenever the outline has a
    // note column, even without a template.
    if (!imp.notesColumnIdentifier.empty()) {
        std::string notes = DPOutlinerImport::localizedString("<Notes>");
        rows.push_back(notes);
        imp.mappingDictionary()[notes] = imp.notesColumnIdentifier;
    }
    imp.styleFields() = rows;
}

std::string ZDTessaryFilter::rowTitle(std::size_t row) {
    const auto& rows = importer().styleFields();
    if (row >= rows.size()) return {};
    return rows[row].empty() ? DPOutlinerImport::localizedString("<blank>") : rows[row];
}

// One title per valid column in the same order, then "as is". The position in this list is the
// choice number the two methods below exchange.
std::vector<std::string> ZDTessaryFilter::columnChoiceTitles() {
    std::vector<std::string> out;
    for (const auto& id : importer().validColumns()) out.push_back(importer().validColumnTitles()[id]);
    out.push_back(DPOutlinerImport::localizedAsIsString());
    return out;
}

std::size_t ZDTessaryFilter::columnChoiceForRow(std::size_t row) {
    DPOutlinerImport& imp = importer();
    const auto& valid = imp.validColumns();
    if (row < imp.styleFields().size()) {
        auto it = imp.mappingDictionary().find(imp.styleFields()[row]);
        if (it != imp.mappingDictionary().end()) {
            auto at = std::find(valid.begin(), valid.end(), it->second);
            if (at != valid.end()) return static_cast<std::size_t>(at - valid.begin());
        }
    }
    // One past the last column stands for "as is": with three columns the choices 0 to 2 are
    // columns and 3 leaves the text alone.
    return valid.size();
}

// Writes the choice to the mapping, which fills the texts, and to the hints, which outlive a
// rebuild. A column chosen for a text is thus found again when another template holds the same
// text.
void ZDTessaryFilter::setColumnChoiceForRow(std::size_t row, std::size_t choice) {
    DPOutlinerImport& imp = importer();
    if (row >= imp.styleFields().size()) return;
    const std::string& text = imp.styleFields()[row];
    if (choice < imp.validColumns().size()) {
        imp.mappingDictionary()[text] = imp.validColumns()[choice];
        imp.mappingDictionaryHints()[text] = imp.validColumns()[choice];
    } else {
        imp.mappingDictionary().erase(text);
        imp.mappingDictionaryHints().erase(text);
    }
}

bool ZDTessaryFilter::settingsAreComplete() {
    DPOutlinerImport& imp = importer();
    // Hints from a command do not fill texts by themselves; without a panel having made the rows,
    // the mapping is derived from them here.
    if (template_ && !imp.mappingDictionaryHints().empty() && imp.mappingDictionary().empty()) findUniqueArraysOfText();
    return ZDImportFilter::settingsAreComplete() && !imp.mappingDictionary().empty() && template_;
}

// Ensures a template if one can be found, trying the last used, then "Text", then "Diagram". A
// template already set is kept, but the rows are rebuilt each time, with the user's earlier
// choices returning through the hints.
void ZDTessaryFilter::prepareTemplateAndRows() {
    if (!template_) {
        std::string last = ZFPreferenceWrapper::sharedPreferenceWrapper().stringForKey(LastOutlineImportStylePreferenceKey);
        // A title that is not found gives an empty path, for which setCurrentTemplate returns
        // false, so the next name is tried.
        if (last.empty() || !setCurrentTemplate(templateWithTitle(last))) setCurrentTemplate(templateWithTitle("Text"));
        if (!template_) setCurrentTemplate(templateWithTitle("Diagram"));
    }
    findUniqueArraysOfText();
}

// The template last used (unless the command names one) and the mapping the
// panel starts with.
bool ZDTessaryFilter::takeSettingsWithoutPanel() {
    // setupForURL may already have set the default template, so the last used one is put in its
    // place explicitly; prepareTemplateAndRows alone would keep the default.
    if (!settings()["template"].isString()) {
        const std::string last =
            ZFPreferenceWrapper::sharedPreferenceWrapper().stringForKey(LastOutlineImportStylePreferenceKey);
        if (!last.empty())
            if (const std::string url = templateWithTitle(last); !url.empty()) setCurrentTemplate(url);
    }
    prepareTemplateAndRows();
    const std::size_t rows = importer().styleFields().size();
    // Not a no-op: writing each row's own choice back copies the automatically found columns into
    // the hints, as if they had been picked in the panel. It leaves the rows themselves unchanged,
    // so the count stays valid.
    for (std::size_t r = 0; r < rows; ++r) setColumnChoiceForRow(r, columnChoiceForRow(r));
    return template_ != nullptr;
}

bool ZDTessaryFilter::loadNib() {
    // The panel shows the template's rows, so they are made before it.
    prepareTemplateAndRows();
    // Without an installed panel hook this reports false, though the template and rows are ready.
    return hooks().loadPanel && hooks().loadPanel(*this);
}

void ZDTessaryFilter::updateUI() {
    prepareTemplateAndRows();
    ZDImportFilter::updateUI();
}

bool ZDTessaryFilter::runPanel() { return hooks().runPanel && hooks().runPanel(*this); }

fnd::Status ZDTessaryFilter::readFromFileWithError() {
    // An import into an open document may come without a canvas; the document's first one is then
    // used.
    if (!model() && document() && hooks().portfolioOfDocument) {
        auto portfolio = hooks().portfolioOfDocument(*document());
        if (portfolio && !portfolio->models().empty()) setModel(portfolio->models()[0]);
    }
    if (!model()) return fnd::Error("DravelErrorDomain", 1, "There is no canvas to draw the outline on.");
    DPOutlinerImport& imp = importer();
    imp.setModel(model());
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    // Each way out after this point calls done, so that the progress status does not stay open
    // after an error.
    status.beginOpeningFilename(fileToBeOpened());
    try {
        // The style tree must be set before the outline is built, since each new shape is copied
        // from the prototype for its place.
        if (template_) {
            model()->setOutlineStyleURL(templateURL_, nullptr);
            imp.setPrototypeStyleTree(template_);
        }
        imp.setUserInteractionAllowed(isInteractionAllowed());
        // An outline loaded during setup is reused, which also spares a second password prompt for
        // an encrypted file.
        if (!imp.outlineDictionary())
            if (auto loaded = imp.loadOutline(fileToBeOpened(), typeToBeOpened()); !loaded) {
                status.done();
                return loaded.error();
            }
        if (imp.outlineDictionary()) imp.loadOutlineDictionary(*imp.outlineDictionary());
        // Comes after building, because the layout needs the new shapes and the canvas may have to
        // grow around them.
        applyTemplateSettings(true);
    } catch (const std::exception& e) {
        status.done();
        return errorFromException(e);
    }
    status.incrementWork();
    status.done();
    return {};
}

// Copies the template's canvas attributes, or tree defaults without a template, and then lays out
// the shapes if asked. The layout type and orientation are passed to the layout settings as well
// as stored in the canvas's layout info.
void ZDTessaryFilter::applyTemplateSettings(bool layOut) {
    ZDModel& canvas = *model();
    LayoutSettings settings(canvas);
    ZDModel* source = template_ ? template_->model() : nullptr;
    LayoutInfo info = source ? source->layoutInfo() : canvas.layoutInfo();
    if (source) {
        // The canvas's attributes: its look, grid, spacing and layout.
        canvas.setBackgroundColor(source->backgroundColor(), nullptr);
        canvas.setGridInfo(source->gridInfo(), nullptr);
        canvas.setSpaceBetweenObjectsInRow(source->spaceBetweenObjectsInRow(), nullptr);
        canvas.setSpaceBetweenObjectsInColumn(source->spaceBetweenObjectsInColumn(), nullptr);
        canvas.setLayoutInfo(info, nullptr);
    } else {
        // No template: the outline is laid out as a tree from the top.
        info.layoutType = 1;
        info.hierarchicalOrientation = 1;
        info.engine = "dot";
        canvas.setLayoutInfo(info, nullptr);
    }
    settings.setLayoutType(info.layoutType, nullptr);
    settings.setLayoutTarget(0, nullptr);
    settings.setHierarchicalOrientation(info.hierarchicalOrientation, nullptr);
    // Only tree layouts align rows or columns. Orientations 0 and 2 set the column alignment, 1
    // and 3 the row alignment.
    if (info.layoutType == 1) {
        switch (info.hierarchicalOrientation) {
            case 0: canvas.setColumnAlignment(0, nullptr); break;
            case 1: canvas.setRowAlignment(0, nullptr); break;
            case 2: canvas.setColumnAlignment(2, nullptr); break;
            case 3: canvas.setRowAlignment(2, nullptr); break;
            default: break;
        }
        // The grid follows the spacing only when both directions agree: 40 and 40 give a grid of
        // 40, while 40 and 60 leave the grid as it was. Zero or negative spacing is not passed on.
        if (canvas.spaceBetweenObjectsInRow() == canvas.spaceBetweenObjectsInColumn()) {
            GridInfo grid = canvas.gridInfo();
            double spacing = info.isVertical() ? canvas.spaceBetweenObjectsInColumn() : canvas.spaceBetweenObjectsInRow();
            if (spacing > 0) {
                grid.gridSpacing = spacing;
                canvas.setGridInfo(grid, nullptr);
            }
        }
    } else if (info.layoutType == 0) {
        importer().growCanvasForNewGraphics();
    }
    // An empty canvas is skipped, as when the file held no outline.
    if (layOut && !canvas.graphics().empty()) {
        settings.setLayoutNow(true, nullptr);
        // Laid out before the import returns, so that the canvas can then be
        // made to hold what the layout spread out.
        LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
        // A canvas that keeps its size (no autosizing) grows to hold the
        // tree, which often spreads far wider than the pages the import began
        // with; what lies outside it is neither printed nor exported.
        if (canvas.autosizingBehavior() == 0) canvas.autoAdjustPageCount();
    }
}
