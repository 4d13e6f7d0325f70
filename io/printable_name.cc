/*
 * Rewrites the bytes of a name or a message line so that controls and ill-formed UTF-8 show as hex
 * escapes. Printable walks the string and asks Utf8SequenceLength at each position whether a
 * sequence starts there, then copies or escapes what it finds. The two public wrappers differ only
 * in whether a backslash is doubled.
 */
#include "io/printable_name.h"

namespace trellon {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendHexEscape(unsigned char byte, std::string* text) {
  constexpr char kDigits[] = "0123456789abcdef";
  *text += "\\x";
  *text += kDigits[byte >> 4];
  *text += kDigits[byte & 0xF];
}

std::string Printable(const std::string& name, bool escapeBackslash) {
  std::string text;
  text.reserve(name.size());
  // Each branch moves `i` on by at least one byte. An ill-formed byte is escaped alone and the
  // next is judged afresh, so E2 82 41 becomes \xe2\x82A.
  for (size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const size_t length = Utf8SequenceLength(name, i);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    const bool control =
        byte < 0x20 || byte == 0x7F ||
        (byte == 0xC2 && length == 2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F);
    // Without the doubling, a name holding the four characters \x0a would print just like one
    // holding a line end.
    if (byte == '\\' && escapeBackslash) {
      text += "\\\\";
      ++i;
    } else if (length == 0) {
      AppendHexEscape(byte, &text);
      ++i;
    } else if (control) {
      for (size_t k = 0; k < length; ++k) {
        AppendHexEscape(static_cast<unsigned char>(name[i + k]), &text);
      }
      i += length;
    } else {
      text.append(name, i, length);
      i += length;
    }
  }
  return text;
}

}  // namespace

// `at` must be below text.size(): at the end, the terminating null would count as a one-byte
// sequence.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // The range the second byte must lie in rules out overlong forms, surrogates and code points
  // above U+10FFFF (RFC 3629's table).
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Comes before the reads below, which would otherwise run past the end of a sequence cut short.
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

std::string PrintableName(const std::string& name) { return Printable(name, true); }

std::string PrintableLine(const std::string& line) { return Printable(line, false); }

}  // namespace trellon
