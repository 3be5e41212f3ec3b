/*
 * Turns argv into ToolOptions and prints the usage text. argv[1] must be exactly one command
 * letter. Each later argument is either a switch, recognised by its leading dash, or a name: the
 * first name is the archive and the rest are paths, so switches and names may be mixed in any
 * order. After the loop, the number of names is checked against the command. Each failure leaves a
 * message in error and returns false, leaving the reporting to the caller.
 */
#include "tools/ToolOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only the prefix's length is compared, so "-p" matches both "-pSECRET" and "-p" itself.
bool StartsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

bool ParseInt(const char* s, int low, int high, int& out) {
  // An empty string would make strtol consume nothing and return 0, so it is refused first.
  if (!*s) return false;
  char* end = nullptr;
  long v = strtol(s, &end, 10);
  // A leftover character or an out-of-range value fails: for the range 2..64, both "12x" and "70"
  // are refused.
  if (*end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// --ppm, --ppm=ORDER or --ppm=ORDER:MEMORY_MB
bool ParsePpm(const char* value, ToolOptions& o) {
  // The switch turns PPM on before its value is checked; without a value, the default order and
  // memory stay.
  o.ppm = true;
  if (!value) return true;
  std::string v(value);
  size_t colon = v.find(':');
  // With no colon, substr(0, npos) is the whole value. So "8" sets the order to 8, "8:64" sets
  // order 8 and 64 MiB, and ":64" fails on the empty order.
  if (!ParseInt(v.substr(0, colon).c_str(), 2, 64, o.ppmOrder)) return false;
  if (colon != std::string::npos && !ParseInt(v.substr(colon + 1).c_str(), 1, 256, o.ppmMemoryMb)) return false;
  return true;
}

}  // namespace

void PrintUsage() {
  fputs(
      "usage: kiv COMMAND [SWITCHES] ARCHIVE [PATH...]\n"
      "\n"
      "commands:\n"
      "  a   add PATHs (files and folders, recursively) to a new ARCHIVE\n"
      "  x   extract ARCHIVE with full paths into PATH (default: the current folder)\n"
      "  t   test ARCHIVE (decode and check every entry, write nothing)\n"
      "  l   list the entries of ARCHIVE\n"
      "\n"
      "switches:\n"
      "  -pPASSWORD, -p PASSWORD, --password=PASSWORD\n"
      "                      password for encrypted entries (asked on the terminal if needed)\n"
      "  -hpPASSWORD         (a) encrypt entries and headers\n"
      "  -y                  (x) replace existing files without asking\n"
      "  -n                  (x) never replace existing files\n"
      "  -m0 .. -m5          (a) stored, or LZ level 1 (fastest) to 5 (best); default -m3\n"
      "  -s                  (a) solid archive\n"
      "  --ppm[=ORDER[:MB]]  (a) PPM compression (order 2-64, model memory in MiB)\n"
      "  --filter=e8|e8e9|delta:N|audio:N|rgb:N\n"
      "                      (a) with -m1..-m5: apply a filter to every file\n"
      "  --comment FILE      (a) store FILE as the archive comment (an installer's script);\n"
      "                      a UTF-8 text that is not plain ASCII (or has a byte order mark)\n"
      "                      and a UTF-16 one are stored as UTF-16, which the installer shows\n"
      "                      in the user's code page; other bytes as they are\n"
      "  --comment-as=auto|utf16|bytes\n"
      "                      (a) force the comment's form: utf16 (the file must be UTF-8 or\n"
      "                      UTF-16), bytes (as they are, for a script in the users' code page)\n"
      "  --sfx MODULE        (a) write MODULE first, giving a self-extracting installer\n"
      "  --messages FILE     (a) with --sfx: place FILE's translation lines between the\n"
      "                      module and the archive\n"
      "  -vSIZE[k|m|g], -v SIZE[k|m|g]\n"
      "                      (a) split into volumes of at most SIZE bytes each (the first\n"
      "                      volume holds the module with --sfx); not with -hp\n"
      "  --old-volume-names  (a) name volumes by extension (.kiv, .k00, .k01 ...)\n"
      "  --threads=N         (a) threads to pack with: two entries at once, or with -s -m5 the\n"
      "                      match search and the PPM trials beside the rest (default: as many\n"
      "                      as the machine has; the archive is the same)\n"
      "  -q                  quiet: no line per file\n"
      "  --help, --version\n"
      "\n"
      "exit codes: 0 ok, 1 warning, 2 fatal error, 3 damaged data or CRC error, 5 write error,\n"
      "6 open error, 7 usage error, 8 out of memory, 9 create error, 255 stopped by the user\n",
      stdout);
}

bool ParseToolOptions(int argc, char** argv, ToolOptions& o, std::string& error) {
  if (argc < 2) {
    error = "no command given (try kiv --help)";
    return false;
  }
  const char* cmd = argv[1];
  // Only a single letter among a, x, t and l is accepted; "ax" or "add" is refused.
  if (strlen(cmd) != 1 || !strchr("axtl", cmd[0])) {
    error = std::string("unknown command '") + cmd + "' (try kiv --help)";
    return false;
  }
  o.command = cmd[0];
  bool switchesEnded = false;
  for (int i = 2; i < argc; i++) {
    const char* a = argv[i];
    // A lone "-", and every argument after "--", is a name, not a switch.
    if (switchesEnded || a[0] != '-' || a[1] == 0) {
      if (o.archive.empty()) o.archive = a;
      else o.paths.push_back(a);
      continue;
    }
    // Takes the next argument as the switch's value and moves i past it, so that value is never
    // read as a name or a switch.
    auto needValue = [&](const char* name, std::string& out) {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (!strcmp(a, "--")) {
      switchesEnded = true;
    } else if (!strcmp(a, "-p")) {
      if (!needValue("-p", o.password)) return false;
      o.passwordGiven = true;
    } else if (StartsWith(a, "--password=")) {
      o.password = a + 11;
      o.passwordGiven = true;
    } else if (StartsWith(a, "-hp")) {
      o.headerPassword = a + 3;
      if (o.headerPassword.empty() && !needValue("-hp", o.headerPassword)) return false;
      o.password = o.headerPassword;
      o.passwordGiven = true;
    } else if (StartsWith(a, "-p")) {
      o.password = a + 2;
      o.passwordGiven = true;
    } else if (!strcmp(a, "-y")) {
      o.overwrite = ChoiceReplaceAll;
    } else if (!strcmp(a, "-n")) {
      o.overwrite = ChoiceKeepAll;
    } else if (StartsWith(a, "-m") && strlen(a) == 3) {
      if (!ParseInt(a + 2, 0, 5, o.level)) {
        error = std::string("bad level ") + a + " (use -m0 to -m5)";
        return false;
      }
    } else if (!strcmp(a, "-s")) {
      o.solid = true;
    } else if (!strcmp(a, "-q")) {
      o.quiet = true;
    } else if (!strcmp(a, "--ppm") || StartsWith(a, "--ppm=")) {
      // For a plain "--ppm", a[5] is the terminator, so no value is passed.
      if (!ParsePpm(a[5] == '=' ? a + 6 : nullptr, o)) {
        error = std::string("bad PPM setting ") + a + " (use --ppm=ORDER[:MB], order 2-64)";
        return false;
      }
    } else if (StartsWith(a, "--threads=")) {
      if (!ParseInt(a + 10, 1, 64, o.threads)) {
        error = std::string("bad thread count ") + a + " (use --threads=N, N from 1 to 64)";
        return false;
      }
    } else if (StartsWith(a, "--filter=")) {
      // Filters, ACL files and stream files are collected as given, in order; their text is not
      // checked here.
      o.filters.push_back(a + 9);
    } else if (!strcmp(a, "--comment")) {
      if (!needValue("--comment", o.comment)) return false;
    } else if (StartsWith(a, "--comment=")) {
      o.comment = a + 10;
    } else if (StartsWith(a, "--comment-as=")) {
      o.commentForm = a + 13;
      if (o.commentForm != "auto" && o.commentForm != "utf16" && o.commentForm != "bytes") {
        error = "--comment-as takes auto, utf16 or bytes";
        return false;
      }
    } else if (!strcmp(a, "--sfx")) {
      if (!needValue("--sfx", o.sfxModule)) return false;
    } else if (StartsWith(a, "--sfx=")) {
      o.sfxModule = a + 6;
    } else if (!strcmp(a, "--messages")) {
      if (!needValue("--messages", o.messagesFile)) return false;
    } else if (StartsWith(a, "--messages=")) {
      o.messagesFile = a + 11;
    } else if (!strcmp(a, "-v")) {
      if (!needValue("-v", o.volumeSize)) return false;
    } else if (StartsWith(a, "-v")) {
      // The attached size text is kept as given and is not parsed here.
      o.volumeSize = a + 2;
    } else if (!strcmp(a, "--old-volume-names")) {
      o.oldVolumeNames = true;
    } else if (StartsWith(a, "--acl=")) {
      o.aclFiles.push_back(a + 6);
    } else if (StartsWith(a, "--stream=")) {
      o.streamFiles.push_back(a + 9);
    } else {
      error = std::string("unknown switch ") + a + " (try kiv --help)";
      return false;
    }
  }
  if (o.archive.empty()) {
    error = "no archive named";
    return false;
  }
  // These checks need every name: a requires something to add, l and t take no paths, and x takes
  // at most one destination.
  if (o.command == 'a' && o.paths.empty()) {
    error = "nothing to add: name files or folders after the archive";
    return false;
  }
  if ((o.command == 'l' || o.command == 't') && !o.paths.empty()) {
    error = "too many arguments";
    return false;
  }
  if (o.command == 'x' && o.paths.size() > 1) {
    error = "give one destination folder";
    return false;
  }
  return true;
}
