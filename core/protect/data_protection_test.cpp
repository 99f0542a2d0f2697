/*
 * Runs sealing and opening through the real key file, with XDG_CONFIG_HOME pointed at scratch
 * folders so that each folder plays a separate user. The ScopedConfigHome must exist before the
 * first call that looks up the key path. It is declared after its folder, so the variable is
 * restored before the folder is removed.
 */
#include "core/protect/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/protect/scratch_folder_for_tests.h"
#include "core/protect/user_key_file.h"

namespace zembo::protect {
namespace {

using zembo::testing::ScopedConfigHome;
using zembo::testing::ScratchFolder;

bool starts_with(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

TEST(DataProtection, RoundTripsWithTheUsersKey) {
  ScratchFolder folder;
  ScopedConfigHome home(folder.path());
  const auto sealed = protect_data(as_bytes("Inbox - mail"));
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_EQ(as_text(*sealed).find("Inbox"), std::string_view::npos);
  const auto opened = unprotect_data(*sealed);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(as_text(*opened), "Inbox - mail");
}

TEST(DataProtection, AnotherUsersKeyOrAlteredDataGivesTheDecryptionText) {
  ScratchFolder first;
  ScratchFolder second;
  Bytes sealed;
  {
    ScopedConfigHome home(first.path());
    // value() throws if protecting failed, which ends the test here.
    sealed = protect_data(as_bytes("secret")).value();
  }
  {
    ScopedConfigHome home(second.path());
    // The second folder holds no key yet, so this fails on loading the key, before any decryption.
    const auto without_key = unprotect_data(sealed);
    ASSERT_FALSE(without_key);
    EXPECT_TRUE(starts_with(without_key.error(), "DPAPI decryption failed: ")) << without_key.error();
    EXPECT_FALSE(std::filesystem::exists(*user_key_file_path())) << "opening never makes a key";

    ASSERT_TRUE(protect_data(as_bytes("other")));  // this user now has a key of its own
    const auto wrong_key = unprotect_data(sealed);
    ASSERT_FALSE(wrong_key);
    EXPECT_TRUE(starts_with(wrong_key.error(), "DPAPI decryption failed: ")) << wrong_key.error();
  }
  // Back with the key that sealed the data, so the changed byte alone causes the failure below.
  ScopedConfigHome home(first.path());
  sealed.back() ^= 0x80;
  const auto tampered = unprotect_data(sealed);
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error(), "DPAPI decryption failed: the data was protected with another key or has been altered");
}

TEST(DataProtection, AnExposedKeyFileStopsBothDirections) {
  ScratchFolder folder;
  ScopedConfigHome home(folder.path());
  const auto sealed = protect_data(as_bytes("x")).value();
  // 0644 & 077 is 044, so load_user_key refuses the file; protect_data meets the same refusal
  // because it loads an existing key file.
  ASSERT_EQ(::chmod(user_key_file_path()->c_str(), 0644), 0);
  const auto protect = protect_data(as_bytes("x"));
  ASSERT_FALSE(protect);
  EXPECT_TRUE(starts_with(protect.error(), "DPAPI encryption failed: ")) << protect.error();
  const auto unprotect = unprotect_data(sealed);
  ASSERT_FALSE(unprotect);
  EXPECT_TRUE(starts_with(unprotect.error(), "DPAPI decryption failed: ")) << unprotect.error();
}

}  // namespace
}  // namespace zembo::protect
