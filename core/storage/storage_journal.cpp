#include "core/files/file_io.h"
#include "core/json/json_text.h"
#include "core/storage/storage.h"
#include "core/time/local_time.h"

namespace zembo {

std::expected<void, StorageError> Storage::event(std::string_view type, json::JsonValue payload) const {
  const std::int64_t now = clock_->now_epoch_ms();
  const auto file = app_paths_.logs_dir / ("events-" + local_date_text(now) + ".jsonl");
  // A JsonValue keeps object keys in ascending byte order at every depth, so
  // the line reads "payload", "ts", "type" whatever order the caller used.
  json::JsonValue entry = json::JsonValue::object();
  entry["payload"] = std::move(payload);
  entry["ts"] = rfc3339_utc_from_ms(now);
  entry["type"] = std::string(type);
  std::string line = json::compact_text(entry);
  line.push_back('\n');
  auto appended = append_with_one_write(file, line);
  if (!appended) {
    const AppendFailure& failure = appended.error();
    // The line goes out through the JSON writer, so a failed write is its error.
    if (failure.step == AppendFailure::Step::write) {
      return std::unexpected(StorageError{StorageError::Json{os_error_text(failure.code)}});
    }
    return std::unexpected(io_error(failure.code));
  }
  return {};
}

}  // namespace zembo
