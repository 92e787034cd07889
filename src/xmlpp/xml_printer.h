#pragma once

#include <string>

class TiXmlNode;

namespace xmlpp {

// A node and its subtree as TinyXML prints them, compact (no indentation, no line breaks: TinyXML's
// stream form) or friendly (four blanks per depth, a line feed after every line), except for two
// texts TinyXML writes as no reader reads them back. The declaration: TinyXML writes its values
// between double quotes as they are, yet decodes entities in them when it reads, so a value holding
// '"' or '&' read back as another value or not at all; here they are escaped as attribute values are.
// A CDATA text holding "]]>", which would end its section early: here it is written as adjacent
// sections split inside each "]]>".
std::string PrintXml(const TiXmlNode& node, bool friendly);

}  // namespace xmlpp
