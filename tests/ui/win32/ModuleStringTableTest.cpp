// The module's STRINGTABLE (generated for windres) holds exactly the texts of the built-in
// table: read back from the built kivsfx.exe with LoadStringW.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "ui/BuiltinTexts.h"

namespace {

TEST(ModuleStringTable, MatchesTheBuiltInTexts) {
  std::string path = std::string(KIV_BINARY_DIR) + "/kivsfx.exe";
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) GTEST_SKIP() << "kivsfx.exe not built";
  for (uint32_t id = 90; id <= 160; ++id) {
    wchar_t loaded[512];
    int units = LoadStringW(module, id, loaded, 512);
    std::u16string got(reinterpret_cast<const char16_t*>(loaded), static_cast<size_t>(units));
    std::u16string expected;
    if (const char* text = BuiltinText(id)) {
      WideChar wide[512];
      ASSERT_TRUE(Utf8ToUtf16(text, wide, 512));
      expected = wide;
    }
    EXPECT_TRUE(got == expected) << "string " << id;
  }
  FreeLibrary(module);
}

}  // namespace
