#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "posixsignalsafelib/signal_log_target.h"
#include "support/read_file.h"

namespace posixsignalsafelib_test {

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Installs a three-argument handler, as the library's handlers are, for `signal` with an empty mask.
inline void InstallSigInfoHandler(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, nullptr);
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The exit status of a child whose body threw.
constexpr int kChildThrew = 101;

// How a forked child ended and what it left on standard error.
struct SChildResult {
  int status = 0;
  std::string standardError;

  bool KilledBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
  bool ExitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// A private folder per test, removed afterwards; crash reports and the children's standard error
// land in it.
class CTempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/crashlog-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }

  void TearDown() override {
    const std::string command = "rm -rf '" + m_dir + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  // Runs `body` in a forked child whose standard error goes to a file; the child exits with 0 when
  // the body returns, and with kChildThrew, the exception's text on its standard error, when it
  // throws: the child must never return into the copy of the test program it runs in. The log target
  // and the tracer seam are the child's own from the fork on.
  SChildResult RunInChild(const std::function<void()>& body) {
    const std::string errorPath = Path("stderr." + std::to_string(++m_children));
    const pid_t child = fork();
    if (child == 0) RunBodyAndExit(errorPath, body);
    SChildResult result;
    EXPECT_GT(child, 0);
    EXPECT_EQ(waitpid(child, &result.status, 0), child);
    result.standardError = read_file(errorPath);
    return result;
  }

  // As RunInChild, for a child that waits for a signal from outside: the body calls `ready` once it
  // is set up, and the parent, which waits for that, then calls `whenReady` with the child's pid (to
  // send it a signal). A child that ends without saying it is ready is not signalled.
  SChildResult RunInChildWhenReady(const std::function<void(const std::function<void()>& ready)>& body,
                                   const std::function<void(pid_t child)>& whenReady) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const std::string errorPath = Path("stderr." + std::to_string(++m_children));
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      const int readyFd = fds[1];
      RunBodyAndExit(errorPath, [&] {
        body([readyFd] {
          (void)!write(readyFd, "ready", 5);
          close(readyFd);
        });
      });
    }
    close(fds[1]);
    std::string said;
    char buffer[16];
    for (ssize_t n; said.size() < 5 && (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0)
        said.append(buffer, static_cast<size_t>(n));
      else if (errno != EINTR)
        break;
    }
    close(fds[0]);
    if (child > 0 && said == "ready") whenReady(child);
    SChildResult result;
    EXPECT_GT(child, 0);
    EXPECT_EQ(waitpid(child, &result.status, 0), child);
    result.standardError = read_file(errorPath);
    return result;
  }

  std::string m_dir;
  int m_children = 0;

 private:
  // The child's side: standard error to `errorPath`, then `body`, then _exit.
  [[noreturn]] static void RunBodyAndExit(const std::string& errorPath, const std::function<void()>& body) {
    const int error = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (error < 0 || dup2(error, 2) < 0) _exit(100);
    close(error);
    try {
      body();
    } catch (const std::exception& e) {
      const std::string text = std::string("exception: ") + e.what() + "\n";
      (void)!write(2, text.data(), text.size());
      _exit(kChildThrew);
    } catch (...) {
      _exit(kChildThrew);
    }
    _exit(0);
  }
};

// Whether every thread of the process but the caller sleeps in the kernel ('S' in its stat line).
inline bool OtherThreadsSleep() {
  const std::string self = std::to_string(syscall(SYS_gettid));
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  bool sleeping = true;
  while (const dirent* entry = readdir(tasks)) {
    const std::string task = entry->d_name;
    if (task == "." || task == ".." || task == self) continue;
    const std::string stat = read_file("/proc/self/task/" + task + "/stat");
    const std::string::size_type end_of_name = stat.rfind(") ");
    if (end_of_name != std::string::npos && end_of_name + 2 < stat.size() && stat[end_of_name + 2] != 'S') {
      sleeping = false;
    }
  }
  closedir(tasks);
  return sleeping;
}

// The kernel task ids of this process's threads.
inline std::set<std::string> Tasks() {
  std::set<std::string> tasks;
  DIR* folder = opendir("/proc/self/task");
  if (folder == nullptr) return tasks;
  while (const dirent* entry = readdir(folder)) {
    const std::string task = entry->d_name;
    if (task != "." && task != "..") tasks.insert(task);
  }
  closedir(folder);
  return tasks;
}

// The threads started since `before` was taken.
inline std::set<std::string> TasksSince(const std::set<std::string>& before) {
  std::set<std::string> started;
  for (const std::string& task : Tasks()) {
    if (before.count(task) == 0) started.insert(task);
  }
  return started;
}

// The threads that `start` leaves running. One thread is started and joined first, so that a helper
// thread of the runtime is up before the count (ThreadSanitizer starts one with the first thread after
// a fork).
inline std::set<std::string> TasksStartedBy(const std::function<void()>& start) {
  std::thread([] {}).join();
  const std::set<std::string> before = Tasks();
  start();
  return TasksSince(before);
}

// Waits up to ten seconds until every thread of `tasks` has left the process. A thread's last log line
// comes before its last steps (its finished event among them); only a thread that has left the
// process has surely taken them all.
inline bool AwaitTasksGone(const std::set<std::string>& tasks) {
  for (int i = 0; i < 10000; ++i) {
    bool gone = true;
    for (const std::string& task : tasks) {
      gone = gone && access(("/proc/self/task/" + task).c_str(), F_OK) != 0;
    }
    if (gone) return true;
    usleep(1000);
  }
  return false;
}

// Called before a test signals a thread that waits on a semaphore (the Ctrl-C thread). ThreadSanitizer
// runs a handler at once only while the receiving thread is inside a blocking call; a signal that
// arrives just before the call is deferred to the thread's next intercepted call, and lost when that
// call is the wait itself (a thread that unblocks SIGINT and waits on a semaphore, signalled by the
// main thread: under ThreadSanitizer the handler never ran in 23 of 300 runs, without it it always
// did). Under ThreadSanitizer this waits until the other threads sleep; elsewhere the signal is sent
// at once, the harder case.
inline void AwaitOtherThreadsAsleep() {
#if defined(__SANITIZE_THREAD__)
  for (int i = 0; i < 10000 && !OtherThreadsSleep(); ++i) usleep(1000);
#endif
}

// For a child about to die by a signal whose default action dumps core (SIGQUIT, SIGFPE): no core file.
inline void NoCoreDump() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Clears the process-wide log target, as it is at program start.
inline void ResetSignalLogTarget() { posixsignalsafelib::GetSignalLogTarget() = {}; }

}  // namespace posixsignalsafelib_test
