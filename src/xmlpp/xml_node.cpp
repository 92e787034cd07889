#include "xmlpp/xml_node.h"

#include <tinyxml.h>

#include <exception>

#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"

namespace xmlpp {

CXmlNode::CXmlNode() : m_node(nullptr) {}

CXmlNode::CXmlNode(const boost::shared_ptr<TiXmlDocument>& document, TiXmlNode* node)
    : m_document(document), m_node(node) {}

bool CXmlNode::IsNull() const { return m_node == nullptr; }

bool CXmlNode::IsElement() const { return m_node != nullptr && m_node->Type() == TiXmlNode::TINYXML_ELEMENT; }

std::string CXmlNode::GetName() const {
  if (m_node == nullptr) throw exc::runtime_exc_t("Unable to retrieve name of the uninitialized node.");
  return m_node->ValueStr();
}

std::string CXmlNode::GetNameSafe() const {
  try {
    return GetName();
  } catch (const std::exception& e) {
    logging::default_section().error("Failed to get XML node name safe.");
    logging::default_section().error(e.what());
    return std::string();
  }
}

CXmlNode CXmlNode::GetChild(const std::string& name) const {
  if (m_node != nullptr) {
    for (TiXmlNode* child = m_node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (child->ValueStr() == name) return CXmlNode(m_document, child);
    }
  }
  throw exc::runtime_exc_t("No XML node with name [%1] found inside node [%2].", name, GetNameSafe());
}

CXmlNode CXmlNode::AddChild(const std::string& name) {
  if (m_node == nullptr) {
    throw exc::runtime_exc_t("Failed to create XML element [%1]. Parent node is not specified.", name);
  }
  return CXmlNode(m_document, m_node->InsertEndChild(TiXmlElement(name)));
}

bool CXmlNode::HasAttribute(const std::string& name) const {
  const TiXmlElement* element = m_node != nullptr ? m_node->ToElement() : nullptr;
  return element != nullptr && element->Attribute(name) != nullptr;
}

std::string CXmlNode::GetAttribute(const std::string& name) const {
  const TiXmlElement* element = m_node != nullptr ? m_node->ToElement() : nullptr;
  const std::string* value = element != nullptr ? element->Attribute(name) : nullptr;
  if (value == nullptr) throw exc::runtime_exc_t("Attribute value is not specified. Attribute: [%1].", name);
  return *value;
}

void CXmlNode::SetAttribute(const std::string& name, const std::string& value) {
  try {
    TiXmlElement* element = m_node != nullptr ? m_node->ToElement() : nullptr;
    if (element == nullptr) throw exc::runtime_exc_t("The node is not an XML element.");
    element->SetAttribute(name, value);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt2("Failed to set attribute value. Attribute: [%1]. Value: [%2].", name,
                                   value, e);
  }
}

}  // namespace xmlpp
