#include "options/common_lib_ctx.h"

#include <boost/make_shared.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include "fs/files_access_check.h"

namespace {

boost::recursive_mutex& instance_lock() {
  static boost::recursive_mutex lock;
  return lock;
}

// Built during static initialisation, before main, so that threads started later never race the lock's
// own construction.
[[maybe_unused]] boost::recursive_mutex& g_instance_lock = instance_lock();

}  // namespace

boost::shared_ptr<CCommonLibCtx> CCommonLibCtx::Instance() {
  boost::lock_guard<boost::recursive_mutex> guard(instance_lock());
  static boost::shared_ptr<CCommonLibCtx> instance(new CCommonLibCtx());
  return instance;
}

CCommonLibCtx::CCommonLibCtx()
    : m_cout_multiplexor(boost::make_shared<io::CCoutMultiplexor>()),
      m_files_access_permissions(boost::make_shared<security::CUnrestrictedFilesAccessPermissions>()) {
  // The file layers below ask this context through their hook from now on.
  util::fs_set_files_access_check([](const util::str_t& path) { Instance()->CheckFilesAccess(path); });
}

CCommonLibCtx::~CCommonLibCtx() = default;

boost::shared_ptr<io::CCoutMultiplexor> CCommonLibCtx::GetCoutMultiplexor() const {
  return m_cout_multiplexor;
}

void CCommonLibCtx::CheckFilesAccess(const util::str_t& path) {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  m_files_access_permissions->CheckAccess(path);
}

void CCommonLibCtx::SetFilesAccessPermissions(
    boost::shared_ptr<security::IFilesAccessPermissions> permissions) {
  boost::lock_guard<boost::mutex> guard(m_mutex);
  m_files_access_permissions.swap(permissions);
  permissions.reset();
}
