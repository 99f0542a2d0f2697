/*
 * Pins down how a process image path turns into the two texts kept for a program. The plain tests
 * cut the file name out of a path and expect no value where the path holds none. The parameterized
 * suite feeds an executable name and an optional product name to application_display_name, and its
 * rows together fix which source of the name wins.
 */
#include "src/probes/application_naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zembo::platform {
namespace {

TEST(ExecutableFileNameTest, TakesTheLastComponentAsText) {
  EXPECT_EQ(executable_file_name("/usr/lib/firefox-esr/firefox-esr"), "firefox-esr");
  EXPECT_EQ(executable_file_name("/opt/Tool/Chrome.EXE"), "Chrome.EXE");
  EXPECT_EQ(executable_file_name("tool"), "tool");
  // Ill-formed bytes in a file name become U+FFFD, one per maximal subpart.
  EXPECT_EQ(executable_file_name("/bin/a\xff\xfe"
                                 "b\xe2\x82"),
            "a\uFFFD\uFFFDb\uFFFD");
  // Well-formed UTF-8 passes unchanged: C3 AF stays the one character ï. The literal needs no
  // split here, since v is not a hex digit, while the b above would be read into the \xfe escape.
  EXPECT_EQ(executable_file_name("/bin/na\xc3\xafve"), "naïve");
}

TEST(ExecutableFileNameTest, HasNoneForAPathWithoutFileName) {
  EXPECT_EQ(executable_file_name(""), std::nullopt);
  EXPECT_EQ(executable_file_name("/"), std::nullopt);
  // A closing ".." is a step to the parent directory, not a file name, so the answer is none even
  // though the path has a last component.
  EXPECT_EQ(executable_file_name("/usr/.."), std::nullopt);
}

struct DisplayNameCase {
  const char* executable;
  std::optional<std::string> product_name;
  const char* name;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing row.
void PrintTo(const DisplayNameCase& c, std::ostream* out) { *out << c.executable << " gives " << c.name; }

class ApplicationDisplayNameTest : public ::testing::TestWithParam<DisplayNameCase> {};

TEST_P(ApplicationDisplayNameTest, FollowsProductNameThenTableThenFriendlyName) {
  EXPECT_EQ(application_display_name(GetParam().executable, GetParam().product_name), GetParam().name);
}

// Mixed-case rows such as "FireFox.exe" show that the table lookup ignores letter case. The last
// row pairs an empty product name with a stem made of separators, so the whole chain ends in an
// empty name.
INSTANTIATE_TEST_SUITE_P(Chain, ApplicationDisplayNameTest,
                         ::testing::Values(DisplayNameCase{"tool", " \t Tool \u3000\n", "Tool"},
                                           DisplayNameCase{"code.exe", "Product", "Product"},
        // A blank product name is no name at all.
                                           DisplayNameCase{"code.exe", " \u00a0\u2003 ", "Visual Studio Code"},
                                           DisplayNameCase{"Chrome.EXE", std::nullopt, "Google Chrome"},
                                           DisplayNameCase{"ZEMBO.exe", std::nullopt, "Zembo"},
                                           DisplayNameCase{"msedge.exe", std::nullopt, "Microsoft Edge"},
                                           DisplayNameCase{"FireFox.exe", std::nullopt, "Mozilla Firefox"},
                                           DisplayNameCase{"explorer.exe", std::nullopt, "File Explorer"},
                                           // The table keys are Windows names; a Linux executable falls through.
                                           DisplayNameCase{"code", std::nullopt, "Code"},
                                           DisplayNameCase{"my-tool_v2.exe", std::nullopt, "My Tool V2"},
                                           DisplayNameCase{"__.exe", std::nullopt, ""}, DisplayNameCase{"__", "", ""}));

}  // namespace
}  // namespace zembo::platform
