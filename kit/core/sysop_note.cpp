#include "kit/core/sysop_note.h"

#include "platform/dos_files.h"

namespace vaskor {

std::string WhereIs(const std::string& dosName) {
  const std::string host = platform::HostPath(dosName);
  return dosName + (host.empty() ? " (no such place on this host)" : " (" + host + ")");
}

std::string FileNameOf(const std::string& dosName) {
  const std::size_t cut = dosName.find_last_of("\\:/");
  return cut == std::string::npos ? dosName : dosName.substr(cut + 1);
}

}  // namespace vaskor
