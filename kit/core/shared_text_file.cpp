/*
 * Reads and writes text files through DOS handles, with a 128-byte buffer in each SharedTextFile
 * and one process-wide byte that supplies the sharing. AssignShared sets that byte and the name;
 * an open then picks the state and the InOut, Flush and Close functions that later calls go
 * through. Reading refills the buffer once BufPos reaches BufEnd, while writing uses BufPos alone
 * as its fill count. A failed open leaves the file closed with its name kept, so the same open can
 * be tried again.
 */
#include "kit/core/shared_text_file.h"

#include <algorithm>
#include <cstring>

#include "platform/short_string.h"

namespace vaskor {

uint8_t FileShareMode = kDefaultShareMode;

namespace {

constexpr uint16_t kNotOpen = 103, kNotOpenForInput = 104, kNotOpenForOutput = 105;
constexpr uint8_t kSeekFromEnd = 2;
constexpr uint16_t kNormalAttributes = 0;

// Overwrites the buffer from its start, so it may run only when BufPos has reached BufEnd. At the
// end of the file DOS reads 0 bytes without an error, which leaves both positions at 0; Ensure
// tells the end from a failure by that.
uint16_t FillBuffer(SharedTextFile& file) {
  uint16_t done = 0;
  uint16_t error = platform::DosRead(file.Handle, file.Buffer.data(), kSharedBufferSize, done);
  file.BufPos = 0;
  file.BufEnd = error == 0 ? done : 0;
  return error;
}

// Hands the filled part of the buffer to DOS; what DOS did not take stays at the front.
uint16_t WriteBuffer(SharedTextFile& file) {
  uint16_t error = 0;
  while (file.BufPos > 0) {
    uint16_t done = 0;
    error = platform::DosWrite(file.Handle, file.Buffer.data(), file.BufPos, done);
    if (error != 0 || done == 0) break;
    // With 100 bytes waiting and 60 taken, the last 40 move to the front and BufPos becomes 40 for
    // the next round. Source and target can overlap, hence memmove.
    std::memmove(file.Buffer.data(), file.Buffer.data() + done, file.BufPos - done);
    file.BufPos -= done;
  }
  if (error == 0 && file.BufPos > 0) error = 101;  // disk full: DOS took nothing
  return error;
}

uint16_t NoFlush(SharedTextFile&) {
  return 0;
}

// The file counts as closed even when DOS reports an error, so a second CloseShared answers 103
// and does not touch the handle again.
uint16_t CloseHandle(SharedTextFile& file) {
  uint16_t error = platform::DosClose(file.Handle);
  file.Handle = platform::kNoHandle;
  file.State = SharedFileState::Closed;
  return error;
}

uint16_t OpenWithMode(SharedTextFile& file, uint8_t access) {
  // The access bits of FileShareMode are replaced by those this open needs: after
  // SetShareMode(true, false) it is 0x22, and a reset opens with 0x20, a rewrite with 0x21.
  file.OpenMode = static_cast<uint8_t>((FileShareMode & kShareBitsMask) | access);
  return platform::DosOpen(file.NameText(), file.OpenMode, file.Handle);
}

// Create (an existing file is emptied), let go of that handle, then open with the sharing.
uint16_t CreateThenOpen(SharedTextFile& file, uint8_t access) {
  platform::DosHandle created = platform::kNoHandle;
  uint16_t error = platform::DosCreate(file.NameText(), kNormalAttributes, created);
  if (error != 0) return error;
  platform::DosClose(created);  // a failure here changes nothing for the open that follows
  return OpenWithMode(file, access);
}

void BecomeOutput(SharedTextFile& file) {
  file.State = SharedFileState::Output;
  file.BufPos = file.BufEnd = 0;
  file.InOut = WriteBuffer;
  file.Flush = WriteBuffer;
  file.Close = CloseHandle;
}

uint16_t Failed(SharedTextFile& file, uint16_t error) {
  if (file.Handle != platform::kNoHandle) platform::DosClose(file.Handle);
  file.Handle = platform::kNoHandle;
  file.State = SharedFileState::Closed;
  return error;
}

// Makes sure a character is in the buffer; false at the physical end.
bool Ensure(SharedTextFile& file, uint16_t& error) {
  error = 0;
  if (file.State != SharedFileState::Input) {
    error = kNotOpenForInput;
    return false;
  }
  if (file.BufPos < file.BufEnd) return true;
  error = file.InOut(file);
  return error == 0 && file.BufPos < file.BufEnd;
}

}  // namespace

void SetShareMode(bool allowRead, bool allowWrite) {
  uint8_t sharing =
      allowRead ? (allowWrite ? kDenyNone : kDenyWrite) : (allowWrite ? kDenyRead : kDenyAll);
  FileShareMode = static_cast<uint8_t>(sharing | kAccessReadWrite);
}

void AssignShared(SharedTextFile& file, const std::string& name, bool allowRead, bool allowWrite) {
  SetShareMode(allowRead, allowWrite);
  file = SharedTextFile{};
  std::size_t length = std::min(name.size(), kSharedNameMax);
  std::memcpy(file.Name.data(), name.data(), length);
  file.Name[length] = '\0';
}

uint16_t ResetShared(SharedTextFile& file) {
  if (file.State != SharedFileState::Closed) CloseShared(file);
  uint16_t error = OpenWithMode(file, kAccessRead);
  if (error != 0) return Failed(file, error);
  file.State = SharedFileState::Input;
  file.BufPos = file.BufEnd = 0;
  file.InOut = FillBuffer;
  file.Flush = NoFlush;
  file.Close = CloseHandle;
  return 0;
}

uint16_t RewriteShared(SharedTextFile& file) {
  if (file.State != SharedFileState::Closed) CloseShared(file);
  uint16_t error = CreateThenOpen(file, kAccessWrite);
  if (error != 0) return Failed(file, error);
  BecomeOutput(file);
  return 0;
}

uint16_t AppendShared(SharedTextFile& file) {
  if (file.State != SharedFileState::Closed) CloseShared(file);
  uint16_t error = OpenWithMode(file, kAccessReadWrite);
  if (error != 0) error = CreateThenOpen(file, kAccessReadWrite);
  if (error != 0) return Failed(file, error);
  uint32_t position = 0;
  error = platform::DosSeek(file.Handle, 0, kSeekFromEnd, position);
  if (error != 0) return Failed(file, error);
  BecomeOutput(file);
  return 0;
}

uint16_t CloseShared(SharedTextFile& file) {
  if (file.State == SharedFileState::Closed) return kNotOpen;
  uint16_t error = 0;
  // A failed flush does not stop the close, or the handle would stay open; the flush error is then
  // the one answered.
  if (file.State == SharedFileState::Output) error = file.Flush(file);
  uint16_t closeError = file.Close(file);
  return error != 0 ? error : closeError;
}

bool PeekSharedRefilled(SharedTextFile& file, uint8_t& ch, uint16_t& error) {
  if (!Ensure(file, error)) return false;
  ch = file.Buffer[file.BufPos];
  return true;
}

bool SharedEof(SharedTextFile& file) {
  uint8_t ch = 0;
  uint16_t error = 0;
  if (!PeekSharedChar(file, ch, error)) return true;
  return ch == kCtrlZ;
}

// An empty line and the end of the file both give an empty text and 0, so a caller has to ask
// SharedEof to tell them apart. The Ctrl-Z is left in place, and later reads stop at it again.
uint16_t ReadSharedLine(SharedTextFile& file, std::string& line) {
  line.clear();
  uint8_t ch = 0;
  uint16_t error = 0;
  while (PeekSharedChar(file, ch, error) && ch != kCtrlZ) {
    ++file.BufPos;
    if (ch == '\r') {
      // The LF may be the first byte of the next buffer; the peek refills when the CR was the last
      // byte of this one.
      if (PeekSharedChar(file, ch, error) && ch == '\n') ++file.BufPos;
      break;
    }
    if (ch == '\n') break;  // a line written on a host that ends lines in LF alone
    if (line.size() < platform::kShortStringMax) line.push_back(static_cast<char>(ch));
  }
  return error;
}

uint16_t WriteShared(SharedTextFile& file, const std::string& text) {
  if (file.State != SharedFileState::Output) return kNotOpenForOutput;
  for (char c : text) {
    // Tested before each store, so BufPos never indexes past the array. A text of 300 characters
    // goes out as 128, 128 and, by the final flush, 44.
    if (file.BufPos == kSharedBufferSize) {
      uint16_t error = file.InOut(file);
      if (error != 0) return error;
    }
    file.Buffer[file.BufPos++] = static_cast<uint8_t>(c);
  }
  return file.Flush(file);
}

uint16_t WriteSharedLine(SharedTextFile& file, const std::string& text) {
  return WriteShared(file, text + "\r\n");
}

void InitSharedTextFiles() {
  FileShareMode = kDefaultShareMode;
}

}  // namespace vaskor
