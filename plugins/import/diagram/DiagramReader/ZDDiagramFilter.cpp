/*
 * Turns the DiagramText of a Diagram! package into graphics on the first layer of a canvas.
 * readFromFileWithError picks the canvas, loads the text and the optional colour list, and hands
 * the text to importText, which runs a Reader over it. The Reader moves one cursor, pos_, through
 * the text and picks a method by the first word of a record; that method consumes the record.
 * Numbered records go into things_, where later lines and groups look them up, so a record can
 * refer only to those before it. The colour list must be in place before the text is read, because
 * colours are stored as indexes into it.
 */
#include "ZDDiagramFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <fstream>
#include <system_error>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextFitting.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZDColorListUnarchiver.h"
#include "ZDImageUnarchiver.h"
#include "draw/RTF.h"
#include "foundation/Error.h"
#include "foundation/Log.h"

#include <stdexcept>

namespace fs = std::filesystem;

// Defined outside the unnamed namespace, so other code can set it. 0 is silent and 2 traces both
// levels; another value, such as 3, gives the skipped lines alone.
int ZDDebugD2 = 0;

namespace {

// Diagnostics at a level: 1 the lines skipped as unknown, 2 everything found too.
bool tracing(int level) { return level == 1 ? ZDDebugD2 != 0 : ZDDebugD2 == 2; }

// Code 1 in this domain means there is no canvas to draw on, code 2 that the document could not be
// read or converted.
constexpr const char* ErrorDomain = "DravelErrorDomain";

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isSpaceOrNewline(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Reads the number a string starts with and ignores what follows: "12 pt" gives 12. Text that is
// no number, a value too large for a double, and "inf" or "nan" all give 0, so callers get a
// finite value without having to handle an error.
double number(const std::string& s) {
    try {
        std::size_t used = 0;
        double v = std::stod(s, &used);
        return std::isfinite(v) ? v : 0;
    } catch (...) {
        return 0;
    }
}

// An unknown name gets type 0 and is logged; it does not stop the import.
std::optional<std::shared_ptr<const LineEnd>> lineEndNamed(const std::string& name) {
    int type = name == "arrow" ? 1 : name == "solidCircle" ? 3 : name == "hollowArrow" ? 2 : name == "doubleArrow" ? 5
             : name == "circle" ? 4 : 0;
    if (type == 0 && tracing(1)) fnd::logf("            unknown arrow type %s", name.c_str());
    return LineEnd::lineEndForType(type);
}

}  // namespace

// The text read line by line, as the DiagramText format is laid out.
class ZDDiagramFilter::Reader {
public:
    // The text is held by reference and must outlive the Reader; the package path is copied.
    Reader(ZDDiagramFilter& filter, const std::string& text, std::string package)
        : f_(filter), s_(text), package_(std::move(package)) {}

    // A tab at this level belongs to no record, since the record methods consume their own
    // attribute lines, so the line is dropped. Each pass must move pos_ forward or the loop would
    // not end; even an empty word gets there, through skipSpaces or restOfLine.
    void run() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\t') {
                std::string skipped = restOfLine();
                if (tracing(1)) fnd::logf("main loop, skipping %s", skipped.c_str());
                continue;
            }
            if (c == '#') {
                restOfLine();
                continue;
            }
            if (isLineEnd(c)) {
                ++pos_;
                continue;
            }
            std::string word = token();
            skipSpaces();
            if (tracing(2)) fnd::logf("found controlWordToken %s", word.c_str());
            if (word == "symbol") symbol();
            else if (word == "vertex") vertex();
            else if (word == "line") line();
            else if (word == "group") group();
            else if (word == "snapToGrid" || word == "gridSize" || word == "gridVisible") {
                // The model's current settings are read, changed in one field and set again, so
                // the three words add up in whatever order they come. Snapping and visibility can
                // only be turned on here. A spacing counts only between 0 and 10000, both
                // excluded; "gridSize 0" keeps the old one.
                GridInfo grid = f_.model()->gridInfo();
                std::string rest = restOfLine();
                if (word == "snapToGrid") grid.snapsToGrid = true;
                else if (word == "gridVisible") grid.showsGrid = true;
                else if (double g = number(rest); g > 0 && g < 10000) grid.gridSpacing = g;
                f_.model()->setGridInfo(grid, nullptr);
            } else {
                // Words that are known but have no use here. They are skipped like unknown ones,
                // only without the trace message.
                static const std::set<std::string> ignored = {
                    "viewSize",       "viewOrigin",    "windowOrigin", "palette",  "visibleOrigin",
                    "defaultFont",    "defaultFontSize", "printInfoFile", "colorFile", "showTools"};
                std::string rest = restOfLine();
                if (!ignored.count(word) && tracing(1))
                    fnd::logf("control word bad, skipping %s %s", word.c_str(), rest.c_str());
            }
        }
    }

private:
    // A token up to whitespace (not consumed).
    std::string token() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && !isSpaceOrNewline(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }
    void skipSpaces() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    void skipLineEnds() {
        while (pos_ < s_.size() && isLineEnd(s_[pos_])) ++pos_;
    }
    // The rest of the line, the line end skipped.
    std::string restOfLine() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && !isLineEnd(s_[pos_])) ++pos_;
        std::string out = s_.substr(start, pos_ - start);
        // Takes the whole run of line ends, so CR, LF and CRLF text read alike. Blank lines vanish
        // with it, which means that a blank line between two attributes does not end the record.
        skipLineEnds();
        return out;
    }
    // Reads the digits at the cursor and drops the rest of the line: "12 abc" gives 12. The line
    // is consumed even when there is no number, so the caller goes on at the next line either way.
    std::optional<unsigned long long> recordNumber() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && pos_ - start < 40 && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        std::string digits = s_.substr(start, pos_ - start);
        restOfLine();
        if (digits.empty()) return std::nullopt;
        try {
            return std::stoull(digits);
        } catch (...) {
            return std::nullopt;  // past what an identifier holds
        }
    }
    // Two numbers with one or more spaces between them: "10  20" gives (10, 20). A lone "10" gives
    // (10, 0), and a part that is no number counts as 0.
    draw::Point pair() {
        std::string line = restOfLine();
        std::size_t space = line.find(' ');
        if (space == std::string::npos) return {number(line), 0};
        return {number(line.substr(0, space)), number(line.substr(line.find_first_not_of(' ', space) == std::string::npos ? space : line.find_first_not_of(' ', space)))};
    }
    // Attribute lines start with a tab; the word after it is returned, the line after it left to read.
    std::optional<std::string> attribute() {
        // Nothing is consumed when the line has no leading tab. This is how the record loops find
        // their end, and the line is still there for endRecord.
        if (pos_ >= s_.size() || s_[pos_] != '\t') return std::nullopt;
        ++pos_;
        std::string word = token();
        skipSpaces();
        if (tracing(2)) fnd::logf("        found attributeToken %s", word.c_str());
        return word;
    }
    // The rest of an attribute line whose word the record does not know.
    void unknownAttribute(const char* record, const std::string& word) {
        std::string rest = restOfLine();
        if (tracing(1)) fnd::logf("            unknown %s attribute, skipping %s %s", record, word.c_str(), rest.c_str());
    }
    static void found(const char* record, const std::optional<unsigned long long>& n) {
        if (tracing(2)) fnd::logf("    found %s %llu", record, n.value_or(0));
    }
    // Trailing blanks go first, so that a closing quote followed by spaces is still seen as the
    // last character. Only a full pair of quotes is removed; a single one stays part of the value.
    static std::string unquoted(std::string v) {
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
        return v;
    }
    // RTF may run over several lines, so it is read straight from the text at the cursor and not
    // through restOfLine. The cursor moves up to the opening brace, and attributedStringFromRTF
    // carries it past the closing one.
    std::optional<draw::AttributedString> richText() {
        while (pos_ < s_.size() && s_[pos_] != '{' && !isLineEnd(s_[pos_])) ++pos_;
        return ZDDiagramFilter::attributedStringFromRTF(s_, pos_);
    }
    // The line that ends a record is skipped whole.
    void endRecord(const char* what = "line") {
        std::string skipped = restOfLine();
        if (tracing(2)) fnd::logf("    end %s, skipping %s", what, skipped.c_str());
    }

    // "colorIndex N": the list's colour at N. Without a colour list colours
    // are ignored; an index past the list's end stops the import.
    std::optional<draw::Color> colour() {
        // The line is consumed before any check, so a value that gives no colour still leaves the
        // cursor at the next line.
        std::string line = restOfLine();
        constexpr std::string_view literal = "colorIndex";
        if (line.compare(0, literal.size(), literal) != 0) return std::nullopt;
        std::size_t at = line.find_first_not_of(' ', literal.size());
        // At least one space must follow the word: "colorIndex 3" is accepted, "colorIndex3" is
        // not.
        if (at == std::string::npos || at == literal.size()) return std::nullopt;
        std::size_t end = at;
        while (end < line.size() && end - at < 10 && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        if (end == at) return std::nullopt;
        // The loop above stops after ten digits, so this conversion cannot overflow. The index
        // counts from 0: "colorIndex 3" is the fourth colour of the list.
        unsigned long long index = std::stoull(line.substr(at, end - at));
        const auto& list = f_.colorList_;
        if (!list) return std::nullopt;
        // The exception leaves the Reader through run() and is turned into an error in importText.
        if (index >= list->size())
            throw std::out_of_range("colour index " + std::to_string(index) + " beyond the colour list of " +
                                    std::to_string(list->size()) + " colours");
        return (*list)[index];
    }
    // Changes only the colour and keeps the rest of the style the graphic has, or of a default one
    // if it has none. Whether the style is drawn is set apart from this, at the end of the record.
    // Callers pass one of three words, so the last branch is shadowColor.
    void applyColour(Graphic& g, const std::string& word) {
        auto c = colour();
        if (!c) return;
        if (word == "fillColor") {
            auto fill = g.fillStyle() ? g.fillStyle() : FillStyleElement::fillWithColor(*c);
            g.setFillStyle(fill->styleWithColor(*c), nullptr);
        } else if (word == "frameColor") {
            auto stroke = g.strokeStyle() ? g.strokeStyle() : StrokeStyleElement::defaultStroke();
            g.setStrokeStyle(stroke->styleWithColor(*c), nullptr);
        } else {
            auto shadow = g.shadowStyle() ? g.shadowStyle() : ShadowStyleElement::defaultShadow();
            g.setShadowStyle(shadow->styleWithColor(*c), nullptr);
        }
    }

    // Places the graphic by its unique ID, which the records take from their "layer" attribute.
    // The search runs from the end and stops at the first smaller ID: with 2, 5, 9 on the layer, a
    // new 5 goes to index 1, in front of the 5 already there.
    void insert(const std::shared_ptr<Graphic>& g) {
        ZDLayer& layer = *f_.model()->layers()[0];
        const auto& list = layer.graphics();
        std::size_t index = list.size();
        while (index > 0 && list[index - 1]->uniqueID() >= g->uniqueID()) --index;
        layer.insertGraphic(g, index, nullptr);
    }

    // Files a record under its number for later records: type 0 is a vertex, 1 a symbol, 2 a line,
    // 3 a group. A number used again takes the new type, but a vertex passes no graphic and so
    // leaves an earlier one in the entry. For this reason lookups must test the type and not just
    // the pointer.
    void register_(unsigned long long n, int type, std::shared_ptr<Graphic> g, draw::Point p = {}) {
        Thing& t = f_.things_[n];
        t.type = type;
        if (g) t.graphic = std::move(g);
        if (type == 0) t.point = p;
    }

    // Attributes can come in any order, so flags, origin and size are collected first and applied
    // after the loop.
    void symbol() {
        auto n = recordNumber();
        found("symbol", n);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 1, 1});
        bool isDefault = false, framed = false, filled = false, shadowed = false, locked = false;
        draw::Point origin, size;
        // Each branch has to consume its line to the end. attribute() expects a tab at the cursor,
        // so anything left over would end the record early.
        while (auto word = attribute()) {
            const std::string& w = *word;
            if (w == "default") isDefault = true, restOfLine();
            else if (w == "shape") shapeNamed(*g, restOfLine(), origin, size);
            else if (w == "layer") g->setUniqueID(static_cast<long>(number(restOfLine())));
            else if (w == "location") origin = pair();
            else if (w == "size") size = pair();
            else if (w == "imageFile") image(*g, unquoted(restOfLine()));
            else if (w == "framed") framed = true, restOfLine();
            else if (w == "filled") filled = true, restOfLine();
            else if (w == "shadowed") shadowed = true, restOfLine();
            else if (w == "locked") locked = true, restOfLine();
            else if (w == "lineWidth") {
                double width = number(restOfLine());
                auto stroke = g->strokeStyle() ? g->strokeStyle() : StrokeStyleElement::defaultStroke();
                // A width of 0 in the file becomes 0.5, for symbols and lines alike.
                g->setStrokeStyle(stroke->styleWithLineWidth(width == 0 ? 0.5 : width), nullptr);
            } else if (w == "rotationAngle") g->setRotation(-number(restOfLine()), nullptr);
            else if (w == "flippedHorizontally") g->flipHorizontallyWithUndoManager(nullptr), restOfLine();
            else if (w == "flippedVertically") g->flipVerticallyWithUndoManager(nullptr), restOfLine();
            else if (w == "textPlacement") {
                std::string p = restOfLine();
                if (p == "top") g->setTextPlacement(0, nullptr);
                else if (p == "middle") g->setTextPlacement(1, nullptr);
                else if (p == "bottom") g->setTextPlacement(2, nullptr);
            } else if (w == "rtfText") {
                if (auto text = richText()) g->textArea()->setContents(*text, nullptr);
            } else if (w == "fillColor" || w == "frameColor" || w == "shadowColor") applyColour(*g, w);
            else if (w == "originalSize") restOfLine();
            else unknownAttribute("shape", w);
        }
        endRecord();
        // These override whatever the style attributes did: a shape with a frameColor but no
        // "framed" line keeps the colour and draws no frame.
        g->setStrokeStyleDraws(framed, nullptr);
        g->setFillStyleDraws(filled, nullptr);
        g->setShadowStyleDraws(shadowed, nullptr);
        // The final bounds, whatever shapeNamed used: it may have run before "location" and "size"
        // were read. Negative sizes become 0.
        g->setBounds({origin, {std::max(0.0, size.x), std::max(0.0, size.y)}}, nullptr);
        if (locked) g->setIsLocked(true, nullptr);
        // A default record is read to its end like the others, so that its attributes are
        // consumed, but it is neither registered nor drawn. The same goes for a symbol without a
        // usable number.
        if (isDefault || !n) return;
        register_(*n, 1, g);
        insert(g);
    }

    // Maps the file's quoted shape names to those of Shape. A name that is not in the table
    // changes nothing, so the shape stays the Rectangle that symbol() made.
    void shapeNamed(ShapedGraphic& g, const std::string& value, draw::Point origin, draw::Point size) {
        static const std::pair<const char*, const char*> names[] = {
            {"Circle", "Circle"}, {"Cylinder", "Cylinder"}, {"Diamond", "Diamond"}, {"Hexagon", "Hexagon"},
            {"Horizontal Arrow", "HorizontalArrow"}, {"Horizontal Triangle", "HorizontalTriangle"}, {"Octagon", "Octagon"},
            {"Parallel lines", "ParallelLines"}, {"Parallelogram", "Parallelogram"}, {"Rectangle", "Rectangle"},
            {"Right Triangle", "RightTriangle"}, {"Rounded Rectangle", "RoundedRectangle"}, {"Vertical Arrow", "VerticalArrow"},
            {"Vertical Triangle", "VerticalTriangle"}};
        std::string trimmed = value;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
        // The quotes are part of the comparison, so an unquoted name does not match. Some shapes
        // are also flipped after the change of shape, and a flip attribute in the same record
        // comes on top of that.
        for (const auto& [diagram, shape] : names)
            if (trimmed == std::string("\"") + diagram + "\"") {
                if (auto s = Shape::shapeWithShapeName(shape)) g.setShape(s, {origin, {size.x, size.y}}, nullptr);
                std::string d = diagram;
                if (d == "Horizontal Triangle" || d == "Parallelogram") g.flipHorizontallyWithUndoManager(nullptr);
                if (d == "Vertical Triangle") g.flipVerticallyWithUndoManager(nullptr);
                return;
            }
    }

    // Tries the file as an ordinary image first, then as archived image data. When neither works
    // it logs a message and leaves the shape without a picture; the import goes on. The name test
    // refuses ".." anywhere, so "a..b.png" is turned down too.
    void image(ShapedGraphic& g, const std::string& name) {
        // Only files of the package itself.
        if (name.empty() || name.find("..") != std::string::npos || name[0] == '/') {
            fnd::logLine("Unable to restore image\n");
            return;
        }
        fs::path path = fs::path(package_) / name;
        draw::Image::Ptr picture;
        if (auto read = draw::Image::fromFile(path.string())) picture = *read;
        if (!picture) {
            std::error_code ec;
            auto size = fs::file_size(path, ec);
            // The error code is tested first, because the size means nothing when the call failed.
            // The limit is checked before memory for the bytes is taken.
            if (!ec && size <= ZDDiagramFilter::MaximumTextSize) {
                std::ifstream in(path, std::ios::binary);
                std::string bytes(static_cast<std::size_t>(size), '\0');
                in.read(bytes.data(), static_cast<std::streamsize>(size));
                picture = ZDImageUnarchiver(std::move(bytes)).attemptToReadImage();
            }
        }
        if (!picture) {
            fnd::logLine("Unable to restore image\n");
            return;
        }
        auto reference = ImageReference::referenceWithImage(picture);
        // The reference that the portfolio returns is the one to use, not necessarily the one
        // passed in.
        if (auto portfolio = f_.documentPortfolio()) reference = portfolio->addImageReference(reference);
        g.setImageReference(reference, nullptr);
    }

    // A vertex draws nothing. It only stores a point under its number, for lines that start, bend
    // or end there.
    void vertex() {
        auto n = recordNumber();
        found("vertex", n);
        bool isDefault = false;
        draw::Point p;
        while (auto word = attribute()) {
            if (*word == "default") isDefault = true, restOfLine();
            else if (*word == "location") p = pair();
            else if (*word == "layer") restOfLine();
            else unknownAttribute("vertex", *word);
        }
        endRecord();
        if (!isDefault && n) register_(*n, 0, nullptr, p);
    }

    // Returns null for an unknown number and then leaves *type alone, so callers set it to -1
    // beforehand. The pointer is borrowed from the entry in things_.
    Graphic* shapeOf(unsigned long long n, int* type = nullptr) {
        auto it = f_.things_.find(n);
        if (it == f_.things_.end()) return nullptr;
        if (type) *type = it->second.type;
        return it->second.graphic.get();
    }

    void line() {
        auto n = recordNumber();
        found("line", n);
        auto g = LineGraphic::lineWithPoints({});
        std::vector<draw::Point> points;
        Graphic* tail = nullptr;
        Graphic* head = nullptr;
        bool isDefault = false, framed = false, filled = false, shadowed = false;
        std::shared_ptr<ShapedGraphic> label;
        // Makes the label on first use, so a line without text, labelPosition or labelOffset gets
        // none. It is a white box without a frame.
        auto theLabel = [&]() -> ShapedGraphic& {
            if (!label) {
                label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
                label->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor()), nullptr);
                label->setFillStyleDraws(true, nullptr);
                label->setStrokeStyleDraws(false, nullptr);
            }
            return *label;
        };
        double labelPosition = 0.5, labelOffset = 0;
        while (auto word = attribute()) {
            const std::string& w = *word;
            auto stroke = [&] { return g->strokeStyle() ? g->strokeStyle() : StrokeStyleElement::defaultStroke(); };
            if (w == "default") isDefault = true, restOfLine();
            else if (w == "layer") g->setUniqueID(static_cast<long>(number(restOfLine())));
            else if (w == "from") {
                auto from = recordNumber();
                int type = -1;
                Graphic* thing = from ? shapeOf(*from, &type) : nullptr;
                if (tracing(2)) fnd::logf("        line from thing %llu, type %d", from.value_or(0), type);
                // A start on a graphic uses the centre of its bounds and remembers it as the tail;
                // a start on a vertex uses the stored point. An unknown number gives (0, 0). The
                // point goes to the front of the list, so "from" may also come after "to".
                if (from && f_.things_.count(*from) && type != 0) {
                    draw::Point c;
                    if (thing) {
                        draw::Rect b = thing->geometricBounds();
                        c = {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
                    }
                    points.insert(points.begin(), c);
                    tail = thing;
                } else {
                    points.insert(points.begin(), from && f_.things_.count(*from) ? f_.things_[*from].point : draw::Point{});
                }
            } else if (w == "to") {
                auto to = recordNumber();
                bool first = true;
                // Lines with a tab and then a digit continue "to" and list the steps of the route;
                // a tab and a letter is the next attribute. The first step is passed over, and
                // later ones count only if they are vertices. With 3, 4, 5 after "to 7", and 4 and
                // 5 vertices, the points added are 4, 5 and then 7.
                while (pos_ + 1 < s_.size() && s_[pos_] == '\t' && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
                    ++pos_;
                    auto step = recordNumber();
                    if (tracing(2)) {
                        auto it = step ? f_.things_.find(*step) : f_.things_.end();
                        fnd::logf("        line midpoint thing %llu, type %d, skipping? %d", step.value_or(0),
                                  it == f_.things_.end() ? -1 : it->second.type, first ? 1 : 0);
                    }
                    if (!first && step) {
                        auto it = f_.things_.find(*step);
                        if (it != f_.things_.end() && it->second.type == 0) points.push_back(it->second.point);
                    }
                    first = false;
                }
                int type = -1;
                Graphic* thing = to ? shapeOf(*to, &type) : nullptr;
                if (tracing(2)) fnd::logf("        line endpoint thing %llu, type %d", to.value_or(0), type);
                // The end is added after the steps so that the points stay in drawing order. An
                // unknown number leaves type at -1 and adds no point.
                if (thing && type != 0) {
                    head = thing;
                    draw::Rect b = thing->geometricBounds();
                    points.push_back({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
                } else if (to && f_.things_.count(*to) && type == 0) {
                    points.push_back(f_.things_[*to].point);
                }
            } else if (w == "framed") framed = true, restOfLine();
            else if (w == "filled") filled = true, restOfLine();
            else if (w == "shadowed") shadowed = true, restOfLine();
            else if (w == "lineWidth") {
                double width = number(restOfLine());
                g->setStrokeStyle(stroke()->styleWithLineWidth(width == 0 ? 0.5 : width), nullptr);
            } else if (w == "lineType") {
                std::string t = restOfLine();
                // A word other than these three gives pattern 0.
                g->setStrokeStyle(stroke()->styleWithLinePattern(t == "dash" ? 1 : t == "dot" ? 2 : t == "dotDash" ? 3 : 0), nullptr);
            } else if (w == "curved") g->setLineType(1, nullptr), restOfLine();
            else if (w == "orthogonal") g->setLineType(2, nullptr), restOfLine();
            else if (w == "headType") g->setHeadArrow(*lineEndNamed(restOfLine()), nullptr);
            else if (w == "tailType") g->setTailArrow(*lineEndNamed(restOfLine()), nullptr);
            else if (w == "rtfText") {
                // The label is made even when its text cannot be read.
                if (auto text = richText()) theLabel().textArea()->setContents(*text, nullptr);
                else theLabel();
            } else if (w == "labelPosition") theLabel(), labelPosition = number(restOfLine());
            else if (w == "labelOffset") theLabel(), labelOffset = number(restOfLine());
            else if (w == "fillColor" || w == "frameColor" || w == "shadowColor") applyColour(*g, w);
            else if (w == "labelWidth") restOfLine();
            else unknownAttribute("line", w);
        }
        endRecord();
        g->setStrokeStyleDraws(framed, nullptr);
        g->setFillStyleDraws(filled, nullptr);
        g->setShadowStyleDraws(shadowed, nullptr);
        if (isDefault || !n) return;
        // A line needs two points, so the last one is repeated: a single (5, 5) becomes two equal
        // points, and an empty list becomes (0, 0) twice.
        if (points.size() < 2) fnd::logf("Warning: line has too few points (%ld)", static_cast<long>(points.size()));
        while (points.size() < 2) points.push_back(points.empty() ? draw::Point{} : points.back());
        g->setPoints(points, nullptr);
        register_(*n, 2, g);
        insert(g);
        // The ends are connected only once the line has its points and is on the layer.
        if (tail) g->setTail(tail, nullptr);
        if (head) g->setHead(head, nullptr);
        if (label) {
            // As wide as its text's own lines and as high as they are.
            sizeToFitTextUnwrapped(*label, nullptr);
            // The connection ties the label to the line, at the position and offset read; the
            // position is 0.5 when the file gives none.
            auto c = std::make_shared<Connection>(std::static_pointer_cast<Graphic>(g), -1);
            c->setPosition(std::isfinite(labelPosition) ? labelPosition : 0.5);
            c->setOffset(std::isfinite(labelOffset) ? labelOffset : 0);
            // The label goes to index 0 and not through insert(), as it has no ID from the file.
            // It is not registered either, so no group record can take it as a member.
            f_.model()->layers()[0]->insertGraphic(label, 0, nullptr);
            label->setLabelConnection(c, nullptr);
        }
    }

    // Member lines start with a digit and have no tab, attribute lines start with a tab; both are
    // taken in any order until a line is neither.
    void group() {
        auto n = recordNumber();
        found("group", n);
        std::vector<std::shared_ptr<Graphic>> members;
        draw::Point origin, size;
        bool locked = false;
        long uid = 0;
        double rotation = 0;
        for (;;) {
            if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                auto member = recordNumber();
                if (!member) continue;
                auto it = f_.things_.find(*member);
                // Only graphics read before this record can be members. Vertices and unknown
                // numbers are passed over.
                if (it == f_.things_.end() || it->second.type == 0 || !it->second.graphic) continue;
                auto g = it->second.graphic;
                // A graphic belongs to one group at most, and a number listed twice counts once.
                if (g->group() || std::find(members.begin(), members.end(), g) != members.end()) continue;
                // The member leaves the layer here, because from now on it is reached through its
                // group. Its entry in things_ stays, so later lines can still connect to it.
                if (g->layer()) f_.model()->removeGraphics({g.get()}, nullptr);
                members.push_back(g);
                continue;
            }
            auto word = attribute();
            if (!word) break;
            if (*word == "layer") uid = static_cast<long>(number(restOfLine()));
            else if (*word == "location") origin = pair();
            else if (*word == "size") size = pair();
            else if (*word == "rotationAngle") rotation = -number(restOfLine());
            else if (*word == "locked") locked = true, restOfLine();
            else unknownAttribute("group", *word);
        }
        endRecord("group");
        auto group = Group::groupWithGraphics(members);
        if (!group) return;
        group->setUniqueID(uid);
        if (!members.empty()) group->setBounds({origin, {std::max(0.0, size.x), std::max(0.0, size.y)}}, nullptr);
        if (rotation != 0) group->setRotation(rotation, nullptr);
        if (locked) group->setIsLocked(true, nullptr);
        // Registered like a shape, so later lines can end at the group and later groups can
        // contain it.
        if (n) register_(*n, 3, group);
        insert(group);
    }

    ZDDiagramFilter& f_;
    const std::string& s_;
    std::string package_;
    // The one cursor into the text, shared by all methods. A record method leaves it at the start
    // of the next line to read.
    std::size_t pos_ = 0;
};

ZDDiagramFilter::ZDDiagramFilter() = default;
ZDDiagramFilter::~ZDDiagramFilter() = default;

// One set of hooks for all filters, made on first use. The plug-in fills it in when it registers
// the filter class.
ZDDiagramFilter::Hooks& ZDDiagramFilter::hooks() {
    static Hooks h;
    return h;
}

// Null when the filter has no document or the hook has not been set, so callers must test the
// result.
std::shared_ptr<ZDPortfolio> ZDDiagramFilter::documentPortfolio() const {
    return document() && hooks().portfolioOfDocument ? hooks().portfolioOfDocument(*document()) : nullptr;
}

// Cuts one brace-balanced RTF group out of the text, starting at pos, and parses it. pos ends up
// after the group and its line ends even when parsing fails, so reading can go on from there.
std::optional<draw::AttributedString> ZDDiagramFilter::attributedStringFromRTF(const std::string& text, std::size_t& pos) {
    std::string collected;
    int depth = 0;
    bool closed = false;
    while (pos < text.size()) {
        char c = text[pos++];
        collected += c;
        // A backslash takes the next character with it, so escaped braces do not count: in
        // "{a\}b}" the group ends at the last brace and not after "a".
        if (c == '\\') {
            if (pos >= text.size()) break;
            collected += text[pos++];
        } else if (c == '}' && depth == 1) {
            closed = true;
            break;
        } else if (c == '}') {
            --depth;
        } else if (c == '{') {
            ++depth;
        }
        while (pos < text.size() && text[pos] != '\\' && text[pos] != '{' && text[pos] != '}') collected += text[pos++];
    }
    // Without a closing brace the scan has run to the end of the text, and pos stays there.
    if (!closed) return std::nullopt;
    while (pos < text.size() && isLineEnd(text[pos])) ++pos;
    auto read = draw::readRTF(collected);
    if (!read) return std::nullopt;
    return *read;
}

fnd::Status ZDDiagramFilter::importText(const std::string& text, const std::string& package) {
    if (!model()) return fnd::Error(ErrorDomain, 1, "There is no canvas to draw the document on.");
    // Record numbers hold for one text only; entries from an earlier import would otherwise be
    // found by this one.
    things_.clear();
    try {
        // Exceptions stop here and do not reach the caller. Graphics inserted before one was
        // thrown stay in the model.
        Reader(*this, text, package).run();
    } catch (const std::exception& e) {
        fnd::Error error(ErrorDomain, 2, "Cannot convert Diagram! file");
        error.failureReason = e.what();
        error.recoverySuggestion = e.what();
        return error;
    }
    return {};
}

// A model that is already set is kept; otherwise the first canvas of the document's portfolio is
// used. fileToBeOpened() names the package, a directory with DiagramText in it.
fnd::Status ZDDiagramFilter::readFromFileWithError() {
    if (!model()) {
        auto portfolio = documentPortfolio();
        if (!portfolio || portfolio->models().empty())
            return fnd::Error(ErrorDomain, 1, "There is no canvas to draw the document on.");
        setModel(portfolio->models()[0]);
    }
    const fs::path path = fs::path(fileToBeOpened()) / "DiagramText";
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size > MaximumTextSize) {
        fnd::Error e(ErrorDomain, 2, "Cannot convert Diagram! file");
        e.failureReason = ec ? "The document has no DiagramText." : "The document's DiagramText is too large.";
        e.recoverySuggestion = e.failureReason;
        return e;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Cut to what was actually read, so that a short read leaves no zero bytes at the end.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The colour list, when the package has one (read within the same limit).
    colorList_.reset();
    const fs::path colours = fs::path(fileToBeOpened()) / "Colors.clr";
    // The colour list is optional: if it is absent, too large or unreadable, the import runs
    // without colours and reports no error.
    if (auto clrSize = fs::file_size(colours, ec); !ec && clrSize <= MaximumTextSize) {
        std::ifstream clr(colours, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(clrSize), '\0');
        clr.read(bytes.data(), static_cast<std::streamsize>(clrSize));
        bytes.resize(static_cast<std::size_t>(clr.gcount()));
        colorList_ = ZDColorListUnarchiver(std::move(bytes)).attemptToReadColors();
    }
    auto status = importText(text, fileToBeOpened());
    // Dropped after use, so that a later importText call does not resolve indexes against this
    // package's colours.
    colorList_.reset();
    return status;
}
