// DoSpawn and the resident loader: the door written out, its memory given to the child, the
// child run, the door's blocks re-created and read back, as if from an ordinary call.
#include <cstring>

#include "kit/shell/command_resolution.h"
#include "kit/shell/exit_codes.h"
#include "kit/shell/swap_internal.h"
#include "platform/cpu.h"
#include "platform/dos_exec.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/memory.h"
#include "platform/runtime.h"

namespace vaskor {
namespace {

using namespace swap;

// Runs the child while the door's memory is on the medium, using the PSP's resident bytes as
// working storage. DoSpawn saves those bytes, writes the image, redirects the standard handles and
// builds the EXEC block; ResidentLoader then frees memory, executes the child and reads the image
// back. The handle table and the resident bytes are restored last, in that order, because the
// saved table lies inside the resident part. Failures before the child starts are undone and
// returned, but a door that cannot be brought back ends the process.
constexpr uint8_t kDivideErrorVector = 0x00;
constexpr uint16_t kNotRedirected = 0xFFFF;

uint8_t saved_resident[kResidentBytes];  // PSP bytes 92-1407 while the loader lives there
uint16_t program_size = 0;               // the program block's paragraphs before the run
// Paragraphs the program block keeps during the child's run: the 88 resident ones, plus the
// child's environment when one is copied behind them.
uint16_t kept_paragraphs = 0;

// A divide error in the child's time must not reach the door's handler, which is swapped out.
void BareInterruptReturn() {}

uint16_t ProgramPsp() {
  return platform::DosGetPsp();
}

// The swap image: the program block past the resident part, then each further block with
// its descriptor in front. Each block's header is made ready before the block before it is
// written, since the write routine appends it after that block's data.
uint16_t WriteSwapImage() {
  uint16_t psp = ProgramPsp();
  Position = 0;
  BlockDescriptor program;
  program.Mcb = Swap.ProgramMcb;
  program.Size = program_size;
  // Offsets count from the MCB, which lies one paragraph below the PSP, so 1,424 here is PSP:1408.
  // A program block of 5,000 paragraphs has 4,912 written.
  program.Offset = kResidentEnd + 16;
  program.Paragraphs = static_cast<uint16_t>(program_size - kResidentParagraphs);
  program.Following = Swap.Blocks;
  BlockDescriptor current = program;
  uint16_t remaining = Swap.Blocks;
  uint16_t block = 0;
  while (true) {
    BlockDescriptor header;
    if (remaining > 0) {
      block = NextFurtherBlock(block);
      // Fewer blocks in the chain than Swap.Blocks promised would leave the Following counts
      // wrong, so the run stops while the door is still whole in memory.
      if (block == 0) return kRunBlockLost;
      --remaining;
      header.Mcb = block;
      header.Size = platform::PeekWord(block, platform::kMcbSize);
      header.Offset = 0;
      // The extra paragraph is the block's own MCB, so its type and owner travel with the data.
      header.Paragraphs = static_cast<uint16_t>(header.Size + 1);
      header.Following = remaining;
    }
    if (!WriteToMedium(current.Mcb, current.Offset, uint32_t{current.Paragraphs} * 16))
      return kRunWriteFailed;
    if (current.Following == 0) break;
    StoreDescriptor(psp, header);
    if (!WriteToMedium(psp, kCurrentDescriptor, 16)) return kRunWriteFailed;
    current = header;
  }
  // The loop has left the last block's descriptor at PSP:755, but ReadSwapImage starts from the
  // program's, which is not in the image itself.
  StoreDescriptor(psp, program);
  return 0;
}

// Reads the image back; the program block first, then every block at its old place.
bool ReadSwapImage() {
  uint16_t psp = ProgramPsp();
  if (!StartReading()) return false;
  BlockDescriptor current = LoadDescriptor(psp);
  if (!ReadFromMedium(current.Mcb, current.Offset, uint32_t{current.Paragraphs} * 16)) return false;
  uint16_t recreated = 0;
  while (current.Following > 0) {
    if (!ReadFromMedium(psp, kCurrentDescriptor, 16)) return false;
    current = LoadDescriptor(psp);
    // Blocks were written in ascending order, so the search can go on from the one just recreated.
    if (!RecreateBlock(recreated, current.Mcb, current.Size)) return false;
    if (!ReadFromMedium(current.Mcb, 0, uint32_t{current.Paragraphs} * 16)) return false;
    recreated = current.Mcb;
    // The environment word lies below PSP:92, outside both the image and the saved resident bytes,
    // so it has to be set again by hand after GiveMemoryToChild cleared it.
    if (current.Mcb == Swap.EnvironmentMcb)
      platform::PokeWord(psp, platform::kPspEnvironment, static_cast<uint16_t>(current.Mcb + 1));
  }
  return true;
}

void SaveHandleTable(uint16_t psp, bool dos333) {
  std::memcpy(platform::RealPointer(psp, kSavedHandleTable),
              platform::RealPointer(psp, platform::kPspHandleTable), 20);
  platform::PokeWord(psp, kSavedHandleTable + 20,
                     platform::PeekWord(psp, platform::kPspHandleCount));
  platform::PokeLong(psp, kSavedHandleTable + 22,
                     platform::PeekLong(psp, platform::kPspHandlePointer));
  platform::PokeWord(psp, platform::kPspHandleCount, 20);
  uint16_t offset = platform::PeekWord(psp, platform::kPspHandlePointer);
  uint16_t segment = platform::PeekWord(psp, platform::kPspHandlePointer + 2);
  // With a handle table outside the PSP, its first five entries are copied in and the pointer is
  // turned to the PSP's own table, since an outside table may lie in memory that is about to be
  // given away.
  if (dos333 && (segment != psp || offset != platform::kPspHandleTable)) {
    std::memmove(platform::RealPointer(psp, platform::kPspHandleTable),
                 platform::RealPointer(segment, offset), 5);
    platform::PokeWord(psp, platform::kPspHandlePointer, platform::kPspHandleTable);
    platform::PokeWord(psp, platform::kPspHandlePointer + 2, psp);
  }
  // The child inherits the standard handles 0-4 only.
  std::memset(platform::RealPointer(psp, platform::kPspHandleTable + 5), platform::kHandleFree, 15);
}

void RestoreHandleTable(uint16_t psp) {
  std::memcpy(platform::RealPointer(psp, platform::kPspHandleTable),
              platform::RealPointer(psp, kSavedHandleTable), 20);
  platform::PokeWord(psp, platform::kPspHandleCount,
                     platform::PeekWord(psp, kSavedHandleTable + 20));
  platform::PokeLong(psp, platform::kPspHandlePointer,
                     platform::PeekLong(psp, kSavedHandleTable + 22));
}

// Puts the redirection file on a standard handle; the handle's own file is kept in a copy.
uint16_t RedirectHandle(const char* name, uint16_t handle) {
  uint16_t psp = ProgramPsp();
  uint16_t slot = static_cast<uint16_t>(kSavedStandardHandles + handle * 2);
  platform::PokeWord(psp, slot, kNotRedirected);
  if (name == nullptr) return 0;
  platform::DosHandle file = platform::kNoHandle;
  uint16_t error = 0;
  if (handle == 0) {
    error = platform::DosOpen(name, 0x00, file);
  } else if (name[0] == '>') {
    error = platform::DosOpen(name + 1, 0x02, file);
    uint32_t position = 0;
    if (error == 0) {
      error = platform::DosSeek(file, 0, 2, position);
    } else {
      error = platform::DosCreate(name + 1, 0, file);
    }
  } else {
    error = platform::DosCreate(name, 0, file);
  }
  if (error != 0) return error;
  platform::DosHandle copy = platform::kNoHandle;
  error = platform::DosDuplicate(handle, copy);
  if (error == 0) {
    error = platform::DosForceDuplicate(file, handle);
    if (error != 0) platform::DosClose(copy);
  }
  // The standard handle now refers to the same open file, so this extra handle is no longer
  // needed.
  platform::DosClose(file);
  if (error == 0) platform::PokeWord(psp, slot, copy);
  return error;
}

void UndoRedirections(uint16_t psp) {
  for (uint16_t handle = 0; handle < 3; ++handle) {
    uint16_t slot = static_cast<uint16_t>(kSavedStandardHandles + handle * 2);
    uint16_t copy = platform::PeekWord(psp, slot);
    if (copy == kNotRedirected) continue;
    platform::DosForceDuplicate(copy, handle);
    platform::DosClose(copy);
    // Clearing the slot makes a second call do nothing for this handle.
    platform::PokeWord(psp, slot, kNotRedirected);
  }
}

uint16_t RedirectAll(uint16_t psp, const char* input, const char* output, const char* error) {
  // All three slots are cleared up front. Otherwise a failure on handle 0 would let
  // UndoRedirections take old PSP bytes in the slots of handles 1 and 2 for copies.
  for (uint16_t handle = 0; handle < 3; ++handle)
    platform::PokeWord(psp, static_cast<uint16_t>(kSavedStandardHandles + handle * 2),
                       kNotRedirected);
  const char* names[3] = {input, output, error};
  for (uint16_t handle = 0; handle < 3; ++handle) {
    uint16_t failure = RedirectHandle(names[handle], handle);
    if (failure != 0) {
      UndoRedirections(psp);
      return failure;
    }
  }
  return 0;
}

void BuildExecBlock(uint16_t psp, const std::string& program, const std::string& parameters,
                    uint16_t environmentSegment) {
  // With its terminating zero the path takes at most 82 bytes, PSP:188 to 269, and so stops just
  // short of the command tail at 270.
  std::string path = program.substr(0, 81);
  std::memcpy(platform::RealPointer(psp, kProgramPath), path.c_str(), path.size() + 1);
  std::string tail = parameters.substr(0, 127);
  platform::PokeByte(psp, kCommandTail, static_cast<uint8_t>(tail.size()));
  std::memcpy(platform::RealPointer(psp, kCommandTail + 1), tail.data(), tail.size());
  platform::PokeByte(psp, static_cast<uint16_t>(kCommandTail + 1 + tail.size()), 0x0D);
  uint16_t used = platform::DosParseFileName(tail.c_str(), platform::RealPointer(psp, kFirstFcb));
  // The second name is parsed from where the first one ended; the minimum keeps the start within
  // the tail when nothing follows.
  platform::DosParseFileName(tail.c_str() + std::min<std::size_t>(used, tail.size()),
                             platform::RealPointer(psp, kSecondFcb));
  platform::PokeWord(psp, kExecBlock + platform::kExecEnvironment, environmentSegment);
  platform::PokeWord(psp, kExecBlock + platform::kExecCommandTail, kCommandTail);
  platform::PokeWord(psp, kExecBlock + platform::kExecCommandTail + 2, psp);
  platform::PokeWord(psp, kExecBlock + platform::kExecFirstFcb, kFirstFcb);
  platform::PokeWord(psp, kExecBlock + platform::kExecFirstFcb + 2, psp);
  platform::PokeWord(psp, kExecBlock + platform::kExecSecondFcb, kSecondFcb);
  platform::PokeWord(psp, kExecBlock + platform::kExecSecondFcb + 2, psp);
}

// Frees what the child may use: the program block down to the resident part (and the
// environment copied behind it), and every further block.
void GiveMemoryToChild(uint16_t psp) {
  uint16_t largest = 0;
  // Shrinking to 88 paragraphs leaves 1,408 bytes, exactly the part that the image does not hold.
  platform::DosResizeMemory(psp, kept_paragraphs, largest);
  for (uint16_t block = NextFurtherBlock(0); block != 0; block = NextFurtherBlock(block)) {
    platform::DosFreeMemory(static_cast<uint16_t>(block + 1));
    if (block == Swap.EnvironmentMcb) platform::PokeWord(psp, platform::kPspEnvironment, 0);
  }
}

// The loader proper: from here until the door's memory is back, nothing but the resident
// part of the PSP may be relied on.
void ResidentLoader(const uint8_t* environment, uint16_t environmentLength) {
  uint16_t psp = ProgramPsp();
  bool swapped = Swap.Method != kSwappedNone;
  if (swapped) {
    if (environment != nullptr)
      std::memmove(platform::RealPointer(psp, kResidentEnd), environment, environmentLength);
    GiveMemoryToChild(psp);
  }
  uint16_t error = platform::DosExecute(psp, kProgramPath, psp, kExecBlock);
  platform::PokeWord(psp, kExecResult, error);
  platform::PokeWord(psp, kExecResult + 2, error != 0 ? 1 : 0);

  // Entries 5-10 hold the copies of the redirected standard handles, which UndoRedirections needs
  // to be open in the table again.
  std::memcpy(platform::RealPointer(psp, platform::kPspHandleTable + 5),
              platform::RealPointer(psp, kSavedUpperHandles), 6);
  UndoRedirections(psp);
  if (!swapped) return;

  uint16_t largest = 0;
  // The image can only be read into memory the door owns again. If the child left something
  // resident in the way, there is no door to return to and the process ends.
  if (platform::DosResizeMemory(psp, program_size, largest) != 0) platform::Halt(kExitUnreadable);
  if (!ReadSwapImage()) {
    // Whatever the medium, a door that cannot be read back has failed: the BBS must not
    // take this for a normal end.
    ReleaseMedium();
    platform::Halt(kExitUnreadable);
  }
  ReleaseMedium();
}

bool Dos333OrLater() {
  // The major version is in the low byte: 2103h gives major 3 and minor 33, which passes, as does
  // any major above 3.
  uint16_t version = platform::DosVersion();
  uint8_t major = version & 0xFF, minor = version >> 8;
  return major > 3 || (major == 3 && minor >= 33);
}

}  // namespace

uint16_t DoSpawn(uint16_t methods, const std::string& program, const std::string& parameters,
                 uint16_t environmentLength, const uint8_t* environment, const char* inputName,
                 const char* outputName, const char* errorName) {
  bool dos333 = Dos333OrLater();
  uint16_t psp = ProgramPsp();
  bool swapping = methods != 0;
  if (swapping) {
    uint16_t loader = static_cast<uint16_t>(platform::ProgramImageSegment() + kEngineCodeParagraph);
    // With the PSP at 1000h the resident part ends at 1058h; an image at 1010h puts the engine's
    // code at 1410h, which is clear of it.
    if (loader <= psp + kResidentParagraphs) return kRunResidentCheck;
    // The argument only says whether to swap. The medium must have been prepared beforehand and be
    // recorded in Swap.Method.
    if (Swap.Method != kSwappedEms && Swap.Method != kSwappedXms && Swap.Method != kSwappedFile)
      return kRunBadMethod;
  } else {
    Swap.Method = kSwappedNone;
  }
  // This has to come before WriteSwapImage, which already stores descriptors in the resident
  // bytes. Every return below puts the bytes back.
  std::memcpy(saved_resident, platform::RealPointer(psp, kResidentStart), kResidentBytes);
  auto restoreResident = [&] {
    std::memcpy(platform::RealPointer(psp, kResidentStart), saved_resident, kResidentBytes);
  };
  Swap.ProgramMcb = static_cast<uint16_t>(psp - 1);
  // Read before the loader shrinks the block; the image's length and the later growth both depend
  // on this size.
  program_size = platform::PeekWord(Swap.ProgramMcb, platform::kMcbSize);

  if (swapping) {
    uint16_t written = WriteSwapImage();
    if (written == 0 && !FinishWriting()) written = kRunWriteFailed;
    if (written != 0) {
      ReleaseMedium();
      restoreResident();
      return written;
    }
  }
  // Taken after FinishWriting, so for a swap file the stored handle is already the "no handle"
  // value.
  StoreState(psp);

  SaveHandleTable(psp, dos333);
  uint16_t failure = RedirectAll(psp, inputName, outputName, errorName);
  if (failure != 0) {
    RestoreHandleTable(psp);
    if (swapping) ReleaseMedium();
    restoreResident();
    return static_cast<uint16_t>(kRunBadRedirection + failure);
  }
  std::memcpy(platform::RealPointer(psp, kSavedUpperHandles),
              platform::RealPointer(psp, platform::kPspHandleTable + 5), 6);
  // The child must not inherit the copies of the door's standard handles. They wait in the
  // resident part until it has ended.
  std::memset(platform::RealPointer(psp, platform::kPspHandleTable + 5), platform::kHandleFree, 6);

  uint16_t environmentSegment = 0;
  kept_paragraphs = kResidentParagraphs;
  if (environment != nullptr && environmentLength > 0) {
    if (swapping) {
      environmentSegment = static_cast<uint16_t>(psp + kResidentParagraphs);
      // The environment is rounded up to whole paragraphs: 300 bytes take 19, so the program block
      // keeps 107.
      kept_paragraphs = static_cast<uint16_t>(kResidentParagraphs + (environmentLength + 15) / 16);
    } else {
      auto linear = static_cast<uint32_t>(environment - platform::RealPointer(0, 0));
      // Without swapping the environment is used where it lies, so it must start on a paragraph
      // boundary; the division would drop any remainder.
      environmentSegment = static_cast<uint16_t>(linear / 16);
    }
  }
  BuildExecBlock(psp, program, parameters, environmentSegment);

  platform::InterruptHandler divide = platform::GetVector(kDivideErrorVector);
  platform::SetVector(kDivideErrorVector, BareInterruptReturn);
  ResidentLoader(environment, environmentLength);
  // The old handler is put back only now, when the code it points to is in memory again.
  platform::SetVector(kDivideErrorVector, divide);

  // The result lies at PSP:787, inside the bytes that restoreResident overwrites, so it is fetched
  // first.
  uint16_t execError = platform::PeekWord(psp, kExecResult);
  RestoreHandleTable(psp);
  restoreResident();
  // DOS error 2, file not found, becomes 770.
  if (execError != 0) return static_cast<uint16_t>(kRunExecFailed + execError);
  return platform::DosTerminationStatus();
}

void swap::ResetSpawn() {
  std::memset(saved_resident, 0, sizeof saved_resident);
  program_size = 0;
  kept_paragraphs = 0;
}

}  // namespace vaskor
