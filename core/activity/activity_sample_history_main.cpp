// Writes the heavy sample history of the store benchmark into a database,
// for looking at the dashboard and the exports by hand:
//   activity_sample_history <path/to/activity.db> [<records folder>]
// The file must not exist yet. Titles are protected with the current user's
// key ($XDG_CONFIG_HOME/Zembo/user-data.key). With a records folder it also
// writes there, in the compact form the pages receive, the 90-day dashboard
// (dashboard.json) and the review of the newest finished session
// (review.json), so the pages can be driven with real data.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/activity/activity_sample_data.h"

namespace {

bool write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text << '\n';
  out.close();
  if (!out) {
    (void)std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

int write_page_records(const zembo::ActivityRepository& repository, const std::filesystem::path& folder,
                       std::int64_t now) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    (void)std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  auto dashboard = repository.dashboard(90, now);
  if (!dashboard) {
    (void)std::fprintf(stderr, "%s\n", dashboard.error().display_text().c_str());
    return 1;
  }
  if (!write_text(folder / "dashboard.json", zembo::json::to_compact_text(*dashboard))) return 1;
  for (const zembo::ActivitySession& session : dashboard->sessions) {
    if (session.status == "active") continue;
    auto review = repository.session_review(session.id);
    if (!review) {
      (void)std::fprintf(stderr, "%s\n", review.error().display_text().c_str());
      return 1;
    }
    return write_text(folder / "review.json", zembo::json::to_compact_text(*review)) ? 0 : 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    (void)std::fprintf(stderr, "usage: %s <new database path> [<records folder>]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path database = argv[1];
  if (std::filesystem::exists(database)) {
    (void)std::fprintf(stderr, "%s already exists\n", argv[1]);
    return 2;
  }
  const std::int64_t now = zembo::now_epoch_ms();
  auto repository = zembo::ActivityRepository::initialize(database, now);
  if (!repository) {
    (void)std::fprintf(stderr, "%s\n", repository.error().display_text().c_str());
    return 1;
  }
  auto size = zembo::write_sample_history(*repository, zembo::SampleHistoryShape{}, now);
  if (!size) {
    (void)std::fprintf(stderr, "%s\n", size.error().display_text().c_str());
    return 1;
  }
  std::printf("%lld sessions, %lld segments, %lld sources\n", static_cast<long long>(size->sessions),
              static_cast<long long>(size->segments), static_cast<long long>(size->sources));
  return argc == 3 ? write_page_records(*repository, argv[2], now) : 0;
}
