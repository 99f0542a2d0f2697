#pragma once

// Test support: a fresh base folder as LOCALAPPDATA, UTC as the local zone,
// and helpers to look at what ended up on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/storage/storage.h"

namespace zembo::testing {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
    if (name_ == "TZ") ::tzset();
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
    if (name_ == "TZ") ::tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zembo-storage-XXXXXX").string();
  const char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return std::filesystem::path(pattern);
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_text(const std::filesystem::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Every entry below `folder`, relative and sorted; folders end in "/".
inline std::vector<std::string> entries_below(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    auto name = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_directory()) name += "/";
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class StorageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(base_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(base_, ignored);
  }
  std::filesystem::path data_dir() const { return base_ / "Zembo"; }

  std::filesystem::path base_ = make_temp_folder();
  ScopedEnv time_zone_{"TZ", "UTC"};
  ScopedEnv local_app_data_{"LOCALAPPDATA", base_.c_str()};
};

// 2025-03-04 09:05:07.042 UTC
inline constexpr std::int64_t kMorning = 1741079107042;

// A storage on a discovered (and created) data folder, its clock fixed at
// kMorning.
class DiscoveredStorageTest : public StorageTest {
 protected:
  void SetUp() override {
    auto paths = AppPaths::discover();
    ASSERT_TRUE(paths.has_value()) << paths.error().display_text();
    storage_.emplace(std::move(*paths), clock_);
  }

  std::shared_ptr<FixedWallClock> clock_ = std::make_shared<FixedWallClock>(kMorning);
  std::optional<Storage> storage_;
};

}  // namespace zembo::testing
