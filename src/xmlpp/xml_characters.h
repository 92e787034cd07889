#pragma once

#include <string>

namespace xmlpp {

// The text as an XML 1.0 document can hold it, for an attribute value or an element's text. Every
// character of valid UTF-8 that XML allows is kept byte for byte; each byte of an invalid UTF-8
// sequence (a stray continuation byte, a cut or overlong sequence, an encoded surrogate, FE, FF), and
// each character XML does not allow (the C0 controls other than TAB, LF and CR, NUL included; U+FFFE
// and U+FFFF), becomes U+FFFD. Text that comes from outside (arguments, package details, a tool's
// output) is not bound to be UTF-8, and a document that holds such bytes is refused by every strict
// reader.
std::string ToXmlCharacters(const std::string& text);

}  // namespace xmlpp
