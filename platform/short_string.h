// The short string of the DOS run-time: a length byte and up to 255 characters of code
// page 437. Held as std::string; every operation that builds one cuts it with CutShort.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

using ShortString = std::string;
inline constexpr std::size_t kShortStringMax = 255;

inline void CutShort(std::string& text) {
  if (text.size() > kShortStringMax) text.resize(kShortStringMax);
}
inline std::string Short(std::string text) {
  CutShort(text);
  return text;
}
// The same first 255 characters, read in place: for a text that is only passed on.
inline std::string_view ShortView(const std::string& text) {
  return std::string_view(text).substr(0, kShortStringMax);
}

}  // namespace platform
