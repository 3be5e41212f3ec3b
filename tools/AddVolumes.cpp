/*
 * Builds the archive in one piece under a temporary name derived from the first volume's name,
 * then has WriteVolumes produce the final volumes from it, adding ACL and stream service blocks
 * read from files. Every option check happens before any build, and each refusal returns exit code
 * 7 with a message on stderr. The self-extracting module's length, plus its messages block when
 * one is read, is put into the layout before the volumes are written. The temporary archive is
 * deleted whether the build or the volume writing fails or succeeds.
 */
#include "tools/AddVolumes.h"

#include <cstdio>
#include <vector>

#include "run/ErrorReport.h"
#include "run/DiskFile.h"
#include "platform/FileSystem.h"
#include "pack/MessagesBlock.h"
#include "pack/ServiceBlockBytes.h"
#include "pack/VolumeWriter.h"

namespace {

constexpr int kExitUsage = 7;
// Service data is small: descriptors and test streams.
constexpr uint64_t kLargestServiceFile = 64u << 20;

// Fills out with the whole file, looping because Read may return fewer bytes than asked. A read of
// 0 or less before the end gives false. A file over 64 MiB is refused before any read, and an
// empty file gives true with an empty vector.
bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& out) {
  DiskFile file;
  file.reportErrors = false;
  if (!file.OpenExisting(name.c_str())) return false;
  const uint64_t length = file.Length();
  if (length > kLargestServiceFile) return false;
  out.resize(static_cast<size_t>(length));
  size_t done = 0;
  while (done < out.size()) {
    const int64_t n = file.Read(out.data() + done, out.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool NeedsVolumeLayout(const ToolOptions& options) {
  return !options.volumeSize.empty() || options.oldVolumeNames || !options.aclFiles.empty() ||
         !options.streamFiles.empty();
}

int RunAddWithLayout(const ToolOptions& options, BuildSettings& settings) {
  VolumeLayout layout;
  if (!options.volumeSize.empty()) {
    // ParseVolumeSize returning 0 is taken as a size it could not read.
    layout.volumeSize = ParseVolumeSize(options.volumeSize);
    if (layout.volumeSize == 0) {
      fprintf(stderr, "kiv: -v needs a size such as 100k, 5m or 1g\n");
      return kExitUsage;
    }
  } else if (options.oldVolumeNames) {
    fprintf(stderr, "kiv: --old-volume-names goes with -v\n");
    return kExitUsage;
  }
  // Header encryption is refused with every layout option, including --acl or --stream without -v.
  if (settings.encryptHeaders) {
    fprintf(stderr, "kiv: -v, --acl and --stream cannot be combined with -hp\n");
    return kExitUsage;
  }
  layout.extensionStyle = options.oldVolumeNames;
  layout.sfx = !settings.sfxModule.empty();
  // An unopenable module adds no length, and a messages block counts only when it is read.
  if (layout.sfx) {
    DiskFile module;
    module.reportErrors = false;
    if (module.OpenExisting(settings.sfxModule.c_str())) layout.moduleSize = module.Length();
    std::vector<uint8_t> block;
    if (!settings.messagesFile.empty() && ReadMessagesBlock(settings.messagesFile, block)) {
      layout.moduleSize += block.size();
    }
  }

  std::vector<ExtraServiceBlock> extra;
  for (const std::string& file : options.aclFiles) {
    ExtraServiceBlock block;
    block.name = "ACL";
    if (!ReadWholeFile(file, block.data)) {
      fprintf(stderr, "kiv: cannot read the security data %s\n", file.c_str());
      return kExitUsage;
    }
    extra.push_back(std::move(block));
  }
  for (const std::string& spec : options.streamFiles) {
    // The name ends at the first '=', so a FILE part may itself hold '='. With no '=' at all, or a
    // name that StreamNameData turns into empty data, the spec is refused.
    const size_t eq = spec.find('=');
    ExtraServiceBlock block;
    block.name = "STM";
    if (eq != std::string::npos) block.serviceData = StreamNameData(spec.substr(0, eq));
    if (eq == std::string::npos || block.serviceData.empty() ||
        !ReadWholeFile(spec.substr(eq + 1), block.data)) {
      fprintf(stderr, "kiv: --stream needs NAME=FILE with a readable file: %s\n", spec.c_str());
      return kExitUsage;
    }
    extra.push_back(std::move(block));
  }

  const std::string first = FirstVolumeName(settings.archivePath, layout);
  const std::string built = TemporaryNameFor(first);
  settings.archivePath = built;
  // No summary is asked for here, so the layout path prints no size line.
  const int32_t code = BuildArchive(settings);
  if (code != ExitOk) {
    DeleteOneFile(built.c_str());
    return code;
  }
  std::vector<std::string> written;
  // An empty string means every volume was written. Either way the one-piece build is removed
  // next.
  const std::string error = WriteVolumes(built, first, layout, extra, written);
  DeleteOneFile(built.c_str());
  if (!error.empty()) {
    LogError(("kiv: " + error).c_str());
    RecordExitCode(ExitFatal);
  }
  // On success this is FinishRunExitCode() rather than code, which was ExitOk, so an ExitFatal
  // recorded just above is part of what it returns.
  return FinishRunExitCode();
}
