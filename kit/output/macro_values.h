// The macro names and how each builds its value. Internal to kit/output.
#pragma once

#include <string>

namespace vaskor::macros {

// The value of the macro whose name (closing "@" included) is the upper-cased word; false
// when the word names no macro. written is the name as it stands in the text.
bool MacroValue(const std::string& word, const std::string& written, std::string& value);

}  // namespace vaskor::macros
