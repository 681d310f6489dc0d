/*
 * Maps type names of the self-describing encoding to prototypes in two layers. Names added one at
 * a time through RegisterName live in by_name_ and by_type_. The catalogue is read straight from
 * its constant tables once RegisterCatalogue has turned it on, and it is never copied into those
 * maps. Lookups try the explicit maps first and then fall back to the catalogue. A type's identity
 * is a (catalogue row, C++ type) pair, so two rows that share CatalogueError stay distinct.
 */
#include "common/errcode/type_registry.h"

#include <utility>

#include "common/errcode/catalogue.h"

namespace errcode {
namespace {

// Every catalogue name starts with this prefix; a name without it is never looked up in the
// catalogue tables.
constexpr std::string_view kPrefix = "*errcode.";

}  // namespace

TypeRegistry::TypeKey TypeRegistry::KeyOf(const ErrorCode& e) {
  // Only CatalogueError records carry a row; for any other type the first half of the key is null
  // and the C++ type alone identifies it.
  const auto* row = dynamic_cast<const CatalogueError*>(&e);
  return {row != nullptr ? &row->Row() : nullptr, std::type_index(typeid(e))};
}

std::optional<std::string> TypeRegistry::CatalogueNameOf(const TypeKey& key) {
  if (key.first == nullptr) return std::nullopt;
  const ConcreteType* type = CatalogueTypeByCode(key.first->code);
  // A match on code alone is not enough: the key must point at that very row and carry that row's
  // C++ type.
  if (type == nullptr || type->row != key.first || std::type_index(*type->id) != key.second) return std::nullopt;
  return std::string(kPrefix) + std::string(type->type_name);
}

const ConcreteType* TypeRegistry::CatalogueTypeNamed(std::string_view name) const {
  if (!catalogue_ || !name.starts_with(kPrefix)) return nullptr;
  return CatalogueTypeByName(name.substr(kPrefix.size()));
}

util::Error TypeRegistry::RegisterName(std::string name, std::shared_ptr<const ErrorCode> prototype) {
  // prototype is dereferenced here, so it must not be null.
  const TypeKey key = KeyOf(*prototype);
  const auto named = by_name_.find(name);
  const ConcreteType* named_in_catalogue = CatalogueTypeNamed(name);
  // A name already in by_name_ is judged against its own prototype; otherwise, once the catalogue
  // is on, it is judged against the catalogue row of that name.
  const bool taken_by_other =
      named != by_name_.end() ? KeyOf(*named->second) != key
                              : named_in_catalogue != nullptr &&
                                    TypeKey(named_in_catalogue->row, *named_in_catalogue->id) != key;
  if (taken_by_other) return "name \"" + name + "\" is already registered for another type";

  std::optional<std::string> registered_as;
  if (const auto typed = by_type_.find(key); typed != by_type_.end()) {
    registered_as = typed->second;
  } else if (catalogue_) {
    registered_as = CatalogueNameOf(key);
  }
  if (registered_as && *registered_as != name) {
    return "type registered as \"" + name + "\" is already registered as \"" + *registered_as + "\"";
  }
  // Registering the same pair again, or a name the catalogue already serves, adds nothing, which
  // keeps size() from counting a type twice.
  if (named == by_name_.end() && named_in_catalogue == nullptr) {
    by_type_.emplace(key, name);
    by_name_.emplace(std::move(name), std::move(prototype));
  }
  return std::nullopt;
}

util::Error TypeRegistry::RegisterCatalogue() {
  if (catalogue_) return std::nullopt;
  // Only what was registered before can stand against the catalogue, whose
  // own names and types are unique.
  for (const auto& [name, prototype] : by_name_) {
    const TypeKey key = KeyOf(*prototype);
    if (name.starts_with(kPrefix)) {
      const ConcreteType* type = CatalogueTypeByName(std::string_view(name).substr(kPrefix.size()));
      if (type != nullptr && TypeKey(type->row, *type->id) != key) {
        return "name \"" + name + "\" is already registered for another type";
      }
    }
    // A type the catalogue names differently, registered earlier under another name, would
    // otherwise end up with two names.
    if (const auto catalogue_name = CatalogueNameOf(key); catalogue_name && *catalogue_name != name) {
      return "type registered as \"" + *catalogue_name + "\" is already registered as \"" + name + "\"";
    }
  }
  catalogue_ = true;
  return std::nullopt;
}

const ErrorCode* TypeRegistry::Find(std::string_view name) const {
  if (const auto it = by_name_.find(std::string(name)); it != by_name_.end()) return it->second.get();
  const ConcreteType* type = CatalogueTypeNamed(name);
  if (type == nullptr) return nullptr;
  // Only made_ is guarded here; each catalogue type's zero record is built once, and the returned
  // pointer stays valid because made_ keeps owning it.
  const std::lock_guard lock(made_mu_);
  auto& made = made_[type];
  if (made == nullptr) made = MakeZeroRecord(*type);
  return made.get();
}

std::size_t TypeRegistry::size() const {
  std::size_t n = by_name_.size();
  if (catalogue_) {
    n += CatalogueTypes().size();
    // A catalogue type registered on its own before the catalogue counts once.
    for (const auto& [name, prototype] : by_name_) n -= CatalogueTypeNamed(name) != nullptr;
  }
  return n;
}

TypeRegistry& EncodingTypes() {
  // Function-local static, built on the first call.
  static TypeRegistry registry;
  return registry;
}

}  // namespace errcode
