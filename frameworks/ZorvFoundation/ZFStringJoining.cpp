/*
 * Builds the list by putting the separator before each string except the first.
 */
#include "ZorvFoundation/ZFStringJoining.h"

std::string componentsJoinedByComma(const std::vector<std::string>& components) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i) out += ", ";
        out += components[i];
    }
    return out;
}
