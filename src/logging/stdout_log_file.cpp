/*
 * Adapts log_file_t to standard output: writes go straight to std::cout, operations on a file do
 * nothing, and a rule marks the receiver's creation and destruction.
 */
#include "logging/stdout_log_file.h"

#include <iostream>

namespace logging {
namespace receiver {

namespace {

const char kRule[] = "//////////////////////////////////////////////////////////////////////////";

}  // namespace

stdout_log_file_t::stdout_log_file_t() : log_file_t(std::string()) { std::cout << kRule << std::endl; }

stdout_log_file_t::~stdout_log_file_t() { std::cout << kRule << std::endl; }

void stdout_log_file_t::write(const std::string& text) { std::cout << text; }

std::string stdout_log_file_t::path() const { return m_path; }

std::string stdout_log_file_t::terminator() const { return m_terminator; }

uint64_t stdout_log_file_t::size() const { return 0; }

// There is no file to archive, so nothing is given to the writer.
void stdout_log_file_t::compress_to(const boost::shared_ptr<util::zip_writer_t>&) {}

}  // namespace receiver
}  // namespace logging
