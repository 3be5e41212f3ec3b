// The kiv tool's command line: one command letter, switches, the archive and further paths.
#pragma once
#include <string>
#include <vector>

// -y and -n (kept apart from the extractor's OverwriteMode: they set the run's choices).
enum OverwriteChoice { ChoiceAsk = 0, ChoiceReplaceAll = 1, ChoiceKeepAll = 2 };

struct ToolOptions {
  char command = 0;                 // 'a' add, 'x' extract, 't' test, 'l' list
  std::string archive;
  std::vector<std::string> paths;   // files and folders to add, or the destination for 'x'
  std::string password;             // -p; empty: ask when needed
  bool passwordGiven = false;
  std::string headerPassword;       // -hp (encrypt headers too)
  OverwriteChoice overwrite = ChoiceAsk;  // -y / -n
  int level = 3;                    // -m0 stored .. -m5 (best); -m3 when not given
  bool solid = false;               // -s
  std::string comment;              // --comment FILE
  std::string commentForm = "auto"; // --comment-as=auto|utf16|bytes
  std::string sfxModule;            // --sfx MODULE
  std::string messagesFile;         // --messages FILE (with --sfx)
  std::vector<std::string> filters; // --filter=e8|e8e9|delta:N
  bool ppm = false;                 // --ppm[=ORDER[:MEMORY_MB]]
  int ppmOrder = 6;
  int ppmMemoryMb = 16;
  std::string volumeSize;           // -v SIZE[k|m|g]
  bool oldVolumeNames = false;      // --old-volume-names
  std::vector<std::string> aclFiles;     // --acl FILE (service blocks for tests)
  std::vector<std::string> streamFiles;  // --stream NAME=FILE
  bool quiet = false;               // -q: no per-file lines
  int threads = 0;                  // --threads=N; 0: as many as the machine has
};

// Parses argv into options. On a usage error writes a message to `error` and returns false.
bool ParseToolOptions(int argc, char** argv, ToolOptions& options, std::string& error);
void PrintUsage();
