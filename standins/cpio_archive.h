#pragma once

// The ASCII cpio archives a datastream holds its packages in: read in the "070701", "070702" and
// "070707" forms, written in "070701".

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// The bytes of a package file, shared: every hard link of an archive entry names the same content,
// and a copy per link would let a small datastream claim any amount of memory.
using Content = std::shared_ptr<const std::string>;

struct CpioEntry {
  std::string name;
  unsigned mode = 0;
  Content data;
};

// Reads one archive ("070701", "070702" or "070707" headers) starting at `offset`, which is left
// just after the trailer entry. Throws Failure on a bad magic, a bad field or truncated data.
std::vector<CpioEntry> ReadCpioArchive(const std::string& bytes, size_t& offset);
// Appends one "070701" entry; `AppendCpioTrailer` closes the archive.
void AppendCpioEntry(std::string& out, const std::string& name, unsigned mode, const std::string& data,
                     unsigned long ino);
void AppendCpioTrailer(std::string& out);

}  // namespace standin
