#pragma once

#include "text/str.h"

namespace security {

// Answers whether a file operation of the library may touch a path. The process context calls
// CheckAccess, under its own mutex, before the operation runs; a refusal can only be an exception,
// which propagates out of the operation that asked. An implementation must not call back into the
// process context's access check.
class IFilesAccessPermissions {
 public:
  virtual void CheckAccess(const util::str_t& path) = 0;
  virtual ~IFilesAccessPermissions() = default;
};

// The object the process installs: every path is allowed, the empty one included.
class CUnrestrictedFilesAccessPermissions : public IFilesAccessPermissions {
 public:
  void CheckAccess(const util::str_t& path) override;
};

}  // namespace security
