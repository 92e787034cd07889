/*
 * Drives the Solaris SVR4 package tools to install, remove and inspect packages. Queries go
 * through RunTool, which captures bounded output. Installs and removals go through
 * RunToolForStatus, whose results are gathered into an SDeployerOperationStatus; the throwing
 * public methods rethrow what the Ex methods hold. The constructor must write the admin file
 * before any install or removal, since pkgadd and pkgrm get its path with -a. The destructor and a
 * termination-cleanup cover share the duty of deleting that file. Static parsers turn `pkginfo -l`
 * listings into statuses: they split a listing into per-package parts and read its `key:` lines.
 */
#include "installer/sun_svr4_package_deployer.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "exc/errno_exc.h"
#include "exc/not_impl_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "installer/async_proc_runner.h"
#include "installer/deployment_utils.h"
#include "installer/installer_lib_section.h"
#include "installer/tool_output_tail.h"
#include "logging/trace.h"
#include "posixsysteminfolib/system_info.h"
#include "text/format_text.h"
#include "text/split_join.h"
#include "text/string_helpers.h"
#include "text/system_root.h"
#include "text/value_conversions.h"

namespace oskelinstaller {

namespace {

const char kClassName[] = "CSunSvr4PackageDeployer";
const char kLauncher[] = "/usr/bin/env";
// The admin file's name in its folder; the X's are replaced by random letters and digits.
const char kAdminFileTemplate[] = ".oskel-installation-settings-XXXXXX.cfg";
// The template ends in ".cfg" and six X's, so AdminFileName counts back 10 characters from the end
// of the full pattern to find the first X.
const int kAdminFileSuffixLength = 4;
const int kAdminFileRandomLength = 6;
// Names already taken are drawn again, as mkstemp does, a bounded number of times.
const int kAdminFileAttempts = 100;
// Everything pkgadd and pkgrm would ask about is answered in advance: nothing may wait for input.
const char kAdminFileContent[] =
    "mail=\n"
    "instance=overwrite\n"
    "partial=quit\n"
    "runlevel=quit\n"
    "idepend=quit\n"
    "rdepend=quit\n"
    "space=quit\n"
    "setuid=nocheck\n"
    "conflict=quit\n"
    "action=nocheck\n"
    "basedir=default\n";

// The position of the ':' of the first entry line of `key`, npos for none.
struct SEntryLine {
  // The whole line is kept so GetPkgInfoEntry can take the value after `colon`. Both fields keep
  // their defaults (empty, npos) when no line matches.
  std::string line;
  size_t colon = std::string::npos;
};

// The position of the ':' when the line is an entry of `key`, npos otherwise.
size_t EntryColon(const std::string& key, const std::string& line) {
  // Leading blanks and tabs are skipped. The key must follow at once, and ':' directly after it,
  // so "PKGINSTX:" or "PKGINST :" is no entry of PKGINST. Example: key "PKGINST" and line "
  // PKGINST: FOO" give start 2 and colon 9.
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return std::string::npos;
  const size_t colon = start + key.size();
  // The size test covers a line that ends with the key itself, such as "PKGINST".
  return colon < line.size() && line[colon] == ':' ? colon : std::string::npos;
}

// The listing of one package each: a part runs from one PKGINST entry to the next, and text before
// the first joins the first part.
std::vector<std::string> SplitListing(const std::string& listing) {
  std::vector<std::string> lines;
  util::split(listing, '\n', lines, true);
  // Starts with one empty part, so the result is never empty. A listing with no PKGINST line
  // yields a single part holding all its text, and parsing that part then fails for the missing
  // entry.
  std::vector<std::string> parts(1);
  bool partHasName = false;
  for (const std::string& line : lines) {
    if (EntryColon("PKGINST", line) != std::string::npos) {
      // The first PKGINST line only marks the current part as named, so text before it stays with
      // the first package. Each later PKGINST line opens a new part.
      if (partHasName) parts.emplace_back();
      partHasName = true;
    }
    // Lines are rejoined with '\n', so each part is again a listing that the single-package
    // parsers can read.
    parts.back() += line;
    parts.back() += '\n';
  }
  return parts;
}

// The instance names pkgadd gives a package: its PKG, then PKG.2, PKG.3 and on.
bool IsInstanceOf(const std::string& inst, const std::string& package) {
  // Example with package "FOO": "FOO" and "FOO.2" match. "FOO." fails the size test, "FOO.2a" the
  // digit test, and "FOOBAR" the '.' test.
  if (inst == package) return true;
  if (inst.size() <= package.size() + 1 || inst.compare(0, package.size(), package) != 0 ||
      inst[package.size()] != '.')
    return false;
  return inst.find_first_not_of("0123456789", package.size() + 1) == std::string::npos;
}

SEntryLine FindEntryLine(const std::string& key, const std::string& listing) {
  std::vector<std::string> lines;
  util::split(listing, '\n', lines, true);
  for (const std::string& line : lines) {
    const size_t colon = EntryColon(key, line);
    // The first matching line wins; later lines with the same key are not read.
    if (colon != std::string::npos) return SEntryLine{line, colon};
  }
  return SEntryLine();
}

// `front` is taken by value, so the launcher flags and tool can be given as a braced list and
// extended in place.
std::vector<std::string> WithArguments(std::vector<std::string> front, const std::vector<std::string>& args) {
  front.insert(front.end(), args.begin(), args.end());
  return front;
}

void RethrowHeldException(const SDeployerOperationStatus& status) {
  // Lets the throwing interface methods report exactly the exception the Ex methods captured,
  // keeping its original type.
  if (status.exception) std::rethrow_exception(status.exception);
}

// `pattern` with its X's (before the suffix) replaced by letters and digits drawn from the kernel's
// random source.
std::string AdminFileName(const std::string& pattern) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kAdminFileRandomLength];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted. The loop keeps drawing until
  // all six bytes are filled, retries on EINTR and throws on any other failure.
  while (got < sizeof random) {
    const ssize_t count = getrandom(random + got, sizeof random - got, 0);
    if (count == -1 && errno == EINTR) continue;
    if (count <= 0) throw posix::errno_exc_t("Failed to draw random bytes.", errno);
    got += static_cast<size_t>(count);
  }
  std::string name = pattern;
  const size_t start = name.size() - kAdminFileSuffixLength - kAdminFileRandomLength;
  for (size_t index = 0; index < sizeof random; ++index) {
    // Each byte picks one of the 62 alphabet characters by remainder: a byte of 200 gives 200 % 62
    // = 14, the letter 'O'. Only the six X positions change; the folder, prefix and ".cfg" stay as
    // they are.
    name[start + index] = kAlphabet[random[index] % (sizeof kAlphabet - 1)];
  }
  return name;
}

}  // namespace

// The tool paths are looked up once here and reused by every call. The admin file then goes under
// the folder that util::system_path gives for /tmp.
CSunSvr4PackageDeployer::CSunSvr4PackageDeployer() : m_launcher(kLauncher) {
  m_pkgrm = posixsysteminfolib::GetBinaryFullPath("pkgrm");
  m_pkginfo = posixsysteminfolib::GetBinaryFullPath("pkginfo");
  m_pkgadd = posixsysteminfolib::GetBinaryFullPath("pkgadd");
  m_pkgparam = posixsysteminfolib::GetBinaryFullPath("pkgparam");
  EnableNonInteractiveMode(util::system_path("/tmp"));
}

// The tool paths are taken as given, without lookup. adminFolder must exist and accept a new file,
// or construction throws from EnableNonInteractiveMode.
CSunSvr4PackageDeployer::CSunSvr4PackageDeployer(const std::string& pkgrmPath, const std::string& pkginfoPath,
                                                 const std::string& pkgaddPath,
                                                 const std::string& pkgparamPath,
                                                 const std::string& adminFolder)
    : m_launcher(kLauncher),
      m_pkgrm(pkgrmPath),
      m_pkginfo(pkginfoPath),
      m_pkgadd(pkgaddPath),
      m_pkgparam(pkgparamPath) {
  EnableNonInteractiveMode(adminFolder);
}

// A failure to remove the file is logged, never thrown out of the destructor. In that case the
// cover is left in place.
CSunSvr4PackageDeployer::~CSunSvr4PackageDeployer() {
  try {
    // The file goes before its cover.
    if (std::filesystem::exists(m_adminFile)) std::filesystem::remove(m_adminFile);
    // Forget comes only after removal, so a signal that arrives between the two still finds the
    // file covered.
    m_adminFileCleanup.Forget();
  } catch (const std::exception& e) {
    installer_lib_section().warning_with_exception(
        util::format_text("%1: Failed to remove temporary file [%2].", kClassName, m_adminFile), e);
  }
}

void CSunSvr4PackageDeployer::EnableNonInteractiveMode(const std::string& adminFolder) {
  try {
    // The folder and template form the full pattern; only the six X's vary between attempts.
    const std::string pattern = adminFolder + "/" + kAdminFileTemplate;
    std::string path;
    int fd = -1;
    int error = 0;
    // Loops while no file is open. A name already taken (EEXIST) draws a new one, any other open
    // error ends the search at once, and the search gives up after 100 taken names.
    for (int attempt = 0; attempt < kAdminFileAttempts && fd == -1; ++attempt) {
      path = AdminFileName(pattern);
      // Covered before the file exists, so that a termination signal handled on any thread from here
      // on removes it. A name taken by a file of someone else is covered only until the open below
      // refuses it; that file would have to bear the random part just drawn.
      m_adminFileCleanup.Cover(path);
      // A new file of our own: never one that someone placed there, nor a link to elsewhere.
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd == -1) {
        error = errno;
        // A failed open leaves nothing to remove, so the cover is dropped before the next name is
        // drawn.
        m_adminFileCleanup.Forget();
        if (error != EEXIST) break;
      }
    }
    // The last path tried, with why it failed.
    if (fd == -1) {
      // If every attempt met a taken name, `error` is EEXIST; otherwise it is the errno of the
      // open that failed.
      throw posix::errno_exc_t("%1: Failed to open file [%2] for writing.", kClassName, path, error);
    }
    const size_t size = sizeof(kAdminFileContent) - 1;
    size_t written = 0;
    // write may store fewer bytes than asked or be interrupted. The loop resumes after the stored
    // bytes, retries on EINTR, and stops at any other error or a zero write.
    while (written < size) {
      const ssize_t count = write(fd, kAdminFileContent + written, size - written);
      if (count == -1 && errno == EINTR) continue;
      if (count <= 0) break;
      written += static_cast<size_t>(count);
    }
    // The descriptor is closed on both paths, before the length check.
    close(fd);
    if (written != size) {
      // A partly written file would give pkgadd incomplete answers, so it is unlinked and its
      // cover dropped before throwing.
      unlink(path.c_str());
      m_adminFileCleanup.Forget();
      throw exc::runtime_exc_t(util::format_text("%1: Failed to save file [%2].", kClassName, path));
    }
    // The path is recorded only once the whole content is on disk. Every later pkgadd and pkgrm
    // call passes it with -a.
    m_adminFile = path;
  } catch (const std::exception& e) {
    // Every failure above, including a failed random draw, leaves the constructor with this one
    // wrapped message.
    exc::rethrow_with_trace_fmt1("%1: Failed to enable non-interactive installation mode.", kClassName, e);
  }
}

void CSunSvr4PackageDeployer::RunTool(const std::string& tool, const std::vector<std::string>& args,
                                      std::string* stdoutText, std::string* stderrText) {
  // Every tool run here answers a query, and a package file's contents reach its answer.
  async_proc_runner::RunQueryAndWait(m_launcher, WithArguments({"-i", tool}, args), kToolOutputTailBytes,
                                     stdoutText, stderrText, true);
}

SDeployerOperationStatus CSunSvr4PackageDeployer::RunToolForStatus(const std::string& tool,
                                                                   const std::vector<std::string>& args) {
  // Uses the same launcher and empty environment as RunTool, but a failure is returned in the
  // status instead of thrown, so the install and remove loops can gather it.
  return CDeploymentUtils::ExecuteForStatus(m_launcher, WithArguments({"-i", tool}, args));
}

void CSunSvr4PackageDeployer::InstallPackages(const std::vector<std::string>& paths,
                                              const SInstallOptions& options) {
  // Install and update take the same path: with instance=overwrite in the admin file, pkgadd
  // replaces an installed instance instead of adding another.
  RethrowHeldException(InstallOrUpdatePackagesEx(paths, options));
}

void CSunSvr4PackageDeployer::UpdatePackages(const std::vector<std::string>& paths,
                                             const SInstallOptions& options) {
  RethrowHeldException(InstallOrUpdatePackagesEx(paths, options));
}

void CSunSvr4PackageDeployer::RemovePackages(const std::vector<std::string>& names, bool first, bool second) {
  RethrowHeldException(RemovePackagesEx(names, first, second));
}

void CSunSvr4PackageDeployer::InstallOrUpdatePackagesByName(const std::vector<std::string>& names,
                                                            const SInstallOptions& options) {
  RethrowHeldException(InstallOrUpdatePackagesByNameEx(names, options));
}

SDeployerOperationStatus CSunSvr4PackageDeployer::InstallOrUpdatePackagesEx(
    const std::vector<std::string>& paths, const SInstallOptions&) {
  SDeployerOperationStatus status;
  InstallOrUpdateBody(paths, status);
  // The status is logged here once, whether or not it holds a failure, before the caller gets it.
  status.Log();
  return status;
}

SDeployerOperationStatus CSunSvr4PackageDeployer::RemovePackagesEx(const std::vector<std::string>& names,
                                                                   bool, bool) {
  SDeployerOperationStatus status;
  RemoveBody(names, status);
  status.Log();
  return status;
}

void CSunSvr4PackageDeployer::InstallOrUpdateBody(const std::vector<std::string>& paths,
                                                  SDeployerOperationStatus& status) {
  logging::log_section_t& section = installer_lib_section();
  try {
    logging::trace_t trace(
        section, util::format_text("Installing or updating packages [%1].", util::format_list(paths, false)));
    // An empty list runs no tool and counts as success.
    if (!paths.empty()) {
      // Every file is examined before any is installed.
      CDeploymentUtils::EnsureNotDowngrade(paths, *this);
      // Files go to pkgadd one by one, in the given order. -G keeps each install in the current
      // zone, -d names the file, and `all` installs every package the file holds.
      for (const std::string& path : paths) {
        status.Append(RunToolForStatus(m_pkgadd, {"-G", "-a", m_adminFile, "-d", path, "all"}), true);
        // The first failure stops the loop: later files are not tried, and earlier ones stay
        // installed.
        if (status.exception) {
          section.error(util::format_text("%1: Failed to install or update package [%2]\n%3", kClassName,
                                          path, status.GetExceptionText()));
          return;
        }
      }
    }
    trace.succeeded();
  } catch (const std::exception& e) {
    // An exception thrown in the body is logged and stored rather than thrown, so the Ex method
    // still returns a status carrying it.
    status.LogOverlappingException(e);
    status.exception = std::current_exception();
  }
}

void CSunSvr4PackageDeployer::RemoveBody(const std::vector<std::string>& names,
                                         SDeployerOperationStatus& status) {
  logging::log_section_t& section = installer_lib_section();
  try {
    logging::trace_t trace(section,
                           util::format_text("Removing packages [%1].", util::format_list(names, false)));
    // Refuses the whole list when a name is not one exact package name.
    for (const std::string& name : CDeploymentUtils::FilterPackagesToRemove(names, *this)) {
      // -n keeps pkgrm from prompting, and the admin file answers everything else. Each name is
      // passed as a single exact instance.
      status.Append(RunToolForStatus(m_pkgrm, {"-n", "-a", m_adminFile, name}), true);
      // As with installs, the first failure stops the loop, and earlier removals stand.
      if (status.exception) {
        section.error(util::format_text("%1: Failed to remove package [%2]\n%3", kClassName, name,
                                        status.GetExceptionText()));
        return;
      }
    }
    trace.succeeded();
  } catch (const std::exception& e) {
    status.LogOverlappingException(e);
    status.exception = std::current_exception();
  }
}

SDeployerOperationStatus CSunSvr4PackageDeployer::InstallOrUpdatePackagesByNameEx(
    const std::vector<std::string>&, const SInstallOptions&) {
  // Always throws, so the throwing wrapper InstallOrUpdatePackagesByName fails as well.
  throw exc::CNotImplExc(
      "virtual oskelinstaller::SDeployerOperationStatus "
      "oskelinstaller::CSunSvr4PackageDeployer::InstallOrUpdatePackagesByNameEx(const "
      "std::vector<std::__cxx11::basic_string<char> >&, const oskelinstaller::SInstallOptions&)");
}

bool CSunSvr4PackageDeployer::CanRemovePackageWithoutDeps(const std::string&) {
  throw exc::CNotImplExc(
      "virtual bool oskelinstaller::CSunSvr4PackageDeployer::CanRemovePackageWithoutDeps(const string&)");
}

std::string CSunSvr4PackageDeployer::GetPackageNamePatternForFilename() {
  throw exc::CNotImplExc(
      "virtual astr oskelinstaller::CSunSvr4PackageDeployer::GetPackageNamePatternForFilename()");
}

void CSunSvr4PackageDeployer::ImportPublicKey(bool, const std::string&) {
  throw exc::CNotImplExc(
      "virtual void oskelinstaller::CSunSvr4PackageDeployer::ImportPublicKey(bool, const string&)");
}

std::vector<SRepositoryInfo> CSunSvr4PackageDeployer::GetRepositories() {
  try {
    // The not-implemented exception is caught at once, so it leaves with this class's trace
    // message, unlike the other unimplemented methods.
    throw exc::CNotImplExc(
        "virtual std::vector<oskelinstaller::SRepositoryInfo> "
        "oskelinstaller::CSunSvr4PackageDeployer::GetRepositories()");
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to get repositories", kClassName, e);
  }
}

std::string CSunSvr4PackageDeployer::ListPackageFile(const std::string& path) {
  // The file is checked first, so a missing path fails with its own message before pkginfo runs.
  // stderr is not captured here.
  CDeploymentUtils::EnsurePackageFileExists(path, false);
  std::string listing;
  RunTool(m_pkginfo, {"-l", "-d", path}, &listing, nullptr);
  return listing;
}

SLinuxQdPackageTargetStatus CSunSvr4PackageDeployer::GetPackageDetailsByFilename(const std::string& path) {
  logging::trace_t trace(installer_lib_section(),
                         util::format_text("Requesting details of package by filename [%1].", path));
  try {
    // The whole listing is read as one package, so for a file with several packages the first line
    // of each entry wins. Name stays the header's instance name.
    const SLinuxQdPackageTargetStatus details = ParsePackageStatus(ListPackageFile(path)).status;
    trace.succeeded();
    return details;
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace_fmt2("%1: Failed to get status of package [%2].", kClassName, path, e);
  }
}

std::string CSunSvr4PackageDeployer::GetPackageOfFileInstance(const std::string& path,
                                                              const std::string& inst) {
  try {
    // The header's name goes to the tool as one instance, never as a pattern or an option.
    CDeploymentUtils::EnsureValidPackageName(inst);
    std::string output;
    RunTool(m_pkgparam, {"-d", path, inst, "PKG"}, &output, nullptr);
    const std::string package = ParsePackageParameter("PKG", output);
    // The answer is checked like any other name, so it can later go to pkgrm or pkginfo as one
    // exact package.
    CDeploymentUtils::EnsureValidPackageName(package);
    return package;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt2("%1: Failed to get the package of instance [%2].", kClassName, inst, e);
  }
}

std::vector<SLinuxQdPackageTargetStatus> CSunSvr4PackageDeployer::GetAllPackageDetailsByFilename(
    const std::string& path) {
  logging::trace_t trace(installer_lib_section(),
                         util::format_text("Requesting details of packages by filename [%1].", path));
  try {
    std::vector<SLinuxQdPackageTargetStatus> details;
    for (const SPkgInfoListing& parsed : ParsePackageStatuses(ListPackageFile(path))) {
      details.push_back(parsed.status);
      // One pkgparam run per instance replaces the header's instance name with the package's PKG.
      // Any failure fails the whole list.
      details.back().Name = GetPackageOfFileInstance(path, parsed.status.Name);
    }
    trace.succeeded();
    return details;
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace_fmt2("%1: Failed to get status of package [%2].", kClassName, path, e);
  }
}

std::vector<SLinuxQdPackageTargetStatus> CSunSvr4PackageDeployer::GetInstalledPackageDetails(
    const std::string& name) {
  return QueryInstalled(name, name, util::format_text("Requesting details of package [%1].", name),
                        [](const std::string& listing) {
                          // A listing without an INSTDATE entry gives an empty result rather than
                          // a status.
                          const SPkgInfoListing parsed = ParsePackageStatus(listing);
                          std::vector<SLinuxQdPackageTargetStatus> result;
                          if (parsed.installed) result.push_back(parsed.status);
                          return result;
                        });
}

std::vector<SLinuxQdPackageTargetStatus> CSunSvr4PackageDeployer::GetInstalledInstancesDetails(
    const std::string& name) {
  return QueryInstalled(
      name, name + ".*", util::format_text("Requesting details of the instances of package [%1].", name),
      [&name](const std::string& listing) { return ParseInstalledInstances(name, listing); });
}

std::vector<SLinuxQdPackageTargetStatus> CSunSvr4PackageDeployer::QueryInstalled(
    const std::string& name, const std::string& argument, const std::string& traceText,
    const std::function<std::vector<SLinuxQdPackageTargetStatus>(const std::string&)>& parse) {
  // The name check runs before the trace and outside the try, so an invalid name throws as it is,
  // without the not-found fallback.
  CDeploymentUtils::EnsureValidPackageName(name);
  logging::trace_t trace(installer_lib_section(), traceText);
  std::string listing;
  // Declared outside the try, so the catch can read what the tool wrote to stderr before it
  // failed.
  std::string errors;
  try {
    RunTool(m_pkginfo, {"-l", argument}, &listing, &errors);
    std::vector<SLinuxQdPackageTargetStatus> result = parse(listing);
    trace.succeeded();
    return result;
  } catch (const std::exception& e) {
    trace.failed();
    // Example: stderr of "ERROR: information for "FOO" was not found" holds both phrases, so the
    // query answers with no packages. Any other failure is rethrown.
    if (IsPackageNotFoundOutput(errors)) return std::vector<SLinuxQdPackageTargetStatus>();
    exc::rethrow_with_trace_fmt2("%1: Failed to get status of package [%2].", kClassName, name, e);
  }
}

ELinuxQdPackageDeployerType CSunSvr4PackageDeployer::GetDeployerType() {
  // Matches the type that the factory maps to this class.
  return ELinuxQdPackageDeployerType::Impersonal;
}

SLinuxPackageName CSunSvr4PackageDeployer::GetPackageNameFromFile(const std::string& path) {
  logging::trace_t trace(installer_lib_section(),
                         util::format_text("Requesting name of package from file [%1].", path));
  try {
    const SLinuxPackageName name = ParsePackageName(ListPackageFile(path));
    trace.succeeded();
    return name;
  } catch (const std::exception& e) {
    trace.failed();
    exc::rethrow_with_trace_fmt2("%1: Failed to get package name from file [%2]", kClassName, path, e);
  }
}

// Always reported as supported; the factory builds this deployer for every system.
SLinuxSystemSupport CSunSvr4PackageDeployer::IsSystemSupported() { return SLinuxSystemSupport(true); }

std::string CSunSvr4PackageDeployer::GetPkgInfoEntry(const std::string& key, const std::string& listing) {
  const SEntryLine entry = FindEntryLine(key, listing);
  if (entry.colon == std::string::npos) {
    throw exc::runtime_exc_t(util::format_text("Failed to find package metadata entry with name [%1].", key));
  }
  // A line ending right at ':' has nothing to trim. Example: "   DESC:  Agent tools\r" has its ':'
  // at 7 and yields "Agent tools".
  if (entry.colon + 1 == entry.line.size()) {
    throw exc::runtime_exc_t(util::format_text("Package metadata entry [%1] is empty.", key));
  }
  return util::trim(entry.line.substr(entry.colon + 1), " \t\r\n");
}

SLinuxPackageName CSunSvr4PackageDeployer::ParsePackageName(const std::string& listing) {
  try {
    // Only PKGINST is read here; other missing entries do not matter.
    return SLinuxPackageName(GetPkgInfoEntry("PKGINST", listing));
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to find package name in 'pkginfo' output.", kClassName, e);
  }
}

SPkgInfoListing CSunSvr4PackageDeployer::ParsePackageStatus(const std::string& listing) {
  try {
    SPkgInfoListing parsed;
    // INSTDATE is only tested for presence; its value is never read. Name, description and version
    // are all required, so a listing missing any of them fails as a whole.
    parsed.installed = FindEntryLine("INSTDATE", listing).colon != std::string::npos;
    parsed.status.Name = GetPkgInfoEntry("PKGINST", listing);
    parsed.status.Description = GetPkgInfoEntry("DESC", listing);
    parsed.status.VersionStr = GetPkgInfoEntry("VERSION", listing);
    return parsed;
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("%1: Failed to parse 'pkginfo' output.", kClassName, e);
  }
}

std::vector<SPkgInfoListing> CSunSvr4PackageDeployer::ParsePackageStatuses(const std::string& listing) {
  std::vector<SPkgInfoListing> parsed;
  // Any part that fails to parse fails the whole listing. The parts keep their listing order.
  for (const std::string& part : SplitListing(listing)) parsed.push_back(ParsePackageStatus(part));
  return parsed;
}

std::vector<SLinuxQdPackageTargetStatus> CSunSvr4PackageDeployer::ParseInstalledInstances(
    const std::string& name, const std::string& listing) {
  std::vector<SLinuxQdPackageTargetStatus> instances;
  for (const std::string& part : SplitListing(listing)) {
    // PKGINST is read before the full parse, so parts of other packages are skipped even when they
    // lack DESC or VERSION.
    if (!IsInstanceOf(GetPkgInfoEntry("PKGINST", part), name)) continue;
    const SPkgInfoListing parsed = ParsePackageStatus(part);
    // Instances that are listed but not installed (no INSTDATE) are left out.
    if (parsed.installed) instances.push_back(parsed.status);
  }
  return instances;
}

std::string CSunSvr4PackageDeployer::ParsePackageParameter(const std::string& param,
                                                           const std::string& output) {
  // Example: "SUNWfoo" passes, "" fails as empty, and "SUNWfoo\nSUNWbar" fails as more than one
  // line, as does any text holding a line feed.
  if (output.empty()) {
    throw exc::runtime_exc_t(util::format_text("Package parameter [%1] is empty.", param));
  }
  if (output.find('\n') != std::string::npos) {
    throw exc::runtime_exc_t(util::format_text("Package parameter [%1] has more than one line.", param));
  }
  return output;
}

bool CSunSvr4PackageDeployer::IsPackageNotFoundOutput(const std::string& text) {
  // Both phrases must appear; either one alone, or an empty text, does not count as not found.
  return util::contains(text, "ERROR: information for") && util::contains(text, "was not found");
}

}  // namespace oskelinstaller
