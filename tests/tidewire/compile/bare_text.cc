// Compiled by marked_lines_fail.sh, never linked: a text goes into the
// console log with its length, so every call marked "bare" (a bare
// const char*, which would end the value at a NUL) must fail the build,
// and nothing else may. A check fails once per argument list, so each
// marked call has a list of its own.
#include <string>
#include <string_view>
#include <vector>

#include "common/tidewire/console.h"

namespace tidewire {

void Bare(const std::string& value, const char* text, char* buffer) {
  Logf("%s", value.c_str());                     // bare
  Logf("%s %d", text, 1);                        // bare
  Logf("%s", buffer);                            // bare
  Logf("%s %s", value, value.c_str());           // bare
  (void)Textf("%s %d %d", value.c_str(), 1, 2);  // bare
  Logln("value", value.c_str());                 // bare
  Logln{buffer, true};                           // bare
}

void WithLength(const std::string& value, std::string_view view) {
  Logf("%s %s %s %d", value, view, "literal", 1);
  Logf("%s", console::Lines(value));
  Logf("%s", console::Output(view));
  Logf("%s", ListText({value}));
  (void)Textf("%s", value);
  Logln("value", value, view, std::vector<std::string>{value}, 2, true);
}

}  // namespace tidewire
