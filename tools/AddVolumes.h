// kiv a with volumes (-v SIZE, --old-volume-names) or added service blocks (--acl FILE,
// --stream NAME=FILE): the archive is built whole under a temporary name and then written
// out as volumes (pack/VolumeWriter.h), with the service blocks after the entries,
// where they apply to the last entry.
#pragma once
#include "tools/ToolOptions.h"
#include "pack/ArchiveBuilder.h"

bool NeedsVolumeLayout(const ToolOptions& options);
// Returns the exit code (7 for a bad size or combination).
int RunAddWithLayout(const ToolOptions& options, BuildSettings& settings);
