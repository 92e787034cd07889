/*
 * Tests CToApiExceptionSerializer. It writes an exception into a CXmlData node as type and
 * exceptionType attributes plus an Exception child holding an ApiException element with exc_msg.
 * Installer classes get their own kind name, and other exceptions get GenericExc. The message
 * entries are made into one line and trace entries are dropped. TrySerialize writes only when the
 * exception is of its template type. The written node reads back through apigen::Deserialize into
 * an API exception class.
 */
#include "api/to_api_exception_serializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "api/installer_exceptions.h"
#include "apigen/serializers.h"
#include "apigen/xml_data.h"

namespace {

using apigen::CXmlData;

std::string Written(const std::exception& e) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  oskelinstaller::api::CToApiExceptionSerializer().Serialize(e, data);
  return CXmlData::ToString(*data);
}

// Builds the text ToString produces for one write: four spaces of indent per level and a line feed
// after each element.
std::string Expected(const std::string& kind, const std::string& message) {
  return "<XmlData type=\"Exception\" exceptionType=\"" + kind +
         "\">\n    <Exception>\n        <ApiException exc_msg=\"" + message +
         "\"/>\n    </Exception>\n</XmlData>\n";
}

TEST(ToApiExceptionSerializer, WritesTheKindAndTheOneLineMessage) {
  oskelinstaller::CPackageManagerLockExc lock("P");
  lock.add_trace("T");
  lock.add_message("Q.");
  // Each message entry gets a period if it lacks one, and entries are joined by two spaces, so "P"
  // and "Q." become "P.  Q.". The trace "T" is dropped.
  EXPECT_EQ(Written(lock), Expected("CPackageManagerLockExc", "P.  Q."));
  EXPECT_EQ(Written(oskelinstaller::COskelnosnapInstalledExc("conflict")),
            Expected("COskelnosnapInstalledExc", "conflict."));
  EXPECT_EQ(Written(std::runtime_error("plain")), Expected("GenericExc", "plain."));
  // An empty message stays empty, with no period added.
  EXPECT_EQ(Written(std::runtime_error("")), Expected("GenericExc", ""));
}

TEST(ToApiExceptionSerializer, TrySerializeWritesOnlyItsOwnKind) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  EXPECT_FALSE(oskelinstaller::api::TrySerialize<oskelinstaller::CPackageManagerLockExc>(
      oskelinstaller::COskelnosnapInstalledExc("c"), *data));
  // A false return leaves the data untouched, so it prints as the empty element.
  EXPECT_EQ(CXmlData::ToString(*data), "<XmlData/>\n");
  EXPECT_TRUE(oskelinstaller::api::TrySerialize<oskelinstaller::COskelnosnapInstalledExc>(
      oskelinstaller::COskelnosnapInstalledExc("c"), *data));
  EXPECT_EQ(CXmlData::ToString(*data), Expected("COskelnosnapInstalledExc", "c."));
}

TEST(ToApiExceptionSerializer, ASecondWriteAddsASecondChildAndReplacesTheAttributes) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  oskelinstaller::api::CToApiExceptionSerializer serializer;
  serializer.Serialize(oskelinstaller::CPackageManagerLockExc("one"), data);
  serializer.Serialize(std::runtime_error("two"), data);
  // Both Exception children remain, while type and exceptionType hold only the last write's
  // values.
  EXPECT_EQ(CXmlData::ToString(*data),
            "<XmlData type=\"Exception\" exceptionType=\"GenericExc\">\n"
            "    <Exception>\n        <ApiException exc_msg=\"one.\"/>\n    </Exception>\n"
            "    <Exception>\n        <ApiException exc_msg=\"two.\"/>\n    </Exception>\n"
            "</XmlData>\n");
  EXPECT_EQ(data->GetChildren("Exception").size(), 2u);
}

TEST(ToApiExceptionSerializer, TheWrittenNodeReadsBackAsTheApiException) {
  const std::shared_ptr<CXmlData> data = CXmlData::Create();
  oskelinstaller::CPackageManagerLockExc lock("locked");
  lock.add_trace("hidden");
  oskelinstaller::api::CToApiExceptionSerializer().Serialize(lock, data);
  // The read target starts with an empty message, so "locked." can only come from the written
  // node, period included.
  oskel_agent_api_lib::CPackageManagerIsLocked read("");
  apigen::Deserialize(*CXmlData::Parse(CXmlData::ToString(*data)), "Exception", read);
  EXPECT_STREQ(read.what(), "locked.");
}

}  // namespace
