// Command resolution for the DOS shell: the kit's own environment table, the command
// processor from COMSPEC, the path checker, the program search along PATH with the
// extension order .COM, .EXE, .BAT, the temporary directory and the redirection parser.
#pragma once

#include <cstdint>
#include <string>

namespace vaskor {

// The kit's copy of the environment: EnvCount slots, each a heap string "NAME=value" (a
// length word and the text, exactly length + 2 bytes) or null for a removed variable.
// EnvTable is null until the first SetEnvString builds it from the program's environment.
extern uint16_t EnvCount;
extern uint8_t** EnvTable;
inline constexpr uint16_t kMaxEnvEntry = 32767;
uint16_t EnvEntryLength(const uint8_t* entry);
std::string EnvEntryText(const uint8_t* entry);

// The command processor's full path (empty when none was found, or before
// InitCommandProcessor) and the arguments COMSPEC gave after it, with one trailing blank.
extern std::string CommandProcessor;
extern std::string CommandProcessorArgs;

// Redirections taken off the parameters: heap NUL-terminated names for standard input,
// output and error (null when not redirected); an appending one starts with ">".
inline constexpr int kRedirectInput = 0, kRedirectOutput = 1, kRedirectError = 2;
extern char* RedirectionNames[3];

// CheckPath result bits (negative results are the error codes below).
inline constexpr int16_t kPathWildcard = 1;
inline constexpr int16_t kPathExtension = 2;
inline constexpr int16_t kPathName = 4;
inline constexpr int16_t kPathDirectory = 8;
inline constexpr int16_t kPathDrive = 16;
inline constexpr int16_t kPathExists = 32;
inline constexpr int16_t kPathReadOnly = 256;
inline constexpr int16_t kPathIsDirectory = 4096;

inline constexpr int16_t kPathNoCurrentDir = -1;
inline constexpr int16_t kPathNotFound = -2;
inline constexpr int16_t kPathBadName = -3;
inline constexpr int16_t kPathBadDrive = -4;
inline constexpr int16_t kPathTooLong = -5;
inline constexpr int16_t kPathCriticalError = -6;
inline constexpr int16_t kPathNoProcessor = -7;

// FindProgram kinds.
inline constexpr int16_t kProgramNotFound = 0;
inline constexpr int16_t kProgramExecutable = 1;
inline constexpr int16_t kProgramBatch = 2;
inline constexpr int16_t kProgramProcessor = 3;

// Sets ("NAME=value"), replaces or removes ("NAME=") a variable of the environment table.
// False when nothing was stored (no "=", or no memory).
bool SetEnvString(const std::string& entry);
std::string GetEnvValue(const std::string& name);
void InitCommandProcessor();

int16_t CheckPath(const std::string& path, bool keepDirectories, std::string& drive,
                  std::string& directory, std::string& name, std::string& extension,
                  std::string& fullPath);
int16_t FindProgram(std::string& name);
int16_t TryExtensions(std::string& name);
bool IsPlainFile(const std::string& name);
bool FindTempDir(std::string& dir);
bool ParseRedirection(std::string& parameters);
void FreeRedirectionNames();

// Start-up: no command processor known, no redirections.
void InitCommandResolution();
// As the program loaded it, before start-up: also no environment table and no critical error
// seen (for tests that start clean).
void ResetCommandResolution();

}  // namespace vaskor
