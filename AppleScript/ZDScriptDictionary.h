#pragma once
// ZDScriptDictionary: the scripting dictionary (resources/Scripting/
// ScriptingDictionary.plist): each script class with its properties and
// commands, each with a term, a four-character code, the program's key and
// a type; the enumerations with their terms and codes. Scripts name members
// by their terms in lower camel case.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ZorvJS/ZJSTypes.h"

struct ZDScriptDictionaryProperty {
    std::string term, code, key, type, model, description;
    std::string hidden;  // when the property is left out of a written record ("shadowOff")
    bool optional = false;
    bool writable = false;
};

struct ZDScriptDictionaryArgument {
    std::string term, key, type;
    bool optional = false;
};

struct ZDScriptDictionaryCommand {
    std::string term, code, key, result, description;
    std::vector<ZDScriptDictionaryArgument> arguments;
};

struct ZDScriptDictionaryClass {
    std::string name, code, inherits, description;
    std::vector<ZDScriptDictionaryProperty> properties;
    std::vector<ZDScriptDictionaryCommand> commands;
};

struct ZDScriptDictionaryEnumeration {
    std::string name, code;
    std::vector<zjs::Enumerator> enumerators;
};

class ZDScriptDictionary {
public:
    ZDScriptDictionary() = default;
    // Copies index their own classes.
    ZDScriptDictionary(const ZDScriptDictionary& other)
        : classes_(other.classes_), enumerations_(other.enumerations_) {
        index();
    }
    ZDScriptDictionary& operator=(const ZDScriptDictionary& other) {
        classes_ = other.classes_;
        enumerations_ = other.enumerations_;
        index();
        return *this;
    }

    // The application's dictionary, read once from the main bundle.
    static const ZDScriptDictionary& shared();
    static std::optional<ZDScriptDictionary> readFromFile(const std::string& path, std::string* error = nullptr);

    const std::vector<ZDScriptDictionaryClass>& classes() const { return classes_; }
    const std::vector<ZDScriptDictionaryEnumeration>& enumerations() const { return enumerations_; }
    const ZDScriptDictionaryClass* classNamed(const std::string& name) const;
    // The property scripts name `name` in the class or its superclasses, or none.
    const ZDScriptDictionaryProperty* propertyNamed(const std::string& className, const std::string& name) const;

    // "stroke color" -> "strokeColor".
    static std::string scriptName(const std::string& term);
    // The type a dictionary type names ("point", "list of Graphic", an
    // enumeration's name, a class name).
    zjs::TypeInfo typeNamed(const std::string& type, bool optional = false) const;

    // The reference page (docs/scripting.md) made from the dictionary.
    std::string markdown() const;

    // The JavaScript module's documentation: each class under its
    // documentation key (the model's class name where scripts name it
    // otherwise: "NSWindow" for Window, "ZDDravelDocument" for Document),
    // each member under that key, ".", and its script name
    // ("GraphicView.visibleRect"); the texts are the descriptions, in the
    // strings table "ZorvDravel-Interfaces" made from the dictionary.
    static constexpr const char* InterfaceStringsTable = "ZorvDravel-Interfaces";
    static std::string documentationKey(const std::string& className);
    std::string interfaceStrings() const;

private:
    void index();
    std::vector<ZDScriptDictionaryClass> classes_;
    std::map<std::pair<std::string, std::string>, const ZDScriptDictionaryProperty*> byName_;
    std::vector<ZDScriptDictionaryEnumeration> enumerations_;
};
