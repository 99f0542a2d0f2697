/*
 * Drives save_atomically, replace_file and read_json against real files in a scratch folder and
 * checks both the returned result and what is left on disk. A fixture test seeds the folder with
 * write_text, then saves, replaces or reads, and compares contents through read_text. Several
 * tests also compare the folder listing from entries_below, because a leftover temporary file or
 * an unwanted previous copy shows up there. Expected contents end in the newline that a save adds
 * after the text it was given.
 */
#include "core/files/atomic_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/read_json.h"
#include "core/files/replace_file.h"
#include "core/protect/scratch_folder_for_tests.h"

namespace zembo {
namespace {

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const std::filesystem::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Names are sorted because directory_iterator yields entries in no specified order. Comparing the
// whole vector then also catches an unexpected extra file.
std::vector<std::string> entries_below(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class AtomicSaveTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch_;
  // Initialised from scratch_, so it has to stay declared after it: members are set up in
  // declaration order.
  const std::filesystem::path& base_ = scratch_.path();
  std::filesystem::path target() const { return base_ / "state.json"; }
  std::filesystem::path previous() const { return base_ / "state.prev.json"; }
};

TEST(TemporaryPath, ReplacesTheExtensionWithTmpJson) {
  EXPECT_EQ(temporary_path_for("/d/settings.json"), std::filesystem::path("/d/settings.tmp.json"));
  EXPECT_EQ(temporary_path_for("/d/state.json"), std::filesystem::path("/d/state.tmp.json"));
}

TEST_F(AtomicSaveTest, FirstSaveMovesTheTemporaryFileIntoPlaceWithoutPreviousCopy) {
  ASSERT_TRUE(save_atomically("{\n  \"a\": 1\n}", target(), previous(), PreviousCopy::refresh).has_value());
  EXPECT_EQ(read_text(target()), "{\n  \"a\": 1\n}\n");
  // With no old target there is nothing to copy, so even the refresh policy leaves no
  // state.prev.json behind.
  EXPECT_EQ(entries_below(base_), std::vector<std::string>{"state.json"});
}

TEST_F(AtomicSaveTest, LaterSaveCopiesTheOldContentToThePreviousCopyFirst) {
  write_text(target(), "{\"old\":true}\n");
  write_text(previous(), "{\"older\":true}\n");
  ASSERT_TRUE(save_atomically("{\"new\":true}", target(), previous(), PreviousCopy::refresh).has_value());
  EXPECT_EQ(read_text(target()), "{\"new\":true}\n");
  // The seeded "older" text is gone: one generation is kept, and it is what the target held just
  // before this save.
  EXPECT_EQ(read_text(previous()), "{\"old\":true}\n");
  EXPECT_EQ(entries_below(base_), (std::vector<std::string>{"state.json", "state.prev.json"}));
}

TEST_F(AtomicSaveTest, KeepPolicyLeavesThePreviousCopyAlone) {
  // The target is not valid JSON here, the case where copying it would overwrite the last good
  // previous copy.
  write_text(target(), "broken");
  write_text(previous(), "{\"good\":true}\n");
  ASSERT_TRUE(save_atomically("{\"new\":true}", target(), previous(), PreviousCopy::keep).has_value());
  EXPECT_EQ(read_text(target()), "{\"new\":true}\n");
  EXPECT_EQ(read_text(previous()), "{\"good\":true}\n");
}

TEST_F(AtomicSaveTest, TemporaryFileThatCannotBeWrittenLeavesTargetAndPreviousCopyUntouched) {
  write_text(target(), "{\"old\":true}\n");
  // A directory cannot be opened for writing, so the save stops with EISDIR, which is 21 on Linux.
  std::filesystem::create_directory(base_ / "state.tmp.json");  // in the way of the temporary file
  auto saved = save_atomically("{\"new\":true}", target(), previous(), PreviousCopy::refresh);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().display_text(), "I/O error: Is a directory (os error 21)");
  EXPECT_EQ(read_text(target()), "{\"old\":true}\n");
  // No previous copy was made, which shows that the temporary file is written before the old
  // content is copied.
  EXPECT_FALSE(std::filesystem::exists(previous()));
}

TEST_F(AtomicSaveTest, LeftoverTemporaryFileIsEmptiedAndReused) {
  // Much longer than the new text, so without truncation a run of x would follow the "{}" line.
  write_text(base_ / "state.tmp.json", std::string(4096, 'x'));
  ASSERT_TRUE(save_atomically("{}", target(), previous(), PreviousCopy::refresh).has_value());
  EXPECT_EQ(read_text(target()), "{}\n");
  EXPECT_EQ(entries_below(base_), std::vector<std::string>{"state.json"});
}

TEST_F(AtomicSaveTest, ReadBackFailureIsReportedAfterTheFileWasReplaced) {
  // The first value ends at the brace, so the extra word breaks the rule of one value per file,
  // and only the read back notices. An error from a save therefore does not prove that the old
  // content is still in place.
  auto saved = save_atomically("{\"a\":1} trailing", target(), previous(), PreviousCopy::refresh);
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().is<StorageError::Json>());
  EXPECT_TRUE(saved.error().display_text().starts_with("JSON error: ")) << saved.error().display_text();
  EXPECT_EQ(read_text(target()), "{\"a\":1} trailing\n");
}

TEST_F(AtomicSaveTest, ReplaceFileWithoutTemporaryFileFails) {
  write_text(target(), "{}\n");
  auto replaced = replace_file(base_ / "missing.tmp.json", target());
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().display_text(), "Atomic file replacement failed: No such file or directory (os error 2)");
  EXPECT_EQ(read_text(target()), "{}\n");
}

TEST_F(AtomicSaveTest, ReadJsonTellsIoFromJsonFailures) {
  auto missing = read_json(base_ / "none.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display_text(), "I/O error: No such file or directory (os error 2)");

  write_text(target(), "{\n  \"a\": 1,\n  oops\n}");
  auto malformed = read_json(target());
  ASSERT_FALSE(malformed.has_value());
  EXPECT_TRUE(malformed.error().display_text().starts_with("JSON error: ")) << malformed.error().display_text();
  EXPECT_NE(malformed.error().display_text().find("line 3 column 3"), std::string::npos)
      << malformed.error().display_text();

  write_text(target(), " \n[1, {\"b\": null}]\n\t ");
  EXPECT_TRUE(read_json(target()).has_value());
}

}  // namespace
}  // namespace zembo
