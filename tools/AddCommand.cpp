// kiv a: a new archive from files and folders (pack/ArchiveBuilder.h does the work).
#include <chrono>
#include <cstdio>

#include "run/ErrorReport.h"
#include "crypt/SecureWipe.h"
#include "tools/AddVolumes.h"
#include "tools/Commands.h"
#include "pack/ArchiveBuilder.h"
#include "pack/LzEncoder.h"

namespace {
constexpr int kExitUsage = 7;
}

// Turns the tool options into BuildSettings and refuses inconsistent combinations with exit code 7
// before anything is built. It then either builds directly or hands the settings to
// RunAddWithLayout. The TerminalHooks argument is not used.
int RunAddCommand(const ToolOptions& options, TerminalHooks&) {
  BuildSettings settings;
  if (!options.filters.empty()) {
    // One filter for every file of the archive; the filters work on LZ blocks.
    LzEncodeOptions check;
    // ParseLzFilter only validates here, into a throwaway check. The string itself is what
    // settings keep.
    if (options.filters.size() > 1 || !ParseLzFilter(options.filters[0].c_str(), check)) {
      fprintf(stderr, "kiv: give one --filter: e8, e8e9, delta:N or audio:N (N channels from 1 to 32) or rgb:N (N bytes a row, a multiple of 3)\n");
      return kExitUsage;
    }
    // Filters work on LZ blocks, so PPM or level 0 (no LZ) leaves them nothing to act on.
    if (options.ppm || options.level == 0) {
      fprintf(stderr, "kiv: --filter needs an LZ level (-m1 to -m5)\n");
      return kExitUsage;
    }
    settings.encoder.lzFilter = options.filters[0];
  }
  settings.archivePath = options.archive;
  settings.sources = options.paths;
  settings.sfxModule = options.sfxModule;
  settings.messagesFile = options.messagesFile;
  settings.threads = static_cast<unsigned>(options.threads);
  if (!settings.messagesFile.empty() && settings.sfxModule.empty()) {
    fprintf(stderr, "kiv: --messages goes with --sfx\n");
    return kExitUsage;
  }
  settings.commentFile = options.comment;
  // Any other value, including an empty one, selects CommentAuto.
  settings.commentForm = options.commentForm == "utf16"   ? CommentUtf16
                         : options.commentForm == "bytes" ? CommentBytes
                                                          : CommentAuto;
  settings.solid = options.solid;
  settings.encoder.level = options.level;
  settings.encoder.ppm = options.ppm;
  settings.encoder.ppmOrder = options.ppmOrder;
  settings.encoder.ppmMemoryMb = options.ppmMemoryMb;
  // A password option given with no text is refused. With no password option, settings get an
  // empty password.
  if (options.passwordGiven && options.password.empty()) {
    fprintf(stderr, "kiv: an empty password encrypts nothing\n");
    return kExitUsage;
  }
  settings.password = options.passwordGiven ? options.password : std::string();
  settings.encryptHeaders = !options.headerPassword.empty();
  // Covers the password's bytes until this function returns, the layout path included. An empty
  // password passes null and 0.
  SecretRegion passwordRegion(settings.password.empty() ? nullptr : &settings.password[0],
                              settings.password.size());
  // Volumes, old volume names, ACL or stream data go through RunAddWithLayout, which builds on its
  // own and prints no summary.
  if (NeedsVolumeLayout(options)) return RunAddWithLayout(options, settings);
  const auto start = std::chrono::steady_clock::now();
  BuildSummary summary;
  const int32_t code = BuildArchive(settings, &summary);
  if (code == 0 && !options.quiet) {
    // The summary goes to stderr, beside the progress, so that stdout lists only the names.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With nothing unpacked the ratio is 0 rather than a division by zero. For example, 1000 bytes
    // packed to 250 gives 25.0 %.
    const double ratio = summary.unpackedBytes == 0
                             ? 0.0
                             : 100.0 * double(summary.archiveBytes) / double(summary.unpackedBytes);
    fprintf(stderr, "kiv: %llu bytes in %llu file(s) packed to %llu bytes (%.1f %%) in %.1f s\n",
            static_cast<unsigned long long>(summary.unpackedBytes),
            static_cast<unsigned long long>(summary.files),
            static_cast<unsigned long long>(summary.archiveBytes), ratio, seconds);
  }
  return code;
}
