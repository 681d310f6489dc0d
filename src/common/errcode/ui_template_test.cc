/*
 * Table tests for RenderUITemplate. They check expected renderings of references in text, comments
 * and markup, and a list of templates that must all come out as the empty string.
 */
#include "common/errcode/ui_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace errcode {
namespace {

struct Case {
  std::string tmpl;
  std::string want;
};

// Nul holds an embedded zero byte, given through an explicit length of 3, so the escaping of that
// byte is exercised. Html carries the characters the first table expects as entities.
const KeyValueMap kData = {{"Name", "v"}, {"Html", "<b>\"R&D\" + 'x'</b>"}, {"Nul", std::string("a\0b", 3)}};

TEST(RenderUITemplate, FieldReferencesInText) {
  const std::vector<Case> cases = {
      {"Hello {{.Name}}!", "Hello v!"},
      {"{{ .Name }}{{.Name\t}}", "vv"},
      {"[{{.Missing}}]", "[]"},
      {"{{.Html}}", "&lt;b&gt;&#34;R&amp;D&#34; &#43; &#39;x&#39;&lt;/b&gt;"},
      {"{{.Nul}}", "a\ufffdb"},
      // The template's own text comes through as written, references too.
      {"a &amp; b, 'q' \"q\" + c", "a &amp; b, 'q' \"q\" + c"},
      {"'{{.Name}}'->'{{.Name}}' >= 1 < 2", "'v'->'v' >= 1 < 2"},
      {"Migration nicht unterstützt für VM '{{.Name}}'.", "Migration nicht unterstützt für VM 'v'."},
      {"", ""},
      {"}} {.Name} {", "}} {.Name} {"},
      // Comments are dropped, with what they hold.
      {"a<!-- note -->b", "ab"},
      {"a<!-- {{.Name}} -- {{.Html}} -->b{{.Name}}", "abv"},
      {"<!---->{{.Name}}", "v"},
      // Markup stays; values between tags are text.
      {"<b>{{.Name}}</b><br/>{{.Name}}", "<b>v</b><br/>v"},
      {"<p class=\"a>b\" id='c'>{{.Name}}</p>", "<p class=\"a>b\" id='c'>v</p>"},
      {"<script>if (a<b) f('</p>')</script>{{.Name}}", "<script>if (a<b) f('</p>')</script>v"},
      {"<TEXTAREA>x</textarea >{{.Name}}", "<TEXTAREA>x</textarea >v"},
      {"a < {{.Name}}", "a < v"},
  };
  // The template is streamed with each failure so the failing case can be told apart.
  for (const auto& c : cases) {
    EXPECT_EQ(RenderUITemplate(c.tmpl, kData), c.want) << c.tmpl;
  }
}

// An empty map behaves like one lacking every key: each reference renders as nothing.
TEST(RenderUITemplate, EmptyDataRendersFieldsAsNothing) {
  EXPECT_EQ(RenderUITemplate("Could not connect to '{{.Host}}'. Error : '{{.Msg}}'.", {}),
            "Could not connect to ''. Error : ''.");
}

// The entries cover the three refusal kinds listed in ui_template.h. "a <{{.Name}}" is refused
// while "a < {{.Name}}" in the first table is not, because only a "<" that ends the literal
// counts.
TEST(RenderUITemplate, RefusesWhatItCannotEscape) {
  for (const char* tmpl : {
           // Not parsable: other actions, unclosed or malformed references.
           "{{.Name", "x {{", "{{.}}", "{{.A.B}}", "{{Name}}", "{{.1a}}", "{{if .Name}}x{{end}}",
           "{{- .Name}}", "{{.Name | html}}", "{{/* c */}}",
           // Values in places other than text.
           "<a href=\"{{.Name}}\">x</a>", "<p title='{{.Name}}'>", "<a {{.Name}}>", "<{{.Name}}>",
           "<p class=\"a>b\" x={{.Name}}>", "<script>var x = '{{.Name}}';</script>",
           "<title>{{.Name}}</title>", "<style>p { color: {{.Name}} }</style>", "a <{{.Name}}",
           "</{{.Name}}>", "<!{{.Name}}", "<!-{{.Name}}", "<plaintext></plaintext>{{.Name}}",
           // Ending inside markup.
           "a<!-- open", "<b", "<p title=\"x>", "<script>x",
       }) {
    EXPECT_EQ(RenderUITemplate(tmpl, kData), "") << tmpl;
  }
}

}  // namespace
}  // namespace errcode
