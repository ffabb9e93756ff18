// vaskor-dropfile: writes the BBS files a door reads (PCEDOOR.DAn, EXPRESS.CFn, CONFER.CFG,
// BBS.DAT) from a readable text form, and prints an existing file back in that form.
//
//   vaskor-dropfile write TEXT FILE       make FILE from the text form TEXT
//   vaskor-dropfile print FILE [KIND]     print FILE as text; KIND is DoorInfo, BbsConfig,
//                                         Conference or BbsStats (else taken from the name)
//
// Text form: one "Field = value" per line, field names as the kit's records name them. A
// line "record = KIND" starts a record (CONFER.CFG holds one per conference). "#" starts a
// comment line. Values: numbers in decimal (or 0x hex); texts as they are, with \\, \xHH
// for any byte (ESC is \x1B) and \x20 for a space at either end. Bytes the kit does not
// interpret are given as "@offset = hex bytes", so a printed file writes back identically.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "kit/core/bbs_record_layouts.h"
#include "kit/core/record_bytes.h"
#include "kit/core/record_file.h"
#include "tools/replace_file.h"

namespace {

using vaskor::FieldType;
using vaskor::RecordField;
using vaskor::RecordFile;
using vaskor::RecordLayout;
using Type = FieldType;

// A field of the text form: a field of the record's table, or one entry of an array there.
struct Field {
  // For one entry of an array the name carries its index in brackets, counted from 0, and must be
  // written that way in the text.
  std::string name;
  Type type;
  // Counted from the start of the record; an array entry has its own offset, already worked out by
  // KindOf.
  std::size_t offset;
  std::size_t slot;  // texts: length byte and characters
  bool arrayEntry;   // printed only when set
};

// One kind of record with its fields flattened for the text form. Pointers to a Kind point into
// the vector main holds, so that vector must neither grow nor go away while they are in use.
struct Kind {
  const RecordLayout* layout;
  std::string name;
  std::size_t size;
  std::vector<Field> fields;
};

// Keeps a pointer to the layout, which must therefore outlive the Kind. An array becomes separate
// fields one slot apart: with offset 100 and slots of 9 bytes, entry 2 lies at 100 + 9 * 2 = 118.
Kind KindOf(const RecordLayout& layout) {
  Kind kind{&layout, std::string(layout.name), layout.size, {}};
  for (const RecordField& f : layout.fields) {
    if (f.entries == 1) {
      kind.fields.push_back({std::string(f.name), f.type, f.offset, f.slot, false});
      continue;
    }
    for (std::size_t i = 0; i < f.entries; ++i)
      kind.fields.push_back({std::string(f.name) + "[" + std::to_string(i) + "]", f.type,
                             f.offset + f.slot * i, f.slot, true});
  }
  return kind;
}

std::vector<Kind> Kinds() {
  std::vector<Kind> kinds;
  for (const RecordLayout* layout : vaskor::kBbsRecordLayouts) kinds.push_back(KindOf(*layout));
  return kinds;
}

// "DoorInfo, BbsConfig, Conference, BbsStats", or the same with sep between.
std::string KindNames(const std::vector<Kind>& kinds, const std::string& sep = ", ") {
  std::string names;
  for (const Kind& k : kinds) names += (names.empty() ? "" : sep) + k.name;
  return names;
}

// The name must match exactly, case included; null means no such kind, and both callers turn that
// into a Failure.
const Kind* FindKind(const std::vector<Kind>& kinds, const std::string& name) {
  for (const Kind& k : kinds)
    if (k.name == name) return &k;
  return nullptr;
}

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The kind a BBS file's name implies: a node's files by their name before the node digit.
const Kind* KindForFileName(const std::vector<Kind>& kinds, const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name. Upper case lets "bbs/confer.cfg" match CONFER.CFG.
  std::string base = Upper(path.substr(path.find_last_of("/\\") + 1));
  for (const Kind& k : kinds) {
    const std::string name(k.layout->fileName);
    const bool nodeFile = k.layout->naming == vaskor::FileNaming::NodeDigitAppended;
    // A node's file need only begin with the layout's name, and what follows is not looked at;
    // other files must match whole.
    if (nodeFile ? base.rfind(name, 0) == 0 : base == name) return &k;
  }
  return nullptr;
}

// Thrown for input or files that cannot be used; main catches it, prints the message and ends with
// 1, while a wrong command line ends with 2.
struct Failure {
  std::string message;
};

// --- Values ---------------------------------------------------------------------------------

std::string EscapeText(const std::string& text) {
  std::string out;
  char hex[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Trim would drop a bare space at either end when the text is read back, so only those two
    // places need the escape; " a b" becomes "\x20a b".
    bool edgeSpace = c == ' ' && (i == 0 || i + 1 == text.size());
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F || edgeSpace) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Answers -1 for a character that is no hex digit, which callers must test before they combine two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes EscapeText. Exactly two digits follow \x, so a third hex digit is ordinary text: "\x1B5"
// is the byte 27 and then "5". Any other use of a backslash is refused rather than kept.
std::string UnescapeText(const std::string& value, const std::string& where) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (i + 1 < value.size() && value[i + 1] == '\\') {
      out += '\\';
      // Skips the second backslash; the loop's own step passes the first.
      ++i;
    } else if (i + 3 < value.size() && value[i + 1] == 'x' && HexDigit(value[i + 2]) >= 0 &&
               HexDigit(value[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(value[i + 2]) * 16 + HexDigit(value[i + 3]));
      i += 3;
    } else {
      throw Failure{where + ": bad escape in \"" + value + "\" (use \\\\ or \\xHH)"};
    }
  }
  return out;
}

int64_t ParseNumber(const std::string& value, Type type, const std::string& where) {
  // The range of each numeric type, checked before the value is narrowed to its width in the
  // record. Text has no entry, so at() would throw for it; SetField deals with texts before it
  // comes here.
  static const std::map<Type, std::pair<int64_t, int64_t>> ranges = {
      {Type::Byte, {0, 255}},
      {Type::Word, {0, 65535}},
      {Type::Integer, {-32768, 32767}},
      {Type::LongInt, {INT32_MIN, INT32_MAX}}};
  static const std::map<Type, const char*> names = {{Type::Byte, "a byte"},
                                                    {Type::Word, "a word"},
                                                    {Type::Integer, "an integer"},
                                                    {Type::LongInt, "a longint"}};
  auto [low, high] = ranges.at(type);
  std::size_t used = 0;
  int64_t v = 0;
  bool ok = !value.empty();
  try {
    // Parsed in 64 bits, so that a value such as 70000 for a word is read whole and then refused
    // by range. Base 0 is what admits the 0x prefix.
    v = std::stoll(value, &used, 0);
  } catch (...) {
    ok = false;
  }
  // stoll stops quietly at the first character it cannot use, so "12x" gives 12 with used at 2;
  // comparing used with the length refuses it.
  if (!ok || used != value.size() || v < low || v > high)
    throw Failure{where + ": \"" + value + "\" is not " + names.at(type) + " (" +
                  std::to_string(low) + ".." + std::to_string(high) + ")"};
  return v;
}

// --- Writing -------------------------------------------------------------------------------

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

void SetField(std::vector<uint8_t>& record, const Field& f, const std::string& value,
              const std::string& where) {
  if (f.type == Type::Text) {
    std::string text = UnescapeText(value, where);
    // The slot's first byte holds the length, which leaves slot - 1 for characters, and one byte
    // can count no further than 255. A 31-byte slot holds 30.
    std::size_t room = std::min<std::size_t>(f.slot - 1, 255);
    if (text.size() > room)
      throw Failure{where + ": " + f.name + " holds at most " + std::to_string(room) +
                    " characters, not " + std::to_string(text.size())};
    // The rest of the slot is left as it is: zero from the start of the record, or whatever an
    // earlier "@offset" line put there.
    record[f.offset] = static_cast<uint8_t>(text.size());
    std::memcpy(&record[f.offset + 1], text.data(), text.size());
    return;
  }
  vaskor::StoreNumber(record, f.offset, f.type, ParseNumber(value, f.type, where + ": " + f.name));
}

// Puts bytes at an offset whatever field lies there, so a later line wins over an earlier one.
// "@16 = 0A FF" sets byte 16 to 10 and byte 17 to 255; spaces between digits are optional.
void SetRawBytes(std::vector<uint8_t>& record, const std::string& key, const std::string& value,
                 const std::string& where) {
  std::size_t used = 0;
  std::size_t offset = 0;
  try {
    offset = std::stoul(key.substr(1), &used, 0);
  } catch (...) {
    used = 0;
  }
  // One less than the key's size, for the "@" itself; a key with anything after the number is
  // refused.
  if (used == 0 || used != key.size() - 1)
    throw Failure{where + ": \"" + key + "\" is no byte offset"};
  std::string hex;
  for (char c : value)
    if (c != ' ') hex += c;
  if (hex.size() % 2 != 0) throw Failure{where + ": odd number of hex digits"};
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) throw Failure{where + ": \"" + value + "\" is not hex bytes"};
    // Tested for each byte, as a run may begin inside the record and end beyond it. Bytes stored
    // before the throw do no harm, since the Failure abandons the whole record file.
    if (offset + i / 2 >= record.size())
      throw Failure{where + ": bytes run past the end of the record at offset " +
                    std::to_string(record.size())};
    record[offset + i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
}

// Reads settings into one record at a time. A "record" line closes the record before it and opens
// a new one, and the end of the text closes the last. Later lines overwrite earlier ones for the
// same bytes.
RecordFile WriteFromText(const std::vector<Kind>& kinds, std::istream& in,
                         const std::string& textName) {
  std::optional<RecordFile> out;
  std::vector<uint8_t> record;
  const Kind* kind = nullptr;
  // Does nothing before the first "record" line. Whenever kind is set, out has been made too, so
  // the dereference holds.
  auto finish = [&] {
    if (kind != nullptr) out->Add(record);
  };
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = textName + ":" + std::to_string(number);
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    // The first "=" divides the line, so a text value may contain more of them.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) throw Failure{where + ": expected \"Field = value\""};
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (key == "record") {
      const Kind* next = FindKind(kinds, value);
      if (next == nullptr)
        throw Failure{where + ": unknown record \"" + value + "\" (" + KindNames(kinds) + ")"};
      // A second record is allowed only when it is of the same kind and that kind may repeat.
      // Comparing pointers suffices, as both come from the same vector.
      if (kind != nullptr && (next != kind || kind->layout->perFile == vaskor::RecordsPerFile::One))
        throw Failure{where + ": a " + kind->name + " file holds only one record of its kind"};
      // Must come before kind and record change, or the finished record would be lost.
      finish();
      kind = next;
      if (!out) out.emplace(*kind->layout);
      // Everything starts at zero, and PrintRecord relies on this when it leaves zero bytes out.
      record.assign(kind->size, 0);
      continue;
    }
    if (kind == nullptr) throw Failure{where + ": the first setting must be \"record = KIND\""};
    if (!key.empty() && key[0] == '@') {
      SetRawBytes(record, key, value, where);
      continue;
    }
    const Field* field = nullptr;
    for (const Field& f : kind->fields)
      if (f.name == key) field = &f;
    if (field == nullptr)
      throw Failure{where + ": " + kind->name + " has no field \"" + key + "\""};
    SetField(record, *field, value, where);
  }
  // An empty text, or one of comments alone, is an error and makes no file.
  if (kind == nullptr) throw Failure{textName + ": no \"record = KIND\" line"};
  finish();
  return *out;
}

// --- Printing ------------------------------------------------------------------------------

void PrintRecord(const Kind& kind, std::span<const uint8_t> record, std::ostream& out) {
  // Marks the bytes the named fields have already shown, so that the raw lines below carry just
  // the rest.
  std::vector<bool> covered(record.size(), false);
  out << "record = " << kind.name << "\n";
  for (const Field& f : kind.fields) {
    if (f.type == Type::Text) {
      std::size_t length = record[f.offset];
      // A length that cannot fit would make the read run into the next field. Nothing is marked
      // covered here, so the length byte and the slot's nonzero bytes come out as "@" lines.
      if (length > f.slot - 1) {
        // The BBS's own business: kept byte for byte below.
        out << "# " << f.name << ": length " << length << " runs past its " << f.slot
            << "-byte slot at offset " << f.offset << "; kept as bytes\n";
        continue;
      }
      std::string text(reinterpret_cast<const char*>(&record[f.offset + 1]), length);
      if (!f.arrayEntry || length > 0) {
        out << f.name << (text.empty() ? " =" : " = ") << EscapeText(text) << "\n";
        // From 0 to length inclusive: the length byte and the characters. Nonzero bytes left in
        // the slot after a shorter text stay uncovered and are printed raw.
        for (std::size_t i = 0; i <= length; ++i) covered[f.offset + i] = true;
      }
      continue;
    }
    out << f.name << " = " << vaskor::LoadNumber(record, f.offset, f.type) << "\n";
    for (std::size_t i = 0; i < vaskor::NumberWidth(f.type); ++i) covered[f.offset + i] = true;
  }
  // The bytes the kit leaves alone, in runs of up to 32.
  for (std::size_t i = 0; i < record.size();) {
    if (covered[i] || record[i] == 0) {
      ++i;
      continue;
    }
    // A run starts at a nonzero byte, so dropping its trailing zeros never empties it. Zeros
    // inside are kept: uncovered bytes 05 00 07 00 at offset 40 print as "@40 = 050007", and the
    // last 00 returns from the zeroed record.
    std::size_t start = i;
    std::string hex;
    char two[4];
    while (i < record.size() && !covered[i] && i - start < 32) {
      std::snprintf(two, sizeof two, "%02X", record[i]);
      hex += two;
      ++i;
    }
    while (hex.size() >= 2 && hex.compare(hex.size() - 2, 2, "00") == 0) hex.resize(hex.size() - 2);
    out << "@" << start << " = " << hex << "\n";
  }
}

void PrintFile(const Kind& kind, const std::vector<uint8_t>& bytes, const std::string& name,
               std::ostream& out) {
  // The size is checked before anything is printed, so a file of the wrong size yields a message
  // and no partial text.
  const vaskor::RecordFileCheck check = vaskor::CheckRecordFile(*kind.layout, bytes.size());
  if (check.fault == vaskor::RecordFileFault::ShorterThanARecord)
    throw Failure{name + ": " + std::to_string(bytes.size()) + " bytes; a " + kind.name +
                  " record needs " + std::to_string(kind.size) + " (the file ends at offset " +
                  std::to_string(check.offset) + ")"};
  if (check.fault == vaskor::RecordFileFault::PartialRecord)
    throw Failure{name + ": " + std::to_string(bytes.size()) + " bytes is no whole number of " +
                  kind.name + " records of " + std::to_string(kind.size) +
                  " (a partial record starts at offset " + std::to_string(check.offset) + ")"};
  const RecordFile file = RecordFile::FromBytes(*kind.layout, bytes);
  for (std::size_t r = 0; r < file.Count(); ++r) {
    // The blank line is for the reader of the text; WriteFromText skips it.
    if (r > 0) out << "\n";
    PrintRecord(kind, file.Record(r), out);
  }
}

void WriteUsage(const std::vector<Kind>& kinds, std::ostream& out) {
  out << "usage: vaskor-dropfile write TEXT FILE\n"
         "       vaskor-dropfile print FILE ["
      << KindNames(kinds, "|") << "]\n"
      << "       vaskor-dropfile --help | --version\n";
}

int Usage(const std::vector<Kind>& kinds) {
  WriteUsage(kinds, std::cerr);
  return 2;
}

int Help(const std::vector<Kind>& kinds) {
  WriteUsage(kinds, std::cout);
  std::cout << "\n"
               "Writes the BBS's record files (PCEDOOR.DA<n>, EXPRESS.CF<n>, CONFER.CFG,\n"
               "BBS.DAT) from their text form, and prints a record file as that text; the\n"
               "kind of record comes from the file's name unless given. See vaskor-dropfile(1).\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Lives until main returns, as the Kind pointers used below need.
  std::vector<Kind> kinds = Kinds();
  if (argc == 2 && std::string(argv[1]) == "--help") return Help(kinds);
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "vaskor-dropfile " QUENDRIL_VERSION "\n";
    return 0;
  }
  if (argc < 3) return Usage(kinds);
  std::string command = argv[1];
  try {
    if (command == "write" && argc == 4) {
      std::ifstream in(argv[2], std::ios::binary);
      if (!in) throw Failure{std::string(argv[2]) + ": cannot be read"};
      // The whole text is parsed before FILE is touched, so a mistake in it leaves an existing
      // FILE unchanged.
      const RecordFile file = WriteFromText(kinds, in, argv[2]);
      if (vaskor::tools::ReplaceFile(argv[3], file.Bytes()) != 0)
        throw Failure{std::string(argv[3]) + ": cannot be written"};
      return 0;
    }
    if (command == "print" && (argc == 3 || argc == 4)) {
      // A KIND given on the command line takes precedence, and the file's name is then not
      // consulted.
      const Kind* kind = argc == 4 ? FindKind(kinds, argv[3]) : KindForFileName(kinds, argv[2]);
      if (kind == nullptr)
        throw Failure{std::string(argv[2]) + ": say which record it holds (" + KindNames(kinds) +
                      ")"};
      std::ifstream in(argv[2], std::ios::binary);
      if (!in) throw Failure{std::string(argv[2]) + ": cannot be read"};
      // The extra parentheses keep this from being read as the declaration of a function.
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
      PrintFile(*kind, bytes, argv[2], std::cout);
      return 0;
    }
  } catch (const Failure& f) {
    std::cerr << "vaskor-dropfile: " << f.message << "\n";
    return 1;
  }
  // Reached by an unknown command or one with the wrong number of arguments.
  return Usage(kinds);
}
