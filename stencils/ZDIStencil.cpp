/*
 * Builds the dictionary that describes a stencil tab and reads the stencil paths back out of it.
 * The identifier comes from the first path's file name, encoded and then made unique against a
 * list the caller supplies, since nothing here keeps state. Writer and reader share the
 * zdistencilurls key, so the two must change together.
 */
#include "stencils/ZDIStencil.h"

#include <algorithm>
#include <filesystem>

namespace ZDIStencil {

std::string encodedName(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so a two-byte UTF-8 letter gives two escapes; unsigned keeps c >> 4 within 0
    // to 15 for bytes above 127.
    for (unsigned char c : name) {
        if (c == ' ' || c == '\t') {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string identifierForStencils(const std::vector<std::string>& paths, const std::vector<std::string>& inUse) {
    std::string base = StencilInspectorIdentifier;
    if (!paths.empty()) {
        base.push_back('.');
        // Only the first path counts, without folder or extension, so /a/Box.x and /b/Box.y share
        // a base.
        base.append(encodedName(std::filesystem::path(paths.front()).stem().string()));
    }
    std::string id = base;
    for (int n = 2; std::find(inUse.begin(), inUse.end(), id) != inUse.end(); ++n) {
        // Restarts from the base so suffixes don't pile up as ".2.3".
        id = base;
        id.push_back('.');
        id.append(std::to_string(n));
    }
    return id;
}

fnd::Value configurationForStencils(const std::vector<std::string>& paths, const std::vector<std::string>& inUse,
                                    const std::string& filterString) {
    fnd::Dictionary d;
    d["identifier"] = fnd::Value(identifierForStencils(paths, inUse));
    d["class"] = fnd::Value("ZDIStencil");
    d["tabImage"] = fnd::Value("TabStencils");
    d["bundle"] = fnd::Value("mainBundle");
    d["visible"] = fnd::Value("YES");
    d["filterString"] = fnd::Value(filterString);
    fnd::Array urls;
    for (const auto& p : paths) urls.push_back(fnd::Value(p));
    d["zdistencilurls"] = fnd::Value(urls);
    return fnd::Value(d);
}

std::vector<std::string> stencilsOfConfiguration(const fnd::Value& configuration) {
    std::vector<std::string> out;
    // Order and duplicates are kept; empty strings are dropped.
    for (const fnd::Value& v : configuration["zdistencilurls"].arrayValue())
        if (v.isString() && !v.stringValue().empty()) out.push_back(v.stringValue());
    return out;
}

}  // namespace ZDIStencil
