/*
 * Converts change entries to journal lines and back. FormatJournalEntry writes an entry as fields
 * separated by blanks, with the path percent-escaped. ParseJournal splits text at line feeds and
 * blanks and passes each line's fields to ReadEntry, which decodes them into an entry. Writer and
 * reader share one rule, RefusedEntry: JournalLine will not write an entry it refuses, and
 * ReadEntry applies it after decoding, so every written line reads back to an equal entry.
 * Failures are thrown as Failure with status 1.
 */
#include "journal_format.h"

#include <cstdio>
#include <cstring>

#include "failure.h"
#include "installed_packages.h"
#include "paths.h"
#include "text.h"

namespace standin {

namespace {

// Each '%', blank, control byte or DEL becomes %XX in upper-case hex, so a field never holds a
// blank or line feed. For example, a space (0x20) becomes "%20" and '%' becomes "%25".
std::string Escape(const std::string& path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // Because c is unsigned char, bytes above 0x7F are not negative and pass through unchanged.
    if (c == '%' || c <= ' ' || c == 0x7F) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Only upper-case digits count, matching what Escape writes, so "%2f" is refused.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Absolute and plain: no "..", no empty or "." part, no NUL, no '/' at its end (but for "/").
bool IsPlainAbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos &&
         NormalizePath(path) == path && !HasDotDot(path);
}

bool IsBackupName(const std::string& backup) {
  return StartsWith(backup, "backup/") && IsDecimal(backup.substr(std::strlen("backup/")), 9);
}

bool IsRecordPath(const std::string& path) {
  const std::string records = std::string(kPackageRecords) + "/";
  return StartsWith(path, records) && IsValidPkgInst(path.substr(records.size()));
}

// Decodes a path field; false when its %XX escapes are broken.
bool Unescape(const std::string& field, std::string& path) {
  path.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      path += field[i];
      continue;
    }
    // Two characters must follow '%': for "a%2", i + 2 equals the size, so high is -1 and decoding
    // fails.
    const int high = i + 2 < field.size() ? HexDigit(field[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(field[i + 2]) : -1;
    if (low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// `most` caps the converted value: for a uid, 4294967295 passes and 4294967296 is refused.
bool ReadNumber(const std::string& field, size_t maxDigits, unsigned long long most,
                unsigned long long& value) {
  if (!IsDecimal(field, maxDigits)) return false;
  value = std::stoull(field);
  return value <= most;
}

bool ReadOctalMode(const std::string& field, mode_t& mode) {
  // At most four octal digits, so the mode cannot exceed 07777 here; "755" gives 0755, and "10000"
  // is refused by its length.
  if (field.empty() || field.size() > 4 || field.find_first_not_of("01234567") != std::string::npos)
    return false;
  mode = static_cast<mode_t>(std::stoul(field, nullptr, 8));
  return true;
}

// Reads the fields of one line into an entry, which RefusedEntry then judges as it judges the
// writer's.
JournalEntry ReadEntry(const std::vector<std::string>& fields) {
  const auto bad = [](const std::string& what) { return Failure(1, what); };
  static const struct {
    const char* name;
    JournalEntry::Kind kind;
    size_t fields;
  } kKinds[] = {{"create", JournalEntry::kCreate, 2},
                {"save", JournalEntry::kSave, 3},
                {"rmdir", JournalEntry::kRemoveDirectory, 5},
                {"attr", JournalEntry::kAttributes, 5},
                {"record", JournalEntry::kRecord, 3}};
  const std::string& kind = fields[0];
  JournalEntry entry;
  size_t count = 0;
  // An unknown first field leaves count at 0, which the next line turns into a failure.
  for (const auto& known : kKinds)
    if (kind == known.name) {
      entry.kind = known.kind;
      count = known.fields;
    }
  if (count == 0) throw bad("unknown change \"" + kind.substr(0, 64) + "\"");
  // The count includes the kind itself: rmdir takes kind, path, mode, uid and gid, which makes
  // five.
  if (fields.size() != count)
    throw bad(std::string(kind[0] == 'a' ? "an " : "a ") + kind + " entry takes " + std::to_string(count) +
              " fields, not " + std::to_string(fields.size()));
  if (!Unescape(fields[1], entry.path)) throw bad("bad path \"" + fields[1].substr(0, 256) + "\"");
  switch (entry.kind) {
    case JournalEntry::kSave:
      // Taken as written; RefusedEntry then checks that it has the "backup/<n>" form.
      entry.backup = fields[2];
      break;
    case JournalEntry::kRemoveDirectory:
    case JournalEntry::kAttributes: {
      unsigned long long uid = 0, gid = 0;
      if (!ReadOctalMode(fields[2], entry.mode) || !ReadNumber(fields[3], 10, 0xFFFFFFFFu, uid) ||
          !ReadNumber(fields[4], 10, 0xFFFFFFFFu, gid))
        throw bad("bad mode or owner of " + fields[1].substr(0, 256));
      entry.uid = static_cast<uid_t>(uid);
      entry.gid = static_cast<gid_t>(gid);
      break;
    }
    case JournalEntry::kRecord:
      if (fields[2] != "0" && fields[2] != "1")
        throw bad("bad record state \"" + fields[2].substr(0, 64) + "\"");
      entry.existed = fields[2] == "1";
      break;
    case JournalEntry::kCreate:
      break;
  }
  // Judging the decoded entry by the writer's rule keeps the two sides from drifting apart.
  const std::string refused = RefusedEntry(entry);
  if (!refused.empty()) throw bad(refused);
  return entry;
}

}  // namespace

std::string RefusedEntry(const JournalEntry& entry) {
  const JournalEntry::Kind kind = entry.kind;
  // This also catches a value cast into Kind that is none of the five.
  if (kind != JournalEntry::kCreate && kind != JournalEntry::kSave &&
      kind != JournalEntry::kRemoveDirectory && kind != JournalEntry::kAttributes &&
      kind != JournalEntry::kRecord)
    return "unknown change " + std::to_string(static_cast<int>(kind));
  // What its line does not carry would not read back.
  const bool modeAndOwner = kind == JournalEntry::kRemoveDirectory || kind == JournalEntry::kAttributes;
  // A field its kind does not write would read back as its default and so compare unequal; a
  // create entry with mode 0755 is therefore refused.
  if ((kind != JournalEntry::kSave && !entry.backup.empty()) ||
      (!modeAndOwner && (entry.mode != 0 || entry.uid != 0 || entry.gid != 0)) ||
      (kind != JournalEntry::kRecord && entry.existed))
    return "a field its kind of change does not carry";
  // Escaped so that blanks and control bytes in the message show as %XX, and cut to 256
  // characters.
  const std::string path = "\"" + Escape(entry.path).substr(0, 256) + "\"";
  // Only a change of mode and owner may name the root itself, which no operation makes or removes.
  if (!IsPlainAbsolutePath(entry.path) || (entry.path == "/" && kind != JournalEntry::kAttributes))
    return "bad path " + path;
  switch (kind) {
    case JournalEntry::kSave:
      if (!IsBackupName(entry.backup)) return "bad backup \"" + entry.backup.substr(0, 64) + "\"";
      break;
    case JournalEntry::kRemoveDirectory:
    case JournalEntry::kAttributes:
      // FormatJournalEntry masks the mode with 07777, so a larger mode would not read back.
      if (entry.mode > 07777) return "bad mode or owner of " + Escape(entry.path).substr(0, 256);
      break;
    case JournalEntry::kRecord:
      if (!IsRecordPath(entry.path)) return path + " is not a package record";
      break;
    case JournalEntry::kCreate:
      break;
  }
  return "";
}

std::string JournalLine(const JournalEntry& entry) {
  // Checked before formatting, so the writer never leaves a line the reader rejects.
  const std::string refused = RefusedEntry(entry);
  if (!refused.empty())
    throw Failure(1, "cannot journal a change that the journal's reader refuses: " + refused);
  return FormatJournalEntry(entry) + "\n";
}

bool JournalEntry::operator==(const JournalEntry& other) const {
  // Compares all seven fields, including those a kind never writes.
  return kind == other.kind && path == other.path && backup == other.backup && mode == other.mode &&
         uid == other.uid && gid == other.gid && existed == other.existed;
}

std::vector<JournalEntry> ParseJournal(const std::string& text) {
  std::vector<JournalEntry> entries;
  size_t start = 0, number = 0;
  // Only text ended by '\n' is taken, so a last line cut before its line feed is skipped; `number`
  // counts from 1 for messages.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    ++number;
    std::vector<std::string> fields;
    // `at <= end` always yields at least one field, so fields[0] exists. A trailing or doubled
    // blank yields an empty field, which the field count or path check then refuses.
    for (size_t at = start; at <= end;) {
      size_t blank = text.find(' ', at);
      if (blank == std::string::npos || blank > end) blank = end;
      fields.push_back(text.substr(at, blank - at));
      at = blank + 1;
    }
    try {
      entries.push_back(ReadEntry(fields));
    } catch (const Failure& failure) {
      throw Failure(1, "line " + std::to_string(number) + ": " + failure.what());
    }
  }
  return entries;
}

std::string FormatJournalEntry(const JournalEntry& entry) {
  const auto modeAndOwner = [&entry] {
    // Eight bytes are enough: the masked mode has at most four octal digits. For example, 0755 is
    // written "755", which ReadOctalMode reads back.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(entry.mode & 07777));
    return std::string(" ") + mode + " " + std::to_string(entry.uid) + " " + std::to_string(entry.gid);
  };
  switch (entry.kind) {
    case JournalEntry::kCreate:
      return "create " + Escape(entry.path);
    case JournalEntry::kSave:
      return "save " + Escape(entry.path) + " " + entry.backup;
    case JournalEntry::kRemoveDirectory:
      return "rmdir " + Escape(entry.path) + modeAndOwner();
    case JournalEntry::kAttributes:
      return "attr " + Escape(entry.path) + modeAndOwner();
    case JournalEntry::kRecord:
      return "record " + Escape(entry.path) + (entry.existed ? " 1" : " 0");
  }
  // Reached only for a kind outside the five.
  throw Failure(1, "cannot write a journal line for change " + std::to_string(static_cast<int>(entry.kind)));
}

}  // namespace standin
