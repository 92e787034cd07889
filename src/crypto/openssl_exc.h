#pragma once

#include <boost/shared_ptr.hpp>

#include <string>

#include "exc/runtime_exc.h"

namespace crypto {
namespace openssl {

// A failed OpenSSL call: the caller's text and the text of the calling thread's OpenSSL error queue.
// Code 0; clones and thrown copies keep this type.
class COpenSslExc : public exc::runtime_exc_t {
 public:
  explicit COpenSslExc(const std::string& message);
  ~COpenSslExc() override;

  boost::shared_ptr<exc::exc_base_t> clone() const override;
  [[noreturn]] void throw_copy() const override;
};

}  // namespace openssl
}  // namespace crypto
