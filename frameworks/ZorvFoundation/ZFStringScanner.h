#pragma once
// ZFStringScanner: reads a UTF-8 text from the front, a character or a run at
// a time, for hand-written parsers. Positions are byte offsets into the text.
// Reading up to a delimiter never consumes the delimiter and answers nothing
// when nothing precedes it. One rewind mark can be set and returned to.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class ZFStringScanner {
public:
    explicit ZFStringScanner(std::string text);

    const std::string& string() const { return text_; }
    std::size_t scanLocation() const { return pos_; }
    void setScanLocation(std::size_t location) { pos_ = location < text_.size() ? location : text_.size(); }
    bool isAtEnd() const { return pos_ >= text_.size(); }

    // The byte at the scan position (0 at the end) and the one after it.
    char peekByte(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    // Consumes one byte (nothing at the end).
    void skipByte() {
        if (pos_ < text_.size()) ++pos_;
    }

    // Consumes `literal` when it follows (unless peek); answers whether it does.
    bool scanString(std::string_view literal, bool peek = false);
    // The same, ASCII letters compared without case.
    bool scanStringCaseInsensitive(std::string_view literal, bool peek = false);
    // Moves to the next occurrence of `literal` (not consumed), or to the end.
    void scanUpToString(std::string_view literal);
    // Consumes bytes while `accept` says so; answers them, or nothing when none was accepted.
    std::optional<std::string> readWhile(const std::function<bool(unsigned char)>& accept);
    // Reads up to, not including, the first byte in `delimiters` (or the end);
    // nothing when no byte precedes it.
    std::optional<std::string> readFullTokenWithDelimiters(std::string_view delimiters);
    // Skips ASCII white space and line breaks.
    void skipWhitespace();

    // The rest of the current line without its line break ("\n", "\r" or
    // "\r\n", consumed); nothing at the end of the text.
    std::optional<std::string> readLine();

    void setRewindMark() { mark_ = pos_; }
    void rewindToMark() {
        if (mark_) pos_ = *mark_;
        mark_.reset();
    }
    void discardRewindMark() { mark_.reset(); }

private:
    std::string text_;
    std::size_t pos_ = 0;
    std::optional<std::size_t> mark_;
};
