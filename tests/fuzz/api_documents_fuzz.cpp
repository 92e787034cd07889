// The installer's XML documents as the API client reads them from a command's output: the exception
// document, each record document, and the data-object form of the system information. The first byte
// picks the reader; the rest is the document.
//
// Reading condenses blanks in texts and the parser turns CR LF into LF, so a document need not come
// back byte for byte. What must hold: a record that was read, written and read again is a fixed
// point: writing and reading it once more gives the same record; and a strict XML reader accepts
// every document written.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "api/exception_xml.h"
#include "api/installer_replies.h"
#include "api/linux_package_name.h"
#include "api/linux_qd_driver_version.h"
#include "api/linux_qd_package_deploying_info.h"
#include "api/linux_qd_package_target_status.h"
#include "api/linux_qd_system_info.h"
#include "api/linux_system_support.h"
#include "api/oskel_product_name.h"
#include "api/version_serialization.h"
#include "apigen/serializers.h"
#include "apigen/xml_data.h"
#include "exc/exc_text.h"
#include "fuzz_support.h"
#include "support/strict_xml.h"
#include "xmlpp/xml_characters.h"

namespace {

using namespace oskel_agent_api_lib;

void CheckWellFormed(const std::string& written) {
  const std::string error = strict_xml::Read(written).error;
  fuzz::Check(error.empty(), "a written document is refused by the strict reader", error + "\n" + written);
}

// Reads the text with Record::Deserialize; a record that reads is written, read, written and read
// again, and the last two reads must agree.
template <class Record>
void RecordRoundTrip(const std::string& text, const char* what) {
  using Value = decltype(Record::Deserialize(text));
  Value first;
  try {
    first = Record::Deserialize(text);
  } catch (const std::exception&) {
    return;
  }
  std::string written;
  try {
    written = Record::Serialize(first);
    CheckWellFormed(written);
    const Value second = Record::Deserialize(written);
    written = Record::Serialize(second);
    CheckWellFormed(written);
    fuzz::Check(Record::Deserialize(written) == second, what, written);
  } catch (const std::exception& e) {
    fuzz::Fail(what, written + "\n" + e.what());
  }
}

void VersionRoundTrip(const std::string& text) {
  SVersion first;
  try {
    first = SVersionSerialization::Deserialize(text, "");
  } catch (const std::exception&) {
    return;
  }
  const std::string written = SVersionSerialization::Serialize(first, "LinuxInstallerVersion");
  CheckWellFormed(written);
  try {
    fuzz::Check(SVersionSerialization::Deserialize(written, "LinuxInstallerVersion") == first,
                "version document round trip", written);
  } catch (const std::exception& e) {
    fuzz::Fail("a written version document is refused", written + "\n" + e.what());
  }
}

// The exception document: what reads as an exception writes a document whose message the strict
// reader and the reader itself read back as it was written (as the characters XML can hold: bytes it
// cannot are U+FFFD, nothing else changes), and from there the documents stay the same.
void ExceptionRoundTrip(const std::string& text) {
  const auto first = oskelinstaller::api::TryDeserializeXmlException(text);
  if (!first) return;
  const std::string message = xmlpp::ToXmlCharacters(exc::get_message_without_trace(*first));
  const std::string written = apigen::CXmlData::ToString(*oskelinstaller::api::ExceptionToXmlData(*first));
  const strict_xml::document_t strict = strict_xml::Read(written);
  fuzz::Check(strict.error.empty(), "a written document is refused by the strict reader",
              strict.error + "\n" + written);
  fuzz::Check(strict.root.Attribute("message") == message,
              "the strict reader reads another message than was written", written);
  const auto second = oskelinstaller::api::TryDeserializeXmlException(written);
  fuzz::Check(second != nullptr, "a written exception document is refused", written);
  fuzz::Check(second->what() == message, "exception document round trip", written);
  const std::string rewritten = apigen::CXmlData::ToString(*oskelinstaller::api::ExceptionToXmlData(*second));
  const auto third = oskelinstaller::api::TryDeserializeXmlException(rewritten);
  fuzz::Check(third != nullptr && std::string(third->what()) == second->what(),
              "exception document round trip", written + "\n" + rewritten);
}

// The system information in the data-object form, under "OskelInstaller".
void SystemInfoRoundTrip(const std::string& text) {
  SSystemInfo first;
  try {
    first = replies::ReadSystemInfo(text);
  } catch (const std::exception&) {
    return;
  }
  const auto data = apigen::CXmlData::Create();
  apigen::Serialize(*data, "OskelInstaller", first);
  const std::string written = apigen::CXmlData::ToString(*data);
  CheckWellFormed(written);
  try {
    const SSystemInfo second = replies::ReadSystemInfo(written);
    const auto again = apigen::CXmlData::Create();
    apigen::Serialize(*again, "OskelInstaller", second);
    fuzz::Check(replies::ReadSystemInfo(apigen::CXmlData::ToString(*again)) == second,
                "system information round trip", written);
  } catch (const std::exception& e) {
    fuzz::Fail("a written system information is refused", written + "\n" + e.what());
  }
}

// The remaining reply readers, for their own refusals.
void Replies(const std::string& text) {
  try {
    replies::ReadSystemSupport(text);
  } catch (const std::exception&) {
  }
  try {
    std::vector<SPackageInfo> infos;
    replies::ReadPackageInfos("CSWoskel", text, infos);
  } catch (const std::exception&) {
  }
  try {
    replies::ReadInstallInfo(text);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const uint8_t pick = input.TakeByte();
  const std::string text = input.TakeRest();
  switch (pick % 11) {
    case 0:
      ExceptionRoundTrip(text);
      break;
    case 1:
      RecordRoundTrip<SLinuxPackageName>(text, "package name document round trip");
      break;
    case 2:
      RecordRoundTrip<SLinuxQdDriverVersion>(text, "driver version document round trip");
      break;
    case 3:
      RecordRoundTrip<SLinuxQdPackageDeployingInfo>(text, "deploying information document round trip");
      break;
    case 4:
      RecordRoundTrip<SLinuxQdPackageTargetStatus>(text, "package status document round trip");
      break;
    case 5:
      RecordRoundTrip<SLinuxQdPackageTargetStatusVec>(text, "package status list document round trip");
      break;
    case 6:
      RecordRoundTrip<SLinuxQdSystemInfo>(text, "system information document round trip");
      break;
    case 7:
      RecordRoundTrip<SLinuxSystemSupport>(text, "system support document round trip");
      break;
    case 8:
      RecordRoundTrip<SOskelProductName>(text, "product name document round trip");
      break;
    case 9:
      VersionRoundTrip(text);
      break;
    default:
      SystemInfoRoundTrip(text);
      Replies(text);
      break;
  }
  return 0;
}
