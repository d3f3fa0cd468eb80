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
#include "control.subproj/DravelWindowController.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"

namespace {

std::string tabs(int n) { return std::string(static_cast<std::size_t>(std::clamp(n, 0, 25)), '\t'); }

std::string number(double v) {
    if (!std::isfinite(v)) v = 0;
    char buffer[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::function<std::string(const Graphic&)>& recordWriter() {
    static std::function<std::string(const Graphic&)> writer;
    return writer;
}

std::string format(const char* pattern, unsigned long a, unsigned long b) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

}  // namespace

std::string GraphicViewPasteboard::appleScriptMakeCommand(const Graphic& graphic, const std::string& location,
                                                          int indent) {
    const std::string in = tabs(indent);
    if (const auto* table = dynamic_cast<const TableGroup*>(&graphic)) {
        // Cells row by row, then the table of them with its shape.
        std::string out;
        const auto& cells = table->graphics();
        for (const auto& cell : cells) out += appleScriptMakeCommand(*cell, "end of graphics", indent);
        out += in + "assemble graphics -" + std::to_string(cells.size()) + " through -1 table shape { " +
               std::to_string(table->numberOfRows()) + ", " + std::to_string(table->numberOfColumns()) + " }\r";
        return out;
    }
    if (const auto* group = dynamic_cast<const Group*>(&graphic)) {
        // Members back to front, each the last graphic when made.
        std::string out;
        const auto& members = group->graphics();
        for (auto it = members.rbegin(); it != members.rend(); ++it) out += appleScriptMakeCommand(**it, "end of graphics", indent);
        const bool subgraph = dynamic_cast<const Subgraph*>(group) != nullptr;
        out += in + "assemble graphics -" + std::to_string(members.size()) + " through -1" +
               (subgraph ? " subgraph true" : "") + "\r";
        if (recordWriter()) {
            if (const std::string record = recordWriter()(*group); record != "{}")
                out += in + "set properties of " + (subgraph ? "subgraph" : "group") + " -1 to " + record + "\r";
            if (const Graphic* background = subgraph ? static_cast<const Subgraph*>(group)->backgroundGraphic() : nullptr)
                if (const std::string record = recordWriter()(*background); record != "{}")
                    out += in + "set properties of background of subgraph -1 to " + record + "\r";
        }
        return out;
    }
    if (recordWriter()) {
        const bool line = dynamic_cast<const LineGraphic*>(&graphic) != nullptr;
        return in + "make new " + (line ? "line" : "shape") + " at " + location + " with properties " +
               recordWriter()(graphic) + "\r";
    }
    if (const auto* line = dynamic_cast<const LineGraphic*>(&graphic)) {
        std::string points;
        for (const auto& p : line->points()) points += std::string(points.empty() ? "" : ", ") + "{" + number(p.x) + ", " + number(p.y) + "}";
        return in + "make new line at " + location + " with properties {point list:{" + points + "}}\r";
    }
    const draw::Rect b = graphic.geometricBounds();
    std::string properties = "origin:{" + number(b.origin.x) + ", " + number(b.origin.y) + "}, size:{" +
                             number(b.size.width) + ", " + number(b.size.height) + "}";
    if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic); shaped && shaped->shape())
        properties = "name:" + quoted(shaped->shape()->shapeName()) + ", " + properties;
    if (TextArea* text = graphic.textArea(); text && !text->string().empty())
        properties += ", text:" + quoted(text->string());
    return in + "make new shape at " + location + " with properties {" + properties + "}\r";
}

std::string GraphicViewPasteboard::appleScriptMakeCommand(const ZDLayer& layer, const std::string& location, int indent) {
    return tabs(indent) + "make new layer at " + location + " with properties {name:" + quoted(layer.name()) + "}\r";
}

std::string GraphicViewPasteboard::appleScriptForGraphics(const std::vector<std::shared_ptr<Graphic>>& list) {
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
            if (!open || g->layer() != block) {
                if (open) out += "\t\tend tell\r";
                block = g->layer();
                out += "\t\ttell " + (block ? appleScriptMakeCommand(*block, "end of layers", 0)
                                            : std::string("make new layer at end of layers\r"));
                open = true;
            }
            out += appleScriptMakeCommand(*g, "end of graphics", 3);
        }
        out += "\t\tend tell\r";
    }
    std::unordered_map<const Graphic*, unsigned long> position;
    for (unsigned long i = 0; i < n; ++i) position.emplace(list[i].get(), i);
    auto indexOf = [&position](const Graphic* g) -> std::optional<unsigned long> {
        auto it = g ? position.find(g) : position.end();
        if (it == position.end()) return std::nullopt;
        return it->second;
    };
    for (unsigned long i = 0; i < n; ++i) {
        const Graphic& g = *list[i];
        const unsigned long self = n - i;
        if (const auto* line = dynamic_cast<const LineGraphic*>(&g); line && g.isConsideredALine()) {
            if (line->tail())
                if (auto t = indexOf(line->tail()->targetGraphic())) {
                    out += format("\t\tset source of graphic -%lu to graphic -%lu\r", self, n - *t);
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
        if (g.link() && g.link()->documentJump())
            if (ZDModel* target = g.link()->documentJump()->model())
                out += format("\t\tset jump of graphic -%lu of it to canvas id %lu", self,
                              static_cast<unsigned long>(target->uniqueID())) +
                       " of document of front window of application id \"" + bundle + "\"\r";
        if (const auto& label = g.labelConnection())
            if (auto t = indexOf(label->targetGraphic())) {
                out += format("\t\tset labelConnection of graphic -%lu to graphic -%lu\r", self, n - *t);
                char buffer[128];
                if (label->position() != 0.5) {
                    std::snprintf(buffer, sizeof buffer, "\t\tset labelPosition of graphic -%lu to %f\r", self, label->position());
                    out += buffer;
                }
                if (label->offset() != 0) {
                    std::snprintf(buffer, sizeof buffer, "\t\tset labelOffset of graphic -%lu to %f\r", self, label->offset());
                    out += buffer;
                }
                if (label->rotationType() == Connection::RotationParallel)
                    out += format("\t\tset labelRotation of graphic -%lu to parallel\r", self, 0);
                else if (label->rotationType() == Connection::RotationPerpendicular)
                    out += format("\t\tset labelRotation of graphic -%lu to perpendicular\r", self, 0);
            }
    }
    out += "\tend tell\rend tell\r";
    return out;
}

void GraphicViewPasteboard::setScriptRecordWriter(std::function<std::string(const Graphic&)> writer) {
    recordWriter() = std::move(writer);
}

void GraphicViewPasteboard::copyAsAppleScript(GraphicView& view) {
    const auto list = graphicsToCopy(view);
    if (list.empty()) return;
    // The window's scripting services install the writer of the full property records.
    if (DravelWindowController* wc = view.dravelWindowController()) wc->scriptingEnvironment();
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString(appleScriptForGraphics(list));
}

// ---- Copy As JavaScript

namespace {

std::string jsString(const std::string& s) { return fnd::quotedJSONString(s); }

std::string javascriptObject(const Graphic& g, const std::unordered_map<const Graphic*, unsigned long>& position,
                             int indent) {
    std::string out = "{type: " + jsString(g.className());
    if (!g.graphicName().empty()) out += ", name: " + jsString(g.graphicName());
    if (const auto* group = dynamic_cast<const Group*>(&g)) {
        out += ", members: [\n";
        for (const auto& member : group->graphics()) {
            out += tabs(indent + 1);
            out += javascriptObject(*member, position, indent + 1);
            out += ",\n";
        }
        return out + tabs(indent) + "]}";
    }
    if (const auto* line = dynamic_cast<const LineGraphic*>(&g)) {
        std::string points;
        for (const auto& p : line->points())
            points += std::string(points.empty() ? "" : ", ") + "[" + number(p.x) + ", " + number(p.y) + "]";
        out += ", points: [" + points + "]";
        // Ends connected to graphics of the list name them by their index.
        auto end = [&](const std::shared_ptr<Connection>& c, const char* key) {
            if (!c) return;
            auto it = position.find(c->targetGraphic());
            if (it != position.end()) out += std::string(", ") + key + ": " + std::to_string(it->second);
        };
        end(line->tail(), "source");
        end(line->head(), "destination");
        return out + "}";
    }
    const draw::Rect b = g.geometricBounds();
    if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g); shaped && shaped->shape())
        out += ", shape: " + jsString(shaped->shape()->shapeName());
    out += ", x: " + number(b.origin.x) + ", y: " + number(b.origin.y) + ", width: " + number(b.size.width) +
           ", height: " + number(b.size.height);
    if (TextArea* text = g.textArea(); text && !text->string().empty()) out += ", text: " + jsString(text->string());
    return out + "}";
}

}  // namespace

std::string GraphicViewPasteboard::graphicsAsJavascript(const std::vector<std::shared_ptr<Graphic>>& list) {
    if (list.empty()) return {};
    std::unordered_map<const Graphic*, unsigned long> position;
    for (unsigned long i = 0; i < list.size(); ++i) position.emplace(list[i].get(), i);
    std::string out = "var graphics = [\n";
    for (const auto& g : list) {
        out += '\t';
        out += javascriptObject(*g, position, 1);
        out += ",\n";
    }
    return out + "];\n";
}

void GraphicViewPasteboard::copyAsJavaScript(GraphicView& view) {
    DravelWindowController* wc = view.dravelWindowController();
    if (!wc || !wc->scriptingEnvironment()) return;
    const auto list = graphicsToCopy(view);
    if (list.empty()) return;
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString(graphicsAsJavascript(list));
}
