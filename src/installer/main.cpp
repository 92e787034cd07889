// The program entry of oskelinstaller: refuses anyone but root, starts the log where the
// configuration and the raw --log-path/--log-name words say, runs the one command of the command line
// and turns every failure into output and an exit status:
//   0    the command ran (help included);
//   1    not root, or the command line or the command failed (the exception document on stdout);
//   255  a failure before the command-line object was built, or while reporting a command failure
//        (the exception's text on stderr).

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "api/exception_xml.h"
#include "api/installer_section.h"
#include "apigen/xml_data.h"
#include "cliargslib/cli_args.h"
#include "conffile/conf_file.h"
#include "crypto/openssl_module.h"
#include "exc/runtime_exc.h"
#include "installer/installer_cli.h"
#include "installer/termination_cleanup.h"
#include "logfile/log_header.h"
#include "logfile/log_startup.h"
#include "posixsignalsafelib/crash_handler.h"
#include "text/value_conversions.h"

namespace {

const char kLogFileName[] = "oskelinstaller.log";
const char kLogPathOption[] = "--log-path";
const char kLogNameOption[] = "--log-name";
const char kBanner[] =
    "Oskel Installer\nInstalls, updates and removes the packages of the Oskel backup agent.";

// Opens /dev/null on each of the standard descriptors that the program was started without, before
// anything else is opened: the log file or a tool's pipe would otherwise become standard output, and
// the result document would be written into it. False when /dev/null cannot be opened.
bool FillClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: the lower ones are open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened == -1) return false;
    if (opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
  return true;
}

// Runs the command and reports its failure as the exception document; 0 or 1.
int RunCommand(const std::string& program, const std::vector<std::string>& args) {
  try {
    oskelinstaller::CInstallerCli cli(program, kBanner, kLogPathOption, kLogNameOption);
    cli.Run(args);
    return 0;
  } catch (const std::exception& e) {
    oskelinstaller::installer_section().error_with_exception("Failed processing args.", e);
    const std::shared_ptr<apigen::CXmlData> document = oskelinstaller::api::ExceptionToXmlData(e);
    std::cout << apigen::CXmlData::ToString(*document) << std::endl;
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!FillClosedStandardDescriptors()) {
    std::cerr << "Failed to open /dev/null in place of a closed standard descriptor." << std::endl;
    return 255;
  }
  if (geteuid() != 0) {
    std::cerr << "Unprivileged user detected, privileged user required." << std::endl;
    return 1;
  }

  // Set once the crash handlers are being installed: from then on a failure also stops the log.
  bool stopLog = false;
  try {
    // Linux starts a program given no words at all with one empty word; both mean there is no program
    // name for the command tree's root.
    if (argc < 1 || argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
      throw exc::runtime_exc_t("Empty argument vector.");
    }

    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    // A termination signal is passed on to the package tool that runs, so that it can undo its
    // package; an interrupted run removes the admin file it has made.
    oskelinstaller::InstallTerminationCleanup();
    // Not 0: root's files and those of its children (package scripts, svcadm, the configurator) would
    // be world-writable. Files that need another mode set it themselves.
    umask(022);

    const std::vector<std::string> args = cliargslib::ArgvToVector(argc, argv);
    // Kept by the process log until the file is attached below.
    oskelinstaller::installer_section().info_fmt1("Command line: [%1]", util::format_list(args, false));

    const std::string logsFolder = wdrcommonlib::conffile::GetConfFile(false)->GetCore().logsFolder.Get();
    const std::string logPath =
        cliargslib::GetLogFilePath(args, kLogPathOption, kLogNameOption, logsFolder, kLogFileName);
    // Masked and never through a link: the log folder is group-writable, and a link planted there
    // would make root write wherever it points.
    logging::init_log(logPath, false, true, true, true);

    const auto configuration = wdrcommonlib::conffile::GetConfFile(false);
    logging::set_log_limits(configuration->GetCore().logsMaxSize.Get(),
                            configuration->GetCore().logsMaxAgesNum.Get());
    logging::WriteLogHeader(argv[0], false);

    stopLog = true;
    posixsignalsafelib::InstallCrashHandlers();
    crypto::openssl::COpenSslModule::Instance();

    const int result = RunCommand(argv[0], args);

    stopLog = false;
    logging::shutdown_log();
    return result;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    if (stopLog) logging::shutdown_log();
    return 255;
  }
}
