/*
 * Converts text between UTF-8 and the single bytes of code page 866. Towards the code page,
 * utf8_char_at decodes and checks one character and cp866_byte finds its byte; utf8_to_cp866 joins
 * the two and stops at the first failure, while cp866 goes on with '?' instead. The way back is a
 * table lookup followed by put_utf8. Both directions use the same table, and bytes below 0x80 are
 * the same in both encodings.
 */
#include "support/cp866.h"

#include <cstddef>
#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80..0xFF.
constexpr uint16_t kHigh[128] = {
    // 0x80..0xAF: А..Я, а..п
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};


// Three bytes are enough because the table holds 16-bit code points. U+0416 takes the middle
// branch: 0xC0 | 0x10 gives 0xD0 and 0x80 | 0x16 gives 0x96.
void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

int cp866_byte(uint32_t cp) {
  if (cp < 0x80) return int(cp);
  // The letters lie in two unbroken ranges, so plain arithmetic replaces the search: U+0440
  // becomes 0xE0.
  if (cp >= 0x0410 && cp <= 0x043F) return int(cp - 0x0410 + 0x80);
  if (cp >= 0x0440 && cp <= 0x044F) return int(cp - 0x0440 + 0xE0);
  // Starts at 0x30 because the 48 entries before it are covered by the first range. U+0401 is
  // found at index 0x70 and gives 0xF0.
  for (int i = 0x30; i < 0x80; ++i)   // the rest: a short linear search
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

// Expects i to be inside the text. cp may already have been changed when 0 is returned, so it
// counts only after a nonzero result.
int utf8_char_at(const std::string& in, size_t i, uint32_t& cp) {
  const size_t n = in.size();
  unsigned char c = in[i];
  int extra;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    cp = c & 0x1F;
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    cp = c & 0x0F;
    extra = 2;
  } else if (c >= 0xF0 && c <= 0xF4) {
    cp = c & 0x07;
    extra = 3;
  } else {
    return 0;
  }
  // The last byte needed is at i + extra: a two-byte lead at i = 2 of a 3-byte text fails here.
  if (i + extra >= n) return 0;   // truncated sequence
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = in[i + k];
    if ((d & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits to the code point.
    cp = (cp << 6) | (d & 0x3F);
  }
  // Reject overlong forms and surrogates.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return extra + 1;
}

bool utf8_to_cp866(const std::string& in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    uint32_t cp;
    int len = utf8_char_at(in, i, cp);
    // A bad sequence and a character the code page lacks both end up as -1.
    int b = len ? cp866_byte(cp) : -1;
    if (b < 0) return false;
    out += char(b);
    i += size_t(len);
  }
  return true;
}

std::string cp866(const char* utf8) {
  std::string out;
  const std::string in(utf8);
  if (utf8_to_cp866(in, out)) return out;
  // Convert character by character, replacing what has no form.
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    // The length is judged from the first byte alone, so a broken sequence is skipped too and the
    // loop always advances; a stray following byte counts as one character. substr cuts a piece
    // that would pass the end.
    size_t len = 1;
    unsigned char c = in[i];
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    std::string piece;
    if (utf8_to_cp866(in.substr(i, len), piece)) out += piece;
    else out += '?';
    i += len;
  }
  return out;
}

std::string cp866_to_utf8(const std::string& in) {
  std::string out;
  // Letters take two bytes, but box drawing takes three, so the string may still grow.
  out.reserve(in.size() * 2);
  for (unsigned char c : in) {
    if (c < 0x80) out += char(c);
    else put_utf8(out, kHigh[c - 0x80]);
  }
  return out;
}
