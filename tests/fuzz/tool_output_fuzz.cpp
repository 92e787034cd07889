// What the installer reads from the packaging and agent tools it runs: the runner's line gatherer
// and the child process's own reader (which, uname) over blocks as a pipe hands them over, the typed
// "DEPLOY_" lines, the versions that the configurator, modinfo and the loaders print, and the end of
// an output that failures carry. The first byte picks the reader.
//
// Gathered text does not depend on where the blocks break; the line gatherer's lines are trimmed, not
// empty, free of carriage returns and zero bytes, and never longer in total than the input; the child
// process's reader keeps the stream up to its first zero byte without its carriage returns. Under a
// bound, a text (the stream up to its first zero byte) that fits is gathered as without one, and a
// longer one not at all. A version read from a tool writes a text that reads back to it. Failures
// are the library's own exceptions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "exc/exc_base.h"
#include "fuzz_support.h"
#include "installer/async_proc_runner.h"
#include "installer/deployment_utils.h"
#include "installer/line_gatherer.h"
#include "installer/tool_output_tail.h"
#include "installer/tool_version_output.h"
#include "posix/child_output_text.h"
#include "text/number_text.h"
#include "text/split_join.h"
#include "text/utf8_decoding.h"

namespace {

using oskelinstaller::async_proc_runner::CLineGatherer;
using oskelinstaller::async_proc_runner::CReaderParams;

// The text gathered from `stream` handed over in blocks of the sizes given, cycled (0: the rest),
// under the bound given (0: none); `passedBound` tells whether the text passed it.
std::string Gather(const std::string& stream, const std::vector<size_t>& blockSizes, size_t bound = 0,
                   bool* passedBound = nullptr) {
  CReaderParams params(nullptr, false, 0);
  params.bound = bound;
  CLineGatherer gatherer(params);
  size_t offset = 0;
  for (size_t i = 0; offset < stream.size(); ++i) {
    size_t size = blockSizes.empty() ? 0 : blockSizes[i % blockSizes.size()];
    if (size == 0 || size > stream.size() - offset) size = stream.size() - offset;
    // The reader stops handing blocks over once a zero byte has ended the text.
    if (!gatherer.Ended()) gatherer.Take(stream.data() + offset, size);
    offset += size;
  }
  gatherer.End();
  if (passedBound != nullptr) *passedBound = params.passedBound;
  return params.output;
}

void GatherBounded(const std::string& stream, const std::vector<size_t>& blockSizes,
                   const std::string& whole) {
  const size_t textSize = std::min(stream.find('\0'), stream.size());
  for (const size_t bound : {size_t{1}, textSize / 2 + 1, textSize, textSize + 1}) {
    if (bound == 0) continue;
    bool passed = false;
    const std::string bounded = Gather(stream, blockSizes, bound, &passed);
    fuzz::Check(passed == (textSize > bound), "the bound passed or not passed wrongly",
                util::to_string(textSize) + " bytes against " + util::to_string(bound));
    fuzz::Check(bounded == (passed ? std::string() : whole), "a bounded text other than the whole or none",
                bounded);
  }
}

// The text the child process's reader gathers from `stream` handed over in blocks as Gather does,
// under the bound given, if any.
posix::CChildOutputText ChildText(const std::string& stream, const std::vector<size_t>& blockSizes,
                                  const std::optional<size_t>& bound) {
  posix::CChildOutputText text(bound);
  size_t offset = 0;
  for (size_t i = 0; offset < stream.size(); ++i) {
    size_t size = blockSizes.empty() ? 0 : blockSizes[i % blockSizes.size()];
    if (size == 0 || size > stream.size() - offset) size = stream.size() - offset;
    text.Take(stream.data() + offset, size);
    offset += size;
  }
  return text;
}

void GatherChildText(const std::string& stream, const std::vector<size_t>& blockSizes) {
  const size_t textSize = std::min(stream.find('\0'), stream.size());
  std::string expected = stream.substr(0, textSize);
  expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
  posix::CChildOutputText whole = ChildText(stream, blockSizes, std::nullopt);
  fuzz::Check(whole.Ended() == (textSize < stream.size()) && !whole.PassedBound(),
              "the child's text ended other than at its zero byte");
  fuzz::Check(whole.Release() == expected, "the child's text is not the stream up to its zero byte",
              expected);
  for (const size_t bound : {size_t{0}, textSize / 2, textSize, textSize + 1}) {
    posix::CChildOutputText bounded = ChildText(stream, blockSizes, bound);
    const bool passed = textSize > bound;
    fuzz::Check(bounded.PassedBound() == passed, "the child's text passed its bound or not wrongly",
                util::to_string(textSize) + " bytes against " + util::to_string(bound));
    fuzz::Check(!passed || bounded.Ended(), "a child's text that passed its bound has not ended");
    fuzz::Check(bounded.Release() == (passed ? std::string() : expected),
                "a bounded child's text other than the whole or none");
  }
}

void GatherLines(fuzz::Input& input) {
  std::vector<size_t> blockSizes;
  for (uint8_t count = input.TakeByte() % 8; count > 0; --count) blockSizes.push_back(input.TakeByte());
  const std::string stream = input.TakeRest();
  const std::string whole = Gather(stream, {});
  const std::string blocks = Gather(stream, blockSizes);
  fuzz::Check(whole == blocks, "gathered text depends on the block boundaries", whole + "\n---\n" + blocks);
  GatherBounded(stream, blockSizes, whole);
  GatherChildText(stream, blockSizes);
  fuzz::Check(whole.size() <= stream.size(), "gathered text longer than the stream");
  fuzz::Check(whole.find('\r') == std::string::npos && whole.find('\0') == std::string::npos,
              "a carriage return or zero byte in gathered text", whole);
  if (whole.empty()) return;
  std::vector<std::string> lines;
  util::split(whole, '\n', lines, true);
  for (const std::string& line : lines) {
    fuzz::Check(!line.empty(), "an empty gathered line", whole);
    const char first = line.front(), last = line.back();
    fuzz::Check(first != ' ' && first != '\t' && last != ' ' && last != '\t', "an untrimmed gathered line",
                line);
  }
}

void DeployerLines(fuzz::Input& input) {
  const bool hasStdout = input.TakeBool(), hasStderr = input.TakeBool();
  const std::string stdoutText = input.TakeString(input.Left());
  const std::string stderrText = input.TakeRest();
  oskelinstaller::SDeployerOperationStatus status;
  status.messages.emplace_back(oskelinstaller::EDeployerLogMessageType::Info, "kept");
  oskelinstaller::CDeploymentUtils::ParseDeployerOutput(status, hasStdout ? &stdoutText : nullptr,
                                                        hasStderr ? &stderrText : nullptr);
  fuzz::Check(!status.messages.empty() && status.messages.front().text == "kept",
              "parsing output dropped a message already there");
  fuzz::Check(!status.exception, "parsing output set an exception");
  for (const auto& message : status.messages) {
    fuzz::Check(message.type != oskelinstaller::EDeployerLogMessageType::Unknown, "an untyped message kept",
                message.text);
    fuzz::Check(message.text.find('\n') == std::string::npos, "a message over several lines", message.text);
    fuzz::Check(message.text.size() <= stdoutText.size() + stderrText.size() + 4,
                "a message longer than the output");
  }
  const auto one = oskelinstaller::ParseDeployerLogMessage(stdoutText);
  const std::string typeName = oskelinstaller::DeployerLogMessageTypeToString(one.type);
  fuzz::Check(!typeName.empty(), "a message type without a name");
}

void CheckVersionRoundTrip(const SVersion& version, const std::string& output) {
  SVersion again(9, 9, 9, 9);
  fuzz::Check(SVersion::TryParse(version.ToString(), again) && again == version,
              "a tool's version does not read back from its text", output + " -> " + version.ToString());
}

// The end of an output as exceptions and messages carry it: the input repeated up to 256 times, so
// that it passes the size kept. What is kept is the output's own end, no longer than that size, and
// starts a line or a UTF-8 character; the mark says how much was cut.
void OutputTail(fuzz::Input& input) {
  const size_t copies = 1 + input.TakeByte();
  const std::string piece = input.TakeRest();
  std::string output;
  output.reserve(piece.size() * copies);
  for (size_t i = 0; i < copies; ++i) output += piece;
  const std::string tail = oskelinstaller::ToolOutputTail(output);
  if (output.size() <= oskelinstaller::kToolOutputTailBytes) {
    fuzz::Check(tail == output, "an output that fits was changed");
    return;
  }
  const std::string::size_type markEnd = tail.find(" cut ...] ");
  fuzz::Check(tail.rfind("[... ", 0) == 0 && markEnd != std::string::npos, "a cut output without its mark",
              tail.substr(0, 64));
  const std::string kept = tail.substr(markEnd + 10);
  const size_t cut = output.size() - kept.size();
  fuzz::Check(kept.size() <= oskelinstaller::kToolOutputTailBytes, "more kept than the tail's size");
  fuzz::Check(output.compare(cut, std::string::npos, kept) == 0, "the kept text is not the output's end");
  fuzz::Check(tail.compare(0, markEnd + 10, "[... " + util::to_string_grouped(cut) + " bytes cut ...] ") == 0,
              "the mark does not say how much was cut", tail.substr(0, markEnd + 10));
  bool validText = true;
  try {
    util::utf8_to_unicode(output);
  } catch (const std::exception&) {
    validText = false;
  }
  if (!validText) return;
  try {
    util::utf8_to_unicode(kept);
  } catch (const std::exception&) {
    fuzz::Check(false, "the end of a UTF-8 output is not UTF-8");
  }
}

void ToolVersions(uint8_t which, fuzz::Input& input) {
  const std::string output = input.TakeRest();
  try {
    SVersion version;
    if (which == 0) {
      version = oskelinstaller::ParseConfiguratorVersion(output);
    } else if (which == 1) {
      version = oskelinstaller::ParseModinfoVersion("kerncap", output);
    } else {
      version = oskelinstaller::ParseLoaderVersion(output);
    }
    CheckVersionRoundTrip(version, output);
  } catch (const exc::exc_base_t&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  switch (input.TakeByte() % 3) {
    case 0:
      GatherLines(input);
      break;
    case 1:
      DeployerLines(input);
      break;
    default: {
      const uint8_t which = input.TakeByte() % 4;
      if (which == 3) {
        OutputTail(input);
      } else {
        ToolVersions(which, input);
      }
      break;
    }
  }
  return 0;
}
