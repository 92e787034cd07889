#pragma once

// A strict XML 1.0 reader (expat) for tests: what an orchestrator or any conforming parser makes of a
// document the program printed. It refuses every document that is not well-formed, and reads
// attribute values and texts as XML says (character references decoded, attribute values
// normalised).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace strict_xml {

struct element_t {
  std::string name;
  // In document order.
  std::vector<std::pair<std::string, std::string>> attributes;
  // The character data directly inside the element, its pieces joined.
  std::string text;
  std::vector<element_t> children;

  std::optional<std::string> Attribute(const std::string& attributeName) const;
};

struct document_t {
  // "" for a well-formed document; else the parser's message with the line and column.
  std::string error;
  element_t root;
};

document_t Read(const std::string& text);

// Raw text as any XML reader reads it: CR LF and a lone CR become LF. (Character references are taken
// as they are; a CDATA section, which cannot hold them, loses its CRs so.)
std::string WithReadLineEnds(const std::string& raw);

// For EXPECT_TRUE: names the parser's message and the whole text when the text is refused.
inline ::testing::AssertionResult IsWellFormed(const std::string& text) {
  const std::string error = Read(text).error;
  if (error.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not well-formed XML (" << error << "): " << text;
}

}  // namespace strict_xml
