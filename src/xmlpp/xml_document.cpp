#include "xmlpp/xml_document.h"

#include <sys/types.h>

#include <strings.h>

#include <cctype>
#include <exception>

#include <utf8.h>

#include "exc/exc_base.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "io/io_file.h"
#include "posix/posix_file.h"
#include "xmlpp/tinyxml_include.h"
#include "xmlpp/xml_printer.h"

namespace xmlpp {

namespace {

const char kDocumentClassName[] = "CXmlDocument";
// No file the library creates is world-writable, whatever the creation mask.
const mode_t kNewFileMode = 0644;

// Long sources are cut in messages so that a large document does not flood the log.
std::string SourceForMessage(const std::string& text) {
  const std::string::size_type limit = 128;
  if (text.size() <= limit) return text;
  return text.substr(0, limit) + "..., length: " + std::to_string(text.size());
}

// XML 1.0 reads a document as UTF-8 unless the declaration it starts with names another encoding.
// TinyXML, left to choose, takes the encoding from a declaration (TinyXML's test for one: "<?xml" in
// any case after leading blanks) and without one reads a character reference as one byte, its code cut
// to the low eight bits, so "&#xE9;" became a lone 0xE9 and "&#x4E2D;" a '-'.
bool StartsWithDeclaration(const std::string& text) {
  std::string::size_type start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) ++start;
  static const char kDeclarationStart[] = "<?xml";
  return strncasecmp(text.c_str() + start, kDeclarationStart, sizeof(kDeclarationStart) - 1) == 0;
}

// Read as UTF-8, TinyXML copies the bytes a lead byte announces without looking at them, so in text
// that is not valid UTF-8 a '&' or '<' after a stray lead byte is taken as it is (and the printed
// document reads back different each time, "&amp;" growing by one "amp;" per save). Such text is
// read byte by byte instead, which keeps every byte as the printed form expects.
TiXmlEncoding ReadingEncoding(const std::string& text) {
  if (!utf8::is_valid(text.begin(), text.end())) return TIXML_ENCODING_LEGACY;
  return StartsWithDeclaration(text) ? TIXML_DEFAULT_ENCODING : TIXML_ENCODING_UTF8;
}

// Parses `text` into `document`; returns TinyXML's error id, 0 on success. TinyXML reads a C string,
// so a NUL byte would silently end the document there: it is reported with TinyXML's own error for it.
int ParseInto(TiXmlDocument& document, const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    document.SetError(TiXmlBase::TIXML_ERROR_EMBEDDED_NULL, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
  } else {
    document.Parse(text.c_str(), nullptr, ReadingEncoding(text));
  }
  return document.Error() ? document.ErrorId() : 0;
}

[[noreturn]] void ThrowParseError(const TiXmlDocument& document) {
  throw exc::exc_base_t(exc::format_keeping_errno("XML error: [%1]. Error code: [%2].",
                                                  std::string(document.ErrorDesc()), document.ErrorId()));
}

std::string Print(const TiXmlDocument& document, bool friendly) {
  try {
    return PrintXml(document, friendly);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to serialize XML document.", e);
  }
}

}  // namespace

CXmlDocument::CXmlDocument(const boost::shared_ptr<TiXmlDocument>& document)
    : m_document(document), m_documentNode(document, document.get()) {}

CXmlDocument CXmlDocument::Create() {
  return CXmlDocument(boost::shared_ptr<TiXmlDocument>(new TiXmlDocument()));
}

CXmlDocument CXmlDocument::CreateWithDeclaration(const std::string& version, const std::string& encoding,
                                                 const std::string& standalone) {
  boost::shared_ptr<TiXmlDocument> document(new TiXmlDocument());
  document->InsertEndChild(TiXmlDeclaration(version, encoding, standalone));
  return CXmlDocument(document);
}

CXmlDocument CXmlDocument::Parse(const std::string& text) {
  try {
    boost::shared_ptr<TiXmlDocument> document(new TiXmlDocument());
    if (ParseInto(*document, text) != 0) ThrowParseError(*document);
    return CXmlDocument(document);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse XML content. Source content: [%1].", SourceForMessage(text),
                                 e);
  }
}

void CheckXmlContent(const std::string& text) {
  try {
    TiXmlDocument document;
    switch (ParseInto(document, text)) {
      case TiXmlBase::TIXML_ERROR:
      case TiXmlBase::TIXML_ERROR_OPENING_FILE:
      case TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY:
        ThrowParseError(document);
      default:
        break;
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Failed to parse XML content. Source content: [%1].", SourceForMessage(text),
                                 e);
  }
}

CXmlDocument CXmlDocument::LoadFromFile(const std::string& path) {
  try {
    std::string text;
    posix::posix_file_t::Open4Read(path, true, false)->ReadAllFile(text);
    return Parse(text);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to load from file [%2].", kDocumentClassName, path, e);
  }
}

void CXmlDocument::SaveToFile(const std::string& path, bool friendly) const {
  try {
    const std::string text = Serialize(friendly);
    const posix::posix_file_ptr_t file = posix::posix_file_t::OpenOrCreate(path, false, kNewFileMode);
    file->WriteAllFile(text);
    // The file is opened without truncation: a longer old text would otherwise stay behind the new one.
    file->set_size(text.size());
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to save to file [%2].", kDocumentClassName, path, e);
  }
}

std::string CXmlDocument::Serialize(bool friendly) const {
  try {
    return Print(*m_document, friendly);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to serialize (friendly: %2).", "XmlDocument",
                                 friendly ? "true" : "false", e);
  }
}

CXmlNode CXmlDocument::GetDocumentNode() const { return m_documentNode; }

CXmlNode CXmlDocument::AddChild(const std::string& name) { return m_documentNode.AddChild(name); }

CXmlNode CXmlDocument::GetRootNode() const {
  for (TiXmlNode* child = m_document->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->ToElement() != nullptr) return CXmlNode(m_document, child);
  }
  throw exc::runtime_exc_t("XML root node was not found.");
}

CXmlNode CXmlDocument::GetRootNode(const std::string& name) const {
  for (TiXmlNode* child = m_document->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->ValueStr() == name) return CXmlNode(m_document, child);
  }
  throw exc::runtime_exc_t("XML root node [%1] was not found.", name);
}

}  // namespace xmlpp
