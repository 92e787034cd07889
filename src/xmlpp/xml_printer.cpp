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

class CPrinter : public TiXmlPrinter {
 public:
  using TiXmlPrinter::Visit;

  bool Visit(const TiXmlDeclaration& declaration) override {
    const TiXmlDeclaration escaped(Escaped(declaration.Version()), Escaped(declaration.Encoding()),
                                   Escaped(declaration.Standalone()));
    return TiXmlPrinter::Visit(escaped);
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
