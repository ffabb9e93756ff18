// The kit's output for a caller on a VT terminal with UTF-8 (xterm, tmux, screen, the Linux
// console), made to show what an ANSI-BBS terminal (ANSI.SYS, a PC's 80-column screen in code
// page 437) shows for the bytes themselves. The kit, its byte counts, its paging and its files
// never see this: it sits on the line, between the UART's byte stream and the telnet or raw
// encoding. Where the two terminals differ in what the kit sends (ECMA-48 for the sequences):
// - CP437 glyphs go as UTF-8; NUL, BEL, BS, TAB, LF, CR and ESC stay controls, every other
//   byte below 20h and 7Fh goes as its glyph, as the PC shows it;
// - ED 2 (ESC[2J) homes the cursor on an ANSI-BBS terminal: ESC[H follows it;
// - ANSI.SYS's save and restore of the cursor (ESC[s, ESC[u) are DECSC and DECRC (ESC 7, ESC 8),
//   and as DECRC also restores the rendition, which ANSI.SYS's restore leaves alone, the
//   rendition in force is set again after it;
// - bold is a bright foreground on a PC, a heavier font on many VT terminals: SGR 1 and the
//   foreground colours become the bright colour itself (SGR 90-97), bold text in the default
//   colour bright white, and the VT terminal never gets bold;
// - the PC's screen is 80 columns wide and wraps at once after the 80th: a glyph written there
//   is followed by CR LF, so a wider VT terminal wraps at the same place, and an 80-column one
//   (which would wrap only at the next glyph) gives the blank line the PC gives for CR LF there;
// - a line the PC scrolls in for an LF is black, where a VT terminal gives it the background
//   in force: the LF goes with the background set to the default around it.
// Blink stays SGR 5, as the PC shows it. Every escape sequence passes untranslated otherwise,
// its bytes never taken for glyphs: one entry point per byte with an explicit state, so a
// sequence split across writes is read whole. Internal to the platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::host {

class VtOutput {
 public:
  // A control sequence is held until its final byte, so that it can be read whole; one longer
  // than this goes on as it is from there, unread.
  static constexpr size_t kMostHeld = 32;
  // What a held sequence may still become: the held bytes and a glyph after them, or the
  // rendition set again after a restore.
  static constexpr size_t kMostCompletion = kMostHeld + 24;
  // No byte makes the output plus what is reserved for a held sequence grow by more.
  static constexpr size_t kMostBytesPerByte = kMostCompletion;
  static constexpr int kColumns = 80;

  // One byte of the kit's output; what goes to the caller is appended to out.
  void Send(uint8_t byte, std::string& out);
  // A printable ASCII character in text short of the last column goes to the VT terminal as
  // it is: true, with the column moved on, where Send would append just the byte; false
  // (nothing done) for a byte Send must see.
  bool TakeAsIs(uint8_t byte) {
    if (state_ != State::kText || byte < 0x20 || byte > 0x7E || column_ >= kColumns) return false;
    ++column_;
    return true;
  }
  // Nothing follows for now (the line drains at the end): a sequence begun goes as it is.
  void Release(std::string& out);
  // Bytes a held sequence may still add to the output; the line counts them as queued.
  size_t Reserved() const {
    const bool holding = state_ == State::kEscape || state_ == State::kSequence;
    return holding ? kMostCompletion : 0;
  }
  // The connection is gone: the sequence begun goes with it, and a new caller's terminal
  // starts as the PC's does.
  void Reset() { *this = VtOutput(); }

 private:
  enum class State : uint8_t {
    kText,
    kEscape,        // after ESC
    kIntermediate,  // inside ESC <intermediate>... <final>, passed on as it is
    kSequence,      // inside ESC [ ..., held
    kPassing,       // inside a control sequence too long to hold, passed on as it is
  };
  // A colour chosen by SGR 38 or 48: the parameters after it (5 and an index, or 2 and red,
  // green and blue), kept to be sent again; an empty or unreadable one is sent empty.
  struct ExtendedColour {
    std::array<int16_t, 4> values{};
    uint8_t count = 0;
  };
  // The rendition as the ANSI-BBS terminal keeps it: colours as ANSI numbers (0-7, 8-15 the
  // bright ones), kDefault for the terminal's own, kExtended for one chosen by SGR 38 or 48.
  struct Pen {
    static constexpr int8_t kDefault = -1, kExtended = -2;
    bool bold = false, underline = false, blink = false, reverse = false, concealed = false;
    int8_t foreground = kDefault, background = kDefault;
    ExtendedColour extended_foreground, extended_background;
  };

  void Text(uint8_t byte, std::string& out);
  void Escape(uint8_t byte, std::string& out);
  void PassOn(uint8_t byte, uint8_t first_final, std::string& out);
  void LineFeed(std::string& out);
  void Glyph(uint8_t byte, std::string& out);
  void Hold(uint8_t byte, std::string& out);
  void Complete(uint8_t final_byte, std::string& out);
  void FollowColumn(uint8_t final_byte, std::string_view parameters);
  void PassHeld(std::string& out);
  void SelectGraphicRendition(std::string_view parameters, std::string& out);
  bool Rendition(int value, int& shown);
  void SetRendition(std::string& out);
  void AppendBackground(std::string& out) const;
  int ForegroundCode() const;
  int BackgroundCode() const;

  State state_ = State::kText;
  std::array<char, kMostHeld> held_{};
  size_t held_size_ = 0;
  int column_ = 1, saved_column_ = 1;  // where the ANSI-BBS terminal's cursor is, 1-80
  Pen pen_;
  // The foreground the VT terminal shows now (an SGR code: 39, 30-37, 90-97), 0 when unknown.
  int shown_foreground_ = 39;
};

}  // namespace platform::host
