#include "xmlpp/xml_printer.h"

#include "xmlpp/tinyxml_include.h"

namespace xmlpp {

namespace {

// TinyXML hands out the declaration's values only as C strings: a NUL (read from "&#0;") ends one here.
std::string Escaped(const char* value) {
  std::string escaped;
  TiXmlBase::EncodeString(value, &escaped);
  return escaped;
}

// A CDATA section ends at the first "]]>": a text holding one is written as adjacent sections, each
// "]]>" split between its "]]" and its ">", which every XML reader reads as the one text.
const char kSectionEnd[] = "]]>";
const char kSplitSectionEnd[] = "]]]]><![CDATA[>";

class CPrinter : public TiXmlPrinter {
 public:
  using TiXmlPrinter::Visit;

  bool Visit(const TiXmlDeclaration& declaration) override {
    const TiXmlDeclaration escaped(Escaped(declaration.Version()), Escaped(declaration.Encoding()),
                                   Escaped(declaration.Standalone()));
    return TiXmlPrinter::Visit(escaped);
  }

  bool Visit(const TiXmlText& text) override {
    const std::string& value = text.ValueStr();
    if (!text.CDATA() || value.find(kSectionEnd) == std::string::npos) return TiXmlPrinter::Visit(text);
    std::string sections;
    std::string::size_type start = 0;
    for (std::string::size_type end = value.find(kSectionEnd); end != std::string::npos;
         end = value.find(kSectionEnd, start)) {
      sections.append(value, start, end - start).append(kSplitSectionEnd);
      start = end + sizeof(kSectionEnd) - 1;
    }
    sections.append(value, start, std::string::npos);
    TiXmlText split(sections);
    split.SetCDATA(true);
    return TiXmlPrinter::Visit(split);
  }
};

}  // namespace

std::string PrintXml(const TiXmlNode& node, bool friendly) {
  CPrinter printer;
  if (friendly) {
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
  } else {
    printer.SetStreamPrinting();
  }
  node.Accept(&printer);
  return printer.Str();
}

}  // namespace xmlpp
