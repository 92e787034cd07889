/*
 * Tests CPipe, made by CreatePipe with an optional CPipeInterrupt that several pipes can share,
 * together with CAsyncPipe, SetCloseOnExec and the TPipeIoDev adapter. Read waits on the read end
 * and the interrupt: it returns pending data, 0 at end of file, or whatever it holds once the
 * interrupt is signalled. Write loops until every byte is taken. ToAsyncPipe hands both
 * descriptors to a non-blocking CAsyncPipe, and TPipeIoDev wraps a read pipe and a write pipe as
 * an io_dev_t whose errors gain a trace line.
 */
#include "posix/pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/make_shared.hpp>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "exc/errno_exc.h"
#include "exc/runtime_exc.h"
#include "io/close_device.h"
#include "posix/async_pipe.h"
#include "posix/close_on_exec.h"
#include "posix/pipe_interrupt.h"
#include "posix/pipe_io_dev.h"
#include "support/what_of.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a blocked reader to have entered poll, short enough to keep the suite quick.
constexpr auto kSettle = 100ms;

// F_GETFD fails with -1 on a descriptor that is not open, which is how the tests see that a close
// happened.
bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }
bool is_close_on_exec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
bool is_non_blocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

void put(const boost::shared_ptr<posix::CPipe>& pipe, const std::string& bytes) {
  // A short write records a fatal failure, so callers can rely on every byte being queued.
  ASSERT_EQ(static_cast<int64_t>(bytes.size()),
            pipe->Write(bytes.data(), static_cast<int64_t>(bytes.size())));
}

TEST(CPipe, ReadOfNothingReturnsAtOnceWithoutTouchingTheDescriptor) {
  auto pipe = posix::CreatePipe(nullptr);
  // With the read end closed any real read would fail, so returning 0 for sizes 0 and -3 shows
  // that those never reach the descriptor.
  pipe->CloseReadEnd();
  char buffer[4];
  EXPECT_EQ(0, pipe->Read(buffer, 0));
  EXPECT_EQ(0, pipe->Read(buffer, -3));
}

TEST(CPipe, ReadsUntilEndOfFile) {
  auto pipe = posix::CreatePipe(nullptr);
  put(pipe, "abc");
  pipe->CloseWriteEnd();
  char buffer[10] = {};
  EXPECT_EQ(3, pipe->Read(buffer, sizeof(buffer)));
  EXPECT_EQ("abc", std::string(buffer, 3));
  EXPECT_EQ(0, pipe->Read(buffer, sizeof(buffer)));
}

TEST(CPipe, ShortReadReturnsAtOnceWhileLongReadWaitsForTheInterrupt) {
  auto interrupt = boost::make_shared<posix::CPipeInterrupt>();
  auto pipe = posix::CreatePipe(interrupt);
  put(pipe, "abc");
  char one = 0;
  // A one-byte request is filled from pending data at once. The later ten-byte request, with only
  // "bcd" pending, keeps waiting until the interrupt and then returns the 3 bytes it has.
  EXPECT_EQ(1, pipe->Read(&one, 1));
  EXPECT_EQ('a', one);
  put(pipe, "d");

  char buffer[10] = {};
  auto reader = std::async(std::launch::async, [&] { return pipe->Read(buffer, sizeof(buffer)); });
  // Still pending after kSettle shows that the read is waiting for more data.
  EXPECT_EQ(std::future_status::timeout, reader.wait_for(kSettle));
  interrupt->Signal();
  ASSERT_EQ(std::future_status::ready, reader.wait_for(5s));
  EXPECT_EQ(3, reader.get());
  EXPECT_EQ("bcd", std::string(buffer, 3));
}

TEST(CPipe, PendingDataWinsOverASignalledInterrupt) {
  auto interrupt = boost::make_shared<posix::CPipeInterrupt>();
  auto pipe = posix::CreatePipe(interrupt);
  // The interrupt is signalled before the data arrives. The read still returns the 5 pending
  // bytes, and the signalled interrupt then ends later reads with 0.
  interrupt->Signal();
  put(pipe, "12345");
  char buffer[10] = {};
  EXPECT_EQ(5, pipe->Read(buffer, sizeof(buffer)));
  EXPECT_EQ("12345", std::string(buffer, 5));
  EXPECT_EQ(0, pipe->Read(buffer, sizeof(buffer)));  // write end still open: the interrupt ends it
  interrupt->Signal();                               // a second signal only adds bytes
  EXPECT_EQ(0, pipe->Read(buffer, sizeof(buffer)));
}

TEST(CPipe, OneSignalEndsTheWaitsOfEveryPipeSharingTheInterrupt) {
  auto interrupt = boost::make_shared<posix::CPipeInterrupt>();
  auto first = posix::CreatePipe(interrupt);
  auto second = posix::CreatePipe(interrupt);
  char a[4], b[4];
  // Two readers block on empty pipes, and both must finish with 0 after a single Signal.
  auto reader1 = std::async(std::launch::async, [&] { return first->Read(a, sizeof(a)); });
  auto reader2 = std::async(std::launch::async, [&] { return second->Read(b, sizeof(b)); });
  EXPECT_EQ(std::future_status::timeout, reader1.wait_for(kSettle));
  interrupt->Signal();
  ASSERT_EQ(std::future_status::ready, reader1.wait_for(5s));
  ASSERT_EQ(std::future_status::ready, reader2.wait_for(5s));
  EXPECT_EQ(0, reader1.get());
  EXPECT_EQ(0, reader2.get());
}

TEST(CPipe, WriteLargerThanThePipeBufferArrivesWhole) {
  auto pipe = posix::CreatePipe(nullptr);
  // 1 MiB is larger than a pipe buffer, so Write runs on another thread and can only finish while
  // this loop drains the pipe; i * 7 gives a varying byte pattern.
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  auto writer = std::async(std::launch::async, [&] {
    const int64_t written = pipe->Write(data.data(), static_cast<int64_t>(data.size()));
    pipe->CloseWriteEnd();
    return written;
  });
  // One spare byte keeps the requested size above 0 after all the data has come. The loop
  // therefore ends on end of file rather than on a zero-sized read, and any extra byte would show
  // up in total.
  std::string received(data.size() + 1, '\0');
  int64_t total = 0;
  for (int64_t n; (n = pipe->Read(&received[total], static_cast<int64_t>(received.size()) - total)) > 0;)
    total += n;
  EXPECT_EQ(static_cast<int64_t>(data.size()), writer.get());
  EXPECT_EQ(static_cast<int64_t>(data.size()), total);
  received.resize(static_cast<size_t>(total));
  EXPECT_TRUE(received == data);
}

TEST(CPipe, WriteOfNothingOrOnAClosedPipeReturnsZero) {
  auto pipe = posix::CreatePipe(nullptr);
  EXPECT_EQ(0, pipe->Write("x", 0));
  // After Close both getters give -1, and Write returns 0 instead of failing.
  pipe->Close();
  EXPECT_EQ(-1, pipe->GetReadFd());
  EXPECT_EQ(-1, pipe->GetWriteFd());
  EXPECT_EQ(0, pipe->Write("x", 1));
}

TEST(CPipe, SystemCallFailuresNameTheStep) {
  auto pipe = posix::CreatePipe(nullptr);
  pipe->CloseWriteEnd();  // the closed flag stays clear, so the write is attempted
  EXPECT_EQ(std::string(strerror(EBADF)) + "\nFailed to write data into pipe.",
            what_of([&] { pipe->Write("x", 1); }));
  // Attaching standard output and standard error uses the closed write end; standard input needs
  // the read end, which is closed next.
  EXPECT_EQ(std::string(strerror(EBADF)) + "\nFailed to attach pipe to std out.",
            what_of([&] { pipe->AttachToStdOut(); }));
  EXPECT_EQ(std::string(strerror(EBADF)) + "\nFailed to attach pipe to std err.",
            what_of([&] { pipe->AttachToStdErr(); }));
  pipe->CloseReadEnd();
  EXPECT_EQ(std::string(strerror(EBADF)) + "\nFailed to attach pipe to std in.",
            what_of([&] { pipe->AttachToStdIn(); }));
}

TEST(CPipe, ReadOnADescriptorThatIsNotOpenIsAnInvalidPollRequest) {
  // Duplicating and then closing gives a descriptor number known not to be open, which CreatePipe
  // takes as the read end with no write end.
  const int stale = dup(STDIN_FILENO);
  ASSERT_NE(-1, stale);
  close(stale);
  auto pipe = posix::CreatePipe(stale, -1, nullptr);
  char buffer[4];
  EXPECT_EQ("Invalid poll request", what_of([&] { pipe->Read(buffer, sizeof(buffer)); }));
}

TEST(CPipe, ChildWritesThroughAttachedStandardOutput) {
  auto pipe = posix::CreatePipe(nullptr);
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    pipe->AttachToStdOut();
    // Close drops the child's own pipe descriptors, so the child keeps only its standard output.
    pipe->Close();
    const char text[] = "from child";
    _exit(write(STDOUT_FILENO, text, sizeof(text) - 1) == sizeof(text) - 1 ? 0 : 1);
  }
  // Closing the parent's write end lets end of file arrive once the child exits; Read then returns
  // the 10 bytes of "from child".
  pipe->CloseWriteEnd();
  char buffer[32] = {};
  EXPECT_EQ(10, pipe->Read(buffer, sizeof(buffer)));
  EXPECT_EQ("from child", std::string(buffer, 10));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CPipe, DescriptorsAreInheritedButInterruptDescriptorsAreNot) {
  auto interrupt = boost::make_shared<posix::CPipeInterrupt>();
  auto pipe = posix::CreatePipe(interrupt);
  // Interrupt descriptors are close-on-exec while pipe ends are not, so only the pipe ends pass
  // into an executed program.
  EXPECT_TRUE(is_close_on_exec(interrupt->GetReadFd()));
  EXPECT_TRUE(is_close_on_exec(interrupt->GetWriteFd()));
  EXPECT_FALSE(is_close_on_exec(pipe->GetReadFd()));
  EXPECT_FALSE(is_close_on_exec(pipe->GetWriteFd()));
}

TEST(CPipe, DestructionClosesBothEnds) {
  int read_fd, write_fd;
  {
    auto pipe = posix::CreatePipe(nullptr);
    read_fd = pipe->GetReadFd();
    write_fd = pipe->GetWriteFd();
  }
  EXPECT_FALSE(is_open(read_fd));
  EXPECT_FALSE(is_open(write_fd));
}

TEST(SetCloseOnExec, MarksTheDescriptorAndReportsABadOne) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  posix::SetCloseOnExec(fds[0]);
  EXPECT_TRUE(is_close_on_exec(fds[0]));
  EXPECT_FALSE(is_close_on_exec(fds[1]));
  close(fds[0]);
  close(fds[1]);
  try {
    // fds[0] is already closed, so the first step, reading the descriptor flags, fails with EBADF.
    posix::SetCloseOnExec(fds[0]);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(EBADF, e.GetErrno());
    EXPECT_EQ(std::string(strerror(EBADF)) + "\nFailed to get file descriptor flags", e.what());
  }
}

TEST(CPipe, ToAsyncPipeHandsOverBothDescriptors) {
  auto pipe = posix::CreatePipe(nullptr);
  const int read_fd = pipe->GetReadFd();
  const int write_fd = pipe->GetWriteFd();
  {
    boost::shared_ptr<posix::CAsyncPipe> async = pipe->ToAsyncPipe();
    // Both descriptors move to the CAsyncPipe, which switches them to non-blocking mode and closes
    // them when it is destroyed.
    EXPECT_EQ(-1, pipe->GetReadFd());
    EXPECT_EQ(-1, pipe->GetWriteFd());
    EXPECT_EQ(0, pipe->Write("x", 1));  // closed: it owns nothing any more
    EXPECT_EQ(read_fd, async->GetReadFd());
    EXPECT_EQ(write_fd, async->GetWriteFd());
    EXPECT_FALSE(async->IsClosed());
    EXPECT_TRUE(is_non_blocking(read_fd));
    EXPECT_TRUE(is_non_blocking(write_fd));
  }
  EXPECT_FALSE(is_open(read_fd));
  EXPECT_FALSE(is_open(write_fd));
}

TEST(CAsyncPipe, AcceptsOneMissingEndButNotTwo) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  {
    // One end may be -1; the pipe then owns and later closes only the end it was given, leaving
    // fds[0] open.
    posix::CAsyncPipe write_only(-1, fds[1]);
    EXPECT_TRUE(is_non_blocking(fds[1]));
    EXPECT_FALSE(is_non_blocking(fds[0]));
  }
  EXPECT_FALSE(is_open(fds[1]));
  EXPECT_TRUE(is_open(fds[0]));
  close(fds[0]);

  // A pipe with both ends missing is refused in the constructor.
  EXPECT_EQ("Bad pipe files descriptors.", what_of([] { posix::CAsyncPipe none(-1, -1); }));
}

TEST(CAsyncPipe, CloseEndsOwnershipOfBothEnds) {
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  posix::CAsyncPipe pipe(fds[0], fds[1]);
  // CloseRead alone leaves the pipe open; IsClosed turns true only after Close has released the
  // write end too.
  pipe.CloseRead();
  EXPECT_FALSE(pipe.IsClosed());
  EXPECT_EQ(-1, pipe.GetReadFd());
  EXPECT_FALSE(is_open(fds[0]));
  pipe.Close();
  EXPECT_TRUE(pipe.IsClosed());
  EXPECT_EQ(-1, pipe.GetWriteFd());
  EXPECT_FALSE(is_open(fds[1]));
}

using pipe_dev_t = io::TPipeIoDev<boost::shared_ptr<posix::CPipe>>;

TEST(TPipeIoDev, MissingEndpointsAreReportedWithTheSize) {
  auto pipe = posix::CreatePipe(nullptr);
  // The first argument is the pipe read from and the second the pipe written to. With no write
  // pipe, the write throws runtime_exc_t whose text adds a --tr: line naming the size 7.
  boost::shared_ptr<io::io_dev_t> stderr_dev = boost::make_shared<pipe_dev_t>(pipe, nullptr);
  try {
    stderr_dev->write("1234567", 7);
    FAIL() << "no exception";
  } catch (const exc::runtime_exc_t& e) {
    EXPECT_STREQ("No pipe write endpoint provided.\n--tr:Failed to write into pipe. Data size: [7].",
                 e.what());
  }
  boost::shared_ptr<io::io_dev_t> stdin_dev = boost::make_shared<pipe_dev_t>(nullptr, pipe);
  char buffer[3];
  EXPECT_EQ("No pipe read endpoint provided.\n--tr:Failed to read from pipe. Data size: [3].",
            what_of([&] { stdin_dev->read(buffer, sizeof(buffer)); }));
}

TEST(TPipeIoDev, PipeFailuresKeepTheirTypeAndGainTheTrace) {
  auto pipe = posix::CreatePipe(nullptr);
  pipe->CloseWriteEnd();
  pipe_dev_t dev(nullptr, pipe);
  try {
    // Writing to a closed end raises errno_exc_t from CPipe, and the adapter rethrows the same
    // type with its trace appended.
    dev.write("ab", 2);
    FAIL() << "no exception";
  } catch (const posix::errno_exc_t& e) {
    EXPECT_EQ(EBADF, e.GetErrno());
    EXPECT_EQ(std::string(strerror(EBADF)) +
                  "\nFailed to write data into pipe.\n--tr:Failed to write into pipe. Data size: [2].",
              e.what());
  }
}

TEST(TPipeIoDev, MovesBytesAndClosesBothPipes) {
  auto to_child = posix::CreatePipe(nullptr);
  auto from_child = posix::CreatePipe(nullptr);
  boost::shared_ptr<io::io_dev_t> dev = boost::make_shared<pipe_dev_t>(from_child, to_child);
  // dev writes into to_child and reads from from_child.
  EXPECT_EQ(4u, dev->write("ping", 4));
  char buffer[4];
  EXPECT_EQ(4, to_child->Read(buffer, 4));
  put(from_child, "pong");
  from_child->CloseWriteEnd();
  EXPECT_EQ(4u, dev->read(buffer, sizeof(buffer)));
  EXPECT_EQ("pong", std::string(buffer, 4));

  // close_device closes both wrapped pipes, after which writes through dev return 0.
  io::close_device(dev);
  EXPECT_EQ(-1, to_child->GetReadFd());
  EXPECT_EQ(-1, to_child->GetWriteFd());
  EXPECT_EQ(-1, from_child->GetReadFd());
  EXPECT_EQ(0u, dev->write("x", 1));
}

}  // namespace
