// Running other programs from tests: the readers that check what we write
// (identify, pdfinfo, xmllint, rsvg-convert, ...) and whether one is installed.
#pragma once

#include <cstdio>
#include <string>

namespace zdtest {

// The command's standard output (run by the shell); empty when it cannot start.
inline std::string runCommand(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Whether a program of that name is on the PATH.
inline bool haveProgram(const char* program) {
    return !runCommand(std::string("command -v ") + program + " 2>/dev/null").empty();
}

}  // namespace zdtest
