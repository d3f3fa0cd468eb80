/*
 * Gathers a document's searchable text and counts from its property list and prints them as JSON.
 * recordForFile reads the file and passes its property list to recordForDocumentPropertyList,
 * which sends each sheet and master through walkCanvas; that calls walkGraphic, which recurses
 * into nested graphics. The walkers share one record, appending to its text and adding to its
 * counts. A malformed canvas or graphic throws, and recordForFile turns the exception into an
 * error result.
 */
#include "ZDMetadataRecord.h"
#include "foundation/JSONText.h"
#include "foundation/PropertyListSupport.h"

#include <cstdio>
#include <stdexcept>

#include "DravelShapes/DocumentReader.h"
#include "draw/AttributedString.h"
#include "draw/RTF.h"

namespace {

// Each piece ends with a newline, so neighbouring texts never run together; empty strings and
// other types add nothing.
void addText(std::string& out, const fnd::Value& v) {
    if (!v.isString() || v.stringValue().empty()) return;
    out += v.stringValue();
    out += '\n';
}

std::string description(const fnd::Value& v) {
    if (v.isString()) return v.stringValue();
    if (v.type() == fnd::ValueType::Integer) return std::to_string(v.integerValue());
    if (v.type() == fnd::ValueType::Boolean) return v.boolValue() ? "1" : "0";
    if (v.type() == fnd::ValueType::Real) {
        char buf[64];
        // %g keeps six significant digits, so 3.14159265 becomes 3.14159; the JSON writer below
        // uses 17 instead.
        std::snprintf(buf, sizeof buf, "%g", v.realValue());
        return buf;
    }
    return v.debugDescription();
}

void addKeyedText(std::string& out, const fnd::Value& userInfo) {
    for (const auto& [k, v] : userInfo.dictionaryValue()) out += k + " = " + description(v) + "\n";
}

// Text as documents keep it: RTF, or (this program's own form) a dictionary
// of the plain "String" and its runs, or a plain string.
void addRTF(std::string& out, const fnd::Value& v) {
    if (v.isDictionary()) {
        // "String" wins when present. Otherwise "Text" goes through this function again, since it
        // may be RTF, plain text or another dictionary.
        if (v.contains("String")) addText(out, v["String"]);
        else addRTF(out, v["Text"]);
        return;
    }
    if (!v.isString() || v.stringValue().empty()) return;
    if (v.stringValue().rfind("{\\rtf", 0) != 0) {
        addText(out, v);
        return;
    }
    auto text = draw::readRTF(v.stringValue());
    // RTF that cannot be read adds no text, and the rest of the record is still built.
    if (!text.ok()) return;
    addText(out, fnd::Value(text.value().string()));
}

// Throws on a malformed graphic, so a direct caller of recordForDocumentPropertyList must expect
// exceptions.
void walkGraphic(ZDMetadataRecord& r, const fnd::Value& g) {
    if (!g.isDictionary()) throw std::runtime_error("a graphic that is not a dictionary");
    addText(r.text, g["Name"]);
    addRTF(r.text, g["Text"]);
    addRTF(r.text, g["Notes"]);
    const fnd::Array& labels = g["Labels"].arrayValue();
    for (auto it = labels.rbegin(); it != labels.rend(); ++it) addRTF(r.text, (*it)["Label"]);
    addKeyedText(r.text, g["UserInfo"]);
    const fnd::Array& members = g["Graphics"].arrayValue();
    // Nested graphics add their text but not to the graphics count, which walkCanvas takes from
    // its top-level list: a group of five counts as one.
    for (auto it = members.rbegin(); it != members.rend(); ++it) walkGraphic(r, *it);
}

// A number kept as a string is parsed from its start, so "3 x" gives 3. Text without a leading
// number, or one out of range, gives 0.
std::int64_t integerOf(const fnd::Value& v) {
    if (v.isString()) {
        try {
            return std::stoll(v.stringValue());
        } catch (...) {
            return 0;
        }
    }
    return v.integerValue();
}

void walkCanvas(ZDMetadataRecord& r, const fnd::Value& c) {
    if (!c.isDictionary()) throw std::runtime_error("a canvas that is not a dictionary");
    addText(r.text, c["SheetTitle"]);
    const fnd::Array& graphics = c["GraphicsList"].arrayValue();
    r.graphics += std::int64_t(graphics.size());
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) walkGraphic(r, *it);
    const fnd::Array& layers = c["Layers"].arrayValue();
    r.layers += std::int64_t(layers.size());
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) addText(r.text, (*it)["Name"]);
    const std::int64_t h = integerOf(c["HPages"]), v = integerOf(c["VPages"]);
    // Two pages across and three down add 6. If either is 0 the canvas counts as one page.
    r.pages += (h && v) ? h * v : 1;
    addKeyedText(r.text, c["UserInfo"]);
}

std::string jsonString(const std::string& s) { return fnd::quotedJSONString(s); }

}  // namespace

std::string ZDJSONForValue(const fnd::Value& v) {
    switch (v.type()) {
    case fnd::ValueType::Null: return "null";
    case fnd::ValueType::Boolean: return v.boolValue() ? "true" : "false";
    case fnd::ValueType::Integer: return std::to_string(v.integerValue());
    case fnd::ValueType::Real: {
        char buf[64];
        // 17 significant digits let a double be read back exactly; 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", v.realValue());
        return buf;
    }
    case fnd::ValueType::String: return jsonString(v.stringValue());
    case fnd::ValueType::Date: return jsonString(v.debugDescription());
    case fnd::ValueType::Data: {
        const fnd::Bytes& b = v.dataValue();
        std::string out;
        fnd::plist::appendBase64(out, b.data(), b.size());
        return jsonString(out);
    }
    case fnd::ValueType::Array: {
        std::string out = "[";
        bool first = true;
        for (const auto& e : v.arrayValue()) {
            if (!first) out += ", ";
            first = false;
            // Containers recurse, so nesting of any mix of arrays and dictionaries comes out in
            // the same form.
            out += ZDJSONForValue(e);
        }
        return out + "]";
    }
    case fnd::ValueType::Dictionary: {
        std::string out = "{";
        bool first = true;
        for (const auto& [k, e] : v.dictionaryValue()) {
            if (!first) out += ", ";
            first = false;
            out += jsonString(k) + ": " + ZDJSONForValue(e);
        }
        return out + "}";
    }
    }
    return "null";
}

ZDMetadataRecord ZDMetadataRecord::recordForDocumentPropertyList(const fnd::Value& document) {
    ZDMetadataRecord r;
    if (const fnd::Value* sheets = document.find("Sheets")) {
        const fnd::Array& list = sheets->arrayValue();
        r.canvases += std::int64_t(list.size());
        for (auto it = list.rbegin(); it != list.rend(); ++it) walkCanvas(r, *it);
    } else {
        // Without "Sheets" the document dictionary is itself the single canvas.
        r.canvases = 1;
        walkCanvas(r, document);
    }
    // Masters add to the text, layers, graphics and pages but not to canvases: two sheets and one
    // master of one page each give 2 canvases and 3 pages.
    const fnd::Array& masters = document["MasterSheets"].arrayValue();
    for (auto it = masters.rbegin(); it != masters.rend(); ++it) walkCanvas(r, *it);
    // The document's own user data stays structured here and is not added to the text, unlike that
    // of canvases and graphics.
    r.userInfo = document["UserInfo"].dictionaryValue();
    return r;
}

fnd::Result<ZDMetadataRecord> ZDMetadataRecord::recordForFile(const std::string& path) {
    auto reader = DocumentReader::readDocumentAtPath(path);
    if (!reader.ok()) return reader.error();
    try {
        return recordForDocumentPropertyList(reader.value()->documentPropertyList());
    } catch (const std::exception& e) {
        return fnd::Error("DravelErrorDomain", 1, path + ": " + e.what());
    }
}

// The keys are written by hand in a fixed order; strings go through jsonString for quoting, while
// counts are bare numbers.
std::string ZDMetadataRecord::JSON() const {
    std::string out = "{\n";
    out += "  \"text\": " + jsonString(text) + ",\n";
    out += "  \"canvases\": " + std::to_string(canvases) + ",\n";
    out += "  \"layers\": " + std::to_string(layers) + ",\n";
    out += "  \"graphics\": " + std::to_string(graphics) + ",\n";
    out += "  \"pages\": " + std::to_string(pages) + ",\n";
    out += "  \"creator\": " + jsonString(creator) + ",\n";
    out += "  \"userInfo\": " + ZDJSONForValue(fnd::Value(userInfo)) + "\n}\n";
    return out;
}
