/*
 * Tests posix::flock, whose operation codes here are 1 shared, 2 exclusive and 8 unlock, with 5
 * and 6 as the non-blocking forms named in the case comments. LockHelper forks a child that locks
 * the same temp file while the fixture's descriptor tries to lock it. Pipes order the steps: the
 * parent learns whether the child got its lock before testing, and decides when the child lets go.
 */
#include "posix/flock.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Record locks never conflict within one process, so the other holder is a forked helper. It takes
// `operation` on the file, reports through `ready`, waits for a byte on `release`, sleeps `hold`
// and then unlocks.
class LockHelper {
 public:
  LockHelper(const std::string& path, int operation, std::chrono::milliseconds hold) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      // 'L' or 'E' tells the parent whether the child's lock was granted; a non-blocking request
      // against a held lock yields 'E' at once.
      char status = (fd != -1 && posix::flock(fd, operation) == 0) ? 'L' : 'E';
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char go = 0;
      if (read(release[0], &go, 1) != 1) _exit(3);
      usleep(static_cast<useconds_t>(hold.count() * 1000));
      // Exit codes 2 to 4 mark which step failed; the child's lock ends with it in any case.
      _exit(posix::flock(fd, 8) == 0 ? 0 : 4);
    }
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char status = 0;
    // Blocking on the ready pipe means Locked() already reflects the child's attempt when the
    // constructor returns.
    locked_ = read(ready[0], &status, 1) == 1 && status == 'L';
    close(ready[0]);
  }

  ~LockHelper() {
    Release();
    int status = 0;
    // Reaping the child after Release makes each case wait until the helper has unlocked and
    // exited.
    if (pid_ > 0) waitpid(pid_, &status, 0);
  }

  bool Locked() const { return locked_; }

  void Release() {
    if (release_fd_ == -1) return;
    const char go = 'g';
    if (write(release_fd_, &go, 1) != 1) ADD_FAILURE() << "release";
    close(release_fd_);
    release_fd_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

class Flock : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "oskel_flock_XXXXXX";
    fd_ = mkstemp(&pattern[0]);
    ASSERT_NE(-1, fd_);
    path_ = pattern;
  }
  void TearDown() override {
    close(fd_);
    unlink(path_.c_str());
  }

  std::string path_;
  int fd_ = -1;
};

TEST_F(Flock, NonBlockingLockAgainstAnotherProcessFailsAtOnce) {
  struct Case {
    int helper_operation;
    int operation;
    bool granted;
  };
  const Case cases[] = {
      {2, 6, false},  // exclusive held: exclusive refused
      {2, 5, false},  // exclusive held: shared refused
      {1, 6, false},  // shared held: exclusive refused
      {1, 5, true},   // shared held: shared granted
  };
  for (const Case& c : cases) {
    LockHelper helper(path_, c.helper_operation, 0ms);
    ASSERT_TRUE(helper.Locked());
    // Cleared so that a value left by an earlier call cannot satisfy the errno check.
    errno = 0;
    const auto start = clock_type::now();
    const int result = posix::flock(fd_, c.operation);
    EXPECT_LT(clock_type::now() - start, 1s);
    if (c.granted) {
      EXPECT_EQ(0, result) << c.helper_operation << "/" << c.operation;
      // Unlocking a granted lock keeps the fixture's descriptor free for the next case's helper.
      EXPECT_EQ(0, posix::flock(fd_, 8));
    } else {
      EXPECT_EQ(-1, result) << c.helper_operation << "/" << c.operation;
      EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << errno;
    }
  }
}

TEST_F(Flock, BlockingLockWaitsUntilTheOtherProcessUnlocks) {
  LockHelper helper(path_, 2, 300ms);
  ASSERT_TRUE(helper.Locked());
  const auto start = clock_type::now();
  // After the release the helper sleeps 300ms before unlocking, so the blocking request must wait;
  // the 250ms bound leaves slack for timer coarseness.
  helper.Release();
  EXPECT_EQ(0, posix::flock(fd_, 2));
  EXPECT_GE(clock_type::now() - start, 250ms);
  EXPECT_EQ(0, posix::flock(fd_, 8));
}

TEST_F(Flock, UnlockLetsTheOtherProcessIn) {
  ASSERT_EQ(0, posix::flock(fd_, 6));
  {
    LockHelper blocked(path_, 6, 0ms);
    // The helper asks without blocking, so it reports failure instead of hanging while the fixture
    // holds the lock.
    EXPECT_FALSE(blocked.Locked());
  }
  ASSERT_EQ(0, posix::flock(fd_, 8));
  LockHelper granted(path_, 6, 0ms);
  EXPECT_TRUE(granted.Locked());
}

TEST(FlockOperation, NotExactlyOneOfSharedExclusiveUnlockIsRefusedBeforeAnyCall) {
  // With the descriptor -1 a call that reached fcntl would report EBADF instead.
  for (int operation : {0, 3, 4, 7, 9, 10, 11, 15}) {
    errno = 0;
    EXPECT_EQ(-1, posix::flock(-1, operation)) << operation;
    EXPECT_EQ(EINVAL, errno) << operation;
  }
  errno = 0;
  // Exclusive on -1 is a valid request, so here the error comes from the descriptor instead.
  EXPECT_EQ(-1, posix::flock(-1, 2));
  EXPECT_EQ(EBADF, errno);
}

}  // namespace
