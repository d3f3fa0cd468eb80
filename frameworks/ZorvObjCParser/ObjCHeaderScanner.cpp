/*
 * Finds the classes, categories, protocols and their methods in the text of an Objective-C header
 * without a compiler. The text goes through cleaned(), which blanks comments, directives and the
 * insides of literals, then through tokenize(), then to a Parser that walks the tokens with the
 * cursor p_ and collects what it recognises in out_. Tokens outside the blocks it knows are
 * stepped over, so the code around them need not be understood. methodName and variableNames work
 * on the text of one declaration and tokenize it afresh; the Parser calls them for what it finds.
 */
#include "ZorvObjCParser/ObjCHeaderScanner.h"

#include <cctype>
#include <string>

namespace ObjCHeaderScanner {
namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The text with comments and preprocessor lines made blank and literals made
// empty ("" and ''), so that nothing in them is read as code. Offsets are kept.
std::string cleaned(std::string_view in) {
    std::string out(in);
    std::size_t i = 0, n = in.size();
    bool lineStart = true;
    // Newlines survive inside blanked text, so the line structure stays as it was along with the
    // offsets.
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        char c = in[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && in[i + 1] == '/') {
            std::size_t j = i;
            // A line comment continues past a backslash-newline, as in C.
            while (j < n && !(in[j] == '\n' && !(j > 0 && in[j - 1] == '\\'))) ++j;
            blank(i, j);
            i = j;
            continue;
        }
        if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            std::size_t end = in.find("*/", i + 2);
            std::size_t j = end == std::string_view::npos ? n : end + 2;
            blank(i, j);
            i = j;
            lineStart = false;
            continue;
        }
        if (c == '#' && lineStart) {
            std::size_t j = i;
            while (j < n) {
                if (in[j] == '\n' && !(j > 0 && in[j - 1] == '\\')) break;
                if (in[j] == '/' && j + 1 < n && in[j + 1] == '*') {
                    // A block comment that starts on a directive line ends it where the comment ends.
                    std::size_t end = in.find("*/", j + 2);
                    // Jumps past the comment's own newlines and then goes on to the end of the
                    // line where it closes; otherwise the comment's later lines would be read as
                    // code.
                    j = end == std::string_view::npos ? n : end + 2;
                    continue;
                }
                ++j;
            }
            blank(i, j);
            i = j;
            continue;
        }
        lineStart = false;
        // The quotes stay and the inside becomes spaces, so a ; or } in a string can't end a
        // declaration. A literal that is never closed stops at the first newline without a
        // backslash before it, which keeps the following lines readable.
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < n && in[j] != c && in[j] != '\n') j += (in[j] == '\\' && j + 1 < n) ? 2 : 1;
            std::size_t end = std::min(j, n);
            blank(i + 1, end);
            i = end < n && in[end] == c ? end + 1 : end;
            continue;
        }
        ++i;
    }
    return out;
}

struct Token {
    std::string text;
    std::size_t begin = 0, end = 0;
};

// Words, numbers and literals become one token, with an @ joined to the word after it so that
// "@end" is compared whole; anything else is a token per character. So ">>" is two tokens and
// closes two nested lists.
std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    std::size_t i = 0, n = s.size();
    while (i < n) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (identStart(c) || (c == '@' && j < n && identStart(s[j]))) {
            while (j < n && identChar(s[j])) ++j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (j < n && (identChar(s[j]) || s[j] == '.')) ++j;
        } else if (c == '"' || c == '\'') {
            while (j < n && s[j] != c && s[j] != '\n') ++j;
            if (j < n && s[j] == c) ++j;
        }
        tokens.push_back({s.substr(i, j - i), i, j});
        i = j;
    }
    return tokens;
}

bool isIdent(const Token& t) { return !t.text.empty() && identStart(t.text[0]); }

// Whitespace runs become one space; the ends are trimmed.
std::string collapsed(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // The space is just remembered here and written before the next character, so leading
            // and trailing runs leave nothing.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// One parser reads one header: run() moves the result out, so it is good for one call. The methods
// leave p_ on the first token they did not use, and run() goes on from there.
class Parser {
public:
    Parser(std::string text, const std::shared_ptr<ObjCHeaderFile>& header)
        : text_(std::move(text)), tokens_(tokenize(text_)), header_(header) {}

    Declarations run() {
        while (p_ < tokens_.size()) {
            const std::string& t = tokens_[p_].text;
            if (t == "@interface") interface();
            else if (t == "@protocol") protocol();
            else ++p_;
        }
        return std::move(out_);
    }

private:
    bool at(std::string_view t) const { return p_ < tokens_.size() && tokens_[p_].text == t; }
    bool atIdent() const { return p_ < tokens_.size() && isIdent(tokens_[p_]) && tokens_[p_].text[0] != '@'; }
    std::string next() { return p_ < tokens_.size() ? tokens_[p_++].text : std::string(); }
    // Takes the tokens from `from` up to but not including `to`. The span is cut from the text, as
    // joining tokens would lose where the spaces were.
    std::string textBetween(std::size_t from, std::size_t to) const {
        if (from >= to) return {};
        return collapsed(std::string_view(text_).substr(tokens_[from].begin, tokens_[to - 1].end - tokens_[from].begin));
    }

    // Skips from an opening bracket past its match (or to the end).
    void skipBalanced(std::string_view open, std::string_view close) {
        int depth = 0;
        while (p_ < tokens_.size()) {
            const std::string& t = tokens_[p_++].text;
            if (t == open) ++depth;
            else if (t == close && --depth <= 0) return;
            else if (t == "@end") {
                // @end is handed back, as members() needs it to close the block.
                --p_;
                return;
            }
        }
    }

    // Called with p_ on the <. An unclosed list also ends at { or @end, which are left for the
    // caller.
    std::vector<std::string> protocolList() {
        std::vector<std::string> names;
        ++p_;  // '<'
        while (p_ < tokens_.size() && !at(">") && !at("@end") && !at("{")) {
            if (atIdent()) names.push_back(tokens_[p_].text);
            ++p_;
        }
        if (at(">")) ++p_;
        return names;
    }

    void interface() {
        ++p_;
        if (!atIdent()) return;
        auto iface = std::make_shared<ObjCInterface>();
        iface->className = next();
        iface->headerFile = header_;
        if (at("<")) {
            // Type parameters of a generic class, or the root class's protocols.
            std::size_t save = p_;
            // The token after the list tells the two apart: "Box<T> : Base" goes on with a colon,
            // so <T> was type parameters; in "Root <P>" neither : nor ( follows, so the cursor
            // goes back and <P> is read as protocols.
            skipBalanced("<", ">");
            if (!at(":") && !at("(")) {
                p_ = save;
                iface->conformsToProtocols = protocolList();
            }
        }
        if (at(":")) {
            ++p_;
            if (atIdent()) iface->superclassName = next();
        } else if (at("(")) {
            // "Foo (Bar)" is a category named Bar; "Foo ()" has no name and is a class extension.
            ++p_;
            if (atIdent()) iface->categoryName = next();
            else iface->isExtension = true;
            while (p_ < tokens_.size() && !at(")") && !at("@end")) ++p_;
            if (at(")")) ++p_;
        }
        if (at("<")) {
            auto more = protocolList();
            iface->conformsToProtocols.insert(iface->conformsToProtocols.end(), more.begin(), more.end());
        }
        if (at("{")) instanceVariables(*iface);
        members(iface->methods);
        out_.interfaces.push_back(std::move(iface));
    }

    void protocol() {
        ++p_;
        if (!atIdent()) return;  // "@protocol(Name)" is an expression
        std::string name = next();
        // "@protocol A, B;" declares names without members, so nothing is recorded for it. run()
        // steps over the semicolon.
        if (at(";") || at(",")) {
            // A forward declaration.
            while (p_ < tokens_.size() && !at(";")) ++p_;
            return;
        }
        auto proto = std::make_shared<ObjCProtocol>();
        proto->name = std::move(name);
        proto->headerFile = header_;
        if (at("<")) proto->conformsToProtocols = protocolList();
        members(proto->methods);
        out_.protocols.push_back(std::move(proto));
    }

    // Splits the block at semicolons that lie outside brackets: in "struct { int x; int y; } p;"
    // the inner ones are at depth 1, so one declaration naming p results. start is the first token
    // of the current declaration.
    void instanceVariables(ObjCInterface& iface) {
        ++p_;  // '{'
        std::size_t start = p_;
        int depth = 0;
        while (p_ < tokens_.size()) {
            const std::string& t = tokens_[p_].text;
            if (t == "@end") return;
            if (depth == 0 && (t == "@private" || t == "@public" || t == "@protected" || t == "@package")) {
                start = ++p_;
                continue;
            }
            if (t == "{" || t == "(" || t == "[") ++depth;
            else if (t == ")" || t == "]" || (t == "}" && depth > 0)) --depth;
            else if (t == "}") {
                ++p_;
                return;
            } else if (t == ";" && depth == 0) {
                if (p_ > start) {
                    ObjCVariableDeclaration d;
                    d.text = textBetween(start, p_);
                    d.variables = variableNames(d.text);
                    if (!d.variables.empty()) iface.instanceVariables.push_back(std::move(d));
                }
                start = p_ + 1;
            }
            ++p_;
        }
    }

    // Reads up to and past @end, adding method declarations in the order they appear. Optional and
    // required protocol methods land in the same list, without a mark.
    void members(std::vector<ObjCMethodDeclaration>& methods) {
        while (p_ < tokens_.size()) {
            const std::string& t = tokens_[p_].text;
            if (t == "@end") {
                ++p_;
                return;
            }
            if (t == "@interface" || t == "@protocol" || t == "@implementation") return;  // an unclosed block ends here
            if (t == "-" || t == "+") {
                std::size_t start = p_;
                int depth = 0;
                // Parentheses are counted so that a ; or { inside a parameter's type doesn't end
                // the method.
                while (p_ < tokens_.size() && !((tokens_[p_].text == ";" || tokens_[p_].text == "{") && depth == 0) &&
                       tokens_[p_].text != "@end") {
                    const std::string& u = tokens_[p_].text;
                    if (u == "(") ++depth;
                    else if (u == ")" && depth > 0) --depth;
                    ++p_;
                }
                ObjCMethodDeclaration m;
                m.text = textBetween(start, p_);
                m.name = methodName(m.text);
                methods.push_back(std::move(m));
                // A body is skipped whole, or a minus in its expressions could be taken for the
                // start of a method.
                if (at("{")) skipBalanced("{", "}");
                else if (at(";")) ++p_;
                continue;
            }
            if (t == "@optional" || t == "@required") {
                ++p_;
                continue;
            }
            // A property or a C declaration: passed over to its end.
            int depth = 0;
            // Passing over to the end keeps a - or + inside, as in "enum { None = -1 };", from
            // starting a method.
            while (p_ < tokens_.size() && tokens_[p_].text != "@end") {
                const std::string& u = tokens_[p_++].text;
                if (u == "{" || u == "(") ++depth;
                else if ((u == "}" || u == ")") && depth > 0) {
                    // A function body ends at its }, with no semicolon. If a ; or a name follows,
                    // as in "struct { int x; } p;", the declaration goes on to the semicolon.
                    if (--depth == 0 && u == "}" && !at(";") && !atIdent()) break;
                } else if (u == ";" && depth == 0) break;
            }
        }
    }

    // Must stay ahead of tokens_: members are initialised in declaration order, and the
    // constructor tokenizes text_.
    std::string text_;
    std::vector<Token> tokens_;
    std::shared_ptr<ObjCHeaderFile> header_;
    std::size_t p_ = 0;
    Declarations out_;
};

}  // namespace

Declarations scan(std::string_view text, const std::shared_ptr<ObjCHeaderFile>& header) {
    return Parser(cleaned(text), header).run();
}

// Builds the selector: "- (void)setX:(int)x y:(int)y" skips (void), takes "setX:", skips (int) and
// x, then takes "y:", giving "setX:y:". The result is empty when no name follows the return type.
std::string methodName(std::string_view declaration) {
    std::vector<Token> t = tokenize(std::string(declaration));
    std::size_t p = 0, n = t.size();
    if (p < n && (t[p].text == "-" || t[p].text == "+")) ++p;
    auto skipType = [&] {
        if (p < n && t[p].text == "(") {
            int depth = 0;
            while (p < n) {
                if (t[p].text == "(") ++depth;
                else if (t[p].text == ")" && --depth == 0) {
                    ++p;
                    return;
                }
                ++p;
            }
        }
    };
    skipType();
    if (p >= n || !isIdent(t[p]) || t[p].text[0] == '@') return {};
    std::string name = t[p++].text;
    if (p >= n || t[p].text != ":") return name;
    name += ':';
    ++p;
    for (;;) {
        skipType();
        if (p < n && isIdent(t[p])) ++p;  // the argument's name
        // A word counts as a selector part only with a colon behind it, so a trailing attribute
        // macro ends the name.
        if (p + 1 < n && isIdent(t[p]) && t[p + 1].text == ":") {
            name += t[p].text + ":";
            p += 2;
        } else if (p < n && t[p].text == ":") {
            // A part without a word: "a:(int)x :(int)y" gives "a::".
            name += ':';
            ++p;
        } else {
            return name;
        }
    }
}

// Takes the last word outside brackets in a piece: "unsigned long count, *next[4]" gives count and
// next, since types come before names and the 4 lies at depth 1.
std::vector<ObjCVariable> variableNames(std::string_view declaration) {
    std::vector<Token> t = tokenize(std::string(declaration));
    std::vector<ObjCVariable> names;
    // Split at commas outside brackets; each piece names one variable.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::string& s = t[i].text;
        if (s == "(" || s == "[" || s == "{" || s == "<") ++depth;
        else if ((s == ")" || s == "]" || s == "}" || s == ">") && depth > 0) --depth;
        else if (s == "," && depth == 0) {
            pieces.push_back({start, i});
            start = i + 1;
        }
    }
    pieces.push_back({start, t.size()});
    for (auto [from, to] : pieces) {
        std::string name;
        depth = 0;
        for (std::size_t i = from; i < to; ++i) {
            const std::string& s = t[i].text;
            if (depth == 0 && (s == ":" || s == "=")) break;  // a bit-field width or an initial value
            // Checked before brackets are counted, or the name would be hidden at depth 1. "void
            // (^done)(int code)" gives done, and the break keeps the parameter names out.
            if (s == "(" && i + 1 < to && (t[i + 1].text == "*" || t[i + 1].text == "^")) {
                // A pointer to a function or a block: its name follows the star.
                for (std::size_t k = i + 2; k < to; ++k)
                    if (isIdent(t[k])) {
                        name = t[k].text;
                        break;
                    }
                break;
            }
            if (s == "(" || s == "[" || s == "{" || s == "<") ++depth;
            else if ((s == ")" || s == "]" || s == "}" || s == ">") && depth > 0) --depth;
            else if (depth == 0 && isIdent(t[i]) && s[0] != '@') name = s;
        }
        if (!name.empty()) names.push_back({name});
    }
    return names;
}

}  // namespace ObjCHeaderScanner
