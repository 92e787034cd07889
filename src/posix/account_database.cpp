/*
 * Keeps the account calls for the whole process in an atomic pointer that starts at the C
 * library's table. account_database reads it with acquire order, and detail::set_account_database
 * swaps it atomically.
 */
#include "posix/account_database.h"

#include <atomic>

namespace posix {

namespace {

const account_database_t kCLibrary = {
    &::getpwnam_r, &::getpwuid_r, &::getgrnam_r, &::getgrgid_r, &::getpwuid, &::setgrent,
    &::getgrent,   &::endgrent,   &::setpwent,   &::getpwent,   &::endpwent,
};

std::atomic<const account_database_t*> g_database{&kCLibrary};

}  // namespace

const account_database_t& account_database() { return *g_database.load(std::memory_order_acquire); }

namespace detail {

const account_database_t* set_account_database(const account_database_t* database) {
  // A null argument reinstalls kCLibrary, so the pointer never holds null.
  return g_database.exchange(database != nullptr ? database : &kCLibrary, std::memory_order_acq_rel);
}

}  // namespace detail

}  // namespace posix
