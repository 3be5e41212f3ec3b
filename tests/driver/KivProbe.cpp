// kivprobe: the test programs' eyes inside Windows (Wine, the 32-bit machine) for the
// installer actions. Prints UTF-8 to standard output; exit code 0 on success, 1 on failure.
//
//   kivprobe record FILE [ARGS...]   as a setup program: after a short pause (so that a module
//                                    that does not wait would already have gone on), writes
//                                    to FILE its command line, its current folder and
//                                    whether that folder still holds "app\readme.txt"
//   kivprobe links CSIDL NAME...     reads the shell links NAME.lnk of a shell folder (the
//                                    NAME may hold subfolders) back through the shell link
//                                    object: target, arguments, working folder, description,
//                                    icon; then deletes them, so that a later run cannot pass
//                                    on an old link
//   kivprobe touch PATH              creates the file and its folders
//   kivprobe exists PATH             exit code 0 when it exists, 1 when not
//   kivprobe wait PATH               waits until it exists (exit code 0), at most a minute (1);
//                                    a setup program left running makes it a moment later
//   kivprobe regsz HKCU|HKLM KEY VALUE   a registry string value
// PATH, FILE and NAME may refer to environment variables between percent signs.
//   kivprobe hold FILE MARK RELEASE  opens FILE with no sharing (a file in use that cannot be
//                                    deleted or moved), creates MARK, then runs until RELEASE
//                                    exists (at most two minutes)
//   kivprobe regdel HKCU KEY VALUE   deletes a registry value (a fresh start for a test)
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide, -1, &out[0], n, nullptr, nullptr);
  return out;
}

int Record(const wchar_t* file) {
  Sleep(1500);
  wchar_t folder[MAX_PATH * 2] = {};
  GetCurrentDirectoryW(MAX_PATH * 2, folder);
  const bool extracted = GetFileAttributesW(L"app\\readme.txt") != INVALID_FILE_ATTRIBUTES;
  // Written aside and renamed: whoever waits for the file never reads half of it.
  const std::wstring part = std::wstring(file) + L".part";
  FILE* out = _wfopen(part.c_str(), L"wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "command=%s\ncwd=%s\nextracted=%d\n", Utf8(GetCommandLineW()).c_str(),
               Utf8(folder).c_str(), extracted ? 1 : 0);
  std::fclose(out);
  return MoveFileExW(part.c_str(), file, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

std::wstring Expanded(const wchar_t* text) {
  wchar_t out[4096] = {};
  ExpandEnvironmentStringsW(text, out, 4096);
  return out;
}

int Link(const wchar_t* file) {
  std::printf("link=%s\n", Utf8(file).c_str());
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    std::printf("no shell link object\n");
    return 1;
  }
  IPersistFile* persist = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) ||
      FAILED(persist->Load(file, STGM_READ))) {
    std::printf("missing=1\n");
    if (persist != nullptr) persist->Release();
    link->Release();
    return 1;
  }
  wchar_t text[MAX_PATH * 4];
  int icon = -1;
  text[0] = 0;
  link->GetPath(text, MAX_PATH * 4, nullptr, SLGP_RAWPATH);
  std::printf("target=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetArguments(text, MAX_PATH * 4);
  std::printf("arguments=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetWorkingDirectory(text, MAX_PATH * 4);
  std::printf("workdir=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetDescription(text, MAX_PATH * 4);
  std::printf("description=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetIconLocation(text, MAX_PATH * 4, &icon);
  std::printf("icon=%s,%d\n", Utf8(text).c_str(), icon);
  persist->Release();
  link->Release();
  DeleteFileW(file);
  return 0;
}

int Links(int csidl, int count, wchar_t** names) {
  CoInitialize(nullptr);
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, folder))) return 1;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const std::wstring path = std::wstring(folder) + L"\\" + Expanded(names[i]) + L".lnk";
    failed |= Link(path.c_str());
  }
  return failed;
}

int Touch(const wchar_t* file) {
  std::wstring path = Expanded(file);
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (made == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(made);
  return 0;
}

int RegistryString(const wchar_t* root, const wchar_t* key, const wchar_t* value) {
  HKEY hive = wcscmp(root, L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY opened;
  if (RegOpenKeyExW(hive, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return 1;
  wchar_t data[2048] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(opened, value, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(opened);
  if (read != ERROR_SUCCESS || type != REG_SZ) return 1;
  std::printf("%s\n", Utf8(data).c_str());
  return 0;
}

int Hold(const wchar_t* held, const wchar_t* mark, const wchar_t* file) {
  HANDLE open = CreateFileW(held, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (open == INVALID_HANDLE_VALUE || Touch(mark) != 0) return 1;
  for (int waited = 0; waited < 120000; waited += 100) {
    if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) return 0;
    Sleep(100);
  }
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && wcscmp(argv[1], L"record") == 0) return Record(argv[2]);
  if (argc >= 4 && wcscmp(argv[1], L"links") == 0) return Links(_wtoi(argv[2]), argc - 3, argv + 3);
  if (argc >= 3 && wcscmp(argv[1], L"touch") == 0) return Touch(argv[2]);
  if (argc >= 3 && wcscmp(argv[1], L"wait") == 0) {
    for (int waited = 0; waited < 60000; waited += 100) {
      if (GetFileAttributesW(Expanded(argv[2]).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
      Sleep(100);
    }
    return 1;
  }
  if (argc >= 3 && wcscmp(argv[1], L"exists") == 0) {
    return GetFileAttributesW(Expanded(argv[2]).c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : 1;
  }
  if (argc >= 5 && wcscmp(argv[1], L"regsz") == 0) return RegistryString(argv[2], argv[3], argv[4]);
  if (argc >= 5 && wcscmp(argv[1], L"hold") == 0) return Hold(argv[2], argv[3], argv[4]);
  if (argc >= 5 && wcscmp(argv[1], L"regdel") == 0) {
    HKEY opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, argv[3], 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) return 0;
    RegDeleteValueW(opened, argv[4]);
    RegCloseKey(opened);
    return 0;
  }
  std::printf("usage: kivprobe record|links|touch|exists|regsz|hold ...\n");
  return 2;
}
