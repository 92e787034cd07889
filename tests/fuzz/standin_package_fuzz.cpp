// The stand-ins' package reader, called directly (no tool is run): a whole datastream (header, cpio
// archives, pkginfo and pkgmap), a pkgmap alone, pkginfo text alone, and one cpio archive. The first
// byte picks the reader. A datastream that reads is written again and reads back to the same
// packages; an archive holds no more content than its bytes.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "failure.h"
#include "fuzz_support.h"
#include "package.h"

namespace {

// Writing again costs one archive per part; inputs with many parts only check the reading.
constexpr int kMostPartsWrittenAgain = 64;

void Datastream(const std::string& bytes) {
  std::vector<standin::Package> packages;
  try {
    packages = standin::ReadDatastream("input", bytes);
  } catch (const standin::Failure&) {
    return;
  }
  int parts = 0;
  for (const auto& package : packages) {
    fuzz::Check(package.map.parts >= 1 && package.map.parts <= standin::kMaxParts, "part count out of range");
    parts += package.map.parts;
  }
  if (parts > kMostPartsWrittenAgain) return;
  std::string written;
  try {
    written = standin::WriteDatastream(packages);
  } catch (const standin::Failure&) {
    // A pkgmap that names a file the datastream lacks cannot be written again.
    return;
  }
  std::vector<standin::Package> again;
  try {
    again = standin::ReadDatastream("written", written);
  } catch (const standin::Failure& failure) {
    fuzz::Fail("a written datastream is refused", failure.what());
  }
  fuzz::Check(again.size() == packages.size(), "package count after a round trip");
  for (size_t i = 0; i < packages.size(); ++i) {
    fuzz::Check(again[i].inst == packages[i].inst && again[i].pkginfoText == packages[i].pkginfoText &&
                    again[i].pkgmapText == packages[i].pkgmapText,
                "package texts after a round trip", packages[i].inst);
    for (const auto& member : again[i].members) {
      // The part-1 copies of pkginfo and pkgmap are written from the header's copies.
      if (member.first == "pkginfo" || member.first == "pkgmap") continue;
      const auto original = packages[i].members.find(member.first);
      if (original != packages[i].members.end())
        fuzz::Check(*original->second == *member.second, "member content after a round trip", member.first);
    }
  }
}

void CpioArchive(const std::string& bytes) {
  size_t offset = 0;
  std::vector<standin::CpioEntry> entries;
  try {
    entries = standin::ReadCpioArchive(bytes, offset);
  } catch (const standin::Failure&) {
    return;
  }
  fuzz::Check(offset <= bytes.size() + 3, "the archive ends beyond its bytes");
  // Hard links share their content: distinct contents together are no larger than the archive.
  std::set<const std::string*> distinct;
  size_t total = 0;
  for (const auto& entry : entries)
    if (distinct.insert(entry.data.get()).second) total += entry.data->size();
  fuzz::Check(total <= bytes.size(), "cpio contents larger than the archive");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  const std::string bytes = input.TakeRest();
  switch (pick % 4) {
    case 0:
      Datastream(bytes);
      break;
    case 1:
      try {
        standin::ParsePkgmap(bytes);
      } catch (const standin::Failure&) {
      }
      break;
    case 2:
      standin::ParseKeyValues(bytes);
      break;
    default:
      CpioArchive(bytes);
      break;
  }
  return 0;
}
