#pragma once

#include <memory>
#include <string>
#include <vector>

#include "configparserlib/param_record.h"
#include "text/utf8_string.h"

namespace configparserlib {

// Moves records between an INI file and memory; knows nothing of types, defaults or bounds.
//
// Written layout: each header line as "# <line>", one empty line after a non-empty header, then one
// section per group in byte order of the group names ("[group]"), its records in list order, each as
// an optional "# <description>" line, the key line "name = value" (commented out with "# " while the
// record holds its default) and an empty line. Lines end with a single line feed; nothing is escaped.
class CIniFileParser {
 public:
  using Records = std::vector<std::shared_ptr<CParamRecord>>;

  explicit CIniFileParser(const CUtf8String& path);

  // One record per key inside a section (empty description), sections in file order and keys in
  // section order. Read with Boost's INI reader: whole-line comments only, values trimmed, a key
  // above the first section ignored, a repeated key or section an error. Nothing at the path throws
  // "File [path] is not found.". Only a regular file (links followed) of at most 64 MiB is read, and
  // it is opened without blocking, so a FIFO, a device or a huge file fails instead of hanging or
  // flooding the process: what is at the path but cannot be read (a dangling link too) throws
  // "path: cannot open file", as Boost's reader says it, followed by the reason as a second entry
  // when there is one. Every failure carries "CIniFileParser: Failed to read config file [path]." as
  // a trace entry.
  Records Load() const;

  // Writes the layout above to a new file beside the path and renames it over the path, so a failure
  // leaves the old file as it was. An existing regular file's owner, group and mode are kept; a new
  // file, or one replacing a symbolic link, is 0600. Texts holding a line feed, carriage return or NUL
  // are refused before anything is opened. Every failure carries "Unable to store config file
  // [path].".
  void Save(const Records& records, const std::vector<std::string>& header) const;

 private:
  CUtf8String m_path;
};

}  // namespace configparserlib
