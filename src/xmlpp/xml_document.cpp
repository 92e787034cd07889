#include "xmlpp/xml_document.h"

#include <tinyxml.h>

#include <exception>
#include <sstream>

#include "exc/exc_base.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"

namespace xmlpp {

namespace {

// Long sources are cut in messages so that a large document does not flood the log.
std::string SourceForMessage(const std::string& text) {
  const std::string::size_type limit = 128;
  if (text.size() <= limit) return text;
  return text.substr(0, limit) + "..., length: " + std::to_string(text.size());
}

}  // namespace

CXmlDocument::CXmlDocument(const boost::shared_ptr<TiXmlDocument>& document)
    : m_document(document), m_documentNode(document, document.get()) {}

CXmlDocument CXmlDocument::Create() {
  return CXmlDocument(boost::shared_ptr<TiXmlDocument>(new TiXmlDocument()));
}

CXmlDocument CXmlDocument::Parse(const std::string& text) {
  try {
    boost::shared_ptr<TiXmlDocument> document(new TiXmlDocument());
    document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error()) {
      throw exc::exc_base_t(exc::format_keeping_errno(
          "XML error: [%1]. Error code: [%2].", std::string(document->ErrorDesc()), document->ErrorId()));
    }
    return CXmlDocument(document);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse XML content. Source content: [%1].", SourceForMessage(text),
                                 e);
  }
}

std::string CXmlDocument::Serialize(bool friendly) const {
  try {
    if (friendly) {
      TiXmlPrinter printer;
      printer.SetIndent("    ");
      printer.SetLineBreak("\n");
      m_document->Accept(&printer);
      return printer.Str();
    }
    try {
      std::ostringstream out;
      out << *m_document;
      return out.str();
    } catch (const std::exception& e) {
      exc::rethrow_with_trace("Failed to serialize XML document.", e);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to serialize (friendly: %2).", "XmlDocument",
                                 friendly ? "true" : "false", e);
  }
}

CXmlNode CXmlDocument::GetDocumentNode() const { return m_documentNode; }

CXmlNode CXmlDocument::AddChild(const std::string& name) { return m_documentNode.AddChild(name); }

CXmlNode CXmlDocument::GetRootNode(const std::string& name) const {
  for (TiXmlNode* child = m_document->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->ValueStr() == name) return CXmlNode(m_document, child);
  }
  throw exc::runtime_exc_t("XML root node [%1] was not found.", name);
}

}  // namespace xmlpp
