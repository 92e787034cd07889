/*
 * Holds a pool-backed char array plus a separate logical length, so size() can be smaller than the
 * array behind it. Storage is returned to the pool only by the last CPooledBuf holding it: copies
 * share the array, and GiveBack checks the use count first.
 */
#include "io/pooled_buf.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <exception>

#include "logging/standard_sections.h"

namespace io {
namespace block {

// The empty array is made here, not drawn from the pool. GiveBack still hands it to the pool like
// any other array once this buffer is its sole holder.
CPooledBuf::CPooledBuf()
    : m_array(boost::make_shared<cnt::array_t<char>>()), m_pool(bufs_pool_t::instance()) {}

CPooledBuf::CPooledBuf(size_t n, const boost::shared_ptr<bufs_pool_t>& pool)
    : m_array(pool->get_buffer(n)), m_pool(pool), m_length(n) {}

CPooledBuf::CPooledBuf(const CPooledBuf& other)
    : m_array(other.m_array),
      m_pool(other.m_pool),
      m_length(other.m_length),
      m_growth_factor(other.m_growth_factor) {}

// The other buffer's array and pool are taken before this buffer gives back its own. If both
// already share one array, the extra holder keeps GiveBack from returning it.
CPooledBuf& CPooledBuf::operator=(const CPooledBuf& other) {
  if (this == &other) return *this;
  const pooled_array_ptr_t array = other.m_array;
  const boost::shared_ptr<bufs_pool_t> pool = other.m_pool;
  GiveBack();
  m_array = array;
  m_pool = pool;
  m_length = other.m_length;
  return *this;
}

CPooledBuf::~CPooledBuf() {
  try {
    GiveBack();
  } catch (const std::exception& e) {
    logging::default_section().error("Failed to return pooled buffer to its pool");
    logging::default_section().error(e.what());
  }
}

void CPooledBuf::GiveBack() {
  // A shared array is only released here; its last holder returns it later.
  if (m_array && m_pool && IsSoleHolder()) m_pool->put_buffer(m_array);
  m_array.reset();
}

boost::shared_ptr<buffers::IDataBuffer> CPooledBuf::Create(size_t n,
                                                           const boost::shared_ptr<bufs_pool_t>& pool) {
  return boost::make_shared<CPooledBuf>(n, pool);
}

pooled_array_ptr_t CPooledBuf::GetArray(size_t n, const boost::shared_ptr<bufs_pool_t>& pool) {
  return pool->get_buffer(n);
}

const void* CPooledBuf::data() const { return m_array->empty() ? nullptr : m_array->data(); }

void* CPooledBuf::data() { return m_array->empty() ? nullptr : m_array->data(); }

size_t CPooledBuf::size() const { return m_length; }

// If this buffer is the sole holder and the array has room, the array is kept. Shrinking only
// lowers the logical length.
void CPooledBuf::resize(size_t n) {
  if (IsSoleHolder() && m_array->capacity() >= n) {
    if (m_array->size() < n) m_array->resize(n);
    m_length = n;
    return;
  }
  // Example: array size 64, factor 2, n = 100 → get_buffer(128).
  const size_t grown = static_cast<size_t>(static_cast<double>(m_array->size()) * m_growth_factor);
  pooled_array_ptr_t array = m_pool->get_buffer(std::max(n, grown));
  // Only the bytes that stay data are moved, so a growth factor below 1 cannot overrun the new array.
  const size_t kept = static_cast<size_t>(std::min<uint64_t>(m_length, n));
  if (kept != 0) std::memcpy(array->data(), m_array->data(), kept);
  GiveBack();
  m_array = array;
  m_length = n;
}

}  // namespace block
}  // namespace io
