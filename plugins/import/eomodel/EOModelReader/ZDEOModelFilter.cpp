/*
 * Turns a model directory into an entity-relationship diagram in two passes over the index,
 * followed by a layout. The first pass makes a graphic for an entity and files it by name in
 * shapeDictionary_; the second looks up both ends of a relationship there, so it can run only
 * after the first has finished. New lines and labels are also kept in lines_ and labels_, where
 * later relationships look for a line to share and layOutAndFinishLines finds what it has to
 * finish. An unreadable entity does not end the run: the rest is drawn and the first error is
 * returned at the end.
 */
#include "ZDEOModelFilter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFitting.h"
#include "DravelShapes/ZDImportStatus.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "plugins/import/ImportSupport/ZDImportDiagram.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ErrorDomain = "DravelErrorDomain";

// A property list file, plain or gzip-compressed, read within the size limit.
fnd::Result<fnd::Value> readDictionary(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // A failed file_size gives a huge number, so ec is tested before size is used. Anything but a
    // regular file, such as a directory with this name, is also reported as not found.
    if (ec || !fs::is_regular_file(path, ec))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError,
                          "The file \u201c" + path.filename().string() + "\u201d could not be found.");
    // Checked before the buffer is allocated. For a compressed file this bounds the bytes on disk;
    // the unpacked size has its own limit below.
    if (size > ZDEOModelFilter::MaximumFileSize)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError,
                          "The file \u201c" + path.filename().string() + "\u201d is too large.");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // The file may have shrunk since its size was taken, or may not have opened; cutting to the
    // count actually read keeps padding zeros away from the parser.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (hasGzipMagic(bytes)) {
        // Unpacked data may be four times the file limit, 64 MB, so a small compressed file cannot
        // grow without bound.
        auto plain = gzipDecompress(bytes, 4 * ZDEOModelFilter::MaximumFileSize);
        if (!plain) return plain.error();
        bytes = std::move(*plain);
    }
    auto plist = fnd::readPropertyList(bytes);
    if (!plist) return plist.error();
    // Callers look up keys in the result straight away, so a list or a string at the top level is
    // turned down here.
    if (!plist->isDictionary())
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                          "The file \u201c" + path.filename().string() + "\u201d holds no dictionary.");
    return plist;
}

// Only the string "Y" counts; a missing key, "N", "y" or a value of another type is a no.
bool isYes(const fnd::Value& v) { return v.isString() && v.stringValue() == "Y"; }

// Fits the shape to its text once: the flow is set to resizing just for the measuring and left at
// clipping, which is how the table rows are expected to end up.
void sizeToText(ShapedGraphic& shape) {
    shape.setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    shape.sizeToFitText(nullptr);
    shape.setTextFlow(TextPositionStyle::FlowClip, nullptr);
}

// Two connection points, half a unit to either side of the middle, shared by headers and rows so
// that lines meet them at the sides. The list is built on first use.
const std::vector<draw::Point>& magnets() {
    static const std::vector<draw::Point> m{{0.5, 0}, {-0.5, 0}};
    return m;
}

}  // namespace

ZDEOModelFilter::ZDEOModelFilter() = default;
ZDEOModelFilter::~ZDEOModelFilter() = default;

ZDEOModelFilter::Hooks& ZDEOModelFilter::hooks() {
    static Hooks h;
    return h;
}

// Null when the filter has no document or the plug-in has not set the hook; readFromFileWithError
// then reports that there is no canvas, unless a model was set beforehand.
std::shared_ptr<ZDPortfolio> ZDEOModelFilter::documentPortfolio() const {
    return document() && hooks().portfolioOfDocument ? hooks().portfolioOfDocument(*document()) : nullptr;
}

// The pointer is borrowed from shapeDictionary_. find is used rather than operator[], so asking
// for an unknown name adds no empty entry.
Graphic* ZDEOModelFilter::graphicForEntity(const std::string& name) const {
    auto it = shapeDictionary_.find(name);
    return it == shapeDictionary_.end() ? nullptr : it->second.get();
}

// Runs load, layout and progress reporting in that order. A model set beforehand is used as it is;
// otherwise the first canvas of the portfolio is taken.
fnd::Status ZDEOModelFilter::readFromFileWithError() {
    if (!model()) {
        auto portfolio = documentPortfolio();
        if (!portfolio || portfolio->models().empty())
            return fnd::Error(ErrorDomain, 1, "There is no canvas to draw the model on.");
        setModel(portfolio->models()[0]);
    }
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    status.beginOpeningFilename(fileToBeOpened());
    fnd::Status result;
    // Exceptions are turned into a status here, so that the layout still runs on whatever was
    // drawn and the progress display is still closed by done().
    try {
        result = loadIndexFile(fileToBeOpened());
    } catch (const std::exception& e) {
        fnd::Error error(ErrorDomain, 4, "Could not parse EOModel");
        error.failureReason = e.what();
        result = error;
    }
    try {
        layOutAndFinishLines(true);
    } catch (const std::exception& e) {
        // A loading error is the earlier cause and is kept; a layout exception is reported only if
        // loading went well.
        if (result) result = errorFromException(e);
    }
    status.incrementWork();
    status.done();
    // Fills the suggestion only when it is empty. A parse exception thus shows its own text, while
    // an error without a reason repeats its description.
    if (!result && result.error().recoverySuggestion.empty()) {
        // The reason is shown with the message as it stands.
        fnd::Error e = result.error();
        e.recoverySuggestion = e.failureReason.empty() ? e.localizedDescription : e.failureReason;
        return e;
    }
    return result;
}

fnd::Status ZDEOModelFilter::loadIndexFile(const std::string& directory) {
    ZDImportStatus& status = ZDImportStatus::sharedStatus();
    auto index = readDictionary(fs::path(directory) / "index.eomodeld");
    if (!index) {
        fnd::logf("ZDEOModelFilter: %s: %s", directory.c_str(),
                  index.error().localizedDescription.empty() ? "unknown error" : index.error().localizedDescription.c_str());
        // Without the index no entity is known, so this failure ends the import, unlike that of a
        // single entity file.
        return index.error();
    }
    const auto& entities = (*index)["entities"].arrayValue();
    if (entities.size() > MaximumEntityCount)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError, "The model has too many entities to draw.");
    // One unit per entity in each pass, and one for the layout, which readFromFileWithError
    // counts. Three entities make 2 * 3 + 1 = 7 units.
    status.setTotalWork(2.0 * static_cast<double>(entities.size()) + 1);
    std::vector<fnd::Error> errors;
    for (const auto& entity : entities) {
        const std::string& name = entity["name"].stringValue();
        status.setMessage(name.empty() ? "(unnamed entity)" : name);
        if (fnd::Status s = createShapeForEntity(entity, directory); !s) errors.push_back(s.error());
        status.incrementWork();
    }
    // An unnamed entity has no file to read relationships from, but its unit of work is still
    // counted, so the total comes out right.
    for (const auto& entity : entities) {
        const std::string& name = entity["name"].stringValue();
        if (!name.empty()) {
            status.setMessage(name);
            if (fnd::Status s = createRelationshipsForEntity(name, directory); !s) errors.push_back(s.error());
        }
        status.incrementWork();
    }
    // Places what addOther and addLine collected. Labels were handed to neither, which is why they
    // are added separately afterwards.
    addLinesAndOthersToModel();
    // Labels go on the canvas with their lines, in front of them.
    if (model())
        for (const auto& [label, line] : labels_)
            if (!label->layer()) model()->addGraphic(label, nullptr);
    // Errors stand in the order they occurred, so a failure of the first pass comes before those
    // of the second.
    if (!errors.empty()) return errors.front();
    return {};
}

// The order matters: the layout moves the entities, the lines then get their final shape, and only
// then can their lengths be measured to place the labels. With layOut false the lines and labels
// are still finished.
void ZDEOModelFilter::layOutAndFinishLines(bool layOut) {
    ZDImportStatus::sharedStatus().setMessage("");
    if (!model()) return;
    ZDModel& canvas = *model();
    LayoutSettings settings(canvas);
    // 72 points between objects, in columns and in rows.
    zdimport::setDotLayoutSettings(settings, 1.0, 1.0, documentPortfolio().get());
    if (layOut) {
        settings.setLayoutNow(true, nullptr);
        LayoutManager::layoutManagerForModel(canvas)->layoutBeforeShowing();
    }
    for (const auto& line : lines_) {
        line->removeExtraPoints(nullptr);
        line->setLineType(2, nullptr);
    }
    // Each label 14 points from the nearer end of its line.
    for (const auto& [label, line] : labels_) {
        auto c = label->labelConnection();
        if (!c) continue;
        double length = line->bezierPath().length();
        // 28 is twice 14: on a shorter line the labels of the two ends would meet or change
        // places, so they stay where they were attached.
        if (!(length > 28)) continue;
        c->setPosition(c->position() < 0.5 ? 14 / length : 1 - 14 / length);
        label->placeOnLabelConnection(nullptr);
    }
}

fnd::Result<fnd::Value> ZDEOModelFilter::dictionaryForEntity(const std::string& name, const std::string& directory) {
    if (name.empty()) {
        fnd::Error e(ErrorDomain, 4, "Missing entity name");
        e.failureReason = "Missing entity name";
        return e;
    }
    // The name becomes part of a path, so it may hold no separator; a NUL would cut the path short
    // when it is handed to the system.
    if (name.find('/') != std::string::npos || name == "." || name == ".." || name.find('\0') != std::string::npos)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadInvalidFileNameError,
                          "The entity name \u201c" + name + "\u201d names no file of the model.");
    return readDictionary(fs::path(directory) / (name + ".plist"));
}

// The bold font is derived from the shape's own typing font, with a 12-point user font as
// fallback, and is applied before the fitting so that the size is that of the bold text. The 72 by
// 24 box is just a starting size.
std::shared_ptr<ShapedGraphic> ZDEOModelFilter::headerShape(const std::string& text) {
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 24});
    draw::Font font = shape->textArea()->typingAttributes().font.value_or(draw::Font::userFont(12));
    draw::AttributedString contents(text, shape->textArea()->typingAttributes());
    contents.setFont(font.withBold(true), {0, contents.length()});
    shape->textArea()->setContents(contents, nullptr);
    sizeToText(*shape);
    shape->setMagnets(magnets(), nullptr);
    return shape;
}

// The row's text must remain the bare property name: createRelationshipsForEntity compares it with
// the relationship's name to find the row.
std::shared_ptr<ShapedGraphic> ZDEOModelFilter::propertyRow(const std::string& text) {
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 24});
    shape->setHorizontalAlignment(0, nullptr);
    shape->setTextContents(text, nullptr);
    shape->setHorizontalAlignment(0, nullptr);
    sizeToText(*shape);
    shape->setMagnets(magnets(), nullptr);
    return shape;
}

// The header is made before the entity's file is read, so an entity whose file fails still appears
// as a single box while its error is returned. An entry with neither name nor class name is
// skipped without an error.
fnd::Status ZDEOModelFilter::createShapeForEntity(const fnd::Value& entity, const std::string& directory) {
    const std::string& name = entity["name"].stringValue();
    const std::string& className = entity["className"].stringValue();
    if (name.empty() && className.empty()) return {};
    auto header = headerShape(name.empty() ? className : name);
    std::shared_ptr<Graphic> graphic = header;
    fnd::Status result;
    auto plist = dictionaryForEntity(name, directory);
    if (plist) {
        std::vector<std::shared_ptr<Graphic>> rows{header};
        for (const auto& p : (*plist)["classProperties"].arrayValue()) {
            if (rows.size() > static_cast<std::size_t>(TableGroup::MaximumRowsOrColumns)) break;
            if (p.isString()) rows.push_back(propertyRow(p.stringValue()));
        }
        // A header alone needs no table. An entity's graphic is therefore either a table or a
        // plain shape, and code that looks it up has to handle both.
        if (rows.size() > 1) {
            if (auto table = zdimport::oneColumnTable(rows, {0, 0})) {
                for (const auto& r : rows)
                    if (auto* s = dynamic_cast<SolidGraphic*>(r.get())) s->setTextFlow(TextPositionStyle::FlowClip, nullptr);
                graphic = table;
            }
        }
    } else {
        result = plist.error();
    }
    // When two entities share a name, the later one takes over the entry and receives the
    // relationships; the earlier one is still drawn, since addOther gets both.
    shapeDictionary_[name] = graphic;
    addOther(graphic);
    return result;
}

// With fill, stroke and shadow off, only the text is seen beside the line.
std::shared_ptr<ShapedGraphic> ZDEOModelFilter::createLabel(const std::string& text) {
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 30, 16});
    label->setFillStyleDraws(false, nullptr);
    label->setStrokeStyleDraws(false, nullptr);
    label->setShadowStyleDraws(false, nullptr);
    label->setTextContents(text, nullptr);
    // "0..1" on one line: the label is as wide as its text.
    label->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    sizeToFitTextUnwrapped(*label, nullptr);
    label->setTextFlow(TextPositionStyle::FlowClip, nullptr);
    return label;
}

// The line must already be owned by a shared_ptr, or shared_from_this throws. Position runs from 0
// at the tail to 1 at the head.
void ZDEOModelFilter::attachLabel(LineGraphic& line, const std::shared_ptr<ShapedGraphic>& label, double position) {
    auto c = std::make_shared<Connection>(std::static_pointer_cast<LineGraphic>(line.shared_from_this()), -1);
    c->setPosition(position);
    c->setOffset(5);
    label->setLabelConnection(c, nullptr);
    labels_.push_back({label, std::static_pointer_cast<LineGraphic>(line.shared_from_this())});
}

// Finds a line drawn earlier for a relationship in the opposite direction. Such a line has its
// tail on this entity's header and its head somewhere in the other entity. Two relationships from
// A to B do not match each other, as their tails are on B, so each gets its own line.
LineGraphic* ZDEOModelFilter::findLineBetween(Graphic* source, Graphic* destination) const {
    if (!source || !destination) return nullptr;
    Graphic* sourceEntity = source->greatestAncestor();
    Graphic* sourceHeader = sourceEntity;
    if (auto* table = dynamic_cast<TableGroup*>(sourceEntity)) sourceHeader = table->graphicAtRow(0, 0);
    Graphic* destinationEntity = destination->greatestAncestor();
    for (const auto& line : lines_) {
        Graphic* tail = line->tailGraphic();
        Graphic* head = line->headGraphic();
        if (tail == sourceHeader && head && head->greatestAncestor() == destinationEntity) return line.get();
    }
    return nullptr;
}

fnd::Status ZDEOModelFilter::createRelationshipsForEntity(const std::string& name, const std::string& directory) {
    auto plist = dictionaryForEntity(name, directory);
    if (!plist) return plist.error();
    std::uniform_int_distribution<int> coordinate(0, 99);
    for (const auto& relationship : (*plist)["relationships"].arrayValue()) {
        const std::string& relation = relationship["name"].stringValue();
        const std::string& destinationName = relationship["destination"].stringValue();
        Graphic* entity = graphicForEntity(name);
        Graphic* source = entity;
        // Row 0 is the header, so the search starts at 1. If the relationship is not among the
        // class properties, source stays the whole table and the line attaches to that.
        if (auto* table = dynamic_cast<TableGroup*>(entity); table && !relation.empty() && table->rows() >= 2)
            for (int r = 1; r < table->rows(); ++r) {
                auto* row = dynamic_cast<SolidGraphic*>(table->graphicAtRow(r, 0));
                if (row && row->textArea() && row->textArea()->string() == relation) {
                    source = row;
                    break;
                }
            }
        Graphic* destination = graphicForEntity(destinationName);
        if (auto* table = dynamic_cast<TableGroup*>(destination)) destination = table->graphicAtRow(0, 0);
        // To-many wins: with both flags "Y" the label is "*", not "1".
        std::string text = isYes(relationship["isToMany"]) ? "*" : isYes(relationship["isMandatory"]) ? "1" : "0..1";
        if (!entity) {
            fnd::logf("Relation %s.%s -> %s: Entity \"%s\" not found in index", name.c_str(), relation.c_str(),
                      destinationName.c_str(), name.c_str());
            continue;
        }
        // A destination outside the index is logged and passed over; it does not make the import
        // fail.
        if (!destination) {
            fnd::logf("Relation %s -> %s: Entity \"%s\" not found in index", name.c_str(), destinationName.c_str(),
                      destinationName.c_str());
            continue;
        }
        if (LineGraphic* existing = findLineBetween(source, destination)) {
            // The tail moves from the header to the relationship's own row. Where there is such a
            // row, the line no longer matches findLineBetween, so a further relationship will not
            // share it. The label goes at 0.03, the tail end, which is this entity's.
            existing->setTail(source, nullptr);
            attachLabel(*existing, createLabel(text), 0.03);
            continue;
        }
        auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
        if (entity->greatestAncestor() == destination->greatestAncestor()) {
            // To itself: two bends so that the line leaves the entity and comes back
            // (made before the ends attach, which a line without bends could not do).
            for (int i = 0; i < 2; ++i) {
                // Each coordinate is a whole number from 0 to 99. random_ starts from a fixed
                // seed, so a new filter bends the same model's lines alike unless setRandomSeed is
                // called.
                double x = coordinate(random_), y = coordinate(random_);
                line->insertPoint({x, y}, 1, nullptr);
            }
        }
        // The destination comes first and becomes the tail, the source row the head;
        // findLineBetween relies on this, as does the 0.97 that puts the label at the source's
        // end.
        connectLine(*line, destination, source);
        lines_.push_back(line);
        addLine(line);
        attachLabel(*line, createLabel(text), 0.97);
    }
    return {};
}
