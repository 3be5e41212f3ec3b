// kiv a: a new archive from files and folders (tools/pack/ArchiveBuilder.h does the work).
#include <cstdio>

#include "app/ErrorReport.h"
#include "crypt/SecureWipe.h"
#include "tools/AddVolumes.h"
#include "tools/Commands.h"
#include "tools/pack/ArchiveBuilder.h"

namespace {
constexpr int kExitUsage = 7;
}

int RunAddCommand(const ToolOptions& options, TerminalHooks&) {
  const char* missing = nullptr;
  if (!options.filters.empty()) missing = "--filter";
  if (missing != nullptr) {
    fprintf(stderr, "kiv: %s is not available for adding in this build\n", missing);
    return kExitUsage;
  }
  BuildSettings settings;
  settings.archivePath = options.archive;
  settings.sources = options.paths;
  settings.sfxModule = options.sfxModule;
  settings.commentFile = options.comment;
  settings.solid = options.solid;
  settings.encoder.level = options.level;
  settings.encoder.ppm = options.ppm;
  settings.encoder.ppmOrder = options.ppmOrder;
  settings.encoder.ppmMemoryMb = options.ppmMemoryMb;
  if (options.passwordGiven && options.password.empty()) {
    fprintf(stderr, "kiv: an empty password encrypts nothing\n");
    return kExitUsage;
  }
  settings.password = options.passwordGiven ? options.password : std::string();
  settings.encryptHeaders = !options.headerPassword.empty();
  SecretRegion passwordRegion(settings.password.empty() ? nullptr : &settings.password[0],
                              settings.password.size());
  if (NeedsVolumeLayout(options)) return RunAddWithLayout(options, settings);
  return BuildArchive(settings);
}
