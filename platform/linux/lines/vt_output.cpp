// The kit's output adapted for a VT terminal with UTF-8 (ECMA-48 sequences, CP437 glyphs).
#include "platform/linux/lines/vt_output.h"

#include <algorithm>

#include "platform/linux/terminal/cp437.h"

namespace platform::host {
namespace {

constexpr char kEsc = 0x1B;
constexpr int kMissing = -1, kUnknown = -2;
constexpr int kTabStop = 8;

// A parameter's value: kMissing when empty, kUnknown when not a plain number (a sub-parameter
// list with ':'), at most 9999.
int Value(std::string_view token) {
  if (token.empty()) return kMissing;
  int value = 0;
  for (char ch : token) {
    if (ch < '0' || ch > '9') return kUnknown;
    value = std::min(value * 10 + (ch - '0'), 9999);
  }
  return value;
}

// Parameter n (from 0) of a sequence's parameters, as a count or position: a missing or zero
// one is 1.
int CountParameter(std::string_view parameters, int n) {
  for (int i = 0; i < n; ++i) {
    const size_t separator = parameters.find(';');
    if (separator == std::string_view::npos) return 1;
    parameters.remove_prefix(separator + 1);
  }
  const int value = Value(parameters.substr(0, parameters.find(';')));
  return value < 1 ? 1 : value;
}

int ClampColumn(int column) {
  return std::clamp(column, 1, VtOutput::kColumns);
}

// Parameters as a sequence carries them, an empty one (the default) included.
struct ParameterList {
  std::string text;
  size_t count = 0;
  void Add(std::string_view token) {
    if (count++ > 0) text += ';';
    text += token;
  }
  void Add(int code) { Add(std::to_string(code)); }
  // SGR 38 or 48 and the colour's parameters as they were read.
  void AddExtended(int selector, const auto& colour) {
    Add(selector);
    for (size_t i = 0; i < colour.count; ++i) {
      const int value = colour.values[i];
      if (value >= 0) {
        Add(value);
      } else {
        Add(std::string_view());
      }
    }
  }
};

}  // namespace

void VtOutput::Send(uint8_t byte, std::string& out) {
  switch (state_) {
    case State::kText:
      Text(byte, out);
      return;
    case State::kEscape:
      Escape(byte, out);
      return;
    case State::kIntermediate:  // ESC <intermediates> ends at 30h-7Eh
      PassOn(byte, 0x30, out);
      return;
    case State::kSequence:
      Hold(byte, out);
      return;
    case State::kPassing:  // a control sequence ends at 40h-7Eh
      PassOn(byte, 0x40, out);
      return;
  }
}

void VtOutput::Escape(uint8_t byte, std::string& out) {
  if (byte == '[') {
    held_[held_size_++] = static_cast<char>(byte);
    state_ = State::kSequence;
    return;
  }
  out += kEsc;
  if (byte == kEsc) return;  // the first ESC introduced nothing; the second may
  if (byte < 0x20 || byte > 0x7E) {
    state_ = State::kText;  // not an escape sequence: the byte is text again
    Text(byte, out);
    return;
  }
  out += static_cast<char>(byte);
  state_ = byte <= 0x2F ? State::kIntermediate : State::kText;
}

// A sequence going on as it is, up to its final byte; anything else is text again.
void VtOutput::PassOn(uint8_t byte, uint8_t first_final, std::string& out) {
  if (byte < 0x20 || byte > 0x7E) {
    state_ = State::kText;
    Text(byte, out);
    return;
  }
  out += static_cast<char>(byte);
  if (byte >= first_final) state_ = State::kText;
}

void VtOutput::Text(uint8_t byte, std::string& out) {
  switch (byte) {
    case 0x00:  // NUL, BEL: controls on both terminals, the column unchanged
    case 0x07:
      out += static_cast<char>(byte);
      return;
    case 0x0A:  // LF
      LineFeed(out);
      return;
    case 0x08:  // BS
      out += static_cast<char>(byte);
      column_ = std::max(column_ - 1, 1);
      return;
    case 0x09:  // HT, to the next of the VT terminal's stops, one every eight columns
      out += static_cast<char>(byte);
      column_ = std::min((column_ - 1) / kTabStop * kTabStop + kTabStop + 1, kColumns);
      return;
    case 0x0D:  // CR
      out += static_cast<char>(byte);
      column_ = 1;
      return;
    case kEsc:
      held_[0] = kEsc;
      held_size_ = 1;
      state_ = State::kEscape;
      return;
    default:
      Glyph(byte, out);
      return;
  }
}

// A line the PC scrolls in for an LF is black, where a VT terminal would give it the
// background in force: the background is left for the LF and taken again after it.
void VtOutput::LineFeed(std::string& out) {
  if (pen_.background == Pen::kDefault) {
    out += '\n';
    return;
  }
  out += "\x1b[49m\n";
  AppendBackground(out);
}

void VtOutput::AppendBackground(std::string& out) const {
  ParameterList list;
  if (pen_.background == Pen::kExtended) {
    list.AddExtended(48, pen_.extended_background);
  } else {
    list.Add(BackgroundCode());
  }
  out += "\x1b[";
  out += list.text;
  out += 'm';
}

void VtOutput::Glyph(uint8_t byte, std::string& out) {
  AppendUtf8(out, Cp437Glyph(byte));
  if (column_ < kColumns) {
    ++column_;
    return;
  }
  out += "\r\n";  // the PC's cursor has gone on to the next line already
  column_ = 1;
}

void VtOutput::Hold(uint8_t byte, std::string& out) {
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kText;
    Complete(byte, out);
    return;
  }
  if (byte < 0x20 || byte > 0x3F) {
    // Not part of a sequence: what was held goes as it is, and the byte is text again.
    PassHeld(out);
    state_ = State::kText;
    Text(byte, out);
    return;
  }
  if (held_size_ == kMostHeld) {
    PassHeld(out);
    out += static_cast<char>(byte);
    state_ = State::kPassing;
    return;
  }
  held_[held_size_++] = static_cast<char>(byte);
}

void VtOutput::PassHeld(std::string& out) {
  out.append(held_.data(), held_size_);
  held_size_ = 0;
}

void VtOutput::Release(std::string& out) {
  if (state_ != State::kEscape && state_ != State::kSequence) return;
  PassHeld(out);
  state_ = State::kText;
}

void VtOutput::Complete(uint8_t final_byte, std::string& out) {
  const std::string_view parameters(held_.data() + 2, held_size_ - 2);
  const bool plain = parameters.find_first_of("<=>? !\"#$%&'()*+,-./") == std::string_view::npos;
  if (!plain) {  // private and intermediate forms mean the same on both: passed on
    PassHeld(out);
    out += static_cast<char>(final_byte);
    return;
  }
  switch (final_byte) {
    case 'm':  // SGR - select graphic rendition
      held_size_ = 0;
      SelectGraphicRendition(parameters, out);
      return;
    case 's':  // SCOSC (ANSI.SYS) - save cursor position: DECSC
      if (!parameters.empty()) break;
      held_size_ = 0;
      out += kEsc;
      out += '7';
      saved_column_ = column_;
      return;
    case 'u':  // SCORC (ANSI.SYS) - restore cursor position: DECRC, the rendition kept
      if (!parameters.empty()) break;
      held_size_ = 0;
      out += kEsc;
      out += '8';
      SetRendition(out);
      column_ = saved_column_;
      return;
    case 'J':  // ED - erase in display; ED 2 also homes the cursor on an ANSI-BBS terminal
      if (parameters != "2") break;
      PassHeld(out);
      out += "J\x1b[H";
      column_ = 1;
      return;
    default:
      break;
  }
  FollowColumn(final_byte, parameters);
  PassHeld(out);
  out += static_cast<char>(final_byte);
}

// Where a sequence the two terminals read alike leaves the cursor's column.
void VtOutput::FollowColumn(uint8_t final_byte, std::string_view parameters) {
  switch (final_byte) {
    case 'H':  // CUP - cursor position
    case 'f':  // HVP - horizontal and vertical position
      column_ = ClampColumn(CountParameter(parameters, 1));
      return;
    case 'C':  // CUF - cursor forward, stopping at the right margin
      column_ = ClampColumn(column_ + CountParameter(parameters, 0));
      return;
    case 'D':  // CUB - cursor backward
      column_ = ClampColumn(column_ - CountParameter(parameters, 0));
      return;
    case 'G':  // CHA - cursor character absolute
      column_ = ClampColumn(CountParameter(parameters, 0));
      return;
    default:  // CUU, CUD, EL, ED 0 and 1, and the rest: the column stays
      return;
  }
}

// The parameters go on as they came but for bold and the foreground colours, which are
// replaced by the foreground as the ANSI-BBS terminal shows it, added at the end where the
// VT terminal does not show it already.
void VtOutput::SelectGraphicRendition(std::string_view parameters, std::string& out) {
  ParameterList kept;
  int shown = shown_foreground_;
  int sub_parameters = -1;  // after 38 or 48: -1 none, 0 the kind to come, else how many more
  ExtendedColour* extended = nullptr;  // the colour they choose
  for (;;) {
    const size_t separator = parameters.find(';');
    const std::string_view token = parameters.substr(0, separator);
    if (sub_parameters >= 0) {
      kept.Add(token);
      extended->values[extended->count++] = static_cast<int16_t>(Value(token));
      if (sub_parameters == 0) {
        sub_parameters = token == "5" ? 1 : token == "2" ? 3 : -1;
      } else if (--sub_parameters == 0) {
        sub_parameters = -1;
      }
    } else if (const int value = Value(token); Rendition(value, shown)) {
      kept.Add(token);
      if (value == 38 || value == 48) {
        sub_parameters = 0;
        extended = value == 38 ? &pen_.extended_foreground : &pen_.extended_background;
        *extended = ExtendedColour{};
      }
    }
    if (separator == std::string_view::npos) break;
    parameters.remove_prefix(separator + 1);
  }
  const int wanted = ForegroundCode();
  if (wanted != 0 && (wanted != shown || kept.count == 0)) kept.Add(wanted);
  if (kept.count == 0) return;  // nothing the VT terminal shows differently
  shown_foreground_ = wanted != 0 ? wanted : shown;
  out += "\x1b[";
  out += kept.text;
  out += 'm';
}

// One parameter into the pen; whether it goes on to the VT terminal as it is. shown follows
// what the parameters kept so far leave the VT terminal's foreground at.
bool VtOutput::Rendition(int value, int& shown) {
  if (value == kMissing || value == 0) {  // reset, on both
    pen_ = Pen{};
    shown = 39;
    return true;
  }
  if (value == 1) {  // bold: a bright foreground on the PC
    pen_.bold = true;
    return false;
  }
  if (value >= 30 && value <= 37) {
    pen_.foreground = static_cast<int8_t>(value - 30);
    return false;
  }
  if (value >= 90 && value <= 97) {
    pen_.foreground = static_cast<int8_t>(value - 90 + 8);
    return false;
  }
  switch (value) {
    case 39:
      pen_.foreground = Pen::kDefault;
      return false;
    case 38:
      pen_.foreground = Pen::kExtended;
      shown = 0;
      return true;
    case 48:
      pen_.background = Pen::kExtended;
      return true;
    case 49:
      pen_.background = Pen::kDefault;
      return true;
    case 22:
      pen_.bold = false;
      return true;
    case 4:
      pen_.underline = true;
      return true;
    case 24:
      pen_.underline = false;
      return true;
    case 5:
    case 6:
      pen_.blink = true;
      return true;
    case 25:
      pen_.blink = false;
      return true;
    case 7:
      pen_.reverse = true;
      return true;
    case 27:
      pen_.reverse = false;
      return true;
    case 8:
      pen_.concealed = true;
      return true;
    case 28:
      pen_.concealed = false;
      return true;
    default:
      if (value >= 40 && value <= 47) pen_.background = static_cast<int8_t>(value - 40);
      if (value >= 100 && value <= 107) pen_.background = static_cast<int8_t>(value - 100 + 8);
      return true;  // and what the pen does not follow goes on as it came
  }
}

// The whole rendition, after a restore that put back the one saved with the position.
void VtOutput::SetRendition(std::string& out) {
  ParameterList list;
  list.Add(0);
  if (pen_.underline) list.Add(4);
  if (pen_.blink) list.Add(5);
  if (pen_.reverse) list.Add(7);
  if (pen_.concealed) list.Add(8);
  if (pen_.background == Pen::kExtended) {
    list.AddExtended(48, pen_.extended_background);
  } else if (BackgroundCode() != 0) {
    list.Add(BackgroundCode());
  }
  const int foreground = ForegroundCode();
  if (pen_.foreground == Pen::kExtended) {
    list.AddExtended(38, pen_.extended_foreground);
  } else if (foreground != 39) {  // 0 gave the default
    list.Add(foreground);
  }
  shown_foreground_ = foreground;  // 0, unknown, for an extended one
  out += "\x1b[";
  out += list.text;
  out += 'm';
}

// The background as an SGR code, 0 for the default or an extended colour.
int VtOutput::BackgroundCode() const {
  const int colour = pen_.background;
  if (colour < 0) return 0;
  return colour < 8 ? 40 + colour : 100 + colour - 8;
}

// The foreground as an SGR code: the PC brightens the colour for bold, and its own colour
// (light grey) becomes white. 0 for an extended colour, which goes on as it came.
int VtOutput::ForegroundCode() const {
  const int colour = pen_.foreground;
  if (colour == Pen::kExtended) return 0;
  if (colour == Pen::kDefault) return pen_.bold ? 97 : 39;
  if (colour >= 8) return 90 + colour - 8;
  return (pen_.bold ? 90 : 30) + colour;
}

}  // namespace platform::host
