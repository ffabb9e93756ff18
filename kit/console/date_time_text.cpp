// The time and the date as texts for messages and macros, read from the DOS clock.
#include "kit/console/text_helpers.h"
#include "kit/output/writers.h"
#include "platform/clock.h"

namespace vaskor {

namespace {

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                     "May",     "June",     "July",     "August", "September",
                                     "October", "November", "December"};

}  // namespace

// Every format letter gives the 24-hour form; the door only asks for that one.
std::string TimeText(char /*format*/) {
  platform::DosTime t = platform::GetDosTime();
  return std::to_string(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string DateText(char format) {
  platform::DosDate d = platform::GetDosDate();
  std::string day = kDayNames[d.dayOfWeek % 7];
  std::string month = (d.month >= 1 && d.month <= 12) ? kMonthNames[d.month] : "";
  std::string year = std::to_string(d.year);
  switch (UpperCase(std::string(1, format))[0]) {
    case 'L':
      return day + " " + month + " " + std::to_string(d.day) + ", " + year;
    case 'M':
      return day.substr(0, 3) + " " + year + "-" + TwoDigits(d.month) + "-" + TwoDigits(d.day);
    default:
      return "";
  }
}

}  // namespace vaskor
