#include "common/errcode/type_registry.h"

#include <utility>

namespace errcode {

std::optional<std::string> TypeRegistry::RegisterName(std::string name,
                                                      std::shared_ptr<const ErrorCode> prototype) {
  const std::type_index type(typeid(*prototype));
  const auto named = by_name_.find(name);
  if (named != by_name_.end() && std::type_index(typeid(*named->second)) != type) {
    return "name \"" + name + "\" is already registered for another type";
  }
  const auto typed = by_type_.find(type);
  if (typed != by_type_.end() && typed->second != name) {
    return "type registered as \"" + name + "\" is already registered as \"" + typed->second + "\"";
  }
  if (named == by_name_.end()) {
    by_type_.emplace(type, name);
    by_name_.emplace(std::move(name), std::move(prototype));
  }
  return std::nullopt;
}

const ErrorCode* TypeRegistry::Find(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second.get();
}

TypeRegistry& EncodingTypes() {
  static TypeRegistry registry;
  return registry;
}

}  // namespace errcode
