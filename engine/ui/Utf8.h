// UTF-8 helpers for text editing: counting characters, cutting on character boundaries and
// dropping malformed bytes that a keyboard backend might hand us.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Number of characters (code points) in a well-formed string.
size_t length(std::string_view text);

// The input with every malformed or truncated sequence (and overlong forms) removed.
std::string sanitize(std::string_view text);

// The NFC form (a letter and a combining accent typed apart become the one character they
// show), so that lengths count characters as people see them. Text ICU cannot read comes back
// unchanged.
std::string nfc(std::string_view text);

// The first `count` characters of a well-formed string (all of it when shorter).
std::string_view prefix(std::string_view text, size_t count);

// Byte length of the last character of a well-formed string, 0 when empty.
size_t lastCharBytes(std::string_view text);

}  // namespace engine::utf8
