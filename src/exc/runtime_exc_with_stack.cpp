/*
 * Builds the stack-carrying failure. Only the message constructor captures the trace, so clones
 * and thrown copies keep the frames of the instance they were copied from.
 */
#include "exc/runtime_exc_with_stack.h"

#include <boost/make_shared.hpp>

namespace exc {

CRuntimeExcWithStack::CRuntimeExcWithStack(const std::string& message) : exc_base_t(message) {
  add_stack_trace();
}

CRuntimeExcWithStack::~CRuntimeExcWithStack() = default;

boost::shared_ptr<exc_base_t> CRuntimeExcWithStack::clone() const {
  return boost::make_shared<CRuntimeExcWithStack>(*this);
}

void CRuntimeExcWithStack::throw_copy() const { throw CRuntimeExcWithStack(*this); }

}  // namespace exc
