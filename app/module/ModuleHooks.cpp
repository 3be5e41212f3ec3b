#include "app/module/ModuleHooks.h"

#include <windows.h>

#include <cstring>

#include "app/SfxState.h"
#include "ui/Messages.h"
#include "ui/TextFormat.h"

namespace {

// The retry question is formatted into this many bytes.
constexpr size_t kRetryTextCapacity = 1280;
// A debug line: prefix, text (cut), line break.
constexpr size_t kDebugLineCapacity = 1100;

void DebugLine(const char* prefix, const char* text) {
  char line[kDebugLineCapacity];
  const size_t prefixLength = std::strlen(prefix);
  std::memcpy(line, prefix, prefixLength);
  // The text is data: "%s" alone copies it, cut on a whole character.
  size_t length = prefixLength +
                  FormatWithName(line + prefixLength, sizeof line - prefixLength - 2, "%s", text);
  line[length++] = '\n';
  line[length] = '\0';
  OutputDebugStringA(line);
}

ModuleHooks moduleHooks;

}  // namespace

ModuleHooks& TheModuleHooks() { return moduleHooks; }

bool ModuleHooks::UiFileStart(const char*, bool) {
  // No window yet, so no "extracting" line; the message queue is still served.
  PumpOneMessage();
  return Run().stopState == StopActive;
}

void ModuleHooks::UiProgress(uint64_t, uint64_t) {}

void ModuleHooks::UiLogLine(const char* text) { DebugLine(kDebugLogPrefix, text); }

void ModuleHooks::AppendErrorLine(const char* text) { DebugLine(kDebugErrorPrefix, text); }

ReplaceAnswer ModuleHooks::UiAskReplace(char*, uint32_t, bool, uint64_t) {
  // The replace dialog does not exist yet: as when it fails to open, the target is kept.
  return ReplaceNotShown;
}

bool ModuleHooks::UiAskNextVolume(char*) { return false; }

bool ModuleHooks::AskPassword(PasswordPurpose, const char*, char* out, size_t capacity) {
  // Nobody to ask: no password, and the run goes on (encrypted entries fail on their own).
  if (capacity > 0) out[0] = '\0';
  return false;
}

bool ModuleHooks::AskRetryWrite(const char* fileName) {
  char text[kRetryTextCapacity];
  FormatWithName(text, sizeof text, LoadText(TextWriteError), fileName);
  const char* caption = LoadText(TextErrorCaption);
  const int answer = MessageBoxA(Sfx().errorOwner, text, caption, MB_ICONWARNING | MB_RETRYCANCEL);
  return answer == IDRETRY;
}

void ModuleHooks::PumpOneMessage() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

void ModuleHooks::WaitForClose() {
  SfxState& state = Sfx();
  state.closeOnly = 1;
  state.extracting = 0;
  state.fatalStop = 1;
  // Without a start dialog there is no log to read and nothing to wait for.
}

void ModuleHooks::EndProcess(int32_t code) {
  SecureZeroMemory(Run().password, sizeof Run().password);
  ExitProcess(static_cast<UINT>(code));
}
