// kiv: the command-line archiver that builds Kiv archives and installers and extracts,
// lists and tests them.
#include <cstdio>
#include <cstring>

#include "app/RunState.h"
#include "tools/Commands.h"

#ifndef KIV_VERSION
#define KIV_VERSION "0.1.0"
#endif

namespace {
constexpr int kExitUsage = 7;
}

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
    return kExitUsage;
  }
  TerminalHooks hooks(options.quiet);
  SetRunHooks(&hooks);
  int code = 0;
  switch (options.command) {
    case 'a': code = RunAddCommand(options, hooks); break;
    case 'x':
    case 't': code = RunExtractCommand(options, hooks); break;
    case 'l': code = RunListCommand(options, hooks); break;
    default: break;
  }
  hooks.FinishProgress();
  return code;
}
