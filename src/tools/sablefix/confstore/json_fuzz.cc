// Any input: no crash, no hang; accepted input survives every writer and
// reads back from its own format's writer unchanged. Where the library's
// rules and the program's agree (UTF-8 throughout, no surrogate escape, no
// byte-order mark, no NUL, no number beyond a float), both accept the same
// texts as JSON.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/sablefix/confstore/fuzz_support.h"
#include "util/json_reader.h"
#include "util/utf8.h"

namespace {

// Whether the library takes the text as one JSON value; false too when its
// complaint is a number beyond a float, which the program's rules leave to
// the one converting the number.
class LibraryAcceptor final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    number_overflow = ex.id == 406;
    return false;
  }
  bool number_overflow = false;
};

// Where the two sets of rules part: the library steps over a byte-order
// mark, ends the input at a NUL byte and refuses ill-formed UTF-8 and lone
// surrogate escapes, which the program reads as U+FFFD.
bool RulesAgree(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF" || text.find('\0') != std::string_view::npos) return false;
  if (util::utf8::Valid(text) != text) return false;
  for (std::size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 1)) {
    if (i + 3 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D') &&
        std::string_view("89abcdefABCDEF").find(text[i + 3]) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablefix::confstore;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Table tree;
  if (!ParseJson(text, tree)) fuzz::CheckTree("json", tree, {}, true);

  if (RulesAgree(text)) {
    util::json::Reader reader(text, util::json::Reader::kNoLimit);
    const bool ours = reader.Skip() && reader.End();
    LibraryAcceptor library;
    const bool theirs = nlohmann::json::sax_parse(text.begin(), text.end(), &library);
    if (!library.number_overflow && ours != theirs) {
      fuzz::Fail(ours ? "the reader accepts what the library refuses" : "the reader refuses what the library accepts",
                 reader.error().value_or("") + "\n" + std::string(text));
    }
  }
  return 0;
}
