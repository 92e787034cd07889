/*
 * Gathers a file's lstat data into optional fields, writes them back onto a path, and moves them
 * through a versioned binary stream. Reading never follows links: a link is described as itself
 * and gets no mode. ApplyMeta works in a fixed order: the creation time goes into the modification
 * slot when it is earlier, then owner, group and mode are set, then access and modification times,
 * then xattrs. Each of these changes uses a call that does not follow a link. Serialization writes
 * each field as a 32-bit validity flag and its value, in an order that DeSerialize repeats; meta
 * handles its own part according to the version.
 */
#include "fs/file_info.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "exc/errno_exc.h"
#include "exc/format_keeping_errno.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "text/format_message.h"
#include "text/number_text.h"

namespace {

const char kUndefined[] = "undefined";

FileType TypeOfMode(mode_t mode) {
  // These are the well-known POSIX file type bits (S_IFMT and the S_IF* values), so a mode of
  // 0100644 gives ERegularFile.
  switch (mode & 0xF000) {
    case 0x8000:
      return ERegularFile;
    case 0x4000:
      return EDirectory;
    case 0xA000:
      return ESymbolicLink;
    case 0xC000:
      return ESocket;
    case 0x6000:
      return EBlockDevice;
    case 0x2000:
      return ECharacterDevice;
    case 0x1000:
      return EFifo;
    default:
      return EOther;
  }
}

bool ReadValidFlag(io::binary_stream_base_t& stream) {
  uint32_t flag = 0;
  stream >> flag;
  // Any value other than 1 reads as not valid.
  return flag == 1;
}

void WriteFlag(io::binary_stream_base_t& stream, bool flag) { stream << static_cast<uint32_t>(flag ? 1 : 0); }

// The stored times carry nanoseconds; the applied ones are cut to microseconds, as utimes would.
timespec ToMicroseconds(const timespec& time) {
  timespec result = time;
  // For example, 500123456 ns becomes 500123000.
  result.tv_nsec = time.tv_nsec / 1000 * 1000;
  return result;
}

// lstat, false for a symbolic link. The callers never act on a link, and every change below goes
// through a call that does not follow one, so that a link swapped in after this test cannot redirect
// the change to its target.
bool IsNotLink(const std::string& path, const char* failure) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) throw posix::errno_exc_t(failure, errno);
  return !S_ISLNK(info.st_mode);
}

void SetTimes(const std::string& path, const timespec& access, const timespec& modification,
              const char* failure) {
  // utimensat takes the access time first and the modification time second.
  const timespec times[2] = {ToMicroseconds(access), ToMicroseconds(modification)};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw posix::errno_exc_t(failure, errno);
  }
}

void ApplyOwnerGroupMode(const FileMeta& meta, const std::string& path) {
  // Owner and group are set by separate calls, each passing -1 for the id it leaves alone, so each
  // one is applied only when its own field is valid.
  if (meta.uid.valid &&
      ::lchown(path.c_str(), static_cast<uid_t>(meta.uid.value), static_cast<gid_t>(-1)) != 0) {
    throw posix::errno_exc_t("Failed to set owner", errno);
  }
  if (meta.gid.valid &&
      ::lchown(path.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(meta.gid.value)) != 0) {
    throw posix::errno_exc_t("Failed to set group.", errno);
  }
  if (!meta.mode.valid) return;
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    // errno is saved before logging, which could change it.
    const int error = errno;
    logging::default_section().error(exc::format_keeping_errno(
        "Failed to perform [stat] operation on the file '%1', errno %2", path, error));
    throw posix::errno_exc_t("Failed to set permissions.", error);
  }
  // A link gets no mode; it returns here before fchmodat.
  if (S_ISLNK(info.st_mode)) return;
  if (::fchmodat(AT_FDCWD, path.c_str(), FileMeta::DecodeMode(meta.mode.value), AT_SYMLINK_NOFOLLOW) != 0) {
    throw posix::errno_exc_t("Failed to set permissions.", errno);
  }
}

}  // namespace

FileInfo::FileInfo() = default;

FileInfo::FileInfo(const std::string& path, bool collectXattrs) {
  try {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) throw posix::errno_exc_t("lstat failed. Path: [%1]", path, errno);
    const std::string::size_type slash = path.rfind('/');
    // The name is the text after the last '/', or the whole path when there is none: "/var/a.txt"
    // gives "a.txt", and "/var/" gives an empty name.
    name.Set(slash == std::string::npos ? path : path.substr(slash + 1));
    size.Set(static_cast<uint64_t>(info.st_size));
    type.Set(TypeOfMode(info.st_mode));
    linkCount.Set(static_cast<uint32_t>(info.st_nlink));
    // struct stat has no birth time, so the creation time is recorded equal to the modification
    // time. ApplyMeta therefore skips it, because it is not earlier.
    meta.creationTime = CUtcDateTime(info.st_mtim.tv_sec, static_cast<uint32_t>(info.st_mtim.tv_nsec));
    meta.accessTime = CUtcDateTime(info.st_atim.tv_sec, static_cast<uint32_t>(info.st_atim.tv_nsec));
    meta.modificationTime = CUtcDateTime(info.st_mtim.tv_sec, static_cast<uint32_t>(info.st_mtim.tv_nsec));
    // Widened as signed 32-bit ids, as the stored records expect.
    meta.uid.Set(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(info.st_uid))));
    meta.gid.Set(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(info.st_gid))));
    // Only the low twelve mode bits, permissions plus setuid, setgid and sticky, are encoded. A
    // link leaves the mode invalid.
    if (!S_ISLNK(info.st_mode)) meta.mode.Set(FileMeta::EncodeMode(info.st_mode & 0xFFF));
    if (collectXattrs) {
      // A failure to read xattrs is logged and leaves them invalid; the rest of the info still
      // stands.
      try {
        meta.xattrs.Set(PosixXattrs(path));
      } catch (const std::exception& e) {
        logging::default_section().error_with_exception_fmt1("Unable to collect xattrs for %1", path, e);
        meta.xattrs.valid = false;
      }
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Can't get info for file [%1].", path, e);
  }
}

FileInfo::FileInfo(io::binary_stream_base_t& stream, int32_t version) { DeSerialize(stream, version); }

// Name, size and link count may be invalid while the info still counts as valid.
bool FileInfo::IsValid() const { return type.valid && meta.IsValid(); }
// These tests read type.value without looking at type.valid.
bool FileInfo::IsRegularFile() const { return type.value == ERegularFile; }
bool FileInfo::IsDirectory() const { return type.value == EDirectory; }
bool FileInfo::IsSymbolicLink() const { return type.value == ESymbolicLink; }

std::string FileInfo::ToString() const {
  // Each invalid field shows as "undefined", and the type shows as its number.
  return util::format_message("Name: [{}], FileType: [{}], Size: {}", name.valid ? name.value : kUndefined,
                              type.valid ? util::to_string(static_cast<uint32_t>(type.value)) : kUndefined,
                              size.valid ? util::to_string(size.value) : kUndefined);
}

void FileInfo::ApplyMeta(const std::string& path) const {
  try {
    if (!meta.IsValid()) throw exc::runtime_exc_t("FileMeta is not valid.");
    const timespec access = meta.accessTime.ToTimespec();
    // This writes the creation time into the modification slot. The second SetTimes below replaces
    // it with the modification time.
    if (meta.creationTime.IsValid() && meta.creationTime < meta.modificationTime) {
      const char failure[] = "Failed to set file access and creation time.";
      if (IsNotLink(path, failure)) SetTimes(path, access, meta.creationTime.ToTimespec(), failure);
    }
    // Owner, group and mode are set between the two time writes. A failure here leaves the
    // creation time written and skips the final times and xattrs.
    ApplyOwnerGroupMode(meta, path);
    const char failure[] = "Failed to set file access time.";
    // Checked again just before the final change. A link gets neither times nor xattrs, and a
    // missing path makes lstat fail, which throws.
    const bool not_link = IsNotLink(path, failure);
    if (not_link) SetTimes(path, access, meta.modificationTime.ToTimespec(), failure);
    if (meta.xattrs.valid && not_link) meta.xattrs.value.Apply(path);
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Can't apply meta for file [%1].", path, e);
  }
}

void FileInfo::ApplySecurity(const std::string& path) const {
  try {
    // Sets only owner, group and mode; times and xattrs are left alone, and meta.IsValid is not
    // checked.
    ApplyOwnerGroupMode(meta, path);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace_fmt1("Can't apply security for file [%1].", path, e);
  }
}

void FileInfo::Serialize(io::binary_stream_base_t& stream, int32_t version) const {
  try {
    WriteFlag(stream, type.valid);
    // Values are written even when their flag is 0, so every record has the same layout.
    stream << static_cast<uint32_t>(type.value);
    WriteFlag(stream, linkCount.valid);
    stream << linkCount.value;
    WriteFlag(stream, name.valid);
    stream << name.value;
    WriteFlag(stream, size.valid);
    stream << size.value;
    // meta is written after the four fields and picks its layout from `version`.
    meta.Serialize(stream, version);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to serialize file info.", e);
  }
}

void FileInfo::DeSerialize(io::binary_stream_base_t& stream, int32_t version) {
  try {
    // The reads follow Serialize's order: flag then value for type, link count, name and size,
    // then meta.
    type.valid = ReadValidFlag(stream);
    uint32_t raw_type = 0;
    stream >> raw_type;
    // Any stored number is cast to FileType as read, with no range check.
    type.value = static_cast<FileType>(raw_type);
    linkCount.valid = ReadValidFlag(stream);
    stream >> linkCount.value;
    name.valid = ReadValidFlag(stream);
    stream >> name.value;
    size.valid = ReadValidFlag(stream);
    stream >> size.value;
    meta.DeSerialize(stream, version);
  } catch (const std::exception& e) {
    exc::rethrow_with_trace("Failed to deserialize file info.", e);
  }
}
