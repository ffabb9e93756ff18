// Redirections written into a command's parameters ("<", ">", ">>", ">&", ">&>") are taken
// off and kept as file names for the child's standard input, output and error.
#include <cstring>

#include "kit/shell/command_resolution.h"
#include "platform/memory.h"

namespace vaskor {

// Cuts the redirections off the end of a parameter text and keeps each file name as a heap copy in
// a slot of its stream. ParseRedirection fills the slots through StoreName, which refuses one
// already taken, so FreeRedirectionNames has to empty them between two runs.
char* RedirectionNames[3] = {nullptr, nullptr, nullptr};

namespace {

const char kSeparators[] = ";,=+/\"[]|<> \t";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

bool StoreName(int stream, const std::string& name, bool append) {
  if (RedirectionNames[stream] != nullptr) return false;
  std::string text = (append ? ">" : "") + name;
  auto* copy = static_cast<char*>(platform::HeapAlloc(text.size() + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  RedirectionNames[stream] = copy;
  return true;
}

}  // namespace

// "A.TXT >OUT >&ERR" leaves "A.TXT ", with OUT for output and ERR for error. On false the
// parameters are uncut, and names already stored stay until FreeRedirectionNames.
bool ParseRedirection(std::string& parameters) {
  std::size_t start = parameters.find_first_of("<>");
  if (start == std::string::npos) return true;
  std::size_t at = start;
  while (at < parameters.size() && (parameters[at] == '<' || parameters[at] == '>')) {
    int stream = kRedirectInput;
    bool append = false;
    if (parameters[at++] == '>') {
      stream = kRedirectOutput;
      if (at < parameters.size() && parameters[at] == '&') {
        stream = kRedirectError;
        ++at;
      }
      if (at < parameters.size() && parameters[at] == '>') {
        append = true;
        ++at;
      }
    }
    at = SkipBlanks(parameters, at);
    std::size_t end = parameters.find_first_of(kSeparators, at);
    if (end == std::string::npos) end = parameters.size();
    // An operator without a file name, such as a final ">".
    if (end == at) return false;
    if (!StoreName(stream, parameters.substr(at, end - at), append)) return false;
    at = SkipBlanks(parameters, end);
  }
  // Everything from the first operator on goes, including text after the last file name.
  parameters.erase(start);
  return true;
}

void FreeRedirectionNames() {
  for (char*& name : RedirectionNames) {
    if (name == nullptr) continue;
    // The heap wants the size back; this is the one StoreName asked for, text and NUL.
    platform::HeapFree(name, static_cast<uint16_t>(std::strlen(name) + 1));
    name = nullptr;
  }
}

}  // namespace vaskor
