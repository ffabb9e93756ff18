// A line on host file descriptors, the common part of the socket, tcp, listen, tty, pty and
// stdio backends: received bytes are read from the host only while RTS is high and the
// line's small input buffer has room (so a driver's flow control becomes real back-pressure
// on the host side), output is queued and written when the host takes it, and while the
// queue is full the line refuses more (the UART's transmitter stays busy). Everything queued
// for the host counts against one bound, kOutputLimit: data, the telnet layer's answers and
// offers, and bytes a driver forces out; a telnet line reads from its caller only while the
// queue has room for the answers, so a caller who asks and never reads is held off as one
// who never reads data is. A CR the telnet layer holds counts as the two bytes it becomes.
// On a line whose caller has a VT terminal the bytes are adapted for it between the UART's
// stream and the telnet or raw encoding (vt_output.h, utf8_input.h), and what they grow to
// counts against the same bound; on a line whose caller's terminal may not home the cursor on
// a clear screen, every clear is followed by a home (homed_clear.h). Bytes gather into pieces of
// kWriteChunk, which leave when the piece is full or before the door next does host work that
// sends nothing (a wait, a file's open or read: FlushOutputBeforeHostWork), and the first byte
// after a wait in which the line had nothing to send is written at once: a caller sees the answer
// to a key begin without waiting for all of it, and nothing written waits on the door's own work.
// Once the host has refused a write, the line writes again only when the host says it takes more.
// The host side is watched through the reactor (host_events.h). Internal to the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/lines/homed_clear.h"
#include "platform/linux/lines/input_queue.h"
#include "platform/linux/lines/line_encoding.h"
#include "platform/linux/lines/output_queue.h"
#include "platform/linux/lines/terminal_profile.h"
#include "platform/linux/lines/utf8_input.h"
#include "platform/linux/lines/vt_output.h"
#include "platform/linux/machine/line.h"

namespace platform::host {

class FdLine : public Line {
 public:
  enum class Kind : uint8_t {
    kSocket,    // recv/send, never changing the descriptor's flags (it may be the BBS's too)
    kOwnedFd,   // a descriptor this line opened non-blocking
    kBlocking,  // descriptors shared with others (standard input and output): poll first
  };

  static constexpr size_t kInputLimit = 1024;  // read no more from the host past this
  static constexpr size_t kReadChunk = 512;
  // The most bytes ever queued for the host, by every path together.
  static constexpr size_t kOutputLimit = kLineOutputLimit;
  // Write at once when this much is queued: a page, one system call for thousands of bytes.
  static constexpr size_t kWriteChunk = 4096;
  static_assert(kOutputLimit >= 2 * kWriteChunk, "the queue must hold a write and the next");

  FdLine(Kind kind, std::unique_ptr<LineEncoding> encoding);
  ~FdLine() override;

  // One comparison: what the bound leaves for a byte is worked out when it changes.
  bool CanWrite() override { return output_.size() <= write_limit_; }
  void Write(uint8_t byte) override {
    // The common byte, one that goes as it is into a piece already begun, well within the
    // bound and the piece: nothing for the watch, the bound or the first byte's rule to do.
    if (!pass_through_.Take(byte)) WriteThroughEncoding(byte);
  }
  bool ReadByte(uint8_t& byte) override;
  bool HasInput() override { return !input_.empty(); }
  void SetModemControl(bool dtr, bool rts) override;
  ModemInputs GetModemInputs() override;
  void Drain(int timeoutMs) override;

  bool connected() const { return connected_; }
  size_t QueuedOutput() const { return Queued(); }

  // The caller's terminal (ANSI-BBS, the kit's bytes as they are, unless set): the kit's bytes
  // are adapted for it on the way out and the caller's keys on the way in. Keys read before it
  // was set are taken again as this terminal sends them.
  void SetTerminalProfile(TerminalProfile profile);
  TerminalProfile terminal_profile() const { return profile_; }
  // The automatic profile: asks the telnet client for its terminal type (at the start of the
  // call, before the door writes anything), and waits in the reactor until it answers or
  // refuses, the caller goes, or boundMs of host time have passed: the profile then follows
  // the answer, or stays as it was set before. A line without telnet cannot ask, and waits for
  // nothing.
  // request_now asks without waiting for the client's agreement (TelnetCodec).
  void AskTerminalType(bool request_now);
  void AwaitTerminalType(int boundMs);
  bool AwaitingTerminalType() const { return awaiting_type_; }

 protected:
  // The line is connected on these descriptors (the same one for a socket), unless the far
  // end has already gone: the line is then without carrier from the start.
  void Attach(int in_fd, int out_fd);
  // The far end has gone: carrier drops; the rest of the output is discarded.
  void Disconnect();
  // Queues protocol bytes for the host (the telnet offer and answers), within the bound.
  void QueueRaw(const std::string& bytes);
  // Queues the CR the telnet layer holds, as CR NUL: nothing has followed it.
  void ReleaseHeldCr();
  // Queues a control sequence begun for a VT terminal as it is: nothing more of it comes.
  void ReleaseHeldSequence();
  bool HoldingCr() const { return encoding_->HeldBytes() != 0; }
  // Called by Disconnect with the descriptors still set; the default closes them.
  virtual void ReleaseDescriptors();
  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }
  LineEncoding& encoding() { return *encoding_; }

 private:
  // Room the bytes a driver forces out keep, past what data and answers may take: a
  // FIFO's worth, the most one forcing of the UART's transmitter hands on.
  static constexpr size_t kForcedRoom = 16;
  // Data and answers stop here; what is queued never passes kOutputLimit.
  static constexpr size_t kQueueLimit = kOutputLimit - kForcedRoom;
  // 0xFF goes as IAC IAC, and a CR is held as the two bytes it becomes; the byte after a
  // held CR adds at most one to what was counted for the CR.
  static constexpr size_t kMostBytesPerDataByte = 2;
  // For a VT terminal each byte the adaptation gives (and each it keeps in reserve for a held
  // sequence) takes at most two on the wire by the same rule.
  static constexpr size_t kMostVtBytesPerDataByte = 2 * VtOutput::kMostBytesPerByte;
  static_assert(4 * kMostVtBytesPerDataByte <= kQueueLimit, "room for a VT terminal's bytes");
  // A homed clear's final byte becomes four, none of them a CR or an IAC.
  static constexpr size_t kMostHomedBytesPerDataByte =
      kMostBytesPerDataByte + HomedClear::kMostBytesPerByte - 1;

  // A telnet line reads while what is queued stays below this, whatever answers it awaits.
  static constexpr size_t kReadRoomLevel = kQueueLimit - LineEncoding::kMostAnswerOverhang;
  // The host's buffer full, the queue may fill up to here before the watch or the bound has
  // anything to say.
  static constexpr size_t kPlainLimitWhileHostFull = kReadRoomLevel - 1;
  static_assert(kWriteChunk < kPlainLimitWhileHostFull);

  bool Vt() const { return profile_ == TerminalProfile::kVtUtf8; }
  bool HomesClears() const { return profile_ == TerminalProfile::kAnsi; }
  size_t Queued() const {
    return output_.size() + encoding_->HeldBytes() + (Vt() ? 2 * vt_output_.Reserved() : 0);
  }
  size_t MostBytesPerDataByte() const {
    return Vt()            ? kMostVtBytesPerDataByte
           : HomesClears() ? kMostHomedBytesPerDataByte
                           : kMostBytesPerDataByte;
  }
  void WriteThroughEncoding(uint8_t byte);
  void FollowPlainBytes();
  static constexpr uint8_t kEscape = 0x1B;
  void SendAdapted(const std::string& bytes);
  void TakeTerminalType();

  bool FarEndGone() const;
  void OnReady(short revents);
  size_t ReadBudget() const;
  bool Reading() const { return ReadBudget() > 0; }
  void ReadHost();
  void Flush();
  // Before host work that sends nothing: what is queued goes now, unless the host has said it
  // takes no more (the watch sends it once it does).
  static void FlushBeforeHostWork(void* line);
  // After every change of the queue, the encoding's held bytes, the profile or the
  // connection: the watch and the limits follow.
  void Settle();
  void UpdateLimits();
  void UpdateWatch();
  long HostRead(char* buffer, size_t size);
  long HostWrite(const char* buffer, size_t size);

  Kind kind_;
  std::unique_ptr<LineEncoding> encoding_;
  int in_fd_ = -1, out_fd_ = -1;
  int in_watch_ = -1, out_watch_ = -1;
  int output_flush_ = -1;
  short watched_in_ = -1, watched_out_ = -1;  // the events last given to the reactor
  bool connected_ = false;
  bool dtr_ = true, rts_ = true;
  InputQueue input_;
  // What one read from the host gives, the telnet answers it asks for and the keys a VT
  // terminal's bytes make, kept with their room from read to read: a key allocates nothing.
  std::string received_, replies_, keys_;
  LineOutput output_;
  // The way into the queue for the line's common byte, one the encoding passes as it is, far
  // within the bound: Write stores such a byte itself. The limit is kept up to date, 0 while
  // anything else applies to the next byte (a piece not begun, a byte held, a VT adaptation,
  // a clear that may be under way, no far end).
  struct PassThrough {
    LineOutput* queue;
    size_t limit = 0;               // a byte goes in while less than this is queued
    std::array<bool, 256> plain{};  // the encoding's plain bytes (and no ESC while clears
                                    // are followed)
    bool Take(uint8_t byte) {
      if (queue->size() >= limit || !plain[byte]) return false;
      queue->PushWithinCapacity(static_cast<char>(byte));
      return true;
    }
  };
  PassThrough pass_through_{&output_};
  // CanWrite while the queue is no longer than this: the bound less the most a data byte
  // takes and what the encoding holds (everything without a connection).
  size_t write_limit_ = SIZE_MAX;
  // A byte that PassesAsIs goes straight into a queue shorter than the room's limit
  // (pass_through_): one with a piece begun (the first byte after a wait is not in it) and room
  // to spare, without a held CR or a VT adaptation; 0 otherwise. This is the same for a VT
  // terminal's byte that the adaptation passes as it is (0 for others).
  size_t vt_plain_limit_ = 0;
  bool host_full_ = false;  // the host refused the last write: wait for it to take more
  TerminalProfile profile_ = TerminalProfile::kAnsiBbs;
  bool awaiting_type_ = false;
  VtOutput vt_output_;
  HomedClear homed_clear_;
  Utf8Input utf8_input_;
  std::string adapted_;  // one byte's adaptation, kept to spare an allocation per byte
  // The program's wait count when the line last wrote to the host: a later count with nothing
  // queued means the program has waited with nothing to send, and the next byte begins an
  // answer. Output that goes on through waits has written in each, and keeps its pieces.
  uint64_t written_waits_;
};

}  // namespace platform::host
