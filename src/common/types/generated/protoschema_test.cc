// The service message schema as the runtime holds it after start-up, its
// serialized and gzip forms, and the gzip encoder's block boundaries.
#include "common/types/generated/protoschema.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/message.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protos/common_messages.pb.h"

namespace {

namespace pb = google::protobuf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The messages in file order.
const std::vector<std::string> kMessages = {
    "ErrorInfo", "StringSlice", "AwsTgtLocationProps", "AzureTgtLocationProps", "AWSSkarnelAgentInfo",
    "ClusterStatsAWS", "ClusterStatsAzure", "ContainerStats", "ClusterStatsQeltra", "ProjectQuotasTesk",
    "ClusterPropsTesk", "Region", "AzureRegion", "AdditionalAWSProps", "AdditionalESXProps",
    "AdditionalHyperVProps", "AdditionalQeltraProps", "AdditionalAzureProps", "AdditionalFilesProps",
    "RegisteredApplication", "Inventory", "FilesInventory", "VMInventoryRequestSpec", "ProviderInfo",
    "ContextEntry", "HyperVInfo", "Container", "TargetNetwork", "VM", "QeltraVPCProps", "TgtEntity",
    "TargetCluster", "AccessInfo", "AccessInfoAWS", "AccessInfoAzure", "AccessInfoHyperV",
    "AccessInfoRegisteredVC", "AccessInfoDorv", "AccessInfoOtherFS", "DiskProps", "AwsTgtNetworkProps",
    "AWSSubNetworkProps", "AwsTgtSecurityGroupProps", "AzureTgtNetworkProps", "AzureSubNetProps",
    "AzureTgtSecurityGroupProps", "QeltraTgtNetworkProps", "NetworkIPConfig", "SrcNetworkProps", "VpcProps",
    "KeyValue", "DNSConfig", "IPAddressInfo", "DHCPOption", "DHCPInfo", "IPConfig", "NICInfo", "GatewayInfo",
    "IpRoute", "IpRouteConfig", "IPStackInfo", "GuestInfo", "VMProps", "CustomizedVmIpInfo",
    "CustomizedVmNicInfo", "CustomizedVmNicsMetaInfo", "CustomizedVmNicsInfo", "ShareProps",
    "CreateShareProps", "NFSProperties", "TargetShareProperties", "TargetVMProperties", "TargetDiskProps",
    "TgtNetworkProps", "SourceVMProperties", "DiskConfig", "ApcConfig", "SourceShareProperties",
    "CommonCredentials", "GuestCreds", "VMMigrationPlan", "VMConversionPlan", "ShareMigrationPlan",
    "SourceSpProperties", "SpMigrationPlan", "ShareMigrationCustomizationConfig", "Scan", "AdvancedNFSOptions",
    "VMMigrationInfo", "GuestOperationsInfo", "TaskSubEvent", "TaskSubEvents", "TaskDetail", "ContainerProps",
    "QeltraCloudClusterProps", "CpuModel", "TgtInventory", "QeltraTgtClusterProps", "TeskProject", "User",
    "FeatureStatus", "YemvarAccessInfo", "QeltraVpcTunnelProps", "TeskTgtProps", "AzureVMSizeInfo",
    "PrevTestVMInfo", "GetTaskRequest", "GetTaskResponse", "GetAllTasksRequest", "GetAllTasksResponse",
    "CancelTaskRequest", "CancelTaskResponse", "CancelAllTasksRequest", "CancelAllTasksResponse", "AWSVMConfig",
    "AzureVMConfig", "ESXVMConfig", "VideoCardProps", "QeltraVMConfig", "AccessSpec", "Extent",
    "CopyTaskAWSCBTSpec", "CopyTaskAzureSpec", "NetworkConfig", "BandwidthCapFilters", "CopyTaskSpec",
    "AWSCopyStats", "TeskRunbook", "TeskRunbookVariable", "TeskRunbookVariableRegex",
    "TeskRunbookVariableOptions", "TeskRunbookTask", "TeskRunbookResult", "TeskEndpoint",
    "TeskCredentialDefinition", "TeskRunbookRunlog", "SubTaskSteps", "CopyTaskProps", "CopyTaskErrorProps",
    "ClusterNode", "AdditionalTeskCCProps", "ClusterInventory", "ConnectSpec",
    "ValidateConversionTaskRequestParams", "ConversionPlanSpec", "NodeVmOrderStage", "NodeVmOrderSpec",
    "TaskInfo", "TaskEntity", "ClusterConversionResults",
};

// Map entries in the order of their holders and fields, with their value types.
const std::vector<std::pair<std::string, std::string>> kMapEntries = {
    {"AwsTgtLocationProps.InstanceTypeToCountEntry", "int32"},
    {"ClusterPropsTesk.CategoriesMappingEntry", "string"},
    {"AdditionalQeltraProps.CategoriesMappingEntry", "string"},
    {"DiskProps.AdditionalPropertiesEntry", "string"},
    {"VMProps.AdditionalPropertiesEntry", "string"},
    {"VMProps.CategoriesEntry", "protos.StringSlice"},
    {"ShareProps.AdditionalPropertiesEntry", "string"},
    {"CreateShareProps.AdditionalPropertiesEntry", "string"},
    {"VMMigrationPlan.DiskFileMigPlansEntry", "string"},
    {"VMMigrationPlan.CategoriesMappingEntry", "string"},
    {"VMMigrationPlan.NsxMigratedCategoriesMappingEntry", "string"},
    {"TaskDetail.TaskSubEventsByTaskIdEntry", "protos.TaskSubEvents"},
    {"TeskTgtProps.CategoriesMappingEntry", "string"},
    {"SubTaskSteps.CopyTaskIdToCopyTaskPropsEntry", "protos.CopyTaskProps"},
    {"ClusterNode.AdditionalPropertiesEntry", "string"},
    {"AdditionalTeskCCProps.HypervisorToVersionMappingEntry", "string"},
    {"ConversionPlanSpec.NodeVmOrderMappingEntry", "string"},
    {"NodeVmOrderSpec.VmUuidToVmsMappingEntry", "protos.VMProps"},
    {"ClusterConversionResults.NodeConversionTasksEntry", "string"},
};

// The serialized FileDescriptorProto of the schema, JSON names included.
constexpr std::size_t kSerializedSize = 37818;

// The schema as the generated pool holds it, or null if the runtime does not have it. FileHeader
// asserts it is non-null before other checks rely on it.
const pb::FileDescriptor* File() {
  return pb::DescriptorPool::generated_pool()->FindFileByName(std::string(protoschema::kFileName));
}

// Message-typed fields give their full name, for example "protos.StringSlice"; other types give
// their scalar name, for example "string". This is the form of the value column in kMapEntries.
std::string TypeText(const pb::FieldDescriptor& f) {
  if (f.type() == pb::FieldDescriptor::TYPE_MESSAGE) return f.message_type()->full_name();
  return f.type_name();
}

// "repeated string", "map<string, int32>", "protos.Region" and so on.
std::string Kind(const pb::FieldDescriptor& f) {
  // Maps are tested before repetition, because a map field is also a repeated field of its entry
  // type and would otherwise count as "repeated message". Message values collapse to "message", so
  // VMProps' categories map counts as "map<string, message>".
  if (f.is_map()) {
    return "map<" + TypeText(*f.message_type()->map_key()) + ", " +
           (f.message_type()->map_value()->type() == pb::FieldDescriptor::TYPE_MESSAGE
                ? std::string("message")
                : TypeText(*f.message_type()->map_value())) +
           ">";
  }
  // All message types, imported ones included, collapse to "message", so the counts group by kind
  // and not by type name.
  std::string type = f.type() == pb::FieldDescriptor::TYPE_MESSAGE ? "message" : TypeText(f);
  return f.is_repeated() ? "repeated " + type : type;
}

// Fields of top-level messages in file order only. The key and value fields of nested map entries
// are left out, which the 806 total depends on.
std::vector<const pb::FieldDescriptor*> AllFields() {
  std::vector<const pb::FieldDescriptor*> fields;
  for (int m = 0; m < File()->message_type_count(); ++m) {
    const auto* msg = File()->message_type(m);
    for (int i = 0; i < msg->field_count(); ++i) fields.push_back(msg->field(i));
  }
  return fields;
}

class SchemaTest : public ::testing::Test {
 protected:
  // Init runs once, before any SchemaTest. The GzipStored tests below use plain TEST and do not
  // need the schema.
  static void SetUpTestSuite() { ASSERT_EQ(protoschema::Init(), std::nullopt); }
};

TEST_F(SchemaTest, FileHeader) {
  const auto* file = File();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "protos");
  EXPECT_EQ(file->syntax(), pb::FileDescriptor::SYNTAX_PROTO3);
  ASSERT_EQ(file->dependency_count(), 3);
  // Dependencies are checked in import order, by position.
  EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/timestamp.proto");
  EXPECT_EQ(file->dependency(1)->name(), "google/protobuf/any.proto");
  EXPECT_EQ(file->dependency(2)->name(), "google/rpc/status.proto");
  EXPECT_EQ(file->enum_type_count(), 0);
  EXPECT_EQ(file->service_count(), 0);
  EXPECT_EQ(file->extension_count(), 0);

  // One file option, and nothing else anywhere but the map-entry mark.
  pb::FileOptions expected;
  expected.set_go_package("common/types/generated");
  // Comparing the serialized bytes against options that hold only go_package fails on any other
  // file option that is set.
  EXPECT_EQ(file->options().SerializeAsString(), expected.SerializeAsString());
  for (const auto* f : AllFields()) {
    EXPECT_EQ(f->options().ByteSizeLong(), 0u) << f->full_name();
    EXPECT_EQ(f->containing_oneof(), nullptr) << f->full_name();
    EXPECT_FALSE(f->has_optional_keyword()) << f->full_name();
    EXPECT_FALSE(f->has_default_value()) << f->full_name();
    // No field sets an explicit JSON name, so every JSON name is the one protoc derives; the
    // JsonNames test checks that derivation.
    EXPECT_FALSE(f->has_json_name()) << f->full_name();
    EXPECT_FALSE(f->is_required()) << f->full_name();
  }
  for (int m = 0; m < file->message_type_count(); ++m) {
    const auto* msg = file->message_type(m);
    EXPECT_EQ(msg->options().ByteSizeLong(), 0u) << msg->full_name();
    EXPECT_EQ(msg->enum_type_count(), 0) << msg->full_name();
    EXPECT_EQ(msg->extension_count(), 0) << msg->full_name();
    for (int n = 0; n < msg->nested_type_count(); ++n) {
      // The only nested types allowed are map entries.
      EXPECT_TRUE(msg->nested_type(n)->options().map_entry()) << msg->nested_type(n)->full_name();
    }
  }
}

TEST_F(SchemaTest, MessagesInNumberOrderUnderTheirFullNames) {
  const auto* file = File();
  // 150 top-level messages, one for each name in kMessages. The position i here is also the index
  // path that Descriptor is expected to give below.
  ASSERT_EQ(file->message_type_count(), 150);
  const auto* pool = pb::DescriptorPool::generated_pool();
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(kMessages[i]);
    const auto* msg = file->message_type(i);
    EXPECT_EQ(msg->name(), kMessages[i]);
    EXPECT_EQ(pool->FindMessageTypeByName("protos." + kMessages[i]), msg);
    // The generated class answers for its type.
    const auto* prototype = pb::MessageFactory::generated_factory()->GetPrototype(msg);
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetDescriptor(), msg);
  }
  EXPECT_EQ(protos::ErrorInfo::descriptor(), file->message_type(0));
  EXPECT_EQ(protos::ClusterConversionResults::descriptor(), file->message_type(149));
}

// Map entries are walked in the order of their holders, then of the fields within each holder, so
// the comparison also checks the order of kMapEntries.
TEST_F(SchemaTest, MapEntries) {
  std::vector<std::pair<std::string, std::string>> found;
  for (int m = 0; m < File()->message_type_count(); ++m) {
    const auto* msg = File()->message_type(m);
    for (int i = 0; i < msg->field_count(); ++i) {
      const auto* f = msg->field(i);
      if (!f->is_map()) continue;
      const auto* entry = f->message_type();
      EXPECT_EQ(entry->containing_type(), msg);
      EXPECT_EQ(entry->map_key()->name(), "key");
      EXPECT_EQ(entry->map_key()->number(), 1);
      EXPECT_EQ(entry->map_key()->type(), pb::FieldDescriptor::TYPE_STRING);
      EXPECT_EQ(entry->map_value()->name(), "value");
      EXPECT_EQ(entry->map_value()->number(), 2);
      EXPECT_EQ(pb::DescriptorPool::generated_pool()->FindMessageTypeByName(entry->full_name()), entry);
      // Drops the seven-character "protos." prefix, leaving names such as
      // "VMProps.CategoriesEntry".
      found.emplace_back(entry->full_name().substr(std::string("protos.").size()), TypeText(*entry->map_value()));
    }
  }
  EXPECT_THAT(found, ElementsAreArray(kMapEntries));
}

TEST_F(SchemaTest, FieldCountsByType) {
  std::map<std::string, int> counts;
  auto fields = AllFields();
  for (const auto* f : fields) ++counts[Kind(*f)];
  // 684 singular fields, plus 103 repeated fields, plus 19 maps make 806. The 14 + 1 + 4 maps
  // match the 19 rows of kMapEntries.
  EXPECT_EQ(fields.size(), 806u);
  EXPECT_EQ(counts, (std::map<std::string, int>{
                        {"string", 386},
                        {"bool", 99},
                        {"int32", 34},
                        {"uint32", 20},
                        {"int64", 12},
                        {"uint64", 30},
                        {"float", 3},
                        {"double", 1},
                        {"message", 99},
                        {"repeated string", 41},
                        {"repeated int32", 1},
                        {"repeated bool", 1},
                        {"repeated message", 60},
                        {"map<string, string>", 14},
                        {"map<string, int32>", 1},
                        {"map<string, message>", 4},
                    }));
}

TEST_F(SchemaTest, ImportedTypesAndTheirFields) {
  std::vector<std::string> uses;
  for (const auto* f : AllFields()) {
    // Map fields never appear here, because their entry types belong to this file. The order is
    // that of messages, then of fields.
    if (f->message_type() != nullptr && f->message_type()->file() != File()) {
      uses.push_back(f->containing_type()->name() + "." + f->name() + " " + f->message_type()->full_name());
    }
  }
  EXPECT_THAT(uses, ElementsAre("ErrorInfo.status google.rpc.Status",  //
                                "ErrorInfo.details google.protobuf.Any",
                                "TaskDetail.start_time google.protobuf.Timestamp",
                                "TaskDetail.end_time google.protobuf.Timestamp",
                                "TaskDetail.err google.protobuf.Any",
                                "GetTaskResponse.err google.protobuf.Any",
                                "GetAllTasksResponse.err google.protobuf.Any",
                                "CancelTaskResponse.err google.protobuf.Any",
                                "CancelAllTasksResponse.err google.protobuf.Any",
                                "TeskRunbookVariableOptions.additional_props google.protobuf.Any",
                                "TeskRunbookTask.additional_props google.protobuf.Any"));
  const auto* status = pb::DescriptorPool::generated_pool()->FindMessageTypeByName("google.rpc.Status");
  ASSERT_NE(status, nullptr);
  // The imported Status type is checked by number: code, message, and repeated details of Any.
  ASSERT_EQ(status->field_count(), 3);
  EXPECT_EQ(Kind(*status->FindFieldByNumber(1)), "int32");
  EXPECT_EQ(status->FindFieldByNumber(1)->name(), "code");
  EXPECT_EQ(Kind(*status->FindFieldByNumber(2)), "string");
  EXPECT_EQ(status->FindFieldByNumber(2)->name(), "message");
  EXPECT_EQ(Kind(*status->FindFieldByNumber(3)), "repeated message");
  EXPECT_EQ(status->FindFieldByNumber(3)->name(), "details");
  EXPECT_EQ(status->FindFieldByNumber(3)->message_type()->full_name(), "google.protobuf.Any");
}

TEST_F(SchemaTest, FieldNumbersRunFromOneButInFourMessages) {
  // Each listed message skips numbers: Region skips 3, ProviderInfo skips 3, NodeVmOrderStage
  // skips 7, and TgtNetworkProps starts at 7.
  const std::map<std::string, std::vector<int>> exceptions = {
      {"Region", {1, 2, 4}},
      {"ProviderInfo", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"TgtNetworkProps", {7, 8, 9}},
      {"NodeVmOrderStage", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}},
  };
  int empty = 0;
  for (int m = 0; m < File()->message_type_count(); ++m) {
    const auto* msg = File()->message_type(m);
    std::vector<int> numbers;
    for (int i = 0; i < msg->field_count(); ++i) numbers.push_back(msg->field(i)->number());
    if (numbers.empty()) ++empty;
    auto it = exceptions.find(msg->name());
    if (it != exceptions.end()) {
      EXPECT_EQ(numbers, it->second) << msg->name();
    } else {
      // field(i) follows declaration order, so this also requires fields to be declared in number
      // order.
      for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], int(i) + 1) << msg->name();
    }
    // Only Region reserves a number: 3, and nothing else.
    if (msg->name() == "Region") {
      ASSERT_EQ(msg->reserved_range_count(), 1);
      EXPECT_EQ(msg->reserved_range(0)->start, 3);
      // Reserved range ends are exclusive, so 3 to 4 reserves 3 alone.
      EXPECT_EQ(msg->reserved_range(0)->end, 4);
    } else {
      EXPECT_EQ(msg->reserved_range_count(), 0) << msg->name();
    }
    EXPECT_EQ(msg->reserved_name_count(), 0) << msg->name();
  }
  // The two messages with no fields are the two requests checked below.
  EXPECT_EQ(empty, 2);
  EXPECT_EQ(protos::GetAllTasksRequest::descriptor()->field_count(), 0);
  EXPECT_EQ(protos::CancelAllTasksRequest::descriptor()->field_count(), 0);
}

TEST_F(SchemaTest, FieldNamesOutsideSnakeCase) {
  // A lowercase letter first, then only lowercase letters, digits and underscores.
  // "power_off_for_pRDM_to_vRDM_conversion" fails on its capitals.
  const std::regex snake("[a-z][a-z0-9_]*");
  std::vector<std::string> odd;
  for (const auto* f : AllFields()) {
    if (!std::regex_match(f->name(), snake)) odd.push_back(f->containing_type()->name() + "." + f->name());
  }
  EXPECT_THAT(odd, ElementsAre("AzureTgtLocationProps.networkSecurityGroups", "ProviderInfo.DisplayName",
                               "VMProps.Migration_support_warning_status", "CustomizedVmIpInfo.SourceIpAddress",
                               "CustomizedVmIpInfo.TargetIpAddress", "CustomizedVmIpInfo.PrefixLength",
                               "CustomizedVmIpInfo.Gateway", "CustomizedVmIpInfo.DnsIps",
                               "CustomizedVmNicInfo.IpsInfo", "CustomizedVmNicInfo.Mac",
                               "CustomizedVmNicInfo.NetworkName", "TargetVMProperties.userData",
                               "VMMigrationPlan.power_off_for_pRDM_to_vRDM_conversion",
                               "ShareMigrationPlan.errorString", "ShareMigrationPlan.validationStatus",
                               "ShareMigrationCustomizationConfig.ShouldIgnoreLongTldNames",
                               "ShareMigrationCustomizationConfig.ShouldSkipJunctionsPoints",
                               "ShareMigrationCustomizationConfig.ShouldAllowUnknownSids",
                               "ShareMigrationCustomizationConfig.ShouldIgnoreFilesAtRoot", "TaskDetail.TaskId",
                               "YemvarAccessInfo.Username", "YemvarAccessInfo.IPorFQDN",
                               "YemvarAccessInfo.Password"));
}

TEST_F(SchemaTest, JsonNames) {
  struct Case {
    const char* message;
    int number;
    const char* name;
    const char* json;
  };
  // protoc drops each underscore and capitalises the letter after it; a digit after an underscore
  // stays as it is ("enable_3d_support" becomes "enable3dSupport"). Existing capitals are kept, so
  // "Migration_support_warning_status" becomes "MigrationSupportWarningStatus", and names without
  // underscores are unchanged.
  const Case cases[] = {
      {"VideoCardProps", 4, "enable_3d_support", "enable3dSupport"},
      {"VideoCardProps", 5, "use_3d_renderer", "use3dRenderer"},
      {"AzureVMSizeInfo", 5, "is_v1_supported", "isV1Supported"},
      {"AzureVMSizeInfo", 6, "is_v2_supported", "isV2Supported"},
      {"ProviderInfo", 9, "DisplayName", "DisplayName"},
      {"VMProps", 14, "migration_support_status", "migrationSupportStatus"},
      {"VMProps", 15, "Migration_support_warning_status", "MigrationSupportWarningStatus"},
      {"AwsTgtLocationProps", 3, "instance_type_to_count", "instanceTypeToCount"},
      {"AzureTgtLocationProps", 3, "networkSecurityGroups", "networkSecurityGroups"},
      {"SourceVMProperties", 8, "power_off_for_prdm_to_vrdm_conversion", "powerOffForPrdmToVrdmConversion"},
      {"VMMigrationPlan", 11, "power_off_for_pRDM_to_vRDM_conversion", "powerOffForPRDMToVRDMConversion"},
      {"ShareMigrationPlan", 17, "is_unfedeterated", "isUnfedeterated"},
      {"ShareMigrationCustomizationConfig", 2, "ShouldSkipJunctionsPoints", "ShouldSkipJunctionsPoints"},
      {"CustomizedVmIpInfo", 3, "PrefixLength", "PrefixLength"},
      {"TaskDetail", 1, "TaskId", "TaskId"},
      {"YemvarAccessInfo", 2, "IPorFQDN", "IPorFQDN"},
  };
  for (const auto& c : cases) {
    // The file-level lookup takes the short name, without the "protos." package.
    const auto* msg = File()->FindMessageTypeByName(c.message);
    ASSERT_NE(msg, nullptr) << c.message;
    const auto* f = msg->FindFieldByNumber(c.number);
    ASSERT_NE(f, nullptr) << c.message << " " << c.number;
    EXPECT_EQ(f->name(), c.name);
    EXPECT_EQ(f->json_name(), c.json) << c.name;
  }
}

// Read whole, binary.
std::string ReadFile(const char* path) {
  // Binary mode, so no bytes are altered. A missing file gives an empty string, which the caller's
  // ASSERT_FALSE catches.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SchemaTest, SerializedFormIsWhatProtocWrites) {
  // A descriptor set holding one file: tag 0x0A, the length as a varint, the
  // file's FileDescriptorProto as protoc serializes it, JSON names filled in.
  std::string set = ReadFile(SCHEMA_DESCRIPTOR_SET);
  ASSERT_FALSE(set.empty());
  // 0x0A is field 1 with length-delimited wire type, the set's single file entry.
  ASSERT_EQ(static_cast<unsigned char>(set[0]), 0x0A);
  std::size_t pos = 1;
  std::uint64_t len = 0;
  // A varint carries seven bits per byte, low bits first, and a clear top bit ends it. If the file
  // matches, its 37,818 bytes need three length bytes: 58|0x80, 39|0x80, then 2.
  for (int shift = 0; pos < set.size(); shift += 7) {
    auto b = static_cast<unsigned char>(set[pos++]);
    len |= std::uint64_t(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  // The length must reach exactly to the end, so the set holds one file and nothing after it.
  ASSERT_EQ(pos + len, set.size());
  std::string from_protoc = set.substr(pos);

  const std::string& ours = protoschema::SerializedSchema();
  EXPECT_EQ(ours.size(), kSerializedSize);
  // EXPECT_TRUE on == keeps a failure from printing some 37 KB of bytes; the message prints only
  // the sizes.
  EXPECT_TRUE(ours == from_protoc) << "runtime " << ours.size() << " bytes, protoc " << from_protoc.size();

  // The JSON names are there: the runtime's serialized form carries them.
  pb::FileDescriptorProto parsed;
  ASSERT_TRUE(parsed.ParseFromString(ours));
  EXPECT_EQ(parsed.name(), protoschema::kFileName);
  // ErrorInfo's first field, status, must carry a json_name in the parsed form, which shows that
  // the names were copied in.
  EXPECT_EQ(parsed.message_type(0).field(0).json_name(), "status");
}

// Inflates a gzip member with zlib; fails the test on a malformed one.
std::string Gunzip(const std::string& gz) {
  z_stream zs{};
  // Adding 16 to MAX_WBITS makes zlib expect a gzip wrapper and check its CRC and length trailer.
  EXPECT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  zs.avail_in = static_cast<uInt>(gz.size());
  std::string out;
  char buf[16384];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    // Keeps what this round produced; the loop runs until inflate stops returning Z_OK.
    out.append(buf, sizeof buf - zs.avail_out);
  } while (rc == Z_OK);
  EXPECT_EQ(rc, Z_STREAM_END);
  // Input left over would mean the member ended before the data did.
  EXPECT_EQ(zs.avail_in, 0u) << "bytes after the gzip member";
  inflateEnd(&zs);
  return out;
}

// Mirrors GzipStored's block count: 0 gives 1, 65535 gives 2 (a full block, then an empty final
// one), and 200000 gives 4 (three full blocks, then 3,395 bytes).
std::size_t Blocks(std::size_t n) { return n / 65535 + 1; }

TEST_F(SchemaTest, DescriptorGivesGzipFormAndIndexPath) {
  auto first = protoschema::Descriptor(*protos::ErrorInfo::descriptor());
  auto last = protoschema::Descriptor(*protos::ClusterConversionResults::descriptor());
  EXPECT_THAT(first.index_path, ElementsAre(0));
  EXPECT_THAT(last.index_path, ElementsAre(149));
  for (int i = 0; i < 150; ++i) {
    // Each top-level message's path is just its position in the file.
    EXPECT_THAT(protoschema::Descriptor(*File()->message_type(i)).index_path, ElementsAre(i));
  }

  const std::string& serialized = protoschema::SerializedSchema();
  std::string gz(first.schema_gzip);
  // 10 header bytes, 5 per block and 8 trailer bytes. The 37,818-byte schema fits one block,
  // giving 37,841 bytes.
  EXPECT_EQ(gz.size(), serialized.size() + 10 + 5 * Blocks(serialized.size()) + 8);
  EXPECT_EQ(gz.substr(0, 10), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10));
  EXPECT_TRUE(Gunzip(gz) == serialized);
  // Made once: every message answers with the same bytes.
  EXPECT_EQ(last.schema_gzip.data(), first.schema_gzip.data());
  EXPECT_EQ(last.schema_gzip, first.schema_gzip);

  // A map entry is a nested type of its holder; another file's message has no path here.
  EXPECT_THAT(protoschema::Descriptor(*File()->FindMessageTypeByName("VMProps")->FindNestedTypeByName(
                                          "CategoriesEntry"))
                  .index_path,
              ElementsAre(62, 1));
  // FileDescriptorProto belongs to another file, so its path is empty.
  EXPECT_TRUE(protoschema::Descriptor(*pb::FileDescriptorProto::descriptor()).index_path.empty());
}

TEST_F(SchemaTest, RefusedSchemaIsReported) {
  pb::SimpleDescriptorDatabase empty;
  // An empty database lists no file names, so the error quotes the schema's file name.
  EXPECT_THAT(protoschema::CheckRegistered(empty).text(), ::testing::HasSubstr("\"protos/common_messages.proto\""));
  EXPECT_EQ(protoschema::CheckRegistered(*pb::DescriptorPool::internal_generated_database()), std::nullopt);
}

TEST(GzipStored, BlockBoundaries) {
  // Sizes around the 65,535-byte block: an exact multiple ends with an empty final block.
  for (std::size_t n : {0u, 1u, 65534u, 65535u, 65536u, 131070u, 200000u}) {
    SCOPED_TRACE(n);
    std::string data(n, '\0');
    // The bytes vary with position, so a block copied from the wrong offset fails the inflate
    // comparison.
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 131 + i / 251);
    std::string gz = protoschema::GzipStored(data);
    ASSERT_EQ(gz.size(), n + 10 + 5 * Blocks(n) + 8);
    EXPECT_TRUE(Gunzip(gz) == data);
    // Every block header: final flag, then the length and its complement.
    std::size_t pos = 10;
    for (std::size_t b = 0; b < Blocks(n); ++b) {
      std::size_t len = std::min<std::size_t>(65535, n - b * 65535);
      bool final = b + 1 == Blocks(n);
      // The final flag is set on the last block only.
      EXPECT_EQ(static_cast<unsigned char>(gz[pos]), final ? 1 : 0);
      // LEN and NLEN are low byte first. For n=65536, block 0 has LEN 65535 and flag 0, and block
      // 1 has LEN 1, NLEN 0xFFFE and flag 1.
      EXPECT_EQ(static_cast<unsigned char>(gz[pos + 1]) | static_cast<unsigned char>(gz[pos + 2]) << 8, len);
      EXPECT_EQ(static_cast<unsigned char>(gz[pos + 3]) | static_cast<unsigned char>(gz[pos + 4]) << 8,
                0xFFFF - len);
      pos += 5 + len;
    }
    // After the last block, exactly the 8 trailer bytes remain.
    EXPECT_EQ(pos, gz.size() - 8);
  }
}

TEST(GzipStored, TrailerHoldsCrcAndLength) {
  // CRC-32 of "123456789" is CBF43926.
  std::string gz = protoschema::GzipStored("123456789");
  // The CRC is written low byte first, then the input length 9 as four bytes.
  EXPECT_EQ(gz.substr(gz.size() - 8), std::string("\x26\x39\xF4\xCB\x09\x00\x00\x00", 8));
}

}  // namespace
