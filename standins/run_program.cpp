#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>

#include "failure.h"
#include "interruption.h"

namespace standin {

int RunProgram(const Args& argv, const Args& environment, const std::string* input, unsigned timeLimitSeconds,
               bool* timedOut) {
  if (timedOut != nullptr) *timedOut = false;
  // The child writes to the same descriptors: what this process printed must come first.
  std::cout.flush();
  std::cerr.flush();
  int pipeFds[2] = {-1, -1};
  if (input != nullptr && pipe(pipeFds) != 0) throw Failure(1, "cannot create a pipe: " + ErrnoText());
  sigset_t previousMask = BlockInterrupts();
  pid_t child = fork();
  if (child < 0) {
    std::string reason = ErrnoText();
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (input != nullptr) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    throw Failure(1, "cannot start " + argv[0] + ": " + reason);
  }
  if (child == 0) {
    RestoreInterruptActionsInChild();
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    int in = input != nullptr ? pipeFds[0] : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    if (input != nullptr) {
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    std::vector<char*> args, env;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args.data(), env.data());
    std::string message = "cannot run " + argv[0] + ": " + ErrnoText() + "\n";
    (void)!write(2, message.data(), message.size());
    _exit(127);
  }
  PassInterruptsTo(child);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  // A program that stops reading early has what it wanted; any other failure to pass it all of its
  // input fails the run once the program has ended.
  std::string inputFailure;
  if (input != nullptr) {
    close(pipeFds[0]);
    // A script that stops reading early must not kill us with SIGPIPE.
    auto previous = signal(SIGPIPE, SIG_IGN);
    size_t done = 0;
    while (done < input->size()) {
      ssize_t put = write(pipeFds[1], input->data() + done, input->size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0 && errno != EPIPE)
        inputFailure = "cannot pass its input to " + argv[0] + ": " + ErrnoText();
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    if (close(pipeFds[1]) != 0 && errno != EPIPE && inputFailure.empty())
      inputFailure = "cannot pass its input to " + argv[0] + ": " + ErrnoText();
    signal(SIGPIPE, previous);
  }
  // The child is reaped only once no signal can be passed on to it any more, so that its process id
  // cannot have gone to another process by then.
  // With a time limit the child is looked at every 20 ms until it ends or is killed. Without one its
  // end is awaited in poll first, where a caught signal is handled (and passed on) at once in every
  // build: ThreadSanitizer holds a handler back while its thread is in waitid.
  const int watched = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  bool killed = false;
  siginfo_t ended{};
  for (;;) {
    const bool limited = timeLimitSeconds > 0 && !killed;
    if (!limited && watched != -1) {
      pollfd exited{watched, POLLIN, 0};
      while (poll(&exited, 1, -1) == -1 && errno == EINTR) {
      }
    }
    const int flags = WEXITED | WNOWAIT | (limited ? WNOHANG : 0);
    ended.si_pid = 0;
    if (waitid(P_PID, static_cast<id_t>(child), &ended, flags) == 0) {
      if (ended.si_pid != 0) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(child, SIGKILL);
        killed = true;
        if (timedOut != nullptr) *timedOut = true;
      } else {
        usleep(20000);
      }
    } else if (errno != EINTR) {
      std::string reason = ErrnoText();
      PassInterruptsTo(0);
      if (watched != -1) close(watched);
      throw Failure(1, "cannot wait for " + argv[0] + ": " + reason);
    }
  }
  if (watched != -1) close(watched);
  PassInterruptsTo(0);
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw Failure(1, "cannot wait for " + argv[0] + ": " + ErrnoText());
  if (!inputFailure.empty()) throw Failure(1, inputFailure);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace standin
