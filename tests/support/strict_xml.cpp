/*
 * Parses a whole document with expat in one call, building element_t trees through three callbacks
 * that share a reading_t. A start pushes an element onto the open stack, and character data
 * appends to the top of the stack. An end pops the element into its parent's children or, when the
 * stack empties, into root. On a parse error, Read returns only the message with its line and
 * column.
 */
#include "support/strict_xml.h"

#include <expat.h>

#include <memory>

namespace strict_xml {

namespace {

struct reading_t {
  std::vector<element_t> open;
  std::optional<element_t> root;
};

void StartElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
  auto& reading = *static_cast<reading_t*>(userData);
  element_t element;
  element.name = name;
  // expat passes attributes as a null-terminated array of name and value pairs, hence the step of
  // two.
  for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    element.attributes.emplace_back(attribute[0], attribute[1]);
  }
  reading.open.push_back(std::move(element));
}

void EndElement(void* userData, const XML_Char*) {
  auto& reading = *static_cast<reading_t*>(userData);
  element_t element = std::move(reading.open.back());
  reading.open.pop_back();
  if (reading.open.empty()) {
    reading.root = std::move(element);
  } else {
    reading.open.back().children.push_back(std::move(element));
  }
}

void CharacterData(void* userData, const XML_Char* text, int length) {
  auto& reading = *static_cast<reading_t*>(userData);
  // Text outside any element is dropped, and text split across several callbacks is joined in
  // order.
  if (!reading.open.empty()) reading.open.back().text.append(text, static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> element_t::Attribute(const std::string& attributeName) const {
  for (const auto& attribute : attributes) {
    if (attribute.first == attributeName) return attribute.second;
  }
  return std::nullopt;
}

document_t Read(const std::string& text) {
  const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                       XML_ParserFree);
  reading_t reading;
  XML_SetUserData(parser.get(), &reading);
  XML_SetElementHandler(parser.get(), StartElement, EndElement);
  XML_SetCharacterDataHandler(parser.get(), CharacterData);
  document_t document;
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
    document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get())) + ", column " +
                     std::to_string(XML_GetCurrentColumnNumber(parser.get()));
    return document;
  }
  // A successful final parse has closed the root element, so root holds a value here.
  document.root = std::move(*reading.root);
  return document;
}

std::string WithReadLineEnds(const std::string& raw) {
  std::string text;
  for (std::string::size_type at = 0; at < raw.size(); ++at) {
    if (raw[at] != '\r') {
      text += raw[at];
      continue;
    }
    text += '\n';
    // CR LF yields one LF because the LF after a CR is skipped.
    if (at + 1 < raw.size() && raw[at + 1] == '\n') ++at;
  }
  return text;
}

}  // namespace strict_xml
