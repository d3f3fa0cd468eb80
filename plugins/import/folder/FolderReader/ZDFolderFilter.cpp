/*
 * Draws a directory tree as icons with names, joined by lines from folder to entry.
 * fileArraysFromFile first lists the tree level by level within the limits on count and depth;
 * buildGraphicsForFile then walks those lists recursively, using one cursor per level. That walk
 * depends on the entries of a level standing in the same order as their parents in the level
 * above. importFolder runs both, puts the graphics on the canvas, lays them out from left to right
 * and lastly grows the canvas around the result.
 */
#include "ZDFolderFilter.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/Error.h"
#include "foundation/FileTypes.h"

namespace fs = std::filesystem;

namespace {

// Used where the user defaults hold no value.
constexpr std::int64_t DefaultFileCount = 200, DefaultDepth = 4;

// A real directory that is no package: symbolic links are not followed.
bool isOpenableDirectory(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(path, ec);
    if (ec || !fs::is_directory(st)) return false;
    auto type = fnd::typeForFile(path);
    // A directory whose type is not known counts as an ordinary folder; a package is drawn as a
    // single item and not entered.
    return !(type && fnd::typeConformsTo(*type, fnd::TypePackage));
}

// One name per line, compared exactly. A folder without the file gives an empty set, since the
// first getline fails.
std::set<std::string> hiddenNames(const std::string& folder) {
    std::set<std::string> names;
    std::ifstream in(fs::path(folder) / ".hidden", std::ios::binary);
    std::string line;
    // Bounded: a .hidden file is read up to a megabyte.
    std::size_t read = 0;
    while (read < (1u << 20) && std::getline(in, line)) {
        read += line.size() + 1;
        names.insert(line);
    }
    return names;
}

// The next level's paths, or nothing when they would pass the allowance.
std::optional<std::vector<std::string>> allFilesAtNextLevel(const std::vector<std::string>& level, std::int64_t& allowance) {
    // allowance is shared by all the folders of a level and carried on to the next. With 5 left
    // and two folders of 3 entries, the first takes 3, the second finds 3 > 2, and the whole level
    // is given up, so no level is ever shown in part.
    std::vector<std::string> next;
    for (const std::string& path : level) {
        if (!isOpenableDirectory(path)) continue;
        std::set<std::string> hidden = hiddenNames(path);
        std::vector<std::string> names;
        std::error_code ec;
        // Both the opening and each step report through ec instead of throwing, so an unreadable
        // folder merely ends its own listing.
        for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string name = it->path().filename().string();
            // Skips dot files, names listed in .hidden, and names ending in a carriage return, as
            // the Mac's custom folder icon file "Icon\r" does.
            if (name.empty() || name[0] == '.' || name.back() == '\r' || hidden.count(name)) continue;
            names.push_back(std::move(name));
            // Never more names than could be drawn: a huge folder ends the walk early.
            if (static_cast<std::int64_t>(names.size()) > allowance) return std::nullopt;
        }
        // Listed by name, so the tree reads the same each time.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (allowance <= 0) return std::nullopt;
            --allowance;
            // Entries are appended folder by folder, so the children of one parent stand together
            // and in the order of the parents; buildGraphicsForFile needs exactly this.
            next.push_back((fs::path(path) / name).string());
        }
    }
    return next;
}

fnd::Value integerValue(std::int64_t v) { return fnd::Value(static_cast<long long>(v)); }

}  // namespace

// Holds one image reference per kind of file for the life of the filter, so a second import with
// the same filter uses the pictures again.
struct ZDFolderFilter::IconCache {
    std::map<std::string, std::shared_ptr<ImageReference>> byKind;
};

ZDFolderFilter::ZDFolderFilter() : icons_(std::make_unique<IconCache>()) {}
// Defined here, below IconCache, because the unique_ptr needs the complete type to delete it.
ZDFolderFilter::~ZDFolderFilter() = default;

ZDFolderFilter::Hooks& ZDFolderFilter::hooks() {
    static Hooks h;
    return h;
}

std::int64_t ZDFolderFilter::maximumFileCount() {
    auto& prefs = ZFPreferenceWrapper::sharedPreferenceWrapper();
    // Null is tested first so that an unset key gives the default of 200 and is not taken for a
    // stored zero. A stored 0 becomes 1, and 50000 becomes 10000.
    std::int64_t v = prefs.objectForKey(MaximumFileCountKey).isNull() ? DefaultFileCount : prefs.integerForKey(MaximumFileCountKey);
    return std::clamp<std::int64_t>(v, 1, 10000);
}

// The depth counts the opened folder itself as the first level, so the minimum of 2 means the
// folder and its direct entries.
std::int64_t ZDFolderFilter::maximumFileDepth() {
    auto& prefs = ZFPreferenceWrapper::sharedPreferenceWrapper();
    std::int64_t v = prefs.objectForKey(MaximumFileDepthKey).isNull() ? DefaultDepth : prefs.integerForKey(MaximumFileDepthKey);
    // Bounded too: deeper than a thousand levels no tree is read.
    return std::clamp<std::int64_t>(v, 2, 1000);
}

// Returns the value as stored, which may differ from the one passed in. The range is that of
// maximumFileCount, so it reads back unchanged.
std::int64_t ZDFolderFilter::maxFileTextFieldAction(std::int64_t value) {
    value = std::clamp<std::int64_t>(value, 1, 10000);
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(MaximumFileCountKey, integerValue(value));
    return value;
}

std::int64_t ZDFolderFilter::maxDepthTextFieldAction(std::int64_t value) {
    // Anything below 3 becomes 2, the smallest depth maximumFileDepth gives: 1 is stored as 2, and
    // 5000 as 1000.
    if (value < 3) value = 2;
    value = std::min<std::int64_t>(value, 1000);
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(MaximumFileDepthKey, integerValue(value));
    return value;
}

fnd::Status ZDFolderFilter::setupForURL(const std::string& path, const fnd::Value& settings) {
    if (path.rfind("file:", 0) != 0 && path.find("://") != std::string::npos) {
        fnd::Error e(fnd::PlatformErrorDomain, fnd::FileReadUnsupportedSchemeError,
                     "Cannot import from a URL which is not a \"file:\" URL");
        e.failureReason = path;
        return e;
    }
    std::error_code ec;
    // The link itself is looked at, not its target, so a symbolic link leading nowhere still
    // counts as existing. It is then drawn as a single item.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError,
                          "The folder \u201c" + path + "\u201d does not exist.");
    return ZDImportFilter::setupForURL(path, settings);
}

// Complete settings from the base class are not enough: the panel must have been offered too, so
// that the limits can be seen before a large tree is read.
bool ZDFolderFilter::settingsAreComplete() { return ZDImportFilter::settingsAreComplete() && haveOfferedPanel(); }

// The limits stored in the user defaults, as the panel's fields show them.
bool ZDFolderFilter::takeSettingsWithoutPanel() { return true; }

// Without a hook there is no panel, and both calls report false.
bool ZDFolderFilter::loadNib() { return hooks().loadPanel && hooks().loadPanel(*this); }
bool ZDFolderFilter::runPanel() { return hooks().runPanel && hooks().runPanel(*this); }

std::shared_ptr<ZDPortfolio> ZDFolderFilter::documentPortfolio() const {
    return document() && hooks().portfolioOfDocument ? hooks().portfolioOfDocument(*document()) : nullptr;
}

// fileCount goes in as the most files allowed and comes out as the number kept. With 200 allowed,
// a folder of 10 entries that together hold 300 more gives two levels and a count of 11.
std::vector<std::vector<std::string>> ZDFolderFilter::fileArraysFromFile(const std::string& path, std::int64_t& fileCount,
                                                                        std::int64_t depth) {
    std::vector<std::vector<std::string>> levels{{path}};
    // The opened folder uses up one of the allowed files.
    std::int64_t allowance = fileCount - 1;
    while (static_cast<std::int64_t>(levels.size()) < depth) {
        auto next = allFilesAtNextLevel(levels.back(), allowance);
        // Stops at the first level that is too large or empty; the levels before it are complete,
        // so the drawn tree is cut at a level and never in the middle of one.
        if (!next || next->empty()) break;
        levels.push_back(std::move(*next));
    }
    std::int64_t kept = 0;
    for (const auto& l : levels) kept += static_cast<std::int64_t>(l.size());
    fileCount = kept;
    return levels;
}

fnd::Status ZDFolderFilter::readFromFileWithError() {
    if (!model()) {
        auto portfolio = documentPortfolio();
        if (!portfolio || portfolio->models().empty())
            return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError, "There is no canvas to draw the folder on.");
        setModel(portfolio->models()[0]);
    }
    importFolder(fileToBeOpened(), true);
    return {};
}

// Needs a model to be set, which readFromFileWithError sees to; another caller must do so first.
// Returns the number of files drawn. With layOut false the shapes keep the staggered places
// buildGraphicsForFile gave them.
std::size_t ZDFolderFilter::importFolder(const std::string& path, bool layOut) {
    std::int64_t fileCount = maximumFileCount();
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    auto levels = fileArraysFromFile(path, fileCount, maximumFileDepth());
    // One unit for each file, counted in buildGraphicForFile, and one for the rest. fileCount is
    // by now the number kept, not the limit.
    status.setTotalWork(static_cast<double>(fileCount + 1));
    std::vector<std::size_t> cursors(levels.size(), 0);
    buildGraphicsForFile(path, levels, cursors, 0);
    status.setMessage("");
    status.setWork(static_cast<double>(fileCount + 1));
    // The layout works on the canvas, so the graphics have to be there before it starts.
    addLinesAndOthersToModel();

    ZDModel& canvas = *model();
    if (auto portfolio = documentPortfolio()) portfolio->setPageBreaksVisible(false, nullptr);
    // The space between columns (ranks, left to right) is 12 grid steps, between rows 2.
    double g = canvas.gridInfo().gridSpacing > 0 ? canvas.gridInfo().gridSpacing : 18;
    LayoutSettings settings(canvas);
    settings.setLayoutEngine("dot", nullptr);
    settings.setLayoutType(1, nullptr);
    settings.setLayoutTarget(0, nullptr);
    settings.setHierarchicalOrientation(0, nullptr);
    // The dot engine takes separations in inches, hence the division by 72. With a grid of 18
    // points the ranks are 12 * 18 / 72 = 3 inches apart and the nodes 0.5.
    settings.setDotRankSep(12 * g / 72, nullptr);
    settings.setDotNodeSep(2 * g / 72, nullptr);
    if (layOut) {
        settings.setLayoutNow(true, nullptr);
        // Laid out before the import returns, so the canvas can then grow to
        // hold the tree where it ends up.
        LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
    }
    growCanvasToHoldImport(canvas, nullptr);
    return static_cast<std::size_t>(fileCount);
}

// Draws path and everything listed below it. cursors[depth] is the place of path in its level, and
// cursors[depth + 1] the first entry of the next level not yet drawn.
std::shared_ptr<ShapedGraphic> ZDFolderFilter::buildGraphicsForFile(const std::string& path,
                                                                    const std::vector<std::vector<std::string>>& levels,
                                                                    std::vector<std::size_t>& cursors, std::size_t depth) {
    auto shape = buildGraphicForFile(path);
    // A provisional place, 50 points right per level and 50 down per position: the third entry of
    // the first level below the root is moved by (50, 100).
    shape->moveBy(50.0 * depth, 50.0 * cursors[depth], nullptr);
    if (depth + 1 < levels.size()) {
        const auto& next = levels[depth + 1];
        // A reference into the vector, held across the recursion, so cursors must keep its size
        // while the tree is built.
        std::size_t& cursor = cursors[depth + 1];
        // Stops at the first entry with another parent and leaves the cursor there, where the next
        // folder of this level picks it up. No level is searched twice.
        while (cursor < next.size() && fs::path(next[cursor]).parent_path() == fs::path(path)) {
            auto entry = buildGraphicsForFile(next[cursor], levels, cursors, depth + 1);
            auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
            auto stroke = (line->lineStyle() ? line->lineStyle() : StrokeStyleElement::defaultStroke())
                              ->styleWithLineType(2)
                              ->styleWithHeadArrow(LineEnd::lineEndForType(1))
                              ->styleWithTailArrow(LineEnd::lineEndForType(3));
            line->setStrokeStyle(stroke, nullptr);
            line->setShadowStyleDraws(false, nullptr);
            // The folder is the first end and the entry the second, so in the layout the tree runs
            // from folder to contents.
            connectLine(*line, shape.get(), entry.get());
            addLine(line);
            // Advanced only after the recursion, which reads this cursor as the position of the
            // entry being drawn.
            ++cursor;
        }
    }
    return shape;
}

std::shared_ptr<ShapedGraphic> ZDFolderFilter::buildGraphicForFile(const std::string& path) {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    std::string name = fs::path(path).filename().string();
    // The root directory, or a path ending in a slash, has no last component; the whole path
    // serves as its name.
    if (name.empty()) name = path;
    status.setMessage(name);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 32, 32});
    // Keeps the shape quiet while its many properties are set. allowNotifications below must undo
    // it, so no return may come between the two.
    shape->disallowNotifications();
    bool folder = isOpenableDirectory(path);
    // One picture per kind of file, shared by its shapes and kept once in the document.
    std::string kind = folder ? std::string("folder") : fnd::typeForFile(path).valueOr("public.data");
    // A reference to the slot in the cache, which starts out null for a new kind; assigning to it
    // below fills the cache. If no icon can be made the slot stays null, and the next file of that
    // kind tries again.
    std::shared_ptr<ImageReference>& reference = icons_->byKind[kind];
    if (!reference) {
        // The first file met of a kind supplies the picture for all later ones of that kind.
        draw::Image::Ptr icon = hooks().iconForFile ? hooks().iconForFile(path) : nullptr;
        if (!icon) icon = genericIcon(folder);
        if (icon) {
            reference = ImageReference::referenceWithImage(icon);
            // The document may answer with a reference other than the one offered, so its answer
            // is what the cache keeps.
            if (auto portfolio = documentPortfolio()) reference = portfolio->addImageReference(reference);
        }
    }
    if (reference) {
        shape->setImageReference(reference, nullptr);
        shape->setImageSizing(1, nullptr);
    }
    shape->setStrokeStyleDraws(false, nullptr);
    shape->setFillStyleDraws(false, nullptr);
    shape->setShadowStyleDraws(false, nullptr);
    shape->setMagnets({{0.5, 0}, {-0.5, 0}}, nullptr);
    // The name below the icon, on one line: the text box (its centre as far down
    // as the model allows, the icon's bottom edge) holds the text from its top.
    shape->setTextUseDefaultTextScaleAndOffset(false, nullptr);
    shape->setTextScaleFactor(draw::Size{2, 0.5}, nullptr);
    shape->setTextOffsetProportionalToGraphicCenter({0, 1}, nullptr);
    shape->setTextPlacement(TextPositionStyle::PlacementTop, nullptr);
    shape->setVerticalPadding(0, nullptr);
    // The name lies outside the icon's outline and may be wider than it: it
    // overflows the shape rather than being cut to it.
    shape->setTextFlow(TextPositionStyle::FlowOverflow, nullptr);
    shape->setAutoWrap(false, nullptr);
    shape->setTextContents(name, nullptr);
    shape->setLink(Link::linkWithURLString(fnd::fileURLForPath(path)), nullptr);
    shape->allowNotifications();
    // Queued here, before buildGraphicsForFile goes on to the entries, so a folder comes ahead of
    // its contents.
    addOther(shape);
    status.incrementWork();
    return shape;
}

draw::Image::Ptr ZDFolderFilter::genericIcon(bool folder) {
    // Drawn at 64 pixels for a 32-point shape: a folder with its tab, or a page with a folded corner.
    constexpr int px = 64;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 2);
    if (folder) {
        cairo_move_to(cr, 4, 14);
        cairo_line_to(cr, 24, 14);
        cairo_line_to(cr, 29, 20);
        cairo_line_to(cr, 60, 20);
        cairo_line_to(cr, 60, 56);
        cairo_line_to(cr, 4, 56);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.42, 0.62, 0.86);
        // Filling with preserve keeps the outline for the stroke that follows, so the border is
        // drawn over the edge of the fill.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.2, 0.36, 0.58);
        cairo_stroke(cr);
    } else {
        cairo_move_to(cr, 12, 4);
        cairo_line_to(cr, 40, 4);
        cairo_line_to(cr, 52, 16);
        cairo_line_to(cr, 52, 60);
        cairo_line_to(cr, 12, 60);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
        cairo_stroke(cr);
        // The stroke above has cleared the path, so the folded corner starts a new one: down from
        // the top edge and across to the right one.
        cairo_move_to(cr, 40, 4);
        cairo_line_to(cr, 40, 16);
        cairo_line_to(cr, 52, 16);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // At 144 dots per inch the 64 pixels come to 64 * 72 / 144 = 32 points, the size of the shape.
    // The surface is released only once the image has been made.
    auto image = draw::Image::fromCairoSurface(surface, 144, 144);
    cairo_surface_destroy(surface);
    // On failure the caller gets null, and the shape is drawn with its name but no picture.
    return image ? *image : nullptr;
}
