/*
 * Gives scripts the rows, columns and cells of a table, the entries of a graphic's user data and
 * further properties of graphics, groups and subgraphs, and writes property values as record text.
 * The key functions fill maps from names to closures, which take their receiver from the
 * Invocation and read or change the model. Slices and user data items are small handles with weak
 * pointers; gBridge retains and wraps them, so it must be set when they are made. Setters get an
 * undo manager from undoFor and stop if the invocation has failed before they change the model.
 */
#include "AppleScript/ZDScriptBridgeParts.h"

namespace scriptbridge {

// ---- table slices, user data items ----------------------------------------------------------

// A row (column unset), a column (row unset) or a cell of a table.

// One key of a graphic's user data.

JSValue sliceValue(const std::shared_ptr<TableGroup>& table, int row, int column) {
    if (!gBridge || !table) return JSValue::null();
    char key[96];
    // The key joins the table's address with both indexes, so row 1 of a table (1:-1) and its
    // column 1 (-1:1) are held as different objects, while asking for the same row again uses the
    // same key.
    std::snprintf(key, sizeof key, "slice:%p:%d:%d", static_cast<const void*>(table.get()), row, column);
    auto held = gBridge->retained(
        key,
        [&] {
            auto s = std::make_shared<TableSlice>();
            s->table = table;
            s->row = row;
            s->column = column;
            // The handle is stored as shared_ptr<void>, which still deletes it as a TableSlice
            // because the control block remembers the type it was made with.
            return std::static_pointer_cast<void>(s);
        },
        [&](const std::shared_ptr<void>& p) { return static_cast<TableSlice*>(p.get())->table.lock() == table; });
    return gBridge->runtime().wrap("TableSlice", held);
}

// Works like sliceValue, with the graphic's address and the item's name as the key. It does not
// look whether the graphic has such an entry, which lets a script name a new item and then set its
// value.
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
    // An unset index matches all rows or columns. In a table of 3 rows and 2 columns, row 1 with
    // column -1 gives the cells (1,0) and (1,1), and row -1 with column 0 gives (0,0), (1,0) and
    // (2,0). Places without a graphic are skipped, so the result can be shorter than the row, and
    // an index beyond the grid gives an empty list.
    std::vector<Graphic*> out;
    for (int r = 0; r < t.numberOfRows(); ++r)
        for (int c = 0; c < t.numberOfColumns(); ++c)
            if ((s.row < 0 || s.row == r) && (s.column < 0 || s.column == c))
                if (Graphic* g = t.graphicAtRow(r, c)) out.push_back(g);
    return out;
}

KeyTable tableSliceKeys() {
    KeyTable t;
    // Locks the weak pointer anew for each call, and the shared pointer it returns keeps the table
    // alive while the member runs.
    auto table = [](Invocation& inv) { return inv.receiver<TableSlice>().table.lock(); };
    t["table"].get = [table](Invocation& inv) {
        auto tg = table(inv);
        return tg ? graphicValue(std::static_pointer_cast<Graphic>(tg)) : JSValue::null();
    };
    t["row"].get = [](Invocation& inv) {
        const int r = inv.receiver<TableSlice>().row;
        // The stored -1 is internal; scripts see null for the index that a whole row or column
        // lacks.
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
            // With column widths 40 and 60 and row heights 20 and 30, the slice for row 1 is as
            // wide as the table's bounds and 30 high, and the cell (1,0) is 40 by 30. An index
            // that is past the end since the table shrank falls back to the table's own measure.
            const double w = s.column >= 0 && s.column < int(widths.size()) ? widths[std::size_t(s.column)] : b.size.width;
            const double h = s.row >= 0 && s.row < int(heights.size()) ? heights[std::size_t(s.row)] : b.size.height;
            return zjs::sizeValue({w, h});
        },
        [table](Invocation& inv) {
            auto tg = table(inv);
            const auto& s = inv.receiver<TableSlice>();
            const draw::Point p = *zjs::pointFromValue(inv.value);
            // Both numbers are checked, also the one that goes to the table and not to the cells,
            // so a refused size leaves everything as it was.
            if (!checkPositive(inv, p, "A size must be greater than 0.")) return JSValue();
            fnd::UndoManager* um = undoFor(inv, *tg);
            if (inv.failed()) return JSValue();
            // The cells of the row take the height, those of the column the width.
            for (Graphic* g : sliceCells(s, *tg)) {
                draw::Rect b = g->geometricBounds();
                // Just the measure that the slice fixes is changed here: a row sets heights, a
                // column sets widths and a single cell sets both. The other side of each cell
                // keeps its value.
                if (s.column >= 0) b.size.width = p.x;
                if (s.row >= 0) b.size.height = p.y;
                g->setBounds(b, um);
            }
            // The cells have been resized one by one, so the table has to lay them out again
            // before its bounds are read below; the bounds from before this call would be out of
            // date.
            tg->_fixupAllCells(um);
            if (s.row >= 0 && s.column >= 0) return JSValue();
            // A row's width and a column's height are the table's.
            draw::Rect b = tg->geometricBounds();
            if (s.row >= 0) b.size.width = p.x;
            if (s.column >= 0) b.size.height = p.y;
            // The comparison avoids a needless resize, and its undo record, when the table already
            // has the wanted width or height.
            if (!(b == tg->geometricBounds())) tg->setBounds(b, um);
            return JSValue();
        }};
    // The width of a row or column alone (a single cell has a size).
    auto wholeRowOrColumn = [](Invocation& inv, const TableSlice& s) {
        // Exactly one index must be set, so the two tests have to differ; for a cell both are true
        // and the call fails with the message.
        return require(inv, (s.row >= 0) != (s.column >= 0), "Use the 'size' attribute for single cells.",
                       zjs::BadArgumentError);
    };
    t["scriptWidth"] = {
        [table, wholeRowOrColumn](Invocation& inv) {
            auto tg = table(inv);
            const auto& s = inv.receiver<TableSlice>();
            if (!wholeRowOrColumn(inv, s)) return JSValue();
            // The width of a row means its thickness, which is its height; that of a column is its
            // real width. For row heights 20 and 30, row 1 answers 30, and an index past the end
            // gives null.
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
    // A strip is one new row or column, and extents runs parallel to it with the wanted height or
    // width. An extent of 0 means that none was given and the graphics keep their size.
    std::vector<std::vector<std::shared_ptr<Graphic>>> strips;
    std::vector<double> extents;
    for (const JSValue& v : inv.value.array()) {
        std::vector<std::shared_ptr<Graphic>> strip;
        double extent = 0;
        if (auto slice = inv.runtime.target<TableSlice>(v, "TableSlice")) {
            auto other = slice->table.lock();
            // A slice whose table is gone adds an empty strip, which the checks on length and
            // contents below then refuse.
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
            // Both entries would set the same extent, so the record is refused rather than letting
            // one of them win silently.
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
            // Of a size just the part across the strip counts: for {40, 25} a row takes the height
            // 25 and a column the width 40.
            if (auto sz = d.find("size"); sz != d.end())
                if (auto p = zjs::pointFromValue(sz->second)) extent = axis == 0 ? p->y : p->x;
        } else {
            inv.fail(zjs::WrongKindError, "A row or column is a slice, a list of graphics or a record.");
            return;
        }
        // The first strip sets the length for the others, because the grid has to be a full
        // rectangle.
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
            // Compares by address across all strips, since one graphic cannot fill two cells.
            if (std::find(seen.begin(), seen.end(), g.get()) != seen.end()) {
                inv.fail(zjs::BadArgumentError, "Attempting to place one graphic into the table twice?");
                return;
            }
            seen.push_back(g.get());
            // The walk starts at the table itself and goes up through its enclosing groups.
            // Putting any of these into a cell would make a group contain itself.
            for (Graphic* up = &table; up; up = up->group())
                if (up == g.get()) {
                    inv.fail(zjs::BadArgumentError, "This graphic cannot be grouped into this table");
                    return;
                }
            // Members of this table may be moved around, and ungrouped graphics may join; a member
            // of another group would otherwise belong to two groups at once.
            if (g->group() && g->group() != &table) {
                inv.fail(zjs::BadArgumentError, "This graphic cannot be grouped into this table");
                return;
            }
            if (g->model() && g->model() != table.model()) {
                inv.fail(zjs::BadArgumentError, "A table takes graphics of its own canvas.");
                return;
            }
        }
    // From here on the table changes, so this is the last point at which a failure leaves it as it
    // was.
    fnd::UndoManager* um = undoFor(inv, table);
    if (inv.failed()) return;
    const int n = int(strips.size()), m = int(strips.front().size());
    // Strips are turned into a grid stored row by row. Three columns of two graphics (axis 1, n =
    // 3, m = 2) make 2 rows and 3 columns; the second graphic of the third strip has i = 2 and j =
    // 1, so r = 1, c = 2, and it goes to index 1 * 3 + 2 = 5.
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
    // Has to be gathered before setGraphics replaces the members. The shared pointers also keep
    // these graphics alive until they are back on a layer.
    std::vector<std::shared_ptr<Graphic>> dropped;
    for (const auto& old : table.graphics())
        if (std::find(cells.begin(), cells.end(), old) == cells.end()) dropped.push_back(old);
    const int oldRows = table.numberOfRows(), oldColumns = table.numberOfColumns();
    auto* tp = &table;
    // setGrid takes no undo manager, so the old grid is recorded by hand. Undo steps run
    // backwards, so this one, registered before setGraphics, runs after the old members are back,
    // when the old row and column counts fit them again.
    if (um) um->registerUndo(tp, [tp, oldRows, oldColumns] { tp->setGrid(oldRows, oldColumns); });
    table.setGraphics(cells, um);
    table.setGrid(rows, columns);
    // Cells left out stay on the canvas, in front of the table.
    if (ZDLayer* layer = table.layer())
        for (const auto& g : dropped) {
            // The table's index is read again for each graphic because an insertion before the
            // table moves it along. A negative index is taken as 0.
            const long at = layer->indexOfGraphic(&table);
            layer->insertGraphic(g, std::size_t(std::max(at, 0L)), um);
        }
    if (um) um->registerUndo(tp, [tp, rows, columns] { tp->setGrid(rows, columns); });
    // Extents are applied once the graphics are in their cells, and the layout pass at the end
    // then fits the whole table to the new sizes.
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
            // User data that is not a dictionary has no named entries, so it reads as null, just
            // as a missing key does.
            if (!d.isDictionary()) return JSValue::null();
            auto found = d.dictionaryValue().find(item.key);
            return found == d.dictionaryValue().end() ? JSValue::null() : fromModel(found->second, "");
        },
        [](Invocation& inv) {
            auto& item = inv.receiver<UserDataItemRef>();
            auto g = item.graphic.lock();
            // Changes a copy of the whole dictionary and sets it back in one call, which keeps the
            // other entries and makes one undoable change. User data of another kind is replaced
            // by a new dictionary.
            fnd::Dictionary data = g->userData().isDictionary() ? g->userData().dictionaryValue() : fnd::Dictionary{};
            if (inv.value.isNull() || inv.value.isUndefined()) data.erase(item.key);
            else data[item.key] = fnd::Value(inv.value.toString());
            fnd::UndoManager* um = undoFor(inv, *g);
            // When the last entry goes, an empty value is stored instead of an empty dictionary.
            if (!inv.failed()) g->setUserData(data.empty() ? fnd::Value() : fnd::Value(std::move(data)), um);
            return JSValue();
        }};
    return t;
}

// A stroke enumeration: read as its term (0 for values outside the list), written by term or code.
Accessors strokeEnumeration(const char* enumeration, std::function<long(const StrokeStyleElement&)> read,
                            std::function<std::shared_ptr<const StrokeStyleElement>(const StrokeStyleElement&, long)> write) {
    // Builds both closures for one stroke property from a reader and a writer. They capture the
    // enumeration name as a bare pointer, so it must outlive the table; the callers here pass
    // string literals. The writer does not change the style it gets but returns a new one, which
    // setStrokeStyle then installs.
    return {[enumeration, read](Invocation& inv) {
                auto s = inv.receiver<Graphic>().strokeStyle();
                JSValue term = termFor(enumeration, s ? read(*s) : 0);
                return term.isNull() ? termFor(enumeration, 0) : term;
            },
            [enumeration, write](Invocation& inv) {
                Graphic& g = inv.receiver<Graphic>();
                const zjs::Enumerator* e = zjs::enumeratorFromValue(inv.value, enumerators(enumeration));
                auto s = g.strokeStyle();
                // An unknown term, or a graphic without a stroke style, leaves the graphic
                // unchanged and raises no error.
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
                // Clears the link just when it is a jump to a canvas, so setting null here does
                // not remove a link of another kind.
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
        // Scripts get null, not an empty list, for a graphic without user data.
        if (!d.isDictionary() || d.dictionaryValue().empty()) return JSValue::null();
        std::vector<std::string> keys;
        for (const auto& [k, v] : d.dictionaryValue()) keys.push_back(k);
        // Sorting by name gives the list a fixed order that does not depend on how the dictionary
        // stores its keys.
        std::sort(keys.begin(), keys.end());
        std::vector<JSValue> out;
        for (const auto& k : keys) out.push_back(userDataItemValue(g, k));
        return listOf(out);
    };
    c["userDataItem"] = [](Invocation& inv) { return userDataItemValue(inv.receiverPointer<Graphic>(), inv.argument(0).toString()); };
    c["addUserDataItems"] = [](Invocation& inv) {
        Graphic& g = inv.receiver<Graphic>();
        // All items are applied to a copy that is set at the end, so a bad item in the middle of
        // the list leaves the graphic untouched. Items take effect in order: a value for a name
        // followed by an item with the same name and no value ends with the entry removed.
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
        // An unknown name returns before an undo manager is asked for, so removing nothing changes
        // nothing.
        if (!data.erase(inv.argument(0).toString())) return JSValue();
        fnd::UndoManager* um = undoFor(inv, g);
        if (!inv.failed()) g.setUserData(data.empty() ? fnd::Value() : fnd::Value(std::move(data)), um);
        return JSValue();
    };
}

// The members of a group of a script class, in member order (a table's top to bottom).
std::vector<std::shared_ptr<Graphic>> membersOfClass(const Group& group, const std::string& className) {
    // Looks at direct members and does not go down into nested groups. An empty class name takes
    // all members; any other name needs the running bridge to compare classes, so without one the
    // result is empty.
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
    // The name of a graphic is the text it shows: the match is exact, the first member in order
    // wins, and members without a text area are passed over.
    c["graphicNamed"] = [](Invocation& inv) {
        const std::string name = inv.argument(0).toString();
        for (const auto& g : inv.receiver<Group>().graphics())
            if (TextArea* text = g->textArea(); text && text->string() == name) return graphicValue(g);
        return JSValue::null();
    };
}

KeyTable subgraphKeys() {
    KeyTable t;
    // One factory serves the four sides: the pointer to member picks the field, and the setter
    // copies all margins and changes that one, so the other three stay as they are.
    auto margin = [](double Subgraph::Margins::*side) {
        return Accessors{[side](Invocation& inv) { return JSValue(inv.receiver<Subgraph>().margins().*side); },
                         [side](Invocation& inv) {
                             auto& sg = inv.receiver<Subgraph>();
                             Subgraph::Margins m = sg.margins();
                             // The order of the arguments matters for a value that is not a
                             // number: std::max returns its first argument unless the second is
                             // greater, so NaN becomes 0 as well.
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
            // Slices are handles, so the list costs one small object for each row and reads no
            // cells until a script asks for them.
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
        // The range is tested on the number as given, before it is cut to a whole index: with 3
        // rows, 2.9 passes and means row 2, while 3 and -0.5 are refused.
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
    // The hook names the condition under which the property is dropped. No hook, or one that is
    // not listed here, keeps the property in the record.
    if (hook.empty()) return false;
    if (hook == "always") return true;
    auto fill = g.fillStyle();
    auto shaped = dynamic_cast<const ShapedGraphic*>(&g);
    // Stays null for a graphic that is not a ShapedGraphic. A dynamic_cast of null gives null, so
    // the shape hooks below need no test of their own: for a line, notStar is true and the
    // property is left out.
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
    // This is the exact opposite of bezierLine, also for graphics that are not lines: they pass
    // notBezierLine and fail bezierLine, so just one of the two hooks drops its property.
    if (hook == "notBezierLine") return !line || line->lineType() != StrokeStyleElement::BezierLine;
    (void)className;
    return false;
}

std::string recordNumber(double v) {
    // Infinity and NaN have no form in a record, so they are written as 0.
    if (!std::isfinite(v)) v = 0;
    char buffer[64];
    // Whole numbers are written without a decimal point: 3.0 gives 3, while 12.3456789 gives
    // 12.3457 with six significant digits. Below 1e15 a double holds whole numbers exactly; larger
    // ones take the short form, such as 1e+15.
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

std::string recordText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Quotes and backslashes get a backslash in front so that they do not end the text or
        // start an escape; other characters, line breaks included, pass through unchanged.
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
        // Enumeration values are terms of the dictionary and stay bare; with quotes they would
        // read as ordinary text.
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
                    // Components that are absent count as 0. The colour [1, 0.5, 0, 1] is opaque,
                    // so it has three parts and becomes {1.000000, 0.500000, 0.000000}; with an
                    // alpha of 0.25 a fourth part, 0.250000, follows.
                    const double c = i < a.size() ? a[i].toNumber() : (i == 3 ? 1.0 : 0.0);
                    std::snprintf(buffer, sizeof buffer, type.kind == Kind::Point ? "%02f" : "%4f", c);
                    out += std::string(i ? ", " : "") + buffer;
                }
                return out + "}";
            }
            // A list without a declared element type treats its elements as of any type, so
            // strings in it are quoted.
            const zjs::TypeInfo element = type.element ? *type.element : zjs::TypeInfo::any();
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string e = recordValue(a[i], element);
                // One element that cannot be written drops the whole list, since leaving it out
                // would shift the ones after it. An empty list still gives {}, which is different
                // from the empty result.
                if (e.empty()) return "";
                out += std::string(i ? ", " : "") + e;
            }
            return out + "}";
        }
        default: return "";
    }
}



}  // namespace scriptbridge
