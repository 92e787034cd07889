#include "io/close_device.h"

#include <exception>
#include <typeinfo>

#include "logging/standard_sections.h"
#include "text/format_message.h"

namespace io {

void close_device(const boost::shared_ptr<io_dev_t>& device) {
  const boost::shared_ptr<io_dev_t> held = device;
  if (!held) return;

  const boost::shared_ptr<closeable_dev_t> closeable = boost::dynamic_pointer_cast<closeable_dev_t>(held);
  if (!closeable) {
    // Names the interface, not the device's own class.
    logging::default_section().info(
        util::format_message("IO device does not support close method. Type: [{}]", typeid(io_dev_t).name()));
    return;
  }

  try {
    closeable->close();
  } catch (const std::exception& first) {
    // One more attempt; whatever it gives, closing never fails the caller.
    try {
      closeable->close();
    } catch (const std::exception& second) {
      logging::default_section().error(second.what());
    }
    logging::default_section().error("Failed to close I/O device");
    logging::default_section().error(first.what());
  }
}

}  // namespace io
