/*
 * Renders user-interface templates in two steps: Parse splits the text into literal pieces and
 * {{.Field}} references, then the pieces are walked in order through Context. Context is a small
 * HTML state machine fed only with the template's own literals. It tracks whether the next value
 * would land in text, a comment, a tag or a raw-text element. RenderUITemplate escapes and appends
 * a value only in text, drops it in a comment, and returns the empty string for any other position
 * or for a template that ends outside text. State carries across pieces, so a tag opened in one
 * literal still holds when the next value arrives.
 */
#include "common/errcode/ui_template.h"

#include <array>
#include <optional>
#include <vector>

#include "util/ascii.h"
#include "util/html.h"

namespace errcode {
namespace {

// The views point into the template passed to Parse, so that text must outlive the pieces.
struct Piece {
  bool is_action;
  std::string_view text;  // literal text, or the field name of an action
};

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentStart(char c) { return IsAsciiAlpha(c) || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
using util::ascii::Lower;

// Splits the template into literals and field references; nullopt when it
// holds anything else.
std::optional<std::vector<Piece>> Parse(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find("{{", i);
    if (open == std::string_view::npos) {
      pieces.push_back({false, text.substr(i)});
      break;
    }
    if (open > i) pieces.push_back({false, text.substr(i, open - i)});
    // Only an opened "{{" needs its "}}"; a stray "}}" elsewhere stays literal text.
    const std::size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view action = text.substr(open + 2, close - open - 2);
    while (!action.empty() && util::ascii::IsBlankOrLineEnd(action.front())) action.remove_prefix(1);
    while (!action.empty() && util::ascii::IsBlankOrLineEnd(action.back())) action.remove_suffix(1);
    // After trimming, an action must be "." followed by an identifier: "{{ .Name }}" yields the
    // field "Name", while "{{.}}", "{{.A.B}}" and "{{Name}}" are refused.
    if (action.size() < 2 || action[0] != '.' || !IsIdentStart(action[1])) return std::nullopt;
    for (const char c : action.substr(1)) {
      if (!IsIdentChar(c)) return std::nullopt;
    }
    pieces.push_back({true, action.substr(1)});
    i = close + 2;
  }
  return pieces;
}

// Elements whose body is not HTML text.
bool IsRawTextElement(std::string_view name) {
  // Matched against the lowercased tag name, so "<TEXTAREA>" counts.
  static constexpr std::array<std::string_view, 10> kNames = {
      "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript", "plaintext"};
  for (const auto n : kNames) {
    if (n == name) return true;
  }
  return false;
}

// Follows the HTML structure of the template's own text, as far as needed to
// know where a value lands.
class Context {
 public:
  // Copies a literal to `out`, dropping comments.
  void Literal(std::string_view s, std::string& out) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      switch (state_) {
        case State::kText:
          if (s.substr(i).starts_with("<!--")) {
            state_ = State::kComment;
            dashes_ = 0;
            // Together with the loop's own ++i this skips all four characters of "<!--"; nothing
            // of a comment is copied out.
            i += 3;
            continue;
          }
          if (c == '<' && i + 1 < s.size() && IsAsciiAlpha(s[i + 1])) {
            EnterTag(false);
          } else if (c == '<' && i + 2 < s.size() && s[i + 1] == '/' && IsAsciiAlpha(s[i + 2])) {
            // The "/" is copied and skipped here so that Tag sees the name first; fed to Tag, the
            // "/" would end the name at once and leave it empty.
            EnterTag(true);
            out += c;
            ++i;
            out += s[i];
            continue;
          }
          out += c;
          break;
        case State::kComment:
          // A comment ends at ">" after two or more dashes, so "<!---->" closes.
          if (c == '>' && dashes_ >= 2) state_ = State::kText;
          dashes_ = c == '-' ? dashes_ + 1 : 0;
          break;
        case State::kTag:
          Tag(c);
          out += c;
          break;
        case State::kRawText:
          // Inside script, style and similar elements, a "<" is plain text, as in "if (a<b)"; only
          // the end tag of that element leaves this state.
          if (c == '<' && closes_raw_text(s.substr(i))) {
            EnterTag(true);
            out += c;
            ++i;
            out += s[i];
            continue;
          }
          out += c;
          break;
      }
    }
    // A "<" (or the start of "</", "<!--") at the end of a literal could be
    // completed by the value that follows.
    tail_opens_markup_ = false;
    if (state_ == State::kText) {
      for (std::string_view tail : {"<", "</", "<!", "<!-"}) {
        if (s.ends_with(tail)) tail_opens_markup_ = true;
      }
    }
  }

  // Where a value placed now lands: false when it would need an escaping
  // other than that of HTML text.
  bool ValueInText() const { return state_ == State::kText && !tail_opens_markup_; }
  bool InComment() const { return state_ == State::kComment; }
  bool AtEndOfText() const { return state_ == State::kText; }

  void AfterValue() {
    // A value cannot complete a pending "<". A value also breaks any run of dashes, so "--{{.A}}>"
    // does not end a comment.
    tail_opens_markup_ = false;
    dashes_ = 0;
  }

 private:
  enum class State { kText, kComment, kTag, kRawText };

  void EnterTag(bool end_tag) {
    state_ = State::kTag;
    end_tag_ = end_tag;
    tag_name_.clear();
    reading_name_ = true;
    after_equals_ = false;
    quote_ = 0;
  }

  void Tag(char c) {
    if (reading_name_) {
      if (IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-') {
        // Tag names are lowercased as they are read, so raw-text elements match in either letter
        // case.
        tag_name_ += Lower(c);
        return;
      }
      reading_name_ = false;
    }
    if (quote_ != 0) {
      if (c == quote_) quote_ = 0;
      return;
    }
    // A quote opens an attribute value only right after "=", possibly past blanks. A ">" inside
    // the quotes, as in class="a>b", does not end the tag.
    if (after_equals_ && (c == '"' || c == '\'')) {
      quote_ = c;
      after_equals_ = false;
      return;
    }
    if (c == '=') {
      after_equals_ = true;
      return;
    }
    if (!util::ascii::IsBlankOrLineEnd(c)) after_equals_ = false;
    if (c == '>') {
      // End tags never enter raw text, which is what lets "</script>" return to text.
      if (!end_tag_ && IsRawTextElement(tag_name_)) {
        state_ = State::kRawText;
        raw_text_element_ = tag_name_;
      } else {
        state_ = State::kText;
      }
    }
  }

  // Whether `s`, starting with "<", is the end tag of the open raw-text element.
  bool closes_raw_text(std::string_view s) const {
    if (raw_text_element_ == "plaintext") return false;  // runs to the end of the document
    // Case-insensitive match of "</name", which must be followed by the end of the literal, a
    // blank, "/" or ">". So "</textarea >" closes the element, but "</scripts" does not.
    if (s.size() < 2 + raw_text_element_.size() || s[1] != '/') return false;
    for (std::size_t k = 0; k < raw_text_element_.size(); ++k) {
      if (Lower(s[2 + k]) != raw_text_element_[k]) return false;
    }
    const std::size_t after = 2 + raw_text_element_.size();
    return after == s.size() || util::ascii::IsBlankOrLineEnd(s[after]) || s[after] == '/' || s[after] == '>';
  }

  State state_ = State::kText;
  bool tail_opens_markup_ = false;
  int dashes_ = 0;
  bool end_tag_ = false;
  bool reading_name_ = false;
  bool after_equals_ = false;
  char quote_ = 0;
  std::string tag_name_;
  std::string raw_text_element_;
};

}  // namespace

std::string RenderUITemplate(std::string_view text, const KeyValueMap& data) {
  const auto pieces = Parse(text);
  // An unparsable template yields the empty string, the same as any refused one.
  if (!pieces) return {};
  std::string out;
  Context context;
  for (const Piece& piece : *pieces) {
    if (!piece.is_action) {
      context.Literal(piece.text, out);
      continue;
    }
    // A reference inside a comment is dropped along with the comment, and the data is not
    // consulted.
    if (context.InComment()) {
      context.AfterValue();
      continue;
    }
    if (!context.ValueInText()) return {};
    // A field missing from data adds nothing, but it still counts as a placed value.
    if (const auto it = data.find(piece.text); it != data.end()) out += util::html::EscapeText(it->second);
    context.AfterValue();
  }
  // A template that ends inside a tag, comment or raw-text element is refused.
  if (!context.AtEndOfText()) return {};
  return out;
}

}  // namespace errcode
