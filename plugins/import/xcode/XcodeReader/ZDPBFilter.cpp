/*
 * Draws the Objective-C classes, protocols and categories of an Xcode project or framework as
 * shapes joined by lines. Flags from the settings, the panel or the user defaults choose what is
 * shown; readFromFileWithError then reads the projects and importProjects draws them one after
 * another. The shape makers work on shared state, the current project and its fill colour, and on
 * dictionaries that map names to shapes. Relations whose far end is not found yet are kept aside
 * until the projects have all been processed. The graphics then go onto the canvas, the main
 * project's groups become subgraphs, and layout comes last.
 */
#include "ZDPBFilter.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/Error.h"
#include "foundation/FileTypes.h"
#include "plugins/import/ImportSupport/ZDImportDiagram.h"

namespace {

constexpr const char* ErrorDomain = "DravelErrorDomain";

const draw::Color& blue() {
    static const draw::Color c = draw::Color::deviceRGB(0, 0, 1);
    return c;
}
const draw::Color& red() {
    static const draw::Color c = draw::Color::deviceRGB(1, 0, 0);
    return c;
}

// Climbs to the top of the nesting, so a line ending on a table cell or inside an inner subgraph
// is counted as ending on the outer graphic. Null gives null, which stands for an unattached line
// end.
Graphic* outermost(Graphic* g) {
    while (g && g->group()) g = g->group();
    return g;
}

// The separator depends on the text so far, not on the index: "a", "", "b" keeps its blank line,
// but empty lines at the start leave no trace.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

// A left-aligned list of the lines, of the given width and as high as its text.
std::shared_ptr<ShapedGraphic> listShape(const std::vector<std::string>& lines, double width, const draw::Color& fill) {
    auto list = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, width, 36});
    list->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    list->setHorizontalAlignment(0, nullptr);
    list->setTextContents(joinedLines(lines), nullptr);
    list->setHorizontalAlignment(0, nullptr);
    list->sizeToFitText(nullptr);
    // Fitting to the text may change the width as well, so the asked width is put back here and
    // the fitted height is kept.
    list->setBounds({list->geometricBounds().origin, {width, list->geometricBounds().size.height}}, nullptr);
    list->setFillStyle(FillStyleElement::fillWithColor(fill), nullptr);
    return list;
}

}  // namespace

ZDPBFilter::ZDPBFilter() = default;
ZDPBFilter::~ZDPBFilter() = default;

// The plug-in fills these functions in when it registers the filter. Until then they are empty,
// and the callers below test them before use.
ZDPBFilter::Hooks& ZDPBFilter::hooks() {
    static Hooks h;
    return h;
}

// The order is a contract: scriptArguments() pairs with it by index, and the panel's check boxes
// and titles follow it too. A new flag must go at the same place in each list.
const std::vector<std::string>& ZDPBFilter::flagKeys() {
    static const std::vector<std::string> keys{ShowCategoriesKey, ShowProtocolsKey, ShowOutsideClassesKey, ShowMethodsKey,
                                               ShowAttributesKey, MethodTypeKey,    AttributeTypeKey};
    return keys;
}

const std::vector<std::string>& ZDPBFilter::scriptArguments() {
    static const std::vector<std::string> names{"includeCategories", "includeProtocols", "includeFrameworks",
                                                "includeMethods",    "includeIvars",     "includeMethodSignatures",
                                                "includeIvarTypes"};
    return names;
}

// The base class's settings come first, so a flag argument given in the command replaces a value
// already set under the same key.
fnd::Value ZDPBFilter::copySettings(fnd::Value settings, const fnd::Value& commandArguments) const {
    return copySettingsFromCommand(ZDImportFilter::copySettings(std::move(settings), commandArguments), commandArguments);
}

// Copies the arguments the command really gives; an absent one leaves its key alone, and
// flagForKey can later fall back to the user default. For example "includeIvars", at index 4, is
// stored under ShowAttributesKey.
fnd::Value ZDPBFilter::copySettingsFromCommand(fnd::Value settings, const fnd::Value& arguments) {
    for (std::size_t i = 0; i < flagKeys().size(); ++i)
        if (const fnd::Value* v = arguments.find(scriptArguments()[i])) settings.set(flagKeys()[i], *v);
    return settings;
}

// This import's own setting wins over the user default, even when it is false: finding the key is
// what counts, not its value.
bool ZDPBFilter::flagForKey(const std::string& key) const {
    if (const fnd::Value* v = flagSettings_.find(key)) return v->boolValue();
    return ZFPreferenceWrapper::sharedPreferenceWrapper().boolForKey(key);
}

// Writes the choice twice: for the running import, and as the user default that a later import
// starts from when it is given no setting.
void ZDPBFilter::setFlag(bool on, const std::string& key) {
    flagSettings_.set(key, on);
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(key, fnd::Value(on));
}

fnd::Status ZDPBFilter::setupForURL(const std::string& path, const fnd::Value& settings) {
    // Plain paths and "file:" URLs pass. Text with "://" and another scheme is refused before any
    // state of the filter changes.
    if (path.rfind("file:", 0) != 0 && path.find("://") != std::string::npos) {
        fnd::Error e(fnd::PlatformErrorDomain, fnd::FileReadUnsupportedSchemeError,
                     "Cannot import from a URL which is not a \"file:\" URL");
        e.failureReason = path;
        return e;
    }
    // Starts from an empty dictionary so that flags from an earlier import with the same filter do
    // not carry over. Keys that are missing in the settings stay missing, which
    // settingsAreComplete relies on.
    flagSettings_ = fnd::Value(fnd::Dictionary{});
    for (const auto& key : flagKeys())
        if (const fnd::Value* v = settings.find(key)) flagSettings_.set(key, *v);
    return ZDImportFilter::setupForURL(path, settings);
}

// Before the panel has been offered, the seven flags must all have been given explicitly; one
// missing key makes the settings incomplete. Once it has been offered, gaps are accepted, since
// flagForKey fills them from the user defaults.
bool ZDPBFilter::settingsAreComplete() {
    if (!ZDImportFilter::settingsAreComplete()) return false;
    if (haveOfferedPanel()) return true;
    for (const auto& key : flagKeys())
        if (!flagSettings_.contains(key)) return false;
    return true;
}

// The flags the command did not give are read from the user defaults, as the panel's boxes show them.
bool ZDPBFilter::takeSettingsWithoutPanel() { return true; }

bool ZDPBFilter::loadNib() { return hooks().loadPanel && hooks().loadPanel(*this); }
bool ZDPBFilter::runPanel() { return hooks().runPanel && hooks().runPanel(*this); }

// Null without a document or without the hook, so callers must test the result.
std::shared_ptr<ZDPortfolio> ZDPBFilter::documentPortfolio() const {
    return document() && hooks().portfolioOfDocument ? hooks().portfolioOfDocument(*document()) : nullptr;
}

// Returns a borrowed pointer that the dictionary keeps alive. For a class drawn with methods or
// variables this is the table, not the shape with the name; a category is found under its class
// name followed directly by its category name.
Graphic* ZDPBFilter::graphicNamed(const std::string& name) const {
    auto it = classDictionary_.find(name);
    return it == classDictionary_.end() ? nullptr : it->second.get();
}

Graphic* ZDPBFilter::protocolGraphicNamed(const std::string& name) const {
    auto it = protocolDictionary_.find(name);
    return it == protocolDictionary_.end() ? nullptr : it->second.get();
}

fnd::Status ZDPBFilter::readFromFileWithError() {
    // A model set beforehand is kept; otherwise the document's first canvas is used.
    if (!model()) {
        auto portfolio = documentPortfolio();
        if (!portfolio || portfolio->models().empty())
            return fnd::Error(ErrorDomain, 1, "There is no canvas to draw the project on.");
        setModel(portfolio->models()[0]);
    }
    const std::string& type = typeToBeOpened();
    const std::string& path = fileToBeOpened();
    std::shared_ptr<ObjCProject> main;
    if (fnd::typeConformsTo(type, fnd::TypeXcodeProject) || fnd::typeConformsTo(type, fnd::TypeXcodeProjectOther)) {
        auto read = ObjCProject::initWithProject(path);
        if (!read) return read.error();
        main = *read;
    } else if (type == "FrameworkDocumentType" || fnd::typeConformsTo(type, fnd::TypeFramework)) {
        // A framework has no project file to read, so its "Headers" folder is taken as the
        // project.
        main = ObjCProject::initWithDirectory(path + "/Headers");
    } else {
        return fnd::Error(ErrorDomain, 1, "This file is neither a project nor a framework.");
    }
    // The main project must stay first: importProjects gives the first one a white fill and builds
    // the subgraphs from its groups. Where a class is declared in several projects, the earliest
    // in this list draws it.
    std::vector<std::shared_ptr<ObjCProject>> projects{main};
    if (flagForKey(ShowOutsideClassesKey)) {
        auto frameworks = main->topLevelGroup()->allFrameworks();
        for (auto it = frameworks.rbegin(); it != frameworks.rend(); ++it)
            projects.push_back(ObjCProject::initWithDirectory((*it)->path + "/Headers"));
    }
    return importProjects(std::move(projects), true);
}

// Draws the given projects on the model's canvas. The steps depend on each other: lines need the
// shapes, subgraphs need graphics that are already on the canvas, and layout needs the finished
// diagram. With layOut false the layout settings are still written, but no layout is run here.
fnd::Status ZDPBFilter::importProjects(std::vector<std::shared_ptr<ObjCProject>> projects, bool layOut) {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    showClassesOutsideTheProject_ = flagForKey(ShowOutsideClassesKey);
    if (!fileToBeOpened().empty()) status.beginOpeningFilename(fileToBeOpened());
    // Null entries are dropped first, because the loops below use the projects without testing
    // them.
    projects.erase(std::remove(projects.begin(), projects.end(), nullptr), projects.end());
    if (projects.empty() || !model()) return fnd::Error(ErrorDomain, 1, "There is no project to draw.");
    projects_ = projects;

    const bool categories = flagForKey(ShowCategoriesKey);
    // The count starts at 1 for the final step, which the last incrementWork reports. A total
    // still equal to 1 therefore means that nothing was found to draw. Protocols are not counted,
    // and categories are counted only when they are shown.
    double work = 1;
    for (const auto& p : projects) {
        work += static_cast<double>(p->topLevelGroup()->allClassInterfaces().size());
        if (categories) work += static_cast<double>(p->topLevelGroup()->allCategoryInterfaces().size());
    }
    status.setTotalWork(work);
    if (work == 1) {
        fnd::Error e(ErrorDomain, 2, "Empty project");
        e.failureReason = "This framework or project does not contain any Objective-C interfaces. ZorvDravel only "
                          "diagrams class hierarchies in Objective-C.";
        e.recoverySuggestion = e.failureReason;
        status.done();
        return e;
    }

    const std::size_t n = projects.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The project and the fill colour must be set before processProject, because the shape
        // makers read both from the members.
        project_ = projects[i];
        // The first project is white and the others get evenly spaced hues. With three projects
        // the second has hue 2/4 = 0.5 and the third 3/4 = 0.75; the hue stays below 1, where it
        // would wrap round to red.
        fillColor_ = i == 0 ? draw::Color::whiteColor()
                            : draw::Color::deviceHSB(static_cast<double>(i + 1) / static_cast<double>(n + 1), 0.5, 1, 1);
        processProject();
    }
    // Must come after the loop, when the classes of later projects exist too. It can add both
    // shapes and lines, so the reattaching and the equal widths have to follow it.
    resolveUnresolvedRelationships();
    reattachLinesToTables();
    addLinesAndOthersToModelWithEqualWidths();
    project_ = projects.front();
    // Only the first project's group tree is turned into subgraphs; classes from the frameworks
    // stay outside unless one of its groups lists their header.
    createSubgraphs(*project_->topLevelGroup(), 0);
    project_.reset();
    status.setMessage("");

    ZDModel& canvas = *model();
    try {
        LayoutSettings settings(canvas);
        zdimport::setDotLayoutSettings(settings, 0.25, 0.125, documentPortfolio().get());
        canvas.setAutosizingBehavior(15, nullptr);
        if (layOut) {
            settings.setLayoutNow(true, nullptr);
            LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
        }
        settings.setAutoLayout(2, nullptr);
    } catch (const std::exception& ex) {
        // An exception from layout becomes an error status. The graphics were added before this
        // point and are not taken back here.
        fnd::Error e(ErrorDomain, 2, "Layout error");
        e.failureReason = ex.what();
        e.recoverySuggestion = e.failureReason;
        status.done();
        return e;
    }
    status.incrementWork();
    status.done();
    return {};
}

// ---- shapes ------------------------------------------------------------------------------------

void ZDPBFilter::setMagnetsForGraphic(Graphic& graphic) {
    if (auto* shape = dynamic_cast<ShapedGraphic*>(&graphic)) shape->setMagnets({{0.5, 0}, {-0.5, 0}}, nullptr);
}

// Makes the basic box that categories and protocols build on too. It starts at a random
// whole-number point from 0 to 999 on both axes and is sized to its name.
std::shared_ptr<ShapedGraphic> ZDPBFilter::createShapeForClass(const std::string& name) {
    std::uniform_int_distribution<int> coordinate(0, 999);
    double x = coordinate(random_), y = coordinate(random_);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 72, 36});
    shape->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    shape->setTextContents(name, nullptr);
    shape->sizeToFitText(nullptr);
    // Resizing to fit is switched on only for the measuring. Code that changes the text later must
    // switch it on again before fitting, as createShapeForClassCategory does.
    shape->setTextFlow(TextPositionStyle::FlowClip, nullptr);
    shape->setFillStyle(FillStyleElement::fillWithColor(fillColor_), nullptr);
    setMagnetsForGraphic(*shape);
    return shape;
}

std::shared_ptr<ShapedGraphic> ZDPBFilter::createShapeForClassCategory(const std::string& name, const std::string& category) {
    auto shape = createShapeForClass(name);
    draw::AttributedString text = shape->textArea()->editableContents();
    // The category's range starts after the line break. For "Foo" with category "Bar" the start is
    // 3 + 1 = 4, the whole text has 7 characters, and the smaller font covers the 3 from index 4.
    std::size_t start = text.length() + 1;
    text.append("\n" + category);
    draw::Font font = text.attributesAtIndex(0).font.value_or(draw::Font::userFont(12));
    // Two points smaller than the class name, but at least 1 point, so a tiny font does not reach
    // zero or below.
    text.setFont(font.withSize(std::max(1.0, font.pointSize() - 2)), {start, text.length() - start});
    shape->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    shape->textArea()->setContents(text, nullptr);
    shape->sizeToFitText(nullptr);
    shape->setTextFlow(TextPositionStyle::FlowClip, nullptr);
    auto stroke = shape->strokeStyle() ? shape->strokeStyle() : StrokeStyleElement::defaultStroke();
    shape->setStrokeStyle(stroke->styleWithColor(blue()), nullptr);
    return shape;
}

// Builds on the class box, with italic text and a red outline. When methods are shown, the box
// becomes the first row of a table and the table is returned instead.
std::shared_ptr<Graphic> ZDPBFilter::createShapeForProtocol(const ObjCProtocol& protocol) {
    auto shape = createShapeForClass(protocol.name);
    draw::AttributedString text = shape->textArea()->editableContents();
    draw::Font font = text.attributesAtIndex(0).font.value_or(draw::Font::userFont(12));
    shape->textArea()->setFont(font.withItalic(true), nullptr);
    auto stroke = shape->strokeStyle() ? shape->strokeStyle() : StrokeStyleElement::defaultStroke();
    shape->setStrokeStyle(stroke->styleWithColor(red()), nullptr);
    if (protocol.headerFile) {
        shape->setLink(Link::linkWithURLString(fnd::fileURLForPath(protocol.headerFile->path)), nullptr);
        headerOfGraphic_[shape.get()] = protocol.headerFile->path;
    }
    shape->setFillStyleDraws(true, nullptr);
    if (!flagForKey(ShowMethodsKey)) return shape;
    return makeTable({shape, graphicForInterface(protocol.methods)});
}

// Lists whole declarations or just names. In the short form a method without a name is left out,
// while the long form keeps its text.
std::shared_ptr<ShapedGraphic> ZDPBFilter::graphicForInterface(const std::vector<ObjCMethodDeclaration>& methods) {
    const bool whole = flagForKey(MethodTypeKey);
    std::vector<std::string> lines;
    for (const auto& m : methods) {
        if (whole) lines.push_back(m.text);
        else if (!m.name.empty()) lines.push_back(m.name);
    }
    return listShape(lines, 216, fillColor_);
}

std::shared_ptr<ShapedGraphic> ZDPBFilter::graphicForInterfaceVariables(const ObjCInterface& interface) {
    const bool whole = flagForKey(AttributeTypeKey);
    std::vector<std::string> lines;
    // One declaration may hold several variables: the long form gives one line for the
    // declaration, the short form one line for each variable in it.
    for (const auto& d : interface.instanceVariables) {
        if (whole) lines.push_back(d.text);
        else
            for (const auto& v : d.variables) lines.push_back(v.name);
    }
    return listShape(lines, 144, fillColor_);
}

// Stacks the rows in one column, placed where the first row stood. The origin is read before the
// rows are moved away. Null for no rows or when no table could be made.
std::shared_ptr<Graphic> ZDPBFilter::makeTable(std::vector<std::shared_ptr<Graphic>> rows) {
    if (rows.empty()) return nullptr;
    draw::Point origin = rows.front()->geometricBounds().origin;
    auto table = zdimport::oneColumnTable(std::move(rows), origin);
    if (!table) return nullptr;
    table->setOnlyConnectToTheGroup(true, nullptr);
    return table;
}

// Finds or makes the graphic for a class and brings it to its final form. Null means that the name
// is neither known yet nor declared in the current project. A new graphic is not added to the
// diagram here; the caller must do that, unlike with graphicForProtocol.
std::shared_ptr<Graphic> ZDPBFilter::graphicForClass(const std::string& name) {
    auto found = classDictionary_.find(name);
    if (found == classDictionary_.end()) {
        if (!project_ || !project_->topLevelGroup()->interfaceForClassNamed(name)) return nullptr;
        auto shape = createShapeForClass(name);
        found = classDictionary_.emplace(name, shape).first;
    }
    std::shared_ptr<Graphic> graphic = found->second;
    // A table is already complete. Going on would wrap it in a second table.
    if (dynamic_cast<TableGroup*>(graphic.get())) return graphic;
    auto interface = project_ ? project_->topLevelGroup()->interfaceForClassNamed(name) : nullptr;
    auto* shape = dynamic_cast<ShapedGraphic*>(graphic.get());
    if (!interface || !shape) return graphic;
    shape->setFillStyle(FillStyleElement::fillWithColor(fillColor_), nullptr);
    shape->setFillStyleDraws(true, nullptr);
    shape->setShadowStyleDraws(false, nullptr);
    const bool methods = flagForKey(ShowMethodsKey), ivars = flagForKey(ShowAttributesKey);
    if (!methods && !ivars) {
        auto stroke = shape->strokeStyle() ? shape->strokeStyle() : StrokeStyleElement::defaultStroke();
        shape->setStrokeStyle(stroke->styleWithCornerRadius(7), nullptr);
        return graphic;
    }
    // The name shape stays the first row, which reattachLinesToTables depends on; variables come
    // before methods.
    std::vector<std::shared_ptr<Graphic>> rows{graphic};
    if (ivars) rows.push_back(graphicForInterfaceVariables(*interface));
    if (methods) rows.push_back(graphicForInterface(interface->methods));
    auto table = makeTable(std::move(rows));
    if (!table) return graphic;
    auto header = headerOfGraphic_.find(graphic.get());
    if (header != headerOfGraphic_.end()) headerOfGraphic_[table.get()] = header->second;
    // From now on the name leads to the table, so later lines attach to it rather than to the
    // shape inside.
    found->second = table;
    return table;
}

// Protocols are drawn on demand, when a class or category conforms to one. The first call makes
// the graphic and adds it to the diagram; later calls return the same one.
std::shared_ptr<Graphic> ZDPBFilter::graphicForProtocol(const std::string& name) {
    auto found = protocolDictionary_.find(name);
    if (found != protocolDictionary_.end()) return found->second;
    auto protocol = project_ ? project_->topLevelGroup()->protocolNamed(name) : nullptr;
    if (!protocol) return nullptr;
    auto graphic = createShapeForProtocol(*protocol);
    if (!graphic) return nullptr;
    protocolDictionary_[name] = graphic;
    addOther(graphic);
    return graphic;
}

// ---- lines -------------------------------------------------------------------------------------

std::shared_ptr<LineGraphic> ZDPBFilter::createConnection(Graphic& nearEnd, Graphic& farEnd, const draw::Color* color) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
    auto stroke = (line->lineStyle() ? line->lineStyle() : StrokeStyleElement::defaultStroke())->styleWithLineType(0);
    if (color) stroke = stroke->styleWithColor(*color);
    line->setStrokeStyle(stroke, nullptr);
    connectLine(*line, &farEnd, &nearEnd);
    addLine(line);
    return line;
}

void ZDPBFilter::addProtocolsForGraphic(const std::shared_ptr<Graphic>& graphic, const ObjCInterface& interface) {
    const auto& names = interface.conformsToProtocols;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        // The near end is stored as a shared pointer along with the missing name, so the line can
        // still be made after other projects have been processed.
        if (auto protocol = graphicForProtocol(*it)) createConnection(*graphic, *protocol, &red());
        else unresolved_.push_back({"protocol", graphic, *it});
    }
}

// Works in passes over the current project: first the class shapes, then the lines between them,
// then the categories. A class listed before its superclass therefore still finds it.
void ZDPBFilter::processProject() {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    const ObjCGroup& top = *project_->topLevelGroup();
    std::vector<std::pair<std::shared_ptr<ObjCInterface>, std::shared_ptr<Graphic>>> made;
    for (const auto& interface : top.allClassInterfaces()) {
        // A class drawn earlier is not drawn again, but its work is counted, because
        // importProjects included it in the total.
        if (classDictionary_.count(interface->className)) {
            status.incrementWork();
            continue;
        }
        if (auto graphic = graphicForClass(interface->className)) {
            status.setMessage(interface->className);
            made.push_back({interface, graphic});
            if (interface->headerFile) {
                graphic->setLink(Link::linkWithURLString(fnd::fileURLForPath(interface->headerFile->path)), nullptr);
                headerOfGraphic_[graphic.get()] = interface->headerFile->path;
            }
            addOther(graphic);
        }
        status.incrementWork();
    }
    for (const auto& [interface, graphic] : made) {
        if (!interface->superclassName.empty()) {
            // The superclass may also come from a project processed earlier, since the dictionary
            // is shared. One from a later project goes to the unresolved list.
            if (auto super = graphicForClass(interface->superclassName)) createConnection(*graphic, *super, nullptr);
            else unresolved_.push_back({"inheritance", graphic, interface->superclassName});
        }
        if (flagForKey(ShowProtocolsKey)) addProtocolsForGraphic(graphic, *interface);
    }
    if (!flagForKey(ShowCategoriesKey)) return;
    auto categories = top.allCategoryInterfaces();
    for (auto it = categories.rbegin(); it != categories.rend(); ++it) {
        const ObjCInterface& category = **it;
        status.setMessage(category.categoryName);
        // Categories share the dictionary with the classes under a joined key: class "Foo" with
        // category "Bar" is "FooBar".
        std::string key = category.className + category.categoryName;
        if (classDictionary_.count(key)) {
            status.incrementWork();
            continue;
        }
        std::shared_ptr<Graphic> shape = createShapeForClassCategory(category.className, category.categoryName);
        classDictionary_[key] = shape;
        if (category.headerFile) {
            shape->setLink(Link::linkWithURLString(fnd::fileURLForPath(category.headerFile->path)), nullptr);
            headerOfGraphic_[shape.get()] = category.headerFile->path;
        }
        addOther(shape);
        // Looks only at what is drawn already. The class of a category is often in a framework
        // that is processed later, and the line is then made by resolveUnresolvedRelationships.
        auto owner = classDictionary_.find(category.className);
        if (owner != classDictionary_.end()) createConnection(*shape, *owner->second, &blue());
        else unresolved_.push_back({"category", shape, category.className});
        if (flagForKey(ShowProtocolsKey)) addProtocolsForGraphic(shape, category);
        status.incrementWork();
    }
}

void ZDPBFilter::resolveUnresolvedRelationships() {
    // The far ends are looked for in every project read, the last one processed first.
    auto lookUp = [&](const Relationship& r) -> std::shared_ptr<Graphic> {
        // The lookups read the current project from the member, so it is switched for each try and
        // put back afterwards.
        auto remembered = project_;
        std::shared_ptr<Graphic> found;
        for (auto it = projects_.rbegin(); it != projects_.rend() && !found; ++it) {
            project_ = *it;
            found = r.kind == "protocol" ? graphicForProtocol(r.farName) : graphicForClass(r.farName);
            // graphicForProtocol has already added a graphic it made, while graphicForClass has
            // not. The test keeps a graphic from being added twice.
            if (found && std::find(allOthers().begin(), allOthers().end(), found) == allOthers().end())
                addOther(found);
        }
        project_ = remembered;
        return found;
    };
    for (const auto& r : unresolved_) {
        auto far = lookUp(r);
        if (!far) continue;  // never found: dropped
        if (r.kind == "protocol") createConnection(*r.nearEnd, *far, &red());
        else if (r.kind == "category") createConnection(*r.nearEnd, *far, &blue());
        else createConnection(*r.nearEnd, *far, nullptr);
    }
    unresolved_.clear();
}

// A line may have been attached to a class's name shape before that shape became the first cell of
// a table. Such ends are moved to the table itself.
void ZDPBFilter::reattachLinesToTables() {
    for (const auto& g : allOthers()) {
        auto* table = dynamic_cast<TableGroup*>(g.get());
        if (!table) continue;
        Graphic* cell = table->graphicAtRow(0, 0);
        for (const auto& l : allLines()) {
            auto* line = dynamic_cast<LineGraphic*>(l.get());
            if (!line || !cell) continue;
            if (line->headGraphic() == cell) line->setHead(table, nullptr);
            if (line->tailGraphic() == cell) line->setTail(table, nullptr);
        }
    }
}

// Widens the shapes and tables to the widest one, keeping their origins and heights. This has to
// come after resolving, which may add more of them.
void ZDPBFilter::addLinesAndOthersToModelWithEqualWidths() {
    double widest = 0;
    for (const auto& g : allOthers()) widest = std::max(widest, g->geometricBounds().size.width);
    for (const auto& g : allOthers()) {
        draw::Rect b = g->geometricBounds();
        if (b.size.width != widest) g->setBounds({b.origin, {widest, b.size.height}}, nullptr);
    }
    // Kept for the subgraphs, which are made once the graphics are on the canvas.
    placedOthers_ = allOthers();
    placedLines_ = allLines();
    addLinesAndOthersToModel();
}

// ---- subgraphs ---------------------------------------------------------------------------------

std::vector<std::shared_ptr<Graphic>> ZDPBFilter::createSubgraphs(const ObjCGroup& group, int level) {
    std::vector<std::shared_ptr<Graphic>> members;
    std::vector<std::string> files;
    // Bounds the recursion for very deep group trees.
    if (level > ObjCProject::MaximumGroupDepth) return members;
    for (const auto& child : group.children()) {
        if (auto* sub = std::get_if<std::shared_ptr<ObjCGroup>>(&child)) {
            auto part = createSubgraphs(**sub, level + 1);
            members.insert(members.end(), part.begin(), part.end());
        } else if (level > 0) {
            files.push_back(std::get<std::shared_ptr<ObjCFile>>(child)->path);
        }
    }
    // Subgraphs made further down are on the canvas already, so dropping the list here loses
    // nothing.
    if (level < 2) return {};
    for (const auto& file : files)
        for (std::size_t i = placedOthers_.size(); i-- > 0;) {
            auto header = headerOfGraphic_.find(placedOthers_[i].get());
            if (header != headerOfGraphic_.end() && header->second == file && placedOthers_[i]->layer()) {
                members.push_back(placedOthers_[i]);
                placedOthers_.erase(placedOthers_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    // Lines are matched by the outermost graphic at their ends, so a line between two inner
    // subgraphs belongs to the group holding both. A line with a free end or an end elsewhere
    // stays out.
    std::set<const Graphic*> inMembers;
    for (const auto& m : members) inMembers.insert(m.get());
    for (std::size_t i = placedLines_.size(); i-- > 0;) {
        auto* line = dynamic_cast<LineGraphic*>(placedLines_[i].get());
        if (line && !line->group() && line->layer() && inMembers.count(outermost(line->headGraphic())) &&
            inMembers.count(outermost(line->tailGraphic()))) {
            members.push_back(placedLines_[i]);
            placedLines_.erase(placedLines_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A lone member gets no subgraph of its own. It is handed up, and the parent group can still
    // include it.
    if (members.size() <= 1) return members;

    ZDModel& canvas = *model();
    // Moved, not removed: a line from outside the group (a protocol declared
    // elsewhere) stays attached to its member.
    for (auto& g : members)
        if (GraphicOwner* owner = g->owner()) owner->takeOutGraphic(*g, nullptr);
    auto subgraph = std::make_shared<Subgraph>();
    auto background = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // The members and the background must both be in place before the background is fitted round
    // them.
    subgraph->setGraphics(members, nullptr);
    subgraph->setBackgroundGraphic(background, nullptr);
    subgraph->fitBackgroundWithUndoManager(nullptr);
    if (auto* solid = dynamic_cast<SolidGraphic*>(subgraph->backgroundGraphic())) {
        solid->setShadowStyleDraws(false, nullptr);
        solid->setTextContents(group.title(), nullptr);
        solid->setTextPlacement(0, nullptr);
        solid->setHorizontalAlignment(1, nullptr);
        auto fill = (solid->fillStyle() ? solid->fillStyle() : FillStyleElement::fillWithColor(blue()))
                        ->styleWithFillType(2)
                        ->styleWithGradientColor(draw::Color::deviceRGB(0, 0, 1, 0.25))
                        ->styleWithColor(draw::Color::deviceRGB(0, 0, 1, 0.35));
        solid->setFillStyle(fill, nullptr);
    }
    // At the back of the first visible, unlocked, printing layer.
    std::size_t layerIndex = 0;
    const auto layers = canvas.layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        // If no layer qualifies, the index stays 0 and the first layer is used.
        const auto& layer = layers[i];
        if (layer->isVisible() && !layer->isLocked() && layer->isPrintable()) {
            layerIndex = i;
            break;
        }
    }
    canvas.addGraphic(subgraph, layerIndex, nullptr);
    if (auto* layer = subgraph->layer()) layer->moveGraphic(*subgraph, layer->graphicCount(), nullptr);
    placedOthers_.push_back(subgraph);
    // The parent receives the subgraph as a single member, which is how nested groups become
    // nested subgraphs.
    return {subgraph};
}
