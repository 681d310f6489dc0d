// The type registry of the self-describing object encoding: which concrete
// type an encoded value of a given type name decodes to. Every catalogue type
// is registered here at start-up, so errors can travel between components.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "common/errcode/errcode.h"
#include "util/error.h"

namespace errcode {

struct TypeRow;

class TypeRegistry {
 public:
  // Registers `prototype`'s dynamic type under `name`. Registering the same
  // pair again is accepted; a name already taken by another type, or a type
  // already registered under another name, is refused with a reason. Each
  // catalogue row counts as a type of its own, though most rows share the
  // C++ type CatalogueError.
  util::Error RegisterName(std::string name, std::shared_ptr<const ErrorCode> prototype);

  // Registers every catalogue type under "*errcode.<TypeName>" at once,
  // straight from the catalogue's constant tables; refused, with a reason,
  // when a name or type registered before stands against it. A second call
  // does nothing.
  util::Error RegisterCatalogue();

  // The prototype registered under `name`, or null. A catalogue type's zero
  // record is made on its first lookup.
  const ErrorCode* Find(std::string_view name) const;

  std::size_t size() const;

 private:
  // The catalogue row a record serves (null outside the catalogue) and its
  // C++ type.
  using TypeKey = std::pair<const TypeRow*, std::type_index>;
  static TypeKey KeyOf(const ErrorCode& e);
  // The name under which the catalogue registers the type `key`, if it is
  // one of the catalogue's.
  static std::optional<std::string> CatalogueNameOf(const TypeKey& key);
  // The catalogue type registered under `name`, when the catalogue is.
  const ConcreteType* CatalogueTypeNamed(std::string_view name) const;

  bool catalogue_ = false;
  // What RegisterName added.
  std::unordered_map<std::string, std::shared_ptr<const ErrorCode>> by_name_;
  std::map<TypeKey, std::string> by_type_;
  // Zero records of the catalogue types looked up so far.
  mutable std::mutex made_mu_;
  mutable std::unordered_map<const ConcreteType*, std::shared_ptr<const ErrorCode>> made_;
};

// The process-wide registry.
TypeRegistry& EncodingTypes();

}  // namespace errcode
