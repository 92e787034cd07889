#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>

#include "io/bufs_pool.h"
#include "io/data_buffer.h"

namespace io {
namespace block {

// A growable data buffer whose storage comes from a buffer pool and goes back to it when the buffer
// is destroyed or outgrows it. Storage shared with another buffer is never given back by either; a
// buffer that must grow or shrink past shared storage moves its data to an array of its own first.
class CPooledBuf : public buffers::IDataBuffer {
 public:
  // An empty array of its own, on the process-wide pool (which needs the singleton registry).
  CPooledBuf();
  CPooledBuf(size_t n, const boost::shared_ptr<bufs_pool_t>& pool);
  CPooledBuf(const CPooledBuf& other);
  CPooledBuf& operator=(const CPooledBuf& other);
  ~CPooledBuf() override;

  static boost::shared_ptr<buffers::IDataBuffer> Create(size_t n, const boost::shared_ptr<bufs_pool_t>& pool);
  static pooled_array_ptr_t GetArray(size_t n, const boost::shared_ptr<bufs_pool_t>& pool);

  const void* data() const override;
  size_t size() const override;
  void* data() override;
  void resize(size_t n) override;

  boost::shared_ptr<bufs_pool_t> GetPool() const { return m_pool; }
  void SetGrowthFactor(double factor) { m_growth_factor = factor; }

 private:
  bool IsSoleHolder() const { return m_array.use_count() == 1; }
  void GiveBack();

  pooled_array_ptr_t m_array;
  boost::shared_ptr<bufs_pool_t> m_pool;
  uint64_t m_length = 0;
  double m_growth_factor = 2.0;
};

}  // namespace block
}  // namespace io
