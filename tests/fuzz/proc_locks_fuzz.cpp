// The text of /proc/locks, read for the holders of a lock on one file: the first bytes pick the file
// (a device and an inode), the rest is the text. A line names at most one holder, and the list is
// what the lines, each read alone, give in turn, each holder once.

#include <sys/sysmacros.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "posix/proc_info.h"
#include "text/split_join.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const dev_t device = makedev(input.TakeByte(), input.TakeByte());
  const uint64_t inode = input.TakeUInt32();
  const std::string locks = input.TakeRest();
  const std::vector<int32_t> holders = posix::proc::ReadLockHolders(locks, device, inode);
  std::vector<std::string> lines;
  util::split(locks, '\n', lines, false);
  std::vector<int32_t> first_lines;
  for (const std::string& line : lines) {
    const std::vector<int32_t> alone = posix::proc::ReadLockHolders(line, device, inode);
    fuzz::Check(alone.size() <= 1, "one line names several holders", line);
    if (alone.empty()) continue;
    // Its digits, without a sign or leading zeros the line may give them.
    fuzz::Check(line.find(std::to_string(std::labs(alone[0]))) != std::string::npos,
                "a holder its line does not name", line);
    if (std::find(first_lines.begin(), first_lines.end(), alone[0]) == first_lines.end()) {
      first_lines.push_back(alone[0]);
    }
  }
  fuzz::Check(first_lines == holders, "the holders are not those of the lines, in their order", locks);
  return 0;
}
