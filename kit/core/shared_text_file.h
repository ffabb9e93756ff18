// Text files opened with an explicit DOS sharing mode: the BBS and the other nodes may have
// the same files open while the door runs, so every open says what they may do meanwhile.
// Also the process-wide open mode that the fixed-record BBS files are opened with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/dos_files.h"

namespace vaskor {

// The DOS open-mode byte for the next open: bits 0-2 access, bits 4-6 sharing. 2 (read and
// write, compatibility sharing) at start and after the shutdown.
extern uint8_t FileShareMode;

inline constexpr uint8_t kDefaultShareMode = 0x02;
inline constexpr uint8_t kShareBitsMask = 0xF8;  // sharing and inheritance, access cleared
inline constexpr uint8_t kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2;
inline constexpr uint8_t kDenyAll = 0x10, kDenyWrite = 0x20, kDenyRead = 0x30, kDenyNone = 0x40;
inline constexpr uint8_t kCtrlZ = 26;
inline constexpr std::size_t kSharedNameMax = 79;
inline constexpr uint16_t kSharedBufferSize = 128;

// FileShareMode := read/write access with the sharing that lets others do what the flags say.
void SetShareMode(bool allowRead, bool allowWrite);

enum class SharedFileState : uint8_t { Closed, Input, Output };

struct SharedTextFile;
using SharedFileOp = uint16_t (*)(SharedTextFile& file);

struct SharedTextFile {
  platform::DosHandle Handle = platform::kNoHandle;
  SharedFileState State = SharedFileState::Closed;
  std::array<char, kSharedNameMax + 1> Name{};  // zero-terminated
  std::array<uint8_t, kSharedBufferSize> Buffer{};
  uint16_t BufPos = 0;  // fill position
  uint16_t BufEnd = 0;  // end position
  uint8_t OpenMode = 0;
  // Chosen when the file is opened: refill (reading) or write out (writing) the buffer,
  // flush after each write operation, close.
  SharedFileOp InOut = nullptr;
  SharedFileOp Flush = nullptr;
  SharedFileOp Close = nullptr;

  std::string NameText() const { return std::string(Name.data()); }
};

// Prepares the file closed, with the name (cut to 79 characters) and the sharing the flags
// give (through SetShareMode).
void AssignShared(SharedTextFile& file, const std::string& name, bool allowRead, bool allowWrite);

// Each answers 0 or the DOS error code (the text file's I/O result). The sharing is taken
// from FileShareMode at the time of the open.
uint16_t ResetShared(SharedTextFile& file);    // open for reading
uint16_t RewriteShared(SharedTextFile& file);  // create (or empty) for writing
uint16_t AppendShared(SharedTextFile& file);   // open for writing at the end; create if missing
uint16_t CloseShared(SharedTextFile& file);

// Reading. The end of the file is its physical end or a Ctrl-Z as the next character.
bool SharedEof(SharedTextFile& file);
// PeekSharedChar once the buffer is used up (or the file is not open for reading): refills
// it first.
bool PeekSharedRefilled(SharedTextFile& file, uint8_t& ch, uint16_t& error);
// The next character without taking it; false at the end of the file. A read error ends the
// answer with false and sets error. Inline while the buffer lasts: file display looks at
// every character three times.
inline bool PeekSharedChar(SharedTextFile& file, uint8_t& ch, uint16_t& error) {
  if (file.State != SharedFileState::Input || file.BufPos >= file.BufEnd) {
    return PeekSharedRefilled(file, ch, error);
  }
  error = 0;
  ch = file.Buffer[file.BufPos];
  return true;
}
// Takes the next character; false at the end of the file or on a read error.
inline bool ReadSharedChar(SharedTextFile& file, uint8_t& ch, uint16_t& error) {
  if (!PeekSharedChar(file, ch, error)) return false;
  ++file.BufPos;
  return true;
}
// Moves past the character a peek has just answered: it is in the buffer, so there is
// nothing to check again.
inline void SkipPeekedChar(SharedTextFile& file) {
  ++file.BufPos;
}
// One line, without its line end (CR LF, CR or LF); at most 255 characters, the rest of a
// longer line is skipped. Answers 0 or the DOS error.
uint16_t ReadSharedLine(SharedTextFile& file, std::string& line);

// Writing: the text reaches the file by the end of each call.
uint16_t WriteShared(SharedTextFile& file, const std::string& text);
uint16_t WriteSharedLine(SharedTextFile& file, const std::string& text);  // text, CR LF

// The text-file device's start: FileShareMode to its initial value.
void InitSharedTextFiles();

}  // namespace vaskor
