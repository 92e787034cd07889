// cliargslib::CCliArgs: the words of a command line walked down a command tree shaped like the
// installer's, then processed (value checks and the last command's processor), in normal and in
// shell-completion mode; and GetLogFilePath, which reads the same words before any parsing. The first
// byte picks the mode; the rest is the words, separated by NUL bytes, after the program path.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "cliargslib/cli_args.h"
#include "cliargslib/cli_test_support.h"
#include "cliargslib/mirror_tree.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words{"oskelinstaller"};
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find('\0', start);
    words.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return words;
    start = end + 1;
  }
}

void ParseAndProcess(const std::vector<std::string>& words, bool completion) {
  cli_test::mirror_tree_t tree("oskelinstaller", completion);
  cli_test::recording_interaction_t ui;
  // Completion candidates go to standard output, which the fuzzer does not need to see.
  cli_test::fd_capture_t capture(1);
  try {
    tree.cli.ProcessArgs(tree.cli.ParseArgs(words), ui);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const bool completion = input.TakeBool();
  const std::vector<std::string> words = Words(input.TakeRest());
  ParseAndProcess(words, completion);

  const std::string path =
      cliargslib::GetLogFilePath(words, "--log-path", "--log-name", "/var/log/oskel", "oskelinstaller.log");
  fuzz::Check(!path.empty(), "an empty log file path");
  return 0;
}
