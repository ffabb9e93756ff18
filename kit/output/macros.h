// Macro codes in text: "@" and a name closed by "@" ("@USERNAME@"), replaced by facts about
// the caller, the BBS and the moment.
#pragma once

#include <string>

namespace vaskor {

void ExpandMacros(std::string& text);

}  // namespace vaskor
