/*
 * Turns the scripting dictionary into one shared module of script classes and runs it, per bridge,
 * against the document model. module() pairs each dictionary entry with a body from
 * implementations() or, for a property with a model key, with generated accessors; entries without
 * a body are logged and left out. A bridge wraps those bodies in a BridgeScope, so free helpers
 * can make script objects through gBridge without being handed a bridge. Writes by generated
 * accessors pass undoFor first, which refuses read-only documents. The same getters also write a
 * graphic out as record text.
 */
#include "AppleScript/ZDScriptBridgeParts.h"

namespace scriptbridge {

// These services are shared by all bridges and stay empty until the application installs them.
// Test one before calling it, because calling an empty std::function throws.
ZDScriptBridge::WindowsProvider gWindows;
ZDScriptBridge::ExportHandler gExport;
std::function<void()> gCloseAll;
std::function<std::vector<std::shared_ptr<ZDPortfolio>>()> gDocuments;
ZDScriptBridge::DocumentServices gDocumentServices;

// Null while no bridge is current; graphicValue and canvasValue test it and answer null then, so a
// script value can only be made inside a BridgeScope.
ZDScriptBridge* gBridge = nullptr;

// The settings an open or import command hands the imports it starts: the
// target canvas, else the target document, and whether the user may be asked.
fnd::Value importSettings(Invocation& inv, ZDModel* canvas, bool toDocument, const JSValue& options) {
    fnd::Value settings{fnd::Dictionary{}};
    if (canvas) {
        fnd::Value target{fnd::Dictionary{}};
        // The index is -1 for a canvas that belongs to no portfolio; the unique ID beside it still
        // names the canvas.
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
        // A missing, null or undefined interactionAllowed leaves the setting out altogether, which
        // is different from writing false.
        if (allowed != d.end() && !allowed->second.isNull() && !allowed->second.isUndefined()) {
            if (!allowed->second.isBoolean()) {
                inv.fail(zjs::WrongKindError, "Attempted to set interactionAllowed to a value of type " +
                                                  zjs::valueKindName(allowed->second) + " (must be boolean)");
                // The settings are returned half filled here, so a caller has to test inv.failed()
                // before using them, as readForImport does.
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
    // Asks for the document as target whenever there is no canvas, so an import read this way has
    // a target in its settings in either case.
    const fnd::Value settings = importSettings(inv, canvas, true, inv.argument(1));
    if (inv.failed()) return nullptr;
    // The scope has to be alive while readDocument runs, since the settings are not among that
    // call's arguments. It ends with this function, so they do not reach a later import.
    ZDImportFilter::CommandScope scope(settings);
    std::string error;
    auto source = gDocumentServices.readDocument(path, error);
    // A null source becomes a script error even when the reader left its message empty; the path
    // is put in front so that the script can tell which file failed.
    if (!source) inv.fail(zjs::CommandFailedError, path + ": " + (error.empty() ? "The file cannot be read." : error));
    return source;
}

// The undo manager of a change, or none with the error set when the
// document refuses changes.
fnd::UndoManager* undoFor(Invocation& inv, ZDPortfolio* portfolio, fnd::UndoManager* fallback) {
    // A graphic or canvas without a portfolio skips this test and uses its own undo manager. The
    // answer can be null without an error when the fallback is null, so callers test inv.failed()
    // and not the pointer.
    if (portfolio && portfolio->readOnly()) {
        inv.fail(zjs::WrongKindError, "The document is read-only.");
        return nullptr;
    }
    return portfolio && portfolio->undoManager() ? portfolio->undoManager() : fallback;
}

fnd::UndoManager* undoFor(Invocation& inv, Graphic& g) {
    // A graphic on no canvas has no model to ask for a portfolio, so null is passed on and the
    // graphic's own undo manager is used.
    ZDModel* m = g.model();
    return undoFor(inv, m ? m->portfolio() : nullptr, g.undoManager());
}

fnd::UndoManager* undoFor(Invocation& inv, ZDModel& m) { return undoFor(inv, m.portfolio(), m.undoManager()); }

JSValue listOf(const std::vector<JSValue>& v) { return JSValue(JSValue::Array(v.begin(), v.end())); }

JSValue graphicValue(const std::shared_ptr<Graphic>& g) { return gBridge && g ? gBridge->graphic(g) : JSValue::null(); }
// shared_from_this needs a graphic that a shared_ptr already owns; a null pointer is answered as
// script null before that matters.
JSValue graphicValue(Graphic* g) { return g ? graphicValue(g->shared_from_this()) : JSValue::null(); }
JSValue canvasValue(ZDModel* m) {
    return gBridge && m ? gBridge->canvas(std::static_pointer_cast<ZDModel>(m->shared_from_this())) : JSValue::null();
}

// Model values (property-table form) as scripts see them, by the dictionary's type.
JSValue documentOf(const ZDPortfolio* portfolio);

// Converts by the declared type first and by the stored kind after that. A colour that is not a
// dictionary, or a point whose string does not parse, reads as null and does not fail the script.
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
    // An empty model value stands for none. A colour or point that cannot be converted also ends
    // as an empty value here, without an error, which is why the type has to be checked
    // beforehand.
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
    // Works by the stored kind alone, with no dictionary type, so a colour stays a plain
    // dictionary here where fromModel would make a colour value. Arrays and dictionaries are
    // converted to their full depth, and other kinds become null.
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

// The inverse of tableValue. Null, undefined and kinds not listed become an empty value; inside an
// array they keep their place, so the positions of the other elements do not shift.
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
    // The list must already be an array. Elements that give no graphic are skipped, so the result
    // can be shorter than the list; order and repeats are kept.
    for (const auto& v : list.array())
        if (auto g = inv.runtime.target<Graphic>(v, "Graphic")) out.push_back(g);
    return out;
}

// Lines whose head (incoming) or tail (outgoing) is on the graphic.
JSValue attachedLines(Graphic& g, bool incoming) {
    std::vector<JSValue> out;
    for (Graphic* l : g.connectedLinelikeGraphics()) {
        // Connected graphics that are not LineGraphic objects have no head or tail to ask and are
        // passed over.
        auto* line = dynamic_cast<LineGraphic*>(l);
        if (!line) continue;
        const auto& c = incoming ? line->head() : line->tail();
        // The end itself is compared, because a line can be connected by its other end only. A
        // line with both ends on this graphic is listed as incoming and as outgoing.
        if (c && c->targetGraphic() == &g) out.push_back(graphicValue(l));
    }
    return listOf(out);
}

// Replaces every occurrence in the graphic's text (undoably); answers how many.
long replaceText(Graphic& g, const std::string& search, const std::string& replacement, fnd::UndoManager* um) {
    TextArea* text = g.textArea();
    // An empty search string would match at every position, so it counts as no occurrence, as does
    // a graphic without text.
    if (search.empty() || !text) return 0;
    std::string s = text->string();
    long count = 0;
    // The search goes on after the inserted text, so a replacement that contains the search string
    // is not replaced again. Replacing "a" by "aa" in "aba" gives "aaba", goes on at 2, finds the
    // last "a" at 3 and ends with "aabaa" and a count of 2.
    for (std::size_t at = s.find(search); at != std::string::npos; at = s.find(search, at + replacement.size())) {
        s.replace(at, search.size(), replacement);
        ++count;
    }
    // Without a match the text is not written, so no change is handed to the undo manager.
    if (count) text->setTextContents(s, um);
    return count;
}

// Fails the invocation with the message unless ok; answers ok.
bool require(Invocation& inv, bool ok, const char* message, long error) {
    // The error is set here, so a caller only has to return when the answer is false.
    if (!ok) inv.fail(error, message);
    return ok;
}
// Number checks of a value being set. NaN is not greater than 0; it is not
// negative either. A size (its numbers are finite) passes when both do.
bool checkPositive(Invocation& inv, double v, const char* message, long error) {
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
    // With a count of 3, the values 0 to 3 pass and 3 means after the last element; a missing
    // index becomes 3, while -1 and 3.5 fail. A fraction within the range is cut off, so 2.7
    // becomes 2.
    const double i = v.isNumber() ? v.toNumber() : double(count);
    if (i < 0 || i > double(count)) {
        inv.fail(zjs::BadArgumentError, "The index must be from 0 to " + std::to_string(count) + ".");
        return false;
    }
    at = std::size_t(i);
    return true;
}


// The hand-written half of a script class: bodies looked up by the dictionary's property and
// command keys, and an optional test of whether the wrapped object can still be used. A null
// isValid means that this table gives no test for the class.
struct ClassImplementation {
    KeyTable keys;
    CommandTable commands;
    std::function<bool(const std::shared_ptr<void>&)> isValid;
};

const std::map<std::string, ClassImplementation>& implementations() {
    static const std::map<std::string, ClassImplementation> table = [] {
        std::map<std::string, ClassImplementation> m;
        // A graphic counts as valid only while it is on a canvas. The void pointer is cast without
        // a check, so whatever is wrapped under a class name must go in as the type its test casts
        // to, here Graphic.
        auto graphicValid = [](const std::shared_ptr<void>& p) { return static_cast<Graphic*>(p.get())->model() != nullptr; };
        m["Application"] = {applicationKeys(), applicationCommands(), nullptr};
        m["Document"] = {documentKeys(), documentCommands(), nullptr};
        m["Window"] = {windowKeys(), windowCommands(), nullptr};
        m["GraphicView"] = {graphicViewKeys(), graphicViewCommands(), nullptr};
        m["Portfolio"] = {portfolioKeys(), {}, nullptr};
        // The layer commands are added to a copy of the table, which must be complete before it is
        // stored under its class name. The other extras below follow the same order.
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
                               // Row and column are checked again on each test because the table
                               // can shrink: a slice at row 2 stops being valid once the table has
                               // only 2 rows, 0 and 1.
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
        // The list is copied into both closures because they are kept in the module and outlive
        // this call's type information.
        const auto list = info.enumerators;
        return {[key, list](Invocation& inv) {
                    ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), key);
                    if (!v.isApplicable() || !v.value.isNumber()) return JSValue::null();
                    const long n = long(v.value.realValue());
                    for (const auto& e : list)
                        if (e.value == n) return JSValue(e.term);
                    // A stored number that matches no enumerator reads as the first term of the
                    // list, so the script still gets a term the dictionary knows. Null is left for
                    // an empty list.
                    return JSValue(list.empty() ? JSValue::null() : JSValue(list.front().term));
                },
                [key, list](Invocation& inv) {
                    Graphic& g = inv.receiver<Graphic>();
                    const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, list);
                    // A value that matches no enumerator changes nothing and stops before the undo
                    // manager is asked for.
                    if (!e) return JSValue();
                    fnd::UndoManager* um = undoFor(inv, g);
                    // The failure test must come before the write, since a read-only document is
                    // refused by the error that undoFor sets.
                    if (inv.failed()) return JSValue();
                    // The model may refuse a value that the type allows, and only its false answer
                    // shows that, so it becomes a script error naming the term.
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
                // Done before undoFor, so a missing point returns quietly even when the document
                // is read-only. Types other than point, real and integer go on with null, which
                // toModel turns into an empty value.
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
    // An empty body has to stay empty: once wrapped it would look like a real setter, and a
    // property without one would seem to have it.
    if (!body) return body;
    return [bridge, body = std::move(body)](Invocation& inv) {
        // The scope is held until the body has returned, so script values made anywhere inside it
        // come from this bridge.
        BridgeScope scope(bridge);
        return body(inv);
    };
}

}  // namespace scriptbridge

using namespace scriptbridge;

void ZDScriptBridge::setWindowsProvider(WindowsProvider provider) { gWindows = std::move(provider); }
std::vector<std::shared_ptr<ZDScriptWindow>> ZDScriptBridge::windowsOf(ZDPortfolio& portfolio) {
    // Without a provider the answer is an empty list, so callers can loop over it without a test.
    return gWindows ? gWindows(portfolio) : std::vector<std::shared_ptr<ZDScriptWindow>>{};
}
void ZDScriptBridge::setExportHandler(ExportHandler handler) { gExport = std::move(handler); }
void ZDScriptBridge::setDocumentServices(DocumentServices services) { gDocumentServices = std::move(services); }
void ZDScriptBridge::setCloseAllHandler(std::function<void()> handler) { gCloseAll = std::move(handler); }
void ZDScriptBridge::setDocumentsProvider(std::function<std::vector<std::shared_ptr<ZDPortfolio>>()> provider) {
    gDocuments = std::move(provider);
}

// The first match wins, so the order matters: a table or subgraph that is also a Group must be
// tested before Group, or it would get the general class name. New special classes belong above
// the class they derive from.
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
        // The module is shared by all bridges, so the bodies put in it must not capture one; they
        // find theirs through the current bridge.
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
                // An entry in the class's own table wins even when the property has a model key as
                // well. Nothing in it is filled in from modelAccessors, so an entry without a
                // getter leaves the property out.
                if (found != impl.end() && found->second.keys.count(p.key)) a = found->second.keys.at(p.key);
                else if (!p.model.empty()) a = modelAccessors(p.model, p.type);
                if (!a.get) {
                    // A dictionary entry without a body costs only that one member; the log line
                    // is the sign that a key in the dictionary and a key in the tables do not
                    // match.
                    fnd::logLine("Scripting: " + c.name + "." + p.key + " has no implementation.");
                    continue;
                }
                zjs::Property prop;
                prop.name = ZDScriptDictionary::scriptName(p.term);
                prop.type = dictionary.typeNamed(p.type, p.optional);
                prop.get = a.get;
                // The dictionary decides whether a property can be written, so a setter in the
                // table is ignored when the entry is not writable. In that case a refusal text
                // gives a setter that only fails with that message.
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
                // Commands have no fallback like the model accessors: a key that is not in the
                // class's own table is left out below.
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
        // The wrapped bodies keep a bare pointer to this bridge, which holds because a bridge can
        // be neither copied nor moved. A body that is not wrapped here would run with whichever
        // bridge happened to be current, or none.
        for (zjs::Property& p : members.properties) {
            p.get = scoped(this, std::move(p.get));
            p.set = scoped(this, std::move(p.set));
        }
        for (zjs::Function& f : members.functions) f.invoke = scoped(this, std::move(f.invoke));
        return members;
    });
}

ZDScriptBridge::~ZDScriptBridge() = default;

// The application has no model object of its own, so an int owned by the bridge serves as the
// object to wrap, the same one for each call.
JSValue ZDScriptBridge::application() { return runtime_.wrap("Application", application_); }
JSValue ZDScriptBridge::document(const std::shared_ptr<ZDPortfolio>& portfolio) { return runtime_.wrap("Document", portfolio); }
JSValue ZDScriptBridge::canvas(const std::shared_ptr<ZDModel>& canvas) { return runtime_.wrap("Canvas", canvas); }
JSValue ZDScriptBridge::graphic(const std::shared_ptr<Graphic>& graphic) {
    // The null test comes first because the class name is found by looking at the object itself.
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
            // The key's prefix is the only record of the type held: "slice:" keys must hold a
            // TableSlice and all other keys a UserDataItemRef. A third kind of object needs its
            // own branch here, or it would be cast to the wrong type.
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
                // One element that cannot be written drops the whole array: a list of 1 and null
                // gives "" and not "[1, ]", and the property is then left out of the record.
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
    // The cast is needed only because wrapping takes a graphic that can be changed; this function
    // calls getters alone. The graphic must already be owned by a shared_ptr.
    auto g = std::const_pointer_cast<Graphic>(graphic.shared_from_this());
    const std::string className = classForGraphic(graphic);
    // A group writes none of its properties (its members write theirs); a
    // subgraph only its margins and collapsed state.
    const bool subgraph = className == "Subgraph";
    // The subgraph test stands first because a subgraph that is a kind of Group would otherwise
    // end here with an empty record.
    if (!subgraph && bridge->runtime().isKindOf(className, "Group")) return "{}";
    auto proxy = bridge->runtime().wrap(className, g).object();
    const ZDScriptDictionary& d = ZDScriptDictionary::shared();
    std::vector<const ZDScriptDictionaryClass*> chain;
    for (const ZDScriptDictionaryClass* c = d.classNamed(className); c; c = c->inherits.empty() ? nullptr : d.classNamed(c->inherits))
        chain.insert(chain.begin(), c);
    // Only the last class of the chain, Subgraph itself, is kept, which drops all inherited
    // properties.
    if (subgraph) chain.erase(chain.begin(), chain.end() - 1);
    std::string out;
    for (const auto* c : chain)
        for (const auto& p : c->properties) {
            if (!p.writable || leftOutOfRecord(p.hidden, graphic, className)) continue;
            std::string error;
            const JSValue v = proxy->property(ZDScriptDictionary::scriptName(p.term), error);
            // A property that cannot be read or has no value is skipped, so one failing getter
            // does not spoil the record.
            if (!error.empty() || v.isNull() || v.isUndefined()) continue;
            // For properties the dictionary marks "zero", 0 is left out in the same way as a
            // missing value; without the mark a 0 is written.
            if (p.hidden == "zero" && v.isNumber() && v.toNumber() == 0) continue;
            const std::string text = javaScript ? javaScriptValue(v) : recordValue(v, d.typeNamed(p.type));
            if (text.empty()) continue;
            // The separator goes before each entry but the first, so skipped properties leave no
            // stray commas. JavaScript gets the script name as key, AppleScript the dictionary's
            // term with its spaces.
            out += (out.empty() ? "" : ", ") +
                   (javaScript ? ZDScriptDictionary::scriptName(p.term) + ": " : p.term + ":") + text;
        }
    // This bridge is not destroyed between records, so its proxies have to be cleared on each call
    // or they would gather for as long as the program runs.
    bridge->runtime().dropStaleProxies();
    return "{" + out + "}";
}
