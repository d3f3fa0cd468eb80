/*
 * Builds a tree of groups and files either from the object table of a project file or from the
 * headers of one directory, then answers queries over that tree. Project text is parsed into a
 * property list, its main group is found, and a reader descends from there, resolving each child's
 * path against its parent's folder. Both routes make their file entries with the same helper,
 * which scans a header's declarations as the entry is created. The queries therefore read no
 * files: they walk the finished tree and gather what the scans left in it.
 */
#include "ZorvObjCParser/ObjCProject.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <system_error>

#include "ZorvObjCParser/ObjCHeaderScanner.h"
#include "foundation/Error.h"
#include "foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
    // The size test must come first: with a tail longer than the string, the unsigned subtraction
    // would wrap round.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Trailing slashes are dropped first, so "a/b/" gives "b" rather than an empty name; "/" alone
// gives an empty one.
std::string lastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The file's bytes when it is a regular file of at most `limit` bytes.
std::optional<std::string> readLimited(const std::string& path, std::size_t limit) {
    std::error_code ec;
    // Directories and pipes are refused here, and the size is checked before the buffer is
    // allocated.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec || size > limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // Keeps only what was really read, in case the file shrank after its size was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Gives an entry whatever happens: a file that is not a header, is unreadable, or comes after the
// budget has run out simply has no declarations.
std::shared_ptr<ObjCFile> headerFile(const std::string& path, std::size_t& budget) {
    auto file = std::make_shared<ObjCFile>();
    file->path = path;
    file->fileName = lastComponent(path);
    if (!endsWith(file->fileName, ".h") || budget == 0) return file;
    // Spent before the read, so a header that is missing or too large counts too, as does each
    // further reference to the same one.
    --budget;
    if (auto text = readLimited(path, ObjCProject::MaximumHeaderSize)) {
        auto header = std::make_shared<ObjCHeaderFile>(ObjCHeaderFile{path, file->fileName});
        auto found = ObjCHeaderScanner::scan(*text, header);
        file->interfaces = std::move(found.interfaces);
        file->protocols = std::move(found.protocols);
    }
    return file;
}

// An empty path means the folder itself, which is how a group without a path passes its parent's
// folder on to its children. Otherwise "/w/App" and "../Lib/A.h" give "/w/Lib/A.h"; the ".." is
// resolved on the text alone, without looking at the disk.
std::string joined(const std::string& folder, const std::string& path) {
    if (path.empty()) return folder;
    if (path[0] == '/' || folder.empty()) return path;
    return (fs::path(folder) / path).lexically_normal().string();
}

// Reads the groups of a project file's object table.
class ProjectReader {
public:
    ProjectReader(const fnd::Value& objects, std::string sourceRoot) : objects_(objects), sourceRoot_(std::move(sourceRoot)) {}

    // Fills `into` with the children of group `id`; `folder` is that group's own resolved path,
    // worked out by the caller.
    void readGroup(const std::string& id, ObjCGroup& into, const std::string& folder, int depth) {
        const fnd::Value& group = objects_[id];
        // The insertion stands last so that an early return leaves no id behind in the open set. A
        // group one level too deep stays in the tree with its title but without children.
        if (!group.isDictionary() || depth > ObjCProject::MaximumGroupDepth || !open_.insert(id).second) return;
        for (const fnd::Value& childID : group["children"].arrayValue()) {
            if (!childID.isString()) continue;
            const fnd::Value& child = objects_[childID.stringValue()];
            if (!child.isDictionary()) continue;
            const std::string& isa = child["isa"].stringValue();
            std::string path = resolvedPath(child, folder);
            // An object of another kind still counts as a group when it lists children and has no
            // file type.
            bool isGroup = isa == "PBXGroup" || isa == "PBXVariantGroup" || isa == "XCVersionGroup" ||
                           (child.contains("children") && !child.contains("lastKnownFileType"));
            if (isGroup) {
                // Tested before the subgroup is made, so that a cycle adds no empty copy of the
                // group.
                if (open_.count(childID.stringValue())) continue;  // a group inside itself
                auto sub = std::make_shared<ObjCGroup>();
                std::string title = child["name"].stringValue();
                if (title.empty()) title = lastComponent(child["path"].stringValue());
                sub->setTitle(title);
                readGroup(childID.stringValue(), *sub, path, depth + 1);
                into.addChild(sub);
                continue;
            }
            std::string name = child["path"].stringValue();
            if (name.empty()) name = child["name"].stringValue();
            if (name.empty()) continue;
            const std::string& kind = child["lastKnownFileType"].isString() ? child["lastKnownFileType"].stringValue()
                                                                             : child["explicitFileType"].stringValue();
            auto file = headerFile(path, headerBudget_);
            // The name shown comes from the reference itself, replacing the one taken from the
            // resolved path.
            file->fileName = lastComponent(name);
            file->isFramework = isa == "PBXFrameworkReference" || kind == "wrapper.framework" || endsWith(name, ".framework");
            into.addChild(file);
        }
        // Only groups on the current path stay open, so one listed under two different parents is
        // read under both.
        open_.erase(id);
    }

private:
    // Where a reference's path points: from its group (the default), the
    // project's folder, or the file system's root.
    std::string resolvedPath(const fnd::Value& ref, const std::string& folder) const {
        const std::string& path = ref["path"].stringValue();
        std::string tree = ref["sourceTree"].stringValue();
        // The older number is consulted only when no source tree is written; with neither, the
        // path starts from the group.
        if (tree.empty() && ref["refType"].isNumber()) {
            // Project Builder: 0 absolute, 2 from the project, 4 from the group.
            switch (ref["refType"].intValue()) {
            case 0: tree = "<absolute>"; break;
            case 2: tree = "SOURCE_ROOT"; break;
            default: tree = "<group>"; break;
            }
        }
        if (tree == "<absolute>") return path;
        if (tree == "SOURCE_ROOT") return joined(sourceRoot_, path);
        if (tree == "<group>" || tree.empty()) return joined(folder, path);
        // SDK and developer folders: from the root of the file system.
        return joined("/", path);
    }

    // Borrowed, so the property list must outlive the reader.
    const fnd::Value& objects_;
    std::string sourceRoot_;
    std::set<std::string> open_;
    // Shared by all groups of the project, not renewed for each.
    std::size_t headerBudget_ = ObjCProject::MaximumHeaderCount;
};

template <class T, class F>
void collect(const ObjCGroup& group, std::vector<T>& out, F&& take, int depth = 0) {
    if (depth > ObjCProject::MaximumGroupDepth) return;
    for (const auto& child : group.children()) {
        // `take` is passed on as an lvalue, so one callable serves the whole walk.
        if (auto* sub = std::get_if<std::shared_ptr<ObjCGroup>>(&child)) collect(**sub, out, take, depth + 1);
        else take(*std::get<std::shared_ptr<ObjCFile>>(child), out);
    }
}

}  // namespace

std::vector<std::shared_ptr<ObjCInterface>> ObjCGroup::allClassInterfaces() const {
    std::vector<std::shared_ptr<ObjCInterface>> out;
    collect(*this, out, [](const ObjCFile& f, auto& o) {
        for (const auto& i : f.interfaces)
            if (!i->isCategory()) o.push_back(i);
    });
    return out;
}

std::vector<std::shared_ptr<ObjCInterface>> ObjCGroup::allCategoryInterfaces() const {
    std::vector<std::shared_ptr<ObjCInterface>> out;
    // Class extensions are gathered here as well, since isCategory() is true for them although
    // their category name is empty.
    collect(*this, out, [](const ObjCFile& f, auto& o) {
        for (const auto& i : f.interfaces)
            if (i->isCategory()) o.push_back(i);
    });
    return out;
}

std::vector<std::shared_ptr<ObjCProtocol>> ObjCGroup::allProtocols() const {
    std::vector<std::shared_ptr<ObjCProtocol>> out;
    collect(*this, out, [](const ObjCFile& f, auto& o) { o.insert(o.end(), f.protocols.begin(), f.protocols.end()); });
    return out;
}

std::vector<std::shared_ptr<ObjCFile>> ObjCGroup::allFrameworks() const {
    std::vector<std::shared_ptr<ObjCFile>> out;
    int depth = 0;
    // Walks by itself because the result needs the shared pointers, while collect() hands over
    // only a reference to the file.
    std::function<void(const ObjCGroup&)> walk = [&](const ObjCGroup& g) {
        if (++depth <= ObjCProject::MaximumGroupDepth)
            for (const auto& child : g.children()) {
                if (auto* sub = std::get_if<std::shared_ptr<ObjCGroup>>(&child)) walk(**sub);
                else if (auto& f = std::get<std::shared_ptr<ObjCFile>>(child); f->isFramework) out.push_back(f);
            }
        --depth;
    };
    walk(*this);
    return out;
}

// Gathers the full list on each call; for many lookups, fetch allClassInterfaces() once.
std::shared_ptr<ObjCInterface> ObjCGroup::interfaceForClassNamed(const std::string& name) const {
    for (const auto& i : allClassInterfaces())
        if (i->className == name) return i;
    return nullptr;
}

// When several headers declare the name, the first in tree order wins.
std::shared_ptr<ObjCProtocol> ObjCGroup::protocolNamed(const std::string& name) const {
    for (const auto& p : allProtocols())
        if (p->name == name) return p;
    return nullptr;
}

fnd::Result<std::shared_ptr<ObjCProject>> ObjCProject::projectFromText(std::string_view text, const std::string& sourceRoot) {
    auto plist = fnd::readOpenStepPropertyList(text);
    if (!plist) return plist.error();
    const fnd::Value& root = *plist;
    const fnd::Value& objects = root["objects"];
    const fnd::Value& project = objects[root["rootObject"].stringValue()];
    if (!objects.isDictionary() || !project.isDictionary() || !project["mainGroup"].isString())
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "The file is not a project file.");
    auto result = std::make_shared<ObjCProject>();
    const std::string& mainID = project["mainGroup"].stringValue();
    // The main group has no parent to resolve it, so its path is joined to the source root here.
    std::string folder = joined(sourceRoot, objects[mainID]["path"].stringValue());
    result->top_->setTitle(objects[mainID]["name"].stringValue());
    ProjectReader(objects, sourceRoot).readGroup(mainID, *result->top_, folder, 0);
    return result;
}

fnd::Result<std::shared_ptr<ObjCProject>> ObjCProject::initWithProject(const std::string& path) {
    std::string package = path;
    while (package.size() > 1 && package.back() == '/') package.pop_back();
    std::string file = package;
    std::error_code ec;
    // Both forms end alike: "/w/App.xcodeproj/" and "/w/App.xcodeproj/project.pbxproj" each give
    // the package "/w/App.xcodeproj", hence the source root "/w". The slashes had to go first, or
    // the parent of the package would be the package itself.
    if (fs::is_directory(package, ec)) file = (fs::path(package) / "project.pbxproj").string();
    else package = fs::path(package).parent_path().string();
    auto text = readLimited(file, MaximumProjectFileSize);
    if (!text)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                          "The project file \u201c" + file + "\u201d could not be read.");
    // Relative paths start from the folder that holds the project package.
    return projectFromText(*text, fs::path(package).parent_path().string());
}

std::shared_ptr<ObjCProject> ObjCProject::initWithDirectory(const std::string& path) {
    auto result = std::make_shared<ObjCProject>();
    result->top_->setTitle(lastComponent(fs::path(path).parent_path().string()));
    std::vector<std::string> headers;
    std::error_code ec;
    // The error-code forms do not throw; a failure part way ends the loop and keeps the headers
    // found so far.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (endsWith(it->path().filename().string(), ".h")) {
            headers.push_back(it->path().string());
            if (headers.size() >= MaximumHeaderCount) break;
        }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(headers.begin(), headers.end());
    // Equal to the cap on the list above, so the budget cannot run out before the last header.
    std::size_t budget = MaximumHeaderCount;
    for (const auto& h : headers) result->top_->addChild(headerFile(h, budget));
    return result;
}
