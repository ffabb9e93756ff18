// Z:\COMMAND.COM on a host without one: the user's shell ($SHELL, else /bin/sh) does the work.
#include "platform/linux/dos/command_processor.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/boot/machine_description.h"
#include "platform/linux/dos/dos_drives.h"

namespace platform::host {
namespace {

// The described shell is taken only as an absolute path this process may execute; an empty or
// relative one gives way to /bin/sh.
std::string Shell() {
  const std::string& shell = BootedDescription().shell;
  if (!shell.empty() && shell[0] == '/' && access(shell.c_str(), X_OK) == 0) return shell;
  return "/bin/sh";
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first matching entry counts, and a variable that is unset reads the same as an empty one.
// Testing for '=' right after the name keeps "PS" from matching "PS1=x".
std::string ValueOf(const std::vector<std::string>& environment, const std::string& name) {
  for (const std::string& entry : environment)
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  return "";
}

void SetValue(std::vector<std::string>& environment, const std::string& name,
              const std::string& value) {
  for (std::string& entry : environment)
    if (entry.compare(0, name.size() + 1, name + "=") == 0) {
      entry = name + "=" + value;
      return;
    }
  environment.push_back(name + "=" + value);
}

// The start-up file of the interactive shell: the user's own first, then the prompt, and
// EXIT in capitals as DOS takes it.
std::string WriteStartupFile(const std::string& shell, const std::string& prompt) {
  std::string name = BootedDescription().temporaryDirectory + "/vaskor-shell.XXXXXX";
  // mkstemp writes the name it chose over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = mkstemp(buffer.data());
  if (fd < 0) return "";
  std::string text;
  if (BaseName(shell) == "bash") text += "[ -f ~/.bashrc ] && . ~/.bashrc\n";
  std::string quoted;
  // Within single quotes a quote has to close the string, add an escaped quote and reopen it: it's
  // becomes 'it'\''s'. The quotes also keep ${PWD} unexpanded in the assignment, so the shell
  // expands it anew at each prompt.
  for (char c : prompt) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  text += "PS1='" + quoted + "'\n";
  text += "EXIT() { exit \"$@\"; }\n";
  ssize_t written = write(fd, text.data(), text.size());
  close(fd);
  // A file cut short could end inside a quoted string, so it is removed and the shell is started
  // without one.
  if (written != static_cast<ssize_t>(text.size())) {
    unlink(buffer.data());
    return "";
  }
  return buffer.data();
}

bool IsBatchName(const std::string& word) {
  // The shortest name that passes has one character before the ending, as in "A.BAT".
  if (word.size() < 5) return false;
  std::string ending = word.substr(word.size() - 4);
  for (char& c : ending) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ending == ".BAT";
}

}  // namespace

// Quotes group blanks and are dropped themselves: "MY FILE.BAT" in quotes followed by x gives two
// words. A quote left open runs to the end of the tail.
std::vector<std::string> TailWords(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  // any records that a word has begun, even one without characters, so that a pair of quotes with
  // nothing between them still yields an empty argument.
  bool quoted = false, any = false;
  for (char c : tail) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// Turns DOS prompt codes into text for PS1: "$p$g" becomes "${PWD}>", which the shell expands when
// it prompts.
std::string ShellPrompt(const std::string& dosPrompt) {
  std::string prompt;
  for (std::size_t i = 0; i < dosPrompt.size(); ++i) {
    char c = dosPrompt[i];
    // A '$' at the very end has no code after it and is kept as a literal. Backslash, backquote
    // and '$' are escaped so that the shell shows them instead of acting on them.
    if (c != '$' || i + 1 == dosPrompt.size()) {
      if (c == '\\' || c == '`' || c == '$') prompt += '\\';
      prompt += c;
      continue;
    }
    switch (std::tolower(static_cast<unsigned char>(dosPrompt[++i]))) {
      case '_':
        prompt += '\n';
        break;
      case 'p':
        prompt += "${PWD}";
        break;
      case 'g':
        prompt += '>';
        break;
      case 'l':
        prompt += '<';
        break;
      case 'b':
        prompt += '|';
        break;
      case 'q':
        prompt += '=';
        break;
      case '$':
        prompt += "\\$";
        break;
      default:
        break;  // a code the shell has no use for
    }
  }
  return prompt;
}

// The batch file is run as a script of /bin/sh, whatever the user's shell is. Its arguments are
// split here and passed one by one, so no shell parses them again.
HostCommand BatchCommand(const std::string& hostPath, const std::string& arguments,
                         std::vector<std::string> environment) {
  HostCommand command;
  command.arguments = {"/bin/sh", hostPath};
  for (const std::string& word : TailWords(arguments)) command.arguments.push_back(word);
  command.environment = std::move(environment);
  return command;
}

// With /C the rest of the tail becomes one command, run as a batch file or through the shell's -c;
// otherwise an interactive shell is prepared. For "/E:1024 /C DIR" the loop skips the first
// option, finds /C at 8 and takes the command from 11, "DIR".
HostCommand CommandProcessorCommand(const std::string& tail, std::vector<std::string> environment) {
  std::string shell = Shell();
  // Options before /C (COMSPEC's own, such as /E:1024) mean nothing to the host shell.
  std::size_t at = 0;
  std::string command;
  bool run = false;
  while (at < tail.size()) {
    while (at < tail.size() && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    if (at + 1 < tail.size() && tail[at] == '/' && (tail[at + 1] == 'c' || tail[at + 1] == 'C') &&
        (at + 2 == tail.size() || tail[at + 2] == ' ' || tail[at + 2] == '\t')) {
      // When /C ends the tail, at + 3 is one past its size, where substr would throw; the minimum
      // makes the command empty instead.
      command = tail.substr(std::min(tail.size(), at + 3));
      run = true;
      break;
    }
    if (at < tail.size() && tail[at] == '/') {
      while (at < tail.size() && tail[at] != ' ' && tail[at] != '\t') ++at;
      continue;
    }
    break;
  }
  if (run) {
    std::vector<std::string> words = TailWords(command);
    if (!words.empty() && IsBatchName(words[0])) {
      std::string absolute, hostPath;
      struct stat info;
      // Only a name that resolves to an existing regular file on the host is run as a batch file;
      // anything else falls through to the shell below.
      if (AbsoluteDosPath(words[0], absolute) && !(hostPath = HostPathOf(absolute)).empty() &&
          stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        std::size_t start = command.find(words[0]) + words[0].size();
        return BatchCommand(hostPath, command.substr(start), std::move(environment));
      }
    }
    HostCommand result;
    result.arguments = {shell, "-c", command};
    result.environment = std::move(environment);
    return result;
  }
  HostCommand result;
  std::string prompt = ShellPrompt(ValueOf(environment, "PROMPT"));
  if (!prompt.empty()) SetValue(environment, "PS1", prompt);
  // An empty or unset PROMPT, or one made up only of codes that are dropped, gets the directory
  // and '>' instead.
  result.startupFile = WriteStartupFile(shell, prompt.empty() ? "${PWD}> " : prompt);
  if (BaseName(shell) == "bash") {
    result.arguments = {shell};
    if (!result.startupFile.empty()) {
      result.arguments.push_back("--rcfile");
      result.arguments.push_back(result.startupFile);
    }
    result.arguments.push_back("-i");
  } else {
    // Shells other than bash are given the start-up file through ENV, which a POSIX shell reads
    // when interactive. This has to come before the environment is moved into the result.
    if (!result.startupFile.empty()) SetValue(environment, "ENV", result.startupFile);
    result.arguments = {shell, "-i"};
  }
  result.environment = std::move(environment);
  return result;
}

}  // namespace platform::host
