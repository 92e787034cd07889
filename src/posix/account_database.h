#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

#include <cstddef>

namespace posix {

// The C library's password and group database calls through which the user and group records read
// the system's accounts. The process uses the C library's own; tests put scripted ones in their place
// to produce entries, ERANGE answers and errors that a real database does not give on demand.
struct account_database_t {
  int (*getpwnam_r)(const char* name, struct passwd* entry, char* buffer, size_t size,
                    struct passwd** result);
  int (*getpwuid_r)(uid_t uid, struct passwd* entry, char* buffer, size_t size, struct passwd** result);
  int (*getgrnam_r)(const char* name, struct group* entry, char* buffer, size_t size, struct group** result);
  int (*getgrgid_r)(gid_t gid, struct group* entry, char* buffer, size_t size, struct group** result);
  struct passwd* (*getpwuid)(uid_t uid);
  void (*setgrent)();
  struct group* (*getgrent)();
  void (*endgrent)();
  void (*setpwent)();
  struct passwd* (*getpwent)();
  void (*endpwent)();
};

// The calls in use: the C library's unless a test installed others.
const account_database_t& account_database();

namespace detail {
// Installs `database` (which must outlive its use) for the whole process and returns the one it
// replaces; null restores the C library's calls.
const account_database_t* set_account_database(const account_database_t* database);
}  // namespace detail

}  // namespace posix
