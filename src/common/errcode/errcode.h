// The error-code framework: the interface of every typed error, the record
// each error type embeds, the component enumeration, the two text builders
// and the code-to-type registry filled at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "util/error.h"

namespace errcode {

// The component an error belongs to, numbered in alphabetical order of the
// components. A record that no constructor filled holds 0.
enum Facility : int {
  CommonFacility = 1,
  ConversionAgentFacility = 2,
  EventManagerFacility = 3,
  FilesAgentFacility = 4,
  HyperVFacility = 5,
  NwAgentFacility = 6,
  OrchestratorFacility = 7,
  ReaderFacility = 8,
  SrcAgentFacility = 9,
  TgtAgentFacility = 10,
  UpgradeServiceFacility = 11,
  WriterFacility = 12,
};

// A bare code outside the sections; no type bears it.
inline constexpr std::uint64_t AgentInUseByAnotherSkarnelErrCode = 620;

// Validation texts of the file server and what the user interface shows instead.
inline constexpr std::string_view TrevaneFilesServerValErrDuplicateInSamePlan =
    "The target share path that you want to add with targetExtId as";
inline constexpr std::string_view UIValErrDuplicateInSamePlan =
    "Found this sharemapping to be subset or superset of other share mapping in current plan";
inline constexpr std::string_view TrevaneFilesServerValErrDuplicateInOtherPlan =
    "The target share path of an already existing plan";
inline constexpr std::string_view UIValErrDuplicateInOtherPlan =
    "Found this sharemapping to be part of other existing plan on trevane files server";

// An error's own fields by name, plus "Location".
using KeyValueMap = std::map<std::string, std::string, std::less<>>;

// The interface of every typed error. An error never changes once made.
class ErrorCode {
 public:
  virtual ~ErrorCode() = default;
  virtual std::string Error() const = 0;
  virtual std::uint64_t GetCode() const = 0;
  virtual errcode::Facility GetFacility() const = 0;
  virtual int GetHTTPStatusCode() const = 0;
  virtual std::string GetLocation() const = 0;
  virtual std::string GetTypeName() const = 0;
  virtual std::string GetUIErrorMessage(std::string_view userLocale) const = 0;
  virtual bool IsRetryable() const = 0;
};

// The record every error type embeds. All fields empty or zero in a record
// that no constructor filled; an empty KVMap stands for an absent one.
struct ErrorCodeImpl {
  std::string TypeName;
  std::uint64_t Code = 0;
  std::string Location;  // "<source file>:<line>" of the code that made the error
  errcode::Facility Facility = static_cast<errcode::Facility>(0);
  KeyValueMap KVMap;

  std::string GetTypeName() const { return TypeName; }
  std::uint64_t GetCode() const { return Code; }
  std::string GetLocation() const { return Location; }
  errcode::Facility GetFacility() const { return Facility; }

  // "[k1=\"v1\", k2=\"v2\"] msg (error=0x<code>)", the entries sorted as whole
  // texts and the whole text then HTML-decoded; without entries just
  // "msg (error=0x<code>)", not decoded.
  std::string formatErrorMessage(std::string_view msg, std::uint64_t code) const;

  // Renders `msg` as an HTML template over KVMap ("{{.Name}}" is the entry
  // Name, empty when absent) and HTML-decodes the result.
  std::string formatUIErrorMessage(std::string_view msg) const;
};

struct TypeRow;  // a catalogue row, see catalogue.h

// The run-time identity of a catalogue type.
struct ConcreteType {
  std::string_view type_name;  // e.g. "GeneratePrepConfFromFileFailedError"
  const TypeRow* row;          // null for a type outside the catalogue
  const std::type_info* id;    // the C++ type of its records
  // Makes a record with every field at zero; null for a catalogue type whose
  // records are the generic CatalogueError over its row.
  std::shared_ptr<ErrorCode> (*make_zero)();
};

// Registers a zero record of `type` with the encoding's type registry under
// "*errcode.<TypeName>", then maps `code` to the type (replacing an earlier
// entry). A name already taken by another type, or a type already registered
// under another name, is refused ("errcode: cannot register *errcode.<TypeName>:
// reason") and changes nothing; start-up cannot go on from it, as the
// built-in catalogue is broken.
util::Error Register(std::uint64_t code, const ConcreteType& type);

// Code to registered type: the catalogue's constant tables once Init has run,
// and what single Register calls added, the later registration of a code
// winning.
class CodeToTypeMap {
 public:
  std::size_t size() const;
  bool contains(std::uint64_t code) const { return find(code) != nullptr; }
  // The type registered under `code`, or null.
  const ConcreteType* find(std::uint64_t code) const;
  // As find; throws std::out_of_range when nothing is registered under `code`.
  const ConcreteType* at(std::uint64_t code) const;
};
const CodeToTypeMap& errorCodeToConcreteType();

// Every registered type, in registration order: the catalogue counts as
// registered, in its own order, where Init ran among the Register calls.
class RegisteredTypeList {
 public:
  class iterator {
   public:
    using value_type = const ConcreteType*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const RegisteredTypeList* list, std::size_t i) : list_(list), i_(i) {}
    const ConcreteType* operator*() const { return (*list_)[i_]; }
    iterator& operator++() { ++i_; return *this; }
    iterator operator++(int) { iterator old = *this; ++i_; return old; }
    bool operator==(const iterator& other) const { return i_ == other.i_; }

   private:
    const RegisteredTypeList* list_ = nullptr;
    std::size_t i_ = 0;
  };

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const ConcreteType* operator[](std::size_t i) const;
  const ConcreteType* front() const { return (*this)[0]; }
  const ConcreteType* back() const { return (*this)[size() - 1]; }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }
};
const RegisteredTypeList& RegisteredTypes();

// File-server validation text to the text the user interface shows.
const std::map<std::string, std::string, std::less<>>& TrevaneFilesServerToUIValErrMap();

// Start-up of the package: fills the text map and registers the whole
// catalogue. Call once from main before the program's own logic; later calls
// do nothing and return the first call's result. A failure means the
// built-in catalogue is broken: main reports it and ends.
util::Error Init();

}  // namespace errcode
