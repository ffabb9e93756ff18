// The call's BBS home: the launcher's private directory with the kit's records for the call,
// for the kit's node 1 there whatever the server's node, and the board's own conference list
// and statistics when the sysop names them.
#pragma once

#include <string>

#include "kit/core/bbs_records.h"
#include "tools/board_files.h"
#include "tools/drop_file.h"
#include "tools/launch_records.h"
#include "tools/private_board.h"

namespace vaskor::tools {

// The kit's node inside the launcher's directory.
inline constexpr char kKitNode = '1';

// The name of the node's record file of the layout (PCEDOOR.DA1).
inline std::string NodeFile(const RecordLayout& layout) {
  return std::string(layout.fileName) + kKitNode;
}

// bbsDir: where the board's own CONFER.CFG and BBS.DAT are, or "".
inline void WriteRecords(const PrivateBoard& board, const DropFile& call,
                         const RecordChoices& choices, const std::string& bbsDir) {
  board.Write(NodeFile(kDoorInfoLayout), FileOf(MakeDoorInfo(call, choices)).Bytes());
  board.Write(NodeFile(kBbsConfigLayout), FileOf(MakeBbsConfig(call, choices)).Bytes());
  const auto conferences = BoardFile(bbsDir, kConferenceLayout);
  const std::string conferenceFile(kConferenceLayout.fileName);
  if (conferences)
    board.Write(conferenceFile, *conferences);
  else
    board.Write(conferenceFile, DefaultConferences().Bytes());
  if (const auto stats = BoardFile(bbsDir, kBbsStatsLayout))
    board.Write(std::string(kBbsStatsLayout.fileName), *stats);
}

}  // namespace vaskor::tools
