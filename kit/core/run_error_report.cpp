// The report of a trapped run-time error, shown to the caller and on the local screen so
// that the sysop learns why a door came back early.
#include <string>

#include "comm/comm_status.h"
#include "kit/core/door.h"
#include "kit/output/writers.h"
#include "platform/runtime.h"

namespace vaskor {

namespace {

// The single horizontal line of the PC's character set (code page 437), one byte to a column, so
// the counts given to Rule are widths on the screen.
constexpr char kHorizontalLine = '\xC4';

struct Description {
  uint8_t code;
  const char* text;
};

// Searched from the top by code, so the gaps in the numbering need no entries: a code without a
// row gets the fallback text of RunErrorDescription.
constexpr Description kDescriptions[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past eof on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

// Two columns of indent, then the line with the title set into it. The report's two rules have to
// come out equally wide: 7 + 21 for the title + 37 is 65, the same as the untitled 65.
std::string Rule(std::size_t before, const std::string& title, std::size_t after) {
  return "  " + std::string(before, kHorizontalLine) + title + std::string(after, kHorizontalLine);
}

}  // namespace

// Goes by the range of the code and not by the table, so a code without a description still gets
// its class: 13 is a DOS ERROR. Code 0 and those from 250 up fall through to the last line.
std::string RunErrorCategory(uint8_t code) {
  if (code >= 1 && code <= 99) return "DOS ERROR";
  if (code >= 100 && code <= 149) return "I/O ERROR";
  if (code >= 150 && code <= 199) return "CRITICAL ERROR";
  if (code >= 200 && code <= 249) return "FATAL ERROR";
  return "UNKNOWN ERROR";
}

std::string RunErrorDescription(uint8_t code) {
  for (const Description& d : kDescriptions)
    if (d.code == code) return d.text;
  return "Unkown.";
}

// Code 200 gives "FATAL ERROR: Division by zero at", then the segment and offset in hex.
std::string RunErrorLine(uint8_t code, uint16_t segment, uint16_t offset) {
  return "  " + RunErrorCategory(code) + ": " + RunErrorDescription(code) + " at " +
         HexWord(segment) + ":" + HexWord(offset);
}

// Nothing here tests whether an error is pending: with code 0 the report would still appear, as an
// UNKNOWN ERROR, so that test belongs to the code that calls this.
void ShowRunErrorReport() {
  SetColour(7, 0);
  ClearScreen();
  NewLine();
  NewLine();
  NewLine();
  WriteLine("  * Vaskor has trapped a runtime error.");
  WriteLine("");
  WriteLine("  This is NOT a Vaskor error, Vaskor is just reporting the error so");
  WriteLine("  you may inform the author of the error or take precautions not to");
  WriteLine("  let an error in a door ruine your bbs.");
  WriteLine("");
  WriteLine(Rule(7, "[ ERROR INFORMATION ]", 37));
  // The code and address are read here, ahead of ClearRunError below; clearing first would lose
  // what the line has to show.
  WriteLine(RunErrorLine(platform::RunErrorCode(), platform::RunErrorSegment(),
                         platform::RunErrorOffset()));
  WriteText(Rule(65, "", 0));
  NewLine();
  platform::ClearRunError();  // the door still returns 0 to the BBS, and no second report
  NewLine();
}

}  // namespace vaskor
