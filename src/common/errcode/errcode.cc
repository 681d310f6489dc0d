#include "common/errcode/errcode.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/errcode/catalogue.h"
#include "common/errcode/type_registry.h"
#include "common/errcode/ui_template.h"
#include "platform/html.h"

namespace errcode {
namespace {

struct Registry {
  std::map<std::uint64_t, const ConcreteType*> by_code;
  std::vector<const ConcreteType*> in_order;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::map<std::string, std::string, std::less<>>& TheValErrMap() {
  static std::map<std::string, std::string, std::less<>> map;
  return map;
}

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
  return platform::html::UnescapeString(text);
}

std::string ErrorCodeImpl::formatUIErrorMessage(std::string_view msg) const {
  return platform::html::UnescapeString(RenderUITemplate(msg, KVMap));
}

void Register(std::uint64_t code, const ConcreteType& type) {
  std::string name = "*errcode.";
  name += type.type_name;
  if (auto refused = EncodingTypes().RegisterName(name, type.make_zero())) {
    std::fprintf(stderr, "errcode: cannot register %s: %s\n", name.c_str(), refused->c_str());
    std::abort();
  }
  Registry& registry = TheRegistry();
  registry.by_code.insert_or_assign(code, &type);
  registry.in_order.push_back(&type);
}

const std::map<std::uint64_t, const ConcreteType*>& errorCodeToConcreteType() { return TheRegistry().by_code; }

const std::vector<const ConcreteType*>& RegisteredTypes() { return TheRegistry().in_order; }

const std::map<std::string, std::string, std::less<>>& TrevaneFilesServerToUIValErrMap() { return TheValErrMap(); }

void Init() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto& map = TheValErrMap();
    map.emplace(TrevaneFilesServerValErrDuplicateInSamePlan, UIValErrDuplicateInSamePlan);
    map.emplace(TrevaneFilesServerValErrDuplicateInOtherPlan, UIValErrDuplicateInOtherPlan);
    registerCatalogueTypes();
  });
}

}  // namespace errcode
