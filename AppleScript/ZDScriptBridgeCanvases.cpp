/*
 * Exposes a canvas, its lines and labels, layers, grid and layout settings to scripts. Key tables
 * hold getters and setters, command tables map names to functions, and both act on an Invocation
 * that carries the receiver, arguments, new value and any failure. The usual order is to check the
 * input, call undoFor, test inv.failed(), and only then change the model with that undo manager.
 * Commands that create graphics from a record run checkProperties before the change and
 * applyProperties after it. Grid and layout settings are proxies around the canvas itself, edited
 * as a copy that is stored back.
 */
#include "AppleScript/ZDScriptBridgeParts.h"

namespace scriptbridge {

// ---- canvases -----------------------------------------------------------------------------

template <class Test>
JSValue graphicsOf(ZDModel& m, Test test) {
    // The list is built anew at each read, in the order of m.graphics(), and holds only the
    // graphics the predicate accepts.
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
    // Going through the proxy means that a property in a record runs the same setter as a script's
    // own assignment. The class is taken from the graphic itself, not from the name the record was
    // checked against.
    auto proxy = inv.runtime.wrap(ZDScriptBridge::classForGraphic(*g), g).object();
    // The text comes first: the text properties then style the text there is.
    std::vector<std::pair<std::string, JSValue>> ordered;
    for (const auto& [k, v] : properties.dictionary()) {
        if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
        // Moving text to the front matters because a text style set first would have no text to
        // act on. The other keys keep the dictionary's order.
        if (k == "text") ordered.insert(ordered.begin(), {k, v});
        else ordered.push_back({k, v});
    }
    for (const auto& [k, v] : ordered) {
        std::string error;
        proxy->setProperty(k, v, error);
        if (!error.empty()) {
            // There is no return value to tell the caller: the failure sits in the invocation, and
            // the remaining properties are not tried. The removal needs the graphic to be on a
            // canvas already, which is why callers add it before they come here.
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
                     const std::vector<std::string>& extra, std::vector<std::string>* dropped) {
    // Only looks and never changes the model, so a caller can still stop without anything to undo.
    // On false the failure is already in inv.error and the caller just returns.
    const ZDScriptDictionary& d = ZDScriptDictionary::shared();
    for (const auto& [k, v] : properties.dictionary()) {
        // Keys in `extra` pass with neither their existence nor their value checked.
        if (std::find(extra.begin(), extra.end(), k) != extra.end()) continue;
        const ZDScriptDictionaryProperty* found = d.propertyNamed(className, k);
        zjs::ErrorContext context = zjs::propertyContext(className, k);
        // An unknown or read-only key fails even when `dropped` is given; that list forgives wrong
        // values, not wrong names.
        if (!found || !found->writable) {
            inv.error = zjs::ScriptError{zjs::WrongKindError,
                                         found ? "The property \"" + k + "\" of " + className + " is read-only."
                                               : className + " has no property \"" + k + "\".",
                                         context};
            return false;
        }
        // The expected type comes from the dictionary entry, including whether the property is
        // optional. With `dropped`, the loop goes on, so several bad values can be collected in
        // one pass; without it, the first one ends the check.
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

// Joins two graphics with a new line and styles it from the record. A null result has two
// meanings: with inv failed, the record or the undo step was refused; without a failure, the
// graphics share no canvas or no line was made.
std::shared_ptr<LineGraphic> connect(Invocation& inv, Graphic& from, const std::shared_ptr<Graphic>& to,
                                     const JSValue& properties) {
    ZDModel* m = from.model();
    if (!m || to->model() != m) return nullptr;  // only within one canvas
    if (!checkProperties(inv, "Line", properties, {})) return nullptr;
    fnd::UndoManager* um = undoFor(inv, from);
    // undoFor may leave the invocation failed, so this test has to come before the line is
    // created. The same pair of steps guards the other changes below.
    if (inv.failed()) return nullptr;
    auto line = addNewLineFromTail(&from, to.get(), nullptr, um);
    // The record was checked against "Line" above, so only a value the line itself refuses can
    // fail here, and then the line is taken off the canvas again.
    if (line) applyProperties(inv, line, properties, {});
    return line;
}

// The labels riding on a line, in the order its canvas holds them.
std::vector<Graphic*> labelsOf(LineGraphic& l) {
    // The line offers its candidates in `all`; the loop keeps those that are on a canvas and whose
    // connection still points at this very line. scriptLabels and removeLabel both use this list,
    // so an index counted in the one is valid in the other.
    std::vector<Graphic*> all, out;
    l.addLabelGraphics(all);
    for (Graphic* g : all)
        if (g->model() && g->labelConnection() && g->labelConnection()->targetGraphic() == &l) out.push_back(g);
    return out;
}

// Attaches a solid graphic as a label of the line (on the line's layer when it is on no canvas).
bool attachLabel(Invocation& inv, LineGraphic& l, const std::shared_ptr<Graphic>& label) {
    // The cast also turns away a line offered as a label, since only a SolidGraphic can ride on a
    // line. Null fails with the same message.
    if (!label || !dynamic_cast<SolidGraphic*>(label.get())) {
        inv.fail(zjs::CommandFailedError, "Line label must be a solid graphic");
        return false;
    }
    // A label on no canvas passes, and so does one on the line's own canvas. Only a label that
    // sits on a different canvas is refused, as it would otherwise be tied to a line elsewhere.
    if (label->model() && label->model() != l.model()) {
        inv.fail(zjs::BadArgumentError, "A label must be on the line's canvas.");
        return false;
    }
    fnd::UndoManager* um = undoFor(inv, l);
    if (inv.failed()) return false;
    // Only a label without a canvas is added to a layer; one already on the canvas stays where it
    // is. A line that has no layer itself still gets the connection, but the label is then placed
    // nowhere.
    if (!label->model())
        if (ZDLayer* layer = l.layer()) layer->addGraphic(label, um);
    // The connection is always a fresh one, so a label taken over from another line does not bring
    // its old position, offset or rotation along. It starts at position 0.5, which
    // scriptLabelPosition can change afterwards. shared_from_this requires that the line is
    // already owned by a shared_ptr.
    auto c = std::make_shared<Connection>(l.shared_from_this(), -1);
    c->setPosition(0.5);
    label->setLabelConnection(c, um);
    return true;
}

void addLineKeys(KeyTable& t) {
    t["scriptHopType"] = {
        [](Invocation& inv) {
            // A line without a style reads as hop type 0, and a stored value that has no term also
            // falls back to the term for 0, so a script gets a term and not null for an unknown
            // number.
            auto s = inv.receiver<LineGraphic>().lineStyle();
            JSValue term = termFor("hop type", s ? s->hopType() : 0);
            return term.isNull() ? termFor("hop type", 0) : term;
        },
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("hop type"));
            // A value that names no hop type is ignored without an error, and no undo manager is
            // asked for.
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
            // The dereference needs every entry to convert to a point; a list with other values
            // must be turned away before this setter runs.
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
            // Null rather than an empty list tells the script that this line has no Bezier path at
            // all.
            if (l.lineType() != StrokeStyleElement::BezierLine) return JSValue::null();
            const auto& p = l.points();
            const auto& cps = l.relativeControlPoints();
            std::vector<JSValue> out;
            // A line of n points gives 3n - 2 entries: two points give 4, three give 7. The line
            // stores control points as offsets from their end points, two for each segment, and
            // scripts see them as absolute positions.
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (i > 0) {
                    // Segment i runs from p[i - 1] to p[i]. Its first offset, at 2(i - 1), belongs
                    // to the start and its second, at 2i - 1, to the end, so segment 1 uses
                    // offsets 0 and 1 and segment 2 uses 2 and 3. An offset that is not stored
                    // counts as zero, which puts the control point on the end point itself.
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
            // One start point plus three entries for each segment: 4, 7 or 10 entries pass, while
            // 5 or 6 do not. The check also keeps e[i + 1] and e[i + 2] below within the list.
            if (list.size() < 4 || (list.size() - 1) % 3 != 0) return JSValue();  // not a path: ignored
            std::vector<draw::Point> e;
            for (const auto& v : list) e.push_back(*zjs::pointFromValue(v));
            std::vector<draw::Point> points, cps;
            // Undoes what the getter does: every third entry is a point on the line, and the two
            // between them become offsets. The path (0,0), (10,0), (20,10), (30,10) gives the
            // points (0,0) and (30,10), with offsets (10,0) from the start and (-10,0) from the
            // end.
            for (std::size_t i = 0; i < e.size(); i += 3) points.push_back(e[i]);
            for (std::size_t i = 1; i < e.size(); i += 3) {
                cps.push_back(e[i] - e[i - 1]);
                cps.push_back(e[i + 1] - e[i + 2]);
            }
            fnd::UndoManager* um = undoFor(inv, l);
            if (inv.failed()) return JSValue();
            // Any other kind of line becomes a Bezier line first; without that the getter would
            // answer null for the path just set. Points and offsets are stored as a pair and have
            // to come from the same list, since the offsets mean nothing against other points.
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

// These commands change single points and labels. An index that may not be touched is passed over
// silently by replacePoint and removePoint, while insertPoint and removeLabel report a bad index
// as an error.
CommandTable lineCommands() {
    CommandTable t;
    // Points by index: the ends attached to graphics stay where they are.
    auto guarded = [](LineGraphic& l, double index) {
        const double n = double(l.pointCount());
        // True when the point must be left alone. In a line of 4 points with both ends attached,
        // only 1 and 2 can be changed; with both ends free, 0 to 3 can. The comparison is made on
        // the double, so a negative index is caught before it is converted to an unsigned type.
        return index < 0 || index >= n || (l.tail() && index == 0) || (l.head() && index >= n - 1);
    };
    t["replacePoint"] = [guarded](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        const double index = inv.argument(0).toNumber();
        const draw::Point p = *zjs::pointFromValue(inv.argument(1));
        // A negative coordinate stands for an unset point, which leaves the line as it is. All
        // this is decided before undoFor, so an ignored command asks for no undo manager.
        if (guarded(l, index) || p.x < 0 || p.y < 0) return JSValue();
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed()) l.setPoint(p, std::size_t(index), um);
        return JSValue();
    };
    t["removePoint"] = [guarded](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        const double index = inv.argument(0).toNumber();
        // The count test keeps a line from falling below two points, the same minimum that
        // scriptPointList demands.
        if (guarded(l, index) || l.pointCount() <= 2) return JSValue();
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed()) l.removePointAtIndex(std::size_t(index), um);
        return JSValue();
    };
    t["insertPoint"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        const std::size_t n = l.pointCount();
        // Without a numeric index the point is appended: `at` becomes n, one past the last point,
        // which is allowed here because an insertion may come after the last point.
        const double at = inv.argument(1).isNumber() ? inv.argument(1).toNumber() : double(n);
        if (at < 0 || at > double(n) || n < 2) {
            inv.fail(zjs::BadArgumentError, "The index must be from 0 to " + std::to_string(n) + ".");
            return JSValue();
        }
        std::size_t index = std::size_t(at);
        draw::Point p = *zjs::pointFromValue(inv.argument(0));
        // A negative coordinate asks for a point to be worked out halfway between its neighbours.
        // That needs a neighbour on each side, so at a free start or a free end there is nothing
        // to average and the command does nothing.
        const bool unset = p.x < 0 || p.y < 0;
        if (index == 0) {
            // With an attached tail, inserting at 0 becomes inserting at 1, so the attached point
            // stays first. As n is at least 2, index 1 is never mistaken for the end in the next
            // test.
            if (l.tail()) index = 1;  // an attached start keeps its point first
            else if (unset) return JSValue();
        }
        if (index == n) {
            // With an attached head, appending to a line of 3 points turns index 3 into 2, and the
            // new point lands just before the last one.
            if (l.head()) index = n - 1;  // an attached end keeps its point last
            else if (unset) return JSValue();
        }
        if (unset) {
            // The index is now from 1 to n - 1, so both neighbours exist. Between (0,0) and
            // (40,20) an unset point becomes (20,10).
            const draw::Point a = l.pointAtIndex(index - 1), b = l.pointAtIndex(index);
            p = {(a.x + b.x) / 2, (a.y + b.y) / 2};
        }
        fnd::UndoManager* um = undoFor(inv, l);
        if (!inv.failed()) l.insertPoint(p, index, um);
        return JSValue();
    };
    t["addLabel"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        // target() gives null for an argument that is no graphic, and attachLabel then reports the
        // failure, so no separate test is needed here.
        auto label = inv.runtime.target<Graphic>(inv.argument(0), "Graphic");
        if (attachLabel(inv, l, label)) return graphicValue(label);
        return JSValue::null();
    };
    t["makeLabel"] = [](Invocation& inv) {
        auto& l = inv.receiver<LineGraphic>();
        auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 80, 20});
        // The label is prepared with no undo manager because it is on no canvas yet. Only
        // attaching it and the changes after that are undoable, so undo removes the label as a
        // whole and does not step through its preparation.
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
        // The index counts within labelsOf, not among the graphics of the canvas.
        auto labels = labelsOf(l);
        const double index = inv.argument(0).toNumber();
        // The range is tested on the double before the conversion to an index. With two labels, 0
        // and 1 pass and 2 fails, and so does any index on a line without labels.
        if (index < 0 || index >= double(labels.size())) {
            inv.fail(zjs::BadArgumentError, "The line has no label " + std::to_string(long(index)) + ".");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, l);
        // The label is removed from the canvas, not just detached from the line.
        if (!inv.failed() && l.model()) l.model()->removeGraphics({labels[std::size_t(index)]}, um);
        return JSValue();
    };
    return t;
}

// The properties of a graphic riding on a line.
// One Bezier point at a time: replaced in place; points come and go only in threes, through the list.
CommandTable shapeCommands() {
    CommandTable c;
    // Keeps a copy of the getter and setter that shapes use for their whole point list, so
    // replacing one point follows the same path as assigning the list and needs no undo handling
    // of its own.
    const Accessors list = shapeKeys()["scriptPointList"];
    c["replaceBezierPoint"] = [list](Invocation& inv) {
        auto& g = inv.receiver<ShapedGraphic>();
        // Shapes whose outline is not a Bezier shape ignore the command.
        if (!dynamic_cast<const BezierShape*>(g.shape().get())) return JSValue();
        const draw::Point p = *zjs::pointFromValue(inv.argument(1));
        if (p.x < 0 || p.y < 0) return JSValue();  // an unset point changes nothing
        // Works on a copy of the list the getter returned. The shape sees the change only when the
        // list goes back through the setter below.
        JSValue::Array points = list.get(inv).array();
        const double index = inv.argument(0).toNumber();
        if (index < 0 || index >= double(points.size())) {
            inv.fail(zjs::BadArgumentError, "The shape has no point " + std::to_string(long(index)) + ".");
            return JSValue();
        }
        points[std::size_t(index)] = zjs::pointValue(p);
        // The setter reads its input from inv.value, so the edited list has to be put there before
        // the call. The same invocation serves, because the receiver is unchanged.
        inv.value = JSValue(std::move(points));
        return list.set(inv);
    };
    // Adding or removing a single point would break the groups of three that a Bezier outline is
    // made of, so both commands always fail with the same explanation.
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
            // The roles are reversed here: the receiver is the label and the value is the line. A
            // value that is no line changes nothing, so a label cannot be detached by assigning
            // null.
            auto line = std::dynamic_pointer_cast<LineGraphic>(inv.runtime.target<Graphic>(inv.value, "Line"));
            if (line) attachLabel(inv, *line, inv.receiverPointer<Graphic>());
            return JSValue();
        }};
    // Makes the accessors for both the offset and the position, which differ only in the field
    // they read and the key they write. The flag is captured by value because the accessors live
    // on in the table after this function has returned.
    auto number = [](bool offset) {
        return Accessors{[offset](Invocation& inv) {
                             const auto& c = inv.receiver<Graphic>().labelConnection();
                             return c ? JSValue(offset ? c->offset() : c->position()) : JSValue::null();
                         },
                         [offset](Invocation& inv) {
                             Graphic& g = inv.receiver<Graphic>();
                             // Without a connection there is nowhere to store the number, so the
                             // assignment is ignored, just as the getter answers null in that
                             // case.
                             if (!g.labelConnection() || !inv.value.isNumber()) return JSValue();
                             fnd::UndoManager* um = undoFor(inv, g);
                             if (inv.failed()) return JSValue();
                             // The value is written through the label's property key and not on
                             // the connection directly, so that the undo manager takes part in the
                             // change.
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
            // Ignored when the graphic rides on no line or the value names no rotation type.
            if (!g.labelConnection() || !e) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) setValueForKey(g, fnd::Value(e->value), ZDPropertyKey::LabelRotationType, um);
            return JSValue();
        }};
}

JSValue setCanvasGrid(Invocation& inv);
void addCanvasSettingKeys(KeyTable& t);

// Builds the properties of a canvas. Size, page, spacing and alignment settings are added by
// addCanvasSettingKeys, and the grid and layout settings are reached through proxies of their own.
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
        // The ID is the canvas's place in its document, so it can shift when canvases are added,
        // moved or deleted. A canvas that belongs to no document answers -1.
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
    // The proxy wraps the canvas itself under another class name, not a copy of its grid. A script
    // that keeps the proxy therefore reads and changes the canvas's current grid.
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
            // Anything that is no graphic is refused here, before a background could be created
            // for it.
            if (!from) {
                inv.fail(zjs::WrongKindError, "The canvas background takes the style of a graphic.");
                return JSValue();
            }
            fnd::UndoManager* um = undoFor(inv, m);
            if (inv.failed()) return JSValue();
            // A canvas may have no background graphic yet. One is made and installed with undo
            // first, so that the style below has something to go on.
            std::shared_ptr<Graphic> background = m.canvasBackgroundGraphic();
            if (!background) {
                background = m.makeCanvasBackgroundGraphic();
                m.setCanvasBackgroundGraphic(background, um);
            }
            // Only the styles are carried over. The given graphic stays where it is and does not
            // itself become the background.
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
            // LayoutInfo is edited as a copy and stored whole, so the other layout settings go
            // back unchanged. The layout settings proxy offers the same key and writes the same
            // flag.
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
        // On a null source the command just ends; readForImport is handed the invocation so that
        // it can report the reason itself.
        auto source = readForImport(inv, &m);
        if (!source) return JSValue();
        fnd::UndoManager* um = undoFor(inv, m.portfolio(), nullptr);
        if (inv.failed()) return JSValue();
        // A file without canvases changes nothing, and from a file with several only the first is
        // taken.
        if (source->models().empty()) return JSValue();
        // A copy of the whole canvas keeps the lines' connections; its graphics move over.
        std::shared_ptr<ZDModel> copy = source->models().front()->duplicate();
        if (!copy) {
            inv.fail(zjs::CommandFailedError, "The file's canvas cannot be copied.");
            return JSValue();
        }
        // This list of shared pointers keeps the graphics alive between leaving the copy and
        // joining this canvas; the raw pointers serve only the removal call.
        std::vector<std::shared_ptr<Graphic>> graphics = copy->graphics();
        std::vector<Graphic*> raw;
        for (const auto& g : graphics) raw.push_back(g.get());
        // No undo manager, because the copy is thrown away. The graphics must leave it before they
        // are added below, so that none belongs to two canvases at once. Only their arrival on
        // this canvas is recorded.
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
        // checkProperties puts the keys with values of the wrong kind here. An unknown or
        // read-only property still fails the whole command, before anything is created.
        std::vector<std::string> dropped;
        if (!checkProperties(inv, "Shape", props, {}, &dropped)) return JSValue();
        // True when the record has the key and its value was of the right kind. A size given as
        // text, for instance, counts as not given, and the default size stays.
        auto taken = [&](const std::string& key) {
            return props.dictionary().count(key) && std::find(dropped.begin(), dropped.end(), key) == dropped.end();
        };
        // shapeName, origin and size are used up when the shape is built, and the dropped keys
        // hold unusable values; applyProperties must pass over both.
        skip.insert(skip.end(), dropped.begin(), dropped.end());
        std::string shapeName = "Rectangle";
        auto named = props.dictionary().find("shapeName");
        // `named` may be the end iterator, so it is only read when taken() has confirmed that the
        // key is there.
        if (taken("shapeName")) {
            shapeName = named->second.toString();
            // An unknown shape name is an error and not a reason to fall back to a rectangle. The
            // test comes before undoFor, so nothing has changed yet.
            if (!Shape::shapeWithShapeName(shapeName)) {
                inv.fail(zjs::BadArgumentError, "No shape named " + shapeName);
                return JSValue();
            }
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        // The defaults hold for each part alone: a record with only an origin of [20, 30] gives a
        // shape of 100 by 50 at that place. Negative sizes are raised to 0, so [-5, 30] becomes 0
        // wide and 30 high.
        draw::Rect bounds{0, 0, 100, 50};
        const auto& d = props.dictionary();
        if (taken("origin"))
            if (auto p = zjs::pointFromValue(d.at("origin"))) bounds.origin = *p;
        if (taken("size"))
            if (auto p = zjs::pointFromValue(d.at("size"))) bounds.size = {std::max(0.0, p->x), std::max(0.0, p->y)};
        auto g = ShapedGraphic::graphicWithShapeName(shapeName, bounds);
        // Added before its properties are applied, because applyProperties finds the canvas
        // through the graphic when it has to take a refused shape away again.
        m.addGraphic(g, um);
        applyProperties(inv, g, props, skip);
        return graphicValue(std::static_pointer_cast<Graphic>(g));
    };
    t["makeLine"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        const JSValue& props = inv.argument(0);
        if (!checkProperties(inv, "Line", props, {})) return JSValue();
        const auto& d = props.dictionary();
        // A key that is present but leads to no graphic gives null and is reported below as
        // missing. Whether the key is there at all is tested separately, as that alone decides
        // between a free line and a joined one.
        auto source = d.count("source") ? inv.runtime.target<Graphic>(d.at("source"), "Graphic") : nullptr;
        auto destination = d.count("destination") ? inv.runtime.target<Graphic>(d.at("destination"), "Graphic") : nullptr;
        // A point list makes a free line only when neither end is named. Next to a source and a
        // destination it is not used here; it then goes to the joined line as an ordinary property
        // through applyProperties.
        if (!d.count("source") && !d.count("destination") && d.count("pointList")) {
            // A free line: its points, at least two.
            std::vector<draw::Point> points;
            // Entries that are no points are left out, and the count is taken of what remains, so
            // three entries with one unusable still make a line of two points.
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
            // The points were used to build the line, so pointList is skipped here and not set a
            // second time.
            applyProperties(inv, line, props, {"pointList"});
            return graphicValue(std::static_pointer_cast<Graphic>(line));
        }
        if (!source || !destination) {
            // Only one missing end is named. When both are absent the message speaks of the
            // source, as that is the first to be given.
            inv.fail(zjs::MissingValueError, std::string("No value provided for '") + (source ? "destination" : "source") + "'");
            return JSValue();
        }
        // Graphics on another canvas, or on none, cannot be joined here, since the line could not
        // reach both.
        if (source->model() != &m || destination->model() != &m) {
            inv.fail(zjs::BadArgumentError, "A line joins graphics of its own canvas.");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        auto line = addNewLineFromTail(source.get(), destination.get(), nullptr, um);
        if (!line) return JSValue::null();
        // The ends are fixed by the line's creation, so both keys are skipped; every other key in
        // the record is still set.
        applyProperties(inv, line, props, {"source", "destination"});
        return graphicValue(std::static_pointer_cast<Graphic>(line));
    };
    t["layout"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        // This command asks for no undo manager, so it tests for a read-only document itself
        // before any graphic moves.
        if (m.portfolio() && m.portfolio()->readOnly()) {
            inv.fail(zjs::WrongKindError, "The document is read-only.");
            return JSValue();
        }
        const JSValue& list = inv.argument(0);
        // Without a list the whole canvas is laid out. With one, all its graphics are checked
        // before the layout starts, so a stray graphic from another canvas leaves everything in
        // place.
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
    // Combines graphics in one of three ways: a subgraph when that option is true, a table when a
    // table shape is given, or otherwise a plain group. The subgraph option wins when both are
    // present.
    t["assemble"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        const auto& list = inv.argument(0).array();
        std::vector<std::shared_ptr<Graphic>> graphics;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto g = inv.runtime.target<Graphic>(list[i], "Graphic");
            if (!g || g->model() != &m) {
                // Messages count from 1, so a bad entry at index 0 is reported as item 1. The
                // whole list is gathered before anything changes.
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
        // A table shape that is absent, false or null means a plain group. A single graphic is not
        // wrapped in a group but returned as it is. A value that is true but no list goes on and
        // fails below, because it asks for a table without giving its size.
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
        // With rows alone the columns are worked out, which needs an even division: 6 graphics
        // with [2] make 2 rows of 3 columns, while [4] leaves 2 over and fails.
        if (d.size() == 1 && n % rows != 0) return fail("Must fully specify table shape");
        const std::size_t columns = d.size() == 2 ? d[1] : n / rows;
        // With both given, every cell must be filled: 6 graphics suit [2, 3] or [3, 2], but [2, 2]
        // gives 4 cells and fails. The loops below depend on this, since they index the graphics
        // by row and column without further checks.
        if (rows * columns != n)
            return fail("Table shape (" + std::to_string(columns) + " by " + std::to_string(rows) +
                        ") must match the number of graphics (" + std::to_string(n) + ")");
        // The first graphic sets the layer that the others must share, because the cells are taken
        // out of that one layer and the table goes back into it.
        ZDLayer* layer = graphics.front()->layer();
        for (const auto& g : graphics)
            if (g->layer() != layer || g->group()) return fail("The graphics of a table must lie on one layer, outside groups.");
        if (!layer) return JSValue::null();
        // Each column as wide as its widest graphic, each row as tall as its tallest.
        std::vector<double> widths(columns, 0), heights(rows, 0);
        // Ends up as the smallest x and y over all the graphics, which may come from two different
        // ones. The table starts there, so it stays where its graphics were.
        draw::Point origin = graphics.front()->geometricBounds().standardized().origin;
        long front = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const draw::Rect r = graphics[i]->geometricBounds().standardized();
            // The graphics fill the table row by row in the order given. With 3 columns, graphic 4
            // is in column 4 % 3 = 1 and row 4 / 3 = 1, both counted from 0.
            widths[i % columns] = std::max(widths[i % columns], r.size.width);
            heights[i / columns] = std::max(heights[i / columns], r.size.height);
            origin = {std::min(origin.x, r.origin.x), std::min(origin.y, r.origin.y)};
            const long at = layer->indexOfGraphic(graphics[i].get());
            // Finds the lowest layer index among the graphics, where the table will go: indices 5,
            // 2 and 4 give 2. It has to be read now, while the graphics are still on the layer.
            if (front < 0 || (at >= 0 && at < front)) front = at;
        }
        double y = origin.y, totalWidth = 0, totalHeight = 0;
        for (double w : widths) totalWidth += w;
        for (double h : heights) totalHeight += h;
        for (std::size_t r = 0; r < rows; ++r) {
            double x = origin.x;
            for (std::size_t c = 0; c < columns; ++c) {
                // The cells adjoin without gaps: columns 40 and 60 wide from x = 10 put their
                // cells at 10 and 50. Each graphic is stretched to fill its cell, so the smaller
                // ones grow to the width of their column and the height of their row.
                const draw::Rect to{x, y, widths[c], heights[r]};
                const auto& g = graphics[r * columns + c];
                // A graphic that already fills its cell is left alone, which avoids a change and
                // an undo step without effect.
                if (!(g->geometricBounds() == to)) g->setBounds(to, um);
                x += widths[c];
            }
            y += heights[r];
        }
        // The graphics leave the layer before the table takes them in; otherwise they would be
        // held by the layer and by the table at the same time.
        for (const auto& g : graphics) layer->takeOutGraphic(*g, um);
        auto table = TableGroup::tableWithGraphics(graphics, {origin.x, origin.y, totalWidth, totalHeight}, int(rows),
                                                   heights, int(columns), widths);
        if (!table) return JSValue::null();
        // Adopted again with undo, so that redoing gives the table its cells back.
        auto members = table->graphics();
        // `members` must be a copy made before this line, because the call empties the table and
        // the cells would be lost without it. Emptying needs no undo, as the table is on no layer
        // yet.
        table->setGraphics({}, nullptr);
        table->setGraphics(members, um);
        table->setGrid(int(rows), int(columns));
        // The lowest index is still right after the removal: everything before it was no part of
        // the table and has stayed. Should none of the graphics have had an index, the table goes
        // to 0.
        layer->insertGraphic(table, std::size_t(std::max(front, 0L)), um);
        return graphicValue(std::static_pointer_cast<Graphic>(table));
    };
    t["delete"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        ZDPortfolio* p = m.portfolio();
        // Refuses a canvas outside a document, a shared-layer canvas and the last remaining
        // canvas, all with the same message.
        if (!p || m.isMasterModel() || p->models().size() < 2) {
            inv.fail(zjs::CommandFailedError, "A document keeps at least one canvas.");
            return JSValue();
        }
        fnd::UndoManager* um = undoFor(inv, m);
        if (!inv.failed()) p->deleteModels({&m}, {}, um);
        return JSValue();
    };
    // The name of a graphic is the text it shows, compared exactly and with regard to case. The
    // first match in canvas order wins, graphics without a text area are passed over, and no match
    // gives null, not an error.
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
        // The index counts among the combined layers, the canvas's own and the shared ones
        // together. On false the failure has been dealt with and the command ends before any
        // change.
        if (!insertionIndex(inv, inv.argument(1), m.combinedLayers().size(), at)) return JSValue();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return JSValue();
        auto layer = m.addLayerAtCombinedIndex(at, um);
        // A name that is missing, empty or no text leaves the new layer with the name it was
        // created with.
        if (layer && inv.argument(0).isString() && !inv.argument(0).toString().empty())
            layer->setName(inv.argument(0).toString(), um);
        return layer && gBridge ? gBridge->layer(layer) : JSValue::null();
    };
    // A new shared-layer canvas of the document, shown on this canvas.
    t["addSharedLayer"] = [](Invocation& inv) {
        auto& m = inv.receiver<ZDModel>();
        ZDPortfolio* p = m.portfolio();
        // A shared-layer canvas cannot show shared layers itself, and without a document there is
        // nowhere to keep the new one.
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
        // The name goes to the shared canvas and not to the layer that shows it here.
        if (inv.argument(0).isString() && !inv.argument(0).toString().empty()) master->setSheetTitle(inv.argument(0).toString(), um);
        // Creates the layer that shows the shared canvas on this one, and that layer is what the
        // script gets back. Both steps use the same undo manager.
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
            // A move does not make the list longer, so the place after the last layer does not
            // exist: with 3 layers, index 3 is lowered to 2.
            m.moveLayer(layer.get(), std::min(at, m.combinedLayers().size() - 1), um);
            return gBridge ? gBridge->layer(layer) : JSValue::null();
        }
        auto clone = std::dynamic_pointer_cast<ZDLayerClone>(layer);
        ZDModel* other = layer->model();
        // Only a shared layer from a canvas of the same document can be shown here. An ordinary
        // layer of another canvas gives null and is not copied.
        if (!clone || !other || !m.portfolio() || other->portfolio() != m.portfolio()) return JSValue::null();
        // Shows the underlying shared canvas through a new layer, so the layer passed in stays on
        // its own canvas.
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
        // The index covers all layers, but this limit counts only the canvas's own. A shared layer
        // can thus be removed at any time, while the last own layer stays even when shared ones
        // are left.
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
    // The one way to change grid settings: edit a copy, compare, and store it only when it
    // differs. Setting a value the grid already has therefore makes no change to undo, though
    // undoFor has been called by then.
    auto change = [](Invocation& inv, const std::function<void(GridInfo&)>& edit) {
        auto& m = inv.receiver<ZDModel>();
        fnd::UndoManager* um = undoFor(inv, m);
        if (inv.failed()) return;
        GridInfo grid = m.gridInfo();
        edit(grid);
        if (!(grid == m.gridInfo())) m.setGridInfo(grid, um);
    };
    // The pointer to member lets one pair of accessors serve all the on/off settings of GridInfo.
    // `change` is captured by value, since the accessors outlive this function.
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
                                 // Stored as a whole number, so 4.7 becomes 4. Zero is allowed
                                 // here, unlike for the grid spacing.
                                 change(inv, [v](GridInfo& g) { g.majorGridSpacing = int(v); });
                                 return JSValue();
                             }};
}

// The canvas takes another canvas's grid settings, or a record of them.
JSValue setCanvasGrid(Invocation& inv) {
    auto& m = inv.receiver<ZDModel>();
    JSValue value = inv.value;
    // A list stands for its first entry, and an empty list changes nothing.
    if (value.isArray()) {
        if (value.array().empty()) return JSValue();
        value = value.array().front();
    }
    // The settings proxy wraps a canvas, so another canvas's grid arrives here as that canvas. Its
    // grid is copied whole, and nothing is stored when both are already equal.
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
    // The whole record is checked first, so an unknown key or a value of the wrong kind changes
    // nothing, even when valid keys come before it.
    if (!checkProperties(inv, "GridSettings", value, {})) return JSValue();
    // Each entry goes through the setters of addGridSettingKeys, which also apply the range
    // checks, such as a spacing above 0. The first refusal ends the loop, and keys set before it
    // are not reset here.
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
    // Unlike the helper for the grid, this one does not compare old and new values; a setter that
    // wants to avoid an empty change has to test for it, as scriptAutoAdjustCanvasSize does.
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
                             // Written as a negated test so that NaN fails too, since a comparison
                             // with NaN is false. A fraction above 1 passes and is cut off, so 2.9
                             // means 2 pages.
                             if (!(n >= 1)) {
                                 inv.fail(zjs::WrongKindError, "A canvas is at least one page across and down.");
                                 return JSValue();
                             }
                             change(inv, [across, n](ZDModel& m, fnd::UndoManager* um) {
                                 // The model takes both counts in one call, so the direction that
                                 // is not being set is passed its current value.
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
            // Any sizing mode other than 0 reads as true. Returning early when nothing changes
            // keeps such a mode as it is, where storing true again would replace it with 1.
            if (on == (inv.receiver<ZDModel>().canvasSizingMode() != 0)) return JSValue();
            change(inv, [on](ZDModel& m, fnd::UndoManager* um) { m.setCanvasSizingMode(on ? 1 : 0, um); });
            return JSValue();
        }};
    t["scriptCanvasSize"] = {
        [](Invocation& inv) { return zjs::sizeValue(inv.receiver<ZDModel>().finiteCanvasRect().size); },
        [change](Invocation& inv) {
            // No value at all is ignored, while a value that is no size is an error.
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
                // Page measurement is switched off before the size is set. Both changes use the
                // same undo manager, and the notice about the print settings comes last, when both
                // are in place.
                if (m.canvasSizeIsMeasuredInPages()) m.setCanvasSizeIsMeasuredInPages(false, um);
                m.setCanvasSize({p.x, p.y}, um);
                m.printInfoChanged();
            });
            return JSValue();
        }};
    // Serves rows and columns alike. The enumeration name is captured as a bare pointer, so it has
    // to be a string literal or something else that lasts as long as the table.
    auto alignment = [change](const char* enumeration, bool row) {
        return Accessors{[enumeration, row](Invocation& inv) {
                             auto& m = inv.receiver<ZDModel>();
                             JSValue term = termFor(enumeration, row ? m.rowAlignment() : m.columnAlignment());
                             // A stored alignment without a term reads as the term for 0.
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
    // As with gridInfo, the proxy wraps the canvas, so the keys from layoutSettingKeys find a
    // canvas as their receiver.
    t["layoutInfo"].get = [](Invocation& inv) { return gBridge ? gBridge->runtime().wrap("LayoutSettings", inv.target) : JSValue::null(); };
}

KeyTable layoutSettingKeys() {
    KeyTable t;
    // Works like the grid helper: edits a copy and stores it only when something differs, so
    // setting the current value again changes nothing.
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
            // A direction without a term falls back to the term for 1, not 0 as with the other
            // enumerations here.
            return term.isNull() ? termFor("layout direction", 1) : term;
        },
        [change](Invocation& inv) {
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("layout direction"));
            if (!e) return JSValue();
            const int v = int(e->value);
            change(inv, [v](LayoutInfo& i) { i.hierarchicalOrientation = v; });
            return JSValue();
        }};
    // The position in this array is the value of the layout type term, both when reading and when
    // writing, so its order must match the "layout type" enumeration. It is static because the
    // accessors use it after this function has returned.
    static const char* engines[] = {"dot", "neato", "twopi", "circo"};
    t["scriptLayoutType"] = {
        [](Invocation& inv) {
            const std::string& engine = inv.receiver<ZDModel>().layoutInfo().layoutEngine();
            for (long i = 0; i < 4; ++i)
                if (engine == engines[i]) return termFor("layout type", i);
            // An engine that is not in the array reads as the first layout type.
            return termFor("layout type", 0);
        },
        [change](Invocation& inv) {
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("layout type"));
            // Keeps the value within the four entries of the array; any other value is ignored
            // without an error.
            if (!e || e->value < 0 || e->value > 3) return JSValue();
            const std::string engine = engines[e->value];
            change(inv, [engine](LayoutInfo& i) { i.engine = engine; });
            return JSValue();
        }};
    // Makes the accessors for the distances of LayoutInfo. The second member is null for a
    // distance that has no overlap flag to keep in step.
    auto number = [change](double LayoutInfo::*member, bool LayoutInfo::*overlap) {
        return Accessors{[member](Invocation& inv) { return JSValue(inv.receiver<ZDModel>().layoutInfo().*member); },
                         [change, member, overlap](Invocation& inv) {
                             const double v = inv.value.toNumber();
                             if (!checkNotNegative(inv, v, "A layout spacing cannot be negative.")) return JSValue();
                             change(inv, [=](LayoutInfo& i) {
                                 i.*member = v;
                                 // The flag follows every write: a repulsion of 0 sets it and a
                                 // later 5 clears it. The test is made in float precision, so a
                                 // tiny value such as 1e-50, which rounds to 0 there, also counts
                                 // as none.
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


}  // namespace scriptbridge
