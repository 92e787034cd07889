/*
 * Answers existence, type, device and flag questions about single paths and makes small changes:
 * links, empty files, renames, removals and inode flags. Flag changes read the flag word with
 * FS_IOC_GETFLAGS, combine it with the requested bits and write it back with FS_IOC_SETFLAGS. The
 * VMFS free-space check forks a child that points its standard descriptors at /dev/null and execs
 * perl with an inline script; the parent reads only the child's exit status. Some entry points
 * call fs_check_files_access first and some do not, leaving the check to their callers.
 */
#include "fs/fs_objects.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdlib>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/files_access_check.h"
#include "text/number_text.h"
#include "text/string_helpers.h"
#include "text/system_root.h"
#include "text/unicode_to_utf8.h"
#include "text/utf8_decoding.h"

namespace util {

namespace {

const char kVmfsVolumesPrefix[] = "/vmfs/volumes/";
// sizeof counts the terminating zero, so the length is 14, the characters of the prefix alone.
const std::size_t kVmfsVolumesPrefixLength = sizeof(kVmfsVolumesPrefix) - 1;

// Arguments: volume, requested bytes, tool. The tool gets an argument list, never a shell line, so
// the volume path reaches it as one argument whatever it holds. Only the exit status is read.
const char kVmfsFreeSpaceScript[] =
    "my ($volume, $needed, $tool) = @ARGV; "
    "-x $tool or die \"$tool doesn't exists\\n\"; "
    "my ($mount, $device, $size, $available); "
    "open(my $out, '-|', $tool, '-P', $volume) or die \"Cannot run $tool: $!\\n\"; "
    "while (my $line = <$out>) { "
    "if ($line =~ /^File system label \\(if any\\):\\s*(\\S.*)\\s*$/) { $mount = \"/vmfs/volumes/$1\"; } "
    "if ($line =~ /Capacity ([0-9]*) .*, ([0-9]*) .*avail/) { $device = $volume; $size = $1; $available = "
    "$2; } "
    "} "
    "close($out); "
    "(defined $mount && defined $device) or die \"vmkfstools command doesn't return necessary fields\\n\"; "
    "$available >= $needed or die \"Insufficient disk space on $mount. Only $available bytes "
    "available.\\n\"; "
    "print \"available space:$available bytes on $mount\\n\"; "
    "exit 0;";

int get_file_flags(posix::posix_file_t& file) {
  int word = 0;
  // The kernel fills an int flag word; a nonzero return throws with errno and the file's path.
  if (::ioctl(file.get_fd(), FS_IOC_GETFLAGS, &word) != 0) {
    throw posix::errno_exc_t("POSIX: Failed to get file flags. File: [%1].", file.GetPath(), errno);
  }
  return word;
}

void set_flag(posix::posix_file_t& file, uint32_t flag, bool on) {
  // On sets the bit, off clears it; the rest of the word is read back and kept.
  fs_change_file_flags(file, on ? flag : 0, on ? 0 : flag);
}

void set_flag(const std::string& path, uint32_t flag, bool on) {
  // The flag requests need no write access, and an immutable file cannot be opened for writing:
  // opening it read-only keeps the flag removable through the path.
  const posix::posix_file_ptr_t file = posix::posix_file_t::Open4Read(path, false, false);
  // Unlike util::fs_try_set_*, a failure to open the file or change the flag throws.
  set_flag(*file, flag, on);
}

// Runs in the forked child: only async-signal-safe calls until exec.
[[noreturn]] void run_free_space_script(const char* volume, const char* bytes, const char* tool) {
  // If /dev/null cannot be opened the child exits with errno as its status, which the parent reads
  // as a false answer.
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) ::_exit(errno);
  // The installer's standard output carries its XML result: nothing of the check may reach it.
  for (int fd = 0; fd <= 2; ++fd) {
    // Descriptors 0, 1 and 2 all point at /dev/null, so neither the script's output nor its die
    // messages reach the parent's streams.
    if (::dup2(null_fd, fd) < 0) ::_exit(errno);
  }
  // When the open itself returned 0, 1 or 2, that descriptor is now one of the standard ones and
  // must stay open.
  if (null_fd > 2) ::close(null_fd);
  ::execlp("perl", "perl", "-e", kVmfsFreeSpaceScript, "--", volume, bytes, tool,
           static_cast<char*>(nullptr));
  ::_exit(errno);
}

// Only a normal exit yields an answer: the script exits 0 only after it found both the label and
// the capacity lines and the available bytes reached the request, while every die and a failed
// exec of perl exit nonzero.
bool wait_for_free_space_script(pid_t pid) {
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) {
      // An interrupted wait is retried for the same child.
      if (errno == EINTR) continue;
      throw posix::errno_exc_t("waitpid() function call has failed.", errno);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0;
    // A child killed by a signal throws rather than answering false.
    if (WIFSIGNALED(status)) throw posix::errno_exc_t("Child was terminated by signal.", errno);
    if (WIFSTOPPED(status)) continue;
    throw posix::errno_exc_t("Child was terminated.", errno);
  }
}

}  // namespace

bool fs_exists(const std::string& path) {
  fs_check_files_access(util::str_t(path));
  struct stat st;
  // stat follows links, so the answer is about the link's target.
  if (::stat(path.c_str(), &st) == 0) return true;
  // Any other errno, such as EACCES, throws.
  if (errno == ENOENT) return false;
  throw posix::errno_exc_t("Failed to get file system object info: '" + path + "'", errno);
}

bool fs_exists(const std::wstring& path) {
  fs_check_files_access(util::str_t(path));
  return fs_exists(unicode_to_utf8(path));
}

bool fs_exists_no_follow(const std::string& path) {
  fs_check_files_access(util::str_t(path));
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  throw posix::errno_exc_t("Failed to get file system object info: '" + path + "'", errno);
}

bool fs_fill_short_stat(const std::string& path, file_short_stat_t& record) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw posix::errno_exc_t("Failed to perform [stat] operation on the file '" + path + "'", errno);
  }
  record.size = static_cast<uint64_t>(st.st_size);
  record.is_regular = S_ISREG(st.st_mode);
  record.is_directory = S_ISDIR(st.st_mode);
  record.is_symlink = S_ISLNK(st.st_mode);
  record.is_char_device = S_ISCHR(st.st_mode);
  record.is_block_device = S_ISBLK(st.st_mode);
  record.is_fifo = S_ISFIFO(st.st_mode);
  record.is_socket = S_ISSOCK(st.st_mode);
  // Devices, fifos and sockets get is_other alongside their own flag.
  if (!record.is_regular && !record.is_directory && !record.is_symlink) record.is_other = true;
  return true;
}

uint32_t fs_get_device_id(const std::string& path) {
  struct stat st;
  // stat follows links, so a link reports the device of its target; any failure throws.
  if (::stat(path.c_str(), &st) != 0) {
    throw posix::errno_exc_t("Problem with getting statistics on file: '" + path + "'", errno);
  }
  return static_cast<uint32_t>(st.st_dev);
}

uint32_t fs_get_device_id(const std::wstring& path) { return fs_get_device_id(unicode_to_utf8(path)); }

bool fs_is_same_device(const std::string& first, const std::string& second) {
  // The first path is stat'ed before the second, so its failure is the one reported when both
  // fail.
  const uint32_t first_id = fs_get_device_id(first);
  return first_id == fs_get_device_id(second);
}

bool fs_is_same_device(const std::wstring& first, const std::wstring& second) {
  return fs_is_same_device(unicode_to_utf8(first), unicode_to_utf8(second));
}

int fs_change_file_flags(posix::posix_file_t& file, uint32_t set_bits, uint32_t clear_bits) {
  // Bits named in neither mask keep their current value: a word of 0x10 with clear_bits 0x10 and
  // set_bits 0 is written back as 0.
  int word = static_cast<int>(set_bits | (static_cast<uint32_t>(get_file_flags(file)) & ~clear_bits));
  const int result = ::ioctl(file.get_fd(), FS_IOC_SETFLAGS, &word);
  if (result != 0) {
    throw posix::errno_exc_t("POSIX: Failed to set file flags. File: [%1].", file.GetPath(), errno);
  }
  return result;
}

// These four throw on failure, unlike the logging util::fs_try_set_* forms; the path forms open
// read-only through set_flag.
void fs_set_immutable(posix::posix_file_t& file, bool on) { set_flag(file, FS_IMMUTABLE_FL, on); }
void fs_set_immutable(const std::string& path, bool on) { set_flag(path, FS_IMMUTABLE_FL, on); }
void fs_set_nocow(posix::posix_file_t& file, bool on) { set_flag(file, FS_NOCOW_FL, on); }
void fs_set_nocow(const std::string& path, bool on) { set_flag(path, FS_NOCOW_FL, on); }

bool fs_create_symlink(const std::string& link, const std::string& target) {
  fs_check_files_access(util::str_t(link));
  fs_check_files_access(util::str_t(target));
  // symlink takes the target first; the target text is stored as given and need not exist.
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    throw posix::errno_exc_t("Failed to create symbolic link.", errno);
  }
  return true;
}

void fs_remove_symlink(const std::string& path) {
  fs_check_files_access(util::str_t(path));
  // Checked without following, so a dangling link is still found and removed.
  if (!fs_exists_no_follow(path)) {
    throw exc::runtime_exc_t("Failed to remove symlink: Symlink does not found by path '" + path + "'");
  }
  // This failure carries no errno text.
  if (::unlink(path.c_str()) != 0) throw exc::runtime_exc_t("Failed to remove symlink");
}

void fs_create_file(const std::string& path) {
  fs_check_files_access(util::str_t(path));
  posix::posix_file_t::Create(path, 0);
}

void fs_create_file(const std::wstring& path) { fs_create_file(unicode_to_utf8(path)); }

posix::posix_file_ptr_t fs_open_or_create(const std::wstring& path) {
  return posix::posix_file_t::OpenOrCreate(unicode_to_utf8(path), false, 0666);
}

std::wstring fs_get_temp_path() {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the path is never empty and back() below is defined.
  std::string path = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  if (path.back() != '/') path += '/';
  return utf8_to_unicode(path);
}

bool fs_is_vmfs_path(const std::string& path, std::string& volume) {
  // A shorter path cannot hold the prefix; the bare 14-character prefix itself passes.
  if (path.size() < kVmfsVolumesPrefixLength) return false;
  if (!iequals(path.substr(0, kVmfsVolumesPrefixLength), kVmfsVolumesPrefix)) return false;
  // The search starts after the prefix: "/vmfs/volumes/ds1/vm/a.vmdk" gives "/vmfs/volumes/ds1",
  // and with no further separator npos takes the whole path.
  const std::size_t end = path.find_first_of("/\\", kVmfsVolumesPrefixLength);
  volume = path.substr(0, end);
  return true;
}

bool fs_vmfs_has_free_space(const std::string& volume, uint64_t bytes) {
  // The tool path passes through system_path before use.
  return detail::fs_vmfs_has_free_space(volume, bytes, system_path("/usr/sbin/vmkfstools"));
}

bool detail::fs_vmfs_has_free_space(const std::string& volume, uint64_t bytes, const std::string& tool) {
  try {
    // Everything the child needs is prepared before the fork.
    const std::string bytes_text = util::to_string(static_cast<unsigned long long>(bytes));
    const pid_t pid = ::fork();
    if (pid < 0) throw posix::errno_exc_t("fork() function call has failed.", errno);
    // The child never returns from run_free_space_script; only the parent reaches the wait.
    if (pid == 0) run_free_space_script(volume.c_str(), bytes_text.c_str(), tool.c_str());
    return wait_for_free_space_script(pid);
  } catch (const std::exception& e) {
    // Wraps a fork or wait failure with the volume name; a false answer from the script is no
    // exception and returns normally.
    exc::rethrow_with_message_fmt1(
        "Failed to retrieve the amount of free space available of the VMFS volume. Volume: [%1].", volume, e);
  }
}

bool fs_remove_path(const std::string& path) { return boost::filesystem::remove(path); }

void fs_rename_object(const std::string& from, const std::string& to) { boost::filesystem::rename(from, to); }

void fs_rename_object(const std::wstring& from, const std::wstring& to) {
  fs_rename_object(unicode_to_utf8(from), unicode_to_utf8(to));
}

}  // namespace util
