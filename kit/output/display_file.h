// Screen files shown to the caller and on the local screen: found under their name or with
// the extension that suits the caller's terminal, copied one character per write (so codes
// inside them are never expanded), with an optional "More" prompt after each screenful.
#pragma once

#include <string>

namespace vaskor {

inline constexpr int kScreenFileOpenAttempts = 101;

// The name DisplayFile would show (the name itself, then ".ANS"/".ASC" as ANSI allows), or
// empty when there is none.
std::string ResolveScreenFile(const std::string& name);
void DisplayFile(const std::string& name, bool paged);
void ShowTextFile(const std::string& name, bool paged);

}  // namespace vaskor
