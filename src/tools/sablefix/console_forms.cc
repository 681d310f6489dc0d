#include "tools/sablefix/console_forms.h"

#include <optional>

#include "util/textconv.h"
#include "util/utf8.h"

namespace sablefix {

namespace {

// Appends the escape of a code point beyond ASCII: \uXXXX or \UXXXXXXXX.
void AppendRuneEscape(std::string& out, char32_t r) {
  static constexpr char kHex[] = "0123456789abcdef";
  int digits = r < 0x10000 ? 4 : 8;
  out += digits == 4 ? "\\u" : "\\U";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
}

}  // namespace

std::string QuoteASCII(std::string_view text) {
  // util::Quote leaves only printable, well-formed runes unescaped, so
  // every byte above 0x7f in its output starts a valid UTF-8 sequence.
  const std::string q = util::Quote(text);
  std::string out;
  for (size_t i = 0; i < q.size();) {
    unsigned char c = static_cast<unsigned char>(q[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t r;
    size_t len = util::utf8::Decode(q, i, &r);
    if (len == 0) {  // cannot happen, as said above; keeps the loop going all the same
      r = util::utf8::kReplacement;
      len = 1;
    }
    AppendRuneEscape(out, r);
    i += len;
  }
  return out;
}

std::string QuoteList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += QuoteASCII(items[i]);
  }
  return out + "]";
}

std::string FormatNicInfo(const models::VMCustomizedNicInfo& nic) {
  auto opt = [](const std::optional<std::string>& v) { return v ? *v : std::string("<nil>"); };
  std::string out = "{IpsInfo:";
  if (!nic.IpsInfo) {
    out += "<nil>";
  } else {
    out += "[";
    for (size_t i = 0; i < nic.IpsInfo->size(); ++i) {
      if (i) out += ' ';
      const auto& e = (*nic.IpsInfo)[i];
      if (!e) {
        out += "<nil>";
        continue;
      }
      out += "{DNSIps:" + e->DNSIps + " Gateway:" + e->Gateway +
             " PrefixLength:" + (e->PrefixLength ? std::to_string(*e->PrefixLength) : "<nil>") +
             " SourceIPAddress:" + opt(e->SourceIPAddress) + " TargetIPAddress:" + opt(e->TargetIPAddress) + "}";
    }
    out += "]";
  }
  out += " Mac:" + opt(nic.Mac) + " NetworkName:" + opt(nic.NetworkName) + "}";
  return out;
}

}  // namespace sablefix
