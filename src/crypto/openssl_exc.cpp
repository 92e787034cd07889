/*
 * Defines the exception for failed OpenSSL calls; its clone and its thrown copy are built from
 * *this as COpenSslExc, so a handler catching that type still matches them.
 */
#include "crypto/openssl_exc.h"

#include <boost/make_shared.hpp>

namespace crypto {
namespace openssl {

COpenSslExc::COpenSslExc(const std::string& message) : exc::runtime_exc_t(message) {}

COpenSslExc::~COpenSslExc() = default;

boost::shared_ptr<exc::exc_base_t> COpenSslExc::clone() const {
  return boost::make_shared<COpenSslExc>(*this);
}

void COpenSslExc::throw_copy() const { throw COpenSslExc(*this); }

}  // namespace openssl
}  // namespace crypto
