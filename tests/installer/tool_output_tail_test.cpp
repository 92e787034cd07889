#include "installer/tool_output_tail.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using oskelinstaller::kToolOutputTailBytes;
using oskelinstaller::ToolOutputTail;

std::string Lines(size_t count, size_t length) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += std::string(length - 1, static_cast<char>('a' + i % 26)) + "\n";
  return text;
}

TEST(ToolOutputTail, AnOutputThatFitsIsKeptWhole) {
  const std::string output(kToolOutputTailBytes, 'x');
  EXPECT_EQ(ToolOutputTail(output), output);
  EXPECT_EQ(ToolOutputTail(""), "");
}

TEST(ToolOutputTail, ALongerOutputKeepsItsLastLinesThatFit) {
  // 80 lines of 1000 bytes: the last 65 fit, the 66th from the end only in part.
  const std::string output = Lines(80, 1000) + "the end";
  const std::string kept = output.substr(15 * 1000);
  EXPECT_EQ(ToolOutputTail(output), "[... 15,000 bytes cut ...] " + kept);
}

TEST(ToolOutputTail, OneLongLineIsCutAtAWholeCharacter) {
  // 30000 three-byte characters: the last 65536 bytes begin with the last byte of a character.
  std::string output;
  for (int i = 0; i < 30000; ++i) output += "\xE2\x82\xAC";
  EXPECT_EQ(ToolOutputTail(output), "[... 24,465 bytes cut ...] " + output.substr(24465));
}

}  // namespace
