#pragma once

#include <cstddef>
#include <string>

#include "text/version.h"

// Single questions about the host. Lines go to the section "posix_system_info".
namespace posixsysteminfolib {

// The most that is read of the answer of which, uname or svcadm (the service manager's commands) on
// each stream: a longer answer fails naming the command, and costs no more memory than this.
inline constexpr std::size_t kToolAnswerBytes = 64 * 1024;

// The version of the distribution record; on Solaris the release read from uname (11.4.0.15), not a
// kernel build number.
SVersion GetKernelVersion();
// Always empty on this platform.
std::string GetKernelFlavour();
// Always false on this platform; logs that it was asked.
bool IsSystemVirtual();

// What `which` prints for the command, trailing line feeds removed, unexamined: an empty output is
// an empty result; one longer than kToolAnswerBytes fails. Runs `which` on every call. Development
// builds with a system root search the root's /usr/sbin and /usr/bin ahead of the caller's PATH, so
// that the stand-in tools are found.
std::string GetBinaryFullPath(const std::string& name);
// GetBinaryFullPath, or "" with a warning when it fails.
std::string TryGetBinaryFullPath(const std::string& name);

// A Linux release text such as "4.18.0-305.el8.x86_64": the first three "."-separated numbers of the
// part before the first "-", and a fourth only when there are exactly four. Missing parts are 0.
SVersion ParseKernelRelease(const std::string& release);
// Whether the kernel version is at least 3.16; below it, false with `noThrow`, else a failure.
bool IsStableBtrfsDriver(bool noThrow);

}  // namespace posixsysteminfolib
