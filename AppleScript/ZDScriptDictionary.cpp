#include "AppleScript/ZDScriptDictionary.h"

#include <cctype>
#include <map>

#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"

namespace {

std::string text(const fnd::Value& d, const char* key) {
    const fnd::Value& v = d[key];
    return v.isString() ? v.stringValue() : std::string();
}

bool flag(const fnd::Value& d, const char* key) {
    const fnd::Value& v = d[key];
    if (v.isString()) return v.stringValue() == "1" || v.stringValue() == "YES";
    return v.isNumber() && v.realValue() != 0;
}

long number(const fnd::Value& d, const char* key) {
    const fnd::Value& v = d[key];
    if (v.isString()) return std::strtol(v.stringValue().c_str(), nullptr, 10);
    return v.isNumber() ? static_cast<long>(v.realValue()) : 0;
}

}  // namespace

std::optional<ZDScriptDictionary> ZDScriptDictionary::readFromFile(const std::string& path, std::string* error) {
    auto plist = fnd::readPropertyListFile(path);
    if (!plist) {
        if (error) *error = plist.error().localizedDescription;
        return std::nullopt;
    }
    const fnd::Value& root = *plist;
    ZDScriptDictionary d;
    for (const auto& e : root["enumerations"].arrayValue()) {
        ZDScriptDictionaryEnumeration en{text(e, "name"), text(e, "code"), {}};
        for (const auto& v : e["enumerators"].arrayValue())
            en.enumerators.push_back({text(v, "term"), text(v, "code"), number(v, "value")});
        d.enumerations_.push_back(std::move(en));
    }
    for (const auto& c : root["classes"].arrayValue()) {
        ZDScriptDictionaryClass cls{text(c, "name"), text(c, "code"), text(c, "inherits"), text(c, "description"), {}, {}};
        for (const auto& p : c["properties"].arrayValue()) {
            ZDScriptDictionaryProperty prop;
            prop.term = text(p, "term");
            prop.code = text(p, "code");
            prop.key = text(p, "key");
            prop.type = text(p, "type");
            prop.model = text(p, "model");
            prop.description = text(p, "description");
            prop.hidden = text(p, "hidden");
            prop.optional = flag(p, "optional");
            prop.writable = text(p, "access") == "rw";
            cls.properties.push_back(std::move(prop));
        }
        for (const auto& m : c["commands"].arrayValue()) {
            ZDScriptDictionaryCommand cmd{text(m, "term"), text(m, "code"), text(m, "key"), text(m, "result"),
                                          text(m, "description"), {}};
            for (const auto& a : m["arguments"].arrayValue())
                cmd.arguments.push_back({text(a, "term"), text(a, "key"), text(a, "type"), flag(a, "optional")});
            cls.commands.push_back(std::move(cmd));
        }
        d.classes_.push_back(std::move(cls));
    }
    d.index();
    return d;
}

void ZDScriptDictionary::index() {
    byName_.clear();
    for (const auto& c : classes_)
        for (const ZDScriptDictionaryClass* k = &c; k; k = k->inherits.empty() ? nullptr : classNamed(k->inherits))
            for (const auto& p : k->properties) byName_.emplace(std::make_pair(c.name, scriptName(p.term)), &p);
}

const ZDScriptDictionaryProperty* ZDScriptDictionary::propertyNamed(const std::string& className,
                                                                    const std::string& name) const {
    auto it = byName_.find({className, name});
    return it != byName_.end() ? it->second : nullptr;
}

const ZDScriptDictionary& ZDScriptDictionary::shared() {
    static const ZDScriptDictionary dictionary = [] {
        const std::string path = fnd::Bundle::mainBundle()->pathForResource("ScriptingDictionary", "plist", "Scripting");
        std::string error;
        auto d = path.empty() ? std::nullopt : readFromFile(path, &error);
        if (!d) {
            fnd::logLine("The scripting dictionary cannot be read: " + (path.empty() ? std::string("not found") : error));
            return ZDScriptDictionary();
        }
        return *d;
    }();
    return dictionary;
}

const ZDScriptDictionaryClass* ZDScriptDictionary::classNamed(const std::string& name) const {
    for (const auto& c : classes_)
        if (c.name == name) return &c;
    return nullptr;
}

std::string ZDScriptDictionary::scriptName(const std::string& term) {
    std::string out;
    bool upper = false;
    for (char c : term) {
        if (c == ' ' || c == '-') {
            upper = !out.empty();
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return out;
}

zjs::TypeInfo ZDScriptDictionary::typeNamed(const std::string& type, bool optional) const {
    using zjs::TypeInfo;
    TypeInfo t;
    if (type.rfind("list of ", 0) == 0) t = TypeInfo::list(typeNamed(type.substr(8)));
    else if (type == "any" || type.empty()) t = TypeInfo::any();
    else if (type == "none") t = TypeInfo::none();
    else if (type == "boolean") t = TypeInfo::boolean();
    else if (type == "real") t = TypeInfo::number();
    else if (type == "integer") t = TypeInfo::integer();
    else if (type == "text") t = TypeInfo::string();
    else if (type == "point") t = TypeInfo::point();
    else if (type == "color") t = TypeInfo::color();
    else if (type == "record") t = TypeInfo::record();
    else {
        t = TypeInfo::object(type);
        for (const auto& e : enumerations_)
            if (e.name == type) t = TypeInfo::enumeration(e.enumerators);
    }
    if (optional) t.optional = true;
    return t;
}

std::string ZDScriptDictionary::documentationKey(const std::string& className) {
    static const std::map<std::string, std::string> keys = {{"Selection", "ZDActionSelection"},
                                                            {"Window", "NSWindow"},
                                                            {"Document", "ZDDravelDocument"},
                                                            {"Portfolio", "ZDPortfolio"}};
    auto it = keys.find(className);
    return it == keys.end() ? className : it->second;
}

std::string ZDScriptDictionary::interfaceStrings() const {
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            if (c == '\n') out += "\\n";
            else out += c;
        }
        return out + "\"";
    };
    std::string out =
        "/* The JavaScript module's documentation, made from the scripting dictionary\n"
        "   (resources/Scripting/ScriptingDictionary.plist); do not edit by hand.\n"
        "   Regenerate with ZD_WRITE_SCRIPTING_DOCS=1 ./test -R ScriptingDocs */\n";
    for (const auto& c : classes_) {
        const std::string key = documentationKey(c.name);
        out += "\n" + quoted(key) + " = " + quoted(c.description) + ";\n";
        for (const auto& p : c.properties)
            out += quoted(key + "." + scriptName(p.term)) + " = " + quoted(p.description) + ";\n";
        for (const auto& m : c.commands)
            out += quoted(key + "." + scriptName(m.term)) + " = " + quoted(m.description) + ";\n";
    }
    return out;
}

std::string ZDScriptDictionary::markdown() const {
    std::string md =
        "# Scripting reference\n\n"
        "Made from the scripting dictionary (resources/Scripting/ScriptingDictionary.plist); do not edit by hand.\n"
        "Regenerate with `ZD_WRITE_SCRIPTING_DOCS=1 ./test -R ScriptingDocs`.\n\n"
        "Scripts name classes, properties and commands by their terms in lower camel case. Points and sizes are "
        "`[x, y]` or `{x, y}`; colours `[r, g, b]` or `[r, g, b, a]` (0 to 1, or 0 to 65535) or a colour name; "
        "enumerations their terms (their codes are accepted). A failing command throws an `Error` with a `number`, a "
        "`message` and its `className`, `member` and `argument`; it changes nothing.\n";
    for (const auto& c : classes_) {
        md += "\n## " + c.name + " (`" + c.code + "`)\n\n" + c.description + "\n";
        if (!c.inherits.empty()) md += "\nInherits the members of " + c.inherits + ".\n";
        if (!c.properties.empty()) {
            md += "\n| property | code | key | type | access | description |\n|---|---|---|---|---|---|\n";
            for (const auto& p : c.properties)
                md += "| `" + scriptName(p.term) + "` | `" + p.code + "` | `" + p.key + "` | " + p.type +
                      (p.optional ? " or null" : "") + " | " + (p.writable ? "read, write" : "read") + " | " +
                      p.description + " |\n";
        }
        if (!c.commands.empty()) {
            md += "\n| command | code | key | arguments | result | description |\n|---|---|---|---|---|---|\n";
            for (const auto& m : c.commands) {
                std::string args;
                for (const auto& a : m.arguments)
                    args += (args.empty() ? "" : ", ") + scriptName(a.term) + " (" + a.type + (a.optional ? ", optional" : "") + ")";
                md += "| `" + scriptName(m.term) + "()` | `" + m.code + "` | `" + m.key + "` | " +
                      (args.empty() ? "-" : args) + " | " + (m.result.empty() ? "none" : m.result) + " | " +
                      m.description + " |\n";
            }
        }
    }
    if (!enumerations_.empty()) {
        md += "\n## Enumerations\n\n| enumeration | code | terms (codes) |\n|---|---|---|\n";
        for (const auto& e : enumerations_) {
            std::string terms;
            for (const auto& v : e.enumerators) terms += (terms.empty() ? "" : ", ") + v.term + " (`" + v.code + "`)";
            md += "| " + e.name + " | `" + e.code + "` | " + terms + " |\n";
        }
    }
    return md;
}
