/*
 * Implements the shared text helpers: Flatten walks a table tree depth-first, joining nested keys
 * with a separator into one buffer the result owns. NextRune steps through UTF-8 and replaces bad
 * bytes. FloatText and IsListOfTables help the writers pick output forms.
 */
#include "tools/sablefix/confstore/text.h"

#include "util/textconv.h"
#include "util/utf8.h"

namespace sablefix::confstore::text {

namespace {

// Appends the leaves' joined keys to `names` and records (offset, length)
// in `spans`: views are taken once the buffer stops growing.
void FlattenInto(const Table& table, bool top, std::string& path, char sep, std::vector<char>& names,
                 std::vector<std::pair<std::size_t, std::size_t>>& spans,
                 std::vector<const Value*>& values) {
  // base is the parent's path length. Resizing back to it after each key undoes the separator and
  // the key, so every sibling starts from the same prefix: with sep '.', "a" plus "b" gives "a.b",
  // then returns to "a".
  const std::size_t base = path.size();
  for (const auto& [key, value] : table) {
    if (!top) path += sep;
    path += key;
    if (value.is_table()) {
      FlattenInto(value.table(), false, path, sep, names, spans, values);
    } else {
      // Offsets rather than views, since later inserts may reallocate names.
      spans.emplace_back(names.size(), path.size());
      names.insert(names.end(), path.begin(), path.end());
      values.push_back(&value);
    }
    path.resize(base);
  }
}

}  // namespace

FlatLeaves Flatten(const Table& table, char sep) {
  FlatLeaves out;
  std::string path;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::vector<const Value*> values;
  FlattenInto(table, true, path, sep, out.names_, spans, values);
  out.leaves_.reserve(spans.size());
  // Only here, with names_ final, are the views safe to take.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    out.leaves_.emplace_back(std::string_view(out.names_.data() + spans[i].first, spans[i].second), values[i]);
  }
  return out;
}

char32_t NextRune(std::string_view s, std::size_t& i, std::string* out) {
  char32_t r;
  const std::size_t len = util::utf8::Decode(s, i, &r);
  // A decode length of zero means a bad byte; skipping exactly one byte still guarantees progress.
  if (len == 0) {
    if (out) util::utf8::Append(*out, util::utf8::kReplacement);
    ++i;
    return util::utf8::kReplacement;
  }
  if (out) out->append(s.substr(i, len));
  i += len;
  return r;
}

std::string FloatText(double f) {
  std::string s = util::FormatFloat(f);
  // Text such as "2" becomes "2.0".
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

bool IsListOfTables(const Value& v) {
  // An empty list yields false.
  if (!v.is_list() || v.list().empty()) return false;
  for (const Value& item : v.list()) {
    if (!item.is_table()) return false;
  }
  return true;
}

}  // namespace sablefix::confstore::text
