/*
 * Rotates a log receiver once it reaches its size limit. The content is compressed into a freshly
 * created temporary file beside the archive, the older archives are aged, and the temporary file
 * is renamed into place. The public overloads differ only in where the limits come from and
 * whether the caller learns that the log was emptied. Each one passes to the four-argument
 * overload, which adds the log path to any failure. The `emptied` flag marks the point after which
 * the content exists only in the temporary archive; that point decides whether the file is deleted
 * or kept on failure.
 */
#include "logfile/log_rotation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>

#include "exc/errno_exc.h"
#include "exc/rethrow.h"
#include "exc/runtime_exc.h"
#include "fs/file_aging.h"
#include "io/zip_writer.h"

namespace logging {
namespace receiver {

namespace {

const mode_t kArchiveMode = 0664;
const int kCompressionLevel = 9;
const char kArchiveExtension[] = ".log.gz";
const int kTemporaryNameAttempts = 100;

// "<archive>.<six letters or digits>.tmp": aging only ever looks at "<base>.<N>.log.gz" or
// "<archive>.<N>", so it never touches a rotation in progress or one kept after a failure.
std::string make_temporary_name(const std::string& archive) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // There is one generator per thread, seeded once from the system's random device, so concurrent
  // rotations share no generator state.
  static thread_local std::mt19937 generator{std::random_device{}()};
  // sizeof counts the terminating zero, hence the -2: indexes 0 to 35 cover the 36 letters and
  // digits.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
  std::string name = archive + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[pick(generator)];
  return name + ".tmp";
}

int create_temporary_archive(const std::string& archive, std::string& temporary) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = make_temporary_name(archive);
    // O_EXCL makes the name this call's alone. A clash with an existing file tries another random
    // name, up to 100 times; any other error ends the attempt at once.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kArchiveMode);
    if (fd == -1) {
      const int error = errno;
      if (error == EEXIST) continue;
      throw posix::errno_exc_t("Cannot create a log file.", error);
    }
    // The mode is set explicitly because the creation mask may have removed bits from 0664.
    if (::fchmod(fd, kArchiveMode) == -1) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      throw posix::errno_exc_t("Failed to set permissions.", error);
    }
    return fd;
  }
  throw posix::errno_exc_t("Cannot create a log file.", EEXIST);
}

// The log's content is gone once the receiver reports it empty: the temporary archive is then the
// only copy.
bool receiver_emptied(const log_file_t& receiver) {
  try {
    return receiver.size() == 0;
  } catch (const std::exception&) {
    // When the size cannot be read, the content is taken as gone, so the temporary archive is kept
    // rather than deleted.
    return true;
  }
}

void rotate(log_file_t& receiver, const std::string& archive, uint32_t max_count, bool& emptied) {
  std::string temporary;
  const int fd = create_temporary_archive(archive, temporary);
  try {
    boost::shared_ptr<util::zip_writer_t> writer;
    try {
      // Only when the writer cannot be built does this handler close the descriptor before
      // rethrowing.
      writer = boost::make_shared<util::zip_writer_t>(fd, temporary, kCompressionLevel);
    } catch (const std::exception&) {
      ::close(fd);
      throw;
    }
    receiver.compress_to(writer);
    writer->finish();
  } catch (const std::exception& e) {
    // Before the content has moved, the partial archive is worthless and is deleted. Once the
    // content has moved, the archive is the only copy, so it is kept and the error names it.
    if (!receiver_emptied(receiver)) {
      ::unlink(temporary.c_str());
      throw;
    }
    emptied = true;
    exc::rethrow_with_message_fmt1("The rotated log is kept in [%1].", temporary, e);
  }
  // From here on the log is empty, whatever happens next.
  emptied = true;
  try {
    // The older archives are shifted first so the archive name is free for the rename; a failure
    // in either step keeps the temporary file.
    util::fs_age_file(archive, kArchiveExtension, static_cast<int>(max_count));
    if (std::rename(temporary.c_str(), archive.c_str()) == -1) {
      throw posix::errno_exc_t("Failed to rename [%1] to [%2].", temporary, archive, errno);
    }
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("The rotated log is kept in [%1].", temporary, e);
  }
}

}  // namespace

bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver) {
  bool emptied = false;
  return rotate_if_needed(receiver, log_limits_t::instance(), emptied);
}

bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver, const log_limits_t& limits) {
  bool emptied = false;
  return rotate_if_needed(receiver, limits, emptied);
}

bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver, bool& emptied) {
  return rotate_if_needed(receiver, log_limits_t::instance(), emptied);
}

bool rotate_if_needed(const boost::shared_ptr<log_file_t>& receiver, const log_limits_t& limits,
                      bool& emptied) {
  try {
    const uint64_t size = receiver->size();
    // With a limit of 1048576, a size of 1048576 rotates and 1048575 does not; a limit of 0 never
    // rotates.
    if (limits.get_max_size() == 0 || size < limits.get_max_size()) return false;
    // The archive takes the receiver's current path, which may be a numbered or fallback name
    // chosen when the file was opened.
    rotate(*receiver, receiver->path() + ".gz", limits.get_max_count(), emptied);
    return true;
  } catch (const std::exception& e) {
    exc::rethrow_with_message_fmt1("Unable to validate log size limit. Log path: [%1].", receiver->path(), e);
  }
}

bool rotate_if_needed_quietly(const boost::shared_ptr<log_file_t>& receiver) {
  try {
    return rotate_if_needed(receiver);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace receiver
}  // namespace logging
