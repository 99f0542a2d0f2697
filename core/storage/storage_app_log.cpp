/*
 * Appends one stamped line to the application log of the current local day.
 */
#include "core/files/file_io.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"

namespace zembo {

std::expected<void, StorageError> Storage::app_log(std::string_view level, std::string_view message) const {
  // Read once for both file name and stamp, so a line near midnight cannot carry another date than
  // its file.
  const std::int64_t now = clock_->now_epoch_ms();
  const auto file = app_paths_.logs_dir / ("zembo-" + local_date_text(now) + ".log");
  std::string line = local_log_stamp(now);
  line.append(" [").append(level).append("] ").append(message).push_back('\n');
  if (auto appended = append_with_one_write(file, line); !appended) {
    return std::unexpected(io_error(appended.error().code));
  }
  return {};
}

}  // namespace zembo
