/*
 * Checks lookups in an index built from one fixed list of entries, and that
 * `DesktopEntryProductNames` loads that list once for several questions.
 */
#include "src/platform/x11/desktop_entry_index.h"

#include <gtest/gtest.h>

#include "src/platform/x11/desktop_entry_product_names.h"

namespace zembo::platform::x11 {
namespace {

// The entries clash on purpose. "code" has a shown and a hidden claimant, so the shown name wins;
// "libreoffice" has two different names and ends with none; "xterm" has the same name twice and
// keeps it. "alarm-notify" is named by a hidden entry alone, which then counts.
const std::vector<DesktopEntry> kEntries{
    {.name = "Firefox ESR", .executables = {"firefox-esr", "/usr/lib/firefox-esr/firefox-esr"}},
    {.name = "Visual Studio Code", .executables = {"/usr/share/code/code"}},
    {.name = "Visual Studio Code - URL Handler", .executables = {"/usr/share/code/code"}, .no_display = true},
    {.name = "Alarm Notify", .executables = {"/usr/libexec/alarm-notify"}, .no_display = true},
    {.name = "Writer", .executables = {"libreoffice"}},
    {.name = "Calc", .executables = {"libreoffice"}},
    {.name = "Terminal", .executables = {"xterm"}},
    {.name = "Terminal", .executables = {"xterm", "/usr/bin/xterm"}},
    {.name = "Try Me", .executables = {"launcher", "/opt/try/try-me"}},
};

struct LookupCase {
  const char* image_path;
  std::optional<std::string> name;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing case by its
// path.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.image_path; }

class DesktopEntryIndexTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(DesktopEntryIndexTest, NamesTheProgramByItsImageFileName) {
  const DesktopEntryIndex index(kEntries);
  EXPECT_EQ(index.name_for(GetParam().image_path), GetParam().name);
}

// The paths need not exist, since only the last component is looked up: "/usr/local/bin/xterm"
// finds "xterm". "Code" finds nothing because the comparison is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Lookups, DesktopEntryIndexTest,
                         ::testing::Values(LookupCase{"/usr/lib/firefox-esr/firefox-esr", "Firefox ESR"},
                                           LookupCase{"/usr/share/code/code", "Visual Studio Code"},
                                           LookupCase{"/usr/libexec/alarm-notify", "Alarm Notify"},
                                           LookupCase{"/opt/try/try-me", "Try Me"},
                                           LookupCase{"/usr/local/bin/xterm", "Terminal"},
                                           // One launcher for several programs names none of them.
                                           LookupCase{"/usr/bin/libreoffice", std::nullopt},
                                           LookupCase{"/usr/bin/Code", std::nullopt},
                                           LookupCase{"/usr/bin/unknown", std::nullopt}));

TEST(DesktopEntryProductNamesTest, ReadsTheEntriesOnceForAllQuestions) {
  int loads = 0;
  DesktopEntryProductNames names([&loads] {
    ++loads;
    return kEntries;
  });
  EXPECT_EQ(loads, 0) << "nothing is read before the first question";
  EXPECT_EQ(names.product_name("/usr/share/code/code"), "Visual Studio Code");
  // A miss is an answer like any other and does not cause another load.
  EXPECT_EQ(names.product_name("/usr/bin/unknown"), std::nullopt);
  EXPECT_EQ(names.product_name("/usr/lib/firefox-esr/firefox-esr"), "Firefox ESR");
  EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace zembo::platform::x11
