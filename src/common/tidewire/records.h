// The tools' JSON record files (NIC, IPv6 and route dumps): one writer and
// one reader for all three.
#pragma once

#include <string>
#include <string_view>

#include "common/tidewire/nic.h"
#include "util/json_text.h"

namespace tidewire {

// How much of the bytes a reading takes: the dumps' first JSON value (what
// follows it is not read), or the cluster file's whole text (only white
// space may follow the value).
enum class JsonExtent { kFirstValue, kWholeText };

// The bytes as a list of records with text values, by the program's JSON
// rules (util/json_reader.h: a byte that is not UTF-8 or a lone surrogate
// escape reads as U+FFFD). null in place of the list reads as an empty
// list, in place of a record as a record without keys, in place of a value
// as the empty text. Any other shape is a decode error, and so is empty
// input; a syntax error anywhere in the value wins over a wrong shape.
Result<Records> DecodeRecordList(std::string_view bytes, JsonExtent extent);
// The same for bytes that hold one record.
Result<Record> DecodeOneRecord(std::string_view bytes, JsonExtent extent);

// A dump file's bytes: DecodeRecordList of the first value, its error
// prefixed with "decode records: ".
Result<Records> DecodeRecords(std::string_view bytes);

// Reads the whole file at path through the current Env and decodes it as
// above. Read and decode failures are returned unchanged.
Result<Records> ReadRecordsFile(const std::string& path);
// The NIC dump read by ReadRecordsFile and decoded record by record.
Result<AdapterRecords> ReadNicDump(const std::string& path);

// The list as a dump file holds it: an array of objects indented by four
// blanks per level, keys in byte order, every value a string, a line feed
// at the end; "[]" for no records and "{}" for a record without keys.
// style says how \b and \f are written; bytes that are not UTF-8 are
// always escaped as \ufffd.
std::string EncodeRecords(const Records& records, util::json::StringStyle style);

// Replaces the file at path with the encoded list: a crash or a full disk
// leaves the old file or the new one, never a part. A new file is writable.
Error WriteRecordsFile(const std::string& path, const Records& records, util::json::StringStyle style);

}  // namespace tidewire
