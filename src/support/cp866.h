// Conversion between UTF-8 and code page 866, the interpreter's internal text encoding.
#pragma once
#include <string>

// Converts UTF-8 text to code page 866. Returns false (out holds the bytes converted so far)
// when the input is not valid UTF-8 or holds a character that code page 866 cannot represent.
// ASCII bytes (including control characters) pass through unchanged.
bool utf8_to_cp866(const std::string& in, std::string& out);

// The code page 866 form of UTF-8 text known to be convertible (the interpreter's own texts);
// an unconvertible character becomes '?'.
std::string cp866(const char* utf8);

// Converts code page 866 text to UTF-8; every byte has a UTF-8 form.
std::string cp866_to_utf8(const std::string& in);
