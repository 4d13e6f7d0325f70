/*
 * Parses a JSON text by recursive descent into a tree of JsonValue. One cursor and one line
 * counter move through the text: each parsing method starts on the first character of its
 * construct and, on success, leaves the cursor just after the last. A failure records a message
 * with the current line and returns false, which every caller passes straight up. Numbers stay
 * text, so nothing is rounded or overflows here.
 */
#include "evaluation/json_value.h"

#include <cstdint>

namespace trellon {

namespace {

// Good for one document, as the cursor and the line are not reset. It keeps a reference to the
// text, which must outlive it.
class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  // On failure `value` may hold the part parsed so far; `error` is written only then.
  bool ParseDocument(JsonValue* value, std::string* error) {
    SkipBlanks();
    if (!ParseValue(value, 0)) {
      *error = error_;
      return false;
    }
    SkipBlanks();
    if (at_ < text_.size()) {
      *error = Where() + "text after the JSON value";
      return false;
    }
    return true;
  }

 private:
  std::string Where() const { return "line " + std::to_string(line_) + ": "; }
  bool Fail(const std::string& what) {
    error_ = Where() + what;
    return false;
  }

  // The one place that counts lines, which suffices because strings refuse a raw newline. "\r\n"
  // counts once, as '\r' is an ordinary blank.
  void SkipBlanks() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++at_;
    }
  }

  // Leaves the cursor alone on a mismatch, so the next word can be tried from the same place. What
  // follows the word is not looked at: in "truex" the 'x' is refused by the caller.
  bool Literal(const char* word) {
    const std::string literal(word);
    if (text_.compare(at_, literal.size(), literal) != 0) return false;
    at_ += literal.size();
    return true;
  }

  bool ParseValue(JsonValue* value, int depth) {
    // The outermost value has depth 0. The limit bounds the recursion, so deeply nested input ends
    // in an error and not in an exhausted stack.
    if (depth > kMaxJsonDepth)
      return Fail("values nested deeper than " + std::to_string(kMaxJsonDepth));
    // Taken before parsing, so an array or object over several lines reports the line it opens on.
    value->line = line_;
    if (at_ >= text_.size()) return Fail("the file ends where a value should be");
    const char c = text_[at_];
    if (c == '{') return ParseObject(value, depth);
    if (c == '[') return ParseArray(value, depth);
    if (c == '"') {
      value->kind = JsonValue::kString;
      return ParseString(&value->text);
    }
    if (Literal("true") || Literal("false")) {
      value->kind = JsonValue::kBool;
      value->boolean = c == 't';
      return true;
    }
    if (Literal("null")) {
      value->kind = JsonValue::kNull;
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(value);
    return Fail("no JSON value here (a bare word such as NaN is not one)");
  }

  // Checks the form and keeps the characters as written: -1.5e+3 is stored as exactly that text.
  bool ParseNumber(JsonValue* value) {
    const size_t start = at_;
    auto digits = [&] {
      const size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (text_[at_] == '-') ++at_;
    if (!digits()) return Fail("a number without digits");
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return Fail("a number's fraction without digits");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return Fail("a number's exponent without digits");
    }
    value->kind = JsonValue::kNumber;
    value->text = text_.substr(start, at_ - start);
    return true;
  }

  // Writes one to four bytes by the size of the code: 0x20ac takes the third branch and becomes e2
  // 82 ac.
  static void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xc0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xe0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
      out->push_back(static_cast<char>(0xf0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
  }

  // The cursor may have moved when this returns false; both callers then give up the parse.
  bool Hex4(uint32_t* code) {
    if (at_ + 4 > text_.size()) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      *code <<= 4;
      if (c >= '0' && c <= '9') {
        *code |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        *code |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        *code |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool ParseString(std::string* out) {
    ++at_;  // the opening quote
    out->clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Refusing the newline here reports a forgotten quote on its own line, not at the end of the
      // file.
      if (c == '\n') return Fail("a string does not end on its line");
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      // A backslash as the very last character: this leaves the loop for the "does not end" error
      // below.
      if (at_ >= text_.size()) break;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(&code)) return Fail("a \\u escape without four hex digits");
          if (code >= 0xd800 && code < 0xdc00 && text_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            uint32_t low = 0;
            if (!Hex4(&low) || low < 0xdc00 || low >= 0xe000) {
              return Fail("a \\u escape of half a character");
            }
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          } else if (code >= 0xdc80 && code < 0xdd00) {
            // A lone U+DC80 to U+DCFF is a file name's byte that is not UTF-8, as Python's
            // surrogateescape (and the batch's JSON) writes it: the byte itself, so the name
            // matches its file.
            out->push_back(static_cast<char>(code - 0xdc00));
            // Leaves the switch before AppendUtf8, which would write three bytes for this code
            // instead of the one.
            break;
          }
          AppendUtf8(code, out);
          break;
        }
        default:
          return Fail(std::string("an unknown escape \\") + e);
      }
    }
    return Fail("a string does not end");
  }

  bool ParseArray(JsonValue* value, int depth) {
    value->kind = JsonValue::kArray;
    ++at_;
    SkipBlanks();
    // Emptiness is settled before the loop, so after a comma a value is required and "[1,]" fails
    // in ParseValue.
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      SkipBlanks();
      // Parsed in place. The pointer stays valid because nested calls append to the new item's own
      // lists, not to this one.
      value->items.emplace_back();
      if (!ParseValue(&value->items.back(), depth + 1)) return false;
      SkipBlanks();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
      } else if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return true;
      } else {
        return Fail("an array's values need ',' between them and ']' after them");
      }
    }
  }

  bool ParseObject(JsonValue* value, int depth) {
    value->kind = JsonValue::kObject;
    ++at_;
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      SkipBlanks();
      // Also refuses a trailing comma: in {"a":1,} the '}' stands where a key must begin.
      if (at_ >= text_.size() || text_[at_] != '"') return Fail("an object's key must be a string");
      std::string key;
      if (!ParseString(&key)) return false;
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != ':') return Fail("a key needs ':' after it");
      ++at_;
      SkipBlanks();
      // A repeated key is not merged or refused; each occurrence is kept, in the order of the
      // text.
      value->members.emplace_back(std::move(key), JsonValue());
      if (!ParseValue(&value->members.back().second, depth + 1)) return false;
      SkipBlanks();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
      } else if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return true;
      } else {
        return Fail("an object's members need ',' between them and '}' after them");
      }
    }
  }

  const std::string& text_;
  size_t at_ = 0;
  int line_ = 1;
  std::string error_;
};

}  // namespace

// Clears `value` first, so nothing from an earlier parse remains in it, even on failure.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  return JsonParser(text).ParseDocument(value, error);
}

}  // namespace trellon
