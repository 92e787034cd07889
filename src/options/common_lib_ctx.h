#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include "fs/files_access_permissions.h"
#include "io/cout_multiplexor.h"
#include "text/str.h"

// The process-wide context of the common library, created on first use and kept until exit. The file
// layers below it reach it for one thing only, the files-access check before a file operation, through
// the hook of fs/files_access_check.h, which the context fills when it is made.
class CCommonLibCtx {
 public:
  static boost::shared_ptr<CCommonLibCtx> Instance();

  ~CCommonLibCtx();
  CCommonLibCtx(const CCommonLibCtx&) = delete;
  CCommonLibCtx& operator=(const CCommonLibCtx&) = delete;

  // Runs the installed permissions object's check under the context mutex; its refusal passes to
  // the caller.
  void CheckFilesAccess(const util::str_t& path);
  // Replaces the permissions object; the old one is released while the mutex is held.
  void SetFilesAccessPermissions(boost::shared_ptr<security::IFilesAccessPermissions> permissions);

  // The registry of standard-output redirectors; set once at construction, so read without the lock.
  boost::shared_ptr<io::CCoutMultiplexor> GetCoutMultiplexor() const;

 private:
  CCommonLibCtx();

  boost::mutex m_mutex;
  boost::shared_ptr<io::CCoutMultiplexor> m_cout_multiplexor;
  boost::shared_ptr<security::IFilesAccessPermissions> m_files_access_permissions;
};
