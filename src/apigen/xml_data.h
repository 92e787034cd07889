#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apigen/data.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace apigen {

// One element of a tinyxml2 document. Every data object made from a document shares it, so a child
// object stays valid after the object it came from is gone; changes go into the shared document and
// every object of it sees them at once.
//
// Failures are std::runtime_error with plain texts, never the library's own exception classes:
// callers that need those wrap them. A failed operation leaves the document unchanged. Attribute
// values are set as the characters XML can hold (xmlpp::ToXmlCharacters), so a NUL or any other byte
// XML cannot carry reads back as U+FFFD, and printed with & < > " ' as entities, TAB, LF and CR as
// "&#x9;", "&#xA;" and "&#xD;" and every other character as it is, so that every value reads back as
// it was set. Texts of a parsed document are printed as tinyxml2 prints them, line ends as they are.
class CXmlData : public IData {
 public:
  CXmlData(const std::shared_ptr<tinyxml2::XMLDocument>& document, tinyxml2::XMLElement* element);
  ~CXmlData() override;

  // A new document holding only the root element "XmlData", without a declaration.
  static std::shared_ptr<CXmlData> Create();
  // The first element of the parsed text, whatever its name. "" fails with "Cannot get deserialize XML
  // document from empty string."; a text that does not parse or holds no element with "Invalid XML
  // document".
  static std::shared_ptr<CXmlData> Parse(const std::string& text);
  // The whole document that `data` belongs to, not compact: four blanks per depth, and a line feed
  // after the root's end.
  static std::string ToString(const CXmlData& data);

  bool HasChild(const std::string& name) const override;
  std::shared_ptr<IData> AddChild(const std::string& name) override;
  std::vector<std::shared_ptr<IData>> GetChildren(const std::string& name) const override;
  std::shared_ptr<IData> GetChild(const std::string& name) const override;
  bool HasAttribute(const std::string& name) const override;
  void SetAttribute(const std::string& name, const std::string& value) override;
  std::string GetAttribute(const std::string& name) const override;

 private:
  std::shared_ptr<tinyxml2::XMLDocument> m_document;
  tinyxml2::XMLElement* m_element;
};

}  // namespace apigen
