// PowerShell as the tools use it: a small tokenizer and evaluator for the
// commands they send with -Command, strict enough that a value that was not
// quoted as a literal changes what runs or fails loudly. Any error refuses
// the whole command: the machine keeps no change of it.
#include <algorithm>
#include <map>
#include <memory>

#include "util/utf16.h"
#include "winguest/machine.h"

namespace winguest {
namespace {

// Simulates PowerShell for commands sent to a simulated Windows machine. RunPowerShell reads the
// powershell options, takes the command text from -Command, -EncodedCommand or the first bare
// argument, saves the machine state, and runs one Interp over it; a failed reply restores the
// saved state. Interp tokenizes the whole command once into t_, then moves a cursor p_ through
// statements, pipelines, expressions and cmdlet arguments; script blocks stay as token ranges that
// RunBlock replays later with $_ bound. Cmdlets pass Values between pipeline stages, and reference
// Values find their adapter on the machine by index when read. Output is formatted into out_, the
// first error is kept in err_, and a set output encoding is returned with the reply.
constexpr const char* kNl = "\r\n";

// The five single-quote characters PowerShell accepts, and its four double quotes, in UTF-8.
size_t SingleQuoteLen(std::string_view s, size_t i) {
  // Returns how many bytes the single quote at i takes: 1 for an ASCII apostrophe, 3 for a
  // three-byte UTF-8 form, 0 when there is no quote; the i + 2 check keeps all three bytes in
  // range.
  if (i < s.size() && s[i] == '\'') return 1;
  if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    unsigned char c = static_cast<unsigned char>(s[i + 2]);
    if (c >= 0x98 && c <= 0x9B) return 3;  // U+2018 .. U+201B
  }
  return 0;
}

// Built like SingleQuoteLen, but its third-byte range does not overlap that one, so no character
// counts as both a single and a double quote.
size_t DoubleQuoteLen(std::string_view s, size_t i) {
  if (i < s.size() && s[i] == '"') return 1;
  if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    unsigned char c = static_cast<unsigned char>(s[i + 2]);
    if (c >= 0x9C && c <= 0x9E) return 3;  // U+201C .. U+201E
  }
  return 0;
}

// kType holds the text between the brackets, kWord any bare run of word bytes, and kEnd is
// appended once at the end so the parser always finds a last token to stop on.
enum class Tok {
  kWord, kString, kExpandable, kVar, kSemi, kPipe, kLParen, kRParen, kLBrace, kRBrace,
  kAtParen, kAtBrace, kComma, kEquals, kDot, kType, kColonColon, kEnd,
};

// text is the scanned text, for quoted strings their content without quotes; pos is the 0-based
// byte offset in the command that error messages report as "char:".
struct Token {
  Tok kind;
  std::string text;
  size_t pos;
};

// id becomes the FullyQualifiedErrorId line; pos is 0-based and is shown plus one.
struct ParseError {
  std::string message;
  std::string id;
  size_t pos = 0;
};

// A bare word ends at any byte up to and including space, at any listed punctuation, and at the
// start of either kind of quote. Other bytes at or above 0x80 stay in the word, and '-', ':' and
// '.' are word bytes, so "-Name:" and "1.5" each scan as one word.
bool IsWordChar(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c <= ' ') return false;
  if (std::string_view(";|(){},'\"$@=`[]&<>#").find(static_cast<char>(c)) != std::string_view::npos) return false;
  return SingleQuoteLen(s, i) == 0 && DoubleQuoteLen(s, i) == 0;
}

// Reads a quoted text starting at i up to its closing quote; a doubled
// quote stands for its second character. False when it does not end.
bool ScanQuoted(std::string_view s, size_t& i, size_t (*quote_len)(std::string_view, size_t), std::string& v) {
  // Steps over the opening quote, whichever of its one- or three-byte forms it is.
  i += quote_len(s, i);
  while (i < s.size()) {
    // A byte that is not a quote is copied as it is; any quote of the same family ends the text or
    // starts an escaped pair.
    size_t e = quote_len(s, i);
    if (!e) {
      v += s[i++];
      continue;
    }
    size_t e2 = quote_len(s, i + e);
    // A quote with no second quote right after it closes the text, and i is left just past it.
    if (!e2) {
      i += e;
      return true;
    }
    // Two quotes in a row keep only the second, so 'it''s' gives it's; the two need only be of the
    // same family, not the same character.
    v.append(s.substr(i + e, e2));
    i += e + e2;
  }
  // Reached the end without a closing quote; i now equals the size.
  return false;
}

// Reads the command in one pass into tokens with their offsets, and on success always ends the
// list with kEnd; on the first bad character it fills err and returns false, leaving out partly
// built.
bool Tokenize(std::string_view s, std::vector<Token>& out, ParseError& err) {
  size_t i = 0;
  auto fail = [&](size_t pos, std::string msg, std::string id) {
    err = {std::move(msg), std::move(id), pos};
    return false;
  };
  while (i < s.size()) {
    char c = s[i];
    size_t start = i;
    // glued tells whether the byte before this token is not whitespace; only the member-access dot
    // uses it, so "$a.Name" gives a kDot while "$a .Name" does not.
    bool glued = !out.empty() && start > 0 && !std::isspace(static_cast<unsigned char>(s[start - 1]));
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    // Line breaks and ';' both separate statements; a CR LF pair gives two kSemi tokens, which the
    // statement loops skip as empty statements.
    if (c == '\r' || c == '\n' || c == ';') {
      out.push_back({Tok::kSemi, std::string(1, c), start});
      ++i;
      continue;
    }
    struct Quoting {
      size_t (*quote_len)(std::string_view, size_t);
      Tok kind;
      const char* terminator;
    };
    // Single-quoted text becomes a literal kString and double-quoted text a kExpandable that
    // Expand handles when it is evaluated; at most one family matches a position.
    for (auto [quote_len, kind, terminator] : {Quoting{SingleQuoteLen, Tok::kString, "'"}, Quoting{DoubleQuoteLen, Tok::kExpandable, "\""}}) {
      if (!quote_len(s, i)) continue;
      std::string v;
      if (!ScanQuoted(s, i, quote_len, v))
        return fail(start, std::string("The string is missing the terminator: ") + terminator + ".", "TerminatorExpectedAtEndOfString");
      out.push_back({kind, v, start});
      break;
    }
    // i has moved only when a quoted string was read, so a move here means that token is done.
    if (i != start) continue;
    // The escape character and the '&', '<', '>' and '#' characters are refused outright, so text
    // that uses them stops the whole command instead of running in a different way.
    if (c == '`') return fail(start, "The escape character '`' outside a literal is not accepted by the simulated guest.", "UnexpectedToken");
    if (c == '&' || c == '<' || c == '>' || c == '#')
      return fail(start, std::string("Unexpected token '") + c + "' in expression or statement.", "UnexpectedToken");
    // A variable name takes letters, digits, '_' and ':'; "$(" and "${" are refused, and a '$'
    // with no name character after it is an error.
    if (c == '$') {
      if (i + 1 < s.size() && (s[i + 1] == '(' || s[i + 1] == '{'))
        return fail(start, "The subexpression '$" + std::string(1, s[i + 1]) + "' outside a literal is not accepted by the simulated guest.",
                    "UnexpectedToken");
      size_t j = i + 1;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == ':')) ++j;
      if (j == i + 1) return fail(start, "Unexpected token '$' in expression or statement.", "UnexpectedToken");
      out.push_back({Tok::kVar, std::string(s.substr(i + 1, j - i - 1)), start});
      i = j;
      continue;
    }
    // '@' is accepted only as the start of "@(" or "@{"; all other uses fail.
    if (c == '@') {
      if (i + 1 < s.size() && s[i + 1] == '(') {
        out.push_back({Tok::kAtParen, "@(", start});
        i += 2;
        continue;
      }
      if (i + 1 < s.size() && s[i + 1] == '{') {
        out.push_back({Tok::kAtBrace, "@{", start});
        i += 2;
        continue;
      }
      return fail(start, "Unrecognized token in source text.", "UnrecognizedToken");
    }
    // Counts bracket depth so a type such as [string[]] is one token: the depth goes 1, 2, 1, 0
    // and the token text is "string[]".
    if (c == '[') {
      int depth = 0;
      size_t j = i;
      for (; j < s.size(); ++j) {
        if (s[j] == '[') ++depth;
        if (s[j] == ']' && --depth == 0) break;
      }
      if (j >= s.size()) return fail(start, "Missing ] at end of type token.", "EndSquareBracketExpectedAtEndOfType");
      out.push_back({Tok::kType, std::string(s.substr(i + 1, j - i - 1)), start});
      i = j + 1;
      // A "::" right after the ']' becomes its own token with its own offset, which Statement and
      // Primary look for to tell static members apart from casts.
      if (s.substr(i, 2) == "::") {
        out.push_back({Tok::kColonColon, "::", i});
        i += 2;
      }
      continue;
    }
    // A dot is member access only when it touches a preceding ')' or variable; other dots fall
    // through and are read as part of a bare word.
    if (c == '.' && glued && (out.back().kind == Tok::kRParen || out.back().kind == Tok::kVar)) {
      out.push_back({Tok::kDot, ".", start});
      ++i;
      continue;
    }
    static const std::string_view kSingle = "|(){},=";
    // The index of c in kSingle picks the kind at the same index in kinds, so the two lists must
    // stay in the same order.
    if (size_t k = kSingle.find(c); k != std::string_view::npos) {
      static const Tok kinds[] = {Tok::kPipe, Tok::kLParen, Tok::kRParen, Tok::kLBrace, Tok::kRBrace, Tok::kComma, Tok::kEquals};
      out.push_back({kinds[k], std::string(1, c), start});
      ++i;
      continue;
    }
    // A ']' reaching this point had no opening '[' before it.
    if (c == ']') return fail(start, "Unexpected token ']' in expression or statement.", "UnexpectedToken");
    // Any other byte starts a bare word that runs up to the next byte IsWordChar rejects.
    size_t j = i;
    while (j < s.size() && IsWordChar(s, j)) ++j;
    out.push_back({Tok::kWord, std::string(s.substr(i, j - i)), start});
    i = j;
  }
  // kEnd takes the length of the command as its offset, so an error at the end points one past the
  // last character.
  out.push_back({Tok::kEnd, "", s.size()});
  return true;
}

// Values of the evaluator.
struct Value;
using Values = std::vector<Value>;

// A tagged value: t decides which fields count. b is used for kBool; i is used for kInt, for the
// adapter Index of kConfig and kNetAdapter, and for the return code of kMethodResult; s holds
// strings and the encoding name; a holds arrays; h holds a table of keys kept in insertion order;
// the block fields hold a token range.
struct Value {
  enum class T { kNull, kBool, kInt, kString, kArray, kHash, kConfig, kComputer, kNetAdapter, kMethodResult, kEncoding, kBlock };
  T t = T::kNull;
  bool b = false;
  long long i = 0;
  std::string s;
  // Copying a Value copies these pointers, so the copies share one array or table.
  std::shared_ptr<Values> a;
  std::shared_ptr<std::vector<std::pair<std::string, Value>>> h;
  // block_begin is the index in Interp::t_ of the first token after '{' and block_end the index of
  // the matching '}'; they only make sense with the Interp that tokenized them.
  size_t block_begin = 0, block_end = 0;

  static Value Bool(bool v) { Value r; r.t = T::kBool; r.b = v; return r; }
  static Value Int(long long v) { Value r; r.t = T::kInt; r.i = v; return r; }
  static Value Str(std::string v) { Value r; r.t = T::kString; r.s = std::move(v); return r; }
  static Value Arr(Values v) { Value r; r.t = T::kArray; r.a = std::make_shared<Values>(std::move(v)); return r; }
  // Reference kinds store only a number, which is looked up on the machine each time a member is
  // read.
  static Value Ref(T t, long long i) { Value r; r.t = t; r.i = i; return r; }
};

// Turns machine JSON into Values: booleans, integers, strings and arrays map directly (arrays
// element by element), other numbers become their JSON text, and objects and null become $null.
Value FromJson(const Json& j) {
  if (j.is_boolean()) return Value::Bool(j.get<bool>());
  if (j.is_number_integer()) return Value::Int(j.get<long long>());
  if (j.is_string()) return Value::Str(j.get<std::string>());
  if (j.is_array()) {
    Values v;
    for (const auto& x : j) v.push_back(FromJson(x));
    return Value::Arr(std::move(v));
  }
  if (j.is_number()) return Value::Str(j.dump());
  return Value();
}

// Flattens pipeline output: arrays unroll one level.
Values Unroll(const Value& v) {
  // Unrolls only one level, so nested arrays stay single items; $null yields no items, so a null
  // result feeds nothing down a pipeline.
  if (v.t == Value::T::kArray) return *v.a;
  if (v.t == Value::T::kNull) return {};
  return {v};
}

// The reverse of Unroll for results: no items gives $null, one item gives that item itself and
// more give an array, so a query that finds one instance yields a plain value.
Value Collect(Values v) {
  if (v.empty()) return Value();
  if (v.size() == 1) return v[0];
  return Value::Arr(std::move(v));
}

// Swaps ':' for '-' before calling Upper, so "aa:bb" becomes "AA-BB" through those two steps.
std::string MacHyphen(std::string mac) {
  std::replace(mac.begin(), mac.end(), ':', '-');
  return Upper(mac);
}

// Each Interp runs one command. Methods return false after an error has been recorded, and every
// caller returns at once, so parsing never recovers from an error.
class Interp {
 public:
  Interp(Machine& m, std::string command) : m_(m), command_(std::move(command)) {}

  // Statements are separated by kSemi tokens, and after each one the next token must be a
  // separator or the end. On failure only err_ is returned with status 1, so the output of
  // statements that already ran is dropped; the encoding is returned only on success.
  Reply Run() {
    ParseError pe;
    if (!Tokenize(command_, t_, pe)) return ParserFailure(pe);
    bool ok = true;
    while (ok && Peek().kind != Tok::kEnd) {
      if (Peek().kind == Tok::kSemi) {
        ++p_;
        continue;
      }
      ok = Statement();
      if (ok && Peek().kind != Tok::kSemi && Peek().kind != Tok::kEnd) ok = Unexpected();
    }
    Reply r;
    if (!ok) {
      r.status = 1;
      r.err = err_;
      return r;
    }
    r.out = out_;
    r.encoding = encoding_;
    return r;
  }

 private:
  // Clamps to the last token, which Tokenize makes kEnd, so looking past the end keeps returning
  // kEnd; Run reaches the parser only after tokenizing succeeds, so t_ is never empty here.
  const Token& Peek(size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }

  Reply ParserFailure(const ParseError& pe) {
    Reply r;
    r.status = 1;
    // The column is the offset plus one, so an error at offset 0 reads "char:1", and the whole
    // command is echoed after "+ ".
    r.err = "At line:1 char:" + std::to_string(pe.pos + 1) + kNl + "+ " + command_ + kNl + pe.message + kNl +
            "    + CategoryInfo          : ParserError: (:) [], ParentContainsErrorRecordException" + kNl +
            "    + FullyQualifiedErrorId : " + pe.id + kNl + " " + kNl;
    return r;
  }

  bool Fail(const std::string& source, const std::string& message, const std::string& category, const std::string& id) {
    // The first error wins: once err_ is set, later calls keep it and only return false, so a
    // failure deep in a block is not replaced by the errors of the callers that unwind.
    if (!err_.empty()) return false;
    // Runtime errors always point at char:1; only parser-style errors report the offset of a
    // token.
    err_ = (source.empty() ? "" : source + " : ") + message + kNl + "At line:1 char:1" + kNl + "+ " + command_ + kNl +
           "    + CategoryInfo          : " + category + kNl + "    + FullyQualifiedErrorId : " + id + kNl + " " + kNl;
    return false;
  }

  // Reports the current token as a parser error at its own offset; err_ is assigned directly, with
  // no check of whether it is already set.
  bool Unexpected() {
    const Token& tk = Peek();
    ParseError pe{"Unexpected token '" + tk.text + "' in expression or statement.", "UnexpectedToken", tk.pos};
    Reply r = ParserFailure(pe);
    err_ = r.err;
    return false;
  }

  bool Expect(Tok k) {
    if (Peek().kind != k) return Unexpected();
    ++p_;
    return true;
  }

  // --- statements ---------------------------------------------------------

  bool Statement() {
    // Assignment: the variable name is lowered so $X and $x are the same variable, and the
    // pipeline result is passed through Collect, so a single result is stored as a plain value.
    if (Peek().kind == Tok::kVar && Peek(1).kind == Tok::kEquals) {
      std::string name = Lower(Peek().text);
      p_ += 2;
      Values v;
      if (!Pipeline(v)) return false;
      vars_[name] = Collect(std::move(v));
      return true;
    }
    // Four tokens of lookahead find the [type]::Member = value form before it could be taken for
    // an expression.
    if (Peek().kind == Tok::kType && Peek(1).kind == Tok::kColonColon && Peek(2).kind == Tok::kWord &&
        Peek(3).kind == Tok::kEquals) {
      // The console's encodings: the output one decides how this call's answer is written.
      std::string type = Lower(Peek().text), member = Lower(Peek(2).text);
      // Only the console's two encoding properties can be set; any other static assignment is
      // reported at the type token.
      if ((type != "console" && type != "system.console") || (member != "outputencoding" && member != "inputencoding"))
        return Unexpected();
      p_ += 4;
      Value v;
      if (!Expr(v)) return false;
      // The right side must be an encoding value, which only the UTF8, Unicode and
      // encoding-constructor forms in Primary produce.
      if (v.t != Value::T::kEncoding)
        return Fail("", "Exception setting \"" + member + "\": \"Cannot convert the value to type \"System.Text.Encoding\".\"",
                    "NotSpecified: (:) [], SetValueInvocationException", "ExceptionWhenSetting");
      // InputEncoding is checked in the same way but not stored.
      if (member == "outputencoding") encoding_ = v.s;
      return true;
    }
    // Any other statement is a pipeline whose results are formatted and appended to out_.
    Values v;
    if (!Pipeline(v)) return false;
    Emit(v);
    return true;
  }

  // A word that starts a command: bare, not starting with '-', and not all digits, so "5" is read
  // as a number and "-1" falls through to an expression.
  bool IsCommandWord(const Token& tk) const {
    if (tk.kind != Tok::kWord || tk.text.empty() || tk.text[0] == '-') return false;
    if (IsDigits(tk.text)) return false;
    return true;
  }

  // The first element is either a command, which is given no input and has_input false, or an
  // expression whose value is unrolled so an array feeds its items one at a time. Every stage
  // after a '|' must be a command and receives the previous stage's items with has_input true.
  bool Pipeline(Values& out) {
    Values cur;
    bool has_input = false;
    if (IsCommandWord(Peek())) {
      if (!Command(cur, false, cur)) return false;
    } else {
      Value v;
      if (!Expr(v)) return false;
      cur = Unroll(v);
    }
    has_input = true;
    while (Peek().kind == Tok::kPipe) {
      ++p_;
      if (!IsCommandWord(Peek())) return Unexpected();
      Values next;
      if (!Command(cur, has_input, next)) return false;
      cur = std::move(next);
    }
    out = std::move(cur);
    return true;
  }

  // --- expressions --------------------------------------------------------

  bool Expr(Value& v) {
    // One comparison or one comma list on top of Unary. -eq and -ne compare the ToText of both
    // sides with IEquals, so 5 -eq '5' is true.
    Value first;
    if (!Unary(first)) return false;
    if (Peek().kind == Tok::kWord && (IEquals(Peek().text, "-eq") || IEquals(Peek().text, "-ne"))) {
      bool ne = IEquals(Peek().text, "-ne");
      ++p_;
      Value rhs;
      if (!Unary(rhs)) return false;
      bool eq = IEquals(ToText(first), ToText(rhs));
      v = Value::Bool(ne ? !eq : eq);
      return true;
    }
    if (Peek().kind != Tok::kComma) {
      v = std::move(first);
      return true;
    }
    // A comma list collects Unary values into one array, so 1,2 gives an array of two integers.
    Values items{first};
    while (Peek().kind == Tok::kComma) {
      ++p_;
      Value next;
      if (!Unary(next)) return false;
      items.push_back(std::move(next));
    }
    v = Value::Arr(std::move(items));
    return true;
  }

  bool Unary(Value& v) {
    // A [type] prefix casts the Unary that follows it, recursively, so [int][string]5 applies the
    // inner cast first; a type followed by "::" is left to Primary.
    if (Peek().kind == Tok::kType && Peek(1).kind != Tok::kColonColon) {
      std::string type = Peek().text;
      ++p_;
      Value inner;
      if (!Unary(inner)) return false;
      return Cast(type, inner, v);
    }
    if (!Primary(v)) return false;
    // Member access can repeat, as in $a.B.C; each step replaces v with the member read through
    // Member, and a member followed by '(' is refused as a method call.
    while (Peek().kind == Tok::kDot) {
      ++p_;
      if (Peek().kind != Tok::kWord) return Unexpected();
      std::string member = Peek().text;
      ++p_;
      if (Peek().kind == Tok::kLParen) return Fail("", "Method calls on values are not accepted by the simulated guest: " + member + "()",
                                                   "NotSpecified: (:) [], RuntimeException", "UnsupportedForm");
      v = Member(v, member);
    }
    return true;
  }

  bool Primary(Value& v) {
    // A copy of the token, since p_ moves before the text is used.
    const Token tk = Peek();
    switch (tk.kind) {
      case Tok::kString:
        ++p_;
        v = Value::Str(tk.text);
        return true;
      case Tok::kExpandable: {
        ++p_;
        std::string s;
        if (!Expand(tk.text, s)) return false;
        v = Value::Str(s);
        return true;
      }
      case Tok::kWord: {
        long long n;
        // In expression mode a bare word is valid only as an integer; other words are unexpected
        // here, unlike in argument mode.
        if (ParseInt(tk.text, n)) {
          ++p_;
          v = Value::Int(n);
          return true;
        }
        return Unexpected();
      }
      case Tok::kVar: {
        ++p_;
        std::string name = Lower(tk.text);
        // $true, $false and $null are checked before vars_, so assigning to them never changes
        // what they read back.
        if (name == "true") v = Value::Bool(true);
        else if (name == "false") v = Value::Bool(false);
        else if (name == "null") v = Value();
        else if (name == "_") {
          // $_ exists only while RunBlock runs a script block.
          if (!in_block_) return Fail("", "The variable '$_' is used outside a script block.", "InvalidOperation", "VariableIsUndefined");
          v = dollar_;
        } else if (auto it = vars_.find(name); it != vars_.end()) v = it->second;
        else return Fail("", "The variable '$" + tk.text + "' cannot be retrieved because it has not been set.",
                         "InvalidOperation: (" + tk.text + ":String) [], RuntimeException", "VariableIsUndefined");
        return true;
      }
      // A parenthesized pipeline needs its ')' and its result is collected, so one item stays a
      // scalar.
      case Tok::kLParen: {
        ++p_;
        Values out;
        if (!Pipeline(out)) return false;
        if (!Expect(Tok::kRParen)) return false;
        v = Collect(std::move(out));
        return true;
      }
      // @( ) runs each statement inside, adds their items in order, and always gives an array,
      // even for one item or none.
      case Tok::kAtParen: {
        ++p_;
        Values items;
        while (Peek().kind != Tok::kRParen) {
          if (Peek().kind == Tok::kSemi) {
            ++p_;
            continue;
          }
          Values part;
          if (!Pipeline(part)) return false;
          items.insert(items.end(), part.begin(), part.end());
          if (Peek().kind != Tok::kSemi && Peek().kind != Tok::kRParen) return Unexpected();
        }
        ++p_;
        v = Value::Arr(std::move(items));
        return true;
      }
      // A table literal: keys are bare words or quoted strings, values are Expr, and entries are
      // separated by ';' or line breaks, which also tokenize as kSemi. A repeated key is refused
      // after its value has been evaluated.
      case Tok::kAtBrace: {
        ++p_;
        v.t = Value::T::kHash;
        v.h = std::make_shared<std::vector<std::pair<std::string, Value>>>();
        while (Peek().kind != Tok::kRBrace) {
          if (Peek().kind == Tok::kSemi) {
            ++p_;
            continue;
          }
          if (Peek().kind != Tok::kWord && Peek().kind != Tok::kString) return Unexpected();
          std::string key = Peek().text;
          ++p_;
          if (!Expect(Tok::kEquals)) return false;
          Value val;
          if (!Expr(val)) return false;
          for (const auto& [k, _] : *v.h)
            if (IEquals(k, key))
              return Fail("", "Duplicate keys '" + key + "' are not allowed in hash literals.", "ParserError", "DuplicateKeyInHashLiteral");
          v.h->emplace_back(key, std::move(val));
          if (Peek().kind != Tok::kSemi && Peek().kind != Tok::kRBrace) return Unexpected();
        }
        ++p_;
        return true;
      }
      // A static member: a leading "system." is dropped so [System.Text.Encoding] and
      // [Text.Encoding] match the same case. Empty parentheses leave arg as $null.
      case Tok::kType: {
        if (Peek(1).kind != Tok::kColonColon || Peek(2).kind != Tok::kWord) return Unexpected();
        std::string type = Lower(tk.text), member = Lower(Peek(2).text);
        if (type.rfind("system.", 0) == 0) type = type.substr(7);
        std::string member_text = Peek(2).text;
        p_ += 3;
        if (Peek().kind == Tok::kLParen) {
          ++p_;
          Value arg;
          if (Peek().kind != Tok::kRParen && !Expr(arg)) return false;
          if (!Expect(Tok::kRParen)) return false;
          // Constructing either encoding class gives the same encoding value as the matching
          // static property below.
          if ((type == "text.utf8encoding" || type == "text.unicodeencoding") && member == "new") {
            v.t = Value::T::kEncoding;
            v.s = type == "text.utf8encoding" ? "utf-8" : "utf-16le";
            return true;
          }
          // Reading a boolean: a bool passes through, and other input is trimmed and compared with
          // IEquals, so [bool]::Parse(' TRUE ') gives $true while 'yes' fails.
          if ((type == "convert" && member == "toboolean") || ((type == "bool" || type == "boolean") && member == "parse")) {
            std::string s = Trim(ToText(arg));
            if (arg.t == Value::T::kBool) v = arg;
            else if (IEquals(s, "true")) v = Value::Bool(true);
            else if (IEquals(s, "false")) v = Value::Bool(false);
            else return Fail("", "Exception calling \"" + member_text + "\" with \"1\" argument(s): \"String was not recognized as a valid Boolean.\"",
                             "NotSpecified: (:) [], MethodInvocationException", "FormatException");
            return true;
          }
          return Fail("", "Static method [" + tk.text + "]::" + member_text + " is not accepted by the simulated guest.",
                      "NotSpecified: (:) [], RuntimeException", "UnsupportedForm");
        }
        // The static property form, such as [Text.Encoding]::UTF8, without parentheses.
        if ((type == "text.encoding") && (member == "utf8" || member == "unicode")) {
          v.t = Value::T::kEncoding;
          v.s = member == "utf8" ? "utf-8" : "utf-16le";
          return true;
        }
        return Fail("", "Static member [" + tk.text + "]::" + member + " is not accepted by the simulated guest.",
                    "NotSpecified: (:) [], RuntimeException", "UnsupportedForm");
      }
      // Both '{' and "@{" open a level because both close with '}', so a table literal inside a
      // block does not end the block early.
      case Tok::kLBrace: {
        // A script block: kept as a token range, run later by the cmdlet.
        size_t begin = ++p_;
        int depth = 1;
        while (Peek().kind != Tok::kEnd) {
          if (Peek().kind == Tok::kLBrace || Peek().kind == Tok::kAtBrace) ++depth;
          if (Peek().kind == Tok::kRBrace && --depth == 0) break;
          ++p_;
        }
        // kEnd was reached before the matching '}'; the error points at the opening brace.
        if (Peek().kind != Tok::kRBrace) {
          ParseError pe{"Missing closing '}' in statement block or type definition.", "MissingEndCurlyBrace", tk.pos};
          err_ = ParserFailure(pe).err;
          return false;
        }
        v.t = Value::T::kBlock;
        v.block_begin = begin;
        // block_end points at the closing '}', and p_ then steps past it; the tokens in between
        // are not evaluated until RunBlock runs them.
        v.block_end = p_;
        ++p_;
        return true;
      }
      default:
        return Unexpected();
    }
  }

  // Double-quoted strings: literal text and $($_.Property) only.
  bool Expand(const std::string& raw, std::string& out) {
    // Copies the text byte by byte, replacing each allowed expansion.
    for (size_t i = 0; i < raw.size();) {
      if (raw[i] == '`') return Fail("", "The escape character '`' is not accepted by the simulated guest in \"" + raw + "\".",
                                     "ParserError", "UnsupportedForm");
      // A '$' at the end of the text or followed by a space is kept as literal text, so "cost $ 5"
      // stays as written.
      if (raw[i] != '$' || i + 1 >= raw.size() || raw[i + 1] == ' ') {
        out += raw[i++];
        continue;
      }
      const std::string prefix = "$($_.";
      // The only accepted expansion is $($_.Name) inside a script block; "$x", "$env:X" or $( )
      // around anything else refuse the whole command.
      if (raw.compare(i, prefix.size(), prefix) != 0 || !in_block_)
        return Fail("", "Only $($_.Property) expands in a string for the simulated guest: \"" + raw + "\".", "ParserError", "UnsupportedForm");
      size_t j = i + prefix.size();
      size_t k = j;
      while (k < raw.size() && (std::isalnum(static_cast<unsigned char>(raw[k])) || raw[k] == '_')) ++k;
      // The property name must be letters, digits or '_' with a ')' directly after it.
      if (k == j || k >= raw.size() || raw[k] != ')')
        return Fail("", "Only $($_.Property) expands in a string for the simulated guest: \"" + raw + "\".", "ParserError", "UnsupportedForm");
      // Inserts the text of $_'s member; an unknown property reads as $null and inserts nothing.
      out += ToText(Member(dollar_, raw.substr(j, k - j)));
      i = k + 1;
    }
    return true;
  }

  // Lowers the type, drops a leading "system.", and treats a trailing "[]" as a cast of each
  // unrolled input item that gives an array, so [uint16[]]'1' gives an array of one.
  bool Cast(std::string type, const Value& in, Value& out) {
    type = Lower(type);
    if (type.rfind("system.", 0) == 0) type = type.substr(7);
    bool array = type.size() > 2 && type.substr(type.size() - 2) == "[]";
    std::string elem = array ? type.substr(0, type.size() - 2) : type;
    // Casts one value: string and bool casts cannot fail; integer casts look up the type's range
    // and .NET name before any value is converted.
    auto one = [&](const Value& v, Value& r) -> bool {
      if (elem == "string") {
        r = Value::Str(ToText(v));
        return true;
      }
      if (elem == "bool" || elem == "boolean") {
        r = Value::Bool(Truthy(v));
        return true;
      }
      long long lo = 0, hi = 0;
      std::string net;
      if (elem == "uint16") lo = 0, hi = 65535, net = "System.UInt16";
      else if (elem == "uint32") lo = 0, hi = 4294967295LL, net = "System.UInt32";
      else if (elem == "int" || elem == "int32") lo = -2147483648LL, hi = 2147483647LL, net = "System.Int32";
      else return Fail("", "Unable to find type [" + type + "] in the simulated guest.", "InvalidOperation", "TypeNotFound");
      long long n;
      // An integer is used as it is, a bool as 0 or 1, and anything else is parsed from its
      // trimmed text.
      bool ok = v.t == Value::T::kInt ? (n = v.i, true) : v.t == Value::T::kBool ? (n = v.b, true) : ParseInt(Trim(ToText(v)), n);
      // Values outside the range fail like unparsable ones: [uint16]'70000' parses to 70000, which
      // is above 65535, so it fails.
      if (!ok || n < lo || n > hi)
        return Fail("", "Cannot convert value \"" + ToText(v) + "\" to type \"" + net + "\". Error: \"Input string was not in a correct format.\"",
                    "InvalidArgument: (:) [], RuntimeException", "InvalidCastFromStringToInteger");
      r = Value::Int(n);
      return true;
    };
    if (!array) return one(in, out);
    Values items;
    for (const auto& v : Unroll(in)) {
      Value r;
      if (!one(v, r)) return false;
      items.push_back(std::move(r));
    }
    out = Value::Arr(std::move(items));
    return true;
  }

  // A one-element array has the truth of its element and a longer array is always true, so
  // @($false) is false while @($false,$false) is true; tables, references, encodings and blocks
  // count as true.
  static bool Truthy(const Value& v) {
    switch (v.t) {
      case Value::T::kNull: return false;
      case Value::T::kBool: return v.b;
      case Value::T::kInt: return v.i != 0;
      case Value::T::kString: return !v.s.empty();
      case Value::T::kArray: return v.a->size() > 1 || (v.a->size() == 1 && Truthy((*v.a)[0]));
      default: return true;
    }
  }

  // The text PowerShell's string conversion gives.
  std::string ToText(const Value& v) {
    // Arrays print their elements' text joined by single spaces, at every level of nesting;
    // reference kinds print a class-and-key line, and encodings and blocks print nothing.
    switch (v.t) {
      case Value::T::kNull: return "";
      case Value::T::kBool: return v.b ? "True" : "False";
      case Value::T::kInt: return std::to_string(v.i);
      case Value::T::kString: return v.s;
      case Value::T::kArray: {
        std::string r;
        for (size_t i = 0; i < v.a->size(); ++i) r += (i ? " " : "") + ToText((*v.a)[i]);
        return r;
      }
      case Value::T::kHash: return "System.Collections.Hashtable";
      case Value::T::kConfig: return "Win32_NetworkAdapterConfiguration (Index = " + std::to_string(v.i) + ")";
      case Value::T::kComputer: return "Win32_ComputerSystem (Name = \"" + m_.HostName() + "\")";
      case Value::T::kNetAdapter: return "MSFT_NetAdapter (CreationClassName = \"MSFT_NetAdapter\", DeviceID = \"" +
                                         StrProp(*Adapter(v), "SettingID") + "\")";
      case Value::T::kMethodResult: return "Microsoft.Management.Infrastructure.CimMethodResult";
      default: return "";
    }
  }

  // Finds the adapter JSON through the machine by the Index stored in i; Member checks the result
  // for null before using it.
  Json* Adapter(const Value& v) { return m_.ByIndex(v.i); }

  // Reads a property the way PowerShell would show it. Configuration instances read the adapter
  // JSON directly (names that IsOwnKey accepts give $null); network adapters map MSFT names onto
  // the same JSON, so ifIndex reads InterfaceIndex and Status is always "Up". Unknown names give
  // $null.
  Value Member(const Value& v, const std::string& name) {
    switch (v.t) {
      case Value::T::kConfig: {
        Json* a = Adapter(v);
        if (!a || IsOwnKey(name)) return Value();
        const Json* p = Prop(*a, name);
        return p ? FromJson(*p) : Value();
      }
      case Value::T::kComputer:
        if (IEquals(name, "Manufacturer")) return Value::Str(m_.Manufacturer());
        if (IEquals(name, "Name")) return Value::Str(m_.HostName());
        return Value();
      case Value::T::kNetAdapter: {
        Json* a = Adapter(v);
        if (!a) return Value();
        if (IEquals(name, "Name") || IEquals(name, "ifAlias") || IEquals(name, "InterfaceAlias")) return Value::Str(StrProp(*a, "NetConnectionID"));
        if (IEquals(name, "ifIndex") || IEquals(name, "InterfaceIndex")) return Value::Int(IntProp(*a, "InterfaceIndex"));
        if (IEquals(name, "InterfaceDescription")) return Value::Str(StrProp(*a, "Description"));
        if (IEquals(name, "MacAddress")) return Value::Str(MacHyphen(StrProp(*a, "MACAddress")));
        if (IEquals(name, "InterfaceGuid")) return Value::Str(StrProp(*a, "SettingID"));
        if (IEquals(name, "Status")) return Value::Str("Up");
        return Value();
      }
      case Value::T::kMethodResult:
        if (IEquals(name, "ReturnValue")) return Value::Int(v.i);
        return Value();
      case Value::T::kHash:
        for (const auto& [k, val] : *v.h)
          if (IEquals(k, name)) return val;
        return Value();
      // On an array the member is read from every element, $null results are dropped and the rest
      // are collected, so the Name of two adapters gives two names.
      case Value::T::kArray: {
        Values r;
        for (const auto& x : *v.a) {
          Value mv = Member(x, name);
          if (mv.t != Value::T::kNull) r.push_back(mv);
        }
        return Collect(std::move(r));
      }
      default:
        return Value();
    }
  }

  // --- cmdlets ------------------------------------------------------------

  struct Args {
    // Named values are kept in the order given, and Get returns the first whose name IEquals
    // matches; positional values wait here until BindPositional assigns them names.
    std::vector<std::pair<std::string, Value>> named;
    Values positional;
    const Value* Get(std::string_view name) const {
      for (const auto& [k, v] : named)
        if (IEquals(k, name)) return &v;
      return nullptr;
    }
    bool Has(std::string_view name) const { return Get(name) != nullptr; }
  };

  // Lists the parameters each cmdlet accepts; ParseArgs refuses any other name, and BindPositional
  // fills positional in the order given here.
  struct CmdletInfo {
    std::string name;
    std::vector<std::string> params;    // take a value
    std::vector<std::string> switches;  // take none (or -Name:$value)
    std::vector<std::string> positional;  // the parameters values without a name bind to, in order
  };

  static const CmdletInfo* FindCmdlet(const std::string& word) {
    // Only these cmdlets exist; any other word fails as a command that is not recognized.
    static const std::vector<CmdletInfo> cmdlets = {
        {"Get-CimInstance", {"ClassName", "Filter", "Namespace", "Query", "Property", "ErrorAction"}, {}, {"ClassName"}},
        {"Invoke-CimMethod", {"InputObject", "ClassName", "MethodName", "Arguments", "Namespace", "ErrorAction"}, {"Confirm"}, {"MethodName"}},
        {"ForEach-Object", {"Process"}, {}, {"Process"}},
        {"Where-Object", {"FilterScript", "Property", "Value"}, {"EQ"}, {"Property", "Value"}},
        {"Select-Object", {"Property", "ExpandProperty", "First"}, {}, {"Property"}},
        {"Format-List", {"Property"}, {}, {"Property"}},
        {"Format-Table", {"Property"}, {"AutoSize"}, {"Property"}},
        {"Out-String", {}, {}, {}},
        {"Out-Null", {}, {}, {}},
        {"Write-Output", {"InputObject"}, {}, {"InputObject"}},
        {"Get-NetAdapter", {"Name", "InterfaceIndex", "InterfaceDescription", "ErrorAction"}, {"IncludeHidden", "Physical"}, {"Name"}},
        {"Rename-NetAdapter", {"Name", "InterfaceIndex", "InputObject", "NewName", "ErrorAction"}, {"PassThru", "Confirm"}, {"Name", "NewName"}},
        {"Set-NetIPInterface",
         {"InterfaceIndex", "InterfaceAlias", "InterfaceMetric", "AddressFamily", "AutomaticMetric", "ErrorAction"},
         {"PassThru", "Confirm"},
         {"InterfaceAlias"}},
    };
    // Aliases are looked up in lower case and map to the full cmdlet name before the cmdlet table
    // is searched.
    static const std::map<std::string, std::string> aliases = {
        {"gcim", "Get-CimInstance"}, {"foreach", "ForEach-Object"}, {"%", "ForEach-Object"}, {"where", "Where-Object"},
        {"?", "Where-Object"}, {"select", "Select-Object"}, {"fl", "Format-List"}, {"ft", "Format-Table"},
        {"echo", "Write-Output"}, {"write", "Write-Output"}};
    std::string name = word;
    if (auto it = aliases.find(Lower(word)); it != aliases.end()) name = it->second;
    for (const auto& c : cmdlets)
      if (IEquals(c.name, name)) return &c;
    return nullptr;
  }

  // Values without a name go to the cmdlet's positional parameters not
  // named already (a script block to the block parameter); one too many is
  // PowerShell's binding error.
  bool BindPositional(const CmdletInfo& info, Args& args) {
    // Write-Output gathers every positional value, after any -InputObject, into one InputObject:
    // "echo a b" binds InputObject to an array of 'a' and 'b'.
    Values values = std::move(args.positional);
    args.positional.clear();
    if (info.name == "Write-Output" && !values.empty()) {
      if (args.Has("InputObject")) values.insert(values.begin(), *args.Get("InputObject"));
      args.named.erase(std::remove_if(args.named.begin(), args.named.end(), [](const auto& p) { return p.first == "InputObject"; }),
                       args.named.end());
      args.named.emplace_back("InputObject", values.size() == 1 ? values[0] : Value::Arr(values));
      return true;
    }
    size_t next = 0;
    for (auto& v : values) {
      std::string target;
      // A script block binds to the block parameter wherever it stands, before the positional list
      // is consulted.
      if (v.t == Value::T::kBlock && (info.name == "ForEach-Object" || info.name == "Where-Object"))
        target = info.name == "ForEach-Object" ? "Process" : "FilterScript";
      // next moves along the positional list, skipping parameters already given by name: for
      // "Where-Object Name -EQ x", Name binds to Property and x to Value.
      while (target.empty() && next < info.positional.size())
        if (!args.Has(info.positional[next])) target = info.positional[next++];
        else ++next;
      // A value left over, or a block whose parameter was already named, is PowerShell's
      // positional binding error.
      if (target.empty() || args.Has(target))
        return Fail(info.name, "A positional parameter cannot be found that accepts argument '" + ToText(v) + "'.",
                    "InvalidArgument: (:) [" + info.name + "], ParameterBindingException", "PositionalParameterNotFound," + info.name);
      args.named.emplace_back(target, std::move(v));
    }
    return true;
  }

  // Reads arguments until a token that ends the command (end, separator, '|', ')' or '}') and then
  // binds the positional ones.
  bool ParseArgs(const CmdletInfo& info, Args& args) {
    for (;;) {
      const Token& tk = Peek();
      if (tk.kind == Tok::kEnd || tk.kind == Tok::kSemi || tk.kind == Tok::kPipe || tk.kind == Tok::kRParen ||
          tk.kind == Tok::kRBrace)
        return BindPositional(info, args);
      // A parameter is a word starting with '-' whose second character is not a digit, so -5 is a
      // value; a trailing ':' marks the -Name:value form.
      if (tk.kind == Tok::kWord && tk.text.size() > 1 && tk.text[0] == '-' && !std::isdigit(static_cast<unsigned char>(tk.text[1]))) {
        std::string name = tk.text.substr(1);
        bool colon = !name.empty() && name.back() == ':';
        if (colon) name.pop_back();
        ++p_;
        auto match = [&](const std::vector<std::string>& list) -> std::string {
          for (const auto& n : list)
            if (IEquals(n, name)) return n;
          return "";
        };
        // A switch is true unless written with a colon, in which case the Unary right after it
        // gives its value, as in -Confirm:$false.
        if (std::string sw = match(info.switches); !sw.empty()) {
          Value v = Value::Bool(true);
          if (colon && !Unary(v)) return false;
          args.named.emplace_back(sw, v);
          continue;
        }
        // Names must match in full with IEquals; no prefix or abbreviation of a parameter name is
        // accepted.
        std::string pn = match(info.params);
        if (pn.empty())
          return Fail(info.name, "A parameter cannot be found that matches parameter name '" + name + "'.",
                      "InvalidArgument: (:) [" + info.name + "], ParameterBindingException", "NamedParameterNotFound," + info.name);
        Value v;
        if (!ArgValue(v)) return false;
        // A parameter given twice is refused, after its second value has been read.
        if (args.Has(pn))
          return Fail(info.name, "Cannot bind parameter because parameter '" + pn + "' is specified more than once.",
                      "InvalidArgument: (:) [" + info.name + "], ParameterBindingException", "ParameterAlreadyBound," + info.name);
        args.named.emplace_back(pn, std::move(v));
        continue;
      }
      Value v;
      if (!ArgValue(v)) return false;
      args.positional.push_back(std::move(v));
    }
  }

  // A value in argument mode: a bare word is text.
  bool ArgValue(Value& v) {
    // In argument mode a bare word that is not all digits is a string, so Get-CimInstance
    // Win32_ComputerSystem passes the class name as text, while digits go through Unary and become
    // integers.
    const Token& tk = Peek();
    if (tk.kind == Tok::kEnd || tk.kind == Tok::kSemi || tk.kind == Tok::kPipe) return Unexpected();
    if (tk.kind == Tok::kWord && !IsDigits(tk.text)) {
      ++p_;
      v = Value::Str(tk.text);
      return true;
    }
    if (!Unary(v)) return false;
    // A comma list takes bare words as strings here, so -Property Name,Index gives an array of two
    // strings.
    if (Peek().kind == Tok::kComma) {  // a list in argument mode
      Values items{v};
      while (Peek().kind == Tok::kComma) {
        ++p_;
        Value next;
        if (Peek().kind == Tok::kWord && !IsDigits(Peek().text)) {
          next = Value::Str(Peek().text);
          ++p_;
        } else if (!Unary(next)) {
          return false;
        }
        items.push_back(std::move(next));
      }
      v = Value::Arr(std::move(items));
    }
    return true;
  }

  // Resolves the cmdlet, reads its arguments and dispatches by the cmdlet's canonical name; out is
  // written only when the cmdlet succeeds.
  bool Command(const Values& input, bool has_input, Values& out) {
    std::string word = Peek().text;
    const CmdletInfo* info = FindCmdlet(word);
    if (!info)
      return Fail(word, "The term '" + word + "' is not recognized as the name of a cmdlet, function, script file, or operable program "
                  "known to the simulated guest.", "ObjectNotFound: (" + word + ":String) [], CommandNotFoundException",
                  "CommandNotFoundException");
    ++p_;
    Args args;
    if (!ParseArgs(*info, args)) return false;
    const std::string& n = info->name;
    Values result;
    bool ok;
    if (n == "Get-CimInstance") ok = GetCimInstance(args, result);
    else if (n == "Invoke-CimMethod") ok = InvokeCimMethod(args, input, has_input, result);
    else if (n == "ForEach-Object") ok = ForEach(args, input, result);
    else if (n == "Where-Object") ok = Where(args, input, result);
    else if (n == "Select-Object") ok = Select(args, input, result);
    else if (n == "Format-List") ok = FormatListCmd(args, input, result);
    else if (n == "Format-Table" || n == "Out-String") {
      // Format-Table and Out-String both render their input with the default formatting into one
      // string; when that string ends in a line break, a later Format prints it unchanged.
      std::string text = Format(input);
      result.push_back(Value::Str(text));
      ok = true;
    } else if (n == "Out-Null") ok = true;
    else if (n == "Write-Output") {
      // Write-Output passes pipeline input first and then the unrolled InputObject items.
      result = input;
      if (const Value* io = args.Get("InputObject")) {
        Values u = Unroll(*io);
        result.insert(result.end(), u.begin(), u.end());
      }
      ok = true;
    } else if (n == "Get-NetAdapter") ok = GetNetAdapter(args, result);
    else if (n == "Rename-NetAdapter") ok = RenameNetAdapter(args, input, result);
    else ok = SetNetIPInterface(args, result);
    if (!ok) return false;
    out = std::move(result);
    return true;
  }

  // Saves the cursor, $_ and the block flag, replays the block's tokens with $_ set to item, and
  // puts all three back even after a failure, so blocks nested in blocks resume correctly. The
  // pipelines' items are collected, not formatted.
  bool RunBlock(const Value& block, const Value& item, Values& out) {
    size_t saved = p_;
    Value saved_dollar = dollar_;
    bool saved_in = in_block_;
    dollar_ = item;
    in_block_ = true;
    p_ = block.block_begin;
    bool ok = true;
    while (ok && p_ < block.block_end) {
      if (Peek().kind == Tok::kSemi) {
        ++p_;
        continue;
      }
      Values part;
      ok = Pipeline(part);
      if (ok) out.insert(out.end(), part.begin(), part.end());
      // Each statement in the block must end at a separator or at the block's end.
      if (ok && p_ < block.block_end && Peek().kind != Tok::kSemi) ok = Unexpected();
    }
    p_ = saved;
    dollar_ = saved_dollar;
    in_block_ = saved_in;
    return ok;
  }

  // Only a script block value counts; a string passed as -Process or -FilterScript is treated as
  // missing.
  const Value* BlockArg(const Args& args, const char* name) {
    const Value* b = args.Get(name);
    return b && b->t == Value::T::kBlock ? b : nullptr;
  }

  // Runs the block once per input item and joins all their outputs; with no input the block never
  // runs.
  bool ForEach(const Args& args, const Values& input, Values& out) {
    const Value* block = BlockArg(args, "Process");
    if (!block) return Fail("ForEach-Object", "A script block is required.", "InvalidArgument", "UnsupportedForm");
    for (const auto& item : input)
      if (!RunBlock(*block, item, out)) return false;
    return true;
  }

  // With a block, an item is kept when the block's collected output is truthy.
  bool Where(const Args& args, const Values& input, Values& out) {
    if (const Value* block = BlockArg(args, "FilterScript")) {
      for (const auto& item : input) {
        Values r;
        if (!RunBlock(*block, item, r)) return false;
        if (Truthy(Collect(r))) out.push_back(item);
      }
      return true;
    }
    // Where-Object Property -EQ Value
    const Value* prop = args.Get("Property");
    const Value* value = args.Get("Value");
    // The other accepted form needs Property, Value and the EQ switch; the item's member and the
    // value are compared as text with IEquals.
    if (!prop || !value || !args.Has("EQ")) return Fail("Where-Object", "Unsupported Where-Object form.", "InvalidArgument", "UnsupportedForm");
    for (const auto& item : input)
      if (IEquals(ToText(Member(item, ToText(*prop))), ToText(*value))) out.push_back(item);
    return true;
  }

  // -First trims the items before -ExpandProperty or -Property apply. -ExpandProperty outputs the
  // unrolled member values of each item; -Property builds one table per item with keys in the
  // order given.
  bool Select(const Args& args, const Values& input, Values& out) {
    Values items = input;
    if (const Value* first = args.Get("First")) {
      long long n;
      if (!ParseInt(ToText(*first), n) || n < 0) return Fail("Select-Object", "Invalid -First value.", "InvalidArgument", "UnsupportedForm");
      if (items.size() > static_cast<size_t>(n)) items.resize(static_cast<size_t>(n));
    }
    if (const Value* ex = args.Get("ExpandProperty")) {
      for (const auto& item : items) {
        Values u = Unroll(Member(item, ToText(*ex)));
        out.insert(out.end(), u.begin(), u.end());
      }
      return true;
    }
    const Value* props = args.Get("Property");
    if (!props) {
      out = items;
      return true;
    }
    for (const auto& item : items) {
      Value h;
      h.t = Value::T::kHash;
      h.h = std::make_shared<std::vector<std::pair<std::string, Value>>>();
      for (const auto& p : Unroll(*props)) h.h->emplace_back(ToText(p), Member(item, ToText(p)));
      out.push_back(h);
    }
    return true;
  }

  // Writes one list block per input item, with the given properties or the kind's default ones,
  // and returns everything as one string ending in a line break, which Format later prints
  // unchanged; with no input the result is a single line break.
  bool FormatListCmd(const Args& args, const Values& input, Values& out) {
    const Value* props = args.Get("Property");
    std::string text;
    for (const auto& item : input) {
      std::vector<std::pair<std::string, Value>> rows;
      if (props)
        for (const auto& p : Unroll(*props)) rows.emplace_back(ToText(p), Member(item, ToText(p)));
      else
        rows = DefaultProps(item);
      text += ListBlock(rows);
    }
    if (!text.empty()) text += kNl;
    out.push_back(Value::Str(text + kNl));
    return true;
  }

  // --- CIM ----------------------------------------------------------------

  // One WQL condition list: Prop op value [AND ...].
  bool MatchesWql(const Value& inst, const std::string& where, bool& ok) {
    // ok reports a malformed condition separately from a false match; the caller turns a false ok
    // into an error.
    ok = true;
    std::string rest = where;
    while (true) {
      // Splits at the first " and " found in a lowered copy, so AND and And also separate
      // conditions.
      size_t and_pos = Lower(rest).find(" and ");
      std::string cond = Trim(rest.substr(0, and_pos));
      // The operator is the first '=', '<' or '!', and at least one character of name must come
      // before it.
      size_t op = cond.find_first_of("=<!");
      if (op == std::string::npos || op == 0) {
        ok = false;
        return false;
      }
      std::string name = Trim(cond.substr(0, op));
      // '!=' and '<>' negate; for "<>" the value starts after the '>'.
      bool negate = cond[op] != '=';
      size_t vstart = cond.find('=', op);
      if (negate && cond.compare(op, 2, "<>") == 0) vstart = op + 1;
      if (vstart == std::string::npos) {
        ok = false;
        return false;
      }
      std::string value = Trim(cond.substr(vstart + 1));
      // A quoted value loses its quotes; an unquoted one must be all digits or TRUE/FALSE, so
      // "Index = 3 AND IPEnabled = TRUE" is accepted.
      if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      else if (!IsDigits(value) && !IEquals(value, "TRUE") && !IEquals(value, "FALSE"))
        ok = false;
      // The property name may contain only letters, digits and '_'.
      for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') ok = false;
      if (!ok) return false;
      // Compared as text with IEquals, so the value TRUE matches a property that prints as True.
      bool eq = IEquals(ToText(Member(inst, name)), value);
      // When the result equals negate, this condition fails and so the whole list fails.
      if (eq == negate) return false;
      if (and_pos == std::string::npos) return true;
      // Skips the five characters of " and " and reads the next condition.
      rest = rest.substr(and_pos + 5);
    }
  }

  // Only two classes have instances: one configuration per machine adapter, keyed by its Index,
  // and one computer system.
  bool Instances(const std::string& cls, Values& out) {
    if (IEquals(cls, "Win32_NetworkAdapterConfiguration")) {
      for (auto& a : m_.adapters()) out.push_back(Value::Ref(Value::T::kConfig, IntProp(a, "Index")));
      return true;
    }
    if (IEquals(cls, "Win32_ComputerSystem")) {
      out.push_back(Value::Ref(Value::T::kComputer, 0));
      return true;
    }
    return Fail("Get-CimInstance", "Invalid class ", "MetadataError: (root\\cimv2:" + cls + ":String) [Get-CimInstance], CimException",
                "HRESULT 0x80041010,Microsoft.Management.Infrastructure.CimCmdlets.GetCimInstanceCommand");
  }

  // The namespace, if given, must be root\cimv2 with either slash. A query must be "select * from
  // Class", optionally followed by " where " and conditions; 14 and 7 are the lengths of those two
  // prefixes.
  bool GetCimInstance(const Args& args, Values& out) {
    std::string cls, filter;
    if (const Value* ns = args.Get("Namespace")) {
      std::string n = Lower(ToText(*ns));
      std::replace(n.begin(), n.end(), '/', '\\');
      if (n != "root\\cimv2") return Fail("Get-CimInstance", "Invalid namespace ", "MetadataError", "HRESULT 0x8004100e");
    }
    if (const Value* q = args.Get("Query")) {
      std::string query = Trim(ToText(*q));
      std::string lq = Lower(query);
      if (lq.rfind("select * from ", 0) != 0) return Fail("Get-CimInstance", "Invalid query ", "InvalidArgument", "HRESULT 0x80041017");
      std::string rest = query.substr(14);
      size_t w = Lower(rest).find(" where ");
      cls = Trim(rest.substr(0, w));
      if (w != std::string::npos) filter = rest.substr(w + 7);
    } else {
      const Value* c = args.Get("ClassName");
      if (!c) return Fail("Get-CimInstance", "A class name is required.", "InvalidArgument", "UnsupportedForm");
      cls = ToText(*c);
      if (const Value* f = args.Get("Filter")) filter = ToText(*f);
    }
    Values all;
    if (!Instances(cls, all)) return false;
    for (const auto& inst : all) {
      bool ok = true;
      // Each instance is tested against the filter; a malformed filter fails when the first
      // instance is tested, and with no instances it is never checked.
      if (filter.empty() || MatchesWql(inst, filter, ok)) out.push_back(inst);
      if (!ok) return Fail("Get-CimInstance", "Invalid query ", "InvalidArgument: (:) [Get-CimInstance], CimException",
                           "HRESULT 0x80041017,Microsoft.Management.Infrastructure.CimCmdlets.GetCimInstanceCommand");
    }
    return true;
  }

  // A hashtable value converted to the CIM parameter's type.
  bool ToCim(const std::string& method, const std::string& param, const Value& v, Json& out) {
    // ParamType decides the conversion: string refuses arrays, bool follows Truthy, uint16[] needs
    // integers from 0 to 65535, and any other type becomes an array of strings; a single value
    // becomes a one-element array through Unroll.
    std::string type = ParamType(method, param);
    if (type == "string") {
      if (v.t == Value::T::kArray) return Fail("Invoke-CimMethod", "Type mismatch for parameter \"" + param + "\"", "InvalidType", "HRESULT 0x80041005");
      out = ToText(v);
      return true;
    }
    if (type == "bool") {
      if (v.t == Value::T::kBool) out = v.b;
      else out = Truthy(v);  // PowerShell's conversion: any non-empty text is true
      return true;
    }
    out = Json::array();
    for (const auto& item : Unroll(v)) {
      if (type == "uint16[]") {
        long long n;
        if (item.t == Value::T::kInt) n = item.i;
        else if (!ParseInt(Trim(ToText(item)), n))
          return Fail("Invoke-CimMethod", "Type mismatch for parameter \"" + param + "\"", "InvalidType", "HRESULT 0x80041005");
        if (n < 0 || n > 65535) return Fail("Invoke-CimMethod", "Type mismatch for parameter \"" + param + "\"", "InvalidType", "HRESULT 0x80041005");
        out.push_back(n);
      } else {
        out.push_back(ToText(item));
      }
    }
    return true;
  }

  // The method must have known parameters or be EnableDHCP. -Arguments must be a table literal
  // whose keys are all parameters of that method, converted by ToCim and sent under the spelling
  // given.
  bool InvokeCimMethod(const Args& args, const Values& input, bool has_input, Values& out) {
    const Value* mn = args.Get("MethodName");
    if (!mn) return Fail("Invoke-CimMethod", "The MethodName parameter is required.", "InvalidArgument", "UnsupportedForm");
    std::string method = ToText(*mn);
    if (MethodParams(method).empty() && !IEquals(method, "EnableDHCP"))
      return Fail("Invoke-CimMethod", "Method not found ", "MetadataError", "HRESULT 0x80041055");
    Json cim_args = Json::object();
    if (const Value* a = args.Get("Arguments")) {
      if (a->t != Value::T::kHash)
        return Fail("Invoke-CimMethod", "Cannot process argument transformation on parameter 'Arguments'.", "InvalidData", "ParameterArgumentTransformationError");
      for (const auto& [k, v] : *a->h) {
        if (ParamType(method, k).empty())
          return Fail("Invoke-CimMethod", "The parameter is incorrect. ", "InvalidArgument: (Win32_NetworkAdapterConfiguration:String) [Invoke-CimMethod], CimException",
                      "HRESULT 0x80041008");
        Json j;
        if (!ToCim(method, k, v, j)) return false;
        cim_args[k] = j;
      }
    }
    // Targets come from -InputObject, else -ClassName for static methods (called with no adapter),
    // else pipeline input, where an empty pipeline is a success with no result.
    Values targets;
    if (const Value* io = args.Get("InputObject")) {
      targets = Unroll(*io);
      if (targets.empty())
        return Fail("Invoke-CimMethod", "Cannot bind argument to parameter 'InputObject' because it is null.",
                    "InvalidData: (:) [Invoke-CimMethod], ParameterBindingValidationException",
                    "ParameterArgumentValidationErrorNullNotAllowed,Microsoft.Management.Infrastructure.CimCmdlets.InvokeCimMethodCommand");
    } else if (const Value* cls = args.Get("ClassName")) {
      if (!IEquals(ToText(*cls), "Win32_NetworkAdapterConfiguration") || !IsStaticMethod(method))
        return Fail("Invoke-CimMethod", "Invalid method ", "InvalidArgument", "HRESULT 0x80041055");
      std::string error;
      int rv = InvokeConfigMethod(m_, nullptr, method, cim_args, error);
      if (rv < 0) return Fail("Invoke-CimMethod", error, "InvalidArgument", "UnsupportedForm");
      out.push_back(Value::Ref(Value::T::kMethodResult, rv));
      return true;
    } else if (has_input) {
      targets = input;
      if (targets.empty()) return true;
    } else {
      return Fail("Invoke-CimMethod", "An instance or class is required.", "InvalidArgument", "UnsupportedForm");
    }
    // Each target must be a configuration instance; a negative return code from InvokeConfigMethod
    // is an error, and changes made for earlier targets are undone by RunPowerShell's restore.
    for (const auto& t : targets) {
      if (t.t != Value::T::kConfig) return Fail("Invoke-CimMethod", "Invalid method ", "InvalidArgument", "HRESULT 0x80041055");
      std::string error;
      int rv = InvokeConfigMethod(m_, Adapter(t), method, cim_args, error);
      if (rv < 0) return Fail("Invoke-CimMethod", error, "InvalidArgument", "UnsupportedForm");
      out.push_back(Value::Ref(Value::T::kMethodResult, rv));
    }
    return true;
  }

  // --- NetAdapter -----------------------------------------------------------

  bool UInt32Arg(const std::string& cmdlet, const std::string& param, const Value& v, long long& n) {
    // An integer value is used as it is; any other value must parse as a whole number from 0 to
    // 4294967295.
    if (v.t == Value::T::kInt) n = v.i;
    else if (!ParseInt(Trim(ToText(v)), n) || n < 0 || n > 4294967295LL)
      return Fail(cmdlet, "Cannot process argument transformation on parameter '" + param + "'. Cannot convert value \"" + ToText(v) +
                  "\" to type \"System.UInt32\". Error: \"Input string was not in a correct format.\"",
                  "InvalidData: (:) [" + cmdlet + "], ParameterBindingArgumentTransformationException",
                  "ParameterArgumentTransformationError," + cmdlet);
    return true;
  }

  // Builds PowerShell's error for parameters that cannot be used together.
  bool AmbiguousSet(const std::string& cmdlet) {
    return Fail(cmdlet, "Parameter set cannot be resolved using the specified named parameters.",
                "InvalidArgument: (:) [" + cmdlet + "], ParameterBindingException", "AmbiguousParameterSet," + cmdlet);
  }

  // Builds the not-found error text for one lookup property and value.
  bool NotFound(const std::string& cmdlet, const std::string& prop, const std::string& value) {
    return Fail(cmdlet, "No MSFT_NetAdapter objects found with property '" + prop + "' equal to '" + value +
                "'.  Verify the value of the property and retry.",
                "ObjectNotFound: (" + value + ":String) [" + cmdlet + "], CimJobException", "CmdletizationQuery_NotFound_" + prop + "," + cmdlet);
  }

  // The adapters that -InterfaceIndex or -Name (or its position) select;
  // `selected` false when neither is given.
  bool SelectNetAdapters(const std::string& cmdlet, const Args& args, Values& out, bool& selected) {
    // Name and InterfaceIndex cannot both be given. Looking up by index also refuses an adapter
    // whose NetConnectionID is empty, so at most one adapter is selected, and selected reports
    // whether either parameter was given.
    const Value* name = args.Get("Name");
    const Value* idx = args.Get("InterfaceIndex");
    selected = idx || name;
    if (idx && name) return AmbiguousSet(cmdlet);
    Json* a = nullptr;
    if (idx) {
      long long n;
      if (!UInt32Arg(cmdlet, "InterfaceIndex", *idx, n)) return false;
      a = m_.ByInterfaceIndex(n);
      if (!a || StrProp(*a, "NetConnectionID").empty()) return NotFound(cmdlet, "InterfaceIndex", std::to_string(n));
    } else if (name) {
      a = m_.ByConnectionName(ToText(*name));
      if (!a) return NotFound(cmdlet, "Name", ToText(*name));
    }
    if (a) out.push_back(Value::Ref(Value::T::kNetAdapter, IntProp(*a, "Index")));
    return true;
  }

  // With no selection, lists every adapter that has a non-empty NetConnectionID, in the machine's
  // order.
  bool GetNetAdapter(const Args& args, Values& out) {
    bool selected;
    if (!SelectNetAdapters("Get-NetAdapter", args, out, selected)) return false;
    if (!selected)
      for (auto& a : m_.adapters())
        if (!StrProp(a, "NetConnectionID").empty()) out.push_back(Value::Ref(Value::T::kNetAdapter, IntProp(a, "Index")));
    return true;
  }

  // NewName must give non-empty text. Targets come from Name or InterfaceIndex, else -InputObject,
  // else pipeline input; each must be a network adapter. RenameConnection returns error text,
  // empty on success, and -PassThru outputs each renamed adapter.
  bool RenameNetAdapter(const Args& args, const Values& input, Values& out) {
    const Value* nn = args.Get("NewName");
    if (!nn) return Fail("Rename-NetAdapter", "The NewName parameter is required.", "InvalidArgument", "UnsupportedForm");
    std::string new_name = ToText(*nn);
    if (new_name.empty())
      return Fail("Rename-NetAdapter", "Cannot validate argument on parameter 'NewName'. The argument is null or empty.",
                  "InvalidData: (:) [Rename-NetAdapter], ParameterBindingValidationException", "ParameterArgumentValidationError,Rename-NetAdapter");
    Values targets;
    bool selected;
    if (!SelectNetAdapters("Rename-NetAdapter", args, targets, selected)) return false;
    if (!selected) targets = args.Has("InputObject") ? Unroll(*args.Get("InputObject")) : input;
    for (const auto& t : targets) {
      if (t.t != Value::T::kNetAdapter) return Fail("Rename-NetAdapter", "The input object is not a network adapter.", "InvalidArgument", "UnsupportedForm");
      Json* a = Adapter(t);
      std::string error = RenameConnection(m_, *a, new_name);
      if (!error.empty())
        return Fail("Rename-NetAdapter", error, "ResourceExists: (MSFT_NetAdapter:ROOT/StandardCimv2/MSFT_NetAdapter) [Rename-NetAdapter], CimException",
                    "Windows System Error 5010,Rename-NetAdapter");
      if (args.Has("PassThru")) out.push_back(t);
    }
    return true;
  }

  // Finds one interface by index or alias, refusing both or neither. AddressFamily and
  // AutomaticMetric are only checked for allowed values; InterfaceMetric is the only change this
  // writes, and it marks the machine as changed.
  bool SetNetIPInterface(const Args& args, Values& out) {
    Json* a = nullptr;
    if (args.Has("InterfaceIndex") && args.Has("InterfaceAlias")) return AmbiguousSet("Set-NetIPInterface");
    if (const Value* idx = args.Get("InterfaceIndex")) {
      long long n;
      if (!UInt32Arg("Set-NetIPInterface", "InterfaceIndex", *idx, n)) return false;
      a = m_.ByInterfaceIndex(n);
      if (!a)
        return Fail("Set-NetIPInterface", "No MSFT_NetIPInterface objects found with property 'InterfaceIndex' equal to '" + std::to_string(n) +
                    "'.  Verify the value of the property and retry.", "ObjectNotFound: (" + std::to_string(n) + ":UInt32) [Set-NetIPInterface], CimJobException",
                    "CmdletizationQuery_NotFound_InterfaceIndex,Set-NetIPInterface");
    } else if (const Value* alias = args.Get("InterfaceAlias")) {
      a = m_.ByConnectionName(ToText(*alias));
      if (!a)
        return Fail("Set-NetIPInterface", "No MSFT_NetIPInterface objects found with property 'InterfaceAlias' equal to '" + ToText(*alias) +
                    "'.  Verify the value of the property and retry.", "ObjectNotFound", "CmdletizationQuery_NotFound_InterfaceAlias,Set-NetIPInterface");
    } else {
      return Fail("Set-NetIPInterface", "An interface is required.", "InvalidArgument", "UnsupportedForm");
    }
    if (const Value* fam = args.Get("AddressFamily")) {
      std::string f = ToText(*fam);
      if (!IEquals(f, "IPv4") && !IEquals(f, "IPv6"))
        return Fail("Set-NetIPInterface", "Cannot process argument transformation on parameter 'AddressFamily'.", "InvalidData", "ParameterArgumentTransformationError,Set-NetIPInterface");
    }
    if (const Value* am = args.Get("AutomaticMetric")) {
      std::string v = ToText(*am);
      if (!IEquals(v, "Enabled") && !IEquals(v, "Disabled"))
        return Fail("Set-NetIPInterface", "Cannot process argument transformation on parameter 'AutomaticMetric'.", "InvalidData", "ParameterArgumentTransformationError,Set-NetIPInterface");
    }
    if (const Value* metric = args.Get("InterfaceMetric")) {
      long long n;
      if (!UInt32Arg("Set-NetIPInterface", "InterfaceMetric", *metric, n)) return false;
      SetProp(*a, "IPConnectionMetric", n);
      m_.MarkChanged();
    }
    (void)out;
    return true;
  }

  // --- output ---------------------------------------------------------------

  std::vector<std::pair<std::string, Value>> DefaultProps(const Value& v) {
    // The properties shown by default for each kind, in display order; a table shows its keys in
    // insertion order, and other kinds show none.
    std::vector<std::pair<std::string, Value>> rows;
    std::vector<std::string> names;
    if (v.t == Value::T::kConfig) names = {"DHCPEnabled", "IPAddress", "DefaultIPGateway", "DNSDomain", "ServiceName", "Description", "Index"};
    else if (v.t == Value::T::kComputer) names = {"Name", "Manufacturer"};
    else if (v.t == Value::T::kNetAdapter) names = {"Name", "InterfaceDescription", "ifIndex", "Status", "MacAddress"};
    else if (v.t == Value::T::kMethodResult) names = {"ReturnValue"};
    else if (v.t == Value::T::kHash)
      for (const auto& [k, _] : *v.h) names.push_back(k);
    for (const auto& n : names) rows.emplace_back(n, Member(v, n));
    return rows;
  }

  // Arrays are shown in braces with ", " between items, as {a, b}; other values use ToText.
  std::string ListText(const Value& v) {
    if (v.t != Value::T::kArray) return ToText(v);
    std::string r = "{";
    for (size_t i = 0; i < v.a->size(); ++i) r += (i ? ", " : "") + ToText((*v.a)[i]);
    return r + "}";
  }

  // Pads keys to the widest one so the colons line up: with Name and Manufacturer both are 12
  // wide. Each block starts with a blank line.
  std::string ListBlock(const std::vector<std::pair<std::string, Value>>& rows) {
    size_t w = 0;
    for (const auto& [k, _] : rows) w = std::max(w, k.size());
    std::string r = kNl;
    for (const auto& [k, v] : rows) r += k + std::string(w - k.size(), ' ') + " : " + ListText(v) + kNl;
    return r;
  }

  // Pads on the right by default and on the left for right-aligned numbers; longer text is never
  // cut.
  static std::string Pad(std::string s, size_t w, bool right = false) {
    if (s.size() >= w) return s;
    return right ? std::string(w - s.size(), ' ') + s : s + std::string(w - s.size(), ' ');
  }

  // PowerShell's default formatting of a statement's output.
  std::string Format(const Values& values) {
    // Groups consecutive values of the same kind and formats each group as a whole, so mixed
    // output gets one heading per run.
    std::string r;
    for (size_t i = 0; i < values.size();) {
      const Value& v = values[i];
      size_t j = i;
      while (j < values.size() && values[j].t == v.t) ++j;
      if (v.t == Value::T::kMethodResult) {
        r += std::string(kNl) + "ReturnValue PSComputerName" + kNl + "----------- --------------" + kNl;
        // Each return code is right-aligned to the width of the ReturnValue heading, 11
        // characters.
        for (size_t k = i; k < j; ++k) r += Pad(std::to_string(values[k].i), 11, true) + "                " + kNl;
        r += std::string(kNl) + kNl;
      } else if (v.t == Value::T::kNetAdapter) {
        r += std::string(kNl) + "Name                      InterfaceDescription                    ifIndex Status       MacAddress             LinkSpeed" + kNl +
             "----                      --------------------                    ------- ------       ----------             ---------" + kNl;
        for (size_t k = i; k < j; ++k) {
          const Value& a = values[k];
          // Fixed column widths; Status and LinkSpeed are always printed as the same text.
          r += Pad(ToText(Member(a, "Name")), 25) + " " + Pad(ToText(Member(a, "InterfaceDescription")), 39) + " " +
               Pad(ToText(Member(a, "ifIndex")), 7, true) + " " + Pad("Up", 12) + " " + Pad(ToText(Member(a, "MacAddress")), 22) +
               " " + Pad("1 Gbps", 9, true) + kNl;
        }
        r += kNl;
      } else if (v.t == Value::T::kHash && v.h->size() <= 4) {
        // Selected objects of up to four properties print as a table.
        std::vector<size_t> widths;
        std::string head, rule;
        for (const auto& [k, _] : *v.h) {
          widths.push_back(k.size());
          head += (head.empty() ? "" : " ") + k;
          rule += (rule.empty() ? "" : " ") + std::string(k.size(), '-');
        }
        r += std::string(kNl) + head + kNl + rule + kNl;
        for (size_t k = i; k < j; ++k) {
          std::string row;
          size_t col = 0;
          for (const auto& [_, val] : *values[k].h) {
            bool number = val.t == Value::T::kInt;
            row += (col ? " " : "") + Pad(ListText(val), col < widths.size() ? widths[col] : 0, number);
            ++col;
          }
          r += row + kNl;
        }
        r += std::string(kNl) + kNl;
      } else if (v.t == Value::T::kConfig || v.t == Value::T::kComputer || v.t == Value::T::kHash) {
        for (size_t k = i; k < j; ++k) r += ListBlock(DefaultProps(values[k]));
        r += std::string(kNl) + kNl;
      } else if (v.t == Value::T::kString && !v.s.empty() && v.s.back() == '\n') {
        for (size_t k = i; k < j; ++k) r += values[k].s;  // already formatted text
      } else if (v.t != Value::T::kNull && v.t != Value::T::kBlock && v.t != Value::T::kEncoding) {
        for (size_t k = i; k < j; ++k) r += ToText(values[k]) + kNl;
      }
      i = j;
    }
    return r;
  }

  // Only top-level statements reach here; block output goes back to the cmdlet that ran the block.
  void Emit(const Values& values) { out_ += Format(values); }

  Machine& m_;
  std::string command_;
  // Every token of the command, ending with kEnd; script blocks and p_ are indexes into this list.
  std::vector<Token> t_;
  size_t p_ = 0;
  // out_ collects formatted output; err_ holds the first recorded error, so it stays empty while
  // nothing has failed.
  std::string out_, err_;
  // Empty unless a statement set the console output encoding.
  std::string encoding_;
  // Keyed by lowered name, as Statement stores them.
  std::map<std::string, Value> vars_;
  // The current $_ and whether a block is running; only RunBlock sets these, and it puts them back
  // afterwards.
  Value dollar_;
  bool in_block_ = false;
};

// Decodes base64 with the standard alphabet, stopping at the first '=' and refusing any other
// character, whitespace included. Each character adds 6 bits, and a byte is emitted whenever 8 are
// held: "QQ==" gives 16 and 16, 12 bits, and emits (1040 >> 4) & 0xff = 65; bits left over are
// dropped.
bool Base64Decode(std::string_view in, std::string& out) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  unsigned buf = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    int v = val(c);
    if (v < 0) return false;
    buf = (buf << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buf >> bits) & 0xff);
    }
  }
  return true;
}

}  // namespace

Reply RunPowerShell(Machine& m, const std::vector<std::string>& args) {
  Reply usage;
  usage.status = 1;
  std::string command;
  bool have_command = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = Lower(args[i]);
    // Options are compared in lower case, and a leading '/' counts as '-'.
    if (!a.empty() && a[0] == '/') a[0] = '-';
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string ignored;
    if (a == "-noprofile" || a == "-nop" || a == "-noninteractive" || a == "-nologo") continue;
    // These options take a value that is skipped; a missing value ends option parsing and so leads
    // to the no-command error.
    if (a == "-executionpolicy" || a == "-ep" || a == "-inputformat" || a == "-outputformat" || a == "-windowstyle") {
      if (!value(ignored)) break;
      continue;
    }
    if (a == "-command" || a == "-c") {
      // -Command takes every remaining argument, joined with single spaces.
      for (size_t j = i + 1; j < args.size(); ++j) command += (j > i + 1 ? " " : "") + args[j];
      have_command = true;
      break;
    }
    if (a == "-encodedcommand" || a == "-enc" || a == "-e") {
      std::string b64, bytes;
      // The decoded bytes must pair up as UTF-16, so an odd count is refused like bad base64.
      if (!value(b64) || !Base64Decode(b64, bytes) || bytes.size() % 2) {
        usage.err = "Cannot process the command because the value specified with -EncodedCommand is not properly encoded.\r\n";
        return usage;
      }
      std::u16string u16;
      // Pairs bytes low byte first, so the text is read as UTF-16LE before conversion to UTF-8;
      // option parsing then continues.
      for (size_t k = 0; k + 1 < bytes.size(); k += 2)
        u16 += static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) | (static_cast<unsigned char>(bytes[k + 1]) << 8));
      command = util::Utf16ToUtf8(u16);
      have_command = true;
      continue;
    }
    // Any other option is refused before the command is run.
    if (!a.empty() && a[0] == '-') {
      usage.err = "winguest: powershell option not understood by the simulated guest: " + args[i] + "\r\n";
      return usage;
    }
    // The first other argument starts the command, as with -Command.
    for (size_t j = i; j < args.size(); ++j) command += (j > i ? " " : "") + args[j];
    have_command = true;
    break;
  }
  if (!have_command) {
    usage.err = "winguest: powershell without a command is not supported by the simulated guest\r\n";
    return usage;
  }
  // Saves the whole machine state and its changed flag, so a failed command leaves nothing behind,
  // even changes made by its earlier statements.
  Json backup = m.state();
  bool was_changed = m.changed();
  Reply r = Interp(m, command).Run();
  if (r.status != 0) m.Restore(std::move(backup), was_changed);
  return r;
}

}  // namespace winguest
