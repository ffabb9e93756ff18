// The ASCII control characters the kit sends, strips or acts on itself.
#pragma once

namespace vaskor {

inline constexpr char kBel = 7;   // rings the bell: the caller's terminal, the local speaker
inline constexpr char kLf = 10;   // line feed
inline constexpr char kFf = 12;   // form feed: clears the screen
inline constexpr char kEsc = 27;  // starts a control sequence

}  // namespace vaskor
