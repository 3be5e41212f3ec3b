// Builds a new archive from files and folders: an optional self-extractor module first, the
// comment (an installer's script), then every source item as an entry, encoded by the
// chosen EntryEncoder. The archive is written under a temporary name beside the target and
// renamed at the end, so a failed run never leaves a half-written archive (the temporary
// file is deleted on every failure path, including the ones that end the process).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/CommentForm.h"
#include "pack/EntryEncoder.h"

struct BuildSettings {
  std::string archivePath;
  std::vector<std::string> sources;  // files and folders
  std::string sfxModule;             // empty: none
  std::string messagesFile;          // translation lines placed after the module; empty: none
  std::string commentFile;           // empty: none
  CommentForm commentForm = CommentAuto;  // how the comment file is stored (CommentForm.h)
  bool solid = false;                // honoured by encoders that can continue (PPM)
  EncoderSettings encoder;
  // Non-empty: every file's data is enciphered with its own random salt; with
  // encryptHeaders every header after the main block too. Never written anywhere.
  std::string password;
  bool encryptHeaders = false;
  // Threads a run may use: 0 for as many as the machine has (two are used at most). A
  // non-solid archive packs two entries at once; a solid one at level 5 runs its match finder
  // beside the parser. The archive's bytes are the same for any number.
  unsigned threads = 0;
};

// Writes the archive and returns the run's exit code (the merged code of Run(); messages have
// gone to the hooks): 0 when the archive is in place, else the code of the first failure
// (ExitOpenFailed for a missing source, ExitCreateFailed when the archive cannot be created,
// ExitFatal for anything else) with nothing left behind.
// `summary`, when given, gets the counts of the archive written.
struct BuildSummary {
  uint64_t files = 0;
  uint64_t unpackedBytes = 0;  // of the files
  uint64_t archiveBytes = 0;   // the whole archive (module and comment included)
};
int32_t BuildArchive(const BuildSettings& settings, BuildSummary* summary = nullptr);

// The temporary name used beside the target (exposed for tests): "<target>.<n>.tmp" for the
// first n from 0 that names nothing yet.
std::string TemporaryNameFor(const std::string& target);
