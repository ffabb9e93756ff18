// The part every host-descriptor line shares: reading under RTS, queued writing, carrier.
#include "platform/linux/lines/fd_line.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>

#include "platform/linux/runtime/host_events.h"

namespace platform::host {

FdLine::FdLine(Kind kind, std::unique_ptr<LineEncoding> encoding)
    : kind_(kind), encoding_(std::move(encoding)), written_waits_(ProgramWaitCount()) {
  FollowPlainBytes();
}

// The bytes that may pass through: the encoding's plain ones, but for an ESC on a line that
// follows the sequences to home its clears.
void FdLine::FollowPlainBytes() {
  for (int byte = 0; byte < 256; ++byte)
    pass_through_.plain[byte] =
        encoding_->Plain(static_cast<uint8_t>(byte)) && !(byte == kEscape && HomesClears());
}

FdLine::~FdLine() {
  if (in_watch_ >= 0) RemoveWatch(in_watch_);
  if (out_watch_ >= 0) RemoveWatch(out_watch_);
  if (output_flush_ >= 0) RemoveOutputFlush(output_flush_);
  if (connected_) ReleaseDescriptors();
}

// A far end that went before the line was opened (a caller who hung up while the BBS started
// the door) is seen now, so that the first carrier test finds none. A socket whose peer has
// closed is gone whatever the peer sent before, as it is once the line runs; a pipe or a
// terminal whose far end closed is gone once nothing it sent is left to read, and one in error
// (a hung-up terminal) at once.
bool FdLine::FarEndGone() const {
  pollfd state{in_fd_, POLLIN | POLLRDHUP, 0};
  if (poll(&state, 1, 0) <= 0) return false;
  if (state.revents & (POLLERR | POLLNVAL)) return true;
  const bool closed = state.revents & (POLLHUP | POLLRDHUP);
  return closed && (kind_ == Kind::kSocket || !(state.revents & POLLIN));
}

void FdLine::Attach(int in_fd, int out_fd) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  connected_ = true;
  if (FarEndGone()) {
    Disconnect();
    return;
  }
  watched_in_ = watched_out_ = -1;
  in_watch_ = AddWatch(in_fd_, 0, [this](short revents) { OnReady(revents); });
  if (out_fd_ != in_fd_)
    out_watch_ = AddWatch(out_fd_, 0, [this](short revents) { OnReady(revents); });
  output_flush_ = AddOutputFlush(&FdLine::FlushBeforeHostWork, this);
  Settle();
  NotifyModem();
}

void FdLine::ReleaseDescriptors() {
  close(in_fd_);
  if (out_fd_ != in_fd_) close(out_fd_);
}

void FdLine::Disconnect() {
  if (!connected_) return;
  connected_ = false;
  if (in_watch_ >= 0) RemoveWatch(in_watch_);
  if (out_watch_ >= 0) RemoveWatch(out_watch_);
  if (output_flush_ >= 0) RemoveOutputFlush(output_flush_);
  in_watch_ = out_watch_ = output_flush_ = -1;
  ReleaseDescriptors();
  in_fd_ = out_fd_ = -1;
  output_.clear();
  host_full_ = false;
  encoding_->DropHeld();
  vt_output_.Reset();
  homed_clear_.Reset();
  utf8_input_.Reset();
  awaiting_type_ = false;
  UpdateLimits();
  NotifyModem();
  NotifyOutput();  // a line without a far end takes everything
}

void FdLine::UpdateLimits() {
  if (!connected_) {
    write_limit_ = SIZE_MAX;  // a line without a far end takes everything
    pass_through_.limit = vt_plain_limit_ = 0;
    return;
  }
  // CanWrite as Queued() + MostBytesPerDataByte() <= kQueueLimit, with Queued()'s held and
  // reserved bytes taken over to this side.
  write_limit_ = kQueueLimit - MostBytesPerDataByte() - (Queued() - output_.size());
  // A byte that passes as it is leaves the held bytes and the reserve as they are; what is
  // queued stays below a piece, or while the host is full below the reading room and what
  // CanWrite allows (a VT terminal's is the lower).
  const bool plain = !output_.empty() && !HoldingCr();
  const size_t limit = !plain       ? 0
                       : host_full_ ? std::min(kPlainLimitWhileHostFull, write_limit_)
                                    : kWriteChunk - 1;
  // The room's rule is PassesAsIs with no CR held, which a limit above 0 implies, and for a
  // line that homes its clears a byte outside a sequence that is not an ESC.
  pass_through_.limit = Vt() || !homed_clear_.Outside() ? 0 : limit;
  vt_plain_limit_ = Vt() && vt_output_.Reserved() == 0 ? limit : 0;
}

// A byte written while CanWrite is false is one a driver forced out (a UART's direct send
// goes whatever the far end does): it takes the room kept for it. Once that is full too, it is
// lost, as the bits of a direct send are when the far end cannot take them.
void FdLine::WriteThroughEncoding(uint8_t byte) {
  // For a VT terminal, a character the adaptation passes as it is, as a plain line's byte.
  if (output_.size() < vt_plain_limit_ && !HoldingCr() && encoding_->Plain(byte) &&
      vt_output_.TakeAsIs(byte)) {
    output_.PushWithinCapacity(static_cast<char>(byte));
    return;
  }
  if (!connected_) return;
  const size_t queued = Queued();
  if (queued + MostBytesPerDataByte() > kOutputLimit) return;
  // Nothing queued and nothing written since the program last waited: this byte begins what
  // it does now. A queue still full from before waits for the host.
  const bool was_empty = output_.empty();
  const bool first_after_wait = was_empty && ProgramWaitCount() != written_waits_;
  if (Vt()) {
    adapted_.clear();
    vt_output_.Send(byte, adapted_);
    SendAdapted(adapted_);
  } else if (HomesClears()) {
    adapted_.clear();
    homed_clear_.Send(byte, adapted_);
    SendAdapted(adapted_);
  } else {
    encoding_->Send(byte, output_);
  }
  // A byte the encoding holds (a CR, the start of a sequence) queues nothing yet: the one
  // that releases it goes at once instead.
  const bool flush =
      (first_after_wait && !output_.empty()) || (output_.size() >= kWriteChunk && !host_full_);
  if (flush)
    Flush();
  else
    UpdateLimits();
  // The watch asks for output while something is queued, and on telnet reads while the queue
  // leaves room for the answers: only a write, a first byte or a queue near the bound changes
  // what it asks for.
  if (flush || was_empty || std::max(queued, Queued()) >= kReadRoomLevel) UpdateWatch();
}

void FdLine::SendAdapted(const std::string& bytes) {
  for (char ch : bytes) encoding_->Send(static_cast<uint8_t>(ch), output_);
}

// The reads are sized so that answers always fit (ReadBudget); the offer goes first, into an
// empty queue.
void FdLine::QueueRaw(const std::string& bytes) {
  if (!connected_) return;
  assert(Queued() + bytes.size() <= kQueueLimit);
  output_.append(bytes);
  Flush();
  Settle();
}

void FdLine::ReleaseHeldCr() {
  if (!connected_ || !HoldingCr()) return;
  encoding_->ReleaseHeld(output_);
  Flush();
  Settle();
}

void FdLine::ReleaseHeldSequence() {
  if (!connected_ || !Vt() || vt_output_.Reserved() == 0) return;
  adapted_.clear();
  vt_output_.Release(adapted_);
  SendAdapted(adapted_);
  Flush();
  Settle();
}

void FdLine::SetTerminalProfile(TerminalProfile profile) {
  profile_ = profile;
  homed_clear_.Reset();
  FollowPlainBytes();
  UpdateLimits();
  if (!Vt() || input_.empty()) return;
  keys_.clear();
  for (uint8_t byte : input_) utf8_input_.Feed(byte, keys_);
  input_.clear();
  input_.append(keys_.data(), keys_.size());
}

void FdLine::AskTerminalType(bool request_now) {
  if (!connected_) return;
  const std::string ask = encoding_->AskTerminalType(request_now);
  if (ask.empty()) return;  // no telnet: the profile stays as it is
  awaiting_type_ = true;
  QueueRaw(ask);
}

void FdLine::AwaitTerminalType(int boundMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (awaiting_type_ && connected_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    RunEvents(static_cast<int>(left.count()));
  }
  if (!awaiting_type_) return;
  awaiting_type_ = false;  // no answer in time: the profile stays as it is
  encoding_->GiveUpTerminalType();
}

void FdLine::TakeTerminalType() {
  switch (encoding_->type_query()) {
    case LineEncoding::TypeQuery::kAnswered:
      awaiting_type_ = false;
      SetTerminalProfile(ProfileForTerminalType(encoding_->terminal_type()));
      return;
    case LineEncoding::TypeQuery::kRefused:
      awaiting_type_ = false;
      return;
    default:
      return;
  }
}

bool FdLine::ReadByte(uint8_t& byte) {
  if (!input_.Take(byte)) return false;
  if (input_.size() == kInputLimit - 1) Settle();
  return true;
}

void FdLine::SetModemControl(bool dtr, bool rts) {
  dtr_ = dtr;
  if (rts == rts_) return;
  rts_ = rts;
  Settle();
}

ModemInputs FdLine::GetModemInputs() {
  // A connected line is a line with carrier; the far end is always ready to take data.
  return ModemInputs{connected_, connected_, connected_, false};
}

void FdLine::Settle() {
  UpdateLimits();
  UpdateWatch();
}

void FdLine::UpdateWatch() {
  if (!connected_) return;
  // Even while the line is not read, a far end that goes away must show: a peer's close is
  // seen without reading what it sent before.
  const short in = (Reading() ? POLLIN : 0) | POLLRDHUP;
  const short out = output_.empty() ? 0 : POLLOUT;
  if (in == watched_in_ && out == watched_out_) return;
  watched_in_ = in;
  watched_out_ = out;
  if (out_watch_ < 0) {
    SetWatchEvents(in_watch_, in | out);
  } else {
    SetWatchEvents(in_watch_, in);
    SetWatchEvents(out_watch_, out);
  }
}

long FdLine::HostRead(char* buffer, size_t size) {
  if (kind_ == Kind::kSocket) return recv(in_fd_, buffer, size, MSG_DONTWAIT);
  return read(in_fd_, buffer, size);
}

long FdLine::HostWrite(const char* buffer, size_t size) {
  if (kind_ == Kind::kSocket) return send(out_fd_, buffer, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (kind_ == Kind::kBlocking) {
    // Not ours to make non-blocking: write only what the descriptor has said it takes.
    pollfd ready{out_fd_, POLLOUT, 0};
    if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLOUT)) {
      errno = EAGAIN;
      return -1;
    }
    if (size > 512) size = 512;
  }
  return write(out_fd_, buffer, size);
}

void FdLine::OnReady(short revents) {
  if (revents & POLLOUT) Flush();
  if (!connected_) return;
  if (Reading() && (revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))) {
    ReadHost();  // what was sent before a close is read first; the read then sees the end
  } else if (revents & (POLLHUP | POLLERR | POLLRDHUP)) {
    Disconnect();  // gone while held off: what it still sent is of no use now
    return;
  }
  Settle();
}

// How much may be read now: nothing while RTS is low or the input buffer is full, and on a
// telnet line no more than the answers to it leave room for in the output queue.
size_t FdLine::ReadBudget() const {
  if (!rts_ || input_.size() >= kInputLimit) return 0;
  size_t budget = std::min(kReadChunk, kInputLimit - input_.size());
  if (encoding_->Answers()) {
    const size_t room = kQueueLimit - std::min(Queued(), kQueueLimit);
    const size_t overhang = encoding_->AnswerOverhang();
    budget = std::min(budget, room > overhang ? room - overhang : 0);
  }
  return budget;
}

void FdLine::ReadHost() {
  const size_t budget = ReadBudget();
  if (budget == 0) return;
  char buffer[kReadChunk];
  const long got = HostRead(buffer, budget);
  if (got == 0) {
    Disconnect();
    return;
  }
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Disconnect();
    return;
  }
  received_.clear();
  replies_.clear();
  encoding_->Receive(buffer, static_cast<size_t>(got), received_, replies_);
  if (Vt()) {
    keys_.clear();
    for (char byte : received_) utf8_input_.Feed(static_cast<uint8_t>(byte), keys_);
    received_.swap(keys_);
  }
  input_.append(received_.data(), received_.size());
  if (!replies_.empty()) QueueRaw(replies_);
  if (awaiting_type_) TakeTerminalType();
  if (!received_.empty()) NotifyInput();
}

void FdLine::Flush() {
  const bool was_full = !CanWrite();
  while (connected_ && !output_.empty()) {
    const long wrote = HostWrite(output_.data(), output_.size());
    if (wrote < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) host_full_ = true;
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
      Disconnect();  // reset, broken pipe: the caller is gone
      return;
    }
    host_full_ = false;
    output_.Consume(static_cast<size_t>(wrote));
    written_waits_ = ProgramWaitCount();
  }
  // What a byte may skip depends on the queue; a listener told of room writes at once.
  UpdateLimits();
  if (was_full && CanWrite()) NotifyOutput();
}

void FdLine::FlushBeforeHostWork(void* line) {
  auto& self = *static_cast<FdLine*>(line);
  if (self.output_.empty() || self.host_full_) return;
  self.Flush();
  self.UpdateWatch();
}

void FdLine::Drain(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  ReleaseHeldSequence();  // the end of the output: nothing more follows what is held
  ReleaseHeldCr();
  while (connected_ && !output_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd ready{out_fd_, POLLOUT, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return;
    Flush();
  }
}

}  // namespace platform::host
