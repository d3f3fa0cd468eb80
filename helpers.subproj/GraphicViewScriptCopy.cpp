// Copy As AppleScript: a script that makes the copied graphics again in the
// front window's canvas, with their connections, label places and jumps.
//
// Each graphic's make command carries its full property record when the
// scripting library installs its writer, else the least (shapes with their
// name, origin, size and text; lines with their points); groups are their
// members then "assemble"; layers carry their name.

#include "foundation/JSONText.h"
#include "helpers.subproj/GraphicViewPasteboard.h"

#include <cmath>
#include <functional>
#include <cstdio>
#include <unordered_map>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"

namespace {

// Clamping before the cast matters: a negative count turned into size_t would ask for a huge
// string. Depths above 25 get 25 tabs.
std::string tabs(int n) { return std::string(static_cast<std::size_t>(std::clamp(n, 0, 25)), '\t'); }

// Coordinates for the JavaScript fallback record. Whole values below 1e15 are written in full, as
// %.4g would turn 12345 into 1.234e+04; others keep four significant digits, so 12.3456 gives
// 12.35.
std::string number(double v) {
    // NaN and infinity would print as words that a script cannot read as numbers, so they become
    // 0.
    if (!std::isfinite(v)) v = 0;
    char buffer[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

// A point or size as scripts write it: both coordinates with their decimals.
std::string point(double x, double y) {
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    char buffer[96];
    // %f gives six decimals, so (3, 4.5) becomes {3.000000, 4.500000}; the width of 2 never pads,
    // since such a number is at least eight characters long.
    std::snprintf(buffer, sizeof buffer, "{%02f, %02f}", x, y);
    return buffer;
}

// An AppleScript string literal. A backslash goes before quotes and before backslashes themselves,
// so that neither ends the literal early nor changes the character after it: a"b becomes "a\"b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The writer lives in a function-local static, so it exists from the first call on, whichever of
// setter and reader comes first. The reference lets setScriptRecordWriter assign through it. While
// it is empty it tests false, which is how the make commands choose their short fallback.
std::function<std::string(const Graphic&)>& recordWriter() {
    static std::function<std::string(const Graphic&)> writer;
    return writer;
}

// Patterns may hold at most two %lu and nothing else that takes an argument. One with a single %lu
// still gets two values; printf ignores the spare one, and callers pass 0 for it. Labels'
// fractional values need a buffer of their own.
std::string format(const char* pattern, unsigned long a, unsigned long b) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

}  // namespace

// Works recursively: a container first writes the commands of its members, then a command that
// gathers them by counting back from the newest graphic. Each branch therefore has to leave
// exactly one new graphic at the end, or the counts of the enclosing container and of
// appleScriptForGraphics would be off. The location is used for single graphics; members are
// always made at the end of graphics, where the negative indexes find them.
std::string GraphicViewPasteboard::appleScriptMakeCommand(const Graphic& graphic, const std::string& location,
                                                          int indent) {
    const std::string in = tabs(indent);
    // Tables are tested ahead of groups, so that a table gets its row and column counts and never
    // the plain group command.
    if (const auto* table = dynamic_cast<const TableGroup*>(&graphic)) {
        // Cells row by row, then the table of them with its shape.
        std::string out;
        const auto& cells = table->graphics();
        for (const auto& cell : cells) out += appleScriptMakeCommand(*cell, "end of graphics", indent);
        // Just the direct cells are counted, because a cell that is itself a container has already
        // been assembled into one graphic. A table of 2 rows and 3 columns with 6 cells ends with
        // "assemble graphics -6 through -1 table shape { 2, 3 }".
        out += in + "assemble graphics -" + std::to_string(cells.size()) + " through -1 table shape { " +
               std::to_string(table->numberOfRows()) + ", " + std::to_string(table->numberOfColumns()) + " }\r";
        return out;
    }
    if (const auto* group = dynamic_cast<const Group*>(&graphic)) {
        // Members back to front, each the last graphic when made.
        std::string out;
        const auto& members = group->graphics();
        // Reverse iteration makes the rearmost member first, so that later, and thus higher,
        // graphics end up in front as they were.
        for (auto it = members.rbegin(); it != members.rend(); ++it) out += appleScriptMakeCommand(**it, "end of graphics", indent);
        const bool subgraph = dynamic_cast<const Subgraph*>(group) != nullptr;
        out += in + "assemble graphics -" + std::to_string(members.size()) + " through -1" +
               (subgraph ? " subgraph true" : "") + "\r";
        // Properties are set after the assembling, when -1 names the new group rather than its
        // last member. Without a writer a group carries no properties of its own.
        if (recordWriter()) {
            if (const std::string record = recordWriter()(*group); record != "{}")
                out += in + "set properties of " + (subgraph ? "subgraph" : "group") + " -1 to " + record + "\r";
            // The static_cast is valid because the subgraph flag comes from a successful
            // dynamic_cast; for a plain group the pointer stays null and the step is skipped.
            if (const Graphic* background = subgraph ? static_cast<const Subgraph*>(group)->backgroundGraphic() : nullptr)
                if (const std::string record = recordWriter()(*background); record != "{}")
                    out += in + "set properties of background of subgraph -1 to " + record + "\r";
        }
        return out;
    }
    if (recordWriter()) {
        const bool line = dynamic_cast<const LineGraphic*>(&graphic) != nullptr;
        // The record goes in unquoted, so the writer must answer a complete record with its
        // braces.
        return in + "make new " + (line ? "line" : "shape") + " at " + location + " with properties " +
               recordWriter()(graphic) + "\r";
    }
    if (const auto* line = dynamic_cast<const LineGraphic*>(&graphic)) {
        std::string points;
        for (const auto& p : line->points()) points += std::string(points.empty() ? "" : ", ") + point(p.x, p.y);
        return in + "make new line at " + location + " with properties {point list:{" + points + "}}\r";
    }
    const draw::Rect b = graphic.geometricBounds();
    // Origin and size are written for any graphic that gets here; the name is put in front when
    // there is a shape, and text is added when it is not empty.
    std::string properties = "origin:" + point(b.origin.x, b.origin.y) + ", size:" + point(b.size.width, b.size.height);
    if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic); shaped && shaped->shape())
        properties = "name:" + quoted(shaped->shape()->shapeName()) + ", " + properties;
    if (TextArea* text = graphic.textArea(); text && !text->string().empty())
        properties += ", text:" + quoted(text->string());
    return in + "make new shape at " + location + " with properties {" + properties + "}\r";
}

// Ends with a carriage return and no "end tell", so that appleScriptForGraphics can put "tell "
// before it and open a block on the new layer.
std::string GraphicViewPasteboard::appleScriptMakeCommand(const ZDLayer& layer, const std::string& location, int indent) {
    return tabs(indent) + "make new layer at " + location + " with properties {name:" + quoted(layer.name()) + "}\r";
}

// Works in two passes: first the graphics are made in list order, then connections, jumps and
// label places refer back to them by negative index. The second pass needs all graphics to exist,
// since a line may come before the shapes it joins. Lines end in carriage returns.
std::string GraphicViewPasteboard::appleScriptForGraphics(const std::vector<std::shared_ptr<Graphic>>& list) {
    // Also guards the front() and back() calls below, which need at least one graphic.
    if (list.empty()) return {};
    const std::string& bundle = PasteboardHelper::applicationBundleIdentifier();
    std::string out = "tell application id \"" + bundle + "\"\r\ttell canvas of front window\r";
    const unsigned long n = list.size();
    if (list.front()->layer() == list.back()->layer()) {
        for (const auto& g : list) out += appleScriptMakeCommand(*g, "end of graphics", 2);
    } else {
        const ZDLayer* block = nullptr;
        bool open = false;
        for (const auto& g : list) {
            // The open flag is needed beside the layer comparison: block starts as null, so a
            // first graphic without a layer would otherwise look like part of a block already
            // begun.
            if (!open || g->layer() != block) {
                if (open) out += "\t\tend tell\r";
                block = g->layer();
                // The indent is 0 because the tabs and "tell " are already written on this line.
                out += "\t\ttell " + (block ? appleScriptMakeCommand(*block, "end of layers", 0)
                                            : std::string("make new layer at end of layers\r"));
                open = true;
            }
            out += appleScriptMakeCommand(*g, "end of graphics", 3);
        }
        out += "\t\tend tell\r";
    }
    std::unordered_map<const Graphic*, unsigned long> position;
    // emplace keeps the first index when a graphic is listed twice.
    for (unsigned long i = 0; i < n; ++i) position.emplace(list[i].get(), i);
    // Answers nothing for null and for graphics outside the list, so a connection to something
    // that was not copied is left out of the script. Members inside a copied group are not in the
    // map either; just the listed graphics are.
    auto indexOf = [&position](const Graphic* g) -> std::optional<unsigned long> {
        auto it = g ? position.find(g) : position.end();
        if (it == position.end()) return std::nullopt;
        return it->second;
    };
    for (unsigned long i = 0; i < n; ++i) {
        const Graphic& g = *list[i];
        // Turns the list index into a distance from the end: of three graphics the first is -3 and
        // the last -1. This holds because a group or table counts as one graphic once assembled.
        const unsigned long self = n - i;
        if (const auto* line = dynamic_cast<const LineGraphic*>(&g); line && g.isConsideredALine()) {
            if (line->tail())
                if (auto t = indexOf(line->tail()->targetGraphic())) {
                    out += format("\t\tset source of graphic -%lu to graphic -%lu\r", self, n - *t);
                    // A targetInfo of 0 writes no magnet command.
                    if (line->tail()->targetInfo() != 0)
                        out += format("\t\tset tail magnet of graphic -%lu to %lu\r", self,
                                      static_cast<unsigned long>(line->tail()->targetInfo()));
                }
            if (line->head())
                if (auto t = indexOf(line->head()->targetGraphic())) {
                    out += format("\t\tset destination of graphic -%lu to graphic -%lu\r", self, n - *t);
                    if (line->head()->targetInfo() != 0)
                        out += format("\t\tset head magnet of graphic -%lu to %lu\r", self,
                                      static_cast<unsigned long>(line->head()->targetInfo()));
                }
        }
        // The jump's target is a canvas, not a copied graphic, so it is named by its id and does
        // not go through indexOf.
        if (g.link() && g.link()->documentJump())
            if (ZDModel* target = g.link()->documentJump()->model())
                out += format("\t\tset jump of graphic -%lu of it to canvas id %lu", self,
                              static_cast<unsigned long>(target->uniqueID())) +
                       " of document of front window of application id \"" + bundle + "\"\r";
        if (const auto& label = g.labelConnection())
            if (auto t = indexOf(label->targetGraphic())) {
                out += format("\t\tset labelConnection of graphic -%lu to graphic -%lu\r", self, n - *t);
                char buffer[128];
                // A position of 0.5 and an offset of 0 are left unwritten, so a label at 0.25 with
                // no offset adds the one line "set labelPosition of graphic -1 to 0.250000" when
                // it is the last graphic.
                if (label->position() != 0.5) {
                    std::snprintf(buffer, sizeof buffer, "\t\tset labelPosition of graphic -%lu to %f\r", self, label->position());
                    out += buffer;
                }
                if (label->offset() != 0) {
                    std::snprintf(buffer, sizeof buffer, "\t\tset labelOffset of graphic -%lu to %f\r", self, label->offset());
                    out += buffer;
                }
                // Other rotation types write nothing.
                if (label->rotationType() == Connection::RotationParallel)
                    out += format("\t\tset labelRotation of graphic -%lu to parallel\r", self, 0);
                else if (label->rotationType() == Connection::RotationPerpendicular)
                    out += format("\t\tset labelRotation of graphic -%lu to perpendicular\r", self, 0);
            }
    }
    out += "\tend tell\rend tell\r";
    return out;
}

// Replaces the writer used until now; an empty function brings the short fallback properties back.
void GraphicViewPasteboard::setScriptRecordWriter(std::function<std::string(const Graphic&)> writer) {
    recordWriter() = std::move(writer);
}

void GraphicViewPasteboard::copyAsAppleScript(GraphicView& view) {
    const auto list = graphicsToCopy(view);
    // Leaves before the pasteboard is touched, so with nothing selected its present content stays.
    if (list.empty()) return;
    // The window's scripting services install the writer of the full property records.
    if (ZDDocumentWindow* window = view.documentWindow()) window->scriptingEnvironment();
    kit::Pasteboard& pb = kit::Pasteboard::general();
    // The types are declared without an owner because the string is supplied at once; nothing is
    // left to render on request.
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString(appleScriptForGraphics(list));
}

// ---- Copy As JavaScript

namespace {

std::string jsString(const std::string& s) { return fnd::quotedJSONString(s); }

// Kept apart from the AppleScript writer, as the two languages need different record syntax; one
// may be installed while the other still falls back.
std::function<std::string(const Graphic&)>& javaScriptRecordWriter() {
    static std::function<std::string(const Graphic&)> writer;
    return writer;
}

// The graphic's properties as an object literal: the scripting library's
// full record, else the least that makes it again.
std::string javaScriptRecord(const Graphic& g) {
    // The answer must be an object literal with its braces: graphicsAsJavascript strips the first
    // character to merge it into another literal.
    if (javaScriptRecordWriter()) return javaScriptRecordWriter()(g);
    if (const auto* line = dynamic_cast<const LineGraphic*>(&g)) {
        std::string points;
        for (const auto& p : line->points())
            points += std::string(points.empty() ? "" : ", ") + "[" + number(p.x) + ", " + number(p.y) + "]";
        return "{pointList: [" + points + "]}";
    }
    std::string out;
    if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g); shaped && shaped->shape())
        out = "shapeName: " + jsString(shaped->shape()->shapeName()) + ", ";
    const draw::Rect b = g.geometricBounds();
    out += "origin: [" + number(b.origin.x) + ", " + number(b.origin.y) + "], size: [" + number(b.size.width) + ", " +
           number(b.size.height) + "]";
    if (TextArea* text = g.textArea(); text && !text->string().empty()) out += ", text: " + jsString(text->string());
    return "{" + out + "}";
}

// Writes the statements that make g (members first) and answers the
// expression that makes g itself.
std::string javaScriptMake(const Graphic& g, std::string& out, int& members) {
    // Writes one variable per member and answers an array of their names. Members may be made from
    // the back, yet names[i] keeps the array in the stored order: for a group of A and B the
    // script makes B as m0, then A as m1, and the answer is [m1, m0].
    auto made = [&](const std::vector<std::shared_ptr<Graphic>>& list, bool backToFront) {
        std::vector<std::string> names(list.size());
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::size_t i = backToFront ? list.size() - 1 - k : k;
            // The number is taken before the recursion, and the counter is shared by the whole
            // script, so names never clash. A group inside a group reserves m0, writes its own
            // members as m1 and on, and only then declares m0.
            const std::string name = "m" + std::to_string(members++);
            const std::string expression = javaScriptMake(*list[i], out, members);
            out += "var " + name + " = " + expression + ";\n";
            names[i] = name;
        }
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        return "[" + joined + "]";
    };
    if (const auto* table = dynamic_cast<const TableGroup*>(&g)) {
        const std::string cells = made(table->graphics(), false);
        return "canvas.assemble(" + cells + ", {tableShape: [" + std::to_string(table->numberOfRows()) + ", " +
               std::to_string(table->numberOfColumns()) + "]})";
    }
    if (const auto* group = dynamic_cast<const Group*>(&g)) {
        const auto* subgraph = dynamic_cast<const Subgraph*>(group);
        const std::string list = made(group->graphics(), true);
        std::string expression = "canvas.assemble(" + list + (subgraph ? ", {subgraph: true}" : "") + ")";
        if (javaScriptRecordWriter()) {
            // set() answers the object it was given, so the call can wrap the assemble expression
            // and the result is still one expression to assign.
            if (const std::string record = javaScriptRecordWriter()(*group); record != "{}")
                expression = "set(" + expression + ", " + record + ")";
            if (const Graphic* background = subgraph ? subgraph->backgroundGraphic() : nullptr)
                if (const std::string record = javaScriptRecordWriter()(*background); record != "{}")
                    expression = "withBackground(" + expression + ", " + record + ")";
        }
        return expression;
    }
    const bool line = dynamic_cast<const LineGraphic*>(&g) != nullptr;
    return std::string(line ? "canvas.makeLine(" : "canvas.makeShape(") + javaScriptRecord(g) + ")";
}

// Label positions and offsets with six significant digits, so a third is written 0.333333 where
// number() would give 0.3333.
std::string jsNumber(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", std::isfinite(v) ? v : 0.0);
    return buffer;
}

}  // namespace

void GraphicViewPasteboard::setJavaScriptRecordWriter(std::function<std::string(const Graphic&)> writer) {
    javaScriptRecordWriter() = std::move(writer);
}

// Builds the body first and the opening lines last, because which helper functions are needed
// depends on what the body uses. g[i] keeps the index in the list, whatever the order in which the
// statements are written.
std::string GraphicViewPasteboard::graphicsAsJavascript(const std::vector<std::shared_ptr<Graphic>>& list) {
    if (list.empty()) return {};
    std::unordered_map<const Graphic*, unsigned long> position;
    for (unsigned long i = 0; i < list.size(); ++i) position.emplace(list[i].get(), i);
    auto indexOf = [&position](const Graphic* g) -> std::optional<unsigned long> {
        auto it = g ? position.find(g) : position.end();
        if (it == position.end()) return std::nullopt;
        return it->second;
    };
    std::string body;
    int members = 0;
    // A line whose two ends lie on copied graphics is drawn between them
    // once both are made; other lines are made free along their points.
    auto joined = [&](const Graphic& g) -> std::optional<std::pair<unsigned long, unsigned long>> {
        const auto* line = dynamic_cast<const LineGraphic*>(&g);
        // A line with one end on a copied graphic does not count as joined: it is made from its
        // points, and that end is attached afterwards.
        if (!line || !g.isConsideredALine() || !line->tail() || !line->head()) return std::nullopt;
        auto t = indexOf(line->tail()->targetGraphic()), h = indexOf(line->head()->targetGraphic());
        if (!t || !h) return std::nullopt;
        return std::pair{*t, *h};
    };
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned long i = 0; i < list.size(); ++i) {
            const auto ends = joined(*list[i]);
            // Pass 0 takes everything but joined lines, pass 1 just those. For shape, joining
            // line, shape the script assigns g[0], g[2], then g[1].
            if (bool(ends) != (pass == 1)) continue;
            std::string expression;
            if (ends) {
                const std::string record = javaScriptRecord(*list[i]);
                // Merges the record into the literal already begun by dropping its opening brace:
                // "{pointList: [...]}" becomes ", pointList: [...]}". An empty record "{}" has two
                // characters and needs just the closing brace.
                expression = "canvas.makeLine({source: g[" + std::to_string(ends->first) + "], destination: g[" +
                             std::to_string(ends->second) + "]" + (record.size() > 2 ? ", " + record.substr(1) : "}") + ")";
            } else {
                // Members' variable statements go into body during this call, ahead of the
                // assignment appended below that uses them.
                expression = javaScriptMake(*list[i], body, members);
            }
            body += "g[" + std::to_string(i) + "] = " + expression + ";\n";
        }
    // Connections, magnets and label places among the copied graphics.
    for (unsigned long i = 0; i < list.size(); ++i) {
        const Graphic& g = *list[i];
        const std::string self = "g[" + std::to_string(i) + "]";
        if (const auto* line = dynamic_cast<const LineGraphic*>(&g); line && g.isConsideredALine()) {
            const bool made = bool(joined(g));
            auto end = [&](const std::shared_ptr<Connection>& c, const char* key, const char* magnet) {
                if (!c) return;
                if (auto t = indexOf(c->targetGraphic())) {
                    // A joined line already got its source and destination in makeLine; its
                    // magnets are still set here.
                    if (!made) body += self + "." + key + " = g[" + std::to_string(*t) + "];\n";
                    if (c->targetInfo() != 0) body += self + "." + magnet + " = " + std::to_string(c->targetInfo()) + ";\n";
                }
            };
            end(line->tail(), "source", "tailMagnet");
            end(line->head(), "destination", "headMagnet");
        }
        if (const auto& label = g.labelConnection())
            if (auto t = indexOf(label->targetGraphic())) {
                body += self + ".labelLine = g[" + std::to_string(*t) + "];\n";
                if (label->position() != 0.5) body += self + ".labelPosition = " + jsNumber(label->position()) + ";\n";
                if (label->offset() != 0) body += self + ".labelOffset = " + jsNumber(label->offset()) + ";\n";
                if (label->rotationType() == Connection::RotationParallel) body += self + ".labelRotationType = \"parallel\";\n";
                else if (label->rotationType() == Connection::RotationPerpendicular)
                    body += self + ".labelRotationType = \"perpendicular\";\n";
            }
    }
    // The front window's canvas; a document run without windows, its first.
    std::string out = "var canvas = document.windows.length ? document.windows[0].canvas : document.canvases[0];\n";
    // withBackground calls set, so its presence brings in both helpers. The search covers quoted
    // text too; a match there merely adds a function that is not called.
    if (body.find("set(") != std::string::npos || body.find("withBackground(") != std::string::npos)
        out += "function set(o, p) { for (var k in p) o[k] = p[k]; return o; }\n";
    if (body.find("withBackground(") != std::string::npos)
        out += "function withBackground(o, p) { set(o.background, p); return o; }\n";
    return out + "var g = [];\n" + body;
}

void GraphicViewPasteboard::copyAsJavaScript(GraphicView& view) {
    ZDDocumentWindow* window = view.documentWindow();
    // Without a scripting environment nothing is copied and the pasteboard stays as it is, whereas
    // copyAsAppleScript carries on with or without a window.
    if (!window || !window->scriptingEnvironment()) return;
    const auto list = graphicsToCopy(view);
    if (list.empty()) return;
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString(graphicsAsJavascript(list));
}
