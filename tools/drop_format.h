// What the launcher knows of one form of drop file, as one row of the table of forms
// (drop_formats.h): the names it goes by, its parser, how it names the caller's line and what
// goes back into it once the door has ended. A form is one file with its parser and one row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/drop_file.h"

namespace vaskor::tools {

// How a form names the caller's line, which decides how the launcher wires it.
enum class LineSource : uint8_t {
  Handle,   // a handle the server left open (a socket, a comm handle)
  ComPort,  // a COM port number: the device is the sysop's to give, or the terminal on stdin
};

struct DropFormat {
  std::string_view title;                   // as messages name the form ("DOOR.SYS")
  std::string_view fileNames;               // the file names it is found by, for messages
  bool (*isNamed)(std::string_view upper);  // whether a file name (upper case) is this form's
  std::array<std::string_view, 2> options;  // what --format takes for it (lower case)
  DropFile (*parse)(const DropFileLines& lines);
  LineSource line;
  // The file's bytes with the minutes the door left written in, or nullptr when the form
  // carries nothing back to the server.
  std::string (*writeBack)(const std::string& bytes, const DropFile& call, int32_t minutesAfter);
};

}  // namespace vaskor::tools
