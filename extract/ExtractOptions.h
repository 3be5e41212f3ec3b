// The options of an extraction run, shared by the reader and the extractor, and the request
// that adds the command, the masks and the archives.
#pragma once
#include <cstdint>
#include "extract/NameList.h"
#include "platform/Types.h"

enum OverwriteMode : int32_t {
  OverwriteAsk = 0,     // the replace prompt decides (it answers at once for the run's choices)
  OverwriteAlways = 1,  // replace without asking
  OverwriteNever = 2,   // keep existing files, silently
};

// Command letters of a request.
constexpr char kCommandExtract = 'X';  // extract with full paths
constexpr char kCommandTest = 'T';     // decode and check every entry, write nothing

struct ExtractOptions {
  char password[kPasswordCapacity] = {};        // entries' password; empty: ask when needed
  char destinationFolder[kPathCapacity] = {};   // prefix of every target; ends in a separator
  WideChar wideDestinationFolder[kPathCapacity] = {};
  int32_t overwriteMode = OverwriteAsk;
  bool restoreSecurity = false;                 // apply "ACL" service blocks
};

struct ExtractRequest : ExtractOptions {
  char commandLetter = kCommandExtract;
  NameList masks;     // the module: the one mask "*"
  NameList archives;  // the module: its own path
};
