// The error-code framework: the interface of every typed error, the record
// each error type embeds, the component enumeration, the two text builders
// and the code-to-type registry filled at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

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
  const TypeRow* row;
  const std::type_info* id;
  std::shared_ptr<ErrorCode> (*make_zero)();  // a record with every field at zero
};

// Registers a zero record of `type` with the encoding's type registry under
// "*errcode.<TypeName>", then maps `code` to the type (replacing an earlier
// entry). A name already taken by another type, or a type already registered
// under another name, ends the program: the built-in catalogue is broken.
void Register(std::uint64_t code, const ConcreteType& type);

// Code to registered type; filled by Init.
const std::map<std::uint64_t, const ConcreteType*>& errorCodeToConcreteType();

// Every Register call so far, in call order.
const std::vector<const ConcreteType*>& RegisteredTypes();

// File-server validation text to the text the user interface shows.
const std::map<std::string, std::string, std::less<>>& TrevaneFilesServerToUIValErrMap();

// Start-up of the package: fills the text map and registers the whole
// catalogue. Call once from main before the program's own logic; later calls
// do nothing.
void Init();

}  // namespace errcode
