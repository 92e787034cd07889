#pragma once

#include <exception>
#include <memory>

#include "apigen/data.h"

namespace apigen {

// Turns an exception raised inside the installer into the matching API exception and writes it into
// a data node.
class IApiExceptionSerializer {
 public:
  virtual ~IApiExceptionSerializer() = default;
  virtual void Serialize(const std::exception& e, const std::shared_ptr<IData>& data) = 0;
};

}  // namespace apigen
