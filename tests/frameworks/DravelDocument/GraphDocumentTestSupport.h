#pragma once
// What the native document's tests share: a file's bytes, and a document
// that adds an entry of its own around the graphics, as the application's does.

#include <fstream>
#include <sstream>
#include <string>

#include "DravelDocument/GraphDocument.h"
#include "foundation/Value.h"

namespace graphdocumenttest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DocumentWithEntry : public GraphDocument {
public:
    fnd::Value documentPropertyListRepresentation() const override {
        fnd::Value plist = GraphDocument::documentPropertyListRepresentation();
        plist.set("OwnEntry", fnd::array({1, 2, 3}));
        return plist;
    }
};

}  // namespace graphdocumenttest
