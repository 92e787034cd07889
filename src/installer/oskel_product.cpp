/*
 * Describes the one product this installer handles and provides helpers for checking its
 * environment: support checks based on the detected distribution, a lookup of whether a utility
 * can be found, and a /proc scan for processes by command-line word. The product methods wrap any
 * failure in a message prefixed with the class name. Product objects hold no state, and each query
 * detects the distribution again through the detector.
 */
#include "installer/oskel_product.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <exception>

#include "exc/not_impl_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "installer/installer_lib_section.h"
#include "posixsysteminfolib/distribution_detector.h"
#include "posixsysteminfolib/system_info.h"

namespace oskelinstaller {
namespace {

// Used as the %1 prefix in every rethrown product message.
const char kProductClass[] = "CTRXProduct";

// The kernel's own table of processes, never under the system root.
const char kProcFolder[] = "/proc/";

// Only non-empty, all-digit names are process entries; for example "self" and "" are both
// rejected.
bool is_process_id(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Matching uses whole words only: the name "ab" does not match the word "/usr/bin/ab". The first
// hit among any name and any word returns true.
bool matches_any(const posix::proc::SProcessInfo& process, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    for (const std::string& word : process.commandLine) {
      if (word == name) return true;
    }
  }
  return false;
}

}  // namespace

CTRXProduct::CTRXProduct() = default;

CTRXProduct::~CTRXProduct() = default;

std::string CTRXProduct::GetProductName() const { return "Oskel Agent for Oracle Solaris"; }

bool CTRXProduct::IsSystemSupported() const {
  try {
    using posixsysteminfolib::system::EOsType;
    const EOsType type = posixsysteminfolib::system::CDistributionDetector::GetDistributionInfo()->osType;
    // Any OS type other than these two reports the system as unsupported.
    return type == EOsType::Sun || type == EOsType::Aix;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to check if current system is supported.", kProductClass, e);
  }
}

bool CTRXProduct::IsInstallSupported() const {
  try {
    // The detected version is compared as an SVersion against 10.0.0.0.
    return posixsysteminfolib::system::CDistributionDetector::GetDistributionInfo()->version >=
           SVersion(10, 0, 0, 0);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to check if install is suported.", kProductClass, e);
  }
}

// The flag is ignored, and the CNotImplExc thrown inside the try is wrapped by its own catch with
// the prefix.
void CTRXProduct::Uninstall(bool) {
  try {
    // The signature as the target's compiler prints it; GCC on Linux would print another.
    throw exc::CNotImplExc("virtual void oskelinstaller::CTRXProduct::Uninstall(bool)");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to uninstall.", kProductClass, e);
  }
}

SLinuxQdPackageDeployingInfo CTRXProduct::GetPackagesForInstall() const {
  try {
    // Returns a default-constructed record.
    return SLinuxQdPackageDeployingInfo();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get packages for install.", kProductClass, e);
  }
}

boost::shared_ptr<IOskelProduct> CreateOskelProduct() {
  try {
    // Each call returns a distinct instance.
    return boost::make_shared<CTRXProduct>();
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to create oskel product", "CIOskelProduct", e);
  }
}

void EnsureSystemSupported(const IOskelProduct& product) {
  if (!product.IsSystemSupported()) throw exc::runtime_exc_t("This OS version is not supported.");
}

bool IsUtilityAvailable(const std::string& name) {
  try {
    // An empty path from the lookup counts as absent; a thrown lookup is logged at info level and
    // also reported as false.
    return !posixsysteminfolib::GetBinaryFullPath(name).empty();
  } catch (const std::exception&) {
    installer_lib_section().info_fmt1("Utility [%1] is not found.", name);
    return false;
  }
}

std::vector<posix::proc::process_info_ptr_t> FindProcessesByName(const std::vector<std::string>& names) {
  std::vector<posix::proc::process_info_ptr_t> found;
  try {
    const boost::filesystem::directory_iterator end;
    // A failure to open /proc escapes this loop and goes to the outer catch.
    for (boost::filesystem::directory_iterator entry(kProcFolder); entry != end; ++entry) {
      // The entry's status follows links; a process that ended meanwhile is simply no directory.
      boost::system::error_code ignored;
      // The error_code overload makes a vanished or unreadable entry come back as "not a
      // directory" instead of throwing.
      if (!boost::filesystem::is_directory(entry->path(), ignored)) continue;
      const std::string pid = entry->path().filename().string();
      if (!is_process_id(pid)) continue;
      try {
        // The name has already passed the digits-only check before stoi sees it; a null result or
        // a failure skips only this process.
        const posix::proc::process_info_ptr_t process = posix::proc::GetProcessInfo(std::stoi(pid));
        if (process && matches_any(*process, names)) found.push_back(process);
      } catch (const std::exception& e) {
        installer_lib_section().error_with_exception_fmt2(
            "Failed to get information of process with pid [%1], path [%2]", pid, entry->path().string(), e);
      }
    }
  } catch (const std::exception& e) {
    // Rethrowing here discards the processes collected so far, so the caller gets either the full
    // list or an exception.
    exc::rethrow_with_trace_fmt1("Failed to iterate /proc. File system error: %1", e.what(), e);
  }
  return found;
}

}  // namespace oskelinstaller
