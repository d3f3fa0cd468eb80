/*
 * Turns HTML-like label markup into an attributed string in one pass from left to right.
 * attributedStringFromHTMLLabel cuts the input at the angle brackets and sends text runs to
 * Builder::text and parsed tags to Builder::push and pop. Builder keeps a stack of text
 * attributes, whose top applies to the text being added. Entities are resolved only after the cut,
 * so an escaped less-than sign shows as a character and opens no tag. Builder::finish comes last
 * and gives the string away.
 */
#include "DotHTMLLabel.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZDColorTable.h"
#include "foundation/PropertyListSupport.h"

namespace dotimport {
namespace {

constexpr int MaximumNesting = 1000;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because tolower is undefined for negative values, which non-ASCII bytes
    // have where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendUTF8(std::string& out, unsigned long cp) {
    // A NUL character reference shows as the replacement character, as in HTML.
    if (cp == 0 || cp > 0x10FFFF) cp = 0xFFFD;
    fnd::plist::appendUTF8(out, static_cast<char32_t>(cp));
}

// Text with entities resolved; white space runs become one space, as HTML shows them.
std::string decodeText(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            std::size_t semi = raw.find(';', i);
            // At most ten characters from "&" to ";", enough for the largest code point in
            // hexadecimal, "&#x10FFFF;", which needs nine. With no semicolon that near, the "&" is
            // plain text.
            if (semi != std::string_view::npos && semi - i <= 10) {
                std::string name = lower(raw.substr(i + 1, semi - i - 1));
                bool known = true;
                if (name == "amp") out += '&';
                else if (name == "lt") out += '<';
                else if (name == "gt") out += '>';
                else if (name == "quot") out += '"';
                else if (name == "apos") out += '\'';
                else if (name == "nbsp") appendUTF8(out, 0xA0);
                else if (!name.empty() && name[0] == '#') {
                    bool hex = name.size() > 1 && name[1] == 'x';
                    std::string digits = name.substr(hex ? 2 : 1);
                    char* end = nullptr;
                    unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                    // strtoul must have used up all the digits; otherwise the reference is unknown
                    // and stays in the text.
                    if (digits.empty() || *end) known = false;
                    else appendUTF8(out, cp);
                } else known = false;
                if (known) {
                    i = semi;
                    continue;
                }
            }
            out += '&';
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A no-break space takes no part in this: its UTF-8 bytes differ from ' ', so several
            // in a row all stay.
            if (out.empty() || out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

struct Tag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    bool selfClosing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case
    // The first of duplicate attributes wins, and a missing one gives the same empty string as an
    // empty value.
    std::string attribute(const char* key) const {
        for (const auto& [k, v] : attributes)
            if (k == key) return v;
        return {};
    }
};

Tag parseTag(std::string_view body) {
    Tag tag;
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    };
    skipSpace();
    if (i < body.size() && body[i] == '/') tag.closing = true, ++i;
    std::size_t start = i;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/') ++i;
    tag.name = lower(body.substr(start, i - start));
    while (i < body.size()) {
        skipSpace();
        if (i >= body.size()) break;
        if (body[i] == '/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        start = i;
        while (i < body.size() && body[i] != '=' && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/') ++i;
        std::string key = lower(body.substr(start, i - start));
        skipSpace();
        std::string value;
        if (i < body.size() && body[i] == '=') {
            ++i;
            skipSpace();
            // A quoted value may hold spaces and slashes and has its entities resolved; an
            // unquoted one ends at either and is taken as written. Without an end quote the value
            // runs to the end of the tag.
            if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
                char q = body[i++];
                start = i;
                while (i < body.size() && body[i] != q) ++i;
                value = decodeText(body.substr(start, i - start));
                if (i < body.size()) ++i;
            } else {
                start = i;
                while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '/') ++i;
                value = std::string(body.substr(start, i - start));
            }
        }
        if (!key.empty()) tag.attributes.emplace_back(std::move(key), std::move(value));
        else if (i < body.size() && start == i) ++i;  // a stray character
    }
    return tag;
}

// Keeps two invariants: stack_ holds one entry more than names_, with the base attributes at the
// bottom, and plain_ holds the same text as out_. Text is changed only through add and removeLast,
// which update both.
class Builder {
public:
    explicit Builder(const draw::TextAttributes& base) { stack_.push_back(base); }

    void text(std::string_view raw) {
        std::string t = decodeText(raw);
        if (t.empty()) return;
        // Spaces at the start of a line are not shown.
        if (atLineStart() && t[0] == ' ') t.erase(0, 1);
        if (t.empty()) return;
        add(t);
    }
    void lineBreak() {
        trimTrailingSpace();
        add("\n");
    }
    // A new cell starts on a line of its own.
    void cellBreak() {
        trimTrailingSpace();
        if (!atLineStart()) add("\n");
    }
    void push(const Tag& tag) {
        // Starts from a copy of the enclosing attributes, so nested elements add up. An element
        // without styling pushes an unchanged copy, so that its closing tag finds an entry to
        // remove.
        draw::TextAttributes a = stack_.back();
        if (tag.name == "font") {
            if (auto c = ZDColorTable::colorForValue(tag.attribute("color"))) a.foregroundColor = *c;
            double size = a.font ? a.font->pointSize() : 14;
            std::string ps = tag.attribute("point-size");
            if (!ps.empty()) {
                // Text that is no number gives 0 from strtod and, like sizes from 1000 up, leaves
                // the enclosing size in force.
                double v = std::strtod(ps.c_str(), nullptr);
                if (v > 0 && v < 1000) size = v;
            }
            std::string face = tag.attribute("face");
            if (!face.empty()) a.font = draw::Font::withNameOrFallback(face, size);
            else if (a.font) a.font = a.font->withSize(size);
            else a.font = draw::Font::userFont(size);
        } else if (tag.name == "b" || tag.name == "i") {
            draw::Font f = a.font ? *a.font : draw::Font::userFont(14);
            a.font = tag.name == "b" ? f.withWeight(draw::FontWeightBold) : f.withItalic(true);
        } else if (tag.name == "u") {
            a.underlineStyle = draw::UnderlineStyle::Single;
        } else if (tag.name == "s") {
            a.strikethroughStyle = draw::UnderlineStyle::Single;
        } else if (tag.name == "sub") {
            // Set, not added up: nesting does not shift the text by a second step.
            a.superscript = -1;
        } else if (tag.name == "sup") {
            a.superscript = 1;
        }
        stack_.push_back(std::move(a));
        names_.push_back(tag.name);
    }
    void pop(const std::string& name) {
        // Closes the innermost open element of that name (and those inside it).
        for (std::size_t i = names_.size(); i-- > 0;)
            if (names_[i] == name) {
                // With font, b and i open, closing b finds index 1: names_ keeps font, stack_
                // keeps the base and font entries, and i is closed as well. A closing tag without
                // a match changes nothing.
                names_.resize(i);
                stack_.resize(i + 1);
                return;
            }
    }
    std::size_t depth() const { return names_.size(); }
    draw::AttributedString finish() {
        trimTrailingSpace();
        while (!plain_.empty() && plain_.back() == '\n') removeLast();
        // Moved out, so the builder is spent after this call.
        return std::move(out_);
    }

private:
    void add(const std::string& t) {
        out_.append(draw::AttributedString(t, stack_.back()));
        plain_ += t;
    }
    // Removes the last character, a space or a line break (one unit in both forms).
    void removeLast() {
        out_.deleteCharacters({out_.length() - 1, 1});
        plain_.pop_back();
    }
    bool atLineStart() const { return plain_.empty() || plain_.back() == '\n'; }
    void trimTrailingSpace() {
        while (!plain_.empty() && plain_.back() == ' ') removeLast();
    }
    draw::AttributedString out_;
    std::string plain_;
    std::vector<draw::TextAttributes> stack_;
    std::vector<std::string> names_;
};

}  // namespace

draw::AttributedString attributedStringFromHTMLLabel(std::string_view html, const draw::TextAttributes& base) {
    Builder b(base);
    std::size_t i = 0;
    while (i < html.size()) {
        std::size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) lt = html.size();
        if (lt > i) b.text(html.substr(i, lt - i));
        if (lt >= html.size()) break;
        if (html.compare(lt, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", lt + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        std::size_t gt = html.find('>', lt);
        if (gt == std::string_view::npos) {
            // With no closing bracket left, the opening one and all that follows show as text.
            b.text(html.substr(lt));
            break;
        }
        Tag tag = parseTag(html.substr(lt + 1, gt - lt - 1));
        i = gt + 1;
        // Tested before the closing flag, so the opening, self-closing and closing forms of br
        // each break the line and none is pushed.
        if (tag.name == "br") {
            b.lineBreak();
            continue;
        }
        // A row with cells A and B gives A, a line break and B. The next row breaks the line, and
        // its first cell then finds itself at a line start and adds nothing.
        if (tag.name == "td" && !tag.closing) b.cellBreak();
        if (tag.name == "tr" && !tag.closing) b.cellBreak();
        if (tag.closing) {
            b.pop(tag.name);
        } else if (!tag.selfClosing && b.depth() < static_cast<std::size_t>(MaximumNesting)) {
            b.push(tag);
        }
    }
    return b.finish();
}

// Goes through the same reader with default attributes, so the rich and plain forms hold the same
// text.
std::string plainTextOfHTMLLabel(std::string_view html) { return attributedStringFromHTMLLabel(html, {}).string(); }

}  // namespace dotimport
