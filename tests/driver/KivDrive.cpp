// kivdrive: drives a GUI program from outside, as a user would, for the Windows-side tests.
// It starts the program, then runs its steps in order against the program's windows: wait
// for a window by its caption, read and compare control texts, click buttons, take
// screenshots, and wait for the exit code. Every wait has a time limit; on a failed step the
// program is killed and kivdrive ends with 1.
//
//   kivdrive STEP... -- PROGRAM [ARGUMENTS...]
//
// Each step is one argument, its words separated by spaces; a text is the rest of the step
// (spaces included), and "|MS" at the end of a step sets its time limit. Texts are UTF-8; ids are control
// ids of the current window:
//   window TEXT[|MS]        wait for a visible window of the program whose caption holds TEXT;
//                           it becomes the current window
//   gone [MS]               wait until the current window is gone or hidden
//   text ID                 print the control's text
//   expect ID TEXT          the control's text is exactly TEXT
//   contains ID TEXT[|MS]   wait until the control's text holds TEXT
//   enabled ID 0|1          the control is disabled (0) or enabled (1)
//   owned [MS]              wait for a visible window owned by the current one (a message
//                           box, the folder chooser); it becomes the current window
//   settext ID TEXT         set the control's text (as typing it would)
//   items ID                print the entries of a combo box's list
//   click ID                press the button (a WM_COMMAND posted to the window)
//   move FROM TO            rename a file, as a user would between two steps (the paths
//                           are this process's: Z:\... under Wine)
//   delete FILE             delete a file, as a user freeing disk space would between two
//                           steps (a path of this process, as for move)
//   close                   the close box (WM_CLOSE)
//   shot FILE               save the current window as a 24-bit BMP
//   size                    print the window's width and height in pixels
//   sleep MS
//   exit CODE[|MS]          wait for the program to end; its exit code is CODE
//   finish [MS]             let the program end as a user who reads and agrees would: every
//                           window it shows is printed (caption, log 103, message text) and
//                           answered with OK (a message box closes, the start dialog's
//                           Install, which reads "Close" after errors, closes it); kivdrive
//                           then ends with the program's exit code
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr DWORD kDefaultWaitMs = 20000;
constexpr DWORD kPollMs = 50;

PROCESS_INFORMATION program = {};
HWND current = nullptr;

std::wstring Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], n, nullptr, nullptr);
  return out;
}

[[noreturn]] void Fail(const std::string& what) {
  std::printf("kivdrive: FAIL: %s\n", what.c_str());
  std::fflush(stdout);
  if (program.hProcess != nullptr) TerminateProcess(program.hProcess, 70);
  std::exit(1);
}

// The text of a window of another process: WM_GETTEXT is carried across processes.
std::wstring WindowText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return L"";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0]),
                      SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(got);
  if (!text.empty() || length == 0) return text;
  // Some controls (the first rich edit version) answer only the narrow message: the text in
  // the program's code page, which is this process's too.
  std::string narrow(length * 2 + 2, '\0');
  SendMessageTimeoutA(window, WM_GETTEXT, narrow.size(), reinterpret_cast<LPARAM>(&narrow[0]),
                      SMTO_ABORTIFHUNG, 5000, &got);
  narrow.resize(got);
  const int n = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), static_cast<int>(narrow.size()), nullptr, 0);
  text.assign(n, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), static_cast<int>(narrow.size()), &text[0], n);
  return text;
}

// A top-level window's caption, kept by the system: readable while the program is busy.
std::wstring Caption(HWND window) {
  wchar_t caption[512];
  if (GetWindowTextW(window, caption, 512) <= 0) return L"";
  return caption;
}

struct Search {
  std::wstring caption;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  Search* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != program.dwProcessId || !IsWindowVisible(window)) return TRUE;
  if (Caption(window).find(search->caption) == std::wstring::npos) return TRUE;
  search->found = window;
  return FALSE;
}

struct Visible {
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == program.dwProcessId && IsWindowVisible(window)) {
    reinterpret_cast<Visible*>(param)->windows.push_back(window);
  }
  return TRUE;
}

// Prints a window the program shows and answers it with OK.
void AnswerWindow(HWND window) {
  std::printf("kivdrive: window \"%s\"\n", Utf8(Caption(window)).c_str());
  // The start dialog's log and a message box's text (its static control, id 0xFFFF).
  for (int id : {103, 0xFFFF}) {
    HWND control = GetDlgItem(window, id);
    if (control != nullptr) {
      std::printf("kivdrive: text %d (%d): %s\n", id, (int)SendMessageW(control, WM_GETTEXTLENGTH, 0, 0), Utf8(WindowText(control)).c_str());
    }
  }
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Ends like the "exit" step, but answers every window shown meanwhile.
// The limit is on the clock, not a count of polls: answering windows takes time of its own,
// and a program that shows a new window after every OK (a prompt that asks again) must still
// end the step.
[[noreturn]] void Finish(DWORD limit) {
  std::vector<HWND> answered;
  const ULONGLONG start = GetTickCount64();
  for (DWORD waited = 0; WaitForSingleObject(program.hProcess, kPollMs) != WAIT_OBJECT_0;
       waited += kPollMs) {
    if (GetTickCount64() - start >= limit) Fail("program still running");
    Visible visible;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&visible));
    for (HWND window : visible.windows) {
      bool seen = false;
      for (HWND done : answered) seen = seen || done == window;
      // A window answered once gets a second OK only after a while (a click may be refused
      // while a message box is still closing).
      if (seen && waited % 2000 != 0) continue;
      if (!seen) answered.push_back(window);
      Sleep(200);  // let it paint its last lines
      AnswerWindow(window);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(program.hProcess, &code);
  std::printf("kivdrive: exit %lu\n", code);
  std::fflush(stdout);
  std::exit(static_cast<int>(code));
}

bool ProgramEnded() { return WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0; }

HWND Control(const char* id) {
  if (current == nullptr) Fail("no current window");
  HWND control = GetDlgItem(current, std::atoi(id));
  if (control == nullptr) Fail(std::string("no control ") + id);
  return control;
}

DWORD WaitArg(const std::vector<const char*>& args, size_t index) {
  return index < args.size() ? static_cast<DWORD>(std::atoi(args[index])) : kDefaultWaitMs;
}

void SaveShot(HWND window, const char* file) {
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD dataSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + dataSize;
  FILE* out = _wfopen(Wide(file).c_str(), L"wb");
  if (out == nullptr) Fail(std::string("cannot write ") + file);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
  std::fwrite(bits, 1, dataSize, out);
  std::fclose(out);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

void RunStep(const std::vector<const char*>& args) {
  const std::string verb = args[0];
  auto need = [&](size_t count) {
    if (args.size() < count) Fail("step " + verb + " needs more arguments");
  };
  if (verb == "window") {
    need(2);
    Search search{Wide(args[1]), nullptr};
    const DWORD limit = WaitArg(args, 2);
    for (DWORD waited = 0;; waited += kPollMs) {
      EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) break;
      if (ProgramEnded()) Fail(std::string("program ended before a window \"") + args[1] + "\"");
      if (waited >= limit) Fail(std::string("no window \"") + args[1] + "\"");
      Sleep(kPollMs);
    }
    current = search.found;
    std::printf("kivdrive: window \"%s\"\n", Utf8(Caption(current)).c_str());
  } else if (verb == "gone") {
    const DWORD limit = WaitArg(args, 1);
    for (DWORD waited = 0; IsWindow(current) && IsWindowVisible(current); waited += kPollMs) {
      if (waited >= limit) Fail("window still there");
      Sleep(kPollMs);
    }
  } else if (verb == "owned") {
    const DWORD limit = WaitArg(args, 1);
    const HWND owner = current;
    for (DWORD waited = 0;; waited += kPollMs) {
      Visible visible;
      EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&visible));
      HWND found = nullptr;
      for (HWND window : visible.windows) {
        if (GetWindow(window, GW_OWNER) == owner) found = window;
      }
      if (found != nullptr) {
        current = found;
        break;
      }
      if (ProgramEnded()) Fail("program ended before an owned window");
      if (waited >= limit) Fail("no owned window");
      Sleep(kPollMs);
    }
    std::printf("kivdrive: window \"%s\"\n", Utf8(Caption(current)).c_str());
  } else if (verb == "settext") {
    need(3);
    const std::wstring text = Wide(args[2]);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(Control(args[1]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
  } else if (verb == "items") {
    need(2);
    HWND box = Control(args[1]);
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, i, 0);
      if (length < 0) continue;
      std::wstring item(static_cast<size_t>(length) + 1, L'\0');
      SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&item[0]));
      item.resize(static_cast<size_t>(length));
      std::printf("kivdrive: item %s: %s\n", args[1], Utf8(item).c_str());
    }
  } else if (verb == "text") {
    need(2);
    std::printf("kivdrive: text %s: %s\n", args[1], Utf8(WindowText(Control(args[1]))).c_str());
  } else if (verb == "expect") {
    need(3);
    const std::string text = Utf8(WindowText(Control(args[1])));
    if (text != args[2]) Fail(std::string("control ") + args[1] + " reads \"" + text + "\", not \"" + args[2] + "\"");
  } else if (verb == "contains") {
    need(3);
    const DWORD limit = WaitArg(args, 3);
    for (DWORD waited = 0;; waited += kPollMs) {
      const std::string text = Utf8(WindowText(Control(args[1])));
      if (text.find(args[2]) != std::string::npos) break;
      if (waited >= limit) Fail(std::string("control ") + args[1] + " never held \"" + args[2] + "\"; it reads: " + text.substr(0, 400));
      Sleep(kPollMs);
    }
  } else if (verb == "enabled") {
    need(3);
    const bool enabled = IsWindowEnabled(Control(args[1])) != FALSE;
    if (enabled != (std::atoi(args[2]) != 0)) Fail(std::string("control ") + args[1] + (enabled ? " is enabled" : " is disabled"));
  } else if (verb == "click") {
    need(2);
    HWND button = Control(args[1]);
    PostMessageW(current, WM_COMMAND, MAKEWPARAM(std::atoi(args[1]), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  } else if (verb == "move") {
    need(3);
    if (!MoveFileW(Wide(args[1]).c_str(), Wide(args[2]).c_str())) {
      Fail(std::string("cannot move ") + args[1] + " to " + args[2]);
    }
  } else if (verb == "delete") {
    need(2);
    if (!DeleteFileW(Wide(args[1]).c_str())) Fail(std::string("cannot delete ") + args[1]);
  } else if (verb == "close") {
    PostMessageW(current, WM_CLOSE, 0, 0);
  } else if (verb == "shot") {
    need(2);
    if (current == nullptr) Fail("no current window");
    SaveShot(current, args[1]);
    std::printf("kivdrive: saved %s\n", args[1]);
  } else if (verb == "size") {
    RECT rect;
    GetWindowRect(current, &rect);
    std::printf("kivdrive: size %ld %ld\n", rect.right - rect.left, rect.bottom - rect.top);
  } else if (verb == "sleep") {
    need(2);
    Sleep(static_cast<DWORD>(std::atoi(args[1])));
  } else if (verb == "finish") {
    Finish(args.size() > 1 ? static_cast<DWORD>(std::atoi(args[1])) : 10 * kDefaultWaitMs);
  } else if (verb == "exit") {
    need(2);
    if (WaitForSingleObject(program.hProcess, WaitArg(args, 2)) != WAIT_OBJECT_0) {
      Fail("program still running");
    }
    DWORD code = 0;
    GetExitCodeProcess(program.hProcess, &code);
    std::printf("kivdrive: exit %lu\n", code);
    if (code != static_cast<DWORD>(std::atoi(args[1]))) Fail("exit code " + std::to_string(code) + ", expected " + args[1]);
  } else {
    Fail("unknown step " + verb);
  }
  std::fflush(stdout);
}

std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> storage;
  int split = 1;
  while (split < argc && std::wstring(argv[split]) != L"--") ++split;
  if (split + 1 >= argc) {
    std::printf("usage: kivdrive STEP... -- PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::wstring commandLine;
  for (int i = split + 1; i < argc; ++i) {
    if (i > split + 1) commandLine += L' ';
    commandLine += QuoteArgument(argv[i]);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &program)) {
    std::printf("kivdrive: FAIL: cannot start the program (error %lu)\n", GetLastError());
    return 1;
  }
  // Each step is one argument: its words separated by spaces, the last word taking the rest
  // of the text for the steps whose last argument is a text.
  for (int i = 1; i < split; ++i) storage.push_back(Utf8(argv[i]));
  for (const std::string& step : storage) {
    std::vector<const char*> args;
    std::vector<std::string> words;
    size_t at = 0;
    const bool textLast = step.rfind("window ", 0) == 0 || step.rfind("expect ", 0) == 0 ||
                          step.rfind("contains ", 0) == 0 || step.rfind("settext ", 0) == 0;
    const size_t textWord = step.rfind("window ", 0) == 0 ? 1 : 2;
    while (at < step.size()) {
      if (textLast && words.size() == textWord) {
        words.push_back(step.substr(at));
        break;
      }
      size_t end = step.find(' ', at);
      if (end == std::string::npos) end = step.size();
      words.push_back(step.substr(at, end - at));
      at = end + 1;
    }
    // "TEXT|MS" or "CODE|MS": a '|' in the last word gives the time limit (not for "expect",
    // whose text is compared whole).
    if (words.size() > 1 && step.rfind("expect ", 0) != 0 && step.rfind("settext ", 0) != 0) {
      const size_t bar = words.back().rfind('|');
      if (bar != std::string::npos) {
        const std::string limit = words.back().substr(bar + 1);
        words.back().resize(bar);
        words.push_back(limit);
      }
    }
    for (const std::string& word : words) args.push_back(word.c_str());
    if (!args.empty()) RunStep(args);
  }
  CloseHandle(program.hThread);
  CloseHandle(program.hProcess);
  return 0;
}
