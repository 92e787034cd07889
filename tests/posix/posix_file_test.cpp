/*
 * Exercises posix_file_t against real files in a temporary directory: how disposition, access and
 * flag values map to open modes, create and truncate behaviour, umask and link handling, the
 * message each failing step produces, and seek, size, close and clone behaviour. The write tests
 * swap the process-wide write hook through posix::detail::set_write_call for a scripted one. That
 * hook counts calls, records the file position before each call and fails a set number of times;
 * TearDown restores the previous hook. Access checks go through the permissions object held by
 * CCommonLibCtx, replaced for one test and restored afterwards. Log and workload tests capture
 * process-wide state, the latter in a child process.
 */
#include "posix/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "exc/exc_base.h"
#include "exc/runtime_exc.h"
#include "logging/standard_sections.h"
#include "options/common_lib_ctx.h"
#include "support/file_mode.h"
#include "support/log_lines.h"
#include "support/memory_receiver.h"
#include "support/run_in_child.h"
#include "support/scoped_temp_dir.h"
#include "support/what_of.h"
#include "workload/workload_counters.h"

namespace posix {

// Reaches the write with an explicit EIO retry limit, which the agent options fix at 0 in this program.
class posix_file_test_peer {
 public:
  static void Write(posix_file_t& file, const std::string& data, uint32_t retry_limit) {
    file.WriteWithRetryLimit(data.size(), data.data(), retry_limit);
  }
};

}  // namespace posix

namespace {

using posix::file_open_params_t;
using posix::posix_file_ptr_t;
using posix::posix_file_t;

// Reads the whole file in binary mode; for a path that cannot be opened the stream yields nothing
// and the result is empty.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes through a stream that is closed when the call returns, so the bytes are in
// the file before the code under test opens the path.
void put_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Uses stat, so on a link it reports the target's bits.
mode_t permissions_of(const std::string& path) {
  struct stat info;
  EXPECT_EQ(0, ::stat(path.c_str(), &info));
  return info.st_mode & 07777;
}

std::string error_text(int error) { return std::strerror(error); }

// flags defaults to 0; fields of file_open_params_t not set here keep their default values.
file_open_params_t params(int32_t disposition, int32_t access, int32_t flags = 0) {
  file_open_params_t p;
  p.disposition = disposition;
  p.access = access;
  p.flags = flags;
  return p;
}

TEST(PosixFileOpen, CreateNewOnAnExistingFileFailsWithEexist) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("exists");
  put_file(path, "x");
  try {
    // Access 6 asks for read and write, as the next test's table shows.
    posix_file_t::Open(path, params(posix::file_create_new, 6), 0);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(EEXIST, e.GetErrno());
    EXPECT_EQ(error_text(EEXIST) + "\nPOSIX: Failed to create or open file [" + path + "].", e.what());
  }
}

TEST(PosixFileOpen, AccessBitsChooseTheOpenMode) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("f");
  put_file(path, "data");
  struct Case {
    int32_t access;
    int expected;
  } cases[] = {{2, O_RDONLY}, {4, O_WRONLY}, {6, O_RDWR}, {0, O_RDONLY}};
  for (const Case& c : cases) {
    posix_file_ptr_t file = posix_file_t::Open(path, params(posix::file_open_existing, c.access), 0);
    EXPECT_EQ(c.expected, ::fcntl(file->get_fd(), F_GETFL) & O_ACCMODE) << "access " << c.access;
  }
}

TEST(PosixFileOpen, DispositionsCreateAndTruncateAsAsked) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("f");
  // On an absent path both dispositions fail without creating the file, so the open_always below
  // is the call that creates it.
  EXPECT_THROW(posix_file_t::Open(path, params(posix::file_open_existing, 6), 0), posix::errno_exc_t);
  EXPECT_THROW(posix_file_t::Open(path, params(posix::file_truncate_existing, 6), 0), posix::errno_exc_t);
  posix_file_t::Open(path, params(posix::file_open_always, 6), 0)->WriteAllFile("abc");
  EXPECT_EQ("abc", file_bytes(path));
  // Opening again with open_always keeps the contents.
  posix_file_t::Open(path, params(posix::file_open_always, 6), 0);
  EXPECT_EQ("abc", file_bytes(path));
  posix_file_t::Open(path, params(posix::file_truncate_existing, 6), 0);
  EXPECT_EQ("", file_bytes(path));
  // Refilled so create_always has something to empty.
  put_file(path, "abc");
  posix_file_t::Open(path, params(posix::file_create_always, 6), 0);
  EXPECT_EQ("", file_bytes(path));
}

TEST(PosixFileOpen, ModeZeroIs0666BeforeTheMask) {
  scoped_temp_dir_t dir;
  // With umask 022, a mode of 0 becomes 0666 & ~022 = 0644, while an explicit 0600 has no bits the
  // mask removes.
  scoped_umask_t mask(022);
  posix_file_t::Open(dir.file("a"), params(posix::file_create_new, 6), 0);
  posix_file_t::OpenOrCreate(dir.file("b"), false, 0);
  posix_file_t::OpenOrCreate(dir.file("c"), false, 0600);
  EXPECT_EQ(0644u, permissions_of(dir.file("a")));
  EXPECT_EQ(0644u, permissions_of(dir.file("b")));
  EXPECT_EQ(0600u, permissions_of(dir.file("c")));
}

TEST(PosixFileOpen, NoFollowFlagRefusesALink) {
  scoped_temp_dir_t dir;
  const std::string target = dir.file("target");
  const std::string link = dir.file("link");
  put_file(target, "t");
  boost::filesystem::create_symlink(target, link);
  EXPECT_EQ(error_text(ELOOP) + "\nPOSIX: Failed to create or open file [" + link + "].",
            what_of([&] { posix_file_t::Open(link, params(posix::file_open_always, 6, 0x1000), 0); }));
  EXPECT_NO_THROW(posix_file_t::Open(link, params(posix::file_open_always, 6), 0));
}

TEST(PosixFileOpen, AppendFlagWritesAtTheEnd) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("log");
  put_file(path, "old");
  // Flag 0x400 sends writes to the end even though the descriptor starts at offset 0.
  posix_file_ptr_t file = posix_file_t::Open(path, params(posix::file_open_always, 6, 0x400), 0);
  file->WriteAllFile("new");
  EXPECT_EQ("oldnew", file_bytes(path));
  // OpenOrCreate4Append also appends, leaving the earlier bytes in place.
  posix_file_t::OpenOrCreate4Append(path, false)->WriteAllFile("!");
  EXPECT_EQ("oldnew!", file_bytes(path));
}

// Refuses every path, as a restricted process would.
class refusing_permissions_t : public security::IFilesAccessPermissions {
 public:
  // Throws for every path, before any file can be created.
  void CheckAccess(const util::str_t& path) override {
    throw exc::runtime_exc_t("Access denied: [%1].", path.get_utf8());
  }
};

// Installs a permissions object in the process-wide context for one scope; on exit it installs
// unrestricted permissions, not whatever was installed before.
class scoped_permissions_t {
 public:
  explicit scoped_permissions_t(boost::shared_ptr<security::IFilesAccessPermissions> permissions) {
    CCommonLibCtx::Instance()->SetFilesAccessPermissions(permissions);
  }
  ~scoped_permissions_t() {
    CCommonLibCtx::Instance()->SetFilesAccessPermissions(
        boost::make_shared<security::CUnrestrictedFilesAccessPermissions>());
  }
};

TEST(PosixFileOpen, RefusedAccessCreatesNothingUnlessTheCheckIsSkipped) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("refused");
  scoped_permissions_t refusing(boost::make_shared<refusing_permissions_t>());
  // Each of these three calls checks access before creating anything, so the path still does not
  // exist afterwards.
  EXPECT_EQ("Access denied: [" + path + "].", what_of([&] { posix_file_t::OpenOrCreate(path, false, 0); }));
  EXPECT_EQ("Access denied: [" + path + "].", what_of([&] { posix_file_t::Create(path, 0); }));
  EXPECT_EQ("Access denied: [" + path + "].",
            what_of([&] { posix_file_t::Open(path, params(posix::file_open_always, 6), 0); }));
  EXPECT_FALSE(boost::filesystem::exists(path));
  // Flag 0x2000 bypasses the check: the same open now creates the file.
  EXPECT_NO_THROW(posix_file_t::Open(path, params(posix::file_open_always, 6, 0x2000), 0));
  EXPECT_TRUE(boost::filesystem::exists(path));
}

TEST(PosixFileOpen, OpenFailuresNameTheStep) {
  scoped_temp_dir_t dir;
  const std::string missing = dir.file("missing");
  const std::string prefix = error_text(ENOENT) + "\n";
  // Open4ReadWrite and Open4Write share one message, and Create reports the create-or-open step
  // because the parent directory does not exist.
  EXPECT_EQ(prefix + "POSIX: Failed to open file [" + missing + "].",
            what_of([&] { posix_file_t::Open4Read(missing, false, false); }));
  EXPECT_EQ(prefix + "POSIX: Failed to open file [" + missing + "] for read/write access.",
            what_of([&] { posix_file_t::Open4ReadWrite(missing, false, false); }));
  EXPECT_EQ(prefix + "POSIX: Failed to open file [" + missing + "] for read/write access.",
            what_of([&] { posix_file_t::Open4Write(missing); }));
  EXPECT_EQ(prefix + "POSIX: Failed to create or open file [" + dir.file("no/such") + "].",
            what_of([&] { posix_file_t::Create(dir.file("no/such"), 0); }));
}

TEST(PosixFileOpen, UnavailableOperationsSayTheyAreUnimplemented) {
  const util::str_t path(std::string("/nowhere"));
  // Each call throws at once with a message naming the operation, without touching the path.
  EXPECT_EQ("[unimplemented] posix_file_t::OpenOrCreate4WriteWithoutCache",
            what_of([&] { posix_file_t::OpenOrCreate4WriteWithoutCache(path); }));
  EXPECT_EQ("[unimplemented] posix_file_ptr_t posix_file_t::Open4WriteSync( const util::str_t& path )",
            what_of([&] { posix_file_t::Open4WriteSync(path); }));
  EXPECT_EQ("wstr fs_get_volume_path_by_path( const wstr& path ): Not implemented in Linux",
            what_of([&] { util::fs_get_volume_path_by_path(L"/"); }));
}

TEST(PosixFile, WriteReadSeekAndSize) {
  scoped_temp_dir_t dir;
  posix_file_ptr_t file = posix_file_t::Create(dir.file("f"), 0);
  // A zero-length write with a null pointer must not fail.
  file->Write(0, nullptr);
  file->Write(5, "hello");
  EXPECT_EQ(5u, file->GetSize());
  EXPECT_EQ(5, file->tell());
  // The seek_* methods return the new offset counted from the start of the file.
  EXPECT_EQ(1, file->seek_from_begin(1));
  char buffer[16] = {};
  EXPECT_EQ(0u, file->Read(buffer, 0));
  EXPECT_EQ(4u, file->Read(buffer, sizeof(buffer)));  // short at the end of the file
  EXPECT_EQ("ello", std::string(buffer, 4));
  EXPECT_EQ(0u, file->Read(buffer, sizeof(buffer)));
  // From the end of the 5-byte file, -2 lands at 3; one more from there gives 4.
  EXPECT_EQ(3, file->seek_from_end(-2));
  EXPECT_EQ(4, file->seek_from_current(1));
  // Truncating below the position leaves the position at 4; only the size changes.
  file->set_size(2);
  EXPECT_EQ(4, file->tell());
  EXPECT_EQ(2u, file->GetSize());
  file->flush();
  EXPECT_EQ(dir.file("f"), file->GetPath());
}

TEST(PosixFile, FailedSeekNamesFileDistanceAndMethod) {
  scoped_temp_dir_t dir;
  posix_file_ptr_t file = posix_file_t::Create(dir.file("f"), 0);
  // The message carries the path, the signed distance and the whence name.
  EXPECT_EQ(error_text(EINVAL) + "\nPOSIX: Seek operation has failed. File: [" + dir.file("f") +
                "]. Distance to move: [-5]. Move method: [SEEK_SET].",
            what_of([&] { file->seek_from_begin(-5); }));
}

TEST(PosixFile, CreatePreallocatesAndStandsAtTheStart) {
  scoped_temp_dir_t dir;
  // A non-zero size preallocates: the file reports 4096 bytes while the position stays at 0.
  posix_file_ptr_t file = posix_file_t::Create(dir.file("f"), 4096);
  EXPECT_EQ(4096u, file->GetSize());
  EXPECT_EQ(0, file->tell());
  put_file(dir.file("g"), "keep");
  EXPECT_EQ(4u, posix_file_t::Create(dir.file("g"), 0)->GetSize());  // never truncates
}

TEST(PosixFile, CloseEndsTheFileOnceAndDescriptorZeroIsNeverClosed) {
  scoped_temp_dir_t dir;
  posix_file_ptr_t file = posix_file_t::Create(dir.file("f"), 0);
  const int fd = file->get_fd();
  // close stores -1 and releases the real descriptor, which fcntl then reports as invalid.
  file->close();
  EXPECT_EQ(-1, file->get_fd());
  EXPECT_EQ(-1, ::fcntl(fd, F_GETFD));
  // A second close fails with EBADF instead of being ignored.
  EXPECT_EQ(error_text(EBADF) + "\nPOSIX: Failed to close file. File: [" + dir.file("f") + "].",
            what_of([&] { file->close(); }));

  // If descriptor 0 is closed, open returns the lowest free descriptor, 0, so the test has a
  // descriptor 0 to watch.
  if (::fcntl(0, F_GETFD) == -1) {
    ASSERT_EQ(0, ::open("/dev/null", O_RDONLY));
  }
  // Releasing the attached object must leave descriptor 0 open.
  posix_file_t::Attach(0, util::str_t(std::string("stdin")), true, true).reset();
  EXPECT_NE(-1, ::fcntl(0, F_GETFD));
}

TEST(PosixFile, CloneRangeIsRefusedWhereBlocksCannotBeShared) {
  scoped_temp_dir_t dir;
  posix_file_ptr_t source = posix_file_t::Create(dir.file("s"), 0);
  source->WriteAllFile("0123456789");
  posix_file_ptr_t target = posix_file_t::Create(dir.file("t"), 0);
  try {
    // If the range clone succeeds there is no error text to check, so the test is skipped.
    target->CloneRange(4096, source, 0, 10);
    GTEST_SKIP() << "this file system clones ranges";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(error_text(e.GetErrno()) +
                  "\nFailed to clone file extent. Source offset: 0, target offset: 4096, length: 10",
              e.what());
  }
}

// ---- write retries ----

int g_failures_left = 0;
// Scripted-write state shared with failing_write: the errno for each scripted failure, the call
// count and the offset seen at each call.
int g_failure_errno = 0;
int g_calls = 0;
std::vector<off_t> g_positions;

// Records the offset before deciding, then either fails, first moving the offset by 3 so the
// caller must restore it, or performs the real write.
ssize_t failing_write(int fd, const void* data, size_t size) {
  ++g_calls;
  g_positions.push_back(::lseek(fd, 0, SEEK_CUR));
  if (g_failures_left > 0) {
    --g_failures_left;
    ::lseek(fd, 3, SEEK_CUR);  // a failed write may leave the position anywhere
    errno = g_failure_errno;
    return -1;
  }
  return ::write(fd, data, size);
}

// Reports success with no bytes written, a result no errno explains.
ssize_t zero_write(int, const void*, size_t) { return 0; }

class PosixFileWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = 0;
    g_positions.clear();
    // set_write_call returns the hook it replaces, kept in previous_ for TearDown; g_failures_left
    // is set only by fail_next.
    previous_ = posix::detail::set_write_call(&failing_write);
  }
  void TearDown() override { posix::detail::set_write_call(previous_); }

  void fail_next(int count, int error) {
    g_failures_left = count;
    g_failure_errno = error;
  }

  scoped_temp_dir_t dir_;
  posix::detail::write_call_t previous_ = nullptr;
};

TEST_F(PosixFileWrite, FirstEioFailsWithTheDefaultRetryCount) {
  posix_file_ptr_t file = posix_file_t::Create(dir_.file("f"), 0);
  // With the default retry limit of 0 one EIO is final, so exactly one call is made.
  fail_next(1, EIO);
  EXPECT_EQ(error_text(EIO) + "\nPOSIX: Failed to write data to the file [" + dir_.file("f") + "].",
            what_of([&] { file->Write(3, "abc"); }));
  EXPECT_EQ(1, g_calls);
}

TEST_F(PosixFileWrite, EioIsRetriedFromTheTrackedPositionAfterAPause) {
  posix_file_ptr_t file = posix_file_t::Create(dir_.file("f"), 0);
  // Call 1 writes "ab" at offset 0, leaving the tracked position at 2.
  file->Write(2, "ab");
  fail_next(2, EIO);
  const auto start = std::chrono::steady_clock::now();
  // Limit 2 allows two retries: the offsets seen are 2, 2, 2 although each failure moved the
  // offset by 3, so the write seeks back to the tracked position before retrying.
  posix::posix_file_test_peer::Write(*file, "cd", 2);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The pauses between the three attempts add up to at least 600 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(600));
  EXPECT_EQ((std::vector<off_t>{0, 2, 2, 2}), g_positions);
  EXPECT_EQ("abcd", file_bytes(dir_.file("f")));

  // Three failures exceed the two retries, so the last EIO is thrown.
  fail_next(3, EIO);
  EXPECT_EQ(error_text(EIO) + "\nPOSIX: Failed to write data to the file [" + dir_.file("f") + "].",
            what_of([&] { posix::posix_file_test_peer::Write(*file, "ef", 2); }));
}

TEST_F(PosixFileWrite, PositionUnknownMeansNoEioRetry) {
  // Neither file has a position the write could return to, so even with limit 2 an EIO ends the
  // write after one call.
  posix_file_ptr_t append = posix_file_t::OpenOrCreate4Append(dir_.file("a"), false);
  posix_file_ptr_t untracked = posix_file_t::Open4ReadWrite(dir_.file("a"), false, true);
  for (const posix_file_ptr_t& file : {append, untracked}) {
    g_calls = 0;
    fail_next(1, EIO);
    EXPECT_THROW(posix::posix_file_test_peer::Write(*file, "x", 2), posix::errno_exc_t);
    EXPECT_EQ(1, g_calls);
  }
}

TEST_F(PosixFileWrite, EintrIsAlwaysRetried) {
  posix_file_ptr_t file = posix_file_t::Create(dir_.file("f"), 0);
  fail_next(2, EINTR);
  // EINTR is retried even under the default limit 0: two failures plus the success make 3 calls.
  file->Write(3, "abc");
  EXPECT_EQ(3, g_calls);
}

TEST_F(PosixFileWrite, ZeroBytesWrittenIsARuntimeFailure) {
  posix_file_ptr_t file = posix_file_t::Create(dir_.file("f"), 0);
  // Replaces the fixture's hook for this test only; TearDown still restores the hook kept in
  // previous_.
  posix::detail::set_write_call(&zero_write);
  log_lines_t log;
  const std::string expected = "POSIX: write returned 0. File: [" + dir_.file("f") + "].";
  // errno_exc_t is caught first so an errno-based exception fails the test before the
  // runtime_exc_t handler could accept it.
  try {
    file->Write(3, "abc");
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t&) {
    FAIL() << "an errno_exc_t";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_EQ(expected, std::string(e.what()));
  }
  // The condition that should never happen is also reported on the log before the throw.
  EXPECT_EQ(std::vector<std::string>{"         | ERR |" + expected}, log.With("write returned 0"));
}

// ---- path helpers ----

TEST(PosixFilePaths, ReadLinkReturnsLongTargetsWhole) {
  scoped_temp_dir_t dir;
  // A 300-character target, so a read limited to a small fixed buffer would return it cut short.
  const std::string target = "/" + std::string(299, 't');
  const std::string link = dir.file("link");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  EXPECT_EQ(target, posix_file_t::ReadLink(link));
  EXPECT_EQ(target, posix_file_t::ReadLink(util::str_t(link)).get_utf8());
  EXPECT_TRUE(posix_file_t::IsSymbolicLink(link));
  // readlink on a directory, which is not a link, fails with EINVAL.
  EXPECT_EQ(error_text(EINVAL) + "\nreadlink(" + dir.path() + ") has failed.",
            what_of([&] { posix_file_t::ReadLink(dir.path()); }));
}

TEST(PosixFilePaths, RealPathAndItsFailure) {
  scoped_temp_dir_t dir;
  put_file(dir.file("f"), "x");
  ASSERT_EQ(0, ::symlink(dir.file("f").c_str(), dir.file("l").c_str()));
  // Both resolve to the same canonical path, the link through to its target.
  EXPECT_EQ(posix_file_t::GetRealPath(dir.file("f")), posix_file_t::GetRealPath(dir.file("l")));
  const std::string missing = dir.file("missing");
  // The realpath line comes first, followed by the line GetRealPath adds for the link.
  EXPECT_EQ(error_text(ENOENT) + "\nrealpath(" + missing +
                ") has failed.\nUnable to get symbolic link real path, Link: [" + missing + "].",
            what_of([&] { posix_file_t::GetRealPath(missing); }));
}

TEST(PosixFilePaths, PermissionsAndOwner) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("f");
  put_file(path, "x");
  // 04751 includes the setuid bit, which the round trip keeps.
  posix_file_t::SetPermissions(path, 04751);
  EXPECT_EQ(04751u, posix_file_t::GetPermissions(path));
  // Giving the file to the caller's own ids needs no privilege.
  posix_file_t::SetOwner(path, ::getuid(), ::getgid());
  EXPECT_EQ(::getuid(), posix_file_t::GetOwnerUid(path));
  EXPECT_EQ(::getgid(), posix_file_t::GetOwnerGid(path));
  // Each failing step names its own call: stat64 for reading, chmod for setting.
  EXPECT_EQ(error_text(ENOENT) + "\nstat64(" + dir.file("m") + ") has failed.",
            what_of([&] { posix_file_t::GetPermissions(dir.file("m")); }));
  EXPECT_EQ(error_text(ENOENT) + "\nchmod(" + dir.file("m") + ") has failed.",
            what_of([&] { posix_file_t::SetPermissions(dir.file("m"), 0600); }));
}

TEST(PosixFileLog, DirectIoReadErrorsAndPreallocationAreLogged) {
  scoped_temp_dir_t dir;
  const auto receiver = boost::make_shared<logging_test::memory_receiver_t>();
  const auto log = logging::log_t::instance();
  log->set_receiver(receiver);
  logging::default_section().info("start");  // flushes what this process logged before
  // Drops everything received so far, so only records from the calls below remain.
  receiver->records.clear();
  file_open_params_t params;
  params.disposition = posix::file_open_always;
  params.access = posix::file_access_read | posix::file_access_write;
  params.flags = posix::file_flag_direct;
  params.preallocation = 100;
  // The expected log has the temporary directory's file system refuse O_DIRECT: the open retries
  // without the flag, then logs the 100-byte preallocation with a start record and an ok record.
  posix_file_t::Open(dir.file("a"), params, 0);
  posix_file_t::CreateWithoutCache(dir.file("b"), 0);
  char buffer[16];
  // Reading from a descriptor opened on a directory fails, logging the offset and requested size
  // before throwing.
  EXPECT_THROW(posix_file_t::Open4Read(dir.path(), false, false)->Read(buffer, sizeof(buffer)),
               exc::exc_base_t);
  // Detaching the receiver before comparing keeps later records out of the captured list.
  log->set_receiver(logging::receiver_ptr_t());

  EXPECT_EQ(
      (std::vector<std::string>{
          "         | WARN|Couldn't open file '" + dir.file("a") + "' with O_DIRECT. Ignore the flag.",
          "         | Preallocating [100] bytes for the file [" + dir.file("a") + "].",
          "         | Preallocating [100] bytes for the file [" + dir.file("a") + "]. ok.",
          "         | WARN|Couldn't create file '" + dir.file("b") + "' with O_DIRECT. Creating without",
          "         | ERR |POSIX: Failed to read data. Offset [0]. Required size [16]."}),
      logging_test::record_bodies(*receiver));
}

}  // namespace

namespace {

// Reads and writes of a file with workload counting on land in sets 3 and 4 with their byte counts;
// a file with counting off adds nothing. In a child: the counters are process-wide.
TEST(PosixFileWorkload, ReadsAndWritesAreCountedWithTheirByteCounts) {
  scoped_temp_dir_t dir;
  const std::string path = dir.file("counted");
  // The first sample discards whatever the process had counted before; busy is a sink for both
  // busy values.
  EXPECT_EQ("", test_child::run_in_child([&path]() -> std::string {
              workload::CWorkloadCounters& counters = workload::CWorkloadCounters::Instance();
              int64_t busy = 0;
              uint64_t read_amount = 0, write_amount = 0;
              counters.TakeReadWriteSamples(busy, read_amount, busy, write_amount);
              const posix::posix_file_ptr_t file = posix::posix_file_t::OpenOrCreate(path, true, 0600);
              file->Write(5, "hello");
              file->seek_from_begin(0);
              char buffer[16];
              // Reads back the 5 bytes just written, from offset 0.
              if (file->Read(buffer, sizeof buffer) != 5) return "short read";
              // Samples are taken at the next push: one more bracket on each set accounts the last one.
              const posix::posix_file_ptr_t quiet = posix::posix_file_t::OpenOrCreate(path, true, 0600);
              // Its 3-byte write must not reach the counters, so the written total stays at 5.
              quiet->disable_workload_counters();
              quiet->Write(3, "abc");
              counters.BeginRead();
              counters.BeginWrite();
              counters.TakeReadWriteSamples(busy, read_amount, busy, write_amount);
              return read_amount == 5 && write_amount == 5 ? ""
                                                           : "read " + std::to_string(read_amount) +
                                                                 ", written " + std::to_string(write_amount);
            }));
}

}  // namespace
