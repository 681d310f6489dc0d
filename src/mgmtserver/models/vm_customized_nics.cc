#include "mgmtserver/models/vm_customized_nics.h"

namespace models {

namespace {

void WriteOptText(JSONWriter& w, const std::optional<std::string>& text) {
  if (text) {
    w.String(*text);
  } else {
    w.Null();
  }
}

}  // namespace

void WriteJSON(JSONWriter& w, const VMCustomizedIPInfo& r) {
  const auto& k = kVMCustomizedIPInfoKeys;
  w.BeginObject();
  if (!r.DNSIps.empty()) {
    w.Key(k[0]);
    w.String(r.DNSIps);
  }
  if (!r.Gateway.empty()) {
    w.Key(k[1]);
    w.String(r.Gateway);
  }
  w.Key(k[2]);
  if (r.PrefixLength) {
    w.Int(*r.PrefixLength);
  } else {
    w.Null();
  }
  w.Key(k[3]);
  WriteOptText(w, r.SourceIPAddress);
  w.Key(k[4]);
  WriteOptText(w, r.TargetIPAddress);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const VMCustomizedNicInfo& r) {
  const auto& k = kVMCustomizedNicInfoKeys;
  w.BeginObject();
  w.Key(k[0]);
  WriteJSON(w, r.IpsInfo);
  w.Key(k[1]);
  WriteOptText(w, r.Mac);
  w.Key(k[2]);
  WriteOptText(w, r.NetworkName);
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const VMCustomizedNicsMetaInfo& r) {
  const auto& k = kVMCustomizedNicsMetaInfoKeys;
  w.BeginObject();
  if (r.AssignIPViaAPI) {
    w.Key(k[0]);
    w.Bool(true);
  }
  w.Key(k[1]);
  if (r.ConfigMode) {
    w.String(r.ConfigMode->Value);
  } else {
    w.Null();
  }
  if (r.IsConfigured) {
    w.Key(k[2]);
    w.Bool(true);
  }
  if (!r.VMUUID.empty()) {
    w.Key(k[3]);
    w.String(r.VMUUID);
  }
  w.EndObject();
}

void WriteJSON(JSONWriter& w, const VMCustomizedNicsInfo& r) {
  const auto& k = kVMCustomizedNicsInfoKeys;
  w.BeginObject();
  w.Key(k[0]);
  WriteJSON(w, r.MetaInfo);
  w.Key(k[1]);
  WriteJSON(w, r.NicsInfo);
  w.EndObject();
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedIPInfo& r) {
  return d.Members(kVMCustomizedIPInfoKeys, [&](std::size_t field) {
    switch (field) {
      case 0: return d.Text(r.DNSIps);
      case 1: return d.Text(r.Gateway);
      case 2: return d.OptInt32(r.PrefixLength);
      case 3: return d.OptText(r.SourceIPAddress);
      default: return d.OptText(r.TargetIPAddress);
    }
  });
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedNicInfo& r) {
  return d.Members(kVMCustomizedNicInfoKeys, [&](std::size_t field) {
    switch (field) {
      case 0: return d.OptList(r.IpsInfo);
      case 1: return d.OptText(r.Mac);
      default: return d.OptText(r.NetworkName);
    }
  });
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedNicsMetaInfo& r) {
  return d.Members(kVMCustomizedNicsMetaInfoKeys, [&](std::size_t field) {
    switch (field) {
      case 0: return d.Flag(r.AssignIPViaAPI);
      case 1: return d.OptText(r.ConfigMode);
      case 2: return d.Flag(r.IsConfigured);
      default: return d.Text(r.VMUUID);
    }
  });
}

bool DecodeMembers(JSONDecoder& d, VMCustomizedNicsInfo& r) {
  return d.Members(kVMCustomizedNicsInfoKeys, [&](std::size_t field) {
    switch (field) {
      case 0: return d.OptRecord(r.MetaInfo);
      default: return d.OptList(r.NicsInfo);
    }
  });
}

}  // namespace models
