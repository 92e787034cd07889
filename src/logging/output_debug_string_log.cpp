/*
 * Implements a receiver that discards every record and writes nothing to compress, while its path
 * and terminator come from fields kept by log_file_t.
 */
#include "logging/output_debug_string_log.h"

namespace logging {
namespace receiver {

COutputDebugStringLog::COutputDebugStringLog() : log_file_t(std::string()) {}

void COutputDebugStringLog::write(const std::string&) {}

std::string COutputDebugStringLog::path() const { return m_path; }

std::string COutputDebugStringLog::terminator() const { return m_terminator; }

// Zero at all times, since write keeps nothing.
uint64_t COutputDebugStringLog::size() const { return 0; }

void COutputDebugStringLog::compress_to(const boost::shared_ptr<util::zip_writer_t>&) {}

}  // namespace receiver
}  // namespace logging
