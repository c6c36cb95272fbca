// Text encodings of settings and language files: UTF-8 where the bytes are
// valid UTF-8, else Windows-1252.
#pragma once
#include <string>
#include <string_view>

namespace common {

enum class TextEncoding { Utf8, Windows1252 };

bool isValidUtf8(std::string_view bytes);
std::string cp1252ToUtf8(std::string_view bytes);
// Characters Windows-1252 cannot hold become '?'.
std::string utf8ToCp1252(std::string_view utf8);

// Detects the encoding and gives UTF-8 text (a UTF-8 byte order mark is dropped).
std::string decodeText(std::string_view bytes, TextEncoding* detected = nullptr);
std::string encodeText(std::string_view utf8, TextEncoding enc);

} // namespace common
