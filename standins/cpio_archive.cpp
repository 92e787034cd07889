/*
 * Parses ASCII cpio archives into entries of name, mode and shared content, and writes them back
 * in the "070701" form. ReadCpioArchive reads one header after another from an offset the caller
 * holds, until it reaches the "TRAILER!!!" entry. It leaves that offset past the entry's padding,
 * so a following archive can be read from where the last one stopped. AppendCpioEntry writes a
 * 110-byte header, the NUL-ended name and the data, padding each to four bytes. AppendCpioTrailer
 * closes the archive with the trailer entry that the reader stops at.
 */
#include "cpio_archive.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "failure.h"
#include "text.h"

namespace standin {

namespace {

// Rounds up to a multiple of `unit`, which must not be zero: RoundUp(113, 4) is 116, and
// RoundUp(112, 4) stays 112.
size_t RoundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

std::vector<CpioEntry> ReadCpioArchive(const std::string& bytes, size_t& offset) {
  std::vector<CpioEntry> entries;
  // In the "newc" forms an entry with several links carries its data only on the last link.
  std::map<unsigned long long, std::vector<size_t>> pendingLinks;
  for (;;) {
    if (offset + 6 > bytes.size())
      throw Failure(1, "truncated cpio archive at offset " + std::to_string(offset));
    std::string magic = bytes.substr(offset, 6);
    CpioEntry entry;
    unsigned long long nameSize, fileSize, ino, nlink;
    size_t dataStart;
    bool newc = magic == "070701" || magic == "070702";
    if (newc) {
      if (offset + 110 > bytes.size())
        throw Failure(1, "truncated cpio header at offset " + std::to_string(offset));
      auto field = [&](int index) {
        return ParseNumber(bytes.substr(offset + 6 + 8 * index, 8), 16, "cpio header field");
      };
      ino = field(0);
      entry.mode = static_cast<unsigned>(field(1));
      nlink = field(4);
      fileSize = field(6);
      nameSize = field(11);
      // Name and data each start on a four-byte boundary: for a header at offset 0 with the name
      // "ab", nameSize is 3 (the NUL included), 110 + 3 = 113, and the data starts at 116.
      dataStart = RoundUp(offset + 110 + nameSize, 4);
    } else if (magic == "070707") {
      if (offset + 76 > bytes.size())
        throw Failure(1, "truncated cpio header at offset " + std::to_string(offset));
      auto field = [&](size_t at, size_t width) {
        return ParseNumber(bytes.substr(offset + at, width), 8, "cpio header field");
      };
      ino = field(12, 6);
      entry.mode = static_cast<unsigned>(field(18, 6));
      nlink = field(36, 6);
      nameSize = field(59, 6);
      fileSize = field(65, 11);
      // The "070707" form has no padding: the data follows the name directly.
      dataStart = offset + 76 + nameSize;
    } else {
      throw Failure(1, "bad cpio magic at offset " + std::to_string(offset));
    }
    size_t nameStart = offset + (newc ? 110 : 76);
    // nameSize counts the trailing NUL, so zero would leave no name at all; the substr below drops
    // that NUL.
    if (nameSize == 0 || dataStart + fileSize > bytes.size())
      throw Failure(1, "truncated cpio archive at offset " + std::to_string(offset));
    entry.name = bytes.substr(nameStart, nameSize - 1);
    entry.data = std::make_shared<const std::string>(bytes.substr(dataStart, fileSize));
    offset = newc ? RoundUp(dataStart + fileSize, 4) : dataStart + fileSize;
    if (entry.name == "TRAILER!!!") return entries;
    // Only regular files with several links in the newc forms are grouped; each filled link then
    // shares the one Content pointer instead of holding a copy.
    if (newc && nlink > 1 && (entry.mode & S_IFMT) == S_IFREG) {
      auto& links = pendingLinks[ino];
      if (fileSize == 0) {
        links.push_back(entries.size());
      } else {
        for (size_t index : links) entries[index].data = entry.data;
        links.clear();
      }
    }
    entries.push_back(std::move(entry));
  }
}

void AppendCpioEntry(std::string& out, const std::string& name, unsigned mode, const std::string& data,
                     unsigned long ino) {
  char header[111];
  std::snprintf(header, sizeof header, "070701%08lX%08X%08X%08X%08X%08X%08lX%08X%08X%08X%08X%08lX%08X", ino,
                mode, 0u, 0u, 1u, 0u, static_cast<unsigned long>(data.size()), 0u, 0u, 0u, 0u,
                static_cast<unsigned long>(name.size() + 1), 0u);
  out.append(header, 110);
  out += name;
  out += '\0';
  out.resize(RoundUp(out.size(), 4), '\0');
  out += data;
  out.resize(RoundUp(out.size(), 4), '\0');
}

void AppendCpioTrailer(std::string& out) { AppendCpioEntry(out, "TRAILER!!!", 0, "", 0); }

}  // namespace standin
