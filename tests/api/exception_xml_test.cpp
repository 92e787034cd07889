/*
 * Tests the conversion between exceptions and a one-element XML document. ExceptionToXmlData
 * builds a data object whose attributes name the exception's kind and message.
 * TryDeserializeXmlException parses printed text back into an exc_base_t. CPackageManagerLockExc
 * and COskelnosnapInstalledExc, and classes derived from them, keep their kind name, and every
 * other exception is written as GenericExc. On reading, GenericExc and unknown kind names become a
 * plain exc_base_t. A failed read returns null and logs exactly one error line.
 */
#include "api/exception_xml.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "api/installer_exceptions.h"
#include "exc/runtime_exc.h"
#include "support/log_lines.h"
#include "support/strict_xml.h"

namespace {

using oskelinstaller::COskelnosnapInstalledExc;
using oskelinstaller::CPackageManagerLockExc;
using oskelinstaller::api::ExceptionToXmlData;
using oskelinstaller::api::TryDeserializeXmlException;

// A subclass with no kind name of its own. The table expects it to be written as
// CPackageManagerLockExc, so the kind follows the class hierarchy rather than the exact dynamic
// type.
class CDerivedLockExc : public CPackageManagerLockExc {
 public:
  using CPackageManagerLockExc::CPackageManagerLockExc;
};

// The document as main prints it: the data object's text and one more line feed.
std::string Printed(const std::exception& e) {
  return apigen::CXmlData::ToString(*ExceptionToXmlData(e)) + "\n";
}

// The message attribute holds only message entries. Entries added with add_trace never appear, and
// XML special characters are written as entities.
TEST(ExceptionXml, DocumentNamesTheKindAndTheMessageWithoutTraceLines) {
  // The trace entry "Y" must be absent from the output; only "X" is expected.
  const auto traced = std::make_shared<exc::runtime_exc_t>("X");
  traced->add_trace("Y");
  // Two message entries are joined by a line feed, which is written as the reference &#xA; so it
  // survives attribute-value normalisation.
  const auto twoEntries = std::make_shared<exc::exc_base_t>("A");
  twoEntries->add_message("B");

  struct Case {
    std::shared_ptr<const std::exception> e;
    std::string expected;
  };
  // ToString already ends the element with a line feed, so each expected string ends in one. The
  // last row shows that all five predefined entities are escaped, the apostrophe included.
  const std::vector<Case> cases = {
      {traced, "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"X\"/>\n"},
      {twoEntries, "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"A&#xA;B\"/>\n"},
      {std::make_shared<std::runtime_error>("plain"),
       "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" message=\"plain\"/>\n"},
      {std::make_shared<CDerivedLockExc>("locked"),
       "<XmlData type=\"Exception\" exceptionType=\"CPackageManagerLockExc\" message=\"locked\"/>\n"},
      {std::make_shared<COskelnosnapInstalledExc>("conflict"),
       "<XmlData type=\"Exception\" exceptionType=\"COskelnosnapInstalledExc\" message=\"conflict\"/>\n"},
      {std::make_shared<std::runtime_error>("a<b>&'\""),
       "<XmlData type=\"Exception\" exceptionType=\"GenericExc\" "
       "message=\"a&lt;b&gt;&amp;&apos;&quot;\"/>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apigen::CXmlData::ToString(*ExceptionToXmlData(*c.e)), c.expected);
  }
}

// Checks that the reader restores each installer class, not just the message text.
TEST(ExceptionXml, ReaderRebuildsTheInstallerClassesWithTheirMessage) {
  // The escape character is none XML can hold: it comes back as U+FFFD.
  const std::string message = "first line\nsecond\twith a tab and \x1b escape <&>";
  const boost::shared_ptr<exc::exc_base_t> lock =
      TryDeserializeXmlException(Printed(CPackageManagerLockExc(message)));
  ASSERT_TRUE(lock);
  try {
    // throw_copy throws a copy of the rebuilt dynamic class, so the catch clause only runs if the
    // reader produced a CPackageManagerLockExc.
    lock->throw_copy();
  } catch (const CPackageManagerLockExc& e) {
    // The line feed, the tab and the "<&>" characters come back unescaped; only the escape byte
    // changes.
    EXPECT_EQ(std::string(e.what()), "first line\nsecond\twith a tab and \xEF\xBF\xBD escape <&>");
  }

  const boost::shared_ptr<exc::exc_base_t> conflict =
      TryDeserializeXmlException(Printed(COskelnosnapInstalledExc("c")));
  ASSERT_TRUE(conflict);
  EXPECT_THROW(conflict->throw_copy(), COskelnosnapInstalledExc);

  // A trace entry is dropped on writing. The GenericExc document then reads back as exactly
  // exc_base_t (typeid compares the dynamic type) with only the message as what().
  exc::runtime_exc_t runtime("generic");
  runtime.add_trace("hidden");
  const boost::shared_ptr<exc::exc_base_t> generic = TryDeserializeXmlException(Printed(runtime));
  ASSERT_TRUE(generic);
  EXPECT_EQ(typeid(*generic), typeid(exc::exc_base_t));
  EXPECT_STREQ(generic->what(), "generic");

  // An exceptionType the reader does not know still yields an exception rather than a failure,
  // keeping the message.
  const boost::shared_ptr<exc::exc_base_t> unknown =
      TryDeserializeXmlException("<XmlData type=\"Exception\" exceptionType=\"Foo\" message=\"m\"/>");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(typeid(*unknown), typeid(exc::exc_base_t));
  EXPECT_STREQ(unknown->what(), "m");
}

// Each carriage return, CRLF pair and tab must round-trip exactly, both through the installer
// reader and through an independent strict parser. A conforming parser turns raw line-end and tab
// characters in attribute values into spaces, so the strict reader returning the same string shows
// they were written as character references.
TEST(ExceptionXml, LineEndsAndTabsOfAMessageReadBackAsTheyWereWritten) {
  for (const std::string message :
       {"one\ntwo", "one\r\ntwo\r\n", "one\rtwo", "\tone\ttwo", "\n\r\ta\r\n\tb\r\r\n\n"}) {
    const std::string printed = Printed(std::runtime_error(message));
    const boost::shared_ptr<exc::exc_base_t> read = TryDeserializeXmlException(printed);
    ASSERT_TRUE(read) << printed;
    EXPECT_EQ(std::string(read->what()), message) << printed;
    const strict_xml::document_t strict = strict_xml::Read(printed);
    EXPECT_EQ(strict.error, "") << printed;
    EXPECT_EQ(strict.root.Attribute("message"), message) << printed;
  }
}

// Each row builds a fresh log_lines_t so only the lines from that one call are seen. With picks
// the lines containing the expected text, and exactly one must match, carrying the "installer| ERR
// |" prefix. The empty string has its own message, the "type is not Exception" message quotes the
// whole input, and the missing-attribute messages quote it as well.
TEST(ExceptionXml, ReaderLogsWhatItCannotReadAndReturnsNothing) {
  struct Case {
    std::string text;
    std::string logged;
  };
  const std::string error = "<XmlData type=\"Error\" exceptionType=\"GenericExc\" message=\"m\"/>";
  const std::vector<Case> cases = {
      {"", "Cannot get deserialize XML document from empty string."},
      {"not xml", "Invalid XML document"},
      {"<XmlData/>", "Unable to parse exception XML. Attribute 'type' not found in string: <XmlData/>"},
      {"<XmlData type=\"Exception\" message=\"m\"/>",
       "Unable to parse exception XML. Attribute 'exceptionType' not found in string: "
       "<XmlData type=\"Exception\" message=\"m\"/>"},
      {error, "Unable to parse exception XML. Field 'type' is not 'Exception'. Original error: " + error},
  };
  for (const Case& c : cases) {
    log_lines_t log;
    EXPECT_FALSE(TryDeserializeXmlException(c.text)) << c.text;
    const std::vector<std::string> lines = log.With(c.logged);
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_EQ(lines[0], "installer| ERR |" + c.logged);
  }
}

}  // namespace
