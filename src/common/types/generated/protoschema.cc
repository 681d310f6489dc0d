#include "common/types/generated/protoschema.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "protos/common_messages.pb.h"

namespace protoschema {
namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}();

std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutLE32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

util::Error CheckRegistered(google::protobuf::DescriptorDatabase& database) {
  // The names alone: asking for the file itself would parse it.
  std::vector<std::string> files;
  database.FindAllFileNames(&files);
  if (std::find(files.begin(), files.end(), kFileName) == files.end()) {
    return "the protocol-buffers runtime refused the schema \"" + std::string(kFileName) + "\"";
  }
  return {};
}

util::Error Init() {
  static std::once_flag once;
  static util::Error error;
  std::call_once(once, [] {
    // Naming one generated class keeps the generated code, and with it its
    // static registration, in the program. That registration has already
    // entered the file and its message names in the runtime's database (a
    // refusal there ends the process before main); the pool builds the
    // descriptors and binds the classes when something first asks, which
    // nothing in the program does.
    const void* volatile keep = &protos::_ErrorInfo_default_instance_;
    static_cast<void>(keep);
    error = CheckRegistered(*google::protobuf::DescriptorPool::internal_generated_database());
  });
  return error;
}

const std::string& SerializedSchema() {
  static const std::string serialized = [] {
    const auto* file = google::protobuf::DescriptorPool::generated_pool()->FindFileByName(std::string(kFileName));
    if (file == nullptr) return std::string();
    google::protobuf::FileDescriptorProto proto;
    file->CopyTo(&proto);
    file->CopyJsonNameTo(&proto);
    return proto.SerializeAsString();
  }();
  return serialized;
}

MessageDescriptor Descriptor(const google::protobuf::Descriptor& message) {
  static std::once_flag once;
  static std::string gzip;
  std::call_once(once, [] { gzip = GzipStored(SerializedSchema()); });

  MessageDescriptor result{gzip, {}};
  if (message.file()->name() != kFileName) return result;
  for (const auto* d = &message; d != nullptr; d = d->containing_type()) {
    result.index_path.insert(result.index_path.begin(), d->index());
  }
  return result;
}

std::string GzipStored(std::string_view data) {
  constexpr std::size_t kBlock = 65535;
  std::size_t blocks = data.size() / kBlock + 1;  // a final block always follows
  std::string out;
  out.reserve(10 + data.size() + 5 * blocks + 8);
  // Deflate, no flags, no time, no extra flags, operating system unknown.
  out.append("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < blocks; ++i) {
    std::size_t len = std::min(kBlock, data.size() - pos);
    bool final = i + 1 == blocks;
    auto n = static_cast<std::uint16_t>(len);
    auto nn = static_cast<std::uint16_t>(~n);
    out.push_back(final ? '\x01' : '\x00');
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(nn & 0xFF));
    out.push_back(static_cast<char>(nn >> 8));
    out.append(data.substr(pos, len));
    pos += len;
  }
  PutLE32(out, Crc32(data));
  PutLE32(out, static_cast<std::uint32_t>(data.size()));
  return out;
}

}  // namespace protoschema
