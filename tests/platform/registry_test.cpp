// Registry string reads as the add-in makes them, against the in-memory registry natively and the
// real one under Wine.
#include <gtest/gtest.h>

#include "platform/registry.h"

namespace {

// A fixed class identifier, used only to build key names; GuidText turns it into the braced
// registry form checked below.
constexpr GUID kClass = {
    0x0D7A51C2, 0x1B3E, 0x4F60, {0x8A, 0x91, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};

class Registry : public ::testing::Test {
protected:
    Registry() : key_(u"CLSID\\" + platform::GuidText(kClass)) {}
    // Removes the whole Software\VantrelTest subtree after each test, so each test starts without
    // its keys; the first reads in the tests below rely on that.
    ~Registry() override {
        platform::DeleteRegistryKey(HKEY_CURRENT_USER, u"Software\\VantrelTest");
    }
    std::u16string key_;
};

TEST_F(Registry, GuidTextIsTheRegistryForm) {
    EXPECT_EQ(platform::GuidText(kClass), u"{0D7A51C2-1B3E-4F60-8A91-223344556677}");
}

// The limit passed to ReadRegistryString is in characters. A 260-character value reads whole with
// 260 and fails with 259 rather than being cut.
TEST_F(Registry, ReadsDefaultAndNamedValuesUpToTheLimit) {
    const std::u16string key = u"Software\\VantrelTest\\" + platform::GuidText(kClass);
    EXPECT_FALSE(platform::ReadRegistryString(HKEY_CURRENT_USER, key, u"", 260)) << "no key yet";
    ASSERT_TRUE(platform::WriteRegistryString(HKEY_CURRENT_USER, key, u"", u"Turbo Probe"));
    ASSERT_TRUE(platform::WriteRegistryString(HKEY_CURRENT_USER, key + u"\\HelpFileName", u"",
                                              std::u16string(260, u'x')));
    EXPECT_EQ(platform::ReadRegistryString(HKEY_CURRENT_USER, key, u"", 260), u"Turbo Probe");
    EXPECT_FALSE(platform::ReadRegistryString(HKEY_CURRENT_USER, key, u"Missing", 260));
    // Key paths are case-insensitive.
    std::u16string upper = key;
    // Upper-cases ASCII letters only, which is all the key holds, so only the case of the path
    // differs from key.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    EXPECT_EQ(platform::ReadRegistryString(HKEY_CURRENT_USER, upper, u"", 260), u"Turbo Probe");
    EXPECT_EQ(platform::ReadRegistryString(HKEY_CURRENT_USER, key + u"\\HelpFileName", u"", 260),
              std::u16string(260, u'x'));
    EXPECT_FALSE(platform::ReadRegistryString(HKEY_CURRENT_USER, key + u"\\HelpFileName", u"", 259))
        << "a longer value counts as unreadable";
    // Deleting the key also removes its HelpFileName subkey, so the last read fails.
    EXPECT_TRUE(platform::DeleteRegistryKey(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(
        platform::ReadRegistryString(HKEY_CURRENT_USER, key + u"\\HelpFileName", u"", 260));
}

// SaveRegistryTree records whether the key exists, together with its keys and values.
// RestoreRegistryTree puts that record back, which includes deleting the key when the record says
// it was absent.
TEST_F(Registry, SavedTreeIsPutBackAfterChangesAndRemovals) {
    const std::u16string key = u"Software\\VantrelTest\\Saved";
    const HKEY root = HKEY_CURRENT_USER;
    EXPECT_FALSE(platform::RegistryKeyExists(root, key));
    const platform::RegistryTree absent = platform::SaveRegistryTree(root, key);
    EXPECT_FALSE(absent.exists);

    ASSERT_TRUE(platform::WriteRegistryString(root, key, u"", u"base"));
    ASSERT_TRUE(platform::WriteRegistryString(root, key + u"\\Inner", u"", u"inner"));
    ASSERT_TRUE(platform::WriteRegistryString(root, key + u"\\Inner", u"Model", u"Apartment"));
    // Writing under a missing key creates its parent keys as well.
    EXPECT_TRUE(platform::RegistryKeyExists(root, u"Software\\VantrelTest"));
    const platform::RegistryTree saved = platform::SaveRegistryTree(root, key);
    EXPECT_TRUE(saved.exists);
    // The two keys are Saved and Inner. The three values are the default values of both keys and
    // Inner's Model.
    EXPECT_EQ(saved.keys.size(), 2u);
    EXPECT_EQ(saved.values.size(), 3u);

    // A session changes a value, adds a key and removes another; the saved tree comes back whole.
    ASSERT_TRUE(platform::WriteRegistryString(root, key, u"", u"changed"));
    ASSERT_TRUE(platform::WriteRegistryString(root, key + u"\\Added", u"", u"x"));
    ASSERT_TRUE(platform::DeleteRegistryKey(root, key + u"\\Inner"));
    EXPECT_TRUE(platform::RestoreRegistryTree(root, key, saved));
    EXPECT_EQ(platform::ReadRegistryString(root, key, u"", 260), u"base");
    EXPECT_EQ(platform::ReadRegistryString(root, key + u"\\Inner", u"", 260), u"inner");
    EXPECT_EQ(platform::ReadRegistryString(root, key + u"\\Inner", u"Model", 260), u"Apartment");
    // Restoring also removes keys added after the save, not only the saved values that were
    // rewritten.
    EXPECT_FALSE(platform::RegistryKeyExists(root, key + u"\\Added"));

    // A key that did not exist is removed again.
    EXPECT_TRUE(platform::RestoreRegistryTree(root, key, absent));
    EXPECT_FALSE(platform::RegistryKeyExists(root, key));
}

}  // namespace
