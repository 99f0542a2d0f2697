// Writes the heavy sample history of the store benchmark into a database,
// for looking at the dashboard and the exports by hand:
//   activity_sample_history <path/to/activity.db>
// The file must not exist yet. Titles are protected with the current user's
// key ($XDG_CONFIG_HOME/Zembo/user-data.key).

#include <cstdio>
#include <filesystem>

#include "core/activity/activity_sample_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <new database path>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path database = argv[1];
  if (std::filesystem::exists(database)) {
    std::fprintf(stderr, "%s already exists\n", argv[1]);
    return 2;
  }
  const std::int64_t now = zembo::now_epoch_ms();
  auto repository = zembo::ActivityRepository::initialize(database, now);
  if (!repository) {
    std::fprintf(stderr, "%s\n", repository.error().display_text().c_str());
    return 1;
  }
  auto size = zembo::write_sample_history(*repository, zembo::SampleHistoryShape{}, now);
  if (!size) {
    std::fprintf(stderr, "%s\n", size.error().display_text().c_str());
    return 1;
  }
  std::printf("%lld sessions, %lld segments, %lld sources\n", static_cast<long long>(size->sessions),
              static_cast<long long>(size->segments), static_cast<long long>(size->sources));
  return 0;
}
