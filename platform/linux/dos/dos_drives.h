// The DOS view of host paths, for the directory services and program execution. Internal to
// the Linux platform.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

// Drive Z: as the platform's own: it holds COMMAND.COM, the command processor.
inline constexpr char kProcessorDrive = 'Z';
inline constexpr const char* kProcessorName = "COMMAND.COM";
bool IsProcessorDrive(char letter);

// At boot: the current drive and its directory are where the host's working directory is
// (C:\ when no drive holds it), every other drive at its root.
void StartDrives();

// A DOS path made absolute and canonical: "C:\DIR\NAME.EXT" (upper-case drive, components as
// given but with "." and ".." resolved against the drive's current directory). False when the
// drive is bad or ".." climbs above the root.
bool AbsoluteDosPath(const std::string& path, std::string& absolute);
// The host path an absolute DOS path names, matching each component without regard to case
// (a component not found is kept as given). Empty for a drive that is not mapped.
std::string HostPathOf(const std::string& absolute);
// The DOS path ("C:\tmp\x") of a host path, in the host's spelling; empty when no drive
// holds it.
std::string DosPathOf(const std::string& hostPath);

}  // namespace platform::host
