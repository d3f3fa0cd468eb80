/*
 * Builds the tables through which scripts read, set and call on documents, windows, selections,
 * stencils, export settings and the application. Each table maps a member name to lambdas that
 * take an Invocation, find the native object behind the script's object, and return a JSValue or
 * report a failure on the Invocation. Commands and setters that change a document first ask
 * undoFor for an undo manager and stop if that failed. gBridge turns native objects into script
 * objects; the other globals, such as gDocuments, gWindows and gExport, are hooks that may be
 * unset, so they are tested before use.
 */
#include "AppleScript/ZDScriptBridgeParts.h"

namespace scriptbridge {

// ---- documents, windows, application ------------------------------------------------------

// A document's contents; scripts reach the document from it.
JSValue newExportSettings();

// The document of a portfolio: this context's own or another open one; null for none.
JSValue documentOf(const ZDPortfolio* portfolio) {
    if (!gBridge || !portfolio) return JSValue::null();
    // The context's own portfolio is tried first, so it is found even when gDocuments is unset or
    // does not list it. The local holds the portfolio while the pointers are compared.
    if (auto own = gBridge->portfolio(); own && own.get() == portfolio) return gBridge->document();
    if (gDocuments)
        for (const auto& p : gDocuments())
            if (p.get() == portfolio) return gBridge->document(p);
    // Reached for a portfolio that is neither this context's own nor listed by gDocuments. The
    // selection's "document" key passes this null on to the script.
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
        // Without the window hook or the bridge the script gets an empty list, not null, so a loop
        // over the windows still works.
        if (gWindows && gBridge)
            for (const auto& w : gWindows(inv.receiver<ZDPortfolio>())) out.push_back(gBridge->window(w));
        return listOf(out);
    };
    t["portfolio"].get = [](Invocation& inv) {
        return gBridge ? gBridge->runtime().wrap("Portfolio", inv.target) : JSValue::null();
    };
    // Makes the getter and setter pair for a flag that is stored as a keyed property. The lambdas
    // capture the key's pointer, not its text, so the string must live as long as the table does.
    auto flag = [](const char* key) {
        return Accessors{[key](Invocation& inv) {
                             ZDPropertyValue v = valueForKey(inv.receiver<ZDPortfolio>(), key);
                             // A property that does not apply reads as null instead of false, so a
                             // script can tell it from a flag that is switched off.
                             return v.isApplicable() ? JSValue(v.value.boolValue()) : JSValue::null();
                         },
                         [key](Invocation& inv) {
                             auto& p = inv.receiver<ZDPortfolio>();
                             fnd::UndoManager* um = undoFor(inv, &p, nullptr);
                             // undoFor may report a failure on the invocation, so the failure
                             // state is tested after that call and before the change. Swapping the
                             // two steps would change a document that undoFor had just refused.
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
    // The same kind of pair for flags that have their own getter and setter on the portfolio. The
    // member pointers are captured by value because the parameters are gone by the time a script
    // uses the key.
    auto portfolioFlag = [](bool (ZDPortfolio::*get)() const, void (ZDPortfolio::*set)(bool, fnd::UndoManager*),
                            bool undoable = true) {
        return Accessors{[get](Invocation& inv) { return JSValue((inv.receiver<ZDPortfolio>().*get)()); },
                         [set, undoable](Invocation& inv) {
                             auto& p = inv.receiver<ZDPortfolio>();
                             fnd::UndoManager* um = undoFor(inv, &p, nullptr);
                             // undoFor is asked even for a flag that is not undoable, since its
                             // refusal must still stop the change. Such a flag then passes null in
                             // place of the manager, so the setter gets nothing to register an
                             // undo with.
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

// Calls defaultExportSettings on each use and wraps the result as a new script object. A script
// that wants to keep its changes must therefore hold on to the object it got: reading the key a
// second time gives default values again.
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
                // The writer answers false for a value it refuses. Each writer tests the value
                // before it calls a setter, so a refusal leaves the settings as they were, and a
                // new writer should keep to that order. The member's name in the message comes
                // from the invocation, which lets one text serve every key.
                if (!write(inv.receiver<ZDExportSettings>(), inv.value))
                    inv.fail(zjs::BadArgumentError, "The export settings cannot take that " + inv.context.member + ".");
                return JSValue();
            }};
}

KeyTable exportSettingsKeys() {
    KeyTable t;
    t["scriptExportAreaType"] = exportSetting(
        [](const ZDExportSettings& s) {
            // The settings hold a number and scripts see the term for it. A stored number that
            // matches no enumerator reads as null.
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
            // Only the first size is reported: with sizes 1 and 2 the script reads 1. Settings
            // without any size read as 1.
            auto pairs = s.exportSizePairs();
            return JSValue(pairs.empty() ? 1.0 : pairs.front().first);
        },
        [](ZDExportSettings& s, const JSValue& v) {
            const double scale = v.toNumber();
            // Written as a negated comparison so that a NaN is refused along with zero and
            // negative numbers; "scale <= 0" would be false for NaN and let it through.
            if (!(scale > 0)) return false;
            // One size, as the export command's "scale" sets it: other sizes and suffixes go.
            s.setExportSizes({fnd::Value(scale), fnd::Value(std::string())});
            return true;
        });
    t["scriptOrigin"] = exportSetting([](const ZDExportSettings& s) { return zjs::pointValue(s.exportRegion().origin); },
                                      [](ZDExportSettings& s, const JSValue& v) {
                                          // The origin and the size are two halves of one stored
                                          // rectangle. The current region is read first and only
                                          // its origin is replaced, so setting the origin keeps
                                          // the size that was set before.
                                          draw::Rect r = s.exportRegion();
                                          r.origin = *zjs::pointFromValue(v);
                                          s.setExportRegion(r);
                                          return true;
                                      });
    t["scriptSize"] = exportSetting([](const ZDExportSettings& s) { return zjs::sizeValue(s.exportRegion().size); },
                                    [](ZDExportSettings& s, const JSValue& v) {
                                        const draw::Point p = *zjs::pointFromValue(v);
                                        // Zero is allowed on either side: a size of 0 by 50 is
                                        // stored, while -1 by 50 is refused before the region is
                                        // touched.
                                        if (p.x < 0 || p.y < 0) return false;
                                        // The counterpart of the origin setter: the region is read
                                        // back so that its origin survives the new size. Scripts
                                        // may therefore set the two keys in either order.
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
    // Matching ignores case, so "PNG" and "png" name the same type. The cast to unsigned char is
    // needed because tolower is undefined for the negative values that a plain char may hold in
    // non-ASCII text.
    std::string lower = format;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The extensions the Export sheet writes first ("psd", "xmltyline"), then the other names of their types ("jpeg").
    for (int t : exportTypes())
        if (exportTypePreferredFileExtension(t) == lower) return t;
    // Reached when no type prefers this extension. The extension is turned into a type identifier
    // and that into an export type. An extension without an identifier gives -1, and callers treat
    // any negative result as an unknown format.
    const std::string type = fnd::typeForExtensionPreferringNative(lower);
    return type.empty() ? -1 : ExportTypeFromTypeIdentifier(type);
}

// Decides whether exportSettingsRecord reports a scale. The first test is a range, so it depends
// on the order of the enumerators: a type added between ExportTypePNG and ExportTypePSD counts as
// scaled without any change here.
bool scaledExportType(int type) { return (type >= ExportTypePNG && type <= ExportTypePSD) || type == ExportTypePDF || type == ExportTypeEPS || type == ExportTypeHTML; }

// The settings an export of the type uses, as a record.
JSValue exportSettingsRecord(const ZDExportSettings& s, int type) {
    JSValue::Dictionary d;
    const double ppp = s.pixelsPerPointForFileType(type);
    // A type for which the settings give no positive resolution gets no "resolution" key at all,
    // so the record does not show a meaningless 0.
    if (ppp > 0) d["resolution"] = JSValue(ppp);
    if (scaledExportType(type)) {
        // The sizes are a flat list in which a number comes before its suffix, as the scale
        // setters write it. A list of 2 and an empty suffix gives a scale of 2; an empty list, or
        // one that does not start with a number, gives 1.
        const fnd::Array& sizes = s.exportSizes();
        d["scale"] = JSValue(!sizes.empty() && sizes.front().isNumber() ? sizes.front().realValue() : 1.0);
    }
    return JSValue(std::move(d));
}

// Applies an export command's properties record for the type; false with the error set.
bool applyExportProperties(Invocation& inv, ZDExportSettings& s, int type, const JSValue& record) {
    const auto& d = record.dictionary();
    // A key whose value is null or undefined counts as not given, so its setting is left alone and
    // its type is not checked. The lambdas below read with d.at, which throws for a missing key,
    // so they must be called only after this test has passed.
    auto has = [&](const char* key) { return d.find(key) != d.end() && !d.at(key).isNull() && !d.at(key).isUndefined(); };
    auto pair = [&](const char* key, draw::Point& out) {
        // Longer arrays are accepted and only the first two elements are read. Both must already
        // be numbers: numeric text such as "10" is refused, not converted.
        const JSValue& v = d.at(key);
        if (!v.isArray() || v.array().size() < 2 || !v.array()[0].isNumber() || !v.array()[1].isNumber()) {
            inv.fail(zjs::CommandFailedError, std::string("The export property ") + key + " takes two numbers.");
            return false;
        }
        // The numbers go through single precision on purpose of storage as floats would give: 0.1
        // becomes about 0.1000000015. Values read back later can therefore differ slightly from
        // those the script wrote.
        out = {double(float(v.array()[0].toNumber())), double(float(v.array()[1].toNumber()))};
        return true;
    };
    for (const auto& [k, v] : d) {
        // All names are checked before any setting is changed, so a misspelt key leaves the
        // settings untouched. A bad value is found later, after the keys handled above it have
        // been applied. A new property needs its name in this list as well as a branch below, or
        // it is refused here.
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
        // Only a real number passes; text and booleans are refused with the kind that was found,
        // without conversion. On success the value goes to the shared variable n, which each
        // branch fills again before using it.
        if (!d.at(key).isNumber()) {
            inv.fail(zjs::WrongKindError, std::string("Attempted to set ") + key + " to a value of type " +
                                              zjs::valueKindName(d.at(key)) + " (must be number)");
            return false;
        }
        out = d.at(key).toNumber();
        return true;
    };
    double n = 0;
    // From here the order of the branches decides what is applied first, not the order in the
    // script's record. With a good resolution and a scale of 0, the resolution is set and then the
    // call fails.
    if (has("resolution")) {
        if (!number("resolution", n) || !checkPositive(inv, n, "The resolution must be greater than 0.")) return false;
        // The resolution is stored for this export type, so setting it for one format does not use
        // the key of another. The scale in the next branch is not tied to a type.
        s.setPixelsPerPoint(n, type);
    }
    if (has("scale")) {
        if (!number("scale", n) || !checkPositive(inv, n, "The scale must be greater than 0.")) return false;
        // Replaces the whole list with one size and an empty suffix, just as the scriptExportScale
        // setter does. Any further sizes held by the settings are dropped.
        s.setExportSizes({fnd::Value(n), fnd::Value(std::string())});
    }
    if (has("regionsize")) {
        // An origin is read together with a size, since the region is set as one rectangle. Both
        // pairs are checked before the region is changed, so a bad origin does not leave a new
        // size behind.
        draw::Point size, origin;
        if (!pair("regionsize", size)) return false;
        if (has("regionorigin") && !pair("regionorigin", origin)) return false;
        // Negative sides become 0 instead of failing: a size of [-5, 20] gives a region 0 wide and
        // 20 high. The scriptSize key is stricter and refuses the same values.
        s.setExportRegion({origin.x, origin.y, std::max(0.0, size.x), std::max(0.0, size.y)});
    }
    if (has("includeborder")) s.setBorderSpace(d.at("includeborder").toBoolean());
    if (has("borderamount")) {
        if (!number("borderamount", n)) return false;
        // A negative border is raised to 0, so -3 is stored as 0, whereas the borderAmount key
        // refuses it. The amount is also rounded to single precision, like the region's numbers.
        s.setBorderAmount(double(float(std::max(0.0, n))));
    }
    if (has("htmlimagetype")) {
        if (!number("htmlimagetype", n)) return false;
        const auto type = htmlImageMapImageTypeFromRawValue(int(n));
        // The second test catches fractions: 1.5 is cut to 1, which is a valid type, but 1.0
        // differs from 1.5 and the value is refused. The local type hides the function's parameter
        // of the same name inside this branch.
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

// Adds to tables made elsewhere, so the entries join those already there; an entry under the same
// name would be replaced.
void addExportSettingExtras(KeyTable& t, CommandTable& c) {
    t["scriptHTMLImageType"] = exportSetting(
        [](const ZDExportSettings& s) {
            const std::string type = s.HTMLImageTypeUTType();
            // Any type other than JPEG or TIFF reads as "png", so this getter gives a name for
            // every stored value.
            return JSValue(type == "public.jpeg" ? "jpg" : type == "public.tiff" ? "tiff" : "png");
        },
        [](ZDExportSettings& s, const JSValue& v) {
            // The text is taken as a file extension and resolved to a type identifier before it is
            // compared. Different spellings of one type are thus accepted, and the getter then
            // gives its own name for it: whatever resolves to public.jpeg reads back as "jpg".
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
            // As with the scale, the negated test also refuses NaN.
            if (!(v.toNumber() > 0)) return false;
            // The resolution belongs to the last export type held by these settings, and the
            // getter uses the same type. After the last export type changes, the same key reads
            // and writes a different entry.
            s.setPixelsPerPoint(v.toNumber(), s.lastExportType());
            return true;
        });
    c["settingsForFormat"] = [](Invocation& inv) {
        // The format is resolved before the settings are read. The record returned is a copy of
        // the values, so changing it does nothing until it is given to setSettingsForFormat.
        const int type = exportTypeForFormat(inv.argument(0).toString());
        if (type < 0) {
            inv.fail(zjs::BadArgumentError, "Unknown export format \"" + inv.argument(0).toString() + "\".");
            return JSValue();
        }
        return exportSettingsRecord(inv.receiver<ZDExportSettings>(), type);
    };
    c["setSettingsForFormat"] = [](Invocation& inv) {
        // The format is the second argument here and the record the first, unlike
        // settingsForFormat, where the format comes first. An unknown format fails before any
        // property is applied.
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
        // Filled in by addLocalizations when it fails. The message adds a full stop only if the
        // text lacks one, so both "bad file" and "bad file." end up as "bad file." in the error.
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
        // Empty search text would match everywhere, so the command answers 0 replacements here,
        // before it asks for an undo manager.
        if (search.empty()) return JSValue(0);
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        long count = 0;
        // Both the ordinary and the shared canvases are searched, and one undo manager is passed
        // to all the replacements. The result is the sum of what replaceText reports for each
        // graphic.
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
        // The source is read before an undo manager is asked for, so a source that cannot be read
        // ends the command with the document unchanged.
        if (!source) return JSValue();
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        // Copies are inserted, so the source keeps its own canvases. The index is taken from the
        // current count each time, which keeps the source's order: a document with 2 canvases gets
        // 3 new ones at 2, 3 and 4. A canvas that gives no copy is skipped.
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
        // Checks the index argument against the number of canvases before the move or the copy,
        // and writes the position to "at". When it answers false the command stops with nothing
        // changed.
        if (!insertionIndex(inv, inv.argument(1), count, at)) return JSValue();
        fnd::UndoManager* um = undoFor(inv, &p, nullptr);
        if (inv.failed()) return JSValue();
        // A move takes the canvas out of the list first, so the last valid position is one less
        // than the count. With 3 canvases, asking for position 3 moves the canvas to 2, the end of
        // the list.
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
        // Inserting adds to the list, so here the index needs no such limit: with 3 canvases,
        // position 3 is the end. The value returned is the copy, so the script can go on to change
        // the new canvas.
        p.insertModel(copy, at, um);
        return canvasValue(copy.get());
    };
    t["export"] = [](Invocation& inv) {
        auto& p = inv.receiver<ZDPortfolio>();
        const auto& d = inv.argument(0).dictionary();
        ZDScriptExportRequest request;
        auto to = d.find("to");
        // The target path is the one required entry. It must be text and not empty; a number is
        // refused here instead of being turned into a file name.
        if (to == d.end() || !to->second.isString() || to->second.toString().empty()) {
            inv.fail(zjs::MissingValueError, "No value provided for 'to'");
            return JSValue();
        }
        request.path = to->second.toString();
        auto format = d.find("format");
        request.format = format != d.end() ? format->second.toString() : std::string();
        if (request.format.empty()) {
            // Without a format the path's ending decides: "plan.png" gives "png". A path with no
            // dot at all falls back to "pdf".
            const std::size_t dot = request.path.rfind('.');
            request.format = dot == std::string::npos ? "pdf" : request.path.substr(dot + 1);
        }
        auto area = d.find("area");
        if (area != d.end()) {
            const auto& e = enumerators("export area");
            // The enumerator is a pointer into the list held by e, and its value is used further
            // down, so the reference must stay in scope until then.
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
        // Settings made for this one request. Whatever the properties record changes below ends
        // with the command and does not carry over to the next export.
        request.settings = ZDExportSettings::defaultExportSettings();
        request.settings->setExportAreaType(request.area);
        // These settings alone, exported on this thread before the command answers.
        request.settings->setIgnoreDocumentSettings(true);
        request.settings->setForceMainThread(true);
        if (auto props = d.find("properties"); props != d.end() && !props->second.isNull() && !props->second.isUndefined()) {
            // Tested before dictionary() is called for the record. Null and undefined were let
            // through above as "no properties", so a script may pass an empty variable.
            if (!props->second.isDictionary()) {
                inv.fail(zjs::WrongKindError, "Attempted to set properties to a value of type " +
                                                  zjs::valueKindName(props->second) + " (must be record)");
                return JSValue();
            }
            // The helper has already reported the failure on the invocation. Nothing has been
            // written at this point, and the half-filled settings are dropped with the request.
            if (!applyExportProperties(inv, *request.settings, type, props->second)) return JSValue();
            const auto& record = props->second.dictionary();
            // The scale is also passed on the request itself, next to the sizes in the settings. A
            // zero, negative or non-numeric scale has been refused by now, but a null one passes
            // as "not given", and the number test keeps it from being converted.
            if (auto scale = record.find("scale"); scale != record.end() && scale->second.isNumber())
                request.scale = scale->second.toNumber();
        }
        // Settings look up some values by their last export type, as scriptPixelsPerPoint does, so
        // the type of this export is recorded before they are handed over.
        request.settings->setLastExportType(type);
        if (!gExport) {
            inv.fail(zjs::CommandFailedError, "Exporting is not available.");
            return JSValue();
        }
        // The hook answers with an empty string for success and the reason otherwise; the reason
        // goes to the script as it stands.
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

// Reads what rectValue writes. On bad input it reports the failure itself and returns no value, so
// callers only need to skip their change.
std::optional<draw::Rect> rectFromValue(Invocation& inv, const JSValue& v) {
    if (v.isArray() && v.array().size() == 4) {
        const auto& a = v.array();
        bool numbers = true;
        for (const auto& n : a) numbers = numbers && n.isNumber();
        // The position may be negative but both sides must be above 0: [-10, 0, 200, 100] is
        // accepted and [0, 0, 0, 100] is refused.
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
                     // setZoom judges the range itself and returns the reason as text; an empty
                     // text means the zoom was taken.
                     if (std::string error = inv.receiver<ZDScriptWindow>().setZoom(z); !error.empty())
                         inv.fail(zjs::ZoomOutOfRangeError, error);
                     return JSValue();
                 }};
    t["canvas"] = {[](Invocation& inv) { return canvasValue(inv.receiver<ZDScriptWindow>().canvas().get()); },
                   [](Invocation& inv) {
                       auto canvas = inv.runtime.target<ZDModel>(inv.value, "Canvas");
                       // One message covers both a value that is not a canvas and a canvas that
                       // the window declines. The null test comes first, so setCanvas is not
                       // called without a canvas.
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
        // The graphics are copied into the selection as weak references. The list is fixed at this
        // moment: selecting something else later does not change it, and holding the selection
        // does not keep a deleted graphic alive.
        selection.graphics.assign(shown.graphics.begin(), shown.graphics.end());
        std::weak_ptr<ZDModel> canvas = shown.canvas;
        // The lambda captures the weak pointer and locks it at each call. Capturing the strong one
        // would keep the canvas alive for as long as a script holds the selection.
        selection.canvas = [canvas] { return canvas.lock(); };
        // A view is recorded only when the window shows a canvas view; otherwise the selection's
        // "view" key reads null.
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
            // The visible size is kept and only the position changes, so the given point lands in
            // the middle. For a view of 400 by 300 and the point (500, 500), the rectangle starts
            // at (300, 350), and its middle is (500, 500) again, as the getter computes it.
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
        // A graphic without a text area is refused with the same message as a value that is not a
        // graphic, before the window is asked to start editing.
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
        // The canvas and the centre are checked before the zoom, and all three before the window
        // is called, so a bad argument does not leave the view half changed.
        if (!canvas || !center) {
            inv.fail(zjs::BadArgumentError, "setViewForCanvas takes a canvas, a zoom and a centre point.");
            return JSValue();
        }
        // checkPositive reports the failure itself. The last argument replaces its default error
        // with the bad-argument one used for the other arguments of this command.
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
    // Keeps "visibleRect" and drops every other window key, so a key added to windowKeys does not
    // appear on the view until it is named here. erase returns the next element, which keeps the
    // iterator valid after a removal. The loop must run before the view's own "canvas" is set, or
    // it would remove that too.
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

// Works the other way round from graphicViewKeys: the view gets all window commands except the one
// erased. A command added to windowCommands therefore shows up here as well. The lambdas can be
// shared because both objects stand for a ZDScriptWindow.
CommandTable graphicViewCommands() {
    CommandTable t = windowCommands();
    t.erase("setViewForCanvas");
    return t;
}

KeyTable selectionKeys() {
    KeyTable t;
    t["graphics"].get = [](Invocation& inv) {
        std::vector<JSValue> out;
        // Each read goes through the stored references again and leaves out graphics that are gone
        // or no longer belong to a canvas. A selection of 5 graphics reads as 4 after one of them
        // has been deleted.
        for (const auto& w : inv.receiver<ZDScriptSelection>().graphics)
            if (auto g = w.lock(); g && g->model()) out.push_back(graphicValue(g));
        return listOf(out);
    };
    auto canvasOf = [](Invocation& inv) {
        const auto& s = inv.receiver<ZDScriptSelection>();
        // The canvas comes from a function that may be unset, and that function may itself answer
        // null once the canvas is gone. Both cases reach the keys below as null.
        return s.canvas ? s.canvas() : nullptr;
    };
    t["canvas"].get = [canvasOf](Invocation& inv) { return canvasValue(canvasOf(inv).get()); };
    // The document that owns the canvas (null without one, or for another document's canvas).
    t["document"].get = [canvasOf](Invocation& inv) {
        // The strong pointer is held in a local so that the canvas stays alive while its portfolio
        // is looked up.
        auto c = canvasOf(inv);
        return c ? documentOf(c->portfolio()) : JSValue::null();
    };
    t["view"].get = [](Invocation& inv) {
        auto w = inv.receiver<ZDScriptSelection>().view.lock();
        // After the window object is gone the weak reference no longer locks, and the script reads
        // null.
        return w && gBridge ? gBridge->graphicView(w) : JSValue::null();
    };
    return t;
}

// A stencil file the application knows: its name and its file.
KeyTable stencilKeys() {
    KeyTable t;
    t["name"].get = [](Invocation& inv) {
        // The name is the file name without its folder and last extension: "Arrows.v2.x" in any
        // folder reads as "Arrows.v2".
        return JSValue(std::filesystem::path(inv.receiver<Stencil>().url()).stem().string());
    };
    t["file"].get = [](Invocation& inv) { return JSValue(inv.receiver<Stencil>().url()); };
    return t;
}

// The object a setter is given, none for null or undefined; false, with the
// failure reported, for anything else.
template <class T>
bool optionalTarget(Invocation& inv, const char* kind, const char* message, std::shared_ptr<T>& out) {
    // Cleared first, so on every path "out" tells the truth: null with a result of true means the
    // script asked to clear the value, and null with false means the value was refused and the
    // caller must stop.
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
            // The bridge and its hook are both tested, since the hook is a function that may not
            // have been supplied.
            return gBridge && gBridge->clickedGraphic ? graphicValue(gBridge->clickedGraphic()) : JSValue::null();
        },
        [](Invocation& inv) {
            std::shared_ptr<Graphic> g;
            if (!optionalTarget(inv, "Graphic", "The clicked graphic must be a graphic or null.", g)) return JSValue();
            // A null graphic is passed on as well; that is how a script clears the clicked
            // graphic.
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
            // A held object can only have come through the bridge, so testing it is enough before
            // the bridge is used.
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
        // The reference is to the hook, and the condition tests whether it is set, not whether
        // there are any paths. A path that gives no category and name is left out of the list.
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
                // The cast is not checked at run time, so nothing but a Stencil may be kept under
                // a key that starts with the "Stencil " prefix.
                out.push_back(gBridge->runtime().wrap("Stencil", std::static_pointer_cast<Stencil>(stencil)));
            }
        return listOf(out);
    };
    t["orderedDocuments"].get = [](Invocation&) {
        std::vector<JSValue> out;
        // When the hook is set its list is used as it comes, in its order. Without the hook the
        // list holds this context's own document, if there is one, so a script still finds the
        // document it runs in.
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
        // The tests run from left to right: the colon test ensures that there is a first character
        // before url[0] is read. "tel:5" passes, while "tel:" has nothing after the colon and ":5"
        // has no scheme.
        bool ok = colon != std::string::npos && colon > 0 && colon + 1 < url.size() &&
                  std::isalpha(static_cast<unsigned char>(url[0])) &&
                  url.find_first_of(" \t\r\n") == std::string::npos;
        // Checks the scheme up to the colon, and stops at the first character that does not belong
        // in one. The text after the colon is not examined further here.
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
        // Starts as an empty record, so the loop at the end also works, and does nothing, when the
        // argument is a plain template name or missing.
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
                // The template is not one of the new document's properties, so it is taken out of
                // this copy of the record before the rest is checked and applied.
                rest.erase(named);
            }
            properties = JSValue(std::move(rest));
            // The remaining names are checked before a document is made, so a record that fails
            // here does not leave an unwanted new document behind.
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
            // Both an unset lookup and an unknown title end here. With no name at all this branch
            // is skipped, and the empty path is what makeDocument receives.
            if (path.empty()) {
                const std::string format = fnd::localizedString("No template named %@");
                // The name takes the place of the two-character token, hence the step of 2: "No
                // template named %@" with "Memo" becomes "No template named Memo". A translation
                // that lacks the token gets the name added at its end.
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
            // The path is put before the reason when there is one; without a template the reason
            // stands alone.
            inv.fail(zjs::WrongKindError, path.empty() ? error : path + ": " + error);
            return JSValue::null();
        }
        JSValue made = gBridge ? gBridge->document(portfolio) : JSValue::null();
        // Without a bridge there is no script object to set properties on, so this returns before
        // made.object() is used.
        if (made.isNull()) return made;
        // The record's properties, each as a script would set it.
        auto proxy = made.object();
        // Goes through the proxy, so each property meets the same setter and checks as an
        // assignment in a script. The first failure ends the loop, but the document exists by then
        // and keeps the properties set before it.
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
        // The optional second argument holds import settings. They are checked before the file is
        // opened, so a bad setting fails without opening anything.
        const fnd::Value settings = importSettings(inv, nullptr, false, inv.argument(1));
        if (inv.failed()) return JSValue::null();
        // Must be a named local: it lasts until the command returns and so covers the openDocument
        // call below. An unnamed temporary would end on this line, before the file is read.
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
        // Does nothing, and reports nothing, where no hook for closing documents has been set.
        if (gCloseAll) gCloseAll();
        return JSValue();
    };
    return t;
}


}  // namespace scriptbridge
