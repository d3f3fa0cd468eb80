// XML property lists. Reading streams through libxml2's text reader and builds
// the Value directly (no document tree); writing appends to one string.
//
// Entities: the parser never loads external entities or a DTD (no network,
// no local files); internal entities declared in the document are expanded
// here, with a depth and size limit.

#include <libxml/entities.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace fnd {

namespace {

constexpr const char* kFormat = "XML";
constexpr std::size_t kMaxEntityExpansion = 1 << 20;
constexpr int kMaxEntityDepth = 8;

enum class Tag { Plist, Dict, Array, Key, String, Integer, Real, True, False, Date, Data, Unknown };

Tag classify(const char* n) {
    switch (n[0]) {
    case 'a': if (!std::strcmp(n, "array")) return Tag::Array; break;
    case 'd':
        if (!std::strcmp(n, "dict")) return Tag::Dict;
        if (!std::strcmp(n, "data")) return Tag::Data;
        if (!std::strcmp(n, "date")) return Tag::Date;
        break;
    case 'f': if (!std::strcmp(n, "false")) return Tag::False; break;
    case 'i': if (!std::strcmp(n, "integer")) return Tag::Integer; break;
    case 'k': if (!std::strcmp(n, "key")) return Tag::Key; break;
    case 'p': if (!std::strcmp(n, "plist")) return Tag::Plist; break;
    case 'r': if (!std::strcmp(n, "real")) return Tag::Real; break;
    case 's': if (!std::strcmp(n, "string")) return Tag::String; break;
    case 't': if (!std::strcmp(n, "true")) return Tag::True; break;
    }
    return Tag::Unknown;
}

bool allSpace(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

void ensureParserInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

class XMLReader {
public:
    explicit XMLReader(std::string_view bytes) {
        ensureParserInitialised();
        reader_ = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES);
        if (reader_) xmlTextReaderSetStructuredErrorHandler(reader_, &XMLReader::onError, this);
    }
    ~XMLReader() {
        if (reader_) xmlFreeTextReader(reader_);
    }
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    Result<Value> run(std::size_t size);

private:
    struct Frame {
        bool isDict = false;
        bool haveKey = false;
        std::string key;
        Array array;
        Dictionary dict;
    };

    static void onError(void* self, xmlErrorPtr err) {
        auto* me = static_cast<XMLReader*>(self);
        if (!err || err->level < XML_ERR_ERROR || me->parseErrorSet_) return;
        me->parseErrorSet_ = true;
        me->parseErrorLine_ = err->line;
        std::string msg = err->message ? err->message : "malformed XML";
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        me->parseError_ = "malformed XML: " + msg;
    }

    // The line of the node being read; the parser itself may already be further on.
    long line() const {
        if (!reader_) return 0;
        if (xmlNodePtr node = xmlTextReaderCurrentNode(reader_)) {
            long l = xmlGetLineNo(node);
            if (l > 0) return l;
        }
        return xmlTextReaderGetParserLineNumber(reader_);
    }
    void fail(std::string what) {
        if (!failed_) {
            failed_ = true;
            error_ = plist::corruptAtLine(kFormat, line(), what);
        }
    }
    // A failure of xmlTextReaderRead: libxml2's own message when it gave one.
    void failRead() {
        if (parseErrorSet_) {
            failed_ = true;
            error_ = plist::corruptAtLine(kFormat, parseErrorLine_, parseError_);
        } else {
            fail("the document is truncated or malformed");
        }
    }

    bool expandEntity(xmlDocPtr doc, const xmlChar* name, std::string& out, int depth);
    bool expandEntityText(xmlDocPtr doc, const xmlChar* content, std::string& out, int depth);
    bool appendEntityReference(std::string& out);
    // Reads the content of the current (non-empty) leaf element up to its end tag.
    bool readText(const char* element, std::string& out);
    void deliver(Value v);
    bool leaf(Tag tag, const char* name, bool empty);

    xmlTextReaderPtr reader_ = nullptr;
    bool parseErrorSet_ = false;
    int parseErrorLine_ = 0;
    std::string parseError_;
    bool failed_ = false;
    Error error_;

    std::vector<Frame> stack_;
    Value root_;
    bool haveRoot_ = false;
    std::string text_;
    std::size_t expanded_ = 0;
};

bool XMLReader::expandEntityText(xmlDocPtr doc, const xmlChar* content, std::string& out, int depth) {
    const char* p = reinterpret_cast<const char*>(content);
    while (*p) {
        if (*p == '<') {
            fail("an entity holds markup, which property lists don't allow");
            return false;
        }
        if (*p != '&') {
            const char* q = p;
            while (*q && *q != '&' && *q != '<') ++q;
            out.append(p, q);
            expanded_ += static_cast<std::size_t>(q - p);
            p = q;
        } else {
            const char* semi = std::strchr(p, ';');
            if (!semi) {
                fail("an entity reference inside an entity is not terminated");
                return false;
            }
            std::string ref(p + 1, semi);
            p = semi + 1;
            if (!ref.empty() && ref[0] == '#') {
                std::int64_t code = 0;
                bool ok = ref.size() > 1;
                std::string_view digits(ref);
                digits.remove_prefix(1);
                if (ok && (digits[0] == 'x' || digits[0] == 'X'))
                    ok = plist::parseInteger("0x" + std::string(digits.substr(1)), code);
                else if (ok)
                    ok = plist::parseInteger(digits, code);
                if (!ok || code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                    fail("bad character reference &" + ref + ";");
                    return false;
                }
                plist::appendUTF8(out, static_cast<char32_t>(code));
            } else if (!expandEntity(doc, reinterpret_cast<const xmlChar*>(ref.c_str()), out, depth + 1)) {
                return false;
            }
        }
        if (expanded_ > kMaxEntityExpansion) {
            fail("entities expand to more text than allowed");
            return false;
        }
    }
    return true;
}

bool XMLReader::expandEntity(xmlDocPtr doc, const xmlChar* name, std::string& out, int depth) {
    if (depth > kMaxEntityDepth) {
        fail("entities nest too deeply");
        return false;
    }
    xmlEntityPtr ent = xmlGetDocEntity(doc, name);
    std::string n = reinterpret_cast<const char*>(name);
    if (!ent) {
        fail("undefined entity &" + n + ";");
        return false;
    }
    if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
        out += reinterpret_cast<const char*>(ent->content);
        return true;
    }
    if (ent->etype != XML_INTERNAL_GENERAL_ENTITY || !ent->content) {
        fail("the external entity &" + n + "; is not read");
        return false;
    }
    return expandEntityText(doc, ent->content, out, depth);
}

bool XMLReader::appendEntityReference(std::string& out) {
    xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
    if (!node || !node->name) {
        fail("unreadable entity reference");
        return false;
    }
    return expandEntity(node->doc, node->name, out, 0);
}

bool XMLReader::readText(const char* element, std::string& out) {
    out.clear();
    for (;;) {
        int ret = xmlTextReaderRead(reader_);
        if (ret != 1) {
            if (ret == 0) fail(std::string("the document ends inside <") + element + ">");
            else failRead();
            return false;
        }
        switch (xmlTextReaderNodeType(reader_)) {
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
            const xmlChar* v = xmlTextReaderConstValue(reader_);
            if (v) out += reinterpret_cast<const char*>(v);
            break;
        }
        case XML_READER_TYPE_ENTITY_REFERENCE:
            if (!appendEntityReference(out)) return false;
            break;
        case XML_READER_TYPE_END_ELEMENT: return true;
        case XML_READER_TYPE_ELEMENT: {
            const xmlChar* n = xmlTextReaderConstName(reader_);
            fail(std::string("unexpected element <") + (n ? reinterpret_cast<const char*>(n) : "?") + "> inside <" +
                 element + ">");
            return false;
        }
        default: break;  // comments, processing instructions
        }
    }
}

void XMLReader::deliver(Value v) {
    if (stack_.empty()) {
        root_ = std::move(v);
        haveRoot_ = true;
        return;
    }
    Frame& f = stack_.back();
    if (f.isDict) {
        f.dict.insert_or_assign(f.dict.end(), std::move(f.key), std::move(v));
        f.key.clear();
        f.haveKey = false;
    } else {
        f.array.push_back(std::move(v));
    }
}

bool XMLReader::leaf(Tag tag, const char* name, bool empty) {
    if (empty) {
        text_.clear();
    } else if (!readText(name, text_)) {
        return false;
    }
    switch (tag) {
    case Tag::String: deliver(Value(std::string(text_))); return true;
    case Tag::True:
    case Tag::False:
        if (!allSpace(text_)) {
            fail(std::string("<") + name + "> holds text");
            return false;
        }
        deliver(Value(tag == Tag::True));
        return true;
    case Tag::Integer: {
        std::int64_t i;
        if (!plist::parseInteger(text_, i)) {
            fail("bad <integer> “" + std::string(plist::trim(text_)) + "”");
            return false;
        }
        deliver(Value(static_cast<long long>(i)));
        return true;
    }
    case Tag::Real: {
        double d;
        if (!plist::parseReal(text_, d)) {
            fail("bad <real> “" + std::string(plist::trim(text_)) + "”");
            return false;
        }
        deliver(Value(d));
        return true;
    }
    case Tag::Date: {
        Date d;
        if (!dateFromXMLString(text_, d)) {
            fail("bad <date> “" + std::string(plist::trim(text_)) + "”");
            return false;
        }
        deliver(Value(d));
        return true;
    }
    case Tag::Data: {
        Bytes b;
        if (!plist::decodeBase64(text_, b)) {
            fail("bad base64 in <data>");
            return false;
        }
        deliver(Value(std::move(b)));
        return true;
    }
    default: return false;
    }
}

Result<Value> XMLReader::run(std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return plist::corrupt(kFormat, {}, "the document is too large");
    if (!reader_) return plist::corrupt(kFormat, {}, "the XML reader could not be created");
    bool seenPlist = false, plistOpen = false;
    int ret;
    while (!failed_ && (ret = xmlTextReaderRead(reader_)) == 1) {
        int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_ELEMENT) {
            const char* name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader_));
            if (!name) name = "";
            Tag tag = classify(name);
            bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
            if (tag == Tag::Plist) {
                if (seenPlist || haveRoot_ || !stack_.empty()) {
                    fail("unexpected <plist>");
                    break;
                }
                seenPlist = true;
                if (xmlChar* version = xmlTextReaderGetAttribute(reader_, BAD_CAST "version")) {
                    std::string v = reinterpret_cast<const char*>(version);
                    xmlFree(version);
                    if (v.rfind("1.", 0) != 0 && v != "0.9") {
                        Error e = plist::corruptAtLine(kFormat, line(), "unknown version “" + v + "”");
                        e.code = PropertyListReadUnknownVersionError;
                        return e;
                    }
                }
                plistOpen = !empty;
                continue;
            }
            if (tag == Tag::Unknown) {
                fail(std::string("unknown element <") + name + ">");
                break;
            }
            if (haveRoot_) {
                fail(std::string("<") + name + "> follows the top-level value");
                break;
            }
            Frame* top = stack_.empty() ? nullptr : &stack_.back();
            if (tag == Tag::Key) {
                if (!top || !top->isDict || top->haveKey) {
                    fail(top && top->isDict ? "two <key>s in a row" : "<key> outside a dictionary");
                    break;
                }
                if (!empty && !readText("key", top->key)) break;
                if (empty) top->key.clear();
                top->haveKey = true;
                continue;
            }
            if (top && top->isDict && !top->haveKey) {
                fail(std::string("<") + name + "> in a dictionary without a <key>");
                break;
            }
            if (tag == Tag::Dict || tag == Tag::Array) {
                if (empty) {
                    deliver(tag == Tag::Dict ? Value(Dictionary{}) : Value(Array{}));
                } else {
                    if (stack_.size() >= static_cast<std::size_t>(plist::kMaxDepth)) {
                        fail("containers nest too deeply");
                        break;
                    }
                    stack_.emplace_back();
                    stack_.back().isDict = tag == Tag::Dict;
                }
                continue;
            }
            if (!leaf(tag, name, empty)) break;
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            if (stack_.empty()) {
                // </plist>
                plistOpen = false;
                continue;
            }
            Frame& f = stack_.back();
            if (f.isDict && f.haveKey) {
                fail("<key>" + f.key + "</key> has no value");
                break;
            }
            Value v = f.isDict ? Value(std::move(f.dict)) : Value(std::move(f.array));
            stack_.pop_back();
            deliver(std::move(v));
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
            const xmlChar* v = xmlTextReaderConstValue(reader_);
            if (v && !allSpace(reinterpret_cast<const char*>(v))) {
                fail("text outside of a value");
                break;
            }
        } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            std::string s;
            if (!appendEntityReference(s)) break;
            if (!allSpace(s)) {
                fail("text outside of a value");
                break;
            }
        }
    }
    if (failed_) return error_;
    if (ret != 0) {
        failRead();
        return error_;
    }
    if (parseErrorSet_) return plist::corruptAtLine(kFormat, parseErrorLine_, parseError_);
    if (!stack_.empty() || plistOpen) return plist::corruptAtLine(kFormat, line(), "the document is truncated");
    if (!haveRoot_) return plist::corruptAtLine(kFormat, line(), "the document holds no value");
    return std::move(root_);
}

// ---------------------------------------------------------------------------
// Writing

class XMLWriter {
public:
    std::string out;
    bool failed = false;
    Error error;

    bool write(const Value& v, int depth);

private:
    std::vector<std::size_t> indices_;
    std::vector<const std::string*> keys_;

    void indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }
    bool escaped(std::string_view s);
    void failAt(std::string what);
};

void XMLWriter::failAt(std::string what) {
    if (failed) return;
    failed = true;
    std::string path;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        path = keys_[i] ? plist::joinKeyPath(path, *keys_[i]) : plist::joinKeyPath(path, indices_[i]);
    error = plist::invalidForWriting(kFormat, path, what);
}

bool XMLWriter::escaped(std::string_view s) {
    const char* p = s.data();
    const char* end = p + s.size();
    const char* run = p;
    while (p < end) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            std::size_t i = static_cast<std::size_t>(p - s.data());
            bool ok = true;
            plist::nextUTF8(s, i, &ok);
            if (!ok) {
                failAt("a string is not valid UTF-8");
                return false;
            }
            p = s.data() + i;
            continue;
        }
        out.append(run, p);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        case '\t':
        case '\n': out += static_cast<char>(c); break;
        default:
            failAt("a string holds a control character that XML cannot represent");
            return false;
        }
        run = ++p;
    }
    out.append(run, end);
    return true;
}

bool XMLWriter::write(const Value& v, int depth) {
    if (depth > plist::kMaxDepth) {
        failAt("containers nest too deeply");
        return false;
    }
    indent(depth);
    switch (v.type()) {
    case ValueType::Null: failAt("null has no property list form"); return false;
    case ValueType::Boolean: out += v.boolValue() ? "<true/>\n" : "<false/>\n"; return true;
    case ValueType::Integer:
        out += "<integer>";
        plist::appendInteger(out, v.integerValue());
        out += "</integer>\n";
        return true;
    case ValueType::Real:
        out += "<real>";
        plist::appendReal(out, v.realValue());
        out += "</real>\n";
        return true;
    case ValueType::Date:
        out += "<date>";
        out += xmlDateString(v.dateValue());
        out += "</date>\n";
        return true;
    case ValueType::String:
        out += "<string>";
        if (!escaped(v.stringValue())) return false;
        out += "</string>\n";
        return true;
    case ValueType::Data: {
        const Bytes& b = v.dataValue();
        if (b.empty()) {
            out += "<data>\n";
            indent(depth);
            out += "</data>\n";
            return true;
        }
        out += "<data>\n";
        // Whole lines of 68 base64 characters (51 bytes).
        constexpr std::size_t kBytesPerLine = 51;
        for (std::size_t i = 0; i < b.size(); i += kBytesPerLine) {
            indent(depth);
            plist::appendBase64(out, b.data() + i, std::min(kBytesPerLine, b.size() - i));
            out += '\n';
        }
        indent(depth);
        out += "</data>\n";
        return true;
    }
    case ValueType::Array: {
        const Array& a = v.arrayValue();
        if (a.empty()) {
            out += "<array/>\n";
            return true;
        }
        out += "<array>\n";
        keys_.push_back(nullptr);
        indices_.push_back(0);
        for (std::size_t i = 0; i < a.size(); ++i) {
            indices_.back() = i;
            if (!write(a[i], depth + 1)) return false;
        }
        keys_.pop_back();
        indices_.pop_back();
        indent(depth);
        out += "</array>\n";
        return true;
    }
    case ValueType::Dictionary: {
        const Dictionary& d = v.dictionaryValue();
        if (d.empty()) {
            out += "<dict/>\n";
            return true;
        }
        out += "<dict>\n";
        keys_.push_back(nullptr);
        indices_.push_back(0);
        for (const auto& [k, e] : d) {
            keys_.back() = &k;
            indent(depth + 1);
            out += "<key>";
            if (!escaped(k)) return false;
            out += "</key>\n";
            if (!write(e, depth + 1)) return false;
        }
        keys_.pop_back();
        indices_.pop_back();
        indent(depth);
        out += "</dict>\n";
        return true;
    }
    }
    return false;
}

}  // namespace

Result<Value> readXMLPropertyList(std::string_view bytes) {
    XMLReader reader(bytes);
    return reader.run(bytes.size());
}

Result<std::string> writeXMLPropertyList(const Value& v) {
    XMLWriter w;
    w.out.reserve(4096);
    w.out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!w.write(v, 0)) return w.error;
    w.out += "</plist>\n";
    return std::move(w.out);
}

}  // namespace fnd
