/*
 * Turns an outline document into shapes joined by lines on a canvas. Loading reads the file,
 * decrypts and unzips it where needed and leaves an outline in memory. Building then walks the
 * rows depth first, copies a prototype for each shape and line, fills the shapes' texts from the
 * row's cells and carries column summaries from children to parents. The canvas and the style tree
 * must be set before building, and the canvas is grown only afterwards, from the shapes made. The
 * static entry point near the end runs these steps in that order with a fresh importer.
 */
#include "DPOutlinerImport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "ZDOutlinerXMLConverter.h"
#include "ZorvFoundation/ZFFileWrapper.h"
#include "ZorvFoundation/ZFTimeSpanFormatter.h"
#include "ZorvUnzip/ZUUnzip.h"
#include "draw/RTF.h"
#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace {

constexpr const char* BundleIdentifier = "com.zorvworks.ZorvDravel.TessaryImport";

bool conformsToAny(const std::string& type, std::initializer_list<const char*> parents) {
    for (const char* p : parents)
        if (fnd::typeConformsTo(type, p)) return true;
    return false;
}

// The message shows only the file's name; the full path travels in userInfo for whoever handles
// the error.
fnd::Error unreadableType(const std::string& path) {
    fnd::Error e(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                 "The file \u201c" + std::filesystem::path(path).filename().string() +
                     "\u201d is not an outline this import reads.");
    e.userInfo["NSURLErrorKey"] = fnd::Value(path);
    return e;
}

// A missing rank counts as 0 and equal ranks keep their document order, which is why the sort is
// stable. Ranks 5, none and -1 come out as none, 5, -1.
void sortByRank(std::vector<const TYItem*>& items) {
    std::stable_sort(items.begin(), items.end(), [](const TYItem* a, const TYItem* b) {
        auto ra = a->rank.value_or(0), rb = b->rank.value_or(0);
        // Unsigned, as ranks are read: a negative rank sorts last.
        return static_cast<unsigned long long>(ra) < static_cast<unsigned long long>(rb);
    });
}

// The pointers lead into item.children, so the result is good only while the item lives and its
// children are not changed.
std::vector<const TYItem*> sortedChildren(const TYItem& item) {
    std::vector<const TYItem*> out;
    out.reserve(item.children.size());
    for (const TYItem& c : item.children) out.push_back(&c);
    sortByRank(out);
    return out;
}

// An empty text is no value, but a text that is no number is 0: "" gives nothing, "12 kg" gives 12
// and "n/a" gives 0. Callers depend on the difference, as only a missing value lets the children's
// summary stand in for the cell.
std::optional<double> floatValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(v)) return 0.0;
    return v;
}

}  // namespace

DPOutlinerImport::DPOutlinerImport() = default;
DPOutlinerImport::~DPOutlinerImport() = default;

std::string DPOutlinerImport::localizedString(const std::string& key) {
    // "<notes>" and "<Notes>" read alike (the shipped table says so too), so
    // the panel's notes row feeds the shapes' notes.
    std::string fallback = key == "<notes>" ? "<Notes>" : key;
    // Without the bundle the texts still work, since each key is itself the English text, "%@"
    // included.
    if (auto bundle = fnd::Bundle::bundleWithIdentifier(BundleIdentifier))
        return bundle->localizedString(key, fallback, "TessaryImport");
    return fallback;
}

// Only the first "%@" is filled in, and a translation that has none is used as it is.
std::string DPOutlinerImport::localizedVagueErrorDescriptionWithFilename(const std::string& filename) {
    std::string format = localizedString("Importing Tessary file %@ unexpectedly failed.");
    auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, filename);
    return format;
}

std::optional<std::string> DPOutlinerImport::defaultOutlinerImportTemplateURL() {
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle) return std::nullopt;
    // The order matters: the first template found wins. When neither exists the import goes on
    // with the plain shapes of prototypeCopy.
    for (const auto& [name, folder] : {std::pair<const char*, const char*>{"Outliner Import Template", ""},
                                       {"Diagram", "Templates/Diagrams"}}) {
        std::string path = bundle->pathForResource(name, "dvtemplate", folder);
        if (!path.empty()) return path;
    }
    return std::nullopt;
}

namespace {
// The document's file name (a package's folder name without its trailing slash).
std::string documentFileName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // A path that ends in a slash has an empty filename(), so the slashes must be gone by here:
    // "/tmp/Plan/" gives "Plan".
    return std::filesystem::path(path).filename().string();
}
}  // namespace

std::string DPOutlinerImport::localizedPasswordProtectedDocumentExplanation(const std::string& filename) {
    std::string format =
        localizedString("\u201c%@\u201d is protected by a password, and password-protected outline documents cannot be opened.");
    auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, filename);
    return format;
}

std::string DPOutlinerImport::localizedEncryptedPasswordRequest(const std::string& filename) {
    std::string format = localizedString("The document \"%@\" requires a password to open.");
    auto at = format.find("%@");
    if (at != std::string::npos) format.replace(at, 2, filename);
    return format;
}

namespace {
// One prompter serves all importers of the process. As a local static it exists from its first
// use, whatever the order in which other statics are set up.
DPOutlinerImport::PasswordPrompter& passwordPrompter() {
    static DPOutlinerImport::PasswordPrompter p;
    return p;
}
}  // namespace

void DPOutlinerImport::setPasswordPrompter(PasswordPrompter prompter) { passwordPrompter() = std::move(prompter); }

// Returns the password typed, or nothing together with the user-cancelled error. The title and
// icon come from fileURL_, which loadOutline sets only while it runs.
std::optional<std::string> DPOutlinerImport::promptForPassword(int, const std::optional<std::string>& hint,
                                                               fnd::Error* error) {
    // Every attempt looks the same: the count is not shown.
    std::string file = fileURL_;
    while (file.size() > 1 && file.back() == '/') file.pop_back();
    const std::string title = localizedEncryptedPasswordRequest(std::filesystem::path(file).filename().string());
    const std::string iconFile = file;
    std::optional<std::string> password;
    auto ask = [&] {
        if (const PasswordPrompter& prompt = passwordPrompter()) password = prompt(title, iconFile, hint);
    };
    // The prompt has to run on the main thread. There it is called directly, because posting it
    // and then waiting would block the very thread that is to answer.
    if (fnd::RunLoop::isMainThread()) {
        ask();
    } else {
        std::promise<void> answered;
        fnd::RunLoop::main().postToMain([&] {
            ask();
            answered.set_value();
        });
        // The posted block holds references to this function's locals, so the function must not
        // return before the block has run.
        answered.get_future().wait();
    }
    // No password means that the prompt was cancelled or that no prompter was set; both count as a
    // cancel.
    if (!password && error) *error = fnd::Error(fnd::PlatformErrorDomain, fnd::UserCancelledError);
    return password;
}

// The type, not the content, picks the road: the package road reads, decrypts, unzips and
// converts, while the plain road hands the path straight to the converter. Success means only that
// no step failed, so callers test outlineDictionary() before they build.
fnd::Status DPOutlinerImport::loadOutline(const std::string& path, const std::string& type) {
    using namespace fnd;
    bool packageRoad = type == "TYOutlineDocumentType" ||
                       conformsToAny(type, {TypeTessaryTy3, TypeTessaryTyline, TypeTessaryTyxline,
                                            TypeTessaryXMLTyline, TypeTessaryXMLTylinePackage});
    // The package types are tested first, so a type that matches both lists takes the package
    // road.
    bool plainRoad = !packageRoad && (type == "Tessary v3" || conformsToAny(type, {TypeTessaryTy3Package}));
    if (!packageRoad && !plainRoad) return unreadableType(path);
    if (plainRoad) {
        if (path.rfind("file:", 0) == 0 || path.find("://") != std::string::npos) return unreadableType(path);
        outline_ = ZDOutlinerXMLConverter::convertFile(path);
        return {};
    }
    fileURL_ = path;
    // Empties fileURL_ on every way out, errors included, so that no later prompt names this file.
    struct Clear {
        std::string& s;
        ~Clear() { s.clear(); }
    } clear{fileURL_};
    auto wrapper = ZFFileWrapper::readFromPath(path);
    if (!wrapper) return wrapper.error();
    // Without a key source from the caller the importer serves as its own.
    auto decrypted = ZFDocumentEncryptionSettings::decryptFileWrapper(*wrapper, keySource_ ? keySource_ : this);
    if (!decrypted) {
        Error e = decrypted.error();
        // A document that stays locked is reported as an unreadable file with an explanation that
        // names it. Other errors, such as a cancelled prompt, pass through unchanged.
        if (e.is(ZFErrorDomain, ZFDocumentEncryptedError)) {
            e = Error(PlatformErrorDomain, FileReadCorruptFileError, localizedEncryptedDocumentErrorReason());
            e.recoverySuggestion = localizedEncryptedDocumentErrorDescription() + " " +
                                   localizedPasswordProtectedDocumentExplanation(documentFileName(path));
        }
        return e;
    }
    ZFFileWrapper readable = std::move(*decrypted);
    // A single file may be an archive or the outline itself. "Not an archive" therefore is no
    // failure and the file is used as read, while other unzip errors end the load. Folders skip
    // this step.
    if (readable.isRegularFile()) {
        auto unzipped = ZUUnzip::unzippedFileWrapper(readable);
        if (unzipped) readable = std::move(*unzipped);
        else if (!unzipped.error().is(ZorvUnzipErrorDomain, ZorvUnzipNotAnArchiveError)) return unzipped.error();
    }
    ZDOutlinerXMLConverter converter;
    outline_ = converter.loadXMLFromFileWrapper(readable);
    return {};
}

// ---- building ----------------------------------------------------------------------------------

std::shared_ptr<Graphic> DPOutlinerImport::prototypeCopy(const std::vector<std::size_t>& indexes, bool line) {
    // The indexes are the row's place in the sorted outline: {1, 0} is the first child of the
    // second top row. For a line they are the place of the child it leads to. The result is never
    // null, since plain graphics made below stand in for a missing prototype.
    Graphic* prototype = nullptr;
    if (styleTree_)
        prototype = line ? static_cast<Graphic*>(styleTree_->lineStylePrototypeForChildMatchingLookupPath(indexes))
                         : styleTree_->graphicStylePrototypeMatchingLookupPath(indexes);
    if (prototype)
        if (auto copy = prototype->copy()) {
            // A copy of the wrong kind is dropped in favour of the plain graphic. The search
            // through the canvas's graphics is needed because the lookup gives a raw pointer and
            // setPrototype takes the shared one.
            if (line == copy->isLineGraphic()) {
                // The new graphic remembers its place's prototype, as outline styling does.
                for (const auto& g : prototype->model() ? prototype->model()->graphics() : std::vector<std::shared_ptr<Graphic>>{})
                    if (g.get() == prototype) OutlineStyler::setPrototype(*copy, g);
                return copy;
            }
        }
    if (line) return std::make_shared<LineGraphic>();
    auto shape = std::make_shared<ShapedGraphic>();
    shape->setBounds({0, 0, 120, 36}, nullptr);
    // This flow makes addShapeForItem fit the shape to its text once that is filled in, so the 120
    // by 36 frame is only a start.
    shape->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    return shape;
}

// The root item gets no shape; its children are the top rows. The graphics gather in lines_ and
// others_ and go to the first layer in one call at the end. Neither list is emptied here, so use a
// new importer for each outline.
void DPOutlinerImport::loadOutlineDictionary(const TYOutline& outline) {
    version_ = outline.version < 0 ? 0 : outline.version;
    // Borrowed from the caller's outline for the length of this call and reset below, so that no
    // pointer outlives it.
    columns_ = &outline.columns;
    // -1 means no note column, and then no row text is gathered. Versions below 5 do not use
    // columns. The search runs from the end, so the last of several equal identifiers wins.
    noteColumnIndex_ = -1;
    if (version_ >= 5 && outline.noteColumn)
        for (std::size_t i = outline.columns.size(); i-- > 0;)
            if (outline.columns[i].identifier == outline.noteColumn) {
                noteColumnIndex_ = static_cast<long>(i);
                break;
            }
    if (outline.rootItem) {
        // One path is shared by the whole walk: addShapeForItem pushes and pops its children's
        // places and leaves the path as it found it.
        std::vector<std::size_t> indexes{0};
        std::size_t i = 0;
        for (const TYItem* top : sortedChildren(*outline.rootItem)) {
            indexes[0] = i++;
            addShapeForItem(*top, indexes, nullptr);
        }
    }
    columns_ = nullptr;
    // Without a canvas the graphics stay in the two lists and are added nowhere.
    if (!model_) return;
    if (model_->layers().empty()) model_->addLayerAtCombinedIndex(0, nullptr);
    ZDLayer* layer = model_->layers().front().get();
    // Lines in front of the shapes, each list as made (newest first, front first).
    std::vector<std::shared_ptr<Graphic>> all = lines_;
    // Only this call gets the undo manager; the building steps before it pass null, as their
    // graphics are not on the canvas yet.
    all.insert(all.end(), others_.begin(), others_.end());
    layer->addGraphics(all, model_->undoManager());
}

// Makes the row's shape, then the children's shapes and lines, and fills the row's texts last,
// because a parent's text may show a summary of its children. The row's own contribution goes into
// summaryValues, which is null for top rows.
std::shared_ptr<Graphic> DPOutlinerImport::addShapeForItem(const TYItem& item, std::vector<std::size_t>& indexes,
                                                           TYSummaries* summaryValues) {
    std::shared_ptr<Graphic> shape = prototypeCopy(indexes, false);
    shape->disallowNotifications();
    // Parents are made before their children and each new shape goes to the front, so children lie
    // in front of their parent.
    others_.insert(others_.begin(), shape);

    TYSummaries childSummaries;
    std::size_t k = 0;
    for (const TYItem* child : sortedChildren(item)) {
        // The child's place must stay on the path until its line is made too, since the line's
        // prototype is looked up by it.
        indexes.push_back(k++);
        auto childShape = addShapeForItem(*child, indexes, &childSummaries);
        auto line = prototypeCopy(indexes, true);
        indexes.pop_back();
        if (auto* l = dynamic_cast<LineGraphic*>(line.get())) {
            // Two points to start from, centre to centre; the layout routes the line.
            l->setPoints({shape->geometricBounds().center(), childShape->geometricBounds().center()}, nullptr);
            l->setTail(shape.get(), nullptr);
            l->setHead(childShape.get(), nullptr);
        }
        lines_.insert(lines_.begin(), line);
    }

    std::vector<TextArea*> texts;
    shape->addEditableText(texts);
    static const std::vector<draw::AttributedString> noValues;
    const auto& cols = item.cols ? *item.cols : noValues;
    // The version decides where the text is: 0 has a plain name, 1 to 4 a name in RTF (left empty
    // when it cannot be read), 5 and later the column values. The older two fill only the first
    // text.
    if (version_ == 0) {
        if (!texts.empty() && item.name) texts[0]->setTextContents(*item.name, nullptr);
    } else if (version_ < 5) {
        if (!texts.empty() && item.name) {
            auto rtf = draw::readRTF(*item.name);
            texts[0]->setTextContents(rtf ? rtf->string() : std::string(), nullptr);
        }
    } else {
        // Joins the row's non-empty values, one per line: "A", "" and "B" give "A" and "B" on two
        // lines.
        draw::AttributedString rowText;
        if (noteColumnIndex_ != -1)
            for (const auto& value : cols) {
                if (value.empty()) continue;
                if (!rowText.empty()) rowText.append(draw::AttributedString("\n"));
                rowText.append(value);
            }
        if (auto notes = mapping_.find(localizedNotesString()); notes != mapping_.end()) {
            // Both summaries are null, so a column that feeds the notes as well as a text is not
            // counted twice. The notes show the row's own cell, not its children's total.
            std::string text = readColumnText(cols, notes->second, nullptr, nullptr);
            if (!text.empty()) shape->setNotesString(text, nullptr);
        }
        for (TextArea* text : texts) {
            // Without a mapping each text takes the whole row with its formatting; the mapped
            // texts below take bare strings.
            if (mapping_.empty()) {
                text->setContents(rowText, nullptr);
                continue;
            }
            // The mapping's key is the text still standing from the template, so it must be looked
            // up before the text is replaced. An unmapped or "as is" text stays as the template
            // has it.
            auto it = mapping_.find(text->string());
            if (it == mapping_.end() || it->second.empty() || it->second == localizedAsIsString()) continue;
            if (it->second == notesColumnIdentifier) {
                text->setTextContents(rowText.string(), nullptr);
                continue;
            }
            auto child = childSummaries.find(it->second);
            std::string value = readColumnText(cols, it->second, child == childSummaries.end() ? nullptr : &child->second,
                                               summaryValues);
            // A column that is unknown or has nothing to show falls back to the row's text.
            text->setTextContents(value.empty() ? rowText.string() : value, nullptr);
        }
    }
    // Comes after the texts, as the size depends on them.
    if (auto* solid = dynamic_cast<SolidGraphic*>(shape.get()); solid && solid->textFlow() == TextPositionStyle::FlowResizeToFit)
        solid->sizeToFitText(nullptr);
    shape->allowNotifications();
    return shape;
}

// Returns the cell's text and adds its value to the parent's running summary. A sum column over
// children 3 and 4 gathers 7; a parent with an empty cell shows 7 and passes 7 on to its own
// parent.
std::string DPOutlinerImport::readColumnText(const std::vector<draw::AttributedString>& cols,
                                             const std::string& columnIdentifier, const TYSummary* childSummary,
                                             TYSummaries* runningSummary) {
    if (!columns_) return {};
    const auto& columns = *columns_;
    // A row may have fewer cells than there are columns, so the search ends at the shorter of the
    // two.
    std::size_t n = std::min(cols.size(), columns.size());
    std::size_t i = 0;
    while (i < n && columns[i].identifier != columnIdentifier) ++i;
    if (i == n) return {};
    const TYColumn& column = columns[i];
    const std::string kind = column.summary.value_or("");
    std::optional<double> summaryValue;
    // An average travels as total and count and is divided only for display; the other kinds are
    // stored with count 0.
    if (childSummary) summaryValue = childSummary->isPair() ? childSummary->value / childSummary->count : childSummary->value;
    std::string text = readColumnTextFromValue(cols[i], column, summaryValue);
    // Columns without a summary kind, or with a hidden one, pass nothing up. Kinds not named below
    // keep the first value that arrives.
    if (runningSummary && !kind.empty() && kind != "hidden") {
        auto stored = runningSummary->find(columnIdentifier);
        bool has = stored != runningSummary->end();
        if (kind == "average") {
            // Totals and counts are added, not averages, so each contributing row weighs the same:
            // a branch holding {6, 2} and a single 9 make {15, 3}, that is 5, where averaging 3
            // and 9 would give 6.
            if (childSummary && childSummary->isPair()) {
                TYSummary s = has ? stored->second : TYSummary{};
                (*runningSummary)[columnIdentifier] = {s.value + childSummary->value, s.count + childSummary->count};
            } else if (has && summaryValue) {
                stored->second = {stored->second.value + *summaryValue, stored->second.count + 1};
            } else if (!has && summaryValue) {
                (*runningSummary)[columnIdentifier] = {*summaryValue, 1};
            }
        } else if (kind == "sum") {
            if (has) stored->second.value += summaryValue.value_or(0);
            else if (summaryValue) (*runningSummary)[columnIdentifier] = {*summaryValue, 0};
        } else if (kind == "minimum" || kind == "maximum") {
            bool min = kind == "minimum";
            if (has) {
                if (summaryValue && (min ? stored->second.value > *summaryValue : stored->second.value < *summaryValue))
                    stored->second.value = *summaryValue;
            } else if (summaryValue) {
                (*runningSummary)[columnIdentifier] = {*summaryValue, 0};
            }
        } else if (!has && summaryValue) {
            (*runningSummary)[columnIdentifier] = {*summaryValue, 0};
        }
    }
    return text;
}

// summaryValue goes in as the children's summary and comes out as the value shown. The cell's own
// number replaces it; an empty cell leaves it, and with neither the text is empty.
std::string DPOutlinerImport::readColumnTextFromValue(const draw::AttributedString& value, const TYColumn& column,
                                                      std::optional<double>& summaryValue) {
    const std::string type = column.type.value_or("");
    std::string text = value.string();
    if (type == "number") {
        const fnd::Value& format = column.formatter["Format"];
        // Without a format the text is shown as typed and its number does not enter the summary.
        if (!format.isString()) return text;
        if (auto v = floatValue(text)) summaryValue = v;
        return summaryValue ? formatNumber(format.stringValue(), *summaryValue) : std::string();
    }
    if (type == "duration") {
        ZFTimeSpanFormatter f;
        const fnd::Value& d = column.formatter;
        if (d["Class"].stringValue() == "ZFTimeSpanFormatter") {
            // Missing, zero or negative hours leave the formatter's own setting in place.
            if (auto h = floatValue(d["hoursPerDay"].stringValue()); h && *h > 0) f.setHoursPerDay(static_cast<float>(*h));
            if (auto h = floatValue(d["hoursPerMonth"].stringValue()); h && *h > 0) f.setHoursPerMonth(static_cast<float>(*h));
            if (auto h = floatValue(d["hoursPerWeek"].stringValue()); h && *h > 0) f.setHoursPerWeek(static_cast<float>(*h));
            if (d["verbose"].isString()) f.setUseVerboseFormat(d["verbose"].stringValue() == "YES");
        }
        if (auto v = floatValue(text)) summaryValue = v;
        return summaryValue ? f.stringForSeconds(*summaryValue) : std::string();
    }
    if (type == "date") fnd::recordBacktrace("NOTREACHED: date columns are read as text");
    return text;
}

// Formats with a pattern such as "$#,##0.00": the prefix is "$", the least whole digits 1 and the
// decimals 2, so 1234.5 becomes "$1,234.50" and -1234.5 becomes "-$1,234.50".
std::string DPOutlinerImport::formatNumber(const std::string& format, double value) {
    if (!std::isfinite(value)) return {};
    // The pattern: literal prefix, digits ("#", "0", ",", "."), literal suffix.
    std::size_t first = format.find_first_of("#0");
    if (first == std::string::npos) return format;
    std::size_t last = format.find_last_of("#0");
    std::string prefix = format.substr(0, first), suffix = format.substr(last + 1);
    std::string pattern = format.substr(first, last - first + 1);
    // A point or comma just before the first digit place belongs to the pattern, not to the
    // prefix. With ".00" the point moves over and 0.5 gives ".50".
    while (!prefix.empty() && (prefix.back() == ',' || prefix.back() == '.')) {
        pattern.insert(pattern.begin(), prefix.back());
        prefix.pop_back();
    }
    // A percent sign anywhere scales the value, and this must come before rounding: 0.256 with
    // "0.0%" gives "25.6%".
    if (format.find('%') != std::string::npos) value *= 100;
    std::size_t dot = pattern.find('.');
    std::string intPart = pattern.substr(0, dot), fracPart = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    bool grouping = intPart.find(',') != std::string::npos;
    // "0" is a digit that must appear, "#" one that may; the zeros set the least digits and both
    // together the most decimals.
    int minInt = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
    int minFrac = static_cast<int>(std::count(fracPart.begin(), fracPart.end(), '0'));
    int maxFrac = std::min(15, static_cast<int>(std::count_if(fracPart.begin(), fracPart.end(),
                                                              [](char c) { return c == '0' || c == '#'; })));
    bool negative = value < 0;
    char buf[400];
    // Keeps the number within buf: at most 300 digits, a point and 15 decimals. It follows the
    // percent step, which can push a value over the limit.
    if (std::fabs(value) >= 1e300) return {};
    std::snprintf(buf, sizeof buf, "%.*f", maxFrac, std::fabs(value));
    std::string digits = buf;
    std::string whole = digits.substr(0, digits.find('.'));
    std::string frac = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    while (static_cast<int>(frac.size()) > minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
    if (whole == "0" && minInt == 0) whole.clear();
    while (static_cast<int>(whole.size()) < minInt) whole.insert(whole.begin(), '0');
    // Groups are of three wherever the pattern has its comma. Working from the right keeps the
    // remaining positions valid: 1234567 becomes 1234,567 and then 1,234,567.
    if (grouping)
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
    std::string out = whole;
    if (!frac.empty()) out += "." + frac;
    // With "#" alone a zero has lost all its digits by now and would otherwise show nothing.
    if (out.empty()) out = "0";
    // A value rounded to zero takes no minus sign: -0.001 with "0.00" gives "0.00".
    bool allZero = out.find_first_not_of("0.,") == std::string::npos;
    return (negative && !allZero ? "-" : "") + prefix + out + suffix;
}

// Gives the canvas at least ten times the area of the shapes' frames; lines do not count. For 100
// shapes of 120 by 36 that is 4,320,000. With pages of 600 by 700 the side is about 2078, so 4
// pages across, and the remaining height of 1800 rounds to 3 pages down.
void DPOutlinerImport::growCanvasForNewGraphics() {
    if (!model_ || model_->layoutInfo().layoutType != 0) return;
    double area = 0;
    for (const auto& g : others_) {
        draw::Rect f = g->frame();
        area += f.size.width * f.size.height;
    }
    area *= 10;
    draw::Size page = model_->pageSize();
    // Written as negated comparisons so that a NaN page size also ends here, before the divisions
    // below.
    if (!(page.width > 0) || !(page.height > 0)) return;
    double canvas = model_->horizontalPages() * page.width * (model_->verticalPages() * page.height);
    if (!(area > canvas) || !std::isfinite(area)) return;
    double side = std::sqrt(area);
    int across = std::max(model_->horizontalPages(), static_cast<int>(std::ceil(side / page.width)));
    across = std::min(across, 1000);
    if (model_->canvasSizeIsMeasuredInPages()) {
        // Pages down: the height the area needs at that width, in whole pages, at least one.
        double height = area / (page.width * across);
        int down = static_cast<int>(std::lround(std::min(height / page.height, 1000.0)));
        model_->setHorizontalPages(across, std::max(down, 1), nullptr);
    } else {
        draw::Rect r = model_->finiteCanvasRect();
        double ratio = r.size.height > 0 && r.size.width > 0 ? r.size.width / r.size.height : 1;
        model_->setCanvasSize({side * ratio, side / ratio}, nullptr);
    }
}

// Reads a document into a new portfolio with the default template. No mapping is set, so in
// outlines of version 5 and later each text takes its row's text. A file that loads but yields no
// outline gives a portfolio with an empty canvas, not an error.
fnd::Result<std::shared_ptr<ZDPortfolio>> DPOutlinerImport::portfolioFromOutlinerDocument(const std::string& path,
                                                                                           ZFCMSKeySource* keySource) {
    DPOutlinerImport importer;
    importer.setEncryptedKeySource(keySource);
    auto portfolio = ZDPortfolio::newPortfolio();
    if (portfolio->models().empty()) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError);
    importer.setModel(portfolio->models()[0]);
    // Each way out from here on, the early error and the exception included, must allow
    // notifications again.
    portfolio->disallowNotifications();
    try {
        if (auto url = defaultOutlinerImportTemplateURL())
            if (auto tree = ZDStyleTree::withTemplateURL(*url)) importer.setPrototypeStyleTree(tree);
        if (auto loaded = importer.loadOutline(path, fnd::TypeTessaryTy3); !loaded) {
            portfolio->allowNotifications();
            return loaded.error();
        }
        if (importer.outlineDictionary()) importer.loadOutlineDictionary(*importer.outlineDictionary());
        // Must follow the building, as it measures the shapes that were made.
        importer.growCanvasForNewGraphics();
    } catch (const std::exception& e) {
        portfolio->allowNotifications();
        fnd::Error error("ZorvDravel", 1,
                         localizedVagueErrorDescriptionWithFilename(std::filesystem::path(path).filename().string()));
        // The user sees the general message; the exception's own words are kept here for
        // diagnosis.
        error.userInfo["ExceptionReason"] = fnd::Value(std::string(e.what()));
        return error;
    }
    portfolio->allowNotifications();
    return portfolio;
}
