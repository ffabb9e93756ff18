// Screen updates for the console's wire: runs of changed cells, row by row. A single
// unchanged cell between two changed ones goes into the run (two bytes) rather than starting
// a new one (three), so no update is longer than the whole screen sent run by run.
#include "platform/linux/console/console_screen_sync.h"

#include <cstring>

namespace platform::host::console {
namespace {

void PutHeader(const TextScreen& screen, uint8_t* header) {
  header[0] = screen.rows;
  header[1] = screen.mode;
  header[2] = screen.cursorColumn;
  header[3] = screen.cursorRow;
  header[4] = screen.cursorStart;
  header[5] = screen.cursorEnd;
}

bool Same(const ScreenCell& a, const ScreenCell& b) {
  return a.ch == b.ch && a.attribute == b.attribute;
}

}  // namespace

std::size_t ScreenSender::Encode(const TextScreen& screen, uint8_t* out) {
  const int rows = screen.rows <= kMaxScreenRows ? screen.rows : kMaxScreenRows;
  PutHeader(screen, out);
  // Rows added or taken away: the cells they uncover were never sent as they are now.
  if (out[0] != header_[0]) valid_ = false;
  const bool whole = !valid_;
  std::size_t size = kScreenHeaderBytes;
  for (int row = 0; row < rows; ++row) {
    const ScreenCell* cells = screen.cells[row];
    ScreenCell* sent = sent_[row];
    int column = 0;
    while (column < kScreenColumns) {
      if (!whole && Same(cells[column], sent[column])) {
        ++column;
        continue;
      }
      int end = column + 1;  // one past the run's last cell
      while (end < kScreenColumns) {
        if (whole || !Same(cells[end], sent[end])) {
          ++end;
        } else if (end + 1 < kScreenColumns && !Same(cells[end + 1], sent[end + 1])) {
          end += 2;  // one unchanged cell inside the run
        } else {
          break;
        }
      }
      out[size++] = static_cast<uint8_t>(row + 1);
      out[size++] = static_cast<uint8_t>(column + 1);
      out[size++] = static_cast<uint8_t>(end - column);
      for (int at = column; at < end; ++at) {
        out[size++] = cells[at].ch;
        out[size++] = cells[at].attribute;
        sent[at] = cells[at];
      }
      column = end;
    }
  }
  valid_ = true;
  if (size == kScreenHeaderBytes && std::memcmp(out, header_, kScreenHeaderBytes) == 0) return 0;
  std::memcpy(header_, out, kScreenHeaderBytes);
  return size;
}

bool ApplyScreenUpdate(std::string_view payload, TextScreen& screen) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(payload.data());
  const std::size_t size = payload.size();
  if (size < kScreenHeaderBytes || bytes[0] == 0 || bytes[0] > kMaxScreenRows) return false;
  screen.rows = bytes[0];
  screen.mode = bytes[1];
  screen.cursorColumn = bytes[2];
  screen.cursorRow = bytes[3];
  screen.cursorStart = bytes[4];
  screen.cursorEnd = bytes[5];
  ++screen.changes;
  std::size_t at = kScreenHeaderBytes;
  while (at < size) {
    if (size - at < 3) return false;
    const int row = bytes[at], column = bytes[at + 1], count = bytes[at + 2];
    at += 3;
    if (row < 1 || row > screen.rows || column < 1 || count < 1 ||
        column + count - 1 > kScreenColumns || size - at < std::size_t{2} * count)
      return false;
    for (int i = 0; i < count; ++i, at += 2)
      screen.cells[row - 1][column - 1 + i] = ScreenCell{bytes[at], bytes[at + 1]};
  }
  return true;
}

}  // namespace platform::host::console
