// kiv: the command-line archiver that builds Kiv archives and installers and extracts,
// lists and tests them.
#include <cstdio>
#include <cstring>

#include "run/ErrorState.h"
#include "run/RunState.h"
#include "crypt/SecureWipe.h"
#include "tools/Commands.h"
#include "tools/ToolTexts.h"

#ifndef KIV_VERSION
#define KIV_VERSION "0.1.0"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--")) break;
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
      PrintUsage();
      return 0;
    }
    if (!strcmp(argv[i], "--version")) {
      printf("kiv %s (Lumdex SFX)\n", KIV_VERSION);
      return 0;
    }
  }
  ToolOptions options;
  std::string error;
  if (!ParseToolOptions(argc, argv, options, error)) {
    fprintf(stderr, "kiv: %s\n", error.c_str());
    return ExitUsage;
  }
  // The command line's passwords are wiped on every way out, EndRun's included.
  SecretRegion passwordRegion(options.password.empty() ? nullptr : &options.password[0],
                              options.password.size());
  SecretRegion headerPasswordRegion(
      options.headerPassword.empty() ? nullptr : &options.headerPassword[0],
      options.headerPassword.size());
  ChooseToolLanguage();
  TerminalHooks hooks(options.quiet);
  SetRunHooks(&hooks);
  // A password given on the command line is the run's password, as if it had been typed at
  // the first prompt: every reader of the run (headers, entries, the comment) finds it.
  RunState& run = Run();
  if (options.passwordGiven) {
    const size_t length = strnlen(options.password.c_str(), sizeof run.password - 1);
    std::memcpy(run.password, options.password.c_str(), length);
    run.password[length] = 0;
  }
  int code = 0;
  switch (options.command) {
    case 'a': code = RunAddCommand(options, hooks); break;
    case 'x':
    case 't': code = RunExtractCommand(options, hooks); break;
    case 'l': code = RunListCommand(options, hooks); break;
    default: break;
  }
  hooks.FinishProgress();
  // Every copy of the password goes before the process ends (EndRun does the same).
  WipeAllSecrets();
  SecureWipe(run.password, sizeof run.password);
  return code;
}
