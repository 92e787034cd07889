// xmlpp parsing: any text either parses or is refused with an error; a parsed document writes a text
// that parses again, and from the second writing on writes the same text; and a strict XML reader
// accepts what is written of a text it accepts. (TinyXML reads no document type declaration, and reads
// a processing instruction as an unknown node up to its first '>', one whose target starts with "xml"
// as a declaration: texts holding either, wherever it is, are left out of that last check.) An
// attribute value read, written into a new document, reads back the same. Names and attributes are
// looked up with names from the input, and the ACL element is read as file metadata reads it; the
// root's attribute of that name goes through every typed reader.
//
// Writing: the input, as an attribute value, a text and a CDATA text of a new document, gives a
// document the strict reader accepts and that holds the input's XML characters, as the strict reader
// and Parse read them. (A CDATA text holds its line ends raw, so the strict reader reads them as LF;
// one holding "]]>" is written as several sections, which both read back as the one text.)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "fs/posix_acl_value.h"
#include "fuzz_support.h"
#include "support/strict_xml.h"
#include "text/date_time.h"
#include "text/guid.h"
#include "xmlpp/xml_characters.h"
#include "xmlpp/xml_document.h"
#include "xmlpp/xml_node.h"

namespace {

template <class Read>
void Try(Read read) {
  try {
    read();
  } catch (const std::exception&) {
  }
}

// The typed readers of an attribute named by the input, and the lists and texts of the root; a
// number or GUID that reads writes an attribute that reads back to it.
void ReadTyped(xmlpp::CXmlNode root, const std::string& attribute) {
  Try([&] {
    // Read as a signed number: a negative text gives a value above the signed range, which the
    // written decimal no longer reaches (it saturates), so only the signed range comes back.
    const std::uint64_t value = root.GetUInt64Attribute(attribute);
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return;
    root.SetUInt64Attribute("fuzz-written", value);
    fuzz::Check(root.GetUInt64Attribute("fuzz-written") == value, "unsigned attribute round trip");
  });
  Try([&] {
    const std::int64_t value = root.GetInt64Attribute(attribute);
    root.SetInt64Attribute("fuzz-written", value);
    fuzz::Check(root.GetInt64Attribute("fuzz-written") == value, "signed attribute round trip");
  });
  Try([&] {
    const GUID value = root.GetGuidAttribute(attribute);
    root.SetGuidAttribute("fuzz-written", value);
    fuzz::Check(root.GetGuidAttribute("fuzz-written") == value, "GUID attribute round trip");
  });
  Try([&] { root.GetInt32Attribute(attribute); });
  Try([&] { root.GetIntAttribute(attribute); });
  Try([&] { root.GetBoolAttribute(attribute); });
  Try([&] { root.GetAttribute<std::vector<unsigned char>>(attribute); });
  Try([&] { root.GetDateTimeAttribute(attribute, "%Y-%m-%d %H:%M:%S", true); });
  Try([&] { root.GetValueList(attribute); });
  Try([&] { root.GetOptionalTextList(attribute, "Item"); });
  Try([&] { root.GetTextBytes(); });
  Try([&] { root.GetOuterText(); });
  Try([&] { root.GetAttributes(); });
}

void CheckWellFormed(const std::string& written, const char* what) {
  const std::string error = strict_xml::Read(written).error;
  fuzz::Check(error.empty(), what, error + "\n" + written);
}

void WriteText(const std::string& text) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  root.SetAttribute("v", text);
  root.AddChild("T", text);
  xmlpp::CXmlNode cdata = root.AddChild("C");
  cdata.AddCData(text);
  const std::string held = xmlpp::ToXmlCharacters(text);
  fuzz::Check(cdata.GetText() == held && cdata.GetChildren().size() == 1u,
              "a CDATA text is not one text of the characters added", text);
  const std::string written = document.Serialize(false);
  CheckWellFormed(document.Serialize(true), "a friendly written document is refused by the strict reader");
  const strict_xml::document_t strict = strict_xml::Read(written);
  fuzz::Check(strict.error.empty(), "a written document is refused by the strict reader",
              strict.error + "\n" + written);
  fuzz::Check(strict.root.Attribute("v") == held && strict.root.children.size() == 2u &&
                  strict.root.children[0].text == held &&
                  strict.root.children[1].text == strict_xml::WithReadLineEnds(held),
              "the strict reader reads other characters than were written", written);
  try {
    const xmlpp::CXmlNode read = xmlpp::CXmlDocument::Parse(written).GetRootNode("R");
    fuzz::Check(read.GetAttribute("v") == held, "an attribute reads back other characters than were written",
                written);
    const std::vector<char> bytes = read.GetChild("C").GetTextBytes();
    fuzz::Check(std::string(bytes.begin(), bytes.end()) == held,
                "a CDATA text reads back other characters than were written", written);
  } catch (const std::exception& e) {
    fuzz::Fail("a written document is refused", written + "\n" + e.what());
  }
}

// An attribute value read from a document, written into a new one, reads back the same. (Texts are
// read with their blanks condensed, so they need not.)
void CheckValuesWriteBack(const xmlpp::CXmlNode& node) {
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  xmlpp::CXmlNode root = document.AddChild("R");
  for (const auto& attribute : node.GetAttributes()) {
    std::string value;
    fuzz::Check(node.TryGetAttribute(attribute.first, value) && value == attribute.second,
                "an attribute reads other characters than the list of all attributes", attribute.first);
    root.SetAttribute("v", value);
    const std::string written = document.Serialize(false);
    try {
      fuzz::Check(xmlpp::CXmlDocument::Parse(written).GetRootNode("R").GetAttribute("v") == value,
                  "an attribute value read, written and read again differs", written);
    } catch (const std::exception& e) {
      fuzz::Fail("a document of a value read is refused", written + "\n" + e.what());
    }
  }
}

// The text holds nothing TinyXML is known to read otherwise than XML: a document type declaration, or a
// processing instruction other than the declaration at its very start.
bool WithinTinyXmlReading(const std::string& text) {
  if (text.find("<!DOCTYPE") != std::string::npos) return false;
  const bool declaration =
      text.compare(0, 5, "<?xml") == 0 && text.size() > 5 && std::strchr(" \t\r\n", text[5]) != nullptr;
  return text.find("<?", declaration ? 1 : 0) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const std::string name = input.TakeString(32);
  const std::string attribute = input.TakeString(32);
  const std::string text = input.TakeRest();
  WriteText(text);
  xmlpp::CXmlDocument document = xmlpp::CXmlDocument::Create();
  try {
    document = xmlpp::CXmlDocument::Parse(text);
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = document.Serialize(false);
  document.Serialize(true);
  // Reading condenses the blanks of texts, and drops a '&' that starts no entity TinyXML knows (the
  // blanks after it are then kept as one), so the first written text can differ from the second; from
  // then on it is stable.
  std::string rewritten;
  std::string again;
  try {
    rewritten = xmlpp::CXmlDocument::Parse(written).Serialize(false);
    again = xmlpp::CXmlDocument::Parse(rewritten).Serialize(false);
  } catch (const std::exception& e) {
    fuzz::Fail("a written document is refused", written + "\n" + e.what());
  }
  fuzz::Check(again == rewritten, "XML round trip", written + "\n" + rewritten + "\n" + again);
  if (WithinTinyXmlReading(text) && strict_xml::Read(text).error.empty()) {
    CheckWellFormed(written, "the strict reader refuses what is written of a text it accepts");
  }

  try {
    const xmlpp::CXmlNode root = document.GetRootNode(name);
    root.GetNameSafe();
    const xmlpp::CXmlNode child = root.GetChild(attribute);
    if (root.HasAttribute(attribute)) root.GetAttribute(attribute);
    if (!child.IsNull()) child.GetName();
    CPosixAclValue acl;
    acl.FromXml(root);
  } catch (const std::exception&) {
  }
  xmlpp::CXmlNode root;
  try {
    root = document.GetRootNode();
  } catch (const std::exception&) {
    return 0;
  }
  CheckValuesWriteBack(root);
  ReadTyped(root, attribute);
  return 0;
}
