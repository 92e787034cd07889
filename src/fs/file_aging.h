#pragma once

#include <string>

// Numbered older copies of a file: before a new version is written, the file becomes copy 1, copy 1
// becomes copy 2, and so on up to a limit, and the copy at the limit is deleted. The log ages its
// gzip archive this way on every rotation, so the names are part of what is on disk.
namespace util {

// Copy 0 is the path itself. When the path ends with `extension` (compared after folding both to
// upper case; an empty extension always matches) the number goes before it and the extension is
// written as the caller spells it: ("/var/log/APP.LOG.GZ", ".log.gz", 1) gives "/var/log/APP.1.log.gz".
// Otherwise "." and the number are appended, or just the number when the path ends with '.'.
std::string fs_aged_file_name(const std::string& path, const std::string& extension, int index);

// From the limit down to 0: the copy at the limit is removed, every lower copy that exists (links
// followed, so a dangling link counts as missing) is renamed to the next number. Missing copies are
// skipped, copies above the limit are never looked at, a negative limit does nothing. A failure ends
// the aging at that index, with the higher indices already moved; it is rethrown with the trace entry
// "Cannot age file. File path: [<path>]. Extension: [<extension>]. Ages limit: [<limit>].".
void fs_age_file(const std::string& path, const std::string& extension, int limit);

}  // namespace util
