// File names are bytes, not text: a name may hold bytes that are not UTF-8, a line end, or a
// terminal's escape sequence. These say where a name's bytes are text and turn a name into one
// safe line for a message or a plain-text result.
#ifndef TRELLON_IO_PRINTABLE_NAME_H_
#define TRELLON_IO_PRINTABLE_NAME_H_

#include <cstddef>
#include <string>

namespace trellon {

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0 when the
// byte there starts none: a stray continuation byte, an overlong form, an encoded surrogate, a
// code point above U+10FFFF or a sequence cut short. Python's UTF-8 decoder draws the same line,
// so each byte outside a sequence is what its "surrogateescape" decoding turns into U+DC80-U+DCFF.
size_t Utf8SequenceLength(const std::string& text, size_t at);

// `name` as one line of text that a terminal shows and never runs: control characters (U+0000 to
// U+001F, U+007F to U+009F) and bytes that are not UTF-8 become "\xNN" (lower-case hex, one per
// byte) and a backslash becomes "\\"; everything else is kept. The escapes are those of C and
// Python string literals, so `printf '%b'` gives the name's bytes back.
std::string PrintableName(const std::string& name);

// The same for a whole message line that may hold a name nobody escaped, with its backslashes
// kept: a message that escaped its names with PrintableName passes unchanged.
std::string PrintableLine(const std::string& line);

}  // namespace trellon

#endif  // TRELLON_IO_PRINTABLE_NAME_H_
