#pragma once
// ObjCHeaderScanner: the declarations of an Objective-C header: "@interface"
// (superclass, category, protocols, instance variables, methods) and
// "@protocol" (protocols, methods) up to "@end". Comments, string and
// character literals and preprocessor lines are skipped; forward
// declarations ("@class", "@protocol Name;") declare nothing; properties and
// C declarations between the blocks are passed over.

#include <memory>
#include <string_view>
#include <vector>

#include "ZorvObjCParser/ObjCProject.h"

namespace ObjCHeaderScanner {

struct Declarations {
    std::vector<std::shared_ptr<ObjCInterface>> interfaces;
    std::vector<std::shared_ptr<ObjCProtocol>> protocols;
};

// The header text read into declarations, each pointing at `header` (may be null).
Declarations scan(std::string_view text, const std::shared_ptr<ObjCHeaderFile>& header);

// The selector of one method declaration ("- (id)initWithName:(NSString *)n;"
// gives "initWithName:"); empty when the text has none.
std::string methodName(std::string_view declaration);

// The variable names of one instance-variable declaration ("int a, *b, c[3]").
std::vector<ObjCVariable> variableNames(std::string_view declaration);

}  // namespace ObjCHeaderScanner
