#pragma once
// Paths of files being saved.

#include <string>

namespace fnd {

// The file a save to path writes: where path leads when its last component
// is a symbolic link (followed through a chain of links, relative ones from
// the link's folder), so that saving through a link replaces the file it
// names and keeps the link. path itself when it is no link, or when the
// chain is too long (a loop).
std::string pathThroughSymbolicLinks(const std::string& path);

// The path of a local file URL ("file:///a/My%20File.dravel",
// "file://localhost/..."), percent escapes decoded; empty for a URL of
// another host, a relative path, a bad escape or an escaped NUL.
std::string pathOfFileURL(const std::string& url);

}  // namespace fnd
