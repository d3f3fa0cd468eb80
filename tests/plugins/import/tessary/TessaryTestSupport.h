#pragma once
// Small hand-made Tessary outline documents for the tests.

#include <string>
#include <vector>

namespace tessary_test {

// Rich text as the outliner writes it.
inline std::string txt(const std::string& s) { return "<text><p><run><lit>" + s + "</lit></run></p></text>"; }

inline std::string column(const std::string& attrs, const std::string& title, const std::string& inner = {}) {
    return "<column " + attrs + "><title>" + txt(title) + "</title>" + inner + "</column>";
}

inline std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<outline>" + body + "</outline>";
}

// A nested item: values (already written), optional note, children.
inline std::string item(const std::string& values, const std::vector<std::string>& children = {},
                        const std::string& note = {}) {
    std::string s = "<item><values>" + values + "</values>";
    if (!note.empty()) s += "<note>" + txt(note) + "</note>";
    if (!children.empty()) {
        s += "<children>";
        for (const auto& c : children) s += c;
        s += "</children>";
    }
    return s + "</item>";
}

// Two columns: a number column ("Cost", summary as given, format as given) and the topic ("Topic").
inline std::string costAndTopicColumns(const std::string& summary, const std::string& format = "0") {
    return "<columns outline-column=\"t\">" +
           column("id=\"c\" type=\"number\" summary=\"" + summary + "\"", "Cost",
                  format.empty() ? "" : "<formatter>" + format + "</formatter>") +
           column("id=\"t\" type=\"text\"", "Topic") + "</columns>";
}

inline std::string costTopic(const std::string& cost, const std::string& topic,
                             const std::vector<std::string>& children = {}) {
    return item((cost.empty() ? std::string("<number/>") : "<number>" + cost + "</number>") + txt(topic), children);
}

}  // namespace tessary_test
