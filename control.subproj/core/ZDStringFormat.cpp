/*
 * Fills a translated format in one left-to-right pass, taking the next argument at each recognised
 * placeholder, and looks up localized texts.
 */
#include "control.subproj/core/ZDStringFormat.h"

#include "foundation/Strings.h"

std::string ZDFormat(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        while (j < format.size() && (format[j] == 'l' || format[j] == 'z')) ++j;
        if (j < format.size() && std::string_view("@dugsf").find(format[j]) != std::string_view::npos) {
            if (next < arguments.size()) out += arguments[next];
            ++next;
            i = j;
            continue;
        }
        // An unknown placeholder keeps its percent sign and the scan goes on right after it: "%5d"
        // comes out as "%5d" and takes no argument.
        out += c;
    }
    return out;
}

std::string ZDLocalized(std::string_view english) { return fnd::localizedString(english, {}, nullptr, english); }
