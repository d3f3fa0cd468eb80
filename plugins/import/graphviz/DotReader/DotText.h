#pragma once
// Reading a DOT file as text: UTF-8 (a byte-order mark is dropped), else,
// when detection is asked for, the encoding uchardet finds, else Latin-1.

#include <optional>
#include <string>

#include "foundation/Result.h"

namespace dotimport {

// Files larger than this are refused: a graph of that size could not be laid out.
inline constexpr std::size_t MaximumDotFileSize = 256u << 20;

bool isValidUTF8(const std::string& bytes);
// The bytes as UTF-8 text in the encoding named (an iconv name); none when
// they are not valid in it.
std::optional<std::string> convertToUTF8(const std::string& bytes, const std::string& encoding);
// The file's text. Without detection, bytes that are not UTF-8 fail with
// FileReadInapplicableStringEncodingError.
fnd::Result<std::string> readTextFile(const std::string& path, bool detectEncoding);
// The same for bytes in memory.
fnd::Result<std::string> textFromBytes(std::string bytes, bool detectEncoding);

}  // namespace dotimport
