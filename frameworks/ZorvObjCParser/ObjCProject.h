#pragma once
// ObjCProject: the Objective-C side of a project, made either from a project
// file (an Xcode or Project Builder project, read with the old-style property
// list reader: its groups, files and frameworks) or from a directory of
// headers. Every header named by the project (".h" files) is scanned by
// ObjCHeaderScanner for its class interfaces, category interfaces and
// protocols.
//
// Limits keep hostile input in check: a project file of more than 64 MB or a
// header of more than 16 MB is not read, groups nest at most 64 deep, a group
// that contains itself is read once, and at most 20,000 headers are scanned.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Result.h"

struct ObjCHeaderFile {
    std::string path;      // as found (may not exist)
    std::string fileName;  // the last path component
};

struct ObjCMethodDeclaration {
    std::string text;  // the whole declaration, whitespace collapsed, no ';'
    std::string name;  // the selector ("setValue:forKey:"); empty when none could be read
};

struct ObjCVariable {
    std::string name;
};

struct ObjCVariableDeclaration {
    std::string text;  // the whole declaration, whitespace collapsed, no ';'
    std::vector<ObjCVariable> variables;
};

struct ObjCInterface {
    std::string className;
    std::string superclassName;  // empty for a root class or a category
    std::string categoryName;    // empty for a class interface
    std::shared_ptr<ObjCHeaderFile> headerFile;
    std::vector<std::string> conformsToProtocols;  // in the order written
    std::vector<ObjCMethodDeclaration> methods;
    std::vector<ObjCVariableDeclaration> instanceVariables;
    bool isCategory() const { return !categoryName.empty() || isExtension; }
    bool isExtension = false;  // "@interface Name ()"
};

struct ObjCProtocol {
    std::string name;
    std::shared_ptr<ObjCHeaderFile> headerFile;
    std::vector<std::string> conformsToProtocols;
    std::vector<ObjCMethodDeclaration> methods;
};

// A file of a group: a header (with what it declares), another source file
// or a framework.
struct ObjCFile {
    std::string path;
    std::string fileName;
    bool isFramework = false;
    std::vector<std::shared_ptr<ObjCInterface>> interfaces;  // classes and categories, in header order
    std::vector<std::shared_ptr<ObjCProtocol>> protocols;
};

class ObjCGroup {
public:
    using Child = std::variant<std::shared_ptr<ObjCGroup>, std::shared_ptr<ObjCFile>>;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::vector<Child>& children() const { return children_; }
    void addChild(Child child) { children_.push_back(std::move(child)); }

    // Over this group and every group below it, depth first in child order.
    std::vector<std::shared_ptr<ObjCInterface>> allClassInterfaces() const;
    std::vector<std::shared_ptr<ObjCInterface>> allCategoryInterfaces() const;
    std::vector<std::shared_ptr<ObjCProtocol>> allProtocols() const;
    std::vector<std::shared_ptr<ObjCFile>> allFrameworks() const;
    // The first class interface (not a category) of the name; null when none.
    std::shared_ptr<ObjCInterface> interfaceForClassNamed(const std::string& name) const;
    std::shared_ptr<ObjCProtocol> protocolNamed(const std::string& name) const;

private:
    std::string title_;
    std::vector<Child> children_;
};

class ObjCProject {
public:
    // A project file: the project package (".xcodeproj", ".pbproj") or the
    // "project.pbxproj" inside one. Fails when the file cannot be read or is
    // not a project.
    static fnd::Result<std::shared_ptr<ObjCProject>> initWithProject(const std::string& path);
    // Every ".h" file of the directory (not its subdirectories, sorted by
    // name), in one top-level group titled by the directory. A missing
    // directory gives an empty project.
    static std::shared_ptr<ObjCProject> initWithDirectory(const std::string& path);
    // The project of a project file's text (the tests and the fuzzer);
    // sourceRoot is the folder the project's relative paths start from.
    static fnd::Result<std::shared_ptr<ObjCProject>> projectFromText(std::string_view text, const std::string& sourceRoot);

    const std::shared_ptr<ObjCGroup>& topLevelGroup() const { return top_; }

    static constexpr std::size_t MaximumProjectFileSize = 64u << 20;
    static constexpr std::size_t MaximumHeaderSize = 16u << 20;
    static constexpr int MaximumGroupDepth = 64;
    static constexpr std::size_t MaximumHeaderCount = 20000;

private:
    std::shared_ptr<ObjCGroup> top_ = std::make_shared<ObjCGroup>();
};
