/*
 * Turns Tessary outline XML, whether plain, gzip-compressed or held in a package directory, into a
 * TYOutline: a list of columns and a tree of items with styled text values. One pass over the root
 * element's sections does the work. The column section leaves date formatters and a note-column
 * flag in members, settings leave the base style, and the item readers and parseValues then draw
 * on them. Nested items go through loadChildren and flat parent-id lists through loadItems; both
 * hand their value elements to parseValues.
 */
#include "ZDOutlinerXMLConverter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "DravelShapes/NativeFormat.h"
#include "ZorvFoundation/ZFFileWrapper.h"
#include "ZorvFoundation/ZFXMLParser.h"
#include "ZorvStyle/ZSStyle.h"
#include "foundation/Log.h"

const char* const TYOutlineVersionKey = "Version";
const char* const TYOutlineColumnsKey = "Columns";
const char* const TYOutlineOutlineColumnKey = "OutlineColumn";
const char* const TYOutlineNoteColumnKey = "NoteColumn";
const char* const TYOutlineRootItemKey = "Root Item";
const char* const TYOutlineBackgroundColorKey = "BackgroundColor";
const char* const TYOutlineColumnIdentifierKey = "Identifier";
const char* const TYOutlineColumnTitleKey = "Title";
const char* const TYOutlineColumnTypeKey = "Type";
const char* const TYOutlineStyleKey = "Style";
const char* const TYItemChildrenKey = "Children";
const char* const TYItemColumnsKey = "Cols";
const char* const TYItemNameKey = "Name";

namespace {

// The leading integer of the text, as a string's intValue reads it (0 when none).
long long integerValue(std::string_view s) {
    // strtoll needs a terminated string, which a view does not promise, so the text is copied
    // first. Leading white space is skipped and a value out of range is clamped to the limits of
    // long long.
    std::string t(s);
    return std::strtoll(t.c_str(), nullptr, 10);
}

// Appends one code point as UTF-8. Zero, surrogates and anything above 0x10FFFF become U+FFFD, so
// the output stays valid UTF-8 whatever number a document names. For example 0xE9 gives the bytes
// C3 A9, and 0x20AC gives E2 82 AC.
void appendUTF8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The leading digits of the base, saturating (so "#x" followed by a long run stays invalid, not wrapped).
unsigned long leadingValue(std::string_view digits, int base) {
    unsigned long v = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        // The first character that is no digit of the base ends the number, so "12ab" in base 10
        // gives 12 and text without a leading digit gives 0.
        if (d < 0 || d >= base) break;
        v = v * base + d;
        // 0x110000 is one past the last code point, so appendUTF8 replaces it. Stopping here also
        // keeps v small enough that the multiplication above cannot overflow, even where long has
        // 32 bits.
        if (v > 0x10FFFF) return 0x110000;
    }
    return v;
}

bool isStyleElement(const ZFXMLElement& e) { return e.name() == ZSStyle::xmlElementName(); }

}  // namespace

// Starts with an empty style context so that readStyle has one to pass on before any document has
// supplied its own.
ZDOutlinerXMLConverter::ZDOutlinerXMLConverter() : styleContext_(std::make_shared<ZSStyleContext>()) {}
ZDOutlinerXMLConverter::~ZDOutlinerXMLConverter() = default;

// Resolves the five predefined XML entities and numeric references, given without the ampersand
// and semicolon: "#x41" and "#65" both give "A". An unknown name comes back unchanged, and
// parseForText relies on that to tell entity names from other element names.
std::string ZDOutlinerXMLConverter::stringForEntityName(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "amp") return "&";
    if (name == "gt") return ">";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    std::string out;
    // The hexadecimal form is tested first, because the decimal branch would also accept "#x41",
    // stop at the "x" and read 0.
    if (name.size() > 2 && name.substr(0, 2) == "#x") {
        appendUTF8(out, leadingValue(name.substr(2), 16));
        return out;
    }
    if (name.size() > 1 && name[0] == '#') {
        appendUTF8(out, leadingValue(name.substr(1), 10));
        return out;
    }
    return std::string(name);
}

// Collects the characters of a text element by walking its p, run and piece levels in document
// order. Formatting is not read here; parseValues applies one set of attributes to the whole
// string. A null element gives an empty string, so callers can pass the result of a failed lookup
// straight in.
std::string ZDOutlinerXMLConverter::parseForText(const ZFXMLElement* text) {
    std::string out;
    if (!text) return out;
    for (const ZFXMLElement* p : text->childElementsNamed("p"))
        for (const ZFXMLElement* run : p->childElementsNamed("run"))
            for (const ZFXMLElement* piece : run->childElements())
                for (const ZFXMLNode& node : piece->children()) {
                    if (!node.isElement()) out += stringForEntityName(node.text);
                    else if (node.element->name() == "cell") out += node.element->attribute("name");
                    else if (std::string e = stringForEntityName(node.element->name()); e != node.element->name())
                        out += e;
                }
    return out;
}

// Reads a date with its zone offset into UTC seconds, or gives nothing when the form or a range
// check fails. For example "2024-03-01 09:30:00 +0200" is 09:30 less 7200 seconds, which is 07:30
// UTC.
std::optional<std::time_t> ZDOutlinerXMLConverter::parseNormalDate(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss +hhmm
    int y, mo, d, h, mi, s, zone;
    char sign;
    std::string t(text);
    int used = 0;
    // The %n count is not among the 8 conversions; it records how far the scan got, and comparing
    // it with the text's length refuses trailing characters. It is looked at only after all 8
    // fields matched, so it has been set by then.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%4d%n", &y, &mo, &d, &h, &mi, &s, &sign, &zone, &used) != 8 ||
        static_cast<std::size_t>(used) != t.size() || (sign != '+' && sign != '-'))
        return std::nullopt;
    // Second 60 is let through for leap seconds. The offset is a number of the form hhmm, so its
    // last two digits must be below 60 and the whole may not exceed 18 hours.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || zone % 100 > 59 || zone > 1800)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm takes the fields as UTC. mktime would apply the machine's own time zone on top of the
    // offset written in the text.
    std::time_t utc = timegm(&tm);
    // The offset's hours and minutes are split apart before scaling: 0530 gives 5 * 3600 + 30 * 60
    // = 19800 seconds. A zone ahead of UTC is subtracted, one behind it is added.
    long offset = (zone / 100) * 3600L + (zone % 100) * 60L;
    return sign == '+' ? utc - offset : utc + offset;
}

// Maps a style name to its enumerator. An unknown name is recorded and treated as medium, and an
// empty name would land there too, so dateFormatterFromElement handles empty names before calling.
ZDOutlinerXMLConverter::DateStyle ZDOutlinerXMLConverter::formatterStyleFromTYDateFormatString(std::string_view name) {
    if (name == "none") return DateStyle::None;
    if (name == "short") return DateStyle::Short;
    if (name == "medium") return DateStyle::Medium;
    if (name == "long") return DateStyle::Long;
    fnd::recordBacktrace("NOTREACHED: unknown date style name");
    return DateStyle::Medium;
}

// Writes the moment in the machine's local time zone with fixed English names and US field order.
// With medium date and short time the result looks like "Mar 1, 2024, 9:05 AM". A time that cannot
// be converted gives an empty string, and so does a formatter with both halves set to none.
std::string ZDOutlinerXMLConverter::DateFormatter::stringFromTime(std::time_t t) const {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    char buf[128];
    std::string out;
    switch (date) {
        case DateStyle::None: break;
        case DateStyle::Short:
            std::snprintf(buf, sizeof buf, "%d/%d/%02d", tm.tm_mon + 1, tm.tm_mday, (tm.tm_year + 1900) % 100);
            out = buf;
            break;
        case DateStyle::Medium:
            // The precision cuts the month to its first three letters, so "September" is written
            // "Sep".
            std::snprintf(buf, sizeof buf, "%.3s %d, %d", months[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900);
            out = buf;
            break;
        case DateStyle::Long:
            std::snprintf(buf, sizeof buf, "%s %d, %d", months[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900);
            out = buf;
            break;
    }
    if (time != DateStyle::None) {
        // The 12-hour clock has no hour 0: hours 0 and 12 both show as 12, and 13 shows as 1.
        int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        const char* half = tm.tm_hour < 12 ? "AM" : "PM";
        if (time == DateStyle::Short) std::snprintf(buf, sizeof buf, "%d:%02d %s", hour12, tm.tm_min, half);
        else std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", hour12, tm.tm_min, tm.tm_sec, half);
        std::string clock = buf;
        // Only the long style adds the zone's abbreviation, and only when strftime has one to
        // write. The clock text was copied out of buf beforehand because buf is reused here.
        if (time == DateStyle::Long && std::strftime(buf, sizeof buf, "%Z", &tm) > 0) clock += std::string(" ") + buf;
        out = out.empty() ? clock : out + ", " + clock;
    }
    return out;
}

// Every style element is read through this one place, with the context held at that moment. Styles
// therefore depend on the context sections that came before them in the document.
std::shared_ptr<ZSStyle> ZDOutlinerXMLConverter::readStyle(const ZFXMLElement& element,
                                                           std::vector<std::shared_ptr<const ZSStyle>> cascade) {
    return ZSStyle::fromXML(element, styleContext_.get(), std::move(cascade));
}

std::optional<TYOutline> ZDOutlinerXMLConverter::convertFile(const std::string& path) {
    auto wrapper = ZFFileWrapper::readFromPath(path);
    if (!wrapper) return std::nullopt;
    // A new converter for each file keeps date formatters, base style and the note-column flag of
    // one document out of the next.
    ZDOutlinerXMLConverter converter;
    return converter.loadXMLFromFileWrapper(*wrapper);
}

// A regular file is taken as the document itself; anything else is searched as a package for its
// contents.xml member. A package without that member as a regular file gives nothing.
std::optional<TYOutline> ZDOutlinerXMLConverter::loadXMLFromFileWrapper(const ZFFileWrapper& wrapper) {
    if (wrapper.isRegularFile()) return loadXMLRepresentation(wrapper.regularFileContents());
    const ZFFileWrapper* contents = wrapper.memberNamed("contents.xml");
    if (!contents || !contents->isRegularFile()) return std::nullopt;
    return loadXMLRepresentation(contents->regularFileContents());
}

std::optional<TYOutline> ZDOutlinerXMLConverter::loadXMLRepresentation(std::string_view data) {
    // Owns the unpacked bytes. After decompression data is only a view into this string, so it has
    // to live until parsing is done.
    std::string unpacked;
    // A failed decompression is only logged. The bytes stay packed and start with the gzip magic
    // instead of "<", so the check below then returns nothing. MaximumUnpackedBytes limits how far
    // a small file may expand.
    if (hasGzipMagic(data)) {
        if (auto plain = gzipDecompress(data, MaximumUnpackedBytes)) {
            unpacked = std::move(*plain);
            data = unpacked;
        } else {
            fnd::logf("Unable to decompress data that looked compressed for document (%s)",
                      plain.error().localizedDescription.c_str());
        }
    }
    // The pre-check: XML starts with its declaration or an element, after an optional byte-order mark.
    std::string_view rest = data;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r' || rest.front() == '\n'))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '<') return std::nullopt;

    TYOutline outline;
    styleContext_ = std::make_shared<ZSStyleContext>();
    ZFXMLWhitespaceBehavior whitespace(ZFXMLWhitespaceBehavior::Drop);
    whitespace.setBehaviorForElementName("outline", ZFXMLWhitespaceBehavior::Drop);
    // White space inside lit and note is the user's text and must survive, while the indentation
    // between other elements is dropped so that it does not appear as extra nodes.
    whitespace.setBehaviorForElementName("lit", ZFXMLWhitespaceBehavior::Keep);
    whitespace.setBehaviorForElementName("note", ZFXMLWhitespaceBehavior::Keep);
    auto root = ZFXMLParser::parseElementTree(data, whitespace);
    if (!root) {
        fnd::logf("Failed to load Tessary XML file: %s", root.error().localizedDescription.c_str());
        return std::nullopt;
    }
    // Sections are handled in document order, each using what earlier ones left behind. Items need
    // the columns, and nested items also the base style, to have been read already; nothing goes
    // back to restyle items that are done.
    for (const ZFXMLElement* child : (*root)->childElements()) {
        const std::string& name = child->name();
        if (name == ZSStyleContext::attributeRegistryElementName() || name == ZSStyleContext::namedStyleListElementName()) {
            styleContext_ = ZSStyleContext::fromXML(*child);
        } else if (name == "columns") {
            loadColumns(*child, outline);
        } else if (name == "root" || name == "items") {
            std::shared_ptr<const ZSStyle> outlineColumnStyle;
            // Finds the outline column's style by comparing identifiers as numbers. When no
            // outline column was named, 0 is wanted, which is the identifier of the first kept
            // column if that column has a title text.
            long long wanted = outline.outlineColumn ? integerValue(*outline.outlineColumn) : 0;
            for (const TYColumn& c : outline.columns)
                if (c.identifier && integerValue(*c.identifier) == wanted) {
                    outlineColumnStyle = c.style;
                    break;
                }
            TYItem rootItem;
            // An items section lists all items flat with parent ids, and loadItems builds the
            // tree. A root section already nests them, and its walk starts at depth 0 with no
            // level styles.
            if (name == "items") {
                rootItem.children = loadItems(*child, outlineColumnStyle, outline.columns);
            } else {
                std::vector<std::shared_ptr<const ZSStyle>> levelStyles;
                rootItem.children = loadChildren(*child, levelStyles, 0, outlineColumnStyle, outline.columns);
            }
            outline.rootItem = std::move(rootItem);
        } else if (name == "settings") {
            if (const ZFXMLElement* base = child->firstChildNamed("base-style"))
                if (const ZFXMLElement* style = base->firstChildNamed(ZSStyle::xmlElementName()))
                    baseStyle_ = readStyle(*style);
        }
    }
    // A document that parses but has no item section still returns an outline; its rootItem is
    // then unset, and callers must check for that.
    return outline;
}

// Fills the outline's columns and numbers them by position among those kept. The counter i moves
// only when a column is stored, so identifiers match indexes in outline.columns, and the same
// numbering names the outline and note columns.
void ZDOutlinerXMLConverter::loadColumns(const ZFXMLElement& element, TYOutline& outline) {
    const std::string* outlineColumnID = element.attributeNamed("outline-column");
    const std::string* noteColumnID = element.attributeNamed("note-column");
    outline.columns.clear();
    outline.outlineColumn.reset();
    outline.noteColumn.reset();
    std::size_t i = 0;
    for (const ZFXMLElement* c : element.childElements()) {
        const std::string* type = c->attributeNamed("type");
        if (!type) continue;
        TYColumn column;
        if (const ZFXMLElement* title = c->firstChildNamed("title"))
            if (const ZFXMLElement* text = title->firstChildNamed("text")) {
                column.title = parseForText(text);
                // Only a column with a title text gets an identifier. Others keep their place in
                // the list, yet the search by identifier passes over them.
                column.identifier = std::to_string(i);
            }
        if (const ZFXMLElement* style = c->firstChildNamed(ZSStyle::xmlElementName())) column.style = readStyle(*style);
        const ZFXMLElement* formatter = c->firstChildNamed("formatter");
        if (*type == "duration") {
            column.type = "duration";
            if (formatter) {
                fnd::Value f;
                f.set("Class", "ZFTimeSpanFormatter");
                static const std::pair<const char*, const char*> keys[] = {
                    {"hours-per-day", "hoursPerDay"}, {"hours-per-week", "hoursPerWeek"}, {"hours-per-month", "hoursPerMonth"}};
                for (const auto& [attr, key] : keys)
                    if (const std::string* v = formatter->attributeNamed(attr)) f.set(key, *v);
                if (const std::string* v = formatter->attributeNamed("should-use-verbose-format"))
                    f.set("verbose", *v == "yes" ? "YES" : "NO");
                column.formatter = f;
            }
        } else if (*type == "number") {
            column.type = "number";
            fnd::Value f;
            // A number column gets a formatter entry even when the document gives no format; it
            // then holds the class alone. A duration column without a formatter element leaves the
            // entry null.
            f.set("Class", "NSNumberFormatter");
            if (formatter && !formatter->children().empty()) {
                const ZFXMLNode& first = formatter->children().front();
                std::string format = first.isElement() ? ZFCharacterDataFromElement(first.element.get()) : first.text;
                if (!format.empty()) f.set("Format", format);
            }
            column.formatter = f;
        } else if (*type == "date") {
            // A date column is declared as text because parseValues writes its values out as
            // finished strings. The formatter is kept aside in dateFormatters_, in column order.
            column.type = "text";
            if (formatter)
                if (auto df = dateFormatterFromElement(*formatter)) dateFormatters_.push_back(*df);
        } else if (*type == "text" || *type == "checkbox" || *type == "enumeration") {
            column.type = *type;
        } else {
            // A column of unknown type is still stored, without a type, so that the columns after
            // it keep their numbers.
            fnd::logf("Not going to set anything for type = %s", type->c_str());
        }
        if (const std::string* summary = c->attributeNamed("summary")) column.summary = *summary;
        const std::string* id = c->attributeNamed("id");
        if ((id && outlineColumnID && *id == *outlineColumnID) || c->attribute("is-outline-column") == "yes")
            outline.outlineColumn = std::to_string(i);
        // A flagged note column is left out here and added again after the loop, so the note is
        // always last. With columns A, note, B the identifiers become A "0", B "1" and note "2".
        // The item readers append the note text after the other values to match.
        if (c->attribute("is-note-column") == "yes") {
            foundNoteColumn_ = true;
            continue;
        }
        // A note column named only by its id stays in its place among the columns; just its number
        // is recorded.
        if (id && noteColumnID && *id == *noteColumnID) outline.noteColumn = std::to_string(i);
        outline.columns.push_back(std::move(column));
        ++i;
    }
    if (foundNoteColumn_) {
        TYColumn note;
        note.identifier = std::to_string(i);
        note.type = "text";
        outline.columns.push_back(std::move(note));
        outline.noteColumn = std::to_string(i);
    }
}

std::optional<ZDOutlinerXMLConverter::DateFormatter> ZDOutlinerXMLConverter::dateFormatterFromElement(
    const ZFXMLElement& formatter) {
    if (formatter.attribute("type") != "date") {
        fnd::recordBacktrace("NOTREACHED: a date column's formatter is not a date formatter");
        return std::nullopt;
    }
    std::string date = formatter.attribute("date"), time = formatter.attribute("time");
    // With neither half named, the format falls back to a medium date with a short time.
    if (date.empty() && time.empty()) date = "medium", time = "short";
    DateFormatter f;
    // An empty name alone is "none" for that half.
    f.date = date.empty() ? DateStyle::None : formatterStyleFromTYDateFormatString(date);
    f.time = time.empty() ? DateStyle::None : formatterStyleFromTYDateFormatString(time);
    return f;
}

// Reads the item elements below one element in document order and recurses into their children
// elements. levelStyles is one list shared by the whole walk and indexed by depth, so a style met
// in one item also reaches later items at that depth.
std::vector<TYItem> ZDOutlinerXMLConverter::loadChildren(const ZFXMLElement& element,
                                                         std::vector<std::shared_ptr<const ZSStyle>>& levelStyles,
                                                         std::size_t depth,
                                                         const std::shared_ptr<const ZSStyle>& outlineColumnStyle,
                                                         const std::vector<TYColumn>& columns) {
    std::vector<TYItem> items;
    bool skippedFirstStyle = false;
    for (const ZFXMLElement* child : element.childElements()) {
        if (isStyleElement(*child)) {
            // The first style element is passed over. At the top, where the list starts empty, the
            // second becomes the style of level 0 and the third that of level 1.
            if (!skippedFirstStyle) skippedFirstStyle = true;
            else levelStyles.push_back(readStyle(*child)->newFlattenedStyle());
            continue;
        }
        if (child->name() != "item") continue;
        TYItem item;
        const auto& nodes = child->children();
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            if (!nodes[j].isElement() || !isStyleElement(*nodes[j].element)) continue;
            // A style that is the first node of an item at depth 2 goes to slot 2. If only slot 0
            // existed, the list grows to three entries and slot 1 stays empty.
            std::size_t slot = depth + j;
            std::vector<std::shared_ptr<const ZSStyle>> cascade;
            if (slot < levelStyles.size() && levelStyles[slot]) cascade.push_back(levelStyles[slot]);
            if (outlineColumnStyle) cascade.push_back(outlineColumnStyle);
            if (baseStyle_) cascade.push_back(baseStyle_);
            // Kept flattened: a level's style cascades from the one before it, item after item.
            std::shared_ptr<const ZSStyle> style = readStyle(*nodes[j].element, std::move(cascade))->newFlattenedStyle();
            // Levels without a style of their own stay empty, so each level's style stays at its depth.
            if (slot >= levelStyles.size()) levelStyles.resize(slot + 1);
            levelStyles[slot] = std::move(style);
        }
        // The level's style is preferred, with the outline column's style over the base style as
        // the fallback. With neither, itemStyle stays null and parseValues uses the column styles
        // alone.
        std::shared_ptr<ZSStyle> itemStyle;
        if (depth < levelStyles.size() && levelStyles[depth]) {
            itemStyle = levelStyles[depth]->newFlattenedStyle();
        } else if (outlineColumnStyle) {
            itemStyle = outlineColumnStyle->newFlattenedStyle();
            itemStyle->setCascadeStyle(baseStyle_);
        }
        // Bounds the recursion, so a deeply nested document cannot exhaust the stack. Items below
        // the limit are dropped and their ancestors kept.
        if (depth + 1 < MaximumItemDepth)
            for (const ZFXMLElement* children : child->childElementsNamed("children")) {
                auto more = loadChildren(*children, levelStyles, depth + 1, outlineColumnStyle, columns);
                for (auto& m : more) item.children.push_back(std::move(m));
            }
        if (const ZFXMLElement* values = child->firstChildNamed("values")) {
            std::vector<const ZFXMLElement*> valueNodes;
            for (const ZFXMLNode& n : values->children()) valueNodes.push_back(n.isElement() ? n.element.get() : nullptr);
            auto cols = parseValues(valueNodes, itemStyle ? itemStyle->newFlattenedStyle() : nullptr, columns);
            if (foundNoteColumn_) {
                const ZFXMLElement* note = child->firstChildNamed("note");
                // The note is added even when it is empty, because the last value has to belong to
                // the note column.
                cols.emplace_back(parseForText(note ? note->firstChildNamed("text") : nullptr));
            }
            item.cols = std::move(cols);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Builds the tree from a flat list in three steps: read every item, link them by parent id, then
// move them into place from the top down. Items without an id are skipped.
std::vector<TYItem> ZDOutlinerXMLConverter::loadItems(const ZFXMLElement& element,
                                                      const std::shared_ptr<const ZSStyle>& outlineColumnStyle,
                                                      const std::vector<TYColumn>& columns) {
    std::shared_ptr<const ZSStyle> itemsStyle;
    if (const ZFXMLElement* style = element.firstChildNamed(ZSStyle::xmlElementName())) {
        std::vector<std::shared_ptr<const ZSStyle>> cascade;
        if (outlineColumnStyle) cascade.push_back(outlineColumnStyle);
        itemsStyle = readStyle(*style, std::move(cascade))->newFlattenedStyle();
    }
    // Children are held as indexes into flat while linking. Unlike pointers, indexes stay valid
    // when the vector grows, and no item has to move before all links are known.
    struct Flat {
        TYItem item;
        std::vector<std::size_t> children;
    };
    std::vector<Flat> flat;
    std::map<std::string, std::size_t> byID;
    for (const ZFXMLElement* e : element.childElementsNamed("item")) {
        const std::string* id = e->attributeNamed("id");
        if (!id) continue;
        Flat f;
        if (const std::string* parent = e->attributeNamed("parent-id")) f.item.parentID = *parent;
        f.item.rank = integerValue(e->attribute("rank"));
        // The item's own elements are its values; its note and style are not values.
        std::vector<const ZFXMLElement*> valueNodes;
        for (const ZFXMLNode& n : e->children()) {
            if (n.isElement() && (n.element->name() == "note" || isStyleElement(*n.element))) continue;
            valueNodes.push_back(n.isElement() ? n.element.get() : nullptr);
        }
        // parseValues changes the cascade of the style it is given, so each item passes a
        // flattened style of its own and itemsStyle stays as read.
        auto cols = parseValues(valueNodes, itemsStyle ? itemsStyle->newFlattenedStyle() : nullptr, columns);
        if (foundNoteColumn_) {
            const ZFXMLElement* note = e->firstChildNamed("note");
            cols.emplace_back(parseForText(note ? note->firstChildNamed("text") : nullptr));
        }
        f.item.cols = std::move(cols);
        // When an id is repeated the later item takes over the entry, and children naming that id
        // go to it.
        byID[*id] = flat.size();
        flat.push_back(std::move(f));
    }
    // Attach by parent id, each list compared with its last element only.
    std::vector<std::size_t> top;
    // A rank equal to or above the last one goes to the end, a lower one just before the last:
    // ranks 10, 30, 20 become 10, 20, 30. Items of equal rank keep their document order.
    auto attach = [&](std::vector<std::size_t>& list, std::size_t index) {
        long long rank = flat[index].item.rank.value_or(0);
        if (list.empty() || rank >= flat[list.back()].item.rank.value_or(0)) list.push_back(index);
        else list.insert(list.end() - 1, index);
    };
    // Linking waits until all items are read because a child may come before its parent. An item
    // whose parent id is unknown joins no list and is left out. Items whose parents form a loop
    // are linked only to each other and are never reached from the top.
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const auto& parent = flat[i].item.parentID;
        if (!parent) {
            attach(top, i);
            continue;
        }
        auto it = byID.find(*parent);
        if (it != byID.end()) attach(flat[it->second].children, i);
    }
    // Builds the trees from the top without recursion; an item reached a
    // second time (a repeated id) or past the depth limit is left out.
    std::vector<char> used(flat.size(), 0);
    struct Frame {
        std::size_t index;
        TYItem* into;
        std::size_t depth;
    };
    std::vector<TYItem> result;
    result.reserve(top.size());
    std::vector<Frame> stack;
    for (std::size_t t : top) {
        if (used[t]) continue;
        used[t] = 1;
        // Only the item is moved out; the child indexes beside it in flat are still needed when
        // its frame is handled.
        result.push_back(std::move(flat[t].item));
        stack.push_back({t, &result.back(), 0});
        while (!stack.empty()) {
            Frame f = stack.back();
            stack.pop_back();
            if (f.depth + 1 >= MaximumItemDepth) continue;
            std::vector<std::size_t> taken;
            for (std::size_t k : flat[f.index].children) {
                if (used[k]) continue;
                used[k] = 1;
                taken.push_back(k);
            }
            f.into->children.reserve(taken.size());
            // Children are stored in list order here, so the last-in, first-out order of the stack
            // does not affect the order of the result.
            for (std::size_t k : taken) f.into->children.push_back(std::move(flat[k].item));
            // The list is complete before its frames point into it.
            for (std::size_t n = 0; n < taken.size(); ++n) stack.push_back({taken[n], &f.into->children[n], f.depth + 1});
        }
    }
    return result;
}

// Turns value elements into strings carrying the text attributes of their column and item. Empty
// elements and elements of unknown name still give an empty string, which keeps the values after
// them lined up with their columns.
std::vector<draw::AttributedString> ZDOutlinerXMLConverter::parseValues(const std::vector<const ZFXMLElement*>& values,
                                                                       std::shared_ptr<ZSStyle> itemStyle,
                                                                       const std::vector<TYColumn>& columns) {
    std::vector<draw::AttributedString> out;
    std::shared_ptr<const ZSStyle> style;
    std::size_t dateIndex = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ZFXMLElement* value = values[i];
        if (!value) continue;
        if (value->children().empty()) {
            out.emplace_back();
            continue;
        }
        if (i < columns.size()) {
            if (itemStyle) {
                // The item's style is laid over the style of the current column by replacing its
                // cascade for each value. This changes the caller's object, so it must not be
                // shared with other items.
                itemStyle->setCascadeStyle(columns[i].style);
                style = itemStyle;
            } else {
                style = columns[i].style;
            }
        }
        draw::TextAttributes attributes;
        if (style) attributes = ZSStyledTextStorage::copyTextAttributesFromStyle(*style->newFlattenedStyle());
        const std::string& name = value->name();
        const ZFXMLNode& first = value->children().front();
        // Number, duration, checkbox, enum and date values are plain text in their first node; if
        // that node is an element, the value is empty.
        std::string firstText = first.isElement() ? std::string() : first.text;
        if (name == "text") {
            out.emplace_back(parseForText(value), attributes);
        } else if (name == "number" || name == "duration" || name == "checkbox" || name == "enum") {
            out.emplace_back(firstText, attributes);
        } else if (name == "date") {
            std::string text = firstText;
            if (dateIndex < dateFormatters_.size()) {
                auto t = parseNormalDate(firstText);
                // A date that cannot be read becomes an empty string. Without a formatter at this
                // index the text stays as written in the document.
                text = t ? dateFormatters_[dateIndex].stringFromTime(*t) : std::string();
            }
            ++dateIndex;
            out.emplace_back(text, attributes);
        } else {
            out.emplace_back();
        }
    }
    return out;
}
