#include "AppleScript/ZDScriptBridge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "AppleScript/ZDScriptDictionary.h"
#include "DravelShapes/Connection.h"
#include "foundation/JSONText.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/PatternColors.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDExportEnumerations.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDPropertyValueSupport.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Workspace.h"

namespace {

using kit::JSValue;
using zjs::Invocation;

ZDScriptBridge::WindowsProvider gWindows;
ZDScriptBridge::ExportHandler gExport;
std::function<void()> gCloseAll;
std::function<std::vector<std::shared_ptr<ZDPortfolio>>()> gDocuments;
ZDScriptBridge::DocumentServices gDocumentServices;

// The bridge of the running member (members run on the main thread, one at a time).
ZDScriptBridge* gBridge = nullptr;
struct BridgeScope {
    ZDScriptBridge* previous;
    explicit BridgeScope(ZDScriptBridge* b) : previous(gBridge) { gBridge = b; }
    ~BridgeScope() { gBridge = previous; }
};

// The settings an open or import command hands the imports it starts: the
// target canvas, else the target document, and whether the user may be asked.
fnd::Value importSettings(Invocation& inv, ZDModel* canvas, bool toDocument, const JSValue& options) {
    fnd::Value settings{fnd::Dictionary{}};
    if (canvas) {
        fnd::Value target{fnd::Dictionary{}};
        const long index = canvas->portfolio() ? canvas->portfolio()->indexOfModel(canvas) : -1L;
        target.set("canvas", fnd::Value(double(index)));
        target.set("canvasID", fnd::Value(double(canvas->uniqueID())));
        settings.set(ZDTargetImportSetting, target);
    } else if (toDocument) {
        fnd::Value target{fnd::Dictionary{}};
        target.set("document", fnd::Value(true));
        settings.set(ZDTargetImportSetting, target);
    }
    if (options.isDictionary()) {
        const auto& d = options.dictionary();
        auto allowed = d.find("interactionAllowed");
        if (allowed != d.end() && !allowed->second.isNull() && !allowed->second.isUndefined()) {
            if (!allowed->second.isBoolean()) {
                inv.fail(zjs::WrongKindError, "Attempted to set interactionAllowed to a value of type " +
                                                  zjs::valueKindName(allowed->second) + " (must be boolean)");
                return settings;
            }
            settings.set(ZDAllowInteractionImportSetting, fnd::Value(allowed->second.toBoolean()));
        }
    }
    return settings;
}

// The file an import reads (no window), or null with the error set.
std::shared_ptr<ZDPortfolio> readForImport(Invocation& inv, ZDModel* canvas) {
    const JSValue file = inv.argument(0);
    if (!file.isString() || file.toString().empty()) {
        inv.fail(zjs::WrongKindError, "The file must be given as a path.");
        return nullptr;
    }
    const std::string path = file.toString();
    if (!gDocumentServices.readDocument) {
        inv.fail(zjs::CommandFailedError, "Files cannot be imported here.");
        return nullptr;
    }
    const fnd::Value settings = importSettings(inv, canvas, true, inv.argument(1));
    if (inv.failed()) return nullptr;
    ZDImportFilter::CommandScope scope(settings);
    std::string error;
    auto source = gDocumentServices.readDocument(path, error);
    if (!source) inv.fail(zjs::CommandFailedError, path + ": " + (error.empty() ? "The file cannot be read." : error));
    return source;
}

// The undo manager of a change, or none with the error set when the
// document refuses changes.
fnd::UndoManager* undoFor(Invocation& inv, ZDPortfolio* portfolio, fnd::UndoManager* fallback) {
    if (portfolio && portfolio->readOnly()) {
        inv.fail(zjs::WrongKindError, "The document is read-only.");
        return nullptr;
    }
    return portfolio && portfolio->undoManager() ? portfolio->undoManager() : fallback;
}

fnd::UndoManager* undoFor(Invocation& inv, Graphic& g) {
    ZDModel* m = g.model();
    return undoFor(inv, m ? m->portfolio() : nullptr, g.undoManager());
}

fnd::UndoManager* undoFor(Invocation& inv, ZDModel& m) { return undoFor(inv, m.portfolio(), m.undoManager()); }

JSValue listOf(const std::vector<JSValue>& v) { return JSValue(JSValue::Array(v.begin(), v.end())); }

JSValue graphicValue(const std::shared_ptr<Graphic>& g) { return gBridge && g ? gBridge->graphic(g) : JSValue::null(); }
JSValue graphicValue(Graphic* g) { return g ? graphicValue(g->shared_from_this()) : JSValue::null(); }
JSValue canvasValue(ZDModel* m) {
    return gBridge && m ? gBridge->canvas(std::static_pointer_cast<ZDModel>(m->shared_from_this())) : JSValue::null();
}

// Model values (property-table form) as scripts see them, by the dictionary's type.
JSValue documentOf(const ZDPortfolio* portfolio);

JSValue fromModel(const fnd::Value& v, const std::string& type) {
    if (v.isNull()) return JSValue::null();
    if (type == "color") return v.isDictionary() ? zjs::colorValue(colorFromPropertyList(v)) : JSValue::null();
    if (type == "point") {
        fnd::PointValue p;
        if (v.isString() && fnd::pointFromString(v.stringValue(), p)) return zjs::pointValue({p.x, p.y});
        return JSValue::null();
    }
    if (v.isBoolean()) return JSValue(v.boolValue());
    if (v.isNumber()) return JSValue(v.realValue());
    if (v.isString()) return JSValue(v.stringValue());
    return JSValue::null();
}

// Checked by the property's type before this runs.
fnd::Value toModel(const JSValue& v, const std::string& type) {
    if (v.isNull() || v.isUndefined()) return fnd::Value();
    if (type == "color") {
        std::string message;
        auto c = zjs::colorFromValue(v, message);
        return c ? colorPropertyList(*c) : fnd::Value();
    }
    if (type == "point") {
        auto p = zjs::pointFromValue(v);
        return p ? fnd::Value(fnd::stringFromPoint({p->x, p->y})) : fnd::Value();
    }
    if (v.isBoolean()) return fnd::Value(v.toBoolean());
    if (v.isNumber()) return fnd::Value(v.toNumber());
    return fnd::Value(v.toString());
}

// Property-table values as they stand, and back.
JSValue tableValue(const fnd::Value& v) {
    if (v.isBoolean()) return JSValue(v.boolValue());
    if (v.isNumber()) return JSValue(v.realValue());
    if (v.isString()) return JSValue(v.stringValue());
    if (v.isArray()) {
        JSValue::Array a;
        for (const auto& e : v.arrayValue()) a.push_back(tableValue(e));
        return JSValue(std::move(a));
    }
    if (v.isDictionary()) {
        JSValue::Dictionary d;
        for (const auto& [k, e] : v.dictionaryValue()) d[k] = tableValue(e);
        return JSValue(std::move(d));
    }
    return JSValue::null();
}

fnd::Value tableModelValue(const JSValue& v) {
    switch (v.type()) {
        case JSValue::Type::Boolean: return fnd::Value(v.toBoolean());
        case JSValue::Type::Number: return fnd::Value(v.toNumber());
        case JSValue::Type::String: return fnd::Value(v.toString());
        case JSValue::Type::Array: {
            fnd::Array a;
            for (const auto& e : v.array()) a.push_back(tableModelValue(e));
            return fnd::Value(std::move(a));
        }
        case JSValue::Type::Dictionary: {
            fnd::Value d{fnd::Dictionary{}};
            for (const auto& [k, e] : v.dictionary()) d.set(k, tableModelValue(e));
            return d;
        }
        default: return fnd::Value();
    }
}

std::vector<std::shared_ptr<Graphic>> graphicsFrom(Invocation& inv, const JSValue& list) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& v : list.array())
        if (auto g = inv.runtime.target<Graphic>(v, "Graphic")) out.push_back(g);
    return out;
}

// Lines whose head (incoming) or tail (outgoing) is on the graphic.
JSValue attachedLines(Graphic& g, bool incoming) {
    std::vector<JSValue> out;
    for (Graphic* l : g.connectedLinelikeGraphics()) {
        auto* line = dynamic_cast<LineGraphic*>(l);
        if (!line) continue;
        const auto& c = incoming ? line->head() : line->tail();
        if (c && c->targetGraphic() == &g) out.push_back(graphicValue(l));
    }
    return listOf(out);
}

// Replaces every occurrence in the graphic's text (undoably); answers how many.
long replaceText(Graphic& g, const std::string& search, const std::string& replacement, fnd::UndoManager* um) {
    TextArea* text = g.textArea();
    if (search.empty() || !text) return 0;
    std::string s = text->string();
    long count = 0;
    for (std::size_t at = s.find(search); at != std::string::npos; at = s.find(search, at + replacement.size())) {
        s.replace(at, search.size(), replacement);
        ++count;
    }
    if (count) text->setTextContents(s, um);
    return count;
}

struct Accessors {
    zjs::Body get, set;
    std::string refusal;  // a read-only property's own message when a script sets it
};
using KeyTable = std::map<std::string, Accessors>;
using CommandTable = std::map<std::string, zjs::Body>;

// Fails the invocation with the message unless ok; answers ok.
bool require(Invocation& inv, bool ok, const char* message, long error = zjs::WrongKindError) {
    if (!ok) inv.fail(error, message);
    return ok;
}
// Number checks of a value being set. NaN is not greater than 0; it is not
// negative either. A size (its numbers are finite) passes when both do.
bool checkPositive(Invocation& inv, double v, const char* message, long error = zjs::WrongKindError) {
    return require(inv, v > 0, message, error);
}
bool checkPositive(Invocation& inv, draw::Point size, const char* message) {
    return require(inv, size.x > 0 && size.y > 0, message);
}
bool checkNotNegative(Invocation& inv, double v, const char* message) { return require(inv, !(v < 0), message); }
bool checkNotNegative(Invocation& inv, draw::Point size, const char* message) {
    return require(inv, !(size.x < 0) && !(size.y < 0), message);
}

// An insertion index from 0 to count (count when the value is no number).
bool insertionIndex(Invocation& inv, const JSValue& v, std::size_t count, std::size_t& at) {
    const double i = v.isNumber() ? v.toNumber() : double(count);
    if (i < 0 || i > double(count)) {
        inv.fail(zjs::BadArgumentError, "The index must be from 0 to " + std::to_string(count) + ".");
        return false;
    }
    at = std::size_t(i);
    return true;
}

// ---- graphics -----------------------------------------------------------------------------

KeyTable graphicKeys() {
    KeyTable t;
    t["scriptID"].get = [](Invocation& inv) { return JSValue(inv.receiver<Graphic>().uniqueID()); };
    t["canvas"].get = [](Invocation& inv) { return canvasValue(inv.receiver<Graphic>().model()); };
    t["className"].get = [](Invocation& inv) { return JSValue(inv.receiver<Graphic>().className()); };
    t["scriptLayer"] = {
        [](Invocation& inv) {
            ZDLayer* l = inv.receiver<Graphic>().layer();
            return gBridge && l ? gBridge->layer(l->shared_from_this()) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            auto layer = inv.runtime.target<ZDLayer>(inv.value, "Layer");
            // Only a layer of the graphic's own canvas; others are ignored.
            if (!layer || layer->model() != g.model() || layer.get() == g.layer() || g.group()) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.model()->moveGraphicsToLayer({&g}, layer.get(), um);
            return JSValue();
        }};
    t["scriptRankGroup"] = {
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            ZDModel* m = g.model();
            const int rank = m ? m->layoutInfo().rankForGraphicID(g.uniqueID()) : LayoutInfo::AnyRank;
            return rank == LayoutInfo::AnyRank ? JSValue::null() : JSValue(rank);
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            ZDModel* m = g.model();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed() || !m) return JSValue();
            LayoutInfo info = m->layoutInfo();
            info.ranks.erase(g.uniqueID());
            const double v = inv.value.isNumber() ? inv.value.toNumber() : LayoutInfo::AnyRank;
            if (v == LayoutInfo::MaxRank || v == LayoutInfo::MinRank || v >= 0) info.ranks[g.uniqueID()] = int(v);
            m->setLayoutInfo(info, um);
            return JSValue();
        }};
    t["scriptOrigin"] = {
        [](Invocation& inv) { return zjs::pointValue(inv.receiver<Graphic>().geometricBounds().origin); },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            draw::Rect b = g.geometricBounds();
            b.origin = *zjs::pointFromValue(inv.value);
            g.setBounds(b, um);
            return JSValue();
        }};
    t["scriptSize"] = {
        [](Invocation& inv) { return zjs::sizeValue(inv.receiver<Graphic>().geometricBounds().size); },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            draw::Point p = *zjs::pointFromValue(inv.value);
            if (!checkNotNegative(inv, p, "A size cannot be negative.")) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            draw::Rect b = g.geometricBounds();
            b.size = {p.x, p.y};
            g.setBounds(b, um);
            return JSValue();
        }};
    t["scriptCenterPoint"] = {
        [](Invocation& inv) { return zjs::pointValue(inv.receiver<Graphic>().center()); },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            const draw::Point p = *zjs::pointFromValue(inv.value), c = g.center();
            draw::Rect b = g.geometricBounds();
            b.origin.x += p.x - c.x;
            b.origin.y += p.y - c.y;
            g.setBounds(b, um);
            return JSValue();
        }};
    t["scriptLocked"] = {
        [](Invocation& inv) {
            for (Graphic* g = &inv.receiver<Graphic>(); g; g = g->group())
                if (g->isLocked()) return JSValue(true);
            return JSValue(false);
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            if (g.group()) return JSValue();  // a member of a group keeps its group's state
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.setIsLocked(inv.value.toBoolean(), um);
            return JSValue();
        }};
    auto flipped = [](const char* key, bool horizontal) {
        return Accessors{
            [key](Invocation& inv) {
                ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), key);
                return JSValue(v.isApplicable() && v.value.boolValue());
            },
            [key, horizontal](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                ZDPropertyValue v = valueForKey(g, key);
                const bool now = v.isApplicable() && v.value.boolValue();
                if (now == inv.value.toBoolean()) return JSValue();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                if (horizontal) g.flipHorizontallyWithUndoManager(um);
                else g.flipVerticallyWithUndoManager(um);
                return JSValue();
            }};
    };
    t["scriptHorizontallyFlipped"] = flipped(ZDPropertyKey::FlippedHorizontally, true);
    t["scriptVerticallyFlipped"] = flipped(ZDPropertyKey::FlippedVertically, false);
    // Read through a model key and compared, written as one of two values.
    auto mapped = [](const char* key, std::function<bool(const fnd::Value&)> test, fnd::Value on, fnd::Value off) {
        return Accessors{
            [key, test](Invocation& inv) {
                ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), key);
                return v.isApplicable() ? JSValue(test(v.value)) : JSValue::null();
            },
            [key, on, off](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                if (!setValueForKey(g, inv.value.toBoolean() ? on : off, key, um))
                    inv.fail(zjs::WrongKindError, "This graphic has no " + inv.context.member + ".");
                return JSValue();
            }};
    };
    t["scriptDoubleStroke"] = mapped(ZDPropertyKey::StrokeGapWidth, [](const fnd::Value& v) { return v.realValue() > 0; },
                                     fnd::Value(0.5), fnd::Value(0.0));
    t["scriptShadowBeneath"] = mapped(ZDPropertyKey::ShadowType, [](const fnd::Value& v) { return v.realValue() == 1; },
                                      fnd::Value(1), fnd::Value(2));
    auto lines = [](bool incoming) {
        return [incoming](Invocation& inv) { return attachedLines(inv.receiver<Graphic>(), incoming); };
    };
    t["scriptLines"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (Graphic* l : inv.receiver<Graphic>().connectedLinelikeGraphics()) out.push_back(graphicValue(l));
        return listOf(out);
    };
    t["scriptIncomingLines"].get = lines(true);
    t["scriptOutgoingLines"].get = lines(false);
    auto link = [](bool url) {
        return Accessors{
            [url](Invocation& inv) {
                const auto& l = inv.receiver<Graphic>().link();
                if (!l) return JSValue::null();
                const std::string& s = url ? l->url() : l->scriptSource();
                return s.empty() ? JSValue::null() : JSValue(s);
            },
            [url](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                std::shared_ptr<const Link> l;
                if (inv.value.isString() && !inv.value.toString().empty())
                    l = url ? Link::linkWithURLString(inv.value.toString()) : Link::linkWithScriptSource(inv.value.toString());
                g.setLink(l, um);
                return JSValue();
            }};
    };
    t["scriptURL"] = link(true);
    t["scriptScript"] = link(false);
    t["scriptTag"] = {
        [](Invocation& inv) {
            const fnd::Value& tag = inv.receiver<Graphic>().userData()["_tag"];
            return fromModel(tag, "");
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            fnd::Value data = g.userData().isDictionary() ? g.userData() : fnd::Value(fnd::Dictionary{});
            data.set("_tag", toModel(inv.value, ""));
            g.setUserData(data, um);
            return JSValue();
        }};
    t["scriptNotes"] = {
        [](Invocation& inv) {
            std::string n = inv.receiver<Graphic>().notesString();
            return n.empty() ? JSValue::null() : JSValue(n);
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.setNotesString(inv.value.isString() ? inv.value.toString() : std::string(), um);
            return JSValue();
        }};
    t["scriptUserDataItems"] = {
        [](Invocation& inv) {
            const fnd::Value& d = inv.receiver<Graphic>().userData();
            if (!d.isDictionary() || d.dictionaryValue().empty()) return JSValue::null();
            JSValue::Dictionary out;
            for (const auto& [k, v] : d.dictionaryValue()) out[k] = fromModel(v, "");
            return JSValue(std::move(out));
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            fnd::Dictionary data;
            for (const auto& [k, v] : inv.value.dictionary()) {
                if (v.isNull() || v.isUndefined()) continue;  // a missing value removes the entry
                if (!v.isString()) {
                    inv.fail(zjs::WrongKindError, "Attempted to set value to a value of type " + zjs::valueKindName(v) +
                                                      " (must be text)");
                    return JSValue();
                }
                data[k] = fnd::Value(v.toString());
            }
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            // An emptied user data is none, not an empty record.
            g.setUserData(data.empty() ? fnd::Value() : fnd::Value(std::move(data)), um);
            return JSValue();
        }};
    return t;
}

std::shared_ptr<LineGraphic> connect(Invocation& inv, Graphic& from, const std::shared_ptr<Graphic>& to,
                                     const JSValue& properties);

CommandTable graphicCommands() {
    CommandTable t;
    t["slide"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const draw::Point v = *zjs::pointFromValue(inv.argument(0));
        fnd::UndoManager* um = undoFor(inv, g);
        if (!inv.failed()) g.moveBy(v.x, v.y, um);
        return JSValue();
    };
    t["flip"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const JSValue& o = inv.argument(0);
        const bool horizontal = o.toString() == "horizontal" || o.toString() == "ZDO0" ||
                                (o.isNumber() && o.toNumber() == double(zjs::fourCharCode("ZDO0")));
        fnd::UndoManager* um = undoFor(inv, g);
        if (inv.failed()) return JSValue();
        if (horizontal) g.flipHorizontallyWithUndoManager(um);
        else g.flipVerticallyWithUndoManager(um);
        return JSValue();
    };
    t["connect"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const JSValue& target = inv.argument(0);
        std::vector<std::shared_ptr<Graphic>> targets;
        const bool many = target.isArray();
        for (const JSValue& v : many ? target.array() : JSValue::Array{target}) {
            auto t = inv.runtime.target<Graphic>(v, "Graphic");
            if (!t) {
                inv.context.argument = "to";
                inv.context.argumentIndex = 0;
                inv.fail(zjs::WrongKindError, "Attempted to set to to a value of type " + zjs::valueKindName(v) +
                                                  " (must be Graphic)");
                return JSValue();
            }
            targets.push_back(t);
        }
        std::vector<JSValue> made;
        for (const auto& t : targets) {
            auto line = connect(inv, g, t, inv.argument(1));
            if (inv.failed()) return JSValue();
            if (line) made.push_back(graphicValue(line));
        }
        if (many) return listOf(made);
        return made.empty() ? JSValue::null() : made.front();
    };
    t["valueForKey"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        ZDPropertyValue v = valueForKey(g, inv.argument(0).toString());
        return v.isApplicable() ? tableValue(v.value) : JSValue::null();
    };
    t["setValueForKey"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const std::string key = inv.argument(0).toString();
        if (!ZDGraphicPropertyTable::tableForGraphic(g).descriptorForKey(key)) {
            inv.fail(zjs::BadArgumentError, "A " + inv.context.className + " has no property \"" + key + "\".");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, g);
        if (inv.failed()) return JSValue();
        if (!setValueForKey(g, tableModelValue(inv.argument(1)), key, um))
            inv.fail(zjs::WrongKindError, "The " + inv.context.className + "'s " + key + " cannot take that value.");
        return JSValue();
    };
    t["replace"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const std::string search = inv.argument(0).toString(), replacement = inv.argument(1).toString();
        if (search.empty() || !g.textArea()) return JSValue(0);
        fnd::UndoManager* um = undoFor(inv, g);
        if (inv.failed()) return JSValue();
        return JSValue(replaceText(g, search, replacement, um));
    };
    t["delete"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        ZDModel* m = g.model();
        fnd::UndoManager* um = undoFor(inv, g);
        if (!inv.failed() && m) m->removeGraphics({&g}, um);
        return JSValue();
    };
    return t;
}

// ---- shapes and lines ---------------------------------------------------------------------

void addSolidKeys(KeyTable& t);
Accessors modelAccessors(const std::string& key, const std::string& type);
void addLabelKeys(KeyTable& t);
void addLineKeys(KeyTable& t);

KeyTable shapeKeys() {
    KeyTable t;
    t["scriptShapeName"] = {
        [](Invocation& inv) {
            const auto& s = inv.receiver<ShapedGraphic>().shape();
            return s ? JSValue(s->shapeName()) : JSValue::null();
        },
        [](Invocation& inv) {
            auto& g = inv.receiver<ShapedGraphic>();
            auto shape = Shape::shapeWithShapeName(inv.value.toString());
            if (!shape) {
                inv.fail(zjs::BadArgumentError, "No shape named " + inv.value.toString());
                return JSValue();
            }
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.setShape(shape, um);
            return JSValue();
        }};
    // Parameters of adjustable shapes: writing one makes the shape of that
    // kind (keeping the bounds); each change is one undoable shape change.
    auto parameter = [](auto read, auto write) {
        return Accessors{[read](Invocation& inv) { return JSValue(read(inv.receiver<ShapedGraphic>().shape().get())); },
                         [write](Invocation& inv) {
                             auto& g = inv.receiver<ShapedGraphic>();
                             fnd::UndoManager* um = undoFor(inv, g);
                             if (inv.failed()) return JSValue();
                             std::shared_ptr<const Shape> shape = write(g.shape().get(), inv.value.toNumber());
                             if (shape) g.setShape(shape, g.geometricBounds(), um);
                             return JSValue();
                         }};
    };
    using Star = ZDAdjustableStarShape;
    using Wedge = ZDAdjustableWedgeShape;
    using Arrow = ZDAdjustableArrowShape;
    auto star = [](const Shape* s) {
        auto* st = dynamic_cast<const Star*>(s);
        return st ? std::make_shared<Star>(*st) : std::make_shared<Star>();
    };
    auto wedge = [](const Shape* s) {
        auto* w = dynamic_cast<const Wedge*>(s);
        return w ? std::make_shared<Wedge>(*w) : std::make_shared<Wedge>();
    };
    auto arrow = [](const Shape* s) {
        auto* a = dynamic_cast<const Arrow*>(s);
        return a ? std::make_shared<Arrow>(*a) : std::make_shared<Arrow>();
    };
    t["scriptStarPoints"] = parameter(
        [](const Shape* s) { auto* st = dynamic_cast<const Star*>(s); return st ? double(st->starPoints()) : 0.0; },
        [star](const Shape* s, double v) -> std::shared_ptr<const Shape> { return star(s)->shapeWithStarPoints(int(v)); });
    t["scriptInnerRadius"] = parameter(
        [](const Shape* s) { auto* st = dynamic_cast<const Star*>(s); return st ? st->innerRadius() : 0.0; },
        [star](const Shape* s, double v) -> std::shared_ptr<const Shape> { return star(s)->shapeWithInnerRadius(v); });
    t["scriptStartAngle"] = parameter(
        [](const Shape* s) { auto* w = dynamic_cast<const Wedge*>(s); return w ? w->startAngle() : 0.0; },
        [wedge](const Shape* s, double v) -> std::shared_ptr<const Shape> {
            auto w = wedge(s);
            return w->shapeWithStartAngle(v, w->endAngle());
        });
    t["scriptEndAngle"] = parameter(
        [](const Shape* s) { auto* w = dynamic_cast<const Wedge*>(s); return w ? w->endAngle() : 0.0; },
        [wedge](const Shape* s, double v) -> std::shared_ptr<const Shape> {
            auto w = wedge(s);
            return w->shapeWithStartAngle(w->startAngle(), v);
        });
    t["scriptArrowWidth"] = parameter(
        [](const Shape* s) { auto* a = dynamic_cast<const Arrow*>(s); return a ? a->arrowWidth() : 0.0; },
        [arrow](const Shape* s, double v) -> std::shared_ptr<const Shape> {
            auto a = arrow(s);
            return a->shapeWithArrowWidth(std::max(0.0, v), a->shaftHeightRatio());
        });
    t["scriptShaftHeight"] = parameter(
        [](const Shape* s) { auto* a = dynamic_cast<const Arrow*>(s); return a ? a->shaftHeightRatio() : 0.0; },
        [arrow](const Shape* s, double v) -> std::shared_ptr<const Shape> {
            auto a = arrow(s);
            return a->shapeWithArrowWidth(a->arrowWidth(), std::clamp(v, 0.0, 1.0));
        });
    t["scriptPointList"] = {
        [](Invocation& inv) {
            auto& g = inv.receiver<ShapedGraphic>();
            auto* b = dynamic_cast<const BezierShape*>(g.shape().get());
            if (!b) return JSValue::null();
            std::vector<JSValue> out;
            for (const auto& sub : b->pointSubpathsByApplyingGraphicTransform(g))
                for (const auto& p : sub) out.push_back(zjs::pointValue(p));
            return listOf(out);
        },
        [](Invocation& inv) {
            auto& g = inv.receiver<ShapedGraphic>();
            const auto& list = inv.value.array();
            if (list.size() < 6 || list.size() % 3 != 0) {
                inv.fail(zjs::CommandFailedError,
                         "Points must be in multiples of three (end point plus two bezier control points), and there "
                         "must be at least 6 points.");
                return JSValue();
            }
            std::vector<draw::Point> p;
            for (const auto& v : list) p.push_back(*zjs::pointFromValue(v));
            // Each on-curve point is followed by its outgoing control point
            // and the incoming one of the next point; the outline closes.
            draw::BezierPath path;
            path.moveTo(p[0]);
            for (std::size_t i = 0; i < p.size(); i += 3) path.curveTo(p[(i + 3) % p.size()], p[i + 1], p[i + 2]);
            path.closePath();
            draw::Rect bounds = path.controlPointBounds();
            bounds.size.width = std::max(bounds.size.width, 1.0);
            bounds.size.height = std::max(bounds.size.height, 1.0);
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.setShape(BezierShape::shapeWithPath(path, bounds), bounds, um);
            return JSValue();
        }};
    addSolidKeys(t);
    addLabelKeys(t);
    return t;
}

// ---- solid graphics: text layout, fill, image fill, magnets -------------------------------

// Changes the graphic's fill style to what `change` makes of it (undoable).
bool changeFill(Invocation& inv, Graphic& g,
                const std::function<std::shared_ptr<const FillStyleElement>(const FillStyleElement&)>& change) {
    fnd::UndoManager* um = undoFor(inv, g);
    if (inv.failed()) return false;
    g.setFillStyle(change(*zdprops::fillOf(g)), um);
    return true;
}

// Two paddings written together (left and right, top and bottom).
Accessors paddingPair(const char* first, const char* second) {
    return {[first](Invocation& inv) {
                ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), first);
                return JSValue(v.isApplicable() ? std::trunc(v.value.realValue()) : 0.0);
            },
            [first, second](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                const double d = inv.value.toNumber();
                if (!checkNotNegative(inv, d, "A padding cannot be negative.")) return JSValue();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                setValueForKey(g, fnd::Value(std::trunc(d)), first, um);
                setValueForKey(g, fnd::Value(std::trunc(d)), second, um);
                return JSValue();
            }};
}

std::string hexText(const fnd::Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "<";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i && i % 4 == 0) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s + ">";
}

// The bytes of "<0a1b ...>" text, or none.
std::optional<fnd::Bytes> bytesFromHexText(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (start == std::string::npos || text[start] != '<' || text[end] != '>' || end <= start) return std::nullopt;
    fnd::Bytes out;
    int high = -1;
    for (std::size_t i = start + 1; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) continue;
        if (!std::isxdigit(c)) return std::nullopt;
        const int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) high = v;
        else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0 || out.empty()) return std::nullopt;
    return out;
}

std::optional<fnd::Bytes> fileBytes(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

// Changes the image fill (the canvas's undo manager); without one, nothing changes.
void changeImageFill(Invocation& inv, SolidGraphic& g,
                     const std::function<std::shared_ptr<const ImageFill>(const ImageFill&)>& change) {
    auto fill = g.imageFill();
    if (!fill || fill->isEmpty()) return;
    ZDModel* m = g.model();
    fnd::UndoManager* um = m ? undoFor(inv, *m) : undoFor(inv, g);
    if (!inv.failed()) g.setImageFill(change(*fill), um);
}

const std::vector<zjs::Enumerator>& enumerators(const char* name) {
    static std::map<std::string, std::vector<zjs::Enumerator>> cache;
    auto found = cache.find(name);
    if (found == cache.end()) found = cache.emplace(name, ZDScriptDictionary::shared().typeNamed(name).enumerators).first;
    return found->second;
}

JSValue termFor(const char* enumeration, long value) {
    for (const auto& e : enumerators(enumeration))
        if (e.value == value) return JSValue(e.term);
    return JSValue::null();
}

void addSolidKeys(KeyTable& t) {
    // The text's paragraph alignment, and the alignment new text gets.
    t["scriptAlignment"] = {
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            ZDPropertyValue v = valueForKey(g, ZDPropertyKey::TextAlignment);
            if (v.isApplicable() && v.value.isNumber())
                return termFor("text alignment", SolidGraphic::horizontalAlignmentFromTextAlignment(
                                                     static_cast<draw::TextAlignment>(int(v.value.realValue()))));
            v = valueForKey(g, ZDPropertyKey::HorizontalAlignment);
            return v.isApplicable() ? termFor("text alignment", long(v.value.realValue())) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("text alignment"));
            if (!e) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            static const draw::TextAlignment paragraph[] = {draw::TextAlignment::Left, draw::TextAlignment::Center,
                                                            draw::TextAlignment::Right, draw::TextAlignment::Justified};
            setValueForKey(g, fnd::Value(e->value), ZDPropertyKey::HorizontalAlignment, um);
            if (g.textArea() && !g.textArea()->string().empty() && e->value >= 0 && e->value < 4)
                setValueForKey(g, fnd::Value(int(paragraph[e->value])), ZDPropertyKey::TextAlignment, um);
            return JSValue();
        }};
    t["scriptSidePadding"] = paddingPair(ZDPropertyKey::TextPaddingLeft, ZDPropertyKey::TextPaddingRight);
    t["scriptTopBottomPadding"] = paddingPair(ZDPropertyKey::TextPaddingTop, ZDPropertyKey::TextPaddingBottom);
    t["scriptFillType"] = {
        [](Invocation& inv) {
            auto f = inv.receiver<Graphic>().fillStyle();
            return termFor("fill type", f && f->draws() ? f->fillType() : 0);
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("fill type"));
            if (!e) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            if (e->value == 0) {
                g.setFillStyleDraws(false, um);  // the style keeps its other settings
                return JSValue();
            }
            g.setFillStyleDraws(true, um);
            g.setFillStyle(zdprops::fillOf(g)->styleWithFillType(int(e->value)), um);
            return JSValue();
        }};
    // A fill of the pattern palette reads as its pattern's row and two
    // colours: the fill colour is the pattern's foreground, so a script
    // written from a shape makes the same pattern again.
    t["scriptFillColor"] = {
        [](Invocation& inv) {
            if (auto f = inv.receiver<Graphic>().fillStyle())
                if (auto d = describePatternColor(f->color())) return zjs::colorValue(d->foreground);
            return modelAccessors("fillColor", "color").get(inv);
        },
        modelAccessors("fillColor", "color").set};
    t["scriptFillPattern"] = {
        [](Invocation& inv) {
            auto f = inv.receiver<Graphic>().fillStyle();
            const auto d = f ? describePatternColor(f->color()) : std::nullopt;
            return JSValue(double(d ? d->row : 0));
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            const double n = inv.value.toNumber();
            if (!std::isfinite(n) || n < 0 || n > 23 || n != std::floor(n)) {
                inv.fail(zjs::BadArgumentError, "A fill pattern is 0 (a plain colour) or a pattern of the Pattern Palette, 1 to 23.");
                return JSValue();
            }
            const draw::Color now = zdprops::fillOf(g)->color();
            const auto d = describePatternColor(now);
            const draw::Color fg = d ? d->foreground : now.isPattern() ? draw::Color::blackColor() : now;
            if (n == 0) {
                if (now.isPattern()) changeFill(inv, g, [fg](const FillStyleElement& f) { return f.styleWithColor(fg); });
                return JSValue();
            }
            // Drawn on white until the script gives a pattern background colour.
            const auto c = patternColorForRow(long(n), fg, d ? d->background : draw::Color::whiteColor());
            if (!c) {
                inv.fail(zjs::CommandFailedError, "The Pattern Palette is not available.");
                return JSValue();
            }
            changeFill(inv, g, [c](const FillStyleElement& f) { return f.styleWithColor(*c); });
            return JSValue();
        }};
    t["scriptPatternBackgroundColor"] = {
        [](Invocation& inv) {
            auto f = inv.receiver<Graphic>().fillStyle();
            const auto d = f ? describePatternColor(f->color()) : std::nullopt;
            return d ? zjs::colorValue(d->background) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            std::string message;
            const auto bg = zjs::colorFromValue(inv.value, message);
            if (!bg) {
                inv.fail(zjs::WrongKindError, message);
                return JSValue();
            }
            const auto d = describePatternColor(zdprops::fillOf(g)->color());
            if (!d) {
                inv.fail(zjs::CommandFailedError, "The fill has no pattern: set its fill pattern first.");
                return JSValue();
            }
            if (const auto c = patternColorForRow(d->row, d->foreground, *bg))
                changeFill(inv, g, [c](const FillStyleElement& f) { return f.styleWithColor(*c); });
            return JSValue();
        }};
    t["scriptBlendColor"] = {
        [](Invocation& inv) {
            auto f = zdprops::fillOf(inv.receiver<Graphic>());
            return f->tripleBlend() ? zjs::colorValue(f->middleColor()) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            if (inv.value.isNull() || inv.value.isUndefined()) {
                changeFill(inv, g, [](const FillStyleElement& f) { return f.styleWithTripleBlend(false); });
                return JSValue();
            }
            std::string message;
            auto c = zjs::colorFromValue(inv.value, message);
            if (!c) {
                inv.fail(zjs::WrongKindError, message);
                return JSValue();
            }
            changeFill(inv, g, [c](const FillStyleElement& f) { return f.styleWithTripleBlend(true)->styleWithMiddleColor(*c); });
            return JSValue();
        }};
    t["scriptBlendMiddleFraction"] = {
        [](Invocation& inv) { return JSValue(zdprops::fillOf(inv.receiver<Graphic>())->middleFraction()); },
        [](Invocation& inv) {
            const double v = std::clamp(inv.value.toNumber(), 0.0, 1.0);
            changeFill(inv, inv.receiver<Graphic>(), [v](const FillStyleElement& f) { return f.styleWithMiddleFraction(v); });
            return JSValue();
        }};
    t["scriptGradientCenter"] = {
        [](Invocation& inv) { return zjs::pointValue(zdprops::fillOf(inv.receiver<Graphic>())->gradientCenter()); },
        [](Invocation& inv) {
            const draw::Point p = *zjs::pointFromValue(inv.value);
            changeFill(inv, inv.receiver<Graphic>(), [p](const FillStyleElement& f) { return f.styleWithGradientCenter(p); });
            return JSValue();
        }};
    t["scriptImageFill"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            if (!fill || fill->isEmpty()) return JSValue::null();
            const auto& ref = fill->imageReference();
            if (!ref->linkedPath().empty()) return JSValue(ref->linkedPath());
            return ref->originalData() ? JSValue(hexText(*ref->originalData())) : JSValue::null();
        },
        [](Invocation& inv) {
            auto& g = inv.receiver<SolidGraphic>();
            ZDModel* m = g.model();
            ZDPortfolio* p = m ? m->portfolio() : nullptr;
            if (inv.value.isNull() || inv.value.isUndefined()) {
                fnd::UndoManager* um = m ? undoFor(inv, *m) : undoFor(inv, g);
                if (!inv.failed() && g.imageFill()) g.setImageFill(nullptr, um);
                return JSValue();
            }
            const std::string text = inv.value.toString();
            std::string extension = "png";
            std::optional<fnd::Bytes> bytes = fileBytes(text);
            const bool file = bytes.has_value();
            if (file) {
                const std::size_t dot = text.rfind('.');
                if (dot != std::string::npos && text.find('/', dot) == std::string::npos) extension = text.substr(dot + 1);
            } else {
                bytes = bytesFromHexText(text);
            }
            std::shared_ptr<ImageReference> ref;
            if (bytes) {
                auto made = ImageReference::referenceWithData(std::move(*bytes), extension);
                if (made.ok()) ref = made.value();
            }
            if (ref && file) ref->setLinkedPath(text);
            if (ref && p) ref = p->addImageReference(ref);
            if (!ref || !ref->image()) {
                inv.fail(zjs::CommandFailedError, "No such image: File didn't exist or couldn't be read as image");
                return JSValue();
            }
            fnd::UndoManager* um = m ? undoFor(inv, *m) : undoFor(inv, g);
            if (inv.failed()) return JSValue();
            auto old = g.imageFill();
            g.setImageFill(old ? old->fillWithImageReference(ref) : std::make_shared<const ImageFill>(ref), um);
            return JSValue();
        }};
    t["scriptImageSizing"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            return termFor("image sizing", fill && !fill->isEmpty() ? fill->imageSizing() : -1);
        },
        [](Invocation& inv) {
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("image sizing"));
            if (!e || e->value < 0) return JSValue();
            const int sizing = int(e->value);
            changeImageFill(inv, inv.receiver<SolidGraphic>(), [sizing](const ImageFill& f) { return f.fillWithImageSizing(sizing); });
            return JSValue();
        }};
    t["tiledImage"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            return JSValue(fill && !fill->isEmpty() && fill->imageSizing() == ImageFill::Tile);
        },
        [](Invocation& inv) {
            const int sizing = inv.value.toBoolean() ? ImageFill::Tile : ImageFill::Natural;
            changeImageFill(inv, inv.receiver<SolidGraphic>(), [sizing](const ImageFill& f) { return f.fillWithImageSizing(sizing); });
            return JSValue();
        }};
    t["scriptImageScale"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            return JSValue(fill ? fill->computedScale() : 1.0);
        },
        [](Invocation& inv) {
            const double scale = inv.value.toNumber();
            if (!checkPositive(inv, scale, "An image scale must be greater than 0.")) return JSValue();
            changeImageFill(inv, inv.receiver<SolidGraphic>(), [scale](const ImageFill& f) { return f.fillWithComputedScale(scale, scale); });
            return JSValue();
        }};
    t["scriptImageOffset"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            return zjs::pointValue(fill ? fill->imageOffset() : draw::Point{0, 0});
        },
        [](Invocation& inv) {
            const draw::Point p = *zjs::pointFromValue(inv.value);
            changeImageFill(inv, inv.receiver<SolidGraphic>(), [p](const ImageFill& f) { return f.fillWithImageOffset(p); });
            return JSValue();
        }};
    // Scripts see magnets from -1 to 1 across the bounds; the model keeps halves of that.
    t["scriptMagnets"] = {
        [](Invocation& inv) {
            std::vector<JSValue> out;
            for (const auto& m : inv.receiver<ZDMagneticGraphic>().magnets()) out.push_back(zjs::pointValue({m.x * 2, m.y * 2}));
            return listOf(out);
        },
        [](Invocation& inv) {
            auto& g = inv.receiver<ZDMagneticGraphic>();
            std::vector<draw::Point> magnets;
            for (const auto& v : inv.value.array()) {
                const draw::Point p = *zjs::pointFromValue(v);
                magnets.push_back({std::clamp(p.x, -1.0, 1.0) / 2, std::clamp(p.y, -1.0, 1.0) / 2});
            }
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.setMagnets(std::move(magnets), um);
            return JSValue();
        }};
}

KeyTable gridKeys() {
    KeyTable t;
    auto color = [](draw::Color GridInfo::*member) {
        return Accessors{[member](Invocation& inv) { return zjs::colorValue(inv.receiver<ZDModel>().gridInfo().*member); },
                         [member](Invocation& inv) {
                             auto& m = inv.receiver<ZDModel>();
                             std::string message;
                             auto c = zjs::colorFromValue(inv.value, message);
                             if (!c) {
                                 inv.fail(zjs::WrongKindError, message);
                                 return JSValue();
                             }
                             fnd::UndoManager* um = undoFor(inv, m);
                             if (inv.failed()) return JSValue();
                             GridInfo grid = m.gridInfo();
                             grid.*member = *c;
                             m.setGridInfo(grid, um);
                             return JSValue();
                         }};
    };
    t["scriptGridColor"] = color(&GridInfo::gridColor);
    t["scriptMajorGridColor"] = color(&GridInfo::majorGridColor);
    return t;
}

KeyTable layerKeys() {
    KeyTable t;
    auto undo = [](Invocation& inv, ZDLayer& l) { return undoFor(inv, l.model() ? l.model()->portfolio() : nullptr, nullptr); };
    t["name"] = {[](Invocation& inv) { return JSValue(inv.receiver<ZDLayer>().name()); },
                 [undo](Invocation& inv) {
                     auto& l = inv.receiver<ZDLayer>();
                     fnd::UndoManager* um = undo(inv, l);
                     if (!inv.failed()) l.setName(inv.value.toString(), um);
                     return JSValue();
                 }};
    auto flag = [undo](bool (ZDLayer::*get)() const, void (ZDLayer::*set)(bool, fnd::UndoManager*)) {
        return Accessors{[get](Invocation& inv) { return JSValue((inv.receiver<ZDLayer>().*get)()); },
                         [undo, set](Invocation& inv) {
                             auto& l = inv.receiver<ZDLayer>();
                             fnd::UndoManager* um = undo(inv, l);
                             if (!inv.failed()) (l.*set)(inv.value.toBoolean(), um);
                             return JSValue();
                         }};
    };
    t["visible"] = flag(&ZDLayer::isVisible, &ZDLayer::setIsVisible);
    t["printable"] = flag(&ZDLayer::isPrintable, &ZDLayer::setIsPrintable);
    t["locked"] = flag(&ZDLayer::isLocked, &ZDLayer::setIsLocked);
    t["graphics"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& g : inv.receiver<ZDLayer>().graphics()) out.push_back(graphicValue(g));
        return listOf(out);
    };
    t["canvas"].get = [](Invocation& inv) { return canvasValue(inv.receiver<ZDLayer>().model()); };
    t["shared"].get = [](Invocation& inv) { return JSValue(inv.receiver<ZDLayer>().isLayerClone()); };
    return t;
}

KeyTable groupKeys() {
    KeyTable t;
    t["members"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& g : inv.receiver<Group>().graphics()) out.push_back(graphicValue(g));
        return listOf(out);
    };
    return t;
}

KeyTable tableKeys() {
    KeyTable t;
    t["numberOfRows"].get = [](Invocation& inv) { return JSValue(inv.receiver<TableGroup>().numberOfRows()); };
    t["numberOfColumns"].get = [](Invocation& inv) { return JSValue(inv.receiver<TableGroup>().numberOfColumns()); };
    return t;
}

KeyTable lineKeys() {
    KeyTable t;
    auto end = [](bool head) {
        return Accessors{
            [head](Invocation& inv) {
                auto& l = inv.receiver<LineGraphic>();
                const auto& c = head ? l.head() : l.tail();
                return c ? graphicValue(c->target()) : JSValue::null();
            },
            [head](Invocation& inv) {
                auto& l = inv.receiver<LineGraphic>();
                auto target = inv.runtime.target<Graphic>(inv.value, "Graphic");
                if (target && target->model() != l.model()) return JSValue();  // another canvas: ignored
                fnd::UndoManager* um = undoFor(inv, l);
                if (inv.failed()) return JSValue();
                auto c = target ? std::make_shared<Connection>(target, 0) : nullptr;
                if (head) l.setHead(c, um);
                else l.setTail(c, um);
                return JSValue();
            }};
    };
    t["scriptSource"] = end(false);
    t["scriptDestination"] = end(true);
    // Magnets: the end's connection to the same target with another magnet (undoable).
    auto magnet = [](bool head) {
        return Accessors{
            [head](Invocation& inv) {
                auto& l = inv.receiver<LineGraphic>();
                const auto& c = head ? l.head() : l.tail();
                return JSValue(c ? c->targetInfo() : 0);
            },
            [head](Invocation& inv) {
                auto& l = inv.receiver<LineGraphic>();
                const auto& c = head ? l.head() : l.tail();
                auto target = c ? c->target() : nullptr;
                if (!target) return JSValue();
                fnd::UndoManager* um = undoFor(inv, l);
                if (inv.failed()) return JSValue();
                auto moved = std::make_shared<Connection>(target, std::max(0, int(inv.value.toNumber())));
                if (head) l.setHead(moved, um);
                else l.setTail(moved, um);
                return JSValue();
            }};
    };
    t["scriptHeadMagnet"] = magnet(true);
    t["scriptTailMagnet"] = magnet(false);
    t["scriptLineType"] = {
        [](Invocation& inv) {
            static const char* terms[] = {"straight", "curved", "orthogonal", "bezier"};
            int type = inv.receiver<LineGraphic>().lineType();
            return type >= 0 && type < 4 ? JSValue(terms[type]) : JSValue::null();
        },
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            const auto& e = enumerators("line type");
            const zjs::Enumerator* found = zjs::enumeratorFromValue(inv.value, e);
            fnd::UndoManager* um = undoFor(inv, l);
            if (!inv.failed() && found) setValueForKey(l, fnd::Value(found->value), ZDPropertyKey::LineType, um);
            return JSValue();
        }};
    addLineKeys(t);
    return t;
}

// ---- canvases -----------------------------------------------------------------------------

template <class Test>
JSValue graphicsOf(ZDModel& m, Test test) {
    std::vector<JSValue> out;
    for (const auto& g : m.graphics())
        if (test(*g)) out.push_back(graphicValue(g));
    return listOf(out);
}

// Applies a properties record to a graphic through its proxy (each as a
// script would set it); the record was checked before anything changed.
// A value the record's check let through but the graphic refuses (a font
// that is not installed) takes the new graphic away again, so that the
// failing command leaves the canvas as it was.
void applyProperties(Invocation& inv, const std::shared_ptr<Graphic>& g, const JSValue& properties,
                     const std::vector<std::string>& skip) {
    auto proxy = inv.runtime.wrap(ZDScriptBridge::classForGraphic(*g), g).object();
    // The text comes first: the text properties then style the text there is.
    std::vector<std::pair<std::string, JSValue>> ordered;
    for (const auto& [k, v] : properties.dictionary()) {
        if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
        if (k == "text") ordered.insert(ordered.begin(), {k, v});
        else ordered.push_back({k, v});
    }
    for (const auto& [k, v] : ordered) {
        std::string error;
        proxy->setProperty(k, v, error);
        if (!error.empty()) {
            inv.fail(zjs::WrongKindError, error);
            if (ZDModel* m = g->model()) m->removeGraphics({g.get()}, undoFor(inv, *m));
            return;
        }
    }
}

// The first failure the record would give the new object's class, or none.
// Given `dropped`, a value of the wrong kind is no failure: its key is added
// there and the new object keeps its own value for it.
bool checkProperties(Invocation& inv, const std::string& className, const JSValue& properties,
                     const std::vector<std::string>& extra, std::vector<std::string>* dropped = nullptr) {
    const ZDScriptDictionary& d = ZDScriptDictionary::shared();
    for (const auto& [k, v] : properties.dictionary()) {
        if (std::find(extra.begin(), extra.end(), k) != extra.end()) continue;
        const ZDScriptDictionaryProperty* found = d.propertyNamed(className, k);
        zjs::ErrorContext context = zjs::propertyContext(className, k);
        if (!found || !found->writable) {
            inv.error = zjs::ScriptError{zjs::WrongKindError,
                                         found ? "The property \"" + k + "\" of " + className + " is read-only."
                                               : className + " has no property \"" + k + "\".",
                                         context};
            return false;
        }
        if (auto bad = zjs::checkValue(v, d.typeNamed(found->type, found->optional), k, context)) {
            if (dropped) {
                dropped->push_back(k);
                continue;
            }
            inv.error = bad;
            return false;
        }
    }
    return true;
}

std::shared_ptr<LineGraphic> connect(Invocation& inv, Graphic& from, const std::shared_ptr<Graphic>& to,
                                     const JSValue& properties) {
    ZDModel* m = from.model();
    if (!m || to->model() != m) return nullptr;  // only within one canvas
    if (!checkProperties(inv, "Line", properties, {})) return nullptr;
    fnd::UndoManager* um = undoFor(inv, from);
    if (inv.failed()) return nullptr;
    auto line = addNewLineFromTail(&from, to.get(), nullptr, um);
    if (line) applyProperties(inv, line, properties, {});
    return line;
}

// The labels riding on a line, in the order its canvas holds them.
std::vector<Graphic*> labelsOf(LineGraphic& l) {
    std::vector<Graphic*> all, out;
    l.addLabelGraphics(all);
    for (Graphic* g : all)
        if (g->model() && g->labelConnection() && g->labelConnection()->targetGraphic() == &l) out.push_back(g);
    return out;
}

// Attaches a solid graphic as a label of the line (on the line's layer when it is on no canvas).
bool attachLabel(Invocation& inv, LineGraphic& l, const std::shared_ptr<Graphic>& label) {
    if (!label || !dynamic_cast<SolidGraphic*>(label.get())) {
        inv.fail(zjs::CommandFailedError, "Line label must be a solid graphic");
        return false;
    }
    if (label->model() && label->model() != l.model()) {
        inv.fail(zjs::BadArgumentError, "A label must be on the line's canvas.");
        return false;
    }
    fnd::UndoManager* um = undoFor(inv, l);
    if (inv.failed()) return false;
    if (!label->model())
        if (ZDLayer* layer = l.layer()) layer->addGraphic(label, um);
    auto c = std::make_shared<Connection>(l.shared_from_this(), -1);
    c->setPosition(0.5);
    label->setLabelConnection(c, um);
    return true;
}

void addLineKeys(KeyTable& t) {
    t["scriptHopType"] = {
        [](Invocation& inv) {
            auto s = inv.receiver<LineGraphic>().lineStyle();
            JSValue term = termFor("hop type", s ? s->hopType() : 0);
            return term.isNull() ? termFor("hop type", 0) : term;
        },
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("hop type"));
            if (!e) return JSValue();
            fnd::UndoManager* um = undoFor(inv, l);
            if (!inv.failed()) l.setHopType(int(e->value), um);
            return JSValue();
        }};
    t["scriptPointList"] = {
        [](Invocation& inv) {
            std::vector<JSValue> out;
            for (const auto& p : inv.receiver<LineGraphic>().points()) out.push_back(zjs::pointValue(p));
            return listOf(out);
        },
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            std::vector<draw::Point> points;
            for (const auto& v : inv.value.array()) points.push_back(*zjs::pointFromValue(v));
            if (points.size() < 2) {
                inv.fail(zjs::CommandFailedError, "A line has at least two points.");
                return JSValue();
            }
            fnd::UndoManager* um = undoFor(inv, l);
            if (!inv.failed()) l.setPoints(std::move(points), um);
            return JSValue();
        }};
    // A Bezier line's path: its start, then each segment's two control points and end point.
    t["scriptControlPointList"] = {
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            if (l.lineType() != StrokeStyleElement::BezierLine) return JSValue::null();
            const auto& p = l.points();
            const auto& cps = l.relativeControlPoints();
            std::vector<JSValue> out;
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (i > 0) {
                    const draw::Point c1 = p[i - 1] + (2 * (i - 1) < cps.size() ? cps[2 * (i - 1)] : draw::Point{});
                    const draw::Point c2 = p[i] + (2 * i - 1 < cps.size() ? cps[2 * i - 1] : draw::Point{});
                    out.push_back(zjs::pointValue(c1));
                    out.push_back(zjs::pointValue(c2));
                }
                out.push_back(zjs::pointValue(p[i]));
            }
            return listOf(out);
        },
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            const auto& list = inv.value.array();
            if (list.size() < 4 || (list.size() - 1) % 3 != 0) return JSValue();  // not a path: ignored
            std::vector<draw::Point> e;
            for (const auto& v : list) e.push_back(*zjs::pointFromValue(v));
            std::vector<draw::Point> points, cps;
            for (std::size_t i = 0; i < e.size(); i += 3) points.push_back(e[i]);
            for (std::size_t i = 1; i < e.size(); i += 3) {
                cps.push_back(e[i] - e[i - 1]);
                cps.push_back(e[i + 1] - e[i + 2]);
            }
            fnd::UndoManager* um = undoFor(inv, l);
            if (inv.failed()) return JSValue();
            if (l.lineType() != StrokeStyleElement::BezierLine) l.setLineType(StrokeStyleElement::BezierLine, um);
            l.setPoints(std::move(points), um);
            l.setRelativeControlPoints(std::move(cps), um);
            return JSValue();
        }};
    t["scriptLabels"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (Graphic* g : labelsOf(inv.receiver<LineGraphic>())) out.push_back(graphicValue(g));
        return listOf(out);
    };
}

CommandTable lineCommands() {
    CommandTable t;
    // Points by index: the ends attached to graphics stay where they are.
    auto guarded = [](LineGraphic& l, double index) {
        const double n = double(l.pointCount());
        return index < 0 || index >= n || (l.tail() && index == 0) || (l.head() && index >= n - 1);
    };
    t["replacePoint"] = [guarded](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        const double index = inv.argument(0).toNumber();
        const draw::Point p = *zjs::pointFromValue(inv.argument(1));
        if (guarded(l, index) || p.x < 0 || p.y < 0) return JSValue();
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed()) l.setPoint(p, std::size_t(index), um);
        return JSValue();
    };
    t["removePoint"] = [guarded](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        const double index = inv.argument(0).toNumber();
        if (guarded(l, index) || l.pointCount() <= 2) return JSValue();
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed()) l.removePointAtIndex(std::size_t(index), um);
        return JSValue();
    };
    t["insertPoint"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        const std::size_t n = l.pointCount();
        const double at = inv.argument(1).isNumber() ? inv.argument(1).toNumber() : double(n);
        if (at < 0 || at > double(n) || n < 2) {
            inv.fail(zjs::BadArgumentError, "The index must be from 0 to " + std::to_string(n) + ".");
            return JSValue();
        }
        std::size_t index = std::size_t(at);
        draw::Point p = *zjs::pointFromValue(inv.argument(0));
        const bool unset = p.x < 0 || p.y < 0;
        if (index == 0) {
            if (l.tail()) index = 1;  // an attached start keeps its point first
            else if (unset) return JSValue();
        }
        if (index == n) {
            if (l.head()) index = n - 1;  // an attached end keeps its point last
            else if (unset) return JSValue();
        }
        if (unset) {
            const draw::Point a = l.pointAtIndex(index - 1), b = l.pointAtIndex(index);
            p = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        }
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed()) l.insertPoint(p, index, um);
        return JSValue();
    };
    t["addLabel"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        auto label = inv.runtime.target<Graphic>(inv.argument(0), "Graphic");
        if (attachLabel(inv, l, label)) return graphicValue(label);
        return JSValue::null();
    };
    t["makeLabel"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 80, 20});
        label->setFillStyleDraws(false, nullptr);
        label->setStrokeStyleDraws(false, nullptr);
        label->setShadowStyleDraws(false, nullptr);
        label->setTextContents(fnd::localizedString("Line Label"), nullptr);
        setValueForKey(*label, fnd::Value(TextPositionStyle::FlowOverflow), ZDPropertyKey::TextFlow, nullptr);
        if (!attachLabel(inv, l, label)) return JSValue::null();
        if (const JSValue& props = inv.argument(0); props.isDictionary()) {
            if (!checkProperties(inv, "Shape", props, {})) return JSValue::null();
            applyProperties(inv, label, props, {});
        }
        return graphicValue(std::static_pointer_cast<Graphic>(label));
    };
    t["removeLabel"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        auto labels = labelsOf(l);
        const double index = inv.argument(0).toNumber();
        if (index < 0 || index >= double(labels.size())) {
            inv.fail(zjs::BadArgumentError, "The line has no label " + std::to_string(long(index)) + ".");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed() && l.model()) l.model()->removeGraphics({labels[std::size_t(index)]}, um);
        return JSValue();
    };
    return t;
}

// The properties of a graphic riding on a line.
// One Bezier point at a time: replaced in place; points come and go only in threes, through the list.
CommandTable shapeCommands() {
    CommandTable c;
    const Accessors list = shapeKeys()["scriptPointList"];
    c["replaceBezierPoint"] = [list](Invocation& inv) {
        auto& g = inv.receiver<ShapedGraphic>();
        if (!dynamic_cast<const BezierShape*>(g.shape().get())) return JSValue();
        const draw::Point p = *zjs::pointFromValue(inv.argument(1));
        if (p.x < 0 || p.y < 0) return JSValue();  // an unset point changes nothing
        JSValue::Array points = list.get(inv).array();
        const double index = inv.argument(0).toNumber();
        if (index < 0 || index >= double(points.size())) {
            inv.fail(zjs::BadArgumentError, "The shape has no point " + std::to_string(long(index)) + ".");
            return JSValue();
        }
        points[std::size_t(index)] = zjs::pointValue(p);
        inv.value = JSValue(std::move(points));
        return list.set(inv);
    };
    auto refuse = [](Invocation& inv) {
        inv.fail(zjs::CommandFailedError,
                 "Points must be in multiples of three (end point plus two bezier control points), and there must be at "
                 "least 6 points.");
        return JSValue();
    };
    c["insertBezierPoint"] = refuse;
    c["removeBezierPoint"] = refuse;
    return c;
}

void addLabelKeys(KeyTable& t) {
    t["scriptLabelConnection"] = {
        [](Invocation& inv) { return graphicValue(inv.receiver<Graphic>().labelConnectionLine()); },
        [](Invocation& inv) {
            auto line = std::dynamic_pointer_cast<LineGraphic>(inv.runtime.target<Graphic>(inv.value, "Line"));
            if (line) attachLabel(inv, *line, inv.receiverPointer<Graphic>());
            return JSValue();
        }};
    auto number = [](bool offset) {
        return Accessors{[offset](Invocation& inv) {
                             const auto& c = inv.receiver<Graphic>().labelConnection();
                             return c ? JSValue(offset ? c->offset() : c->position()) : JSValue::null();
                         },
                         [offset](Invocation& inv) {
                             Graphic& g = inv.receiver<Graphic>();
                             if (!g.labelConnection() || !inv.value.isNumber()) return JSValue();
                             fnd::UndoManager* um = undoFor(inv, g);
                             if (inv.failed()) return JSValue();
                             setValueForKey(g, fnd::Value(inv.value.toNumber()),
                                            offset ? ZDPropertyKey::LabelOffset : ZDPropertyKey::LabelPosition, um);
                             return JSValue();
                         }};
    };
    t["scriptLabelOffset"] = number(true);
    t["scriptLabelPosition"] = number(false);
    t["scriptLabelRotationType"] = {
        [](Invocation& inv) {
            const auto& c = inv.receiver<Graphic>().labelConnection();
            return c ? termFor("label rotation type", c->rotationType()) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("label rotation type"));
            if (!g.labelConnection() || !e) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) setValueForKey(g, fnd::Value(e->value), ZDPropertyKey::LabelRotationType, um);
            return JSValue();
        }};
}

JSValue setCanvasGrid(Invocation& inv);
void addCanvasSettingKeys(KeyTable& t);

KeyTable canvasKeys() {
    KeyTable t;
    t["name"] = {[](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().sheetTitle()); },
                 [](Invocation& inv) {
                     auto& m = inv.receiver<ZDModel>();
                     fnd::UndoManager* um = undoFor(inv, m);
                     if (!inv.failed()) m.setSheetTitle(inv.value.toString(), um);
                     return JSValue();
                 }};
    t["scriptID"].get = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        return JSValue(m.portfolio() ? m.portfolio()->indexOfModel(&m) : -1L);
    };
    t["graphics"].get = [](Invocation& inv) { return graphicsOf(inv.receiver<ZDModel>(), [](Graphic&) { return true; }); };
    t["shapes"].get = [](Invocation& inv) {
        return graphicsOf(inv.receiver<ZDModel>(), [](Graphic& g) { return dynamic_cast<ShapedGraphic*>(&g) != nullptr; });
    };
    // Polygons are the shapes by another name.
    t["polygons"].get = [](Invocation& inv) {
        return graphicsOf(inv.receiver<ZDModel>(), [](Graphic& g) { return dynamic_cast<ShapedGraphic*>(&g) != nullptr; });
    };
    t["solids"].get = [](Invocation& inv) {
        return graphicsOf(inv.receiver<ZDModel>(), [](Graphic& g) { return dynamic_cast<SolidGraphic*>(&g) != nullptr; });
    };
    t["lines"].get = [](Invocation& inv) {
        return graphicsOf(inv.receiver<ZDModel>(), [](Graphic& g) { return dynamic_cast<LineGraphic*>(&g) != nullptr; });
    };
    t["groups"].get = [](Invocation& inv) {
        return graphicsOf(inv.receiver<ZDModel>(), [](Graphic& g) { return dynamic_cast<Group*>(&g) != nullptr; });
    };
    t["subgraphs"].get = [](Invocation& inv) {
        return graphicsOf(inv.receiver<ZDModel>(), [](Graphic& g) { return dynamic_cast<Subgraph*>(&g) != nullptr; });
    };
    t["gridInfo"].get = [](Invocation& inv) { return gBridge ? gBridge->runtime().wrap("GridSettings", inv.target) : JSValue::null(); };
    t["gridInfo"].set = [](Invocation& inv) { return setCanvasGrid(inv); };
    addCanvasSettingKeys(t);
    t["document"].get = [](Invocation& inv) { return documentOf(inv.receiver<ZDModel>().portfolio()); };
    // The background graphic; setting a graphic gives the background that graphic's style.
    t["scriptCanvasBackground"] = {
        [](Invocation& inv) { return graphicValue(inv.receiver<ZDModel>().canvasBackgroundGraphic()); },
        [](Invocation& inv) {
            auto& m = inv.receiver<ZDModel>();
            auto from = inv.runtime.target<Graphic>(inv.value, "Graphic");
            if (!from) {
                inv.fail(zjs::WrongKindError, "The canvas background takes the style of a graphic.");
                return JSValue();
            }
            fnd::UndoManager* um = undoFor(inv, m);
            if (inv.failed()) return JSValue();
            std::shared_ptr<Graphic> background = m.canvasBackgroundGraphic();
            if (!background) {
                background = m.makeCanvasBackgroundGraphic();
                m.setCanvasBackgroundGraphic(background, um);
            }
            StyleDictionary style;
            from->addStylesToDictionary(style);
            background->applyStyle(style, um);
            return JSValue();
        }};
    t["scriptLayers"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        if (gBridge)
            for (const auto& l : inv.receiver<ZDModel>().combinedLayers()) out.push_back(gBridge->layer(l));
        return listOf(out);
    };
    // Layers are added, moved and removed one by one, never swapped as a list.
    t["scriptLayers"].refusal = "Cannot directly assign to layers array.";
    t["scriptAutomaticLayout"] = {
        [](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().layoutInfo().autoLayout() == LayoutInfo::AutoLayoutOn); },
        [](Invocation& inv) {
            auto& m = inv.receiver<ZDModel>();
            fnd::UndoManager* um = undoFor(inv, m);
            if (inv.failed()) return JSValue();
            LayoutInfo info = m.layoutInfo();
            info.setAutoLayout(inv.value.toBoolean() ? LayoutInfo::AutoLayoutOn : LayoutInfo::AutoLayoutOff);
            m.setLayoutInfo(info, um);
            return JSValue();
        }};
    return t;
}

CommandTable canvasCommands() {
    CommandTable t;
    t["import"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        auto source = readForImport(inv, &m);
        if (!source) return JSValue();
        fnd::UndoManager* um = undoFor(inv, m.portfolio(), nullptr);
        if (inv.failed()) return JSValue();
        if (source->models().empty()) return JSValue();
        // A copy of the whole canvas keeps the lines' connections; its graphics move over.
        std::shared_ptr<ZDModel> copy = source->models().front()->duplicate();
        if (!copy) {
            inv.fail(zjs::CommandFailedError, "The file's canvas cannot be copied.");
            return JSValue();
        }
        std::vector<std::shared_ptr<Graphic>> graphics = copy->graphics();
        std::vector<Graphic*> raw;
        for (const auto& g : graphics) raw.push_back(g.get());
        copy->removeGraphics(raw, nullptr);
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) m.addGraphic(*it, um);
        // The canvas grows to hold them, as a file opened as a new document does.
        ZDImportFilter::growCanvasToHoldImport(m, um);
        return JSValue();
    };
    t["makeShape"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        const JSValue& props = inv.argument(0);
        // A value that is not of its property's kind is left out; the shape takes the others.
        std::vector<std::string> skip{"shapeName", "origin", "size"};
        std::vector<std::string> dropped;
        if (!checkProperties(inv, "Shape", props, {}, &dropped)) return JSValue();
        auto taken = [&](const std::string& key) {
            return props.dictionary().count(key) && std::find(dropped.begin(), dropped.end(), key) == dropped.end();
        };
        skip.insert(skip.end(), dropped.begin(), dropped.end());
        std::string shapeName = "Rectangle";
        auto named = props.dictionary().find("shapeName");
        if (taken("shapeName")) {
            shapeName = named->second.toString();
            if (!Shape::shapeWithShapeName(shapeName)) {
                inv.fail(zjs::BadArgumentError, "No shape named " + shapeName);
                return JSValue();
            }
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        draw::Rect bounds{0, 0, 100, 50};
        const auto& d = props.dictionary();
        if (taken("origin"))
            if (auto p = zjs::pointFromValue(d.at("origin"))) bounds.origin = *p;
        if (taken("size"))
            if (auto p = zjs::pointFromValue(d.at("size"))) bounds.size = {std::max(0.0, p->x), std::max(0.0, p->y)};
        auto g = ShapedGraphic::graphicWithShapeName(shapeName, bounds);
        m.addGraphic(g, um);
        applyProperties(inv, g, props, skip);
        return graphicValue(std::static_pointer_cast<Graphic>(g));
    };
    t["makeLine"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        const JSValue& props = inv.argument(0);
        if (!checkProperties(inv, "Line", props, {})) return JSValue();
        const auto& d = props.dictionary();
        auto source = d.count("source") ? inv.runtime.target<Graphic>(d.at("source"), "Graphic") : nullptr;
        auto destination = d.count("destination") ? inv.runtime.target<Graphic>(d.at("destination"), "Graphic") : nullptr;
        if (!d.count("source") && !d.count("destination") && d.count("pointList")) {
            // A free line: its points, at least two.
            std::vector<draw::Point> points;
            if (d.at("pointList").isArray())
                for (const auto& v : d.at("pointList").array())
                    if (auto p = zjs::pointFromValue(v)) points.push_back(*p);
            if (points.size() < 2) {
                inv.fail(zjs::CommandFailedError, "A line has at least two points.");
                return JSValue();
            }
            fnd::UndoManager* um = undoFor(inv, m);
            if (inv.failed()) return JSValue();
            auto line = LineGraphic::lineWithPoints(std::move(points));
            m.addGraphic(line, um);
            applyProperties(inv, line, props, {"pointList"});
            return graphicValue(std::static_pointer_cast<Graphic>(line));
        }
        if (!source || !destination) {
            inv.fail(zjs::MissingValueError, std::string("No value provided for '") + (source ? "destination" : "source") + "'");
            return JSValue();
        }
        if (source->model() != &m || destination->model() != &m) {
            inv.fail(zjs::BadArgumentError, "A line joins graphics of its own canvas.");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        auto line = addNewLineFromTail(source.get(), destination.get(), nullptr, um);
        if (!line) return JSValue::null();
        applyProperties(inv, line, props, {"source", "destination"});
        return graphicValue(std::static_pointer_cast<Graphic>(line));
    };
    t["layout"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        if (m.portfolio() && m.portfolio()->readOnly()) {
            inv.fail(zjs::WrongKindError, "The document is read-only.");
            return JSValue();
        }
        const JSValue& list = inv.argument(0);
        if (list.isArray()) {
            auto graphics = graphicsFrom(inv, list);
            for (const auto& g : graphics)
                if (g->model() != &m) {
                    inv.fail(zjs::BadArgumentError, "Only graphics of the canvas can be laid out.");
                    return JSValue();
                }
            // A list is laid out where its graphics are, without keeping the
            // result inside the canvas's positive quadrant (a whole canvas is).
            LayoutManager::layoutManagerForModel(m)->layoutGraphicsNow(graphics, false);
        } else {
            LayoutManager::layoutManagerForModel(m)->layoutGraphicsNow(m.graphics(), true);
        }
        return JSValue();
    };
    // The canvas's page count (its size, when not measured in pages) fitted
    // to its graphics, undone with the script.
    t["pageAdjust"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        ZDImportFilter::growCanvasToHoldImport(m, um);
        return JSValue();
    };
    t["assemble"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        const auto& list = inv.argument(0).array();
        std::vector<std::shared_ptr<Graphic>> graphics;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto g = inv.runtime.target<Graphic>(list[i], "Graphic");
            if (!g || g->model() != &m) {
                inv.fail(zjs::NotAListError, "Item " + std::to_string(i + 1) + " is not a graphic");
                return JSValue();
            }
            graphics.push_back(g);
        }
        const std::size_t n = graphics.size();
        if (n == 0) return JSValue::null();
        const auto& options = inv.argument(1).dictionary();
        auto subgraph = options.find("subgraph");
        auto shape = options.find("tableShape");
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        if (subgraph != options.end() && subgraph->second.toBoolean())
            return graphicValue(std::static_pointer_cast<Graphic>(groupGraphicsAsSubgraph(graphics, um)));
        if (shape == options.end() || (!shape->second.isArray() && !shape->second.toBoolean())) {
            if (n == 1) return graphicValue(graphics.front());
            return graphicValue(std::static_pointer_cast<Graphic>(Group::groupGraphics(graphics, um)));
        }
        // A table: [rows] or [rows, columns], each positive, matching the count.
        auto fail = [&](const std::string& message) {
            inv.fail(zjs::WrongKindError, message);
            return JSValue();
        };
        if (!shape->second.isArray()) return fail("Must fully specify table shape");
        const auto& dims = shape->second.array();
        if (dims.empty() || dims.size() > 2) return fail("Table shape argument must be a list of 1 or 2 numbers {rows, columns}");
        std::vector<std::size_t> d;
        for (const auto& v : dims) {
            const double x = v.toNumber();
            if (!(x > 0)) return fail("Table shape argument must be a list of positive numbers");
            if (x > double(n)) return fail("Table shape exceeds number of graphics");
            d.push_back(static_cast<std::size_t>(x));
        }
        const std::size_t rows = d[0];
        if (d.size() == 1 && n % rows != 0) return fail("Must fully specify table shape");
        const std::size_t columns = d.size() == 2 ? d[1] : n / rows;
        if (rows * columns != n)
            return fail("Table shape (" + std::to_string(columns) + " by " + std::to_string(rows) +
                        ") must match the number of graphics (" + std::to_string(n) + ")");
        ZDLayer* layer = graphics.front()->layer();
        for (const auto& g : graphics)
            if (g->layer() != layer || g->group()) return fail("The graphics of a table must lie on one layer, outside groups.");
        if (!layer) return JSValue::null();
        // Each column as wide as its widest graphic, each row as tall as its tallest.
        std::vector<double> widths(columns, 0), heights(rows, 0);
        draw::Point origin = graphics.front()->geometricBounds().standardized().origin;
        long front = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const draw::Rect r = graphics[i]->geometricBounds().standardized();
            widths[i % columns] = std::max(widths[i % columns], r.size.width);
            heights[i / columns] = std::max(heights[i / columns], r.size.height);
            origin = {std::min(origin.x, r.origin.x), std::min(origin.y, r.origin.y)};
            const long at = layer->indexOfGraphic(graphics[i].get());
            if (front < 0 || (at >= 0 && at < front)) front = at;
        }
        double y = origin.y, totalWidth = 0, totalHeight = 0;
        for (double w : widths) totalWidth += w;
        for (double h : heights) totalHeight += h;
        for (std::size_t r = 0; r < rows; ++r) {
            double x = origin.x;
            for (std::size_t c = 0; c < columns; ++c) {
                const draw::Rect to{x, y, widths[c], heights[r]};
                const auto& g = graphics[r * columns + c];
                if (!(g->geometricBounds() == to)) g->setBounds(to, um);
                x += widths[c];
            }
            y += heights[r];
        }
        for (const auto& g : graphics) layer->takeOutGraphic(*g, um);
        auto table = TableGroup::tableWithGraphics(graphics, {origin.x, origin.y, totalWidth, totalHeight}, int(rows),
                                                   heights, int(columns), widths);
        if (!table) return JSValue::null();
        // Adopted again with undo, so that redoing gives the table its cells back.
        auto members = table->graphics();
        table->setGraphics({}, nullptr);
        table->setGraphics(members, um);
        table->setGrid(int(rows), int(columns));
        layer->insertGraphic(table, std::size_t(std::max(front, 0L)), um);
        return graphicValue(std::static_pointer_cast<Graphic>(table));
    };
    t["delete"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        ZDPortfolio* p = m.portfolio();
        if (!p || m.isMasterModel() || p->models().size() < 2) {
            inv.fail(zjs::CommandFailedError, "A document keeps at least one canvas.");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (!inv.failed()) p->deleteModels({&m}, {}, um);
        return JSValue();
    };
    t["graphicNamed"] = [](Invocation& inv) {
        const std::string name = inv.argument(0).toString();
        for (const auto& g : inv.receiver<ZDModel>().graphics())
            if (TextArea* text = g->textArea(); text && text->string() == name) return graphicValue(g);
        return JSValue::null();
    };
    t["graphicWithID"] = [](Invocation& inv) {
        const long id = static_cast<long>(inv.argument(0).toNumber());
        for (const auto& g : inv.receiver<ZDModel>().graphics())
            if (g->uniqueID() == id) return graphicValue(g);
        return JSValue::null();
    };
    return t;
}

// ---- layers and grid of a canvas ---------------------------------------------------------

void addCanvasLayerCommands(CommandTable& t) {
    t["addLayer"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        std::size_t at = 0;
        if (!insertionIndex(inv, inv.argument(1), m.combinedLayers().size(), at)) return JSValue();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        auto layer = m.addLayerAtCombinedIndex(at, um);
        if (layer && inv.argument(0).isString() && !inv.argument(0).toString().empty())
            layer->setName(inv.argument(0).toString(), um);
        return layer && gBridge ? gBridge->layer(layer) : JSValue::null();
    };
    // A new shared-layer canvas of the document, shown on this canvas.
    t["addSharedLayer"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        ZDPortfolio* p = m.portfolio();
        if (!p || m.isMasterModel()) {
            inv.fail(zjs::CommandFailedError, "Only a canvas of a document shows shared layers.");
            return JSValue();
        }
        std::size_t at = 0;
        if (!insertionIndex(inv, inv.argument(1), m.combinedLayers().size(), at)) return JSValue();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        auto master = p->addMasterModelWithUndoManager(um);
        if (!master) return JSValue::null();
        if (inv.argument(0).isString() && !inv.argument(0).toString().empty()) master->setSheetTitle(inv.argument(0).toString(), um);
        auto clone = m.addMasterModel(master, at, um);
        return clone && gBridge ? gBridge->layer(clone) : JSValue::null();
    };
    // An own layer moves to the index; a shared layer of another canvas of the
    // document is shown here too; other layers are ignored.
    t["insertLayer"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        auto layer = inv.runtime.target<ZDLayer>(inv.argument(0), "Layer");
        if (!layer) return JSValue::null();
        std::size_t at = 0;
        if (!insertionIndex(inv, inv.argument(1), m.combinedLayers().size(), at)) return JSValue();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        if (layer->model() == &m) {
            m.moveLayer(layer.get(), std::min(at, m.combinedLayers().size() - 1), um);
            return gBridge ? gBridge->layer(layer) : JSValue::null();
        }
        auto clone = std::dynamic_pointer_cast<ZDLayerClone>(layer);
        ZDModel* other = layer->model();
        if (!clone || !other || !m.portfolio() || other->portfolio() != m.portfolio()) return JSValue::null();
        auto shown = m.addMasterModel(clone->masterModel(), at, um);
        return shown && gBridge ? gBridge->layer(shown) : JSValue::null();
    };
    t["removeLayer"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        const auto& layers = m.combinedLayers();
        const double i = inv.argument(0).toNumber();
        if (i < 0 || i >= double(layers.size())) {
            inv.fail(zjs::BadArgumentError, "The canvas has no layer " + std::to_string(long(i)) + ".");
            return JSValue();
        }
        ZDLayer* layer = layers[std::size_t(i)].get();
        if (!layer->isLayerClone() && m.layers().size() < 2) {
            inv.fail(zjs::CommandFailedError, "A canvas keeps at least one layer of its own.");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (!inv.failed()) m.removeLayer(layer, um);
        return JSValue();
    };
}

void addGridSettingKeys(KeyTable& t) {
    auto change = [](Invocation& inv, const std::function<void(GridInfo&)>& edit) {
        auto& m = inv.receiver<ZDModel>();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return;
        GridInfo grid = m.gridInfo();
        edit(grid);
        if (!(grid == m.gridInfo())) m.setGridInfo(grid, um);
    };
    auto flag = [change](bool GridInfo::*member) {
        return Accessors{[member](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().gridInfo().*member); },
                         [change, member](Invocation& inv) {
                             const bool on = inv.value.toBoolean();
                             change(inv, [&](GridInfo& g) { g.*member = on; });
                             return JSValue();
                         }};
    };
    t["showsGrid"] = flag(&GridInfo::showsGrid);
    t["snapsToGrid"] = flag(&GridInfo::snapsToGrid);
    t["gridAbove"] = flag(&GridInfo::gridAbove);
    t["printsGrid"] = flag(&GridInfo::printsGrid);
    t["drawMajorGrid"] = flag(&GridInfo::drawMajorGrid);
    t["gridSpacing"] = {[](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().gridInfo().gridSpacing); },
                        [change](Invocation& inv) {
                            const double v = inv.value.toNumber();
                            if (!checkPositive(inv, v, "The grid spacing must be greater than 0.")) return JSValue();
                            change(inv, [v](GridInfo& g) { g.gridSpacing = v; });
                            return JSValue();
                        }};
    t["majorGridSpacing"] = {[](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().gridInfo().majorGridSpacing); },
                             [change](Invocation& inv) {
                                 const double v = inv.value.toNumber();
                                 if (!checkNotNegative(inv, v, "The major grid spacing cannot be negative."))
                                     return JSValue();
                                 change(inv, [v](GridInfo& g) { g.majorGridSpacing = int(v); });
                                 return JSValue();
                             }};
}

// The canvas takes another canvas's grid settings, or a record of them.
JSValue setCanvasGrid(Invocation& inv) {
    auto& m = inv.receiver<ZDModel>();
    JSValue value = inv.value;
    if (value.isArray()) {
        if (value.array().empty()) return JSValue();
        value = value.array().front();
    }
    if (auto other = inv.runtime.target<ZDModel>(value, "GridSettings")) {
        fnd::UndoManager* um = undoFor(inv, m);
        if (!inv.failed() && !(other->gridInfo() == m.gridInfo())) m.setGridInfo(other->gridInfo(), um);
        return JSValue();
    }
    if (!value.isDictionary()) {
        inv.fail(zjs::WrongKindError, "Attempted to set grid to a value of type " + zjs::valueKindName(value) +
                                          " (must be GridSettings or a record)");
        return JSValue();
    }
    if (!checkProperties(inv, "GridSettings", value, {})) return JSValue();
    auto proxy = inv.runtime.wrap("GridSettings", inv.target).object();
    for (const auto& [k, v] : value.dictionary()) {
        std::string error;
        proxy->setProperty(k, v, error);
        if (!error.empty()) {
            inv.fail(zjs::WrongKindError, error);
            break;
        }
    }
    return JSValue();
}

// ---- canvas size, pages, spacing and layout settings --------------------------------------

void addCanvasSettingKeys(KeyTable& t) {
    auto change = [](Invocation& inv, const std::function<void(ZDModel&, fnd::UndoManager*)>& edit) {
        auto& m = inv.receiver<ZDModel>();
        fnd::UndoManager* um = undoFor(inv, m);
        if (!inv.failed()) edit(m, um);
    };
    t["canvasSizeIsMeasuredInPages"] = {
        [](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().canvasSizeIsMeasuredInPages()); },
        [change](Invocation& inv) {
            const bool on = inv.value.toBoolean();
            change(inv, [on](ZDModel& m, fnd::UndoManager* um) { m.setCanvasSizeIsMeasuredInPages(on, um); });
            return JSValue();
        }};
    auto pages = [change](bool across) {
        return Accessors{[across](Invocation& inv) {
                             auto& m = inv.receiver<ZDModel>();
                             return JSValue(across ? m.horizontalPages() : m.verticalPages());
                         },
                         [change, across](Invocation& inv) {
                             const double n = inv.value.toNumber();
                             if (!(n >= 1)) {
                                 inv.fail(zjs::WrongKindError, "A canvas is at least one page across and down.");
                                 return JSValue();
                             }
                             change(inv, [across, n](ZDModel& m, fnd::UndoManager* um) {
                                 m.setHorizontalPages(across ? int(n) : m.horizontalPages(), across ? m.verticalPages() : int(n), um);
                             });
                             return JSValue();
                         }};
    };
    t["horizontalPages"] = pages(true);
    t["verticalPages"] = pages(false);
    t["scriptPageSize"].get = [](Invocation& inv) { return zjs::sizeValue(inv.receiver<ZDModel>().pageSize()); };
    t["scriptAutoAdjustCanvasSize"] = {
        [](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().canvasSizingMode() != 0); },
        [change](Invocation& inv) {
            const bool on = inv.value.toBoolean();
            if (on == (inv.receiver<ZDModel>().canvasSizingMode() != 0)) return JSValue();
            change(inv, [on](ZDModel& m, fnd::UndoManager* um) { m.setCanvasSizingMode(on ? 1 : 0, um); });
            return JSValue();
        }};
    t["scriptCanvasSize"] = {
        [](Invocation& inv) { return zjs::sizeValue(inv.receiver<ZDModel>().finiteCanvasRect().size); },
        [change](Invocation& inv) {
            if (inv.value.isNull() || inv.value.isUndefined()) return JSValue();
            const auto given = zjs::pointFromValue(inv.value);
            if (!given) {
                inv.fail(zjs::WrongKindError, "A canvas size is [width, height] in points.");
                return JSValue();
            }
            const draw::Point p = *given;
            if (!checkPositive(inv, p, "A canvas size must be greater than 0.")) return JSValue();
            // A size in points: a canvas measured in pages stops being so,
            // as when the size is typed in the canvas inspector.
            change(inv, [p](ZDModel& m, fnd::UndoManager* um) {
                if (m.canvasSizeIsMeasuredInPages()) m.setCanvasSizeIsMeasuredInPages(false, um);
                m.setCanvasSize({p.x, p.y}, um);
                m.printInfoChanged();
            });
            return JSValue();
        }};
    auto alignment = [change](const char* enumeration, bool row) {
        return Accessors{[enumeration, row](Invocation& inv) {
                             auto& m = inv.receiver<ZDModel>();
                             JSValue term = termFor(enumeration, row ? m.rowAlignment() : m.columnAlignment());
                             return term.isNull() ? termFor(enumeration, 0) : term;
                         },
                         [change, enumeration, row](Invocation& inv) {
                             const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators(enumeration));
                             if (!e) return JSValue();
                             const int v = int(e->value);
                             change(inv, [row, v](ZDModel& m, fnd::UndoManager* um) {
                                 if (row) m.setRowAlignment(v, um);
                                 else m.setColumnAlignment(v, um);
                             });
                             return JSValue();
                         }};
    };
    t["scriptRowAlignment"] = alignment("row alignment", true);
    t["scriptColumnAlignment"] = alignment("column alignment", false);
    auto spacing = [change](bool row) {
        return Accessors{[row](Invocation& inv) {
                             auto& m = inv.receiver<ZDModel>();
                             return JSValue(row ? m.spaceBetweenObjectsInRow() : m.spaceBetweenObjectsInColumn());
                         },
                         [change, row](Invocation& inv) {
                             const double v = inv.value.toNumber();
                             change(inv, [row, v](ZDModel& m, fnd::UndoManager* um) {
                                 if (row) m.setSpaceBetweenObjectsInRow(v, um);
                                 else m.setSpaceBetweenObjectsInColumn(v, um);
                             });
                             return JSValue();
                         }};
    };
    t["scriptRowSpacing"] = spacing(true);
    t["scriptColumnSpacing"] = spacing(false);
    t["layoutInfo"].get = [](Invocation& inv) { return gBridge ? gBridge->runtime().wrap("LayoutSettings", inv.target) : JSValue::null(); };
}

KeyTable layoutSettingKeys() {
    KeyTable t;
    auto change = [](Invocation& inv, const std::function<void(LayoutInfo&)>& edit) {
        auto& m = inv.receiver<ZDModel>();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return;
        LayoutInfo info = m.layoutInfo();
        edit(info);
        if (!(info == m.layoutInfo())) m.setLayoutInfo(info, um);
    };
    t["scriptAutomaticLayout"] = {
        [](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().layoutInfo().autoLayout() == LayoutInfo::AutoLayoutOn); },
        [change](Invocation& inv) {
            const bool on = inv.value.toBoolean();
            change(inv, [on](LayoutInfo& i) { i.setAutoLayout(on ? LayoutInfo::AutoLayoutOn : LayoutInfo::AutoLayoutOff); });
            return JSValue();
        }};
    t["scriptLayoutDirection"] = {
        [](Invocation& inv) {
            const JSValue term = termFor("layout direction", inv.receiver<ZDModel>().layoutInfo().hierarchicalOrientation);
            return term.isNull() ? termFor("layout direction", 1) : term;
        },
        [change](Invocation& inv) {
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("layout direction"));
            if (!e) return JSValue();
            const int v = int(e->value);
            change(inv, [v](LayoutInfo& i) { i.hierarchicalOrientation = v; });
            return JSValue();
        }};
    static const char* engines[] = {"dot", "neato", "twopi", "circo"};
    t["scriptLayoutType"] = {
        [](Invocation& inv) {
            const std::string& engine = inv.receiver<ZDModel>().layoutInfo().layoutEngine();
            for (long i = 0; i < 4; ++i)
                if (engine == engines[i]) return termFor("layout type", i);
            return termFor("layout type", 0);
        },
        [change](Invocation& inv) {
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("layout type"));
            if (!e || e->value < 0 || e->value > 3) return JSValue();
            const std::string engine = engines[e->value];
            change(inv, [engine](LayoutInfo& i) { i.engine = engine; });
            return JSValue();
        }};
    auto number = [change](double LayoutInfo::*member, bool LayoutInfo::*overlap) {
        return Accessors{[member](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().layoutInfo().*member); },
                         [change, member, overlap](Invocation& inv) {
                             const double v = inv.value.toNumber();
                             if (!checkNotNegative(inv, v, "A layout spacing cannot be negative.")) return JSValue();
                             change(inv, [=](LayoutInfo& i) {
                                 i.*member = v;
                                 if (overlap) i.*overlap = float(v) == 0;  // no repulsion: the graphics may overlap
                             });
                             return JSValue();
                         }};
    };
    t["scriptHierarchicalRankSeparation"] = number(&LayoutInfo::dotRankSep, nullptr);
    t["scriptHierarchicalObjectSeparation"] = number(&LayoutInfo::dotNodeSep, nullptr);
    t["scriptForceDirectedLineLength"] = number(&LayoutInfo::neatoLineLength, nullptr);
    t["scriptForceDirectedShapeRepulsion"] = number(&LayoutInfo::neatoSeparation, &LayoutInfo::neatoOverlap);
    t["scriptRadialShapeRepulsion"] = number(&LayoutInfo::twopiSeparation, &LayoutInfo::twopiOverlap);
    t["scriptRadialLineLength"] = number(&LayoutInfo::twoPiRankSep, nullptr);
    t["scriptCircularLineLength"] = number(&LayoutInfo::circoMinDist, nullptr);
    return t;
}

// ---- table slices, user data items ----------------------------------------------------------

// A row (column unset), a column (row unset) or a cell of a table.
struct TableSlice {
    std::weak_ptr<TableGroup> table;
    int row = -1, column = -1;
};

// One key of a graphic's user data.
struct UserDataItemRef {
    std::weak_ptr<Graphic> graphic;
    std::string key;
};

JSValue sliceValue(const std::shared_ptr<TableGroup>& table, int row, int column) {
    if (!gBridge || !table) return JSValue::null();
    char key[96];
    std::snprintf(key, sizeof key, "slice:%p:%d:%d", static_cast<const void*>(table.get()), row, column);
    auto held = gBridge->retained(
        key,
        [&] {
            auto s = std::make_shared<TableSlice>();
            s->table = table;
            s->row = row;
            s->column = column;
            return std::static_pointer_cast<void>(s);
        },
        [&](const std::shared_ptr<void>& p) { return static_cast<TableSlice*>(p.get())->table.lock() == table; });
    return gBridge->runtime().wrap("TableSlice", held);
}

JSValue userDataItemValue(const std::shared_ptr<Graphic>& g, const std::string& name) {
    if (!gBridge || !g) return JSValue::null();
    char key[64];
    std::snprintf(key, sizeof key, "userdata:%p:", static_cast<const void*>(g.get()));
    auto held = gBridge->retained(
        key + name,
        [&] {
            auto item = std::make_shared<UserDataItemRef>();
            item->graphic = g;
            item->key = name;
            return std::static_pointer_cast<void>(item);
        },
        [&](const std::shared_ptr<void>& p) { return static_cast<UserDataItemRef*>(p.get())->graphic.lock() == g; });
    return gBridge->runtime().wrap("UserDataItem", held);
}

// The cells a slice covers, row by row.
std::vector<Graphic*> sliceCells(const TableSlice& s, const TableGroup& t) {
    std::vector<Graphic*> out;
    for (int r = 0; r < t.numberOfRows(); ++r)
        for (int c = 0; c < t.numberOfColumns(); ++c)
            if ((s.row < 0 || s.row == r) && (s.column < 0 || s.column == c))
                if (Graphic* g = t.graphicAtRow(r, c)) out.push_back(g);
    return out;
}

KeyTable tableSliceKeys() {
    KeyTable t;
    auto table = [](Invocation& inv) { return inv.receiver<TableSlice>().table.lock(); };
    t["table"].get = [table](Invocation& inv) {
        auto tg = table(inv);
        return tg ? graphicValue(std::static_pointer_cast<Graphic>(tg)) : JSValue::null();
    };
    t["row"].get = [](Invocation& inv) {
        const int r = inv.receiver<TableSlice>().row;
        return r < 0 ? JSValue::null() : JSValue(r);
    };
    t["column"].get = [](Invocation& inv) {
        const int c = inv.receiver<TableSlice>().column;
        return c < 0 ? JSValue::null() : JSValue(c);
    };
    t["graphics"].get = [table](Invocation& inv) {
        std::vector<JSValue> out;
        if (auto tg = table(inv))
            for (Graphic* g : sliceCells(inv.receiver<TableSlice>(), *tg)) out.push_back(graphicValue(g));
        return listOf(out);
    };
    // Width and height: a column's width or the table's, a row's height or the table's.
    t["scriptSize"] = {
        [table](Invocation& inv) {
            auto tg = table(inv);
            const auto& s = inv.receiver<TableSlice>();
            const draw::Rect b = tg->geometricBounds();
            const auto widths = tg->columnWidths(), heights = tg->rowHeights();
            const double w = s.column >= 0 && s.column < int(widths.size()) ? widths[std::size_t(s.column)] : b.size.width;
            const double h = s.row >= 0 && s.row < int(heights.size()) ? heights[std::size_t(s.row)] : b.size.height;
            return zjs::sizeValue({w, h});
        },
        [table](Invocation& inv) {
            auto tg = table(inv);
            const auto& s = inv.receiver<TableSlice>();
            const draw::Point p = *zjs::pointFromValue(inv.value);
            if (!checkPositive(inv, p, "A size must be greater than 0.")) return JSValue();
            fnd::UndoManager* um = undoFor(inv, *tg);
            if (inv.failed()) return JSValue();
            // The cells of the row take the height, those of the column the width.
            for (Graphic* g : sliceCells(s, *tg)) {
                draw::Rect b = g->geometricBounds();
                if (s.column >= 0) b.size.width = p.x;
                if (s.row >= 0) b.size.height = p.y;
                g->setBounds(b, um);
            }
            tg->_fixupAllCells(um);
            if (s.row >= 0 && s.column >= 0) return JSValue();
            // A row's width and a column's height are the table's.
            draw::Rect b = tg->geometricBounds();
            if (s.row >= 0) b.size.width = p.x;
            if (s.column >= 0) b.size.height = p.y;
            if (!(b == tg->geometricBounds())) tg->setBounds(b, um);
            return JSValue();
        }};
    // The width of a row or column alone (a single cell has a size).
    auto wholeRowOrColumn = [](Invocation& inv, const TableSlice& s) {
        return require(inv, (s.row >= 0) != (s.column >= 0), "Use the 'size' attribute for single cells.",
                       zjs::BadArgumentError);
    };
    t["scriptWidth"] = {
        [table, wholeRowOrColumn](Invocation& inv) {
            auto tg = table(inv);
            const auto& s = inv.receiver<TableSlice>();
            if (!wholeRowOrColumn(inv, s)) return JSValue();
            const auto list = s.row >= 0 ? tg->rowHeights() : tg->columnWidths();
            const int at = s.row >= 0 ? s.row : s.column;
            return at < int(list.size()) ? JSValue(list[std::size_t(at)]) : JSValue::null();
        },
        [table, wholeRowOrColumn](Invocation& inv) {
            auto tg = table(inv);
            const auto& s = inv.receiver<TableSlice>();
            if (!wholeRowOrColumn(inv, s)) return JSValue();
            const double w = inv.value.toNumber();
            if (!checkPositive(inv, w, "A width must be greater than 0.")) return JSValue();
            fnd::UndoManager* um = undoFor(inv, *tg);
            if (inv.failed()) return JSValue();
            for (Graphic* g : sliceCells(s, *tg)) {
                draw::Rect b = g->geometricBounds();
                (s.row >= 0 ? b.size.height : b.size.width) = w;
                g->setBounds(b, um);
            }
            tg->_fixupAllCells(um);
            return JSValue();
        }};
    return t;
}

// Rebuilds a table from lists of graphics along an axis (0 rows, 1 columns);
// every check runs before the table changes.
void setTableSlices(Invocation& inv, TableGroup& table, int axis) {
    std::vector<std::vector<std::shared_ptr<Graphic>>> strips;
    std::vector<double> extents;
    for (const JSValue& v : inv.value.array()) {
        std::vector<std::shared_ptr<Graphic>> strip;
        double extent = 0;
        if (auto slice = inv.runtime.target<TableSlice>(v, "TableSlice")) {
            auto other = slice->table.lock();
            if (other)
                for (Graphic* g : sliceCells(*slice, *other)) strip.push_back(g->shared_from_this());
        } else if (v.isArray()) {
            for (std::size_t i = 0; i < v.array().size(); ++i) {
                auto g = inv.runtime.target<Graphic>(v.array()[i], "Graphic");
                if (!g) {
                    inv.fail(zjs::NotAListError, "Item " + std::to_string(i + 1) + " is not a graphic");
                    return;
                }
                strip.push_back(g);
            }
        } else if (v.isDictionary()) {
            const auto& d = v.dictionary();
            if (d.count("size") && d.count("width")) {
                inv.fail(zjs::BadArgumentError, "Cannot specify both a size and a width for a new slice");
                return;
            }
            if (auto gs = d.find("graphics"); gs != d.end())
                for (std::size_t i = 0; i < gs->second.array().size(); ++i) {
                    auto g = inv.runtime.target<Graphic>(gs->second.array()[i], "Graphic");
                    if (!g) {
                        inv.fail(zjs::NotAListError, "Item " + std::to_string(i + 1) + " is not a graphic");
                        return;
                    }
                    strip.push_back(g);
                }
            if (auto w = d.find("width"); w != d.end()) extent = w->second.toNumber();
            if (auto sz = d.find("size"); sz != d.end())
                if (auto p = zjs::pointFromValue(sz->second)) extent = axis == 0 ? p->y : p->x;
        } else {
            inv.fail(zjs::WrongKindError, "A row or column is a slice, a list of graphics or a record.");
            return;
        }
        if (!strips.empty() && strip.size() != strips.front().size()) {
            inv.fail(zjs::BadArgumentError, "Slices must all be of the same size (" + std::to_string(strips.front().size()) +
                                                " != " + std::to_string(strip.size()) + ")");
            return;
        }
        strips.push_back(std::move(strip));
        extents.push_back(extent);
    }
    if (strips.empty() || strips.front().empty()) {
        inv.fail(zjs::BadArgumentError, "Cannot have a table with no contents");
        return;
    }
    std::vector<const Graphic*> seen;
    for (const auto& strip : strips)
        for (const auto& g : strip) {
            if (std::find(seen.begin(), seen.end(), g.get()) != seen.end()) {
                inv.fail(zjs::BadArgumentError, "Attempting to place one graphic into the table twice?");
                return;
            }
            seen.push_back(g.get());
            for (Graphic* up = &table; up; up = up->group())
                if (up == g.get()) {
                    inv.fail(zjs::BadArgumentError, "This graphic cannot be grouped into this table");
                    return;
                }
            if (g->group() && g->group() != &table) {
                inv.fail(zjs::BadArgumentError, "This graphic cannot be grouped into this table");
                return;
            }
            if (g->model() && g->model() != table.model()) {
                inv.fail(zjs::BadArgumentError, "A table takes graphics of its own canvas.");
                return;
            }
        }
    fnd::UndoManager* um = undoFor(inv, table);
    if (inv.failed()) return;
    const int n = int(strips.size()), m = int(strips.front().size());
    const int rows = axis == 0 ? n : m, columns = axis == 0 ? m : n;
    std::vector<std::shared_ptr<Graphic>> cells(std::size_t(rows * columns));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const int r = axis == 0 ? i : j, c = axis == 0 ? j : i;
            cells[std::size_t(r * columns + c)] = strips[std::size_t(i)][std::size_t(j)];
        }
    // Graphics of the canvas outside the table leave their layers; cells left out leave the canvas.
    for (const auto& g : cells)
        if (g->group() != &table && g->layer()) g->layer()->takeOutGraphic(*g, um);
    std::vector<std::shared_ptr<Graphic>> dropped;
    for (const auto& old : table.graphics())
        if (std::find(cells.begin(), cells.end(), old) == cells.end()) dropped.push_back(old);
    const int oldRows = table.numberOfRows(), oldColumns = table.numberOfColumns();
    auto* tp = &table;
    if (um) um->registerUndo(tp, [tp, oldRows, oldColumns] { tp->setGrid(oldRows, oldColumns); });
    table.setGraphics(cells, um);
    table.setGrid(rows, columns);
    // Cells left out stay on the canvas, in front of the table.
    if (ZDLayer* layer = table.layer())
        for (const auto& g : dropped) {
            const long at = layer->indexOfGraphic(&table);
            layer->insertGraphic(g, std::size_t(std::max(at, 0L)), um);
        }
    if (um) um->registerUndo(tp, [tp, rows, columns] { tp->setGrid(rows, columns); });
    for (int i = 0; i < n; ++i)
        if (extents[std::size_t(i)] > 0)
            for (int j = 0; j < m; ++j) {
                Graphic* g = strips[std::size_t(i)][std::size_t(j)].get();
                draw::Rect b = g->geometricBounds();
                (axis == 0 ? b.size.height : b.size.width) = extents[std::size_t(i)];
                g->setBounds(b, um);
            }
    table._fixupAllCells(um);
}

KeyTable userDataItemKeys() {
    KeyTable t;
    t["name"].get = [](Invocation& inv) { return JSValue(inv.receiver<UserDataItemRef>().key); };
    t["graphic"].get = [](Invocation& inv) { return graphicValue(inv.receiver<UserDataItemRef>().graphic.lock()); };
    t["value"] = {
        [](Invocation& inv) {
            auto& item = inv.receiver<UserDataItemRef>();
            auto g = item.graphic.lock();
            const fnd::Value& d = g->userData();
            if (!d.isDictionary()) return JSValue::null();
            auto found = d.dictionaryValue().find(item.key);
            return found == d.dictionaryValue().end() ? JSValue::null() : fromModel(found->second, "");
        },
        [](Invocation& inv) {
            auto& item = inv.receiver<UserDataItemRef>();
            auto g = item.graphic.lock();
            fnd::Dictionary data = g->userData().isDictionary() ? g->userData().dictionaryValue() : fnd::Dictionary{};
            if (inv.value.isNull() || inv.value.isUndefined()) data.erase(item.key);
            else data[item.key] = fnd::Value(inv.value.toString());
            fnd::UndoManager* um = undoFor(inv, *g);
            if (!inv.failed()) g->setUserData(data.empty() ? fnd::Value() : fnd::Value(std::move(data)), um);
            return JSValue();
        }};
    return t;
}

// A stroke enumeration: read as its term (0 for values outside the list), written by term or code.
Accessors strokeEnumeration(const char* enumeration, std::function<long(const StrokeStyleElement&)> read,
                            std::function<std::shared_ptr<const StrokeStyleElement>(const StrokeStyleElement&, long)> write) {
    return {[enumeration, read](Invocation& inv) {
                auto s = inv.receiver<Graphic>().strokeStyle();
                JSValue term = termFor(enumeration, s ? read(*s) : 0);
                return term.isNull() ? termFor(enumeration, 0) : term;
            },
            [enumeration, write](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators(enumeration));
                auto s = g.strokeStyle();
                if (!e || !s) return JSValue();
                fnd::UndoManager* um = undoFor(inv, g);
                if (!inv.failed()) g.setStrokeStyle(write(*s, e->value), um);
                return JSValue();
            }};
}

void addGraphicExtras(KeyTable& t, CommandTable& c) {
    t["scriptLineJoin"] = strokeEnumeration(
        "line join", [](const StrokeStyleElement& s) { return long(s.lineJoin()); },
        [](const StrokeStyleElement& s, long v) { return s.styleWithLineJoin(static_cast<draw::LineJoinStyle>(v)); });
    t["scriptLineCap"] = strokeEnumeration(
        "line cap", [](const StrokeStyleElement& s) { return long(s.lineCap()); },
        [](const StrokeStyleElement& s, long v) { return s.styleWithLineCap(static_cast<draw::LineCapStyle>(v)); });
    t["scriptJump"] = {
        [](Invocation& inv) {
            const auto& l = inv.receiver<Graphic>().link();
            auto jump = l ? l->documentJump() : nullptr;
            return jump ? canvasValue(jump->model()) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            auto canvas = inv.runtime.target<ZDModel>(inv.value, "Canvas");
            ZDModel* own = g.model();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            if (inv.value.isNull() || inv.value.isUndefined()) {
                if (g.link() && g.link()->documentJump()) g.setLink(nullptr, um);
                return JSValue();
            }
            // Only a canvas of the graphic's own document; others are ignored.
            if (!canvas || !own || canvas->portfolio() != own->portfolio()) return JSValue();
            g.setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithModel(canvas.get())), um);
            return JSValue();
        }};
    t["scriptUserDataItems2"].get = [](Invocation& inv) {
        auto g = inv.receiverPointer<Graphic>();
        const fnd::Value& d = g->userData();
        if (!d.isDictionary() || d.dictionaryValue().empty()) return JSValue::null();
        std::vector<std::string> keys;
        for (const auto& [k, v] : d.dictionaryValue()) keys.push_back(k);
        std::sort(keys.begin(), keys.end());
        std::vector<JSValue> out;
        for (const auto& k : keys) out.push_back(userDataItemValue(g, k));
        return listOf(out);
    };
    c["userDataItem"] = [](Invocation& inv) { return userDataItemValue(inv.receiverPointer<Graphic>(), inv.argument(0).toString()); };
    c["addUserDataItems"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        fnd::Dictionary data = g.userData().isDictionary() ? g.userData().dictionaryValue() : fnd::Dictionary{};
        for (const auto& item : inv.argument(0).array()) {
            const auto& d = item.dictionary();
            auto name = d.find("name");
            if (name == d.end() || name->second.isNull() || name->second.isUndefined()) {
                inv.fail(zjs::MissingValueError, "No value provided for 'name'");
                return JSValue();
            }
            if (!name->second.isString()) {
                inv.fail(zjs::WrongKindError, "Attempted to set name to a value of type " + zjs::valueKindName(name->second) +
                                                  " (must be text)");
                return JSValue();
            }
            auto value = d.find("value");
            if (value == d.end() || value->second.isNull() || value->second.isUndefined()) {
                data.erase(name->second.toString());
            } else if (!value->second.isString()) {
                inv.fail(zjs::WrongKindError, "Attempted to set value to a value of type " +
                                                  zjs::valueKindName(value->second) + " (must be text)");
                return JSValue();
            } else {
                data[name->second.toString()] = fnd::Value(value->second.toString());
            }
        }
        fnd::UndoManager* um = undoFor(inv, g);
        if (!inv.failed()) g.setUserData(data.empty() ? fnd::Value() : fnd::Value(std::move(data)), um);
        return JSValue();
    };
    c["removeUserDataItem"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        if (!g.userData().isDictionary()) return JSValue();
        fnd::Dictionary data = g.userData().dictionaryValue();
        if (!data.erase(inv.argument(0).toString())) return JSValue();
        fnd::UndoManager* um = undoFor(inv, g);
        if (!inv.failed()) g.setUserData(data.empty() ? fnd::Value() : fnd::Value(std::move(data)), um);
        return JSValue();
    };
}

// The members of a group of a script class, in member order (a table's top to bottom).
std::vector<std::shared_ptr<Graphic>> membersOfClass(const Group& group, const std::string& className) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : group.graphics())
        if (className.empty() || (gBridge && gBridge->runtime().isKindOf(ZDScriptBridge::classForGraphic(*g), className)))
            out.push_back(g);
    return out;
}

void addGroupExtras(KeyTable& t, CommandTable& c) {
    t["shapes"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& g : membersOfClass(inv.receiver<Group>(), "Shape")) out.push_back(graphicValue(g));
        return listOf(out);
    };
    t["lines"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& g : membersOfClass(inv.receiver<Group>(), "Line")) out.push_back(graphicValue(g));
        return listOf(out);
    };
    c["graphicNamed"] = [](Invocation& inv) {
        const std::string name = inv.argument(0).toString();
        for (const auto& g : inv.receiver<Group>().graphics())
            if (TextArea* text = g->textArea(); text && text->string() == name) return graphicValue(g);
        return JSValue::null();
    };
}

KeyTable subgraphKeys() {
    KeyTable t;
    auto margin = [](double Subgraph::Margins::*side) {
        return Accessors{[side](Invocation& inv) { return JSValue(inv.receiver<Subgraph>().margins().*side); },
                         [side](Invocation& inv) {
                             auto& sg = inv.receiver<Subgraph>();
                             Subgraph::Margins m = sg.margins();
                             m.*side = std::max(0.0, inv.value.toNumber());  // a negative margin is 0
                             if (m == sg.margins()) return JSValue();
                             fnd::UndoManager* um = undoFor(inv, sg);
                             if (!inv.failed()) sg.setMargins(m, um);
                             return JSValue();
                         }};
    };
    t["scriptTopMargin"] = margin(&Subgraph::Margins::top);
    t["scriptLeftMargin"] = margin(&Subgraph::Margins::left);
    t["scriptBottomMargin"] = margin(&Subgraph::Margins::bottom);
    t["scriptRightMargin"] = margin(&Subgraph::Margins::right);
    t["scriptCollapsed"] = {[](Invocation& inv) { return JSValue(inv.receiver<Subgraph>().isCollapsed()); },
                            [](Invocation& inv) {
                                auto& sg = inv.receiver<Subgraph>();
                                const bool on = inv.value.toBoolean();
                                if (on == sg.isCollapsed()) return JSValue();  // no change, no undo step
                                fnd::UndoManager* um = undoFor(inv, sg);
                                if (inv.failed()) return JSValue();
                                if (on) sg.collapseWithUndoManager(um);
                                else sg.expandWithUndoManager(um);
                                return JSValue();
                            }};
    t["scriptBackgroundGraphic"].get = [](Invocation& inv) { return graphicValue(inv.receiver<Subgraph>().backgroundGraphic()); };
    return t;
}

void addTableExtras(KeyTable& t, CommandTable& c) {
    t["scriptRows"] = {
        [](Invocation& inv) {
            auto tg = inv.receiverPointer<TableGroup>();
            std::vector<JSValue> out;
            for (int r = 0; r < tg->numberOfRows(); ++r) out.push_back(sliceValue(tg, r, -1));
            return listOf(out);
        },
        [](Invocation& inv) {
            setTableSlices(inv, inv.receiver<TableGroup>(), 0);
            return JSValue();
        }};
    t["scriptColumns"] = {
        [](Invocation& inv) {
            auto tg = inv.receiverPointer<TableGroup>();
            std::vector<JSValue> out;
            for (int col = 0; col < tg->numberOfColumns(); ++col) out.push_back(sliceValue(tg, -1, col));
            return listOf(out);
        },
        [](Invocation& inv) {
            setTableSlices(inv, inv.receiver<TableGroup>(), 1);
            return JSValue();
        }};
    c["cell"] = [](Invocation& inv) {
        auto tg = inv.receiverPointer<TableGroup>();
        const double r = inv.argument(0).toNumber(), col = inv.argument(1).toNumber();
        if (r < 0 || r >= tg->numberOfRows()) {
            inv.fail(zjs::BadArgumentError, "Row index out of range");
            return JSValue();
        }
        if (col < 0 || col >= tg->numberOfColumns()) {
            inv.fail(zjs::BadArgumentError, "Column index out of range");
            return JSValue();
        }
        return sliceValue(tg, int(r), int(col));
    };
}

// Whether a property is left out of a graphic's written record.
bool leftOutOfRecord(const std::string& hook, const Graphic& g, const std::string& className) {
    if (hook.empty()) return false;
    if (hook == "always") return true;
    auto fill = g.fillStyle();
    auto shaped = dynamic_cast<const ShapedGraphic*>(&g);
    const Shape* shape = shaped ? shaped->shape().get() : nullptr;
    auto solid = dynamic_cast<const SolidGraphic*>(&g);
    const auto* line = dynamic_cast<const LineGraphic*>(&g);
    if (hook == "shadowOff") return !g.shadowStyle() || !g.shadowStyle()->draws();
    if (hook == "notPattern") return !fill || !describePatternColor(fill->color());
    if (hook == "notTripleBlend") return !fill || !fill->tripleBlend();
    if (hook == "notLinear") return !fill || fill->fillType() != FillStyleElement::LinearGradient;
    if (hook == "notRadial") return !fill || fill->fillType() != FillStyleElement::RadialGradient;
    if (hook == "noImage") return !solid || !solid->imageFill() || solid->imageFill()->isEmpty();
    if (hook == "notStar") return !dynamic_cast<const ZDAdjustableStarShape*>(shape);
    if (hook == "notWedge") return !dynamic_cast<const ZDAdjustableWedgeShape*>(shape);
    if (hook == "notArrow") return !dynamic_cast<const ZDAdjustableArrowShape*>(shape);
    if (hook == "notBezierShape") return !dynamic_cast<const BezierShape*>(shape);
    if (hook == "bezierOrLine") return line || dynamic_cast<const BezierShape*>(shape);
    if (hook == "bezierLine") return line && line->lineType() == StrokeStyleElement::BezierLine;
    if (hook == "notBezierLine") return !line || line->lineType() != StrokeStyleElement::BezierLine;
    (void)className;
    return false;
}

std::string recordNumber(double v) {
    if (!std::isfinite(v)) v = 0;
    char buffer[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

std::string recordText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A script value as record text; "" for what a record cannot hold (objects, missing values).
std::string recordValue(const JSValue& v, const zjs::TypeInfo& type) {
    using Kind = zjs::TypeInfo::Kind;
    switch (v.type()) {
        case JSValue::Type::Boolean: return v.toBoolean() ? "true" : "false";
        case JSValue::Type::Number: return recordNumber(v.toNumber());
        case JSValue::Type::String: return type.kind == Kind::Enumeration ? v.toString() : recordText(v.toString());
        case JSValue::Type::Array: {
            const auto& a = v.array();
            std::string out = "{";
            if (type.kind == Kind::Color || type.kind == Kind::Point) {
                // Colours as their sRGB components from 0 to 1, the alpha only when not opaque;
                // points and sizes as their two coordinates. Both read back as written.
                char buffer[48];
                const std::size_t count =
                    type.kind == Kind::Point ? 2 : (a.size() > 3 && a[3].toNumber() != 1 ? 4 : 3);
                for (std::size_t i = 0; i < count; ++i) {
                    const double c = i < a.size() ? a[i].toNumber() : (i == 3 ? 1.0 : 0.0);
                    std::snprintf(buffer, sizeof buffer, type.kind == Kind::Point ? "%02f" : "%4f", c);
                    out += std::string(i ? ", " : "") + buffer;
                }
                return out + "}";
            }
            const zjs::TypeInfo element = type.element ? *type.element : zjs::TypeInfo::any();
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string e = recordValue(a[i], element);
                if (e.empty()) return "";
                out += std::string(i ? ", " : "") + e;
            }
            return out + "}";
        }
        default: return "";
    }
}


// ---- documents, windows, application ------------------------------------------------------

// A document's contents; scripts reach the document from it.
JSValue newExportSettings();

// The document of a portfolio: this context's own or another open one; null for none.
JSValue documentOf(const ZDPortfolio* portfolio) {
    if (!gBridge || !portfolio) return JSValue::null();
    if (auto own = gBridge->portfolio(); own && own.get() == portfolio) return gBridge->document();
    if (gDocuments)
        for (const auto& p : gDocuments())
            if (p.get() == portfolio) return gBridge->document(p);
    return JSValue::null();
}

KeyTable portfolioKeys() {
    KeyTable t;
    t["document"].get = [](Invocation& inv) {
        return gBridge ? gBridge->document(inv.receiverPointer<ZDPortfolio>()) : JSValue::null();
    };
    return t;
}

KeyTable documentKeys() {
    KeyTable t;
    t["models"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& m : inv.receiver<ZDPortfolio>().models()) out.push_back(canvasValue(m.get()));
        return listOf(out);
    };
    t["windows"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        if (gWindows && gBridge)
            for (const auto& w : gWindows(inv.receiver<ZDPortfolio>())) out.push_back(gBridge->window(w));
        return listOf(out);
    };
    t["portfolio"].get = [](Invocation& inv) {
        return gBridge ? gBridge->runtime().wrap("Portfolio", inv.target) : JSValue::null();
    };
    auto flag = [](const char* key) {
        return Accessors{[key](Invocation& inv) {
                             ZDPropertyValue v = valueForKey(inv.receiver<ZDPortfolio>(), key);
                             return v.isApplicable() ? JSValue(v.value.boolValue()) : JSValue::null();
                         },
                         [key](Invocation& inv) {
                             auto& p = inv.receiver<ZDPortfolio>();
                             fnd::UndoManager* um = undoFor(inv, &p, nullptr);
                             if (!inv.failed()) setValueForKey(p, fnd::Value(inv.value.toBoolean()), key, um);
                             return JSValue();
                         }};
    };
    // Every read gives new default settings, never the document's own.
    t["scriptExportRecord"].get = [](Invocation&) { return newExportSettings(); };
    t["scriptTemplate"] = {[](Invocation&) { return JSValue::null(); },
                           [](Invocation& inv) {
                               inv.fail(zjs::SettableOnlyOnMakeError,
                                        fnd::localizedString("A template may only be set when making a new document."));
                               return JSValue();
                           }};
    auto portfolioFlag = [](bool (ZDPortfolio::*get)() const, void (ZDPortfolio::*set)(bool, fnd::UndoManager*),
                            bool undoable = true) {
        return Accessors{[get](Invocation& inv) { return JSValue((inv.receiver<ZDPortfolio>().*get)()); },
                         [set, undoable](Invocation& inv) {
                             auto& p = inv.receiver<ZDPortfolio>();
                             fnd::UndoManager* um = undoFor(inv, &p, nullptr);
                             if (!inv.failed()) (p.*set)(inv.value.toBoolean(), undoable ? um : nullptr);
                             return JSValue();
                         }};
    };
    t["smartGuidesEnabled"] = portfolioFlag(&ZDPortfolio::smartGuidesEnabled, &ZDPortfolio::setSmartGuidesEnabled);
    t["distanceGuidesEnabled"] = portfolioFlag(&ZDPortfolio::distanceGuidesEnabled, &ZDPortfolio::setDistanceGuidesEnabled);
    t["pageBreaksVisible"] = portfolioFlag(&ZDPortfolio::pageBreaksVisible, &ZDPortfolio::setPageBreaksVisible);
    // Showing the guides is a view choice, as the View menu makes it: not undoable.
    t["showGuides"] = portfolioFlag(&ZDPortfolio::showGuides, &ZDPortfolio::setShowGuides, false);
    t["masterModels"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& m : inv.receiver<ZDPortfolio>().masterModels()) out.push_back(canvasValue(m.get()));
        return listOf(out);
    };
    t["linksVisible"] = flag(ZDPropertyKey::LinksVisible);
    t["magnetsVisible"] = flag(ZDPropertyKey::MagnetsVisible);
    return t;
}

JSValue newExportSettings() {
    return gBridge ? gBridge->runtime().wrapNew("ExportSettings", ZDExportSettings::defaultExportSettings())
                   : JSValue::null();
}

// An export settings object as scripts see it: one made for them (a
// document's or the application's defaults, or one a script stored), changed
// in place. No document's own settings are reached this way.
Accessors exportSetting(std::function<JSValue(const ZDExportSettings&)> read,
                        std::function<bool(ZDExportSettings&, const JSValue&)> write) {
    return {[read](Invocation& inv) { return read(inv.receiver<ZDExportSettings>()); },
            [write](Invocation& inv) {
                if (!write(inv.receiver<ZDExportSettings>(), inv.value))
                    inv.fail(zjs::BadArgumentError, "The export settings cannot take that " + inv.context.member + ".");
                return JSValue();
            }};
}

KeyTable exportSettingsKeys() {
    KeyTable t;
    t["scriptExportAreaType"] = exportSetting(
        [](const ZDExportSettings& s) {
            for (const auto& e : enumerators("export area"))
                if (e.value == s.exportAreaType()) return JSValue(e.term);
            return JSValue::null();
        },
        [](ZDExportSettings& s, const JSValue& v) {
            // The kept list: the enumerator found must outlive this statement.
            const auto* e = zjs::enumeratorFromValue(v, enumerators("export area"));
            if (e) s.setExportAreaType(int(e->value));
            return e != nullptr;
        });
    t["scriptExportScale"] = exportSetting(
        [](const ZDExportSettings& s) {
            auto pairs = s.exportSizePairs();
            return JSValue(pairs.empty() ? 1.0 : pairs.front().first);
        },
        [](ZDExportSettings& s, const JSValue& v) {
            const double scale = v.toNumber();
            if (!(scale > 0)) return false;
            // One size, as the export command's "scale" sets it: other sizes and suffixes go.
            s.setExportSizes({fnd::Value(scale), fnd::Value(std::string())});
            return true;
        });
    t["scriptOrigin"] = exportSetting([](const ZDExportSettings& s) { return zjs::pointValue(s.exportRegion().origin); },
                                      [](ZDExportSettings& s, const JSValue& v) {
                                          draw::Rect r = s.exportRegion();
                                          r.origin = *zjs::pointFromValue(v);
                                          s.setExportRegion(r);
                                          return true;
                                      });
    t["scriptSize"] = exportSetting([](const ZDExportSettings& s) { return zjs::sizeValue(s.exportRegion().size); },
                                    [](ZDExportSettings& s, const JSValue& v) {
                                        const draw::Point p = *zjs::pointFromValue(v);
                                        if (p.x < 0 || p.y < 0) return false;
                                        draw::Rect r = s.exportRegion();
                                        r.size = {p.x, p.y};
                                        s.setExportRegion(r);
                                        return true;
                                    });
    t["borderAmount"] = exportSetting([](const ZDExportSettings& s) { return JSValue(s.borderAmount()); },
                                      [](ZDExportSettings& s, const JSValue& v) {
                                          if (v.toNumber() < 0) return false;
                                          s.setBorderAmount(v.toNumber());
                                          return true;
                                      });
    t["exportNonPrintingLayers"] = exportSetting(
        [](const ZDExportSettings& s) { return JSValue(s.exportNonPrintingLayers()); },
        [](ZDExportSettings& s, const JSValue& v) {
            s.setExportNonPrintingLayers(v.toBoolean());
            return true;
        });
    return t;
}

// ---- export settings per file format ------------------------------------------------------

// The export type of a format's file extension ("png", "pdf"), or -1.
int exportTypeForFormat(const std::string& format) {
    std::string lower = format;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The extensions the Export sheet writes first ("psd", "xmltyline"), then the other names of their types ("jpeg").
    for (int t : exportTypes())
        if (exportTypePreferredFileExtension(t) == lower) return t;
    const std::string type = fnd::typeForExtensionPreferringNative(lower);
    return type.empty() ? -1 : ExportTypeFromTypeIdentifier(type);
}

bool scaledExportType(int type) { return (type >= ExportTypePNG && type <= ExportTypePSD) || type == ExportTypePDF || type == ExportTypeEPS || type == ExportTypeHTML; }

// The settings an export of the type uses, as a record.
JSValue exportSettingsRecord(const ZDExportSettings& s, int type) {
    JSValue::Dictionary d;
    const double ppp = s.pixelsPerPointForFileType(type);
    if (ppp > 0) d["resolution"] = JSValue(ppp);
    if (scaledExportType(type)) {
        const fnd::Array& sizes = s.exportSizes();
        d["scale"] = JSValue(!sizes.empty() && sizes.front().isNumber() ? sizes.front().realValue() : 1.0);
    }
    return JSValue(std::move(d));
}

// Applies an export command's properties record for the type; false with the error set.
bool applyExportProperties(Invocation& inv, ZDExportSettings& s, int type, const JSValue& record) {
    const auto& d = record.dictionary();
    auto has = [&](const char* key) { return d.find(key) != d.end() && !d.at(key).isNull() && !d.at(key).isUndefined(); };
    auto pair = [&](const char* key, draw::Point& out) {
        const JSValue& v = d.at(key);
        if (!v.isArray() || v.array().size() < 2 || !v.array()[0].isNumber() || !v.array()[1].isNumber()) {
            inv.fail(zjs::CommandFailedError, std::string("The export property ") + key + " takes two numbers.");
            return false;
        }
        out = {double(float(v.array()[0].toNumber())), double(float(v.array()[1].toNumber()))};
        return true;
    };
    for (const auto& [k, v] : d) {
        static const char* known[] = {"resolution", "scale", "regionsize", "regionorigin", "includeborder", "borderamount",
                                      "htmlimagetype", "readonly", "drawsbackground", "copylinkedimages", "useartboards",
                                      "includenonprintinglayers"};
        if (std::find_if(std::begin(known), std::end(known), [&](const char* n) { return k == n; }) == std::end(known)) {
            inv.fail(zjs::WrongKindError, "Export settings have no property \"" + k + "\".");
            return false;
        }
        (void)v;
    }
    auto number = [&](const char* key, double& out) {
        if (!d.at(key).isNumber()) {
            inv.fail(zjs::WrongKindError, std::string("Attempted to set ") + key + " to a value of type " +
                                              zjs::valueKindName(d.at(key)) + " (must be number)");
            return false;
        }
        out = d.at(key).toNumber();
        return true;
    };
    double n = 0;
    if (has("resolution")) {
        if (!number("resolution", n) || !checkPositive(inv, n, "The resolution must be greater than 0.")) return false;
        s.setPixelsPerPoint(n, type);
    }
    if (has("scale")) {
        if (!number("scale", n) || !checkPositive(inv, n, "The scale must be greater than 0.")) return false;
        s.setExportSizes({fnd::Value(n), fnd::Value(std::string())});
    }
    if (has("regionsize")) {
        draw::Point size, origin;
        if (!pair("regionsize", size)) return false;
        if (has("regionorigin") && !pair("regionorigin", origin)) return false;
        s.setExportRegion({origin.x, origin.y, std::max(0.0, size.x), std::max(0.0, size.y)});
    }
    if (has("includeborder")) s.setBorderSpace(d.at("includeborder").toBoolean());
    if (has("borderamount")) {
        if (!number("borderamount", n)) return false;
        s.setBorderAmount(double(float(std::max(0.0, n))));
    }
    if (has("htmlimagetype")) {
        if (!number("htmlimagetype", n)) return false;
        const auto type = htmlImageMapImageTypeFromRawValue(int(n));
        if (!type || double(int(n)) != n) {
            inv.fail(zjs::WrongKindError, "The HTML image type must be 0 (JPEG), 1 (PNG) or 2 (TIFF).");
            return false;
        }
        s.setHTMLImageType(*type);
    }
    if (has("readonly")) s.setExportDravelReadOnly(d.at("readonly").toBoolean());
    if (has("drawsbackground")) s.setDrawTIFFBackground(d.at("drawsbackground").toBoolean());
    if (has("copylinkedimages")) s.setExportDravelCopyLinkedImages(d.at("copylinkedimages").toBoolean());
    if (has("useartboards")) s.setUseArtboards(d.at("useartboards").toBoolean());
    if (has("includenonprintinglayers")) s.setExportNonPrintingLayers(d.at("includenonprintinglayers").toBoolean());
    return true;
}

void addExportSettingExtras(KeyTable& t, CommandTable& c) {
    t["scriptHTMLImageType"] = exportSetting(
        [](const ZDExportSettings& s) {
            const std::string type = s.HTMLImageTypeUTType();
            return JSValue(type == "public.jpeg" ? "jpg" : type == "public.tiff" ? "tiff" : "png");
        },
        [](ZDExportSettings& s, const JSValue& v) {
            const std::string type = fnd::typeForExtensionPreferringNative(v.toString());
            if (type != "public.jpeg" && type != "public.tiff" && type != "public.png") return false;
            s.setHTMLImageUTType(type);
            return true;
        });
    t["scriptUseArtboards"] = exportSetting(
        [](const ZDExportSettings& s) { return JSValue(s.useArtboardsForSaveOperation(ZDSaveToOperation)); },
        [](ZDExportSettings& s, const JSValue& v) {
            s.setUseArtboards(v.toBoolean());
            return true;
        });
    t["scriptPixelsPerPoint"] = exportSetting(
        [](const ZDExportSettings& s) { return JSValue(s.pixelsPerPointForFileType(s.lastExportType())); },
        [](ZDExportSettings& s, const JSValue& v) {
            if (!(v.toNumber() > 0)) return false;
            s.setPixelsPerPoint(v.toNumber(), s.lastExportType());
            return true;
        });
    c["settingsForFormat"] = [](Invocation& inv) {
        const int type = exportTypeForFormat(inv.argument(0).toString());
        if (type < 0) {
            inv.fail(zjs::BadArgumentError, "Unknown export format \"" + inv.argument(0).toString() + "\".");
            return JSValue();
        }
        return exportSettingsRecord(inv.receiver<ZDExportSettings>(), type);
    };
    c["setSettingsForFormat"] = [](Invocation& inv) {
        const int type = exportTypeForFormat(inv.argument(1).toString());
        if (type < 0) {
            inv.fail(zjs::BadArgumentError, "Unknown export format \"" + inv.argument(1).toString() + "\".");
            return JSValue();
        }
        // Keys are applied in order: those before a bad one stay applied.
        applyExportProperties(inv, inv.receiver<ZDExportSettings>(), type, inv.argument(0));
        return JSValue();
    };
}

CommandTable documentCommands() {
    CommandTable t;
    t["addLocalizations"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        std::string problem;
        if (!p.addLocalizations(inv.argument(0).toString(), &problem, um))
            inv.fail(zjs::WrongKindError, "The localizations could not be read: " + problem +
                                              (!problem.empty() && problem.back() == '.' ? "" : "."));
        return JSValue();
    };
    t["addCanvas"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        return canvasValue(p.addModelWithUndoManager(um).get());
    };
    t["replace"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        const std::string search = inv.argument(0).toString(), replacement = inv.argument(1).toString();
        if (search.empty()) return JSValue(0);
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        long count = 0;
        for (const auto* list : {&p.models(), &p.masterModels()})
            for (const auto& m : *list)
                for (const auto& g : m->allGraphics()) {
                    count += replaceText(*g, search, replacement, um);
                }
        return JSValue(count);
    };
    t["import"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        auto source = readForImport(inv, nullptr);
        if (!source) return JSValue();
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        for (const auto& m : source->models())
            if (auto copy = m->duplicate()) p.insertModel(copy, p.models().size(), um);
        return JSValue();
    };
    t["removeSharedCanvas"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        const double i = inv.argument(0).toNumber();
        if (i < 0 || i >= double(p.masterModels().size())) {
            inv.fail(zjs::BadArgumentError, "The document has no shared canvas " + std::to_string(long(i)) + ".");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (!inv.failed()) p.deleteModels({}, {p.masterModels()[std::size_t(i)].get()}, um);
        return JSValue();
    };
    t["insertCanvas"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        auto canvas = inv.runtime.target<ZDModel>(inv.argument(0), "Canvas");
        if (!canvas) return JSValue::null();
        const std::size_t count = p.models().size();
        std::size_t at = 0;
        if (!insertionIndex(inv, inv.argument(1), count, at)) return JSValue();
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        if (canvas->portfolio() == &p) {
            // One of ours moves (the index counts without it).
            p.moveModel(canvas.get(), std::min(at, count - 1), um);
            return canvasValue(canvas.get());
        }
        // Another document's is copied; that document keeps its own.
        std::shared_ptr<ZDModel> copy = canvas->duplicate();
        if (!copy) {
            inv.fail(zjs::CommandFailedError, "The canvas cannot be copied.");
            return JSValue();
        }
        p.insertModel(copy, at, um);
        return canvasValue(copy.get());
    };
    t["export"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        const auto& d = inv.argument(0).dictionary();
        ZDScriptExportRequest request;
        auto to = d.find("to");
        if (to == d.end() || !to->second.isString() || to->second.toString().empty()) {
            inv.fail(zjs::MissingValueError, "No value provided for 'to'");
            return JSValue();
        }
        request.path = to->second.toString();
        auto format = d.find("format");
        request.format = format != d.end() ? format->second.toString() : std::string();
        if (request.format.empty()) {
            const std::size_t dot = request.path.rfind('.');
            request.format = dot == std::string::npos ? "pdf" : request.path.substr(dot + 1);
        }
        auto area = d.find("area");
        if (area != d.end()) {
            const auto& e = enumerators("export area");
            const zjs::Enumerator* found = zjs::enumeratorFromValue(area->second, e);
            if (!found) {
                inv.fail(zjs::WrongKindError, "Attempted to set area to a value of type " +
                                                  zjs::valueKindName(area->second) + " (must be an export area)");
                return JSValue();
            }
            request.area = static_cast<int>(found->value);
            // No export writes a canvas range (the Export sheet offers none either).
            if (request.area == ZDExportAreaCanvasRange) {
                inv.fail(zjs::BadArgumentError,
                         "The export area \"canvas range\" cannot be exported; use \"selection\", \"all objects\", "
                         "\"current canvas\" or \"entire document\".");
                return JSValue();
            }
        }
        if (auto c = d.find("canvas"); c != d.end()) request.canvas = inv.runtime.target<ZDModel>(c->second, "Canvas");
        // The command's own settings: new ones (never the document's), with the area and the record for the format.
        const int type = exportTypeForFormat(request.format);
        if (type < 0) {
            inv.fail(zjs::BadArgumentError, "Unknown export format \"" + request.format + "\".");
            return JSValue();
        }
        request.exportType = type;
        request.settings = ZDExportSettings::defaultExportSettings();
        request.settings->setExportAreaType(request.area);
        // These settings alone, exported on this thread before the command answers.
        request.settings->setIgnoreDocumentSettings(true);
        request.settings->setForceMainThread(true);
        if (auto props = d.find("properties"); props != d.end() && !props->second.isNull() && !props->second.isUndefined()) {
            if (!props->second.isDictionary()) {
                inv.fail(zjs::WrongKindError, "Attempted to set properties to a value of type " +
                                                  zjs::valueKindName(props->second) + " (must be record)");
                return JSValue();
            }
            if (!applyExportProperties(inv, *request.settings, type, props->second)) return JSValue();
            const auto& record = props->second.dictionary();
            if (auto scale = record.find("scale"); scale != record.end() && scale->second.isNumber())
                request.scale = scale->second.toNumber();
        }
        request.settings->setLastExportType(type);
        if (!gExport) {
            inv.fail(zjs::CommandFailedError, "Exporting is not available.");
            return JSValue();
        }
        std::string failure = gExport(p, request);
        if (!failure.empty()) inv.fail(zjs::CommandFailedError, failure);
        return JSValue();
    };
    return t;
}

// A rectangle as scripts write it: [x, y, width, height].
JSValue rectValue(const draw::Rect& r) {
    return listOf({JSValue(r.origin.x), JSValue(r.origin.y), JSValue(r.size.width), JSValue(r.size.height)});
}

std::optional<draw::Rect> rectFromValue(Invocation& inv, const JSValue& v) {
    if (v.isArray() && v.array().size() == 4) {
        const auto& a = v.array();
        bool numbers = true;
        for (const auto& n : a) numbers = numbers && n.isNumber();
        if (numbers && a[2].toNumber() > 0 && a[3].toNumber() > 0)
            return draw::Rect{a[0].toNumber(), a[1].toNumber(), a[2].toNumber(), a[3].toNumber()};
    }
    inv.fail(zjs::BadArgumentError, "A rectangle is [x, y, width, height] with a width and a height greater than 0.");
    return std::nullopt;
}

KeyTable windowKeys() {
    KeyTable t;
    t["zoom"] = {[](Invocation& inv) { return JSValue(inv.receiver<ZDScriptWindow>().zoom()); },
                 [](Invocation& inv) {
                     const double z = inv.value.toNumber();
                     if (std::string error = inv.receiver<ZDScriptWindow>().setZoom(z); !error.empty())
                         inv.fail(zjs::ZoomOutOfRangeError, error);
                     return JSValue();
                 }};
    t["canvas"] = {[](Invocation& inv) { return canvasValue(inv.receiver<ZDScriptWindow>().canvas().get()); },
                   [](Invocation& inv) {
                       auto canvas = inv.runtime.target<ZDModel>(inv.value, "Canvas");
                       if (!canvas || !inv.receiver<ZDScriptWindow>().setCanvas(canvas))
                           inv.fail(zjs::BadArgumentError, "The window cannot show that canvas.");
                       return JSValue();
                   }};
    // A new selection over what the window's inspectors show.
    t["selection"].get = [](Invocation& inv) {
        if (!gBridge) return JSValue::null();
        auto window = inv.receiverPointer<ZDScriptWindow>();
        ZDScriptWindow::Inspected shown = window->inspected();
        ZDScriptSelection selection;
        selection.graphics.assign(shown.graphics.begin(), shown.graphics.end());
        std::weak_ptr<ZDModel> canvas = shown.canvas;
        selection.canvas = [canvas] { return canvas.lock(); };
        if (shown.canvasView) selection.view = window;
        return gBridge->selection(std::move(selection));
    };
    t["visibleRect"] = {[](Invocation& inv) { return rectValue(inv.receiver<ZDScriptWindow>().visibleRect()); },
                        [](Invocation& inv) {
                            const auto r = rectFromValue(inv, inv.value);
                            if (r) inv.receiver<ZDScriptWindow>().setVisibleRect(*r);
                            return JSValue();
                        }};
    t["centerVisiblePoint"] = {
        [](Invocation& inv) {
            const draw::Rect r = inv.receiver<ZDScriptWindow>().visibleRect();
            return zjs::pointValue({r.midX(), r.midY()});
        },
        [](Invocation& inv) {
            auto& w = inv.receiver<ZDScriptWindow>();
            const auto p = zjs::pointFromValue(inv.value);
            if (!p) return JSValue();
            const draw::Size s = w.visibleRect().size;
            w.scrollRectToVisible({p->x - s.width / 2, p->y - s.height / 2, s.width, s.height});
            return JSValue();
        }};
    t["view"].get = [](Invocation& inv) {
        return gBridge ? gBridge->graphicView(inv.receiverPointer<ZDScriptWindow>()) : JSValue::null();
    };
    return t;
}

CommandTable windowCommands() {
    CommandTable t;
    t["select"] = [](Invocation& inv) {
        inv.receiver<ZDScriptWindow>().select(graphicsFrom(inv, inv.argument(0)), inv.argument(1).toBoolean());
        return JSValue();
    };
    t["deselect"] = [](Invocation& inv) {
        inv.receiver<ZDScriptWindow>().deselect(graphicsFrom(inv, inv.argument(0)));
        return JSValue();
    };
    t["edit"] = [](Invocation& inv) {
        auto g = inv.runtime.target<Graphic>(inv.argument(0), "Graphic");
        if (!g || !g->textArea()) {
            inv.fail(zjs::BadArgumentError, "Only a graphic with text can be edited.");
            return JSValue();
        }
        inv.receiver<ZDScriptWindow>().edit(g);
        return JSValue();
    };
    t["setViewForCanvas"] = [](Invocation& inv) {
        auto canvas = inv.runtime.target<ZDModel>(inv.argument(0), "Canvas");
        const double zoom = inv.argument(1).toNumber();
        const auto center = zjs::pointFromValue(inv.argument(2));
        if (!canvas || !center) {
            inv.fail(zjs::BadArgumentError, "setViewForCanvas takes a canvas, a zoom and a centre point.");
            return JSValue();
        }
        if (!checkPositive(inv, zoom, "The zoom must be greater than 0.", zjs::BadArgumentError)) return JSValue();
        inv.receiver<ZDScriptWindow>().setViewForCanvas(canvas, zoom, *center);
        return JSValue();
    };
    return t;
}

// A window's canvas view. Its object is the window's, so the view follows
// the window: once the window closes, its members do nothing.
KeyTable graphicViewKeys() {
    KeyTable t = windowKeys();
    for (auto it = t.begin(); it != t.end();) it = it->first == "visibleRect" ? std::next(it) : t.erase(it);
    t["canvas"] = {[](Invocation& inv) { return canvasValue(inv.receiver<ZDScriptWindow>().canvas().get()); },
                   [](Invocation& inv) {
                       // A canvas of another document is not shown, and that is no error.
                       if (auto canvas = inv.runtime.target<ZDModel>(inv.value, "Canvas"))
                           inv.receiver<ZDScriptWindow>().setCanvas(canvas);
                       return JSValue();
                   }};
    return t;
}

CommandTable graphicViewCommands() {
    CommandTable t = windowCommands();
    t.erase("setViewForCanvas");
    return t;
}

KeyTable selectionKeys() {
    KeyTable t;
    t["graphics"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        for (const auto& w : inv.receiver<ZDScriptSelection>().graphics)
            if (auto g = w.lock(); g && g->model()) out.push_back(graphicValue(g));
        return listOf(out);
    };
    auto canvasOf = [](Invocation& inv) {
        const auto& s = inv.receiver<ZDScriptSelection>();
        return s.canvas ? s.canvas() : nullptr;
    };
    t["canvas"].get = [canvasOf](Invocation& inv) { return canvasValue(canvasOf(inv).get()); };
    // The document that owns the canvas (null without one, or for another document's canvas).
    t["document"].get = [canvasOf](Invocation& inv) {
        auto c = canvasOf(inv);
        return c ? documentOf(c->portfolio()) : JSValue::null();
    };
    t["view"].get = [](Invocation& inv) {
        auto w = inv.receiver<ZDScriptSelection>().view.lock();
        return w && gBridge ? gBridge->graphicView(w) : JSValue::null();
    };
    return t;
}

// A stencil file the application knows: its name and its file.
KeyTable stencilKeys() {
    KeyTable t;
    t["name"].get = [](Invocation& inv) {
        return JSValue(std::filesystem::path(inv.receiver<Stencil>().url()).stem().string());
    };
    t["file"].get = [](Invocation& inv) { return JSValue(inv.receiver<Stencil>().url()); };
    return t;
}

// The object a setter is given, none for null or undefined; false, with the
// failure reported, for anything else.
template <class T>
bool optionalTarget(Invocation& inv, const char* kind, const char* message, std::shared_ptr<T>& out) {
    out.reset();
    if (inv.value.isNull() || inv.value.isUndefined()) return true;
    out = inv.runtime.target<T>(inv.value, kind);
    if (!out) inv.fail(zjs::WrongKindError, message);
    return out != nullptr;
}

KeyTable applicationKeys() {
    KeyTable t;
    t["clickedGraphic"] = {
        [](Invocation&) {
            return gBridge && gBridge->clickedGraphic ? graphicValue(gBridge->clickedGraphic()) : JSValue::null();
        },
        [](Invocation& inv) {
            std::shared_ptr<Graphic> g;
            if (!optionalTarget(inv, "Graphic", "The clicked graphic must be a graphic or null.", g)) return JSValue();
            if (gBridge && gBridge->setClickedGraphic) gBridge->setClickedGraphic(g);
            return JSValue();
        }};
    t["timeSinceLastScriptCommand"].get = [](Invocation& inv) { return JSValue(inv.runtime.secondsSinceLastCommand()); };
    // New default settings on every read, under two names.
    t["scriptExportObject"].get = [](Invocation&) { return newExportSettings(); };
    t["scriptExportObjectSynonym"].get = [](Invocation&) { return newExportSettings(); };
    // Settings a script keeps with the application; nothing else reads them.
    t["scriptExportSettings"] = {
        [](Invocation&) {
            auto held = gBridge && gBridge->storedExportSettings ? gBridge->storedExportSettings() : nullptr;
            return held ? gBridge->runtime().wrap("ExportSettings", held) : JSValue::null();
        },
        [](Invocation& inv) {
            std::shared_ptr<ZDExportSettings> settings;
            if (!optionalTarget(inv, "ExportSettings", "The export settings must be an ExportSettings object or null.",
                                settings))
                return JSValue();
            if (gBridge && gBridge->setStoredExportSettings) gBridge->setStoredExportSettings(std::move(settings));
            return JSValue();
        }};
    t["scriptAvailableTemplates"].get = [](Invocation&) {
        std::vector<JSValue> out;
        if (auto& paths = ZDApplicationServices::shared().templatePaths)
            for (const auto& path : paths())
                if (auto name = LayoutManager::categoryAndNameForURL(path)) out.push_back(JSValue(*name));
        return listOf(out);
    };
    t["stencils"].get = [](Invocation&) {
        std::vector<JSValue> out;
        if (auto& paths = ZDApplicationServices::shared().stencilPaths; paths && gBridge)
            for (const auto& path : paths()) {
                // Scripts hold it weakly: the bridge keeps it.
                // Each carries the application's loader, which opens it as a document when asked.
                auto stencil = gBridge->retained("Stencil " + path, [&] {
                    return std::make_shared<Stencil>(path, ZDApplicationServices::shared().stencilLoader);
                });
                out.push_back(gBridge->runtime().wrap("Stencil", std::static_pointer_cast<Stencil>(stencil)));
            }
        return listOf(out);
    };
    t["orderedDocuments"].get = [](Invocation&) {
        std::vector<JSValue> out;
        if (gDocuments && gBridge)
            for (const auto& p : gDocuments()) out.push_back(gBridge->document(p));
        else if (gBridge && gBridge->portfolio())
            out.push_back(gBridge->document());
        return listOf(out);
    };
    return t;
}

CommandTable applicationCommands() {
    CommandTable t;
    t["openURL"] = [](Invocation& inv) {
        const std::string url = inv.argument(0).toString();
        // An address: a scheme (a letter, then letters, digits, + - .), a
        // colon and something after it, with no spaces.
        const std::size_t colon = url.find(':');
        bool ok = colon != std::string::npos && colon > 0 && colon + 1 < url.size() &&
                  std::isalpha(static_cast<unsigned char>(url[0])) &&
                  url.find_first_of(" \t\r\n") == std::string::npos;
        for (std::size_t i = 0; ok && i < colon; ++i) {
            const unsigned char c = static_cast<unsigned char>(url[i]);
            ok = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (!ok) {
            inv.fail(zjs::WrongKindError, "Cannot build a URL from the string \"" + url + "\"");
            return JSValue();
        }
        if (!kit::Workspace::shared().openURL(url)) inv.fail(zjs::CommandFailedError, "The address could not be opened.");
        return JSValue();
    };
    t["makeDocument"] = [](Invocation& inv) {
        // A template's title or path, or a properties record that may name one as "template".
        const JSValue argument = inv.argument(0);
        JSValue properties = JSValue(JSValue::Dictionary{});
        std::string name;
        if (argument.isDictionary()) {
            JSValue::Dictionary rest = argument.dictionary();
            if (auto named = rest.find("template"); named != rest.end()) {
                if (!named->second.isNull() && !named->second.isUndefined() && !named->second.isString()) {
                    inv.fail(zjs::WrongKindError, "Attempted to set template to a value of type " +
                                                      zjs::valueKindName(named->second) + " (must be text)");
                    return JSValue::null();
                }
                name = named->second.isString() ? named->second.toString() : std::string();
                rest.erase(named);
            }
            properties = JSValue(std::move(rest));
            if (!checkProperties(inv, "Document", properties, {})) return JSValue::null();
        } else if (argument.isString()) {
            name = argument.toString();
        } else if (!argument.isNull() && !argument.isUndefined()) {
            inv.fail(zjs::WrongKindError, "Attempted to set template to a value of type " + zjs::valueKindName(argument) +
                                              " (must be text or record)");
            return JSValue::null();
        }
        std::string path;
        if (name.find('/') != std::string::npos) {
            path = name;  // a path, never a title
        } else if (!name.empty()) {
            auto& lookup = ZDApplicationServices::shared().templateWithTitle;
            path = lookup ? lookup(name) : std::string();
            if (path.empty()) {
                const std::string format = fnd::localizedString("No template named %@");
                const std::size_t at = format.find("%@");
                const std::string message =
                    at == std::string::npos ? format + " " + name : format.substr(0, at) + name + format.substr(at + 2);
                inv.fail(zjs::BadArgumentError, message);
                return JSValue::null();
            }
        }
        if (!gDocumentServices.makeDocument) {
            inv.fail(zjs::CommandFailedError, "Documents cannot be made here.");
            return JSValue::null();
        }
        std::string error;
        auto portfolio = gDocumentServices.makeDocument(path, error);
        if (!portfolio) {
            inv.fail(zjs::WrongKindError, path.empty() ? error : path + ": " + error);
            return JSValue::null();
        }
        JSValue made = gBridge ? gBridge->document(portfolio) : JSValue::null();
        if (made.isNull()) return made;
        // The record's properties, each as a script would set it.
        auto proxy = made.object();
        for (const auto& [k, v] : properties.dictionary()) {
            std::string failure;
            proxy->setProperty(k, v, failure);
            if (!failure.empty()) {
                inv.fail(zjs::WrongKindError, failure);
                break;
            }
        }
        return made;
    };
    t["open"] = [](Invocation& inv) {
        const JSValue file = inv.argument(0);
        if (!file.isString() || file.toString().empty()) {
            inv.fail(zjs::WrongKindError, "The file must be given as a path.");
            return JSValue::null();
        }
        if (!gDocumentServices.openDocument) {
            inv.fail(zjs::CommandFailedError, "Files cannot be opened here.");
            return JSValue::null();
        }
        const fnd::Value settings = importSettings(inv, nullptr, false, inv.argument(1));
        if (inv.failed()) return JSValue::null();
        ZDImportFilter::CommandScope scope(settings);
        std::string error;
        auto portfolio = gDocumentServices.openDocument(file.toString(), error);
        if (!portfolio) {
            // No error: the file was opened as something other than a document.
            if (!error.empty()) inv.fail(zjs::CommandFailedError, error);
            return JSValue::null();
        }
        return gBridge ? gBridge->document(portfolio) : JSValue::null();
    };
    t["closeAll"] = [](Invocation&) {
        if (gCloseAll) gCloseAll();
        return JSValue();
    };
    return t;
}

struct ClassImplementation {
    KeyTable keys;
    CommandTable commands;
    std::function<bool(const std::shared_ptr<void>&)> isValid;
};

const std::map<std::string, ClassImplementation>& implementations() {
    static const std::map<std::string, ClassImplementation> table = [] {
        std::map<std::string, ClassImplementation> m;
        auto graphicValid = [](const std::shared_ptr<void>& p) { return static_cast<Graphic*>(p.get())->model() != nullptr; };
        m["Application"] = {applicationKeys(), applicationCommands(), nullptr};
        m["Document"] = {documentKeys(), documentCommands(), nullptr};
        m["Window"] = {windowKeys(), windowCommands(), nullptr};
        m["GraphicView"] = {graphicViewKeys(), graphicViewCommands(), nullptr};
        m["Portfolio"] = {portfolioKeys(), {}, nullptr};
        CommandTable canvasCommandTable = canvasCommands();
        addCanvasLayerCommands(canvasCommandTable);
        m["Canvas"] = {canvasKeys(), canvasCommandTable,
                       [](const std::shared_ptr<void>& p) { return static_cast<ZDModel*>(p.get())->portfolio() != nullptr; }};
        ClassImplementation graphic{graphicKeys(), graphicCommands(), graphicValid};
        addGraphicExtras(graphic.keys, graphic.commands);
        m["Graphic"] = graphic;
        m["Shape"] = {shapeKeys(), shapeCommands(), nullptr};
        m["Line"] = {lineKeys(), lineCommands(), nullptr};
        ClassImplementation group{groupKeys(), {}, nullptr};
        addGroupExtras(group.keys, group.commands);
        m["Group"] = group;
        ClassImplementation exportSettings{exportSettingsKeys(), {}, nullptr};
        addExportSettingExtras(exportSettings.keys, exportSettings.commands);
        m["ExportSettings"] = exportSettings;
        m["Layer"] = {layerKeys(), {},
                      [](const std::shared_ptr<void>& p) { return static_cast<ZDLayer*>(p.get())->model() != nullptr; }};
        ClassImplementation table{tableKeys(), {}, nullptr};
        addTableExtras(table.keys, table.commands);
        m["Table"] = table;
        m["TableSlice"] = {tableSliceKeys(), {},
                           [](const std::shared_ptr<void>& p) {
                               auto& s = *static_cast<TableSlice*>(p.get());
                               auto t = s.table.lock();
                               return t && t->model() && s.row < t->numberOfRows() && s.column < t->numberOfColumns();
                           }};
        m["UserDataItem"] = {userDataItemKeys(), {}, [](const std::shared_ptr<void>& p) {
                                 auto g = static_cast<UserDataItemRef*>(p.get())->graphic.lock();
                                 return g && g->model();
                             }};
        KeyTable grid = gridKeys();
        addGridSettingKeys(grid);
        m["GridSettings"] = {grid, {}, nullptr};
        m["Stencil"] = {stencilKeys(), {}, nullptr};
        m["Selection"] = {selectionKeys(), {}, nullptr};
        m["LayoutSettings"] = {layoutSettingKeys(), {}, nullptr};
        m["Subgraph"] = {subgraphKeys(), {}, nullptr};
        return m;
    }();
    return table;
}

// A property read and written through the model's property by key.
Accessors modelAccessors(const std::string& key, const std::string& type) {
    // Enumerations travel as their terms (codes accepted) and are the model's numbers.
    const zjs::TypeInfo info = ZDScriptDictionary::shared().typeNamed(type);
    if (info.kind == zjs::TypeInfo::Kind::Enumeration) {
        const auto list = info.enumerators;
        return {[key, list](Invocation& inv) {
                    ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), key);
                    if (!v.isApplicable() || !v.value.isNumber()) return JSValue::null();
                    const long n = long(v.value.realValue());
                    for (const auto& e : list)
                        if (e.value == n) return JSValue(e.term);
                    return JSValue(list.empty() ? JSValue::null() : JSValue(list.front().term));
                },
                [key, list](Invocation& inv) {
                    Graphic& g = inv.receiver<Graphic>();
                    const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, list);
                    if (!e) return JSValue();
                    fnd::UndoManager* um = undoFor(inv, g);
                    if (inv.failed()) return JSValue();
                    if (!setValueForKey(g, fnd::Value(e->value), key, um))
                        inv.fail(zjs::WrongKindError, "The " + inv.context.className + "'s " + inv.context.member +
                                                          " cannot be " + e->term + ".");
                    return JSValue();
                }};
    }
    return {[key, type](Invocation& inv) {
                ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), key);
                if (!v.isApplicable()) return JSValue::null();
                return fromModel(v.value, type);
            },
            [key, type](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                if (inv.value.isNull() || inv.value.isUndefined()) {
                    if (type == "point") return JSValue();  // a missing point is ignored
                    if (type == "real" || type == "integer") inv.value = JSValue(0.0);  // a missing number is none: 0
                }
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                if (!setValueForKey(g, toModel(inv.value, type), key, um))
                    inv.fail(zjs::WrongKindError, "The " + inv.context.className + "'s " + inv.context.member +
                                                      " cannot take that value.");
                return JSValue();
            }};
}

// Member bodies run with their bridge current.
zjs::Body scoped(ZDScriptBridge* bridge, zjs::Body body) {
    if (!body) return body;
    return [bridge, body = std::move(body)](Invocation& inv) {
        BridgeScope scope(bridge);
        return body(inv);
    };
}

}  // namespace

void ZDScriptBridge::setWindowsProvider(WindowsProvider provider) { gWindows = std::move(provider); }
std::vector<std::shared_ptr<ZDScriptWindow>> ZDScriptBridge::windowsOf(ZDPortfolio& portfolio) {
    return gWindows ? gWindows(portfolio) : std::vector<std::shared_ptr<ZDScriptWindow>>{};
}
void ZDScriptBridge::setExportHandler(ExportHandler handler) { gExport = std::move(handler); }
void ZDScriptBridge::setDocumentServices(DocumentServices services) { gDocumentServices = std::move(services); }
void ZDScriptBridge::setCloseAllHandler(std::function<void()> handler) { gCloseAll = std::move(handler); }
void ZDScriptBridge::setDocumentsProvider(std::function<std::vector<std::shared_ptr<ZDPortfolio>>()> provider) {
    gDocuments = std::move(provider);
}

std::string ZDScriptBridge::classForGraphic(const Graphic& graphic) {
    if (dynamic_cast<const ShapedGraphic*>(&graphic)) return "Shape";
    if (dynamic_cast<const LineGraphic*>(&graphic)) return "Line";
    if (dynamic_cast<const TableGroup*>(&graphic)) return "Table";
    if (dynamic_cast<const Subgraph*>(&graphic)) return "Subgraph";
    if (dynamic_cast<const Group*>(&graphic)) return "Group";
    return "Graphic";
}

std::shared_ptr<const zjs::Module> ZDScriptBridge::module() {
    // Made once: the members' bodies run with whichever bridge declares them (see the constructor).
    static const std::shared_ptr<const zjs::Module> made = [] {
        auto module = std::make_shared<zjs::Module>();
        module->name = "ZorvDravel";
        const ZDScriptDictionary& dictionary = ZDScriptDictionary::shared();
        const auto& impl = implementations();
        for (const auto& c : dictionary.classes()) {
            zjs::ClassMembers members;
            members.objectType = c.name;
            members.superclass = c.inherits;
            // Documentation by key, in the "ZorvDravel-Interfaces" strings.
            const std::string docKey = ZDScriptDictionary::documentationKey(c.name);
            members.documentation = docKey;
            auto found = impl.find(c.name);
            if (found != impl.end()) members.isValid = found->second.isValid;
            for (const auto& p : c.properties) {
                Accessors a;
                if (found != impl.end() && found->second.keys.count(p.key)) a = found->second.keys.at(p.key);
                else if (!p.model.empty()) a = modelAccessors(p.model, p.type);
                if (!a.get) {
                    fnd::logLine("Scripting: " + c.name + "." + p.key + " has no implementation.");
                    continue;
                }
                zjs::Property prop;
                prop.name = ZDScriptDictionary::scriptName(p.term);
                prop.type = dictionary.typeNamed(p.type, p.optional);
                prop.get = a.get;
                if (p.writable) {
                    prop.set = a.set;
                } else if (!a.refusal.empty()) {
                    prop.set = [message = a.refusal](Invocation& inv) {
                        inv.fail(zjs::WrongKindError, message);
                        return JSValue();
                    };
                }
                prop.documentation = docKey + "." + prop.name;
                members.properties.push_back(std::move(prop));
            }
            for (const auto& m : c.commands) {
                zjs::Body body;
                if (found != impl.end() && found->second.commands.count(m.key)) body = found->second.commands.at(m.key);
                if (!body) {
                    fnd::logLine("Scripting: " + c.name + "." + m.key + "() has no implementation.");
                    continue;
                }
                zjs::Function f;
                f.name = ZDScriptDictionary::scriptName(m.term);
                for (const auto& a : m.arguments)
                    f.arguments.push_back({ZDScriptDictionary::scriptName(a.term), dictionary.typeNamed(a.type, a.optional)});
                f.returnType = dictionary.typeNamed(m.result);
                f.invoke = body;
                f.documentation = docKey + "." + f.name;
                members.functions.push_back(std::move(f));
            }
            module->classes.push_back(std::move(members));
        }
        return std::shared_ptr<const zjs::Module>(std::move(module));
    }();
    return made;
}

ZDScriptBridge::ZDScriptBridge(std::weak_ptr<ZDPortfolio> portfolio)
    : ZDScriptBridge(std::move(portfolio), zjs::Configuration({module()}, nullptr)) {}

ZDScriptBridge::ZDScriptBridge(std::weak_ptr<ZDPortfolio> portfolio, const zjs::Configuration& configuration)
    : portfolio_(std::move(portfolio)) {
    // Member bodies run with this bridge current.
    runtime_.configure(configuration, [this](zjs::ClassMembers members) {
        for (zjs::Property& p : members.properties) {
            p.get = scoped(this, std::move(p.get));
            p.set = scoped(this, std::move(p.set));
        }
        for (zjs::Function& f : members.functions) f.invoke = scoped(this, std::move(f.invoke));
        return members;
    });
}

ZDScriptBridge::~ZDScriptBridge() = default;

JSValue ZDScriptBridge::application() { return runtime_.wrap("Application", application_); }
JSValue ZDScriptBridge::document(const std::shared_ptr<ZDPortfolio>& portfolio) { return runtime_.wrap("Document", portfolio); }
JSValue ZDScriptBridge::canvas(const std::shared_ptr<ZDModel>& canvas) { return runtime_.wrap("Canvas", canvas); }
JSValue ZDScriptBridge::graphic(const std::shared_ptr<Graphic>& graphic) {
    return graphic ? runtime_.wrap(classForGraphic(*graphic), graphic) : JSValue::null();
}
JSValue ZDScriptBridge::layer(const std::shared_ptr<ZDLayer>& layer) { return runtime_.wrap("Layer", layer); }
JSValue ZDScriptBridge::selection(ZDScriptSelection selection) {
    return runtime_.wrapNew("Selection", std::make_shared<ZDScriptSelection>(std::move(selection)));
}
JSValue ZDScriptBridge::window(const std::shared_ptr<ZDScriptWindow>& window) { return runtime_.wrap("Window", window); }
JSValue ZDScriptBridge::graphicView(const std::shared_ptr<ZDScriptWindow>& window) {
    // The view is reached through its window, which checks on each use that it is still open.
    return window && window->hasCanvasView() ? runtime_.wrap("GraphicView", window) : JSValue::null();
}

std::shared_ptr<void> ZDScriptBridge::retained(const std::string& key, const std::function<std::shared_ptr<void>()>& make,
                                               const std::function<bool(const std::shared_ptr<void>&)>& isCurrent) {
    // Entries for tables and graphics that are gone are dropped now and then.
    if (retained_.size() > 4096)
        for (auto it = retained_.begin(); it != retained_.end();) {
            const bool gone = it->first.rfind("slice:", 0) == 0
                                  ? static_cast<TableSlice*>(it->second.get())->table.expired()
                                  : static_cast<UserDataItemRef*>(it->second.get())->graphic.expired();
            it = gone ? retained_.erase(it) : std::next(it);
        }
    auto& held = retained_[key];
    // A key names an object by its address: one made again at the same place gets a new entry.
    if (!held || (isCurrent && !isCurrent(held))) held = make();
    return held;
}

namespace {

// A script value as JavaScript text (JSON); "" for what a literal cannot hold.
std::string javaScriptValue(const JSValue& v) {
    switch (v.type()) {
        case JSValue::Type::Boolean: return v.toBoolean() ? "true" : "false";
        case JSValue::Type::Number: return recordNumber(v.toNumber());
        case JSValue::Type::String: return fnd::quotedJSONString(v.toString());
        case JSValue::Type::Array: {
            std::string out = "[";
            const auto& a = v.array();
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string e = javaScriptValue(a[i]);
                if (e.empty()) return "";
                out += std::string(i ? ", " : "") + e;
            }
            return out + "]";
        }
        default: return "";
    }
}

}  // namespace

std::string ZDScriptBridge::scriptRecord(const Graphic& graphic) { return scriptRecordIn(graphic, false); }
std::string ZDScriptBridge::scriptRecordJavaScript(const Graphic& graphic) { return scriptRecordIn(graphic, true); }

// The writable properties of the graphic that a copy needs, as an
// AppleScript record or a JavaScript object literal.
std::string ZDScriptBridge::scriptRecordIn(const Graphic& graphic, bool javaScript) {
    // One bridge for every record (main thread only): it reads through the same members scripts use.
    static ZDScriptBridge* bridge = new ZDScriptBridge(std::weak_ptr<ZDPortfolio>());
    BridgeScope scope(bridge);
    auto g = std::const_pointer_cast<Graphic>(graphic.shared_from_this());
    const std::string className = classForGraphic(graphic);
    // A group writes none of its properties (its members write theirs); a
    // subgraph only its margins and collapsed state.
    const bool subgraph = className == "Subgraph";
    if (!subgraph && bridge->runtime().isKindOf(className, "Group")) return "{}";
    auto proxy = bridge->runtime().wrap(className, g).object();
    const ZDScriptDictionary& d = ZDScriptDictionary::shared();
    std::vector<const ZDScriptDictionaryClass*> chain;
    for (const ZDScriptDictionaryClass* c = d.classNamed(className); c; c = c->inherits.empty() ? nullptr : d.classNamed(c->inherits))
        chain.insert(chain.begin(), c);
    if (subgraph) chain.erase(chain.begin(), chain.end() - 1);
    std::string out;
    for (const auto* c : chain)
        for (const auto& p : c->properties) {
            if (!p.writable || leftOutOfRecord(p.hidden, graphic, className)) continue;
            std::string error;
            const JSValue v = proxy->property(ZDScriptDictionary::scriptName(p.term), error);
            if (!error.empty() || v.isNull() || v.isUndefined()) continue;
            if (p.hidden == "zero" && v.isNumber() && v.toNumber() == 0) continue;
            const std::string text = javaScript ? javaScriptValue(v) : recordValue(v, d.typeNamed(p.type));
            if (text.empty()) continue;
            out += (out.empty() ? "" : ", ") +
                   (javaScript ? ZDScriptDictionary::scriptName(p.term) + ": " : p.term + ":") + text;
        }
    bridge->runtime().dropStaleProxies();
    return "{" + out + "}";
}
