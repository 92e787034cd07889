/*
 * Tests the poll helpers from pipe_polling and CAsyncPipe, which takes over a pipe's two
 * descriptors. Most cases run from one table: each action returns a string, and outcome turns a
 * thrown exception into its message, so results and error chains compare alike. The expected texts
 * show the inner error text and any stack marker first, followed by the CAsyncPipe context line.
 * Separate tests cover a failing poll over too many entries, the descriptor-map variant, a signal
 * arriving during an unlimited wait, and quiet closing on destruction.
 */
#include "posix/async_pipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "exc/errno_exc.h"
#include "posix/pipe_polling.h"
#include "support/log_lines.h"

namespace {

using posix::CAsyncPipe;

// Poll error handler passed to the helpers; it turns the errno value into a thrown errno
// exception.
void throw_errno(int error) { posix::ThrowErrnoExc(error); }

// Returns the action's string, or the message of any std::exception it throws, so that both
// outcomes compare as text.
std::string outcome(const std::function<std::string()>& action) {
  try {
    return action();
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::string yes_no(bool value) { return value ? "true" : "false"; }

// A plain pipe whose ends are closed at the end of the scope unless handed on.
struct raw_pipe_t {
  // Both ends stay -1 when pipe fails, and the destructor then closes nothing.
  int read = -1;
  int write = -1;
  raw_pipe_t() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~raw_pipe_t() {
    if (read != -1) ::close(read);
    if (write != -1) ::close(write);
  }
  void close_read() {
    ::close(read);
    // Resetting to -1 keeps the destructor from closing the same number a second time.
    read = -1;
  }
  void close_write() {
    ::close(write);
    write = -1;
  }
};

// A CAsyncPipe that owns a fresh pipe.
struct async_t {
  raw_pipe_t fds;
  CAsyncPipe pipe;
  // fds is declared first and therefore built first, which gives the pipe valid descriptors.
  // Setting them to -1 afterwards hands ownership over, so only CAsyncPipe closes them.
  async_t() : pipe(fds.read, fds.write) { fds.read = fds.write = -1; }
};

// The marker the expected cast-error messages carry after their own text.
const std::string kStack = "\n--tr:Stack:";

std::string error_text(int error) { return posix::errno_exc_t::GetErrorText(error); }

TEST(AsyncPipe, PollHelpersAndPipeOperations) {
  struct Case {
    const char* what;
    std::function<std::string()> action;
    std::string expected;
  };
  const Case cases[] = {
      {"an empty pipe is not readable at once",
       [] {
         raw_pipe_t fds;
         pollfd entry{};
         // A zero timeout turns each wait into a non-blocking check.
         return yes_no(posix::WaitForRead(throw_errno, fds.read, 0, entry));
       },
       "false"},
      {"a write wait asks for POLLOUT and POLLWRBAND",
       [] {
         raw_pipe_t fds;
         pollfd entry{};
         const bool ready = posix::WaitForWrite(throw_errno, fds.write, 0, entry);
         return yes_no(ready) + " " + std::to_string(entry.events);
       },
       "true " + std::to_string(POLLOUT | POLLWRBAND)},
      {"a time-out beyond an int",
       [] {
         raw_pipe_t fds;
         pollfd entry{};
         // 2147483648 is one past INT_MAX, the largest timeout that poll takes, so the narrowing
         // check throws instead of truncating the value.
         return yes_no(posix::WaitForRead(throw_errno, fds.read, 2147483648L, entry));
       },
       "Unable to cast value from [l] to [i]. Value: [2147483648]" + kStack},
      {"the same through the pipe", [] { return yes_no(async_t().pipe.WaitDataForRead(2147483648L)); },
       "Unable to cast value from [l] to [i]. Value: [2147483648]" + kStack +
           "\n--tr:CAsyncPipe: Unable to wait data for read (timeout: 2147483648 ms)."},
      {"a closed descriptor",
       [] {
         raw_pipe_t fds;
         const int closed = fds.read;
         fds.close_read();
         pollfd entry{};
         posix::WaitForRead(throw_errno, closed, 0, entry);
         posix::CheckPipePollErrors(entry);
         // The closed number yields POLLNVAL, and CheckPipePollErrors throws on it.
         return std::string("no error");
       },
       "Error occurred in pipe: [POLLNVAL]"},
      {"a descriptor closed behind the pipe's back",
       [] {
         async_t async;
         ::close(async.pipe.GetReadFd());
         return yes_no(async.pipe.WaitDataForRead(0));
       },
       "Error occurred in pipe: [POLLNVAL]\n--tr:CAsyncPipe: Unable to wait data for read (timeout: 0 ms)."},
      {"a hang-up alone is neither data nor an error",
       [] {
         raw_pipe_t fds;
         fds.close_write();
         pollfd entry{};
         const bool ready = posix::WaitForRead(throw_errno, fds.read, 0, entry);
         posix::CheckPipePollErrors(entry);
         // Only POLLHUP is set: the read wait reports no data, and CheckPipePollErrors lets it
         // pass.
         return yes_no(ready) + " " + std::to_string(entry.revents);
       },
       "false " + std::to_string(POLLHUP)},
      {"writing with no reader left",
       [] {
         async_t async;
         async.pipe.CloseRead();
         // With the read end gone, the write end reports POLLERR, which the pipe turns into an
         // exception.
         return yes_no(async.pipe.WaitDataForWrite(0));
       },
       "Error occurred in pipe: [POLLERR]\n--tr:CAsyncPipe: Unable to wait data for write (timeout: 0 ms)."},
      {"waits on data and room",
       [] {
         async_t async;
         const std::string empty = yes_no(async.pipe.WaitDataForRead(0));
         const std::string room = yes_no(async.pipe.WaitDataForWrite(0));
         async.pipe.Write("x", 1);
         return empty + " " + room + " " + yes_no(async.pipe.WaitDataForRead(0));
       },
       "false true true"},
      {"reading an empty pipe, then to the end",
       [] {
         async_t async;
         char buffer[8];
         // An empty pipe reads as -1 and the end of data after CloseWrite as 0, with the three
         // bytes read in between.
         const int64_t empty = async.pipe.Read(buffer, sizeof buffer);
         async.pipe.Write("abc", 3);
         async.pipe.CloseWrite();
         const int64_t data = async.pipe.Read(buffer, sizeof buffer);
         const int64_t end = async.pipe.Read(buffer, sizeof buffer);
         return std::to_string(empty) + " " + std::string(buffer, static_cast<size_t>(data)) + " " +
                std::to_string(end);
       },
       "-1 abc 0"},
      {"writing into a full pipe",
       [] {
         async_t async;
         const std::vector<char> block(65536, 'x');
         int64_t total = 0;
         int64_t written = 0;
         while ((written = async.pipe.Write(block.data(), block.size())) > 0) total += written;
         return std::to_string(written) + " after " + std::to_string(total);
       },
       "0 after 65536"},
      {"reading after Close",
       [] {
         async_t async;
         // After Close the pipe refuses with its own message. After CloseRead or CloseWrite, as in
         // the cases below, the call is made and fails with EBADF instead.
         async.pipe.Close();
         char byte;
         return std::to_string(async.pipe.Read(&byte, 1));
       },
       "Pipe was closed.\nCAsyncPipe: Unable to read data from async pipe."},
      {"writing after Close",
       [] {
         async_t async;
         async.pipe.Close();
         return std::to_string(async.pipe.Write("x", 1));
       },
       "Pipe was closed.\nCAsyncPipe: Unable to write data to async pipe."},
      {"reading after CloseRead",
       [] {
         async_t async;
         async.pipe.CloseRead();
         char byte;
         return std::to_string(async.pipe.Read(&byte, 1));
       },
       error_text(EBADF) +
           "\nFailed to read data from pipe.\nCAsyncPipe: Unable to read data from async pipe."},
      {"writing after CloseWrite",
       [] {
         async_t async;
         async.pipe.CloseWrite();
         return std::to_string(async.pipe.Write("x", 1));
       },
       error_text(EBADF) +
           "\nFailed to write data into pipe.\nCAsyncPipe: Unable to write data to async pipe."},
      {"a wait without limit on a closed end",
       [] {
         async_t async;
         async.pipe.CloseRead();
         // A wait with no limit (-1) on a closed end is refused at once rather than left waiting
         // forever.
         return yes_no(async.pipe.WaitDataForRead(-1));
       },
       "The read end of the pipe is closed.\n--tr:CAsyncPipe: Unable to wait data for read (timeout: -1 "
       "ms)."},
      {"the same after Close, for writing",
       [] {
         async_t async;
         async.pipe.Close();
         return yes_no(async.pipe.WaitDataForWrite(-1));
       },
       "The write end of the pipe is closed.\n--tr:CAsyncPipe: Unable to wait data for write (timeout: -1 "
       "ms)."},
  };
  // c.what labels any case that fails.
  for (const Case& c : cases) EXPECT_EQ(c.expected, outcome(c.action)) << c.what;
}

// More entries than the process may open make poll fail with EINVAL before it reads any of them; the
// entries still exist, since a failed poll clears the returned events of every entry it was given.
TEST(AsyncPipe, APollErrorReachesTheHandlerWithTheEventsCleared) {
  rlimit limit{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  // The test needs one entry more than the limit, so a huge limit would mean a huge vector.
  if (limit.rlim_cur > (1u << 20)) GTEST_SKIP() << "descriptor limit too large to exceed: " << limit.rlim_cur;
  // Each entry starts with revents already set to POLLIN, so the clearing checked below is
  // visible.
  std::vector<pollfd> entries(static_cast<size_t>(limit.rlim_cur) + 1, pollfd{0, POLLIN, POLLIN});
  int seen = 0;
  EXPECT_TRUE(
      posix::PollDescriptors([&seen](int error) { seen = error; }, entries.data(), entries.size(), 0));
  EXPECT_EQ(EINVAL, seen);
  EXPECT_EQ(0, entries.front().revents);
  EXPECT_EQ(0, entries.back().revents);

  // With throw_errno the same failure surfaces as the errno text; with an empty handler, calling
  // it throws std::bad_function_call.
  EXPECT_EQ(error_text(EINVAL), outcome([&] {
              return yes_no(posix::PollDescriptors(throw_errno, entries.data(), entries.size(), 0));
            }));
  EXPECT_EQ("bad_function_call", outcome([&] {
              return yes_no(
                  posix::PollDescriptors(posix::poll_error_handler_t(), entries.data(), entries.size(), 0));
            }));
}

TEST(AsyncPipe, ADescriptorMapPollsEveryRequest) {
  raw_pipe_t first;
  raw_pipe_t second;
  // Only the second pipe has data. Of the three requests, first.read therefore gets no event,
  // second.read gets POLLIN and first.write gets POLLOUT.
  ASSERT_EQ(1, ::write(second.write, "x", 1));
  std::vector<pollfd> entries;
  EXPECT_TRUE(posix::PollDescriptorMap(
      throw_errno, {{first.read, POLLIN}, {second.read, POLLIN}, {first.write, POLLOUT}}, 0, entries));
  ASSERT_EQ(3u, entries.size());
  for (const pollfd& entry : entries) {
    // Entries are matched by descriptor, not by position.
    const short expected = entry.fd == first.read ? 0 : entry.fd == second.read ? POLLIN : POLLOUT;
    EXPECT_EQ(expected, entry.revents) << "descriptor " << entry.fd;
  }
}

// Atomic because the handler runs on the waiting thread while the main thread reads the counter.
std::atomic<int> g_signals{0};
void count_signal(int) { ++g_signals; }

// Whether the thread sleeps in the kernel, so that a signal now interrupts its poll.
bool sleeping(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows ") " after the command name. rfind finds the last parenthesis in case
  // the name itself contains one, and S means an interruptible sleep.
  const size_t end = line.rfind(')');
  return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'S';
}

// Polls `condition` every millisecond for at most ten seconds; false when it never came true.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(AsyncPipe, ASignalDoesNotEndAWait) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = &count_signal;  // no SA_RESTART: poll returns EINTR
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));
  g_signals = 0;

  async_t async;
  std::atomic<pid_t> waiter{0};
  std::atomic<bool> done{false};
  bool ready = false;
  std::string failure;
  std::thread thread([&] {
    // An earlier test of this process may have left SIGUSR1 blocked, and a new thread inherits that.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    // The kernel thread id, because /proc/self/task is keyed by it and not by the pthread handle.
    waiter = ::gettid();
    try {
      ready = async.pipe.WaitDataForRead(-1);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    done = true;
  });
  const pthread_t handle = thread.native_handle();
  // Only once the waiter sleeps in the kernel is the signal sure to interrupt its wait rather than
  // arrive before it.
  EXPECT_TRUE(eventually([&] { return waiter != 0 && sleeping(waiter); }));
  // pthread_kill targets the waiting thread itself, rather than whichever thread the kernel would
  // pick for a process signal.
  EXPECT_EQ(0, pthread_kill(handle, SIGUSR1));
  EXPECT_TRUE(eventually([&] { return g_signals != 0 || done; }));
  // A wait that the signal ended has returned by now; one that goes on sleeps in poll again.
  EXPECT_TRUE(eventually([&] { return done || sleeping(waiter); }));
  // One byte of data releases a wait that survived the signal. ready being true with no failure
  // then shows that the interrupted poll went on waiting.
  EXPECT_EQ(1, ::write(async.pipe.GetWriteFd(), "x", 1));
  thread.join();
  // Restores the handler that was in place before this test.
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ("", failure);
  EXPECT_TRUE(ready);
  EXPECT_EQ(1, g_signals);
}

TEST(AsyncPipe, DestroyingClosesBothEndsQuietly) {
  int read_fd = -1;
  int write_fd = -1;
  log_lines_t log;
  {
    async_t async;
    read_fd = async.pipe.GetReadFd();
    write_fd = async.pipe.GetWriteFd();
  }
  // F_GETFD on a closed descriptor returns -1, so both ends were closed by the destructor, and the
  // next check shows that no close failure was logged.
  EXPECT_EQ(-1, ::fcntl(read_fd, F_GETFD));
  EXPECT_EQ(-1, ::fcntl(write_fd, F_GETFD));
  EXPECT_TRUE(log.With("Unable to close async pipe.").empty());
}

}  // namespace
