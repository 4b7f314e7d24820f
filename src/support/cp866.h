// Conversion between UTF-8 and code page 866, the interpreter's internal text encoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Converts UTF-8 text to code page 866. Returns false (out holds the bytes converted so far)
// when the input is not valid UTF-8 or holds a character that code page 866 cannot represent.
// ASCII bytes (including control characters) pass through unchanged.
bool utf8_to_cp866(const std::string& in, std::string& out);

// One UTF-8 character at in[i]: its length in bytes (1 for ASCII) with its code point, or 0
// when the bytes there are no valid UTF-8 character (stray, truncated, overlong, surrogate).
int utf8_char_at(const std::string& in, size_t i, uint32_t& code_point);

// The code page 866 byte of a code point, -1 when the code page lacks it.
int cp866_byte(uint32_t code_point);

// The code page 866 form of UTF-8 text known to be convertible (the interpreter's own texts);
// an unconvertible character becomes '?'.
std::string cp866(const char* utf8);

// Converts code page 866 text to UTF-8; every byte has a UTF-8 form.
std::string cp866_to_utf8(const std::string& in);
