// Prints every registered error type as one JSON object per line, in
// registration order, for checking the catalogue outside the programs.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "common/errcode/catalogue.h"
#include "common/errcode/errcode.h"

namespace {

const char* RetryName(errcode::RetryRule r) { return r == errcode::RetryRule::kNever ? "never" : "unless_denied"; }

const char* FormName(errcode::UIForm f) {
  switch (f) {
    case errcode::UIForm::kTemplate: return "template";
    case errcode::UIForm::kMessage: return "message";
    case errcode::UIForm::kFixed: return "fixed";
    case errcode::UIForm::kBilingual: return "bilingual";
  }
  return "?";
}

// A text the form has, or null.
nlohmann::ordered_json Text(bool has, std::string_view text) {
  return has ? nlohmann::ordered_json(std::string(text)) : nlohmann::ordered_json(nullptr);
}

}  // namespace

int main() {
  if (util::Error err = errcode::Init()) {
    std::fprintf(stderr, "%s\n", err->c_str());
    return 1;
  }
  for (const errcode::ConcreteType* type : errcode::RegisteredTypes()) {
    const errcode::TypeRow& t = *type->row;
    nlohmann::ordered_json row;
    row["code"] = t.code;
    row["type"] = std::string(t.type_name);
    row["constant"] = std::string(t.constant_name);
    row["facility"] = static_cast<int>(t.facility);
    row["fields"] = nlohmann::ordered_json::array();
    for (const auto f : t.fields.view()) row["fields"].push_back(std::string(f));
    row["http"] = t.http_status;
    row["retry"] = RetryName(t.retry);
    row["form"] = FormName(t.form);
    row["message"] = std::string(t.message);
    // The English text is the message itself in the message form; the fixed
    // form has none, and only the bilingual form has a German one.
    const bool english = t.form != errcode::UIForm::kFixed;
    row["en_US"] = Text(english, t.form == errcode::UIForm::kMessage ? t.message : t.en_us);
    row["de_DE"] = Text(t.form == errcode::UIForm::kBilingual, t.de_de);
    std::cout << row.dump() << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}
