// The words the kit and the door use when they tell the sysop what they went on without
// (platform/sysop_notes.h writes the line).
#pragma once

#include <string>

namespace vaskor {

// A DOS name as the sysop finds it: "D:\PCEDOOR.DA5 (/srv/bbs/PCEDOOR.DA5)", or with "no
// such place on this host" when its drive is not mapped or its directory is not there.
std::string WhereIs(const std::string& dosName);
// The name without its directory ("PCEDOOR.DA5").
std::string FileNameOf(const std::string& dosName);

}  // namespace vaskor
