/*
 * Checks the readable names made from executable file names, one table row at a time. The rows
 * cover the dropped ending, the splitting into words and the upper-casing beyond ASCII.
 */
#include "src/probes/friendly_process_name.h"

#include <gtest/gtest.h>

namespace zembo::platform {
namespace {

struct FriendlyCase {
  const char* executable;
  const char* name;
};

// Names a failing row by its input.
void PrintTo(const FriendlyCase& c, std::ostream* out) { *out << c.executable; }

class FriendlyProcessNameTest : public ::testing::TestWithParam<FriendlyCase> {};

TEST_P(FriendlyProcessNameTest, MakesTheReadableName) {
  EXPECT_EQ(friendly_process_name(GetParam().executable), GetParam().name);
}

// Upper-casing may lengthen a word: the first ß becomes "SS" while the later one stays, and the
// single character ﬁ becomes "FI". Characters without an upper-case form, such as 日 or 1, are left
// alone. In ".exe" nothing remains once the ending is gone, so the name is empty.
INSTANTIATE_TEST_SUITE_P(Names, FriendlyProcessNameTest,
                         ::testing::Values(FriendlyCase{"my-tool_v2.exe", "My Tool V2"},
                                           // Only a lower-case ending is dropped, every time it repeats.
                                           FriendlyCase{"NOTEPAD.EXE", "NOTEPAD.EXE"}, FriendlyCase{"a.exe.exe", "A"},
                                           FriendlyCase{"Tool.Exe", "Tool.Exe"}, FriendlyCase{"__.exe", ""},
                                           FriendlyCase{".exe", ""}, FriendlyCase{"--a__b-", "A B"},
                                           FriendlyCase{"gnome-text-editor", "Gnome Text Editor"},
                                           // Full upper-case mapping of the first character, rest kept.
                                           FriendlyCase{"ßtraße_ǆx.exe", "SStraße Ǆx"},
                                           FriendlyCase{"élan-ÿ", "Élan Ÿ"}, FriendlyCase{"ﬁle", "FIle"},
                                           FriendlyCase{"日本-tool", "日本 Tool"}, FriendlyCase{"1st_run", "1st Run"}));

}  // namespace
}  // namespace zembo::platform
