/*
 * Implements the run's hooks for a terminal: file names and log lines go to stdout, errors and the
 * progress percentage go to stderr, and questions are read through ReadTerminalLine. The
 * percentage stays on the current stderr line, so each method that prints or prompts first calls
 * FinishProgress to blank it. Each question first checks HaveTerminal. Without a terminal it
 * writes the reason on stderr and gives the answer that stops or declines, instead of waiting for
 * input that cannot come.
 */
#include "tools/TerminalHooks.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/RunState.h"
#include "tools/Terminal.h"

namespace {

uint64_t NowMs() {
  using namespace std::chrono;
  // A steady clock is used so that the throttle in UiProgress is not thrown off when the wall
  // clock is set.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CopyText(char* out, size_t capacity, const char* text) {
  size_t n = strlen(text);
  // Text longer than the buffer is cut: with capacity 80, at most 79 bytes are copied and the
  // terminator goes at index 79.
  if (n >= capacity) n = capacity - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

// A target path as the user's system writes it (the extractor builds them with "\").
// UTF-8 has no trail byte equal to "\", so every one is a separator.
std::string HostPathText(const char* name) {
  std::string text(name);
#ifndef _WIN32
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
#endif
  return text;
}

}  // namespace

TerminalHooks::TerminalHooks(bool quiet) : quiet(quiet), progressToTerminal(HaveTerminal()) {}

void TerminalHooks::FinishProgress() {
  // The spaces blank a drawn "\r100%", and the second \r returns the cursor. Resetting lastPercent
  // makes the next UiProgress draw again, even for the same percentage.
  if (progressShown) {
    fputs("\r        \r", stderr);
    progressShown = false;
    lastPercent = -1;
  }
}

bool TerminalHooks::UiFileStart(const char* name, bool skipping) {
  if (!quiet && !skipping) {
    FinishProgress();
    printf("%s\n", name);
    fflush(stdout);
  }
  // The return value tells the caller whether to go on: true only while the run's stop state is
  // still StopActive.
  return Run().stopState == StopActive;
}

void TerminalHooks::UiProgress(uint64_t total, uint64_t done) {
  // Long work only: show a percentage on stderr at most a few times a second.
  if (total == 0 || !progressToTerminal) return;
  // Example: total 400 and done 100 give 25; a done value at or past the total is held at 100.
  int percent = done >= total ? 100 : static_cast<int>(done * 100 / total);
  uint64_t now = NowMs();
  // The first call always passes the time check, because lastTick starts at 0.
  if (percent == lastPercent || now - lastTick < 200) return;
  lastTick = now;
  lastPercent = percent;
  progressShown = true;
  fprintf(stderr, "\r%3d%%", percent);
  fflush(stderr);
}

// The run's lines name archive entries with backslashes; the host's separator is shown (the
// texts themselves hold no backslash).
void TerminalHooks::UiLogLine(const char* text) {
  FinishProgress();
  fputs(HostPathText(text).c_str(), stdout);
  fputc('\n', stdout);
}

void TerminalHooks::AppendErrorLine(const char* text) {
  FinishProgress();
  // stdout is flushed first so that, when both streams show on one terminal, the error appears
  // after the file lines already printed.
  fflush(stdout);
  fputs(HostPathText(text).c_str(), stderr);
  fputc('\n', stderr);
}

ReplaceAnswer TerminalHooks::UiAskReplace(char* name, uint32_t /*newDosTime*/, bool /*folderMode*/,
                                          uint64_t /*newSize*/) {
  if (!HaveTerminal()) {
    fprintf(stderr, "kiv: %s exists and there is no terminal to ask; use -y to replace or -n to keep existing files\n",
            HostPathText(name).c_str());
    return ReplaceCancel;
  }
  FinishProgress();
  char line[kPathCapacity];
  // The question repeats on an unknown answer or an empty new name. Letters are case-sensitive, so
  // only a capital A means all. End of input counts as quit.
  for (;;) {
    char prompt[kPathCapacity + 128];
    snprintf(prompt, sizeof prompt, "%s already exists. Replace? [y]es, [n]o, [A]ll, n[e]ver, [r]ename, [q]uit: ",
             HostPathText(name).c_str());
    if (!ReadTerminalLine(prompt, line, sizeof line, true)) return ReplaceCancel;
    switch (line[0]) {
      case 'y': return ReplaceYes;
      case 'n': return ReplaceNo;
      case 'A': return ReplaceAll;
      case 'e': return ReplaceNone;
      case 'q': return ReplaceCancel;
      case 'r':
        // The new name is read with room for 79 characters and overwrites name in place, where the
        // caller picks it up.
        if (ReadTerminalLine("New name: ", line, 80, true) && line[0]) {
          CopyText(name, kPathCapacity, line);
          return ReplaceRename;
        }
        break;
      default: break;
    }
  }
}

bool TerminalHooks::UiAskNextVolume(char* volumeName) {
  if (!HaveTerminal()) {
    fprintf(stderr, "kiv: the next volume %s is missing and there is no terminal to ask for it\n", volumeName);
    return false;
  }
  FinishProgress();
  char prompt[kPathCapacity + 96];
  snprintf(prompt, sizeof prompt, "Insert or name the next volume [%s], or enter q to stop: ", volumeName);
  char line[kPathCapacity];
  if (!ReadTerminalLine(prompt, line, sizeof line, true)) return false;
  if (!strcmp(line, "q")) return false;
  // An empty line keeps the suggested volume name.
  if (line[0]) CopyText(volumeName, kPathCapacity, line);
  return true;
}

bool TerminalHooks::AskPassword(PasswordPurpose purpose, const char* name, char* out, size_t capacity) {
  if (!HaveTerminal()) {
    fprintf(stderr, "kiv: %s is encrypted and there is no terminal to ask for the password; use -p\n",
            purpose == PasswordForHeaders ? "the archive" : name);
    return false;
  }
  FinishProgress();
  char prompt[kPathCapacity + 64];
  snprintf(prompt, sizeof prompt, "Password for %s: ", purpose == PasswordForHeaders ? "the archive" : name);
  if (!ReadTerminalLine(prompt, out, capacity, false)) {
    out[0] = 0;
    return false;
  }
  // An empty password counts as no answer.
  return out[0] != 0;
}

bool TerminalHooks::AskRetryWrite(const char* fileName) {
  if (!HaveTerminal()) return false;
  FinishProgress();
  char prompt[kPathCapacity + 64];
  snprintf(prompt, sizeof prompt, "Writing %s failed (disk full?). [r]etry or [c]ancel: ", fileName);
  char line[16];
  // Any answer not starting with r, or end of input, means cancel.
  return ReadTerminalLine(prompt, line, sizeof line, true) && line[0] == 'r';
}

void TerminalHooks::WaitForClose() { FinishProgress(); }

void TerminalHooks::EndProcess(int32_t code) {
  FinishProgress();
  fflush(stdout);
  fflush(stderr);
  // Both streams are flushed before exiting here, so buffered output is not lost.
  exit(code);
}
