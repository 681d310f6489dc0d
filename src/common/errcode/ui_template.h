// The small HTML template engine behind the user-interface texts.
#pragma once

#include <string>
#include <string_view>

#include "common/errcode/errcode.h"

namespace errcode {

// Renders `text` over `data`. The only action is a field reference,
// "{{.Name}}" (blanks allowed inside the braces), which yields data's entry
// Name, or nothing when data lacks it. The template's own text comes through
// as written, but for HTML comments, which are dropped with any action inside
// them. A value placed in text is HTML-escaped (html::EscapeText).
//
// The result is the empty text for a template that
//   - holds another kind of action, or an unclosed "{{" (it cannot be parsed);
//   - places a value anywhere but in text or a comment: inside a tag, in the
//     body of a raw-text element (script, style, textarea, title, ...), or
//     right after a "<" that the value could turn into markup;
//   - ends inside a tag, comment or raw-text element.
// Each of these would need an escaping this engine does not have, so it
// refuses rather than guess.
std::string RenderUITemplate(std::string_view text, const KeyValueMap& data);

}  // namespace errcode
