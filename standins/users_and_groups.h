#pragma once

// The users and groups of this host, by name, for the owners that package files are given. They are
// the host's (the C library's lookup, with /etc/passwd and /etc/group), not the system root's: the
// stand-ins change owners on this host.

#include <sys/types.h>

#include <string>

namespace standin {

// The id of the user `name`: true with `uid` set when the system knows the name, false (`uid` left
// as it is) when it does not. Throws Failure (status 1) when it cannot tell: /etc/passwd is there but
// is not a regular file (a FIFO would hold the lookup for good), the lookup fails or its entry needs
// more than 16 MiB, or /etc/passwd lists the name that the lookup does not find (a line it skips).
bool FindUser(const std::string& name, uid_t& uid);
// The same for the group `name`, with /etc/group.
bool FindGroup(const std::string& name, gid_t& gid);

// Whether a line of `text`, the lines of /etc/passwd or /etc/group, is the entry of `name`: starts
// with "name:" after blanks, which the C library skips too. A name that is empty or holds ':' or a
// line end is no one's.
bool ListsName(const std::string& text, const std::string& name);

}  // namespace standin
