/*
 * Scans an owned copy of the text by moving one byte offset, pos_, which never passes the end of
 * the text. Methods that find no match or have nothing to read leave it where it was.
 */
#include "ZorvFoundation/ZFStringScanner.h"

#include <cctype>

ZFStringScanner::ZFStringScanner(std::string text) : text_(std::move(text)) {}

bool ZFStringScanner::scanString(std::string_view literal, bool peek) {
    // The length check comes first, so a literal longer than the rest fails. An empty literal
    // matches anywhere.
    if (pos_ + literal.size() > text_.size() || text_.compare(pos_, literal.size(), literal) != 0) return false;
    if (!peek) pos_ += literal.size();
    return true;
}

bool ZFStringScanner::scanStringCaseInsensitive(std::string_view literal, bool peek) {
    if (pos_ + literal.size() > text_.size()) return false;
    // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    for (std::size_t i = 0; i < literal.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text_[pos_ + i])) != std::tolower(static_cast<unsigned char>(literal[i])))
            return false;
    if (!peek) pos_ += literal.size();
    return true;
}

void ZFStringScanner::scanUpToString(std::string_view literal) {
    std::size_t at = text_.find(literal, pos_);
    pos_ = at == std::string::npos ? text_.size() : at;
}

// accept sees single bytes, so a character beyond ASCII arrives in pieces.
std::optional<std::string> ZFStringScanner::readWhile(const std::function<bool(unsigned char)>& accept) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && accept(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start) return std::nullopt;
    return text_.substr(start, pos_ - start);
}

std::optional<std::string> ZFStringScanner::readFullTokenWithDelimiters(std::string_view delimiters) {
    std::size_t at = text_.find_first_of(delimiters, pos_);
    if (at == std::string::npos) at = text_.size();
    // The delimiter stays unread, so the caller must skip it: on "a,b" the first call gives "a",
    // and the next gives nothing until the comma is consumed.
    if (at == pos_) return std::nullopt;
    std::string token = text_.substr(pos_, at - pos_);
    pos_ = at;
    return token;
}

void ZFStringScanner::skipWhitespace() {
    while (pos_ < text_.size()) {
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') ++pos_;
        else break;
    }
}

std::optional<std::string> ZFStringScanner::readLine() {
    // Nothing means the end of the text, while a blank line gives an empty string: "a\r\n\nb"
    // reads as "a", "", "b".
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t at = text_.find_first_of("\r\n", pos_);
    if (at == std::string::npos) at = text_.size();
    std::string line = text_.substr(pos_, at - pos_);
    pos_ = at;
    if (pos_ < text_.size() && text_[pos_] == '\r') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    } else if (pos_ < text_.size() && text_[pos_] == '\n') {
        ++pos_;
    }
    return line;
}
