/*
 * Loads a file and turns its bytes into UTF-8 text. readTextFile passes the bytes to
 * textFromBytes, which keeps them as they are if isValidUTF8 accepts them. Otherwise, when
 * detection is wanted, it tries the encoding named in the text, then the one uchardet finds, and
 * validates each conversion before accepting it. Latin-1 comes last because it maps every byte, so
 * with detection on textFromBytes returns no error.
 */
#include "DotText.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <uchardet/uchardet.h>

#include "foundation/Error.h"

namespace dotimport {

bool isValidUTF8(const std::string& s) {
    std::size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra;
        unsigned long cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        else return false;
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused.
        if (i + static_cast<std::size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses what the bit patterns alone let through: overlong forms such as C0 AF, which
        // gives 0x2F in two bytes, surrogates such as ED A0 80, which gives 0xD800, and values
        // above 0x10FFFF.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> convertToUTF8(const std::string& bytes, const std::string& encoding) {
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Four output bytes for each input byte, and some more so that empty input still has a buffer.
    // iconv runs once, and a full buffer fails just as an invalid sequence does.
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

namespace {

std::string latin1ToUTF8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else {
            // 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The value of the first charset= in the text (ASCII letters, digits, "-" and "_").
std::string charsetAttribute(const std::string& bytes) {
    std::size_t at = bytes.find("charset");
    while (at != std::string::npos) {
        // 7 is the length of "charset". If no "=" follows, the word was something else and the
        // search goes on.
        std::size_t i = at + 7;
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
        if (i < bytes.size() && bytes[i] == '=') {
            ++i;
            while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '"')) ++i;
            std::string name;
            while (i < bytes.size() && name.size() < 32 &&
                   (std::isalnum(static_cast<unsigned char>(bytes[i])) || bytes[i] == '-' || bytes[i] == '_'))
                name += bytes[i++];
            std::string lowered;
            for (char c : name) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lowered == "latin1" || lowered == "latin-1" || lowered == "l1") return "ISO-8859-1";
            return name;
        }
        at = bytes.find("charset", at + 7);
    }
    return {};
}

}  // namespace

fnd::Result<std::string> textFromBytes(std::string bytes, bool detectEncoding) {
    // The byte order mark is itself valid UTF-8, so it would otherwise stay in the text.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    if (isValidUTF8(bytes)) return bytes;
    if (!detectEncoding)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadInapplicableStringEncodingError,
                          "The file is not in the UTF-8 encoding.");
    // The graph's own charset attribute names its encoding, as Graphviz reads it.
    std::string charset = charsetAttribute(bytes);
    if (!charset.empty())
        if (auto converted = convertToUTF8(bytes, charset); converted && isValidUTF8(*converted)) return *converted;
    // Emptied so that a name which has already failed is not tried again when the detector finds
    // none.
    charset.clear();
    uchardet_t detector = uchardet_new();
    if (detector) {
        if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
            uchardet_data_end(detector);
            // Copied into the string here, since the pointer belongs to the detector, which is
            // deleted next.
            if (const char* found = uchardet_get_charset(detector)) charset = found;
        }
        uchardet_delete(detector);
    }
    if (!charset.empty() && charset != "ASCII" && charset != "UTF-8")
        if (auto converted = convertToUTF8(bytes, charset); converted && isValidUTF8(*converted)) return *converted;
    return latin1ToUTF8(bytes);
}

fnd::Result<std::string> readTextFile(const std::string& path, bool detectEncoding) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadNoSuchFileError,
                          "The file \u201c" + path + "\u201d could not be read: " + std::strerror(errno) + ".");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > MaximumDotFileSize)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadTooLargeError,
                          "The file \u201c" + path + "\u201d is too large to import.");
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), size);
    // A read that delivers fewer bytes than were measured sets the fail state, so a file that
    // shrank in the meantime gives an error and not a text padded with zeros.
    if (!in)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                          "The file \u201c" + path + "\u201d could not be read.");
    return textFromBytes(std::move(bytes), detectEncoding);
}

}  // namespace dotimport
