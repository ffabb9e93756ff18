// The kit's own environment table. It comes into being with the first change, as a copy of
// the program's environment, and from then on it is what a child program is given.
#include <algorithm>
#include <cstring>

#include "kit/shell/command_resolution.h"
#include "platform/dos_files.h"
#include "platform/memory.h"
#include "platform/short_string.h"

namespace vaskor {

uint16_t EnvCount = 0;
uint8_t** EnvTable = nullptr;

namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// An entry: a length word and the text, exactly length + 2 bytes. Host environments hold
// values longer than a short string (PATH, LS_COLORS); the child must get them whole.
uint8_t* NewEntry(const std::string& text) {
  auto length = static_cast<uint16_t>(std::min<std::size_t>(text.size(), kMaxEnvEntry));
  auto* entry = static_cast<uint8_t*>(platform::HeapAlloc(length + 2));
  if (entry == nullptr) return nullptr;
  entry[0] = static_cast<uint8_t>(length & 0xFF);
  entry[1] = static_cast<uint8_t>(length >> 8);
  std::memcpy(entry + 2, text.data(), length);
  return entry;
}

void FreeEntry(uint8_t*& entry) {
  if (entry == nullptr) return;
  platform::HeapFree(entry, static_cast<uint16_t>(EnvEntryLength(entry) + 2));
  entry = nullptr;
}

// The entry holds the name when every character of the name matches (without regard to case)
// and the entry's next character is "=".
bool NameMatches(const std::string& entry, const std::string& name) {
  std::size_t i = 0;
  while (i < name.size() && i < entry.size() && Upper(name[i]) == Upper(entry[i])) ++i;
  return i == name.size() && i < entry.size() && entry[i] == '=';
}

uint16_t TableBytes(uint16_t count) {
  return static_cast<uint16_t>(count * sizeof(uint8_t*));
}

bool BuildTable() {
  std::vector<std::string> strings = platform::ProgramEnvironment();
  uint16_t count = static_cast<uint16_t>(strings.size());
  uint8_t** table = nullptr;
  if (count > 0) {
    table = static_cast<uint8_t**>(platform::HeapAlloc(TableBytes(count)));
    if (table == nullptr) return false;
  } else {
    // An empty environment still gets a table, so that later entries are appended to it.
    table = static_cast<uint8_t**>(platform::HeapAlloc(sizeof(uint8_t*)));
    if (table == nullptr) return false;
    table[0] = nullptr;
  }
  for (uint16_t i = 0; i < count; ++i) {
    table[i] = NewEntry(strings[i]);
    if (table[i] == nullptr) {
      for (uint16_t j = 0; j < i; ++j) FreeEntry(table[j]);
      platform::HeapFree(table, TableBytes(count));
      return false;
    }
  }
  EnvTable = table;
  EnvCount = count;
  return true;
}

int FindSlot(const std::string& name) {
  for (uint16_t i = 0; i < EnvCount; ++i) {
    if (EnvTable[i] != nullptr && NameMatches(EnvEntryText(EnvTable[i]), name)) return i;
  }
  return -1;
}

// One slot more at the end; the old table is copied and freed.
bool AppendEntry(const std::string& text) {
  uint16_t oldBytes = EnvCount == 0 ? sizeof(uint8_t*) : TableBytes(EnvCount);
  auto** table = static_cast<uint8_t**>(platform::HeapAlloc(TableBytes(EnvCount + 1)));
  if (table == nullptr) return false;
  uint8_t* entry = NewEntry(text);
  if (entry == nullptr) {
    platform::HeapFree(table, TableBytes(EnvCount + 1));
    return false;
  }
  for (uint16_t i = 0; i < EnvCount; ++i) table[i] = EnvTable[i];
  platform::HeapFree(EnvTable, oldBytes);
  table[EnvCount] = entry;
  EnvTable = table;
  ++EnvCount;
  return true;
}

}  // namespace

uint16_t EnvEntryLength(const uint8_t* entry) {
  return static_cast<uint16_t>(entry[0] | (entry[1] << 8));
}

std::string EnvEntryText(const uint8_t* entry) {
  return std::string(reinterpret_cast<const char*>(entry + 2), EnvEntryLength(entry));
}

bool SetEnvString(const std::string& entry) {
  if (EnvTable == nullptr && !BuildTable()) return false;
  std::size_t equals = entry.find('=');
  if (equals == std::string::npos) return false;
  std::string text = platform::Short(entry);
  for (std::size_t i = 0; i <= equals && i < text.size(); ++i) text[i] = Upper(text[i]);
  std::string name = text.substr(0, equals);
  bool hasValue = text.size() > equals + 1;
  int slot = FindSlot(name);
  if (slot >= 0) {
    FreeEntry(EnvTable[slot]);
    if (!hasValue) return true;
    EnvTable[slot] = NewEntry(text);
    return EnvTable[slot] != nullptr;
  }
  if (!hasValue) return true;
  return AppendEntry(text);
}

std::string GetEnvValue(const std::string& name) {
  if (EnvTable != nullptr) {
    int slot = FindSlot(name);
    if (slot < 0) return "";
    std::string text = EnvEntryText(EnvTable[slot]);
    return platform::Short(text.substr(text.find('=') + 1));
  }
  for (const std::string& entry : platform::ProgramEnvironment()) {
    if (NameMatches(entry, name)) return platform::Short(entry.substr(name.size() + 1));
  }
  return "";
}

}  // namespace vaskor
