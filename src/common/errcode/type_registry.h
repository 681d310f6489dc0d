// The type registry of the self-describing object encoding: which concrete
// type an encoded value of a given type name decodes to. Every catalogue type
// is registered here at start-up, so errors can travel between components.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "common/errcode/errcode.h"

namespace errcode {

class TypeRegistry {
 public:
  // Registers `prototype`'s dynamic type under `name`. Registering the same
  // pair again is accepted; a name already taken by another type, or a type
  // already registered under another name, is refused with a reason.
  std::optional<std::string> RegisterName(std::string name, std::shared_ptr<const ErrorCode> prototype);

  // The prototype registered under `name`, or null.
  const ErrorCode* Find(std::string_view name) const;

  std::size_t size() const { return by_name_.size(); }

 private:
  // Hashed: every program fills these with the whole catalogue at start-up,
  // and ordered lookups on long type names cost a noticeable share of it.
  std::unordered_map<std::string, std::shared_ptr<const ErrorCode>> by_name_;
  std::unordered_map<std::type_index, std::string> by_type_;
};

// The process-wide registry.
TypeRegistry& EncodingTypes();

}  // namespace errcode
