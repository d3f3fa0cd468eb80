/*
 * Builds the tables through which scripts read, change and command graphics, shapes, lines,
 * layers, groups, tables and the grid colours of a canvas. A table maps a name to lambdas that
 * take their object from the Invocation; getters answer with a JSValue, setters change the model
 * and answer with an empty one. A setter gets its undo manager from undoFor, tests inv.failed(),
 * and then changes the model, while bad input is reported through inv.fail. Shape keys are
 * extended by addSolidKeys, whose fill setters mostly go through changeFill and whose image
 * setters mostly go through changeImageFill. Styles, shapes and connections are not edited in
 * place: a new object is derived from the present one and set on the graphic.
 */
#include "AppleScript/ZDScriptBridgeParts.h"

namespace scriptbridge {

// ---- graphics -----------------------------------------------------------------------------

KeyTable graphicKeys() {
    // The lambdas are called later, through the returned table, so they capture by value: a
    // reference to a local of this function would dangle by then. Keys filled in through .get
    // alone are given no setter here.
    KeyTable t;
    t["scriptID"].get = [](Invocation& inv) { return JSValue(inv.receiver<Graphic>().uniqueID()); };
    t["canvas"].get = [](Invocation& inv) { return canvasValue(inv.receiver<Graphic>().model()); };
    t["className"].get = [](Invocation& inv) { return JSValue(inv.receiver<Graphic>().className()); };
    t["scriptLayer"] = {
        [](Invocation& inv) {
            ZDLayer* l = inv.receiver<Graphic>().layer();
            // layer() yields a raw pointer, so shared ownership is recovered with shared_from_this
            // before the bridge is asked for the script value. With no bridge or no layer the key
            // reads as null.
            return gBridge && l ? gBridge->layer(l->shared_from_this()) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            // A write is also ignored when the graphic is already on that layer or is a member of
            // a group. These tests come before undoFor, so an ignored write never asks for an undo
            // manager.
            auto layer = inv.runtime.target<ZDLayer>(inv.value, "Layer");
            // Only a layer of the graphic's own canvas; others are ignored.
            if (!layer || layer->model() != g.model() || layer.get() == g.layer() || g.group()) return JSValue();
            // undoFor comes before the change because the invocation can be failed by the time it
            // returns. The failed() test then leaves the model as it was; the other setters keep
            // this order too.
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.model()->moveGraphicsToLayer({&g}, layer.get(), um);
            return JSValue();
        }};
    t["scriptRankGroup"] = {
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            ZDModel* m = g.model();
            // AnyRank means that no rank is set. A graphic without a canvas gets the same value,
            // so both cases read as null.
            const int rank = m ? m->layoutInfo().rankForGraphicID(g.uniqueID()) : LayoutInfo::AnyRank;
            return rank == LayoutInfo::AnyRank ? JSValue::null() : JSValue(rank);
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            ZDModel* m = g.model();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed() || !m) return JSValue();
            // The layout info is copied, changed and handed back whole, so that the change passes
            // through setLayoutInfo together with its undo manager.
            LayoutInfo info = m->layoutInfo();
            // The old entry goes first, so a value that sets no rank leaves the graphic unranked
            // instead of keeping its former rank.
            info.ranks.erase(g.uniqueID());
            // Anything but a number, null included, counts as AnyRank, which is how a script takes
            // the rank away.
            const double v = inv.value.isNumber() ? inv.value.toNumber() : LayoutInfo::AnyRank;
            // The two rank constants are let through by name; any other rank must be 0 or more.
            // int() cuts off the fraction, so 2.7 is stored as 2, and a negative number that is
            // neither constant stores nothing.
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
            // The bounds are read first and just their origin is replaced, so the graphic moves
            // without changing size.
            draw::Rect b = g.geometricBounds();
            b.origin = *zjs::pointFromValue(inv.value);
            g.setBounds(b, um);
            return JSValue();
        }};
    t["scriptSize"] = {
        [](Invocation& inv) { return zjs::sizeValue(inv.receiver<Graphic>().geometricBounds().size); },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            // A size arrives in the form of a point: x is the width and y the height.
            draw::Point p = *zjs::pointFromValue(inv.value);
            // The check stands before undoFor, so a refused size ends the call with the error set
            // and the graphic untouched.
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
            // The bounds are shifted by the distance between the wanted and the present centre.
            // With the centre at (50, 50) and (80, 40) written, the origin moves by (30, -10).
            // This keeps the size and does not rely on center() being the exact middle of
            // geometricBounds().
            const draw::Point p = *zjs::pointFromValue(inv.value), c = g.center();
            draw::Rect b = g.geometricBounds();
            b.origin.x += p.x - c.x;
            b.origin.y += p.y - c.y;
            g.setBounds(b, um);
            return JSValue();
        }};
    t["scriptLocked"] = {
        [](Invocation& inv) {
            // A graphic counts as locked when it or any group around it is locked, so the loop
            // climbs from the graphic through its groups and stops at the first lock.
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
    // Builds the accessors for one flip direction. The key is used to read the state and the flag
    // picks the method that turns the graphic over.
    auto flipped = [](const char* key, bool horizontal) {
        return Accessors{
            [key](Invocation& inv) {
                ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), key);
                // A graphic to which the property does not apply reads as not flipped rather than
                // as null.
                return JSValue(v.isApplicable() && v.value.boolValue());
            },
            [key, horizontal](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                ZDPropertyValue v = valueForKey(g, key);
                const bool now = v.isApplicable() && v.value.boolValue();
                // The flip methods turn the graphic over instead of taking a state, so they run
                // only when the wanted state differs from the present one. Writing true twice
                // therefore flips once, and the second write does not ask for an undo manager.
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
                // Null tells a script that this graphic lacks the property, which differs from
                // false, where the property is there but fails the test.
                return v.isApplicable() ? JSValue(test(v.value)) : JSValue::null();
            },
            [key, on, off](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                // The value is reduced to a boolean that picks one of the two stored values. A
                // false result from setValueForKey becomes a script error that names the member
                // being written.
                if (!setValueForKey(g, inv.value.toBoolean() ? on : off, key, um))
                    inv.fail(zjs::WrongKindError, "This graphic has no " + inv.context.member + ".");
                return JSValue();
            }};
    };
    // Any gap above 0 reads as a double stroke, so a gap of 0.3 reads as true. Writing true stores
    // 0.5 whatever the gap was, and writing false stores 0.
    t["scriptDoubleStroke"] = mapped(ZDPropertyKey::StrokeGapWidth, [](const fnd::Value& v) { return v.realValue() > 0; },
                                     fnd::Value(0.5), fnd::Value(0.0));
    // Reading compares with the value 1 exactly, so every other shadow type reads as false.
    // Writing true stores 1 and writing false stores 2.
    t["scriptShadowBeneath"] = mapped(ZDPropertyKey::ShadowType, [](const fnd::Value& v) { return v.realValue() == 1; },
                                      fnd::Value(1), fnd::Value(2));
    // Makes a getter for one direction of attached lines; attachedLines does the selection from
    // the flag.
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
    // Both link keys work on the one link that the graphic holds. Writing either key replaces the
    // link as a whole, and clearing either one clears it.
    auto link = [](bool url) {
        return Accessors{
            [url](Invocation& inv) {
                const auto& l = inv.receiver<Graphic>().link();
                if (!l) return JSValue::null();
                const std::string& s = url ? l->url() : l->scriptSource();
                // A link whose asked-for text is empty reads as null, so a script can tell by the
                // key that is not null which text the link carries.
                return s.empty() ? JSValue::null() : JSValue(s);
            },
            [url](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                std::shared_ptr<const Link> l;
                // Null, any value that is not text, and empty text all leave the pointer empty,
                // and setting that removes the link.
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
            // The tag shares the user data with other entries, so the present dictionary is copied
            // and one entry is changed in the copy. User data that is not a dictionary cannot hold
            // the entry and gives way to a new dictionary.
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
            // Anything but text clears the notes to an empty string, which the getter then reports
            // as null.
            if (!inv.failed()) g.setNotesString(inv.value.isString() ? inv.value.toString() : std::string(), um);
            return JSValue();
        }};
    t["scriptUserDataItems"] = {
        [](Invocation& inv) {
            const fnd::Value& d = inv.receiver<Graphic>().userData();
            // User data of another kind and an empty dictionary both read as null, in step with
            // the setter, which stores no user data when nothing is left.
            if (!d.isDictionary() || d.dictionaryValue().empty()) return JSValue::null();
            JSValue::Dictionary out;
            for (const auto& [k, v] : d.dictionaryValue()) out[k] = fromModel(v, "");
            return JSValue(std::move(out));
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            // The new user data starts empty and replaces the old as a whole, so entries that the
            // script's record leaves out disappear. Writing a as "x" and b as null leaves a alone,
            // whatever was stored before. The tag lives in the same dictionary and survives only
            // when the record carries it.
            fnd::Dictionary data;
            for (const auto& [k, v] : inv.value.dictionary()) {
                if (v.isNull() || v.isUndefined()) continue;  // a missing value removes the entry
                if (!v.isString()) {
                    // Failing in the middle of the loop changes nothing on the graphic, because
                    // the entries so far are just in the local dictionary.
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
        // The argument is a distance and not a position: its x and y are added to the graphic's
        // place by moveBy.
        const draw::Point v = *zjs::pointFromValue(inv.argument(0));
        fnd::UndoManager* um = undoFor(inv, g);
        if (!inv.failed()) g.moveBy(v.x, v.y, um);
        return JSValue();
    };
    t["flip"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const JSValue& o = inv.argument(0);
        // The direction may come as its word, as the four-character code in text, or as that code
        // in number form. Every other value flips vertically, without an error.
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
        // Remembered because it decides the form of the result as well as how the targets are
        // read.
        const bool many = target.isArray();
        // A single target is wrapped in an array of one, so that both forms run through the same
        // loop.
        for (const JSValue& v : many ? target.array() : JSValue::Array{target}) {
            // All targets are resolved before the first line is made. One wrong element in a list
            // therefore fails the command before the drawing is touched.
            auto t = inv.runtime.target<Graphic>(v, "Graphic");
            if (!t) {
                // The context is pointed at the argument at fault before fail is called, so the
                // error can be tied to the "to" argument.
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
            // The failure state is tested after every line, so the first failure ends the command
            // and no list of partial results is returned.
            if (inv.failed()) return JSValue();
            if (line) made.push_back(graphicValue(line));
        }
        // A list of targets gives a list back even when it holds one line or none. A single target
        // gives the line itself, or null when no line came of it.
        if (many) return listOf(made);
        return made.empty() ? JSValue::null() : made.front();
    };
    t["valueForKey"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        ZDPropertyValue v = valueForKey(g, inv.argument(0).toString());
        // A property that does not apply to this graphic reads as null; the setter for the same
        // keys reports an unknown name as an error.
        return v.isApplicable() ? tableValue(v.value) : JSValue::null();
    };
    t["setValueForKey"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        const std::string key = inv.argument(0).toString();
        // The key is looked up in the property table of this graphic first, so an unknown name
        // gets its own error before an undo manager is asked for. A known key with an unsuitable
        // value is caught further down by the result of setValueForKey.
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
        // An empty search text, or a graphic without a text area, gives 0 replacements at once and
        // does not involve the undo manager.
        if (search.empty() || !g.textArea()) return JSValue(0);
        fnd::UndoManager* um = undoFor(inv, g);
        if (inv.failed()) return JSValue();
        return JSValue(replaceText(g, search, replacement, um));
    };
    t["delete"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        ZDModel* m = g.model();
        fnd::UndoManager* um = undoFor(inv, g);
        // A graphic that is on no canvas has nothing to be removed from, so the command then does
        // nothing.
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
            // The shape is looked up before undoFor, so an unknown name ends in an error while the
            // graphic keeps its shape.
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
        // read and write both receive the bare shape pointer, which may be null. The lambdas
        // passed in begin with a dynamic_cast, which turns null and shapes of another kind alike
        // into null, so such a graphic reads as 0.
        return Accessors{[read](Invocation& inv) { return JSValue(read(inv.receiver<ShapedGraphic>().shape().get())); },
                         [write](Invocation& inv) {
                             auto& g = inv.receiver<ShapedGraphic>();
                             fnd::UndoManager* um = undoFor(inv, g);
                             if (inv.failed()) return JSValue();
                             std::shared_ptr<const Shape> shape = write(g.shape().get(), inv.value.toNumber());
                             // The present bounds are passed along with the new shape, so a
                             // changed parameter alters the outline but not the place or size of
                             // the graphic.
                             if (shape) g.setShape(shape, g.geometricBounds(), um);
                             return JSValue();
                         }};
    };
    using Star = ZDAdjustableStarShape;
    using Wedge = ZDAdjustableWedgeShape;
    using Arrow = ZDAdjustableArrowShape;
    // Gives a star to derive from: a copy of the present one, so its other parameters are kept, or
    // a default star when the shape is of another kind. Writing an inner radius to a rectangle
    // thus makes a default star with that radius. wedge and arrow work the same way.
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
    // The count is cut to a whole number on writing, so 5.9 makes a star from the value 5.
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
            // shapeWithStartAngle takes both angles, so the one that is not being written is
            // passed on from the wedge itself. scriptEndAngle does the mirror image of this.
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
            // A negative width is raised to 0 instead of being refused. The shaft ratio is handed
            // through unchanged, since one call sets both.
            return a->shapeWithArrowWidth(std::max(0.0, v), a->shaftHeightRatio());
        });
    t["scriptShaftHeight"] = parameter(
        [](const Shape* s) { auto* a = dynamic_cast<const Arrow*>(s); return a ? a->shaftHeightRatio() : 0.0; },
        [arrow](const Shape* s, double v) -> std::shared_ptr<const Shape> {
            auto a = arrow(s);
            // The shaft height is a ratio from 0 to 1, and values outside are pulled to the nearer
            // limit: 1.4 is stored as 1.
            return a->shapeWithArrowWidth(a->arrowWidth(), std::clamp(v, 0.0, 1.0));
        });
    t["scriptPointList"] = {
        [](Invocation& inv) {
            auto& g = inv.receiver<ShapedGraphic>();
            auto* b = dynamic_cast<const BezierShape*>(g.shape().get());
            // Null marks a shape that is not a Bézier shape, as opposed to a list with no points
            // in it.
            if (!b) return JSValue::null();
            std::vector<JSValue> out;
            // The points come with the graphic's own transform applied. All subpaths run into one
            // flat list, so the result does not show where one ends and the next begins.
            for (const auto& sub : b->pointSubpathsByApplyingGraphicTransform(g))
                for (const auto& p : sub) out.push_back(zjs::pointValue(p));
            return listOf(out);
        },
        [](Invocation& inv) {
            auto& g = inv.receiver<ShapedGraphic>();
            const auto& list = inv.value.array();
            // A closed outline needs at least two segments of three points each, hence 6. A list
            // of 7 fails because 7 % 3 is 1, and a list of 9 makes three segments.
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
            // The modulo leads the last segment back to the first point. With 6 points, i = 0
            // draws from p0 to p3 with controls p1 and p2, and i = 3 draws from p3 to p[6 % 6],
            // which is p0, with controls p4 and p5.
            for (std::size_t i = 0; i < p.size(); i += 3) path.curveTo(p[(i + 3) % p.size()], p[i + 1], p[i + 2]);
            path.closePath();
            draw::Rect bounds = path.controlPointBounds();
            // Points on one straight line give bounds without width or height. Each side is kept
            // at 1 or more, so the shape is never built on an empty rectangle.
            bounds.size.width = std::max(bounds.size.width, 1.0);
            bounds.size.height = std::max(bounds.size.height, 1.0);
            fnd::UndoManager* um = undoFor(inv, g);
            // The same bounds are used twice, to define the shape from the path and to place the
            // graphic, so that the points land where the script put them.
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
    // The callback receives the present fill as a constant and returns a new one, so it can vary
    // one setting and hand back the rest.
    g.setFillStyle(change(*zdprops::fillOf(g)), um);
    return true;
}

// Two paddings written together (left and right, top and bottom).
Accessors paddingPair(const char* first, const char* second) {
    return {[first](Invocation& inv) {
                ZDPropertyValue v = valueForKey(inv.receiver<Graphic>(), first);
                // Only the first padding of the pair is read, so a graphic with unequal sides
                // reports the left or the top one. The fraction is dropped, 7.9 reading as 7, and
                // a graphic without the property reads as 0.
                return JSValue(v.isApplicable() ? std::trunc(v.value.realValue()) : 0.0);
            },
            [first, second](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                const double d = inv.value.toNumber();
                if (!checkNotNegative(inv, d, "A padding cannot be negative.")) return JSValue();
                fnd::UndoManager* um = undoFor(inv, g);
                if (inv.failed()) return JSValue();
                // Both sides get the same truncated number under the same undo manager, in step
                // with the whole numbers that the getter reports.
                setValueForKey(g, fnd::Value(std::trunc(d)), first, um);
                setValueForKey(g, fnd::Value(std::trunc(d)), second, um);
                return JSValue();
            }};
}

std::string hexText(const fnd::Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s = "<";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A space goes before every fourth byte except at the very start. The five bytes 0a 1b 2c
        // 3d 4e become <0a1b2c3d 4e>, which bytesFromHexText reads back.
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
    // Blank text gives npos, which has to be tested before text[start] is read. The last condition
    // turns away a text of one character, where start and end are the same place.
    if (start == std::string::npos || text[start] != '<' || text[end] != '>' || end <= start) return std::nullopt;
    fnd::Bytes out;
    // Holds the first digit of a pair until its partner arrives; -1 means that no digit is
    // waiting.
    int high = -1;
    for (std::size_t i = start + 1; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // White space may stand anywhere, even inside a pair, because the waiting digit is kept
        // across it.
        if (std::isspace(c)) continue;
        if (!std::isxdigit(c)) return std::nullopt;
        // Letters count in either case. For the pair 1b, high is 1 and v is 11, which gives 1 * 16
        // + 11 = 27.
        const int v = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) high = v;
        else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // A digit left without a partner, or no digits at all, rejects the text as a whole; no
    // shortened result is returned.
    if (high >= 0 || out.empty()) return std::nullopt;
    return out;
}

std::optional<fnd::Bytes> fileBytes(const std::string& path) {
    std::error_code ec;
    // The error_code form reports trouble without throwing, which matters because the path may be
    // any text a script supplies, hex data included. Directories are turned away here too.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. An empty file gives an empty byte list, which is still a result and not
    // nullopt.
    fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

// Changes the image fill (the canvas's undo manager); without one, nothing changes.
void changeImageFill(Invocation& inv, SolidGraphic& g,
                     const std::function<std::shared_ptr<const ImageFill>(const ImageFill&)>& change) {
    auto fill = g.imageFill();
    if (!fill || fill->isEmpty()) return;
    ZDModel* m = g.model();
    // The canvas supplies the undo manager when there is one, and the graphic itself is the
    // fallback.
    fnd::UndoManager* um = m ? undoFor(inv, *m) : undoFor(inv, g);
    if (!inv.failed()) g.setImageFill(change(*fill), um);
}

const std::vector<zjs::Enumerator>& enumerators(const char* name) {
    // Filled on first use, one entry for each enumeration name. Map entries stay where they are
    // when others are added and none is removed here, so the returned references and pointers to
    // single enumerators stay valid.
    static std::map<std::string, std::vector<zjs::Enumerator>> cache;
    auto found = cache.find(name);
    if (found == cache.end()) found = cache.emplace(name, ZDScriptDictionary::shared().typeNamed(name).enumerators).first;
    return found->second;
}

JSValue termFor(const char* enumeration, long value) {
    // Goes from the model's number to the script's word, the opposite of enumeratorFromValue. A
    // number without a term reads as null.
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
            // The alignment of the text itself comes first. It is converted to the horizontal
            // alignment numbering before the term is looked up, because the dictionary terms
            // follow that numbering.
            if (v.isApplicable() && v.value.isNumber())
                return termFor("text alignment", SolidGraphic::horizontalAlignmentFromTextAlignment(
                                                     static_cast<draw::TextAlignment>(int(v.value.realValue()))));
            // Without a usable text alignment the graphic's own setting answers, which is already
            // in the numbering of the terms.
            v = valueForKey(g, ZDPropertyKey::HorizontalAlignment);
            return v.isApplicable() ? termFor("text alignment", long(v.value.realValue())) : JSValue::null();
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators("text alignment"));
            // A value that matches no term is dropped here without changing the graphic.
            if (!e) return JSValue();
            fnd::UndoManager* um = undoFor(inv, g);
            if (inv.failed()) return JSValue();
            // Indexed by the horizontal alignment value: 0 is left, 1 centre, 2 right and 3
            // justified. The model keeps two alignment types, and this table converts between them
            // when writing.
            static const draw::TextAlignment paragraph[] = {draw::TextAlignment::Left, draw::TextAlignment::Center,
                                                            draw::TextAlignment::Right, draw::TextAlignment::Justified};
            setValueForKey(g, fnd::Value(e->value), ZDPropertyKey::HorizontalAlignment, um);
            // Paragraph alignment is written when there is text to carry it. The range test guards
            // the table index, so a term with a value outside 0 to 3 changes the first property
            // alone.
            if (g.textArea() && !g.textArea()->string().empty() && e->value >= 0 && e->value < 4)
                setValueForKey(g, fnd::Value(int(paragraph[e->value])), ZDPropertyKey::TextAlignment, um);
            return JSValue();
        }};
    t["scriptSidePadding"] = paddingPair(ZDPropertyKey::TextPaddingLeft, ZDPropertyKey::TextPaddingRight);
    t["scriptTopBottomPadding"] = paddingPair(ZDPropertyKey::TextPaddingTop, ZDPropertyKey::TextPaddingBottom);
    t["scriptFillType"] = {
        [](Invocation& inv) {
            auto f = inv.receiver<Graphic>().fillStyle();
            // A missing fill and a fill that is switched off both read as type 0, the same value
            // that switches the fill off when written.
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
            // Drawing is switched on before fillOf reads the style, so the style derived on the
            // next line already carries that state. Deriving it earlier would put the switched-off
            // state back.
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
            // Fills that are no palette pattern use the ordinary model accessors, and writing goes
            // through those in either case.
            return modelAccessors("fillColor", "color").get(inv);
        },
        modelAccessors("fillColor", "color").set};
    t["scriptFillPattern"] = {
        [](Invocation& inv) {
            auto f = inv.receiver<Graphic>().fillStyle();
            const auto d = f ? describePatternColor(f->color()) : std::nullopt;
            // Row 0 stands for a plain colour, a missing fill and a pattern that
            // describePatternColor does not recognise.
            return JSValue(double(d ? d->row : 0));
        },
        [](Invocation& inv) {
            Graphic& g = inv.receiver<Graphic>();
            const double n = inv.value.toNumber();
            // The number must be a whole one from 0 to 23: 2.5 fails the floor comparison, and
            // infinities and NaN fail isfinite. Testing first also makes the later conversion to
            // long exact.
            if (!std::isfinite(n) || n < 0 || n > 23 || n != std::floor(n)) {
                inv.fail(zjs::BadArgumentError, "A fill pattern is 0 (a plain colour) or a pattern of the Pattern Palette, 1 to 23.");
                return JSValue();
            }
            const draw::Color now = zdprops::fillOf(g)->color();
            const auto d = describePatternColor(now);
            // Picks the colour to carry over: a palette pattern gives its foreground, a plain fill
            // its own colour, and a pattern that cannot be described gives black. A red fill set
            // to pattern 5 and then to 9 stays red.
            const draw::Color fg = d ? d->foreground : now.isPattern() ? draw::Color::blackColor() : now;
            if (n == 0) {
                // Leaving a pattern puts its foreground back as the plain colour. A fill that is
                // plain already needs no change, so no undo manager is asked for.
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
            // The background belongs to a pattern, so a script has to set the fill pattern before
            // this colour. The other order ends in this error.
            if (!d) {
                inv.fail(zjs::CommandFailedError, "The fill has no pattern: set its fill pattern first.");
                return JSValue();
            }
            // The row and foreground are taken from the present pattern, so the background is the
            // one part that changes.
            if (const auto c = patternColorForRow(d->row, d->foreground, *bg))
                changeFill(inv, g, [c](const FillStyleElement& f) { return f.styleWithColor(*c); });
            return JSValue();
        }};
    t["scriptBlendColor"] = {
        [](Invocation& inv) {
            auto f = zdprops::fillOf(inv.receiver<Graphic>());
            // The middle colour is shown just while the three-colour blend is on; otherwise the
            // key reads as null, which is also the value that turns the blend off.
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
            // Two styles are derived in a row, the first with the blend on and the second with the
            // colour, but they reach the graphic as a single change.
            changeFill(inv, g, [c](const FillStyleElement& f) { return f.styleWithTripleBlend(true)->styleWithMiddleColor(*c); });
            return JSValue();
        }};
    t["scriptBlendMiddleFraction"] = {
        [](Invocation& inv) { return JSValue(zdprops::fillOf(inv.receiver<Graphic>())->middleFraction()); },
        [](Invocation& inv) {
            // A fraction outside 0 to 1 is moved to the nearer limit and not refused, so 1.5 is
            // stored as 1.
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
            // A linked file is reported by its path and an embedded image by its bytes as hex
            // text. The setter takes both forms, so a value that was read can be written back.
            if (!ref->linkedPath().empty()) return JSValue(ref->linkedPath());
            return ref->originalData() ? JSValue(hexText(*ref->originalData())) : JSValue::null();
        },
        [](Invocation& inv) {
            auto& g = inv.receiver<SolidGraphic>();
            ZDModel* m = g.model();
            // Image references are registered with the portfolio, and a graphic without a canvas
            // has none, so p may be null from here on.
            ZDPortfolio* p = m ? m->portfolio() : nullptr;
            if (inv.value.isNull() || inv.value.isUndefined()) {
                fnd::UndoManager* um = m ? undoFor(inv, *m) : undoFor(inv, g);
                // Without an image fill there is nothing to remove, and the write ends without a
                // change.
                if (!inv.failed() && g.imageFill()) g.setImageFill(nullptr, um);
                return JSValue();
            }
            const std::string text = inv.value.toString();
            std::string extension = "png";
            // The text is tried as a file path first and read as hex bytes when no such file can
            // be opened. Both results use the same variable, so the choice is remembered in file.
            std::optional<fnd::Bytes> bytes = fileBytes(text);
            const bool file = bytes.has_value();
            if (file) {
                const std::size_t dot = text.rfind('.');
                // A dot counts when no slash follows it. "/a/pic.jpg" gives jpg, while in
                // "/a.b/pic" the last dot belongs to a folder name and the extension stays png.
                if (dot != std::string::npos && text.find('/', dot) == std::string::npos) extension = text.substr(dot + 1);
            } else {
                bytes = bytesFromHexText(text);
            }
            std::shared_ptr<ImageReference> ref;
            if (bytes) {
                auto made = ImageReference::referenceWithData(std::move(*bytes), extension);
                if (made.ok()) ref = made.value();
            }
            // Only an image read from a file gets a linked path. It is set before the portfolio
            // receives the reference, so the portfolio sees it complete.
            if (ref && file) ref->setLinkedPath(text);
            // The reference that the portfolio returns replaces the new one and is the one used
            // from here on.
            if (ref && p) ref = p->addImageReference(ref);
            // Unreadable text, bytes that make no reference and a reference without an image all
            // end in the same error, before the graphic is changed.
            if (!ref || !ref->image()) {
                inv.fail(zjs::CommandFailedError, "No such image: File didn't exist or couldn't be read as image");
                return JSValue();
            }
            fnd::UndoManager* um = m ? undoFor(inv, *m) : undoFor(inv, g);
            if (inv.failed()) return JSValue();
            auto old = g.imageFill();
            // An existing fill is used as the base for the new one, and a new ImageFill is made
            // when the graphic had none.
            g.setImageFill(old ? old->fillWithImageReference(ref) : std::make_shared<const ImageFill>(ref), um);
            return JSValue();
        }};
    t["scriptImageSizing"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            // No image fill is looked up as -1. The setter ignores terms with a negative value, so
            // writing such a term changes nothing.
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
            // This key sees two of the sizings. False chooses the natural one, and any sizing
            // other than Tile reads as false.
            const int sizing = inv.value.toBoolean() ? ImageFill::Tile : ImageFill::Natural;
            changeImageFill(inv, inv.receiver<SolidGraphic>(), [sizing](const ImageFill& f) { return f.fillWithImageSizing(sizing); });
            return JSValue();
        }};
    t["scriptImageScale"] = {
        [](Invocation& inv) {
            auto fill = inv.receiver<SolidGraphic>().imageFill();
            // A graphic without an image fill reads as scale 1, yet writing to it has no effect,
            // because changeImageFill returns early.
            return JSValue(fill ? fill->computedScale() : 1.0);
        },
        [](Invocation& inv) {
            const double scale = inv.value.toNumber();
            if (!checkPositive(inv, scale, "An image scale must be greater than 0.")) return JSValue();
            // One number serves both directions, so the image is scaled evenly across and down.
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
                // Each coordinate is limited to -1 to 1 and then halved. A script's 1 is stored as
                // 0.5, and 3 is cut to 1 and stored as 0.5 too; the getter doubles the stored
                // value again.
                magnets.push_back({std::clamp(p.x, -1.0, 1.0) / 2, std::clamp(p.y, -1.0, 1.0) / 2});
            }
            fnd::UndoManager* um = undoFor(inv, g);
            if (!inv.failed()) g.setMagnets(std::move(magnets), um);
            return JSValue();
        }};
}

KeyTable gridKeys() {
    KeyTable t;
    // A pointer to the member selects which colour of GridInfo is read and written, so one pair of
    // lambdas serves both grid colour keys.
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
                             // The grid is copied, one colour is replaced and the whole is set
                             // again, so the other grid settings come through unchanged.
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
    // The undo manager of a layer is sought through the portfolio of its canvas. A layer without a
    // canvas passes null for the portfolio.
    auto undo = [](Invocation& inv, ZDLayer& l) { return undoFor(inv, l.model() ? l.model()->portfolio() : nullptr, nullptr); };
    t["name"] = {[](Invocation& inv) { return JSValue(inv.receiver<ZDLayer>().name()); },
                 [undo](Invocation& inv) {
                     auto& l = inv.receiver<ZDLayer>();
                     fnd::UndoManager* um = undo(inv, l);
                     if (!inv.failed()) l.setName(inv.value.toString(), um);
                     return JSValue();
                 }};
    // Pairs a getter with its setter as member function pointers, which lets the three switches of
    // a layer share the same undo and failure handling.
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
        // The members are listed as the group holds them; a group inside this one appears as one
        // member and is not opened up.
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
    // Makes the accessors for one end of a line, where true is the head and false the tail. The
    // source is therefore the tail and the destination the head.
    auto end = [](bool head) {
        return Accessors{
            [head](Invocation& inv) {
                auto& l = inv.receiver<LineGraphic>();
                const auto& c = head ? l.head() : l.tail();
                // An end without a connection reads as null.
                return c ? graphicValue(c->target()) : JSValue::null();
            },
            [head](Invocation& inv) {
                auto& l = inv.receiver<LineGraphic>();
                auto target = inv.runtime.target<Graphic>(inv.value, "Graphic");
                if (target && target->model() != l.model()) return JSValue();  // another canvas: ignored
                fnd::UndoManager* um = undoFor(inv, l);
                if (inv.failed()) return JSValue();
                // A value that resolves to no graphic gives a null connection, which detaches the
                // end. A new connection starts with 0 as its target info, the number that the
                // magnet keys read and write.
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
                // The target is fetched before the connection is replaced, because the new
                // connection has to lead to the same graphic. An end attached to nothing has no
                // magnet to choose, so the write is ignored.
                auto target = c ? c->target() : nullptr;
                if (!target) return JSValue();
                fnd::UndoManager* um = undoFor(inv, l);
                if (inv.failed()) return JSValue();
                // Negative numbers become 0 and fractions are cut off: -2 is stored as 0 and 2.9
                // as 2.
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
            // The model's number is the index into the terms, so 2 reads as orthogonal. Numbers
            // outside 0 to 3 read as null.
            return type >= 0 && type < 4 ? JSValue(terms[type]) : JSValue::null();
        },
        [](Invocation& inv) {
            auto& l = inv.receiver<LineGraphic>();
            const auto& e = enumerators("line type");
            const zjs::Enumerator* found = zjs::enumeratorFromValue(inv.value, e);
            fnd::UndoManager* um = undoFor(inv, l);
            // A word that is no line type leaves found null, and the line keeps its type without
            // an error.
            if (!inv.failed() && found) setValueForKey(l, fnd::Value(found->value), ZDPropertyKey::LineType, um);
            return JSValue();
        }};
    addLineKeys(t);
    return t;
}


}  // namespace scriptbridge
