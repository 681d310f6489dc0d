// The service message schema (protos/common_messages.proto) and its
// registration with the protocol-buffers runtime. The message classes are
// those protoc generates, in "protos/common_messages.pb.h".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace google::protobuf {
class Descriptor;
class DescriptorDatabase;
}  // namespace google::protobuf

namespace protoschema {

// The schema's name in the runtime's pool of generated files.
inline constexpr std::string_view kFileName = "protos/common_messages.proto";

// Registers the schema with the runtime's database of generated files and
// confirms it is there; the pool builds its descriptors on first use.
// Returns no error on success, otherwise why the runtime refused the
// schema. Call once from main's start-up; later calls return the first
// call's result.
util::Error Init();

// Why `database` does not hold the schema, or no error when it does.
util::Error CheckRegistered(google::protobuf::DescriptorDatabase& database);

// The schema as a serialized FileDescriptorProto, with the JSON name of every
// field filled in (the form protoc writes into a descriptor set). Empty when
// the runtime does not hold the schema.
const std::string& SerializedSchema();

// The two answers every message gives about its type.
struct MessageDescriptor {
  std::string_view schema_gzip;  // SerializedSchema() in gzip form
  std::vector<int> index_path;   // position of the message in the file
};

// The gzip form is made on the first call from any message and shared by all
// later ones. A message of another file gets an empty index path.
MessageDescriptor Descriptor(const google::protobuf::Descriptor& message);

// `data` as a gzip member (RFC 1952) of stored deflate blocks (RFC 1951) of
// 65,535 bytes at most: no compression, so the form depends on nothing but
// the input.
std::string GzipStored(std::string_view data);

}  // namespace protoschema
