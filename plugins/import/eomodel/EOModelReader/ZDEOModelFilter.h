#pragma once
// ZDEOModelFilter: opens EOModel directories (database models of the
// Enterprise Objects framework) as entity-relationship diagrams: each entity
// a one-column table of its name (bold) and class properties, each
// relationship a line from the destination entity's header to the row of
// the relationship in the source entity, labelled "*" (to many), "1" (to
// one, mandatory) or "0..1" (to one, optional). Two entities whose
// relationships point at each other share one line with a label at each end.
//
// Files read (property lists, plain or gzip-compressed, at most 16 MB each):
// "index.eomodeld" with the entity list, and "<entity name>.plist" per
// entity. An entity name that would name a file outside the model
// directory ("/" in it, "." or "..") is refused as unreadable.

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"
#include "foundation/Value.h"

class Graphic;
class GraphDocument;
class LineGraphic;
class ShapedGraphic;
class ZDPortfolio;

class ZDEOModelFilter : public ZDImportFilter {
public:
    ZDEOModelFilter();
    ~ZDEOModelFilter() override;

    struct Hooks {
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
    };
    static Hooks& hooks();

    static constexpr std::size_t MaximumFileSize = 16u << 20;
    static constexpr std::size_t MaximumEntityCount = 10000;

    fnd::Status readFromFileWithError() override;

    // Reads the model directory into `model()`: every entity, then every
    // relationship; the graphics go to the canvas. Fails with the first error
    // met (what could be read is drawn all the same).
    fnd::Status loadIndexFile(const std::string& directory);
    // The layout and the line finishing of the import (step after loadIndexFile).
    void layOutAndFinishLines(bool layOut);

    // The entity's graphic (its table, or its header shape); null when none.
    Graphic* graphicForEntity(const std::string& name) const;
    // The labels made, with their lines.
    const std::vector<std::pair<std::shared_ptr<ShapedGraphic>, std::shared_ptr<LineGraphic>>>& labels() const {
        return labels_;
    }
    // Lines drawn (kept after they went to the canvas).
    const std::vector<std::shared_ptr<LineGraphic>>& relationshipLines() const { return lines_; }

    void setRandomSeed(unsigned seed) { random_.seed(seed); }

private:
    fnd::Status createShapeForEntity(const fnd::Value& entity, const std::string& directory);
    fnd::Status createRelationshipsForEntity(const std::string& name, const std::string& directory);
    fnd::Result<fnd::Value> dictionaryForEntity(const std::string& name, const std::string& directory);
    LineGraphic* findLineBetween(Graphic* source, Graphic* destination) const;
    std::shared_ptr<ShapedGraphic> createLabel(const std::string& text);
    std::shared_ptr<ShapedGraphic> headerShape(const std::string& text);
    std::shared_ptr<ShapedGraphic> propertyRow(const std::string& text);
    void attachLabel(LineGraphic& line, const std::shared_ptr<ShapedGraphic>& label, double position);
    std::shared_ptr<ZDPortfolio> documentPortfolio() const;

    std::map<std::string, std::shared_ptr<Graphic>> shapeDictionary_;
    std::vector<std::shared_ptr<LineGraphic>> lines_;
    std::vector<std::pair<std::shared_ptr<ShapedGraphic>, std::shared_ptr<LineGraphic>>> labels_;
    std::minstd_rand random_{1};
};
