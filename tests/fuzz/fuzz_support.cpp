#include "fuzz_support.h"

#include <boost/make_shared.hpp>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "logging/log_file.h"
#include "logging/process_log.h"

namespace fuzz {

namespace {

// Records are formatted as in the program, then dropped: without a receiver the process log would
// keep every record of millions of runs as pending.
class discarding_receiver_t : public logging::receiver::log_file_t {
 public:
  discarding_receiver_t() : log_file_t("") {}
  void write(const std::string&) override {}
  std::string path() const override { return ""; }
  std::string terminator() const override { return "\n"; }
  uint64_t size() const override { return 0; }
  void compress_to(const boost::shared_ptr<util::zip_writer_t>&) override {}
};

}  // namespace

void Fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  // Whole, NUL bytes included: the detail is often the input itself.
  if (!detail.empty()) {
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz

// Called once by libFuzzer, and by the replay driver, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  logging::log_t::instance()->set_receiver(boost::make_shared<fuzz::discarding_receiver_t>());
  // The multibyte readers follow the C locale's character type; the program sets it from the
  // environment, which is UTF-8 on the systems it runs on.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}
