/*
 * Keeps the process-wide registry of error types and builds the two texts each error shows.
 * Register records single types in call order, and registerCatalogueTypes, run once through Init,
 * marks where in that order the whole constant catalogue counts as registered. CodeToTypeMap and
 * RegisteredTypeList read the shared Registry on every call and splice the catalogue in at that
 * mark. Each registration goes to the encoding's TypeRegistry first and touches the Registry only
 * when that registry accepts it.
 */
#include "common/errcode/errcode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errcode/catalogue.h"
#include "common/errcode/type_registry.h"
#include "common/errcode/ui_template.h"
#include "util/html.h"

namespace errcode {
namespace {

// The catalogue is registered as a whole, from its constant tables; single
// Register calls are kept beside it.
struct Registry {
  bool catalogue = false;
  std::size_t catalogue_at = 0;                 // how many single calls came before it
  std::vector<const ConcreteType*> calls;       // single calls, in call order
  std::map<std::uint64_t, std::size_t> by_code;  // code to the last single call under it
};

// The registry is built on its first call, so a Register call made during another file's static
// initialization still finds it constructed.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::map<std::string, std::string, std::less<>>& TheValErrMap() {
  static std::map<std::string, std::string, std::less<>> map;
  return map;
}

// Gives lower-case hex without leading zeros: 0x50EB gives "50eb" and 0 gives "0". A 64-bit value
// needs at most 16 digits, so the 17-byte buffer always holds it.
std::string Hex(std::uint64_t v) {
  char buf[17];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, 16);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string ErrorCodeImpl::formatErrorMessage(std::string_view msg, std::uint64_t code) const {
  std::string basic(msg);
  basic += " (error=0x";
  basic += Hex(code);
  basic += ')';
  // Without entries the message is returned undecoded, so "a &amp; b" stays as written.
  if (KVMap.empty()) return basic;

  std::vector<std::string> entries;
  entries.reserve(KVMap.size());
  for (const auto& [key, value] : KVMap) entries.push_back(key + "=\"" + value + "\", ");
  // Whole entry texts, separators included, decide the order: "A1=..." sorts
  // before "A=...".
  std::sort(entries.begin(), entries.end());

  std::string text = "[";
  for (const auto& e : entries) text += e;
  text.resize(text.size() - 2);
  text += "] ";
  text += basic;
  return util::html::UnescapeString(text);
}

std::string ErrorCodeImpl::formatUIErrorMessage(std::string_view msg) const {
  return util::html::UnescapeString(RenderUITemplate(msg, KVMap));
}

util::Error Register(std::uint64_t code, const ConcreteType& type) {
  std::string name = "*errcode.";
  name += type.type_name;
  // The encoding registry is asked first, so a refused name returns before the Registry is
  // touched.
  if (auto refused = EncodingTypes().RegisterName(name, MakeZeroRecord(type))) {
    return "errcode: cannot register " + name + ": " + *refused;
  }
  Registry& registry = TheRegistry();
  registry.calls.push_back(&type);
  // A later call under the same code replaces the index, so find returns the newest type. The
  // older type stays in calls and still counts in RegisteredTypes.
  registry.by_code.insert_or_assign(code, registry.calls.size() - 1);
  return std::nullopt;
}

util::Error registerCatalogueTypes() {
  Registry& registry = TheRegistry();
  if (registry.catalogue) return std::nullopt;
  if (auto refused = EncodingTypes().RegisterCatalogue()) {
    return "errcode: cannot register the catalogue: " + *refused;
  }
  registry.catalogue = true;
  registry.catalogue_at = registry.calls.size();
  return std::nullopt;
}

const ConcreteType* CodeToTypeMap::find(std::uint64_t code) const {
  const Registry& registry = TheRegistry();
  const ConcreteType* catalogue = registry.catalogue ? CatalogueTypeByCode(code) : nullptr;
  const auto single = registry.by_code.find(code);
  if (single == registry.by_code.end()) return catalogue;
  // A single call made before the catalogue loses to it. With one Register(0x6001, T) before Init,
  // catalogue_at is 1 and T sits at index 0, so the catalogue's type for 0x6001 wins if the
  // catalogue has one.
  if (catalogue != nullptr && single->second < registry.catalogue_at) return catalogue;
  return registry.calls[single->second];
}

const ConcreteType* CodeToTypeMap::at(std::uint64_t code) const {
  const ConcreteType* type = find(code);
  if (type == nullptr) throw std::out_of_range("errcode: no type registered under code 0x" + Hex(code));
  return type;
}

std::size_t CodeToTypeMap::size() const {
  const Registry& registry = TheRegistry();
  if (!registry.catalogue) return registry.by_code.size();
  std::size_t n = CatalogueTypes().size();
  // A code held both by the catalogue and by a single call is counted once, through the catalogue.
  for (const auto& [code, call] : registry.by_code) n += CatalogueTypeByCode(code) == nullptr;
  return n;
}

const CodeToTypeMap& errorCodeToConcreteType() {
  static const CodeToTypeMap map;
  return map;
}

std::size_t RegisteredTypeList::size() const {
  const Registry& registry = TheRegistry();
  return registry.calls.size() + (registry.catalogue ? CatalogueTypes().size() : 0);
}

const ConcreteType* RegisteredTypeList::operator[](std::size_t i) const {
  const Registry& registry = TheRegistry();
  // Indices below catalogue_at are calls made before the catalogue, and the next
  // CatalogueTypes().size() indices are the catalogue. Past that, calls resume shifted back by the
  // catalogue's size: with 2 earlier calls and N rows, index 2+N is calls[2].
  if (!registry.catalogue || i < registry.catalogue_at) return registry.calls.at(i);
  const auto catalogue = CatalogueTypes();
  if (i - registry.catalogue_at < catalogue.size()) return catalogue[i - registry.catalogue_at];
  return registry.calls.at(i - catalogue.size());
}

const RegisteredTypeList& RegisteredTypes() {
  static const RegisteredTypeList list;
  return list;
}

const std::map<std::string, std::string, std::less<>>& TrevaneFilesServerToUIValErrMap() { return TheValErrMap(); }

util::Error Init() {
  static std::once_flag once;
  static util::Error result;
  // emplace keeps an entry that already exists, and the map is filled even when catalogue
  // registration then fails. The static result repeats the first outcome to later calls.
  std::call_once(once, [] {
    auto& map = TheValErrMap();
    map.emplace(TrevaneFilesServerValErrDuplicateInSamePlan, UIValErrDuplicateInSamePlan);
    map.emplace(TrevaneFilesServerValErrDuplicateInOtherPlan, UIValErrDuplicateInOtherPlan);
    result = registerCatalogueTypes();
  });
  return result;
}

}  // namespace errcode
