// The module's start-up steps in this process, the system-folder rule for DLLs, and the
// resources of the built module (kivsfx.exe lies beside this test program).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "app/SfxState.h"
#include "app/module/Startup.h"
#include "platform/SystemLibrary.h"

namespace {

std::string ThisProgram() {
  char path[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

std::string BesideThisProgram(const char* name) {
  std::string path = ThisProgram();
  path.erase(path.find_last_of("\\/") + 1);
  return path + name;
}

std::string EnvironmentValue(const char* name) {
  char value[2048] = {};
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0 || length >= sizeof value) return "<unset>";
  return value;
}

TEST(ModuleStart, ModulePathAndSfxName) {
  SetEnvironmentVariableA("sfxname", nullptr);
  SfxState state;
  StoreModulePath(state);
  const std::string self = ThisProgram();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(std::string(state.modulePath), self);
  EXPECT_EQ(EnvironmentValue("sfxname"), self);
  EXPECT_EQ(self[1], ':');  // a full path
}

TEST(ModuleStart, StartUpReadsTheProcessCommandLine) {
  // This program runs with no switch tail unless gtest flags were given after " /".
  SfxState state;
  StartUp(state);
  char expectedTail[kPathCapacity];
  const char* commandLine = GetCommandLineA();
  const char* search = commandLine;
  if (*search == '"') search = std::strchr(search + 1, '"');
  const char* start = search != nullptr ? std::strstr(search, " /") : nullptr;
  std::strncpy(expectedTail, start != nullptr ? start : "", sizeof expectedTail - 1);
  expectedTail[sizeof expectedTail - 1] = '\0';
  EXPECT_STREQ(state.switchTail, expectedTail);
  EXPECT_EQ(state.instance, reinterpret_cast<HINSTANCE__*>(GetModuleHandleA(nullptr)));
  EXPECT_EQ(state.appBitmap, nullptr);  // this program has no bitmap 101
  EXPECT_EQ(EnvironmentValue("sfxname"), ThisProgram());
}

TEST(ModuleStart, FinishRunWipesThePasswordAndSettlesTheCode) {
  SfxState state;
  std::memset(state.run.password, 'p', sizeof state.run.password - 1);
  EXPECT_EQ(FinishRun(state), 0);
  for (char c : state.run.password) ASSERT_EQ(c, '\0');
  EXPECT_EQ(state.run.stopState, StopDismissed);

  SfxState cancelled;
  cancelled.run.stopState = StopCancelled;
  EXPECT_EQ(FinishRun(cancelled), 255);

  SfxState damaged;
  damaged.run.stopState = StopDismissed;
  damaged.run.errorState.exitCode = 3;
  EXPECT_EQ(FinishRun(damaged), 3);
}

TEST(SystemLibrary, LoadsFromTheSystemFolderOnly) {
  EXPECT_NE(LoadSystemLibrary(L"riched20.dll"), nullptr);
  EXPECT_EQ(LoadSystemLibrary(L"no-such-library-here.dll"), nullptr);
  EXPECT_EQ(LoadSystemLibrary(L""), nullptr);
  EXPECT_EQ(LoadSystemLibrary(nullptr), nullptr);
  // Names with a folder part are refused even when the file exists there.
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring full = std::wstring(system) + L"\\riched20.dll";
  EXPECT_EQ(LoadSystemLibrary(full.c_str()), nullptr);
  EXPECT_EQ(LoadSystemLibrary(L"..\\riched20.dll"), nullptr);
}

// A library planted in the current folder is found by the classic search but not by the
// module's loader, and after RestrictDllSearch not by the process's default search either.
TEST(SystemLibrary, IgnoresALibraryPlantedInTheCurrentFolder) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string folder = std::string(temp) + "kiv-plant-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string planted = folder + "\\kivplanted.dll";
  // Any PE image serves as the planted library: an executable loads like one, without
  // running its entry point.
  ASSERT_TRUE(CopyFileA(BesideThisProgram("kivsfx.exe").c_str(), planted.c_str(), FALSE))
      << "kivsfx.exe must be built beside the test";

  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));

  HMODULE classic = LoadLibraryW(L"kivplanted.dll");
  EXPECT_NE(classic, nullptr) << "the classic search should reach the current folder";
  if (classic != nullptr) FreeLibrary(classic);

  EXPECT_EQ(LoadSystemLibrary(L"kivplanted.dll"), nullptr);

  RestrictDllSearch();
  HMODULE restricted = LoadLibraryW(L"kivplanted.dll");
  EXPECT_EQ(restricted, nullptr);
  if (restricted != nullptr) FreeLibrary(restricted);
  EXPECT_NE(LoadSystemLibrary(L"riched20.dll"), nullptr);

  SetCurrentDirectoryA(previous);
  DeleteFileA(planted.c_str());
  RemoveDirectoryA(folder.c_str());
}

// The built module as data: icon 100 with both sizes, the manifest, the version block and
// the string table.
class ModuleResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExA(BesideThisProgram("kivsfx.exe").c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "kivsfx.exe must be built beside the test";
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  const BYTE* Resource(LPCSTR name, LPCSTR type, DWORD* size) {
    HRSRC found = FindResourceA(module_, name, type);
    if (found == nullptr) return nullptr;
    *size = SizeofResource(module_, found);
    return static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
  }
  HMODULE module_ = nullptr;
};

TEST_F(ModuleResources, IconHasSixteenAndThirtyTwoPixelImages) {
  DWORD size = 0;
  const BYTE* group = Resource(MAKEINTRESOURCEA(100), RT_GROUP_ICON, &size);
  ASSERT_NE(group, nullptr);
  for (int pixels : {16, 32}) {
    const int id = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group), TRUE, pixels, pixels,
                                               LR_DEFAULTCOLOR);
    ASSERT_GT(id, 0);
    DWORD imageSize = 0;
    const BYTE* image = Resource(MAKEINTRESOURCEA(id), RT_ICON, &imageSize);
    ASSERT_NE(image, nullptr);
    BITMAPINFOHEADER header;
    ASSERT_GE(imageSize, sizeof header);
    std::memcpy(&header, image, sizeof header);
    EXPECT_EQ(header.biWidth, pixels);
    EXPECT_EQ(header.biHeight, 2 * pixels);  // colour image and mask
  }
}

TEST_F(ModuleResources, ManifestAsksForCommonControlsSixAndRunsAsInvoker) {
  DWORD size = 0;
  const BYTE* data = Resource(MAKEINTRESOURCEA(1), RT_MANIFEST, &size);
  ASSERT_NE(data, nullptr);
  const std::string manifest(reinterpret_cast<const char*>(data), size);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
  EXPECT_NE(manifest.find("8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"), std::string::npos);
}

TEST_F(ModuleResources, VersionBlockNamesTheModule) {
  DWORD size = 0;
  const BYTE* data = Resource(MAKEINTRESOURCEA(1), RT_VERSION, &size);
  ASSERT_NE(data, nullptr);
  ASSERT_GT(size, 40u);
  // The fixed part follows the "VS_VERSION_INFO" key; its signature marks it.
  const std::string block(reinterpret_cast<const char*>(data), size);
  const char signature[] = {'\xBD', '\x04', '\xEF', '\xFE'};
  EXPECT_NE(block.find(std::string(signature, 4)), std::string::npos);
  const wchar_t name[] = L"kivsfx.exe";
  const std::string wide(reinterpret_cast<const char*>(name), sizeof name - sizeof(wchar_t));
  EXPECT_NE(block.find(wide), std::string::npos);
}

TEST_F(ModuleResources, StringTableHoldsTheTexts) {
  wchar_t text[256];
  ASSERT_GT(LoadStringW(module_, 126, text, 256), 0);
  EXPECT_EQ(std::wstring(text), L"\u9519\u8bef");  // "error"
  ASSERT_GT(LoadStringW(module_, 125, text, 256), 0);
  EXPECT_EQ(std::wstring(text), L"\u5173\u95ed");  // "close"
  EXPECT_EQ(LoadStringW(module_, 122, text, 256), 0);  // unused id
}

}  // namespace
