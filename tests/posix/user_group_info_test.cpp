/*
 * Tests the user and group lookups three ways: against the machine's real passwd and group
 * databases, against a scripted account database, and, as root only, in forked children that
 * change their ids. The ScriptedAccounts fixture installs kScripted with
 * posix::detail::set_account_database in SetUp and restores the previous database in TearDown, so
 * scripted tests must use that fixture. All scripted functions share the global g_script, which
 * tests reset between cases. The lookups record the buffer sizes they are given and how often
 * enumeration was opened and closed, and the tests compare those records too. Failure texts are
 * compared whole with what_of, including the lines added as an error passes up.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "exc/errno_exc.h"
#include "posix/account_database.h"
#include "posix/group_info.h"
#include "posix/user_info.h"
#include "support/log_lines.h"
#include "support/run_in_child.h"
#include "support/what_of.h"

namespace {

// The column of the default log section, before every line it writes.
const std::string kDefaultSection = "         | ";

// ---- the machine's own databases, read only ----

TEST(UserGroupInfo, LookupsByNameGiveTheDatabaseIds) {
  // The effective user's own entry is the reference every getter is checked against; a uid with no
  // entry stops the test here.
  const struct passwd* self = ::getpwuid(::geteuid());
  ASSERT_NE(nullptr, self);
  const posix::CUserInfo user(std::string(self->pw_name));
  EXPECT_EQ(self->pw_uid, user.GetId());
  EXPECT_EQ(self->pw_gid, user.GetGroupId());
  EXPECT_EQ(self->pw_dir, user.GetHomeDirectory());
  // Round trip: the name found by uid must be the name that gave this uid.
  EXPECT_EQ(self->pw_name, posix::CUserInfo(self->pw_uid).GetName());
  // GetCurrentUser follows the effective uid, while get_uid and get_euid report the real and
  // effective uids.
  EXPECT_EQ(::geteuid(), posix::CUserInfo::GetCurrentUser().GetId());
  EXPECT_EQ(::getuid(), posix::get_uid());
  EXPECT_EQ(::geteuid(), posix::get_euid());
  EXPECT_EQ(self->pw_name, posix::get_effective_user_name());

  const struct group* group = ::getgrgid(::getegid());
  ASSERT_NE(nullptr, group);
  const posix::CGroupInfo byName(std::string(group->gr_name));
  EXPECT_EQ(group->gr_gid, byName.GetId());
  EXPECT_EQ(group->gr_name, posix::CGroupInfo(group->gr_gid).GetName());
  // GetCurrentGroup is compared with the real gid, while the name and id lookups above start from
  // the effective gid.
  EXPECT_EQ(::getgid(), posix::CGroupInfo::GetCurrentGroup()->GetId());
}

// Each text holds the lookup's own failure, then a line naming the constructor and the key it was
// given.
TEST(UserGroupInfo, MissingEntriesNameTheLookup) {
  EXPECT_EQ(
      "No group found with name: [oskel-none]\n--tr:Unable to create CGroupInfo for group name: "
      "[oskel-none].",
      what_of([] { posix::CGroupInfo(std::string("oskel-none")); }));
  EXPECT_EQ(
      "No user found with name: [oskel-none]\n--tr:Unable create CUserInfo for user name: [oskel-none].",
      what_of([] { posix::CUserInfo(std::string("oskel-none")); }));
  // The id prints as a signed value, so gid_t(-2), which is 4294967294 for a 32-bit gid_t, reads
  // as [-2].
  EXPECT_EQ("No group found with id: [-2]\n--tr:Unable to create CGroupInfo for group id: [-2].",
            what_of([] { posix::CGroupInfo(static_cast<gid_t>(-2)); }));
  EXPECT_EQ("No user found with id: [-2]\n--tr:Unable create CUserInfo for user id: [-2].",
            what_of([] { posix::CUserInfo(static_cast<uid_t>(-2)); }));
}

// Debian lists its service accounts (bin, sys, www-data, ...) with home directories; what must never
// be listed is what the rules leave out.
TEST(UserGroupInfo, TheMachinesProfilesHoldNoSystemAccount) {
  // Which accounts are checked depends on the machine; when no profile is listed, the loop checks
  // nothing.
  for (const posix::CUserInfo& user : posix::CUserInfo::ListUserProfiles()) {
    EXPECT_NE("root", user.GetName());
    EXPECT_NE("daemon", user.GetName());
    EXPECT_NE("nobody", user.GetName());
    // The empty check guards the index; '\0' can never equal '_'.
    EXPECT_NE('_', user.GetName().empty() ? '\0' : user.GetName()[0]) << user.GetName();
    EXPECT_FALSE(user.GetHomeDirectory().empty()) << user.GetName();
  }
}

// From the cases: an account is a system one when its home is empty, its name starts with '_', or
// its name is exactly root, daemon or nobody. Case and suffixes count, so "Root", "nobodyx" and
// "daemons" are ordinary accounts.
TEST(UserGroupInfo, SystemAccountsAreTheEmptyHomeTheUnderscoreAndThreeExactNames) {
  struct Case {
    const char* name;
    const char* home;
    bool system;
  };
  const Case cases[] = {
      {"root", "/root", true},         {"daemon", "/usr/sbin", true}, {"nobody", "/nonexistent", true},
      {"_apt", "/nonexistent", true},  {"alice", "", true},           {"Root", "/home/Root", false},
      {"nobodyx", "/home/x", false},   {"daemons", "/home/d", false}, {"alice", "/home/alice", false},
      {"www-data", "/var/www", false},
  };
  for (const Case& c : cases) {
    // Value-initialised, so every field not set below is null or zero.
    struct passwd entry {};
    entry.pw_name = const_cast<char*>(c.name);
    entry.pw_dir = const_cast<char*>(c.home);
    EXPECT_EQ(c.system, posix::CUserInfo(entry).IsSystemAccount()) << c.name << " at '" << c.home << "'";
  }
  // pw_dir stays null here, and a null home counts the same as an empty one.
  struct passwd noHome {};
  noHome.pw_name = const_cast<char*>("alice");
  EXPECT_TRUE(posix::CUserInfo(noHome).IsSystemAccount());
}

TEST(UserGroupInfo, ProfilesOnTheFileSystemAreNotSupported) {
  log_lines_t log;
  EXPECT_EQ(
      "CUserInfo::ListUserProfilesOnFilesystem() is not supported.\n--tr:CUserInfo: Failed to list user "
      "profiles.",
      what_of([] { posix::CUserInfo::ListUserProfilesOnFilesystem(); }));
  // Both the start line and its "Failed." line are logged, even though the call only throws.
  EXPECT_EQ((std::vector<std::string>{kDefaultSection + "List user profiles.",
                                      kDefaultSection + "List user profiles. Failed."}),
            log.With("List user profiles"));
}

// ---- scripted databases ----

struct group_row_t {
  std::string name;
  gid_t gid;
  std::vector<std::string> members;
};

struct user_row_t {
  std::string name;
  uid_t uid;
  std::string home;
};

// What the scripted database answers and what it was asked.
struct script_t {
  // Fields are consumed in this order by answer: ERANGE replies first, then error, then missing.
  int eranges = 0;        // ERANGE answers before the lookup succeeds
  int error = 0;          // an error answered instead
  bool missing = false;   // found nothing
  bool nameless = false;  // getpwuid's entry has no name
  std::vector<group_row_t> groups;
  std::vector<user_row_t> users;
  std::vector<size_t> sizes;  // the buffer sizes of the lookups
  // Index of the next row that getgrent or getpwent returns; scripted_open resets it.
  size_t cursor = 0;
  int opened = 0;
  int closed = 0;
};

// Shared by every scripted function; SetUp resets it, and tests with several cases reset it per
// case.
script_t g_script;

// Storage that the C library would keep in the caller's buffer or its own.
struct group g_group;
// Null-terminated member list; gr_mem points into its storage, so each fill_group call invalidates
// the previous group entry.
std::vector<char*> g_members;
struct passwd g_user;

// Overwrites the single g_group; its strings point into row, which must outlive every use of the
// entry.
const struct group* fill_group(const group_row_t& row) {
  g_members.clear();
  for (const std::string& member : row.members) g_members.push_back(const_cast<char*>(member.c_str()));
  g_members.push_back(nullptr);
  g_group = {};
  g_group.gr_name = const_cast<char*>(row.name.c_str());
  g_group.gr_gid = row.gid;
  g_group.gr_mem = g_members.data();
  return &g_group;
}

const struct passwd* fill_user(const user_row_t& row) {
  g_user = {};
  // nameless leaves pw_name null so that the empty-name error can be reached.
  g_user.pw_name = g_script.nameless ? nullptr : const_cast<char*>(row.name.c_str());
  g_user.pw_uid = row.uid;
  // The primary gid is set equal to the uid.
  g_user.pw_gid = row.uid;
  g_user.pw_dir = const_cast<char*>(row.home.c_str());
  return &g_user;
}

// Follows the reentrant lookup rules: it records the buffer size, clears *result, and returns
// ERANGE while any remain. After that it returns the scripted error, or 0 with a null result for
// "not found". Otherwise it copies found into the caller's entry.
template <class Entry>
int answer(Entry* entry, size_t size, Entry** result, const Entry* found) {
  g_script.sizes.push_back(size);
  *result = nullptr;
  if (g_script.eranges > 0) {
    --g_script.eranges;
    return ERANGE;
  }
  // An error comes only after the ERANGE replies run out, so one ERANGE then EIO records two
  // sizes.
  if (g_script.error != 0) return g_script.error;
  if (g_script.missing) return 0;
  *entry = *found;
  *result = entry;
  return 0;
}

// The rows the lookups find; the entries point into them, so they outlive every call.
const group_row_t kStaff = {"staff", 50, {"alice", "bob"}};
const user_row_t kAlice = {"alice", 1000, "/home/alice"};

// The key is ignored; every group lookup finds staff, and every user lookup finds alice.
int scripted_getgrnam_r(const char*, struct group* e, char*, size_t s, struct group** r) {
  return answer(e, s, r, fill_group(kStaff));
}
int scripted_getgrgid_r(gid_t, struct group* e, char*, size_t s, struct group** r) {
  return answer(e, s, r, fill_group(kStaff));
}
int scripted_getpwnam_r(const char*, struct passwd* e, char*, size_t s, struct passwd** r) {
  return answer(e, s, r, fill_user(kAlice));
}
int scripted_getpwuid_r(uid_t, struct passwd* e, char*, size_t s, struct passwd** r) {
  return answer(e, s, r, fill_user(kAlice));
}
// The non-reentrant lookup honours missing and nameless, but never the eranges or error fields.
struct passwd* scripted_getpwuid(uid_t) {
  if (g_script.missing) return nullptr;
  return const_cast<struct passwd*>(fill_user(kAlice));
}
// Shared by group and user enumeration; resetting the cursor makes each enumeration start at row
// 0.
void scripted_open() {
  ++g_script.opened;
  g_script.cursor = 0;
}
void scripted_close() { ++g_script.closed; }
struct group* scripted_getgrent() {
  // Like getgrent, it returns null at the end of the rows, which is at once for an empty list.
  if (g_script.cursor == g_script.groups.size()) return nullptr;
  return const_cast<struct group*>(fill_group(g_script.groups[g_script.cursor++]));
}
struct passwd* scripted_getpwent() {
  if (g_script.cursor == g_script.users.size()) return nullptr;
  return const_cast<struct passwd*>(fill_user(g_script.users[g_script.cursor++]));
}

// The pointers must follow the field order of account_database_t; open and close serve both
// enumerations.
const posix::account_database_t kScripted = {
    &scripted_getpwnam_r, &scripted_getpwuid_r, &scripted_getgrnam_r, &scripted_getgrgid_r,
    &scripted_getpwuid,   &scripted_open,       &scripted_getgrent,   &scripted_close,
    &scripted_open,       &scripted_getpwent,   &scripted_close,
};

class ScriptedAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = script_t();
    // set_account_database returns the database it replaces, which TearDown puts back.
    m_previous = posix::detail::set_account_database(&kScripted);
  }
  void TearDown() override { posix::detail::set_account_database(m_previous); }

 private:
  const posix::account_database_t* m_previous = nullptr;
};

// doubling_sizes(3) gives 8192, 16384, 32768: the buffers a group lookup tries as ERANGE repeats.
std::vector<size_t> doubling_sizes(size_t count) {
  std::vector<size_t> sizes;
  for (size_t size = 8192; sizes.size() < count; size *= 2) sizes.push_back(size);
  return sizes;
}

std::string error_text(int error) { return posix::errno_exc_t::GetErrorText(error); }

// Group lookups start at 8192 bytes and double on each ERANGE, up to ten tries; the tenth buffer
// is 8192 × 2^9 = 4194304. Any other error, or no entry, ends the retries. User lookups make one
// call with a 65536-byte buffer, and treat ERANGE as an error.
TEST_F(ScriptedAccounts, GroupLookupsGrowTheirBufferAndUserLookupsNeverRetry) {
  struct Case {
    const char* what;
    int eranges;
    int error;
    bool missing;
    std::function<std::string()> lookup;
    std::string expected;  // the record's name, or the failure
    std::vector<size_t> sizes;
  };
  const auto group_by_name = [] { return posix::CGroupInfo(std::string("staff")).GetName(); };
  const auto group_by_id = [] { return posix::CGroupInfo(static_cast<gid_t>(7)).GetName(); };
  const auto user_by_name = [] { return posix::CUserInfo(std::string("alice")).GetName(); };
  const auto user_by_id = [] { return posix::CUserInfo(static_cast<uid_t>(1000)).GetName(); };
  const Case cases[] = {
      {"nine ERANGE, then the tenth buffer", 9, 0, false, group_by_name, "staff", doubling_sizes(10)},
      {"ten ERANGE", 10, 0, false, group_by_name,
       error_text(ERANGE) +
           "\nFailed to get group by name.\n--tr:Unable to create CGroupInfo for group name: [staff].",
       doubling_sizes(10)},
      {"ERANGE by id", 10, 0, false, group_by_id,
       error_text(ERANGE) +
           "\nFailed to get group by id.\n--tr:Unable to create CGroupInfo for group id: [7].",
       doubling_sizes(10)},
      {"another error is not retried", 1, EIO, false, group_by_id,
       error_text(EIO) + "\nFailed to get group by id.\n--tr:Unable to create CGroupInfo for group id: [7].",
       doubling_sizes(2)},
      {"a missing group after a retry", 1, 0, true, group_by_name,
       "No group found with name: [staff]\n--tr:Unable to create CGroupInfo for group name: [staff].",
       doubling_sizes(2)},
      {"user by name, one 64 KiB buffer", 0, 0, false, user_by_name, "alice", {65536}},
      {"user ERANGE is an error",
       1,
       0,
       false,
       user_by_name,
       error_text(ERANGE) +
           "\nFailed to get pwd by name.\n--tr:Unable create CUserInfo for user name: [alice].",
       {65536}},
      {"user by id error",
       0,
       EIO,
       false,
       user_by_id,
       error_text(EIO) + "\nFailed to get pwd by uuid.\n--tr:Unable create CUserInfo for user id: [1000].",
       {65536}},
      {"missing user by id",
       0,
       0,
       true,
       user_by_id,
       "No user found with id: [1000]\n--tr:Unable create CUserInfo for user id: [1000].",
       {65536}},
  };
  for (const Case& c : cases) {
    // The fixture resets g_script once per test, so each case resets it again before scripting its
    // answers.
    g_script = script_t();
    g_script.eranges = c.eranges;
    g_script.error = c.error;
    g_script.missing = c.missing;
    std::string got;
    // A result and a failure both become text, so one expected string covers either outcome.
    try {
      got = c.lookup();
    } catch (const std::exception& e) {
      got = e.what();
    }
    EXPECT_EQ(c.expected, got) << c.what;
    // The recorded sizes show how many tries were made and with which buffers.
    EXPECT_EQ(c.sizes, g_script.sizes) << c.what;
  }
}

TEST_F(ScriptedAccounts, AGroupRecordKeepsIdNameAndListedMembers) {
  const posix::CGroupInfo group(std::string("staff"));
  EXPECT_EQ(50u, group.GetId());
  // Members come from gr_mem up to its null terminator, gathered as a set.
  EXPECT_EQ((std::set<std::string>{"alice", "bob"}), group.GetMembers());
}

// Only groups whose member list holds exactly "alice" count. "Alice" and "alicex" do not match,
// and a group that is merely named alice, with no members, is left out. Order follows the
// enumeration.
TEST_F(ScriptedAccounts, UserGroupsAreTheEntriesListingTheExactName) {
  g_script.groups = {{"staff", 50, {"bob", "alice"}},
                     {"devs", 60, {"Alice", "alicex"}},
                     {"alice", 1000, {}},
                     {"ops", 70, {"alice"}}};
  log_lines_t log;
  std::vector<std::string> names;
  for (const auto& group : posix::CGroupInfo::GetUserGroups("alice")) names.push_back(group->GetName());
  EXPECT_EQ((std::vector<std::string>{"staff", "ops"}), names);
  EXPECT_EQ(std::vector<std::string>{kDefaultSection + "Getting user groups, user: [alice]"},
            log.With("Getting user groups"));
  // One enumeration opened and closed once.
  EXPECT_EQ(1, g_script.opened);
  EXPECT_EQ(1, g_script.closed);
}

TEST_F(ScriptedAccounts, UserGroupsFailWhenNoEntryListsTheUserOrNoneIsRead) {
  struct Case {
    std::vector<group_row_t> groups;
    std::string user;
    std::string expected;
  };
  const Case cases[] = {
      // The primary group of "carol" exists but does not list her: it does not count.
      {{{"carol", 1001, {}}, {"devs", 60, {"Carol"}}},
       "carol",
       "Failed to find any groups for user 'carol', check that you have enough permissions\nFailed to get "
       "user groups for user 'carol'."},
      {{},
       "alice",
       "Failed to enumerate system groups, check that you have enough permissions\nFailed to get user groups "
       "for user 'alice'."},
  };
  for (const Case& c : cases) {
    g_script = script_t();
    g_script.groups = c.groups;
    log_lines_t log;
    // These failures carry no traced constructor line.
    EXPECT_EQ(c.expected, what_of([&] { posix::CGroupInfo::GetUserGroups(c.user); }));
    EXPECT_EQ(
        std::vector<std::string>{kDefaultSection + "Getting user groups, user: [" + c.user + "] Failed."},
        log.With("Failed."));
    // Enumeration is closed on the failure paths as well.
    EXPECT_EQ(g_script.opened, g_script.closed) << "the group database stays open";
  }
}

TEST_F(ScriptedAccounts, ProfilesLeaveSystemAccountsOut) {
  // Kept are only the rows that pass IsSystemAccount: bin drops for its empty home, _apt for its
  // underscore, and nobody for its name despite the home "/none".
  g_script.users = {{"root", 0, "/root"},          {"daemon", 1, "/usr/sbin"}, {"bin", 2, ""},
                    {"_apt", 42, "/nonexistent"},  {"nobody", 65534, "/none"}, {"Root", 1001, "/home/Root"},
                    {"alice", 1000, "/home/alice"}};
  log_lines_t log;
  std::vector<std::string> names;
  for (const posix::CUserInfo& user : posix::CUserInfo::ListUserProfiles()) names.push_back(user.GetName());
  EXPECT_EQ((std::vector<std::string>{"Root", "alice"}), names);
  EXPECT_EQ(std::vector<std::string>{kDefaultSection + "List user profiles using api calls. ok."},
            log.With(" ok."));
  EXPECT_EQ(1, g_script.closed);

  // A database holding only system accounts yields an empty list rather than an error, unlike the
  // empty database in the next test.
  g_script = script_t();
  g_script.users = {{"root", 0, "/root"}, {"_x", 5, "/x"}};
  EXPECT_TRUE(posix::CUserInfo::ListUserProfiles().empty());
}

// With no rows at all, the listing throws, yet the database is still closed once.
TEST_F(ScriptedAccounts, ProfilesOfAnEmptyDatabaseFail) {
  EXPECT_EQ(
      "Failed to enumerate users, check that you have enough permissions\n--tr:CUserInfo: Failed to list "
      "user "
      "profiles.",
      what_of([] { posix::CUserInfo::ListUserProfiles(); }));
  EXPECT_EQ(1, g_script.closed);
}

TEST_F(ScriptedAccounts, OwnUserNameNeedsAnEntryWithAName) {
  // The scripted getpwuid ignores the uid and answers alice.
  EXPECT_EQ("alice", posix::get_real_user_name());
  g_script.nameless = true;
  // get_user_name(true) names the effective uid in its message, printed as a signed 32-bit number.
  const std::string id = std::to_string(static_cast<int32_t>(::geteuid()));
  EXPECT_EQ("Error empty user name for uid [" + id + "]", what_of([] { posix::get_user_name(true); }));
}

// ---- other users, in forked children (root only) ----

std::string as_root_child(const std::function<std::string()>& check) {
  // Non-root runs get "skip". Otherwise the child's returned string is the failure, and an empty
  // string means it passed.
  if (::geteuid() != 0) return "skip";
  return test_child::run_in_child(check);
}

TEST(UserGroupInfo, AUserWithoutAnEntryHasNoName) {
  const std::string result = as_root_child([] {
    // Only the effective uid changes, so the real user stays root. The id 54321 is assumed to have
    // no passwd entry.
    if (::seteuid(54321) != 0) return std::string("seteuid failed");
    std::string failure;
    // Stays -1 when nothing is thrown, which makes the expected text mismatch.
    int error = -1;
    try {
      posix::get_user_name(true);
    } catch (const posix::errno_exc_t& e) {
      failure = e.what();
      error = e.GetErrno();
    }
    const std::string expected = error_text(error) + "\nUnable to call getpwuid for uid [54321]";
    if (failure != expected) return "got '" + failure + "', expected '" + expected + "'";
    // The real user is still root.
    if (posix::get_real_user_name() != "root") return std::string("real user is not root");
    return std::string();
  });
  if (result == "skip") GTEST_SKIP() << "needs root";
  EXPECT_EQ("", result);
}

TEST(UserGroupInfo, SettingTheProcessGroupNeedsThePrivilege) {
  const std::string result = as_root_child([] {
    // As root, set_current_process_group returns 0 and changes the real gid.
    if (posix::set_current_process_group(4242) != 0 || ::getgid() != 4242)
      return std::string("setgid as root");
    // Dropping all three uids removes the privilege, so the later call fails with EPERM, which
    // set_current_process_group throws.
    if (::setresuid(65534, 65534, 65534) != 0) return std::string("setresuid failed");
    const std::string failure = what_of([] { posix::set_current_process_group(0); });
    const std::string expected = error_text(EPERM) + "\nFailed to set group for current process.";
    return failure == expected ? std::string() : "got '" + failure + "'";
  });
  if (result == "skip") GTEST_SKIP() << "needs root";
  EXPECT_EQ("", result);
}

}  // namespace
