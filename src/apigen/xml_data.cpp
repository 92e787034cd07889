#include "apigen/xml_data.h"

#include <tinyxml2.h>

#include <stdexcept>

#include "xmlpp/xml_characters.h"

namespace apigen {

namespace {

const char kRootName[] = "XmlData";

std::shared_ptr<tinyxml2::XMLDocument> NewDocument() {
  return std::make_shared<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
}

// An attribute value as it is printed: tinyxml2's five entities, and TAB, LF and CR as character
// references. Written as they are, every XML reader turns the three into blanks when it normalises
// the value (tinyxml2 itself turns CR LF into LF), so a message of several lines would read back as
// one.
std::string AttributeValueText(const char* value) {
  std::string text;
  for (const char* c = value; *c != '\0'; ++c) {
    switch (*c) {
      case '"':
        text += "&quot;";
        break;
      case '&':
        text += "&amp;";
        break;
      case '\'':
        text += "&apos;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '\t':
        text += "&#x9;";
        break;
      case '\n':
        text += "&#xA;";
        break;
      case '\r':
        text += "&#xD;";
        break;
      default:
        text += *c;
    }
  }
  return text;
}

// tinyxml2's printer with the attribute values above; elements, texts and layout are its own.
class CDocumentPrinter : public tinyxml2::XMLPrinter {
 public:
  CDocumentPrinter() : tinyxml2::XMLPrinter(nullptr, false, 0) {}

  using tinyxml2::XMLPrinter::VisitEnter;
  bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override {
    OpenElement(element.Name(), CompactMode(element));
    for (; attribute != nullptr; attribute = attribute->Next()) {
      Putc(' ');
      Write(attribute->Name());
      Write("=\"");
      Write(AttributeValueText(attribute->Value()).c_str());
      Putc('"');
    }
    return true;
  }
};

}  // namespace

CXmlData::CXmlData(const std::shared_ptr<tinyxml2::XMLDocument>& document, tinyxml2::XMLElement* element)
    : m_document(document), m_element(element) {}

CXmlData::~CXmlData() = default;

std::shared_ptr<CXmlData> CXmlData::Create() {
  const std::shared_ptr<tinyxml2::XMLDocument> document = NewDocument();
  tinyxml2::XMLElement* root = document->NewElement(kRootName);
  document->InsertFirstChild(root);
  return std::make_shared<CXmlData>(document, root);
}

std::shared_ptr<CXmlData> CXmlData::Parse(const std::string& text) {
  if (text.empty()) throw std::runtime_error("Cannot get deserialize XML document from empty string.");
  // tinyxml2 reads a C string: a NUL byte would end the document there and pass what came before it.
  if (text.find('\0') != std::string::npos) throw std::runtime_error("Invalid XML document");
  const std::shared_ptr<tinyxml2::XMLDocument> document = NewDocument();
  // A document that fails to parse is left empty by tinyxml2, so its error shows as the missing root.
  document->Parse(text.data(), text.size());
  tinyxml2::XMLElement* root = document->FirstChildElement();
  if (root == nullptr) throw std::runtime_error("Invalid XML document");
  return std::make_shared<CXmlData>(document, root);
}

std::string CXmlData::ToString(const CXmlData& data) {
  CDocumentPrinter printer;
  data.m_document->Print(&printer);
  return std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
}

bool CXmlData::HasChild(const std::string& name) const {
  return !name.empty() && m_element->FirstChildElement(name.c_str()) != nullptr;
}

std::shared_ptr<IData> CXmlData::AddChild(const std::string& name) {
  if (name.empty()) throw std::runtime_error("Cannot add child node: child node name cannot be empty.");
  tinyxml2::XMLElement* child = m_document->NewElement(name.c_str());
  m_element->InsertEndChild(child);
  return std::make_shared<CXmlData>(m_document, child);
}

std::vector<std::shared_ptr<IData>> CXmlData::GetChildren(const std::string& name) const {
  if (name.empty()) throw std::runtime_error("Cannot get child node: child node name cannot be empty.");
  std::vector<std::shared_ptr<IData>> children;
  for (tinyxml2::XMLElement* child = m_element->FirstChildElement(name.c_str()); child != nullptr;
       child = child->NextSiblingElement(name.c_str())) {
    children.push_back(std::make_shared<CXmlData>(m_document, child));
  }
  return children;
}

std::shared_ptr<IData> CXmlData::GetChild(const std::string& name) const {
  // Through the virtual call, so that an implementation's own lookup decides.
  const std::vector<std::shared_ptr<IData>> children = GetChildren(name);
  if (children.size() != 1) throw std::runtime_error("Invalid data");
  return children.front();
}

bool CXmlData::HasAttribute(const std::string& name) const {
  return !name.empty() && m_element->FindAttribute(name.c_str()) != nullptr;
}

void CXmlData::SetAttribute(const std::string& name, const std::string& value) {
  if (name.empty()) throw std::runtime_error("Cannot set attribute: attribute name cannot be empty.");
  // tinyxml2 takes the value as a C string: a NUL, which XML cannot hold either, becomes U+FFFD with
  // the rest of what XML cannot hold instead of ending the value.
  m_element->SetAttribute(name.c_str(), xmlpp::ToXmlCharacters(value).c_str());
}

std::string CXmlData::GetAttribute(const std::string& name) const {
  if (name.empty()) throw std::runtime_error("Cannot get attribute: attribute name cannot be empty.");
  const char* value = m_element->Attribute(name.c_str());
  if (value == nullptr) {
    throw std::runtime_error("Cannot get attribute: attribute with name \"" + name + "\" does not exist.");
  }
  return value;
}

}  // namespace apigen
