// Directory scanning on POSIX: the folder of the mask is read whole, the names that match the
// mask's final component (* and ?, ASCII case ignored, like the Windows search) are sorted,
// and each is looked up with stat as it is handed out. Symbolic links are followed (a
// dangling one describes itself) and carry the reparse-point attribute 0x400.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/DirScanNative.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"

namespace {

struct Search {
  std::string folder;              // the mask's folder part as given, separator included
  std::string hostFolder;          // the same for the system calls
  std::vector<std::string> names;  // matching names, sorted
  size_t next = 0;
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool Match(const char* mask, const char* name) {
  const bool nameHasDot = strchr(name, '.') != nullptr;
  // Iterative * matching with one back-tracking point.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != 0) {
    if (*mask == '*') {
      star = mask++;
      resume = name;
    } else if (*mask == '?' || (*mask != 0 && Upper(*mask) == Upper(*name))) {
      ++mask;
      ++name;
    } else if (star != nullptr) {
      mask = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  // "name." and "*.*" style masks also match a name without a dot.
  if (!nameHasDot && mask[0] == '.' && (mask[1] == 0 || (mask[1] == '*' && mask[2] == 0))) {
    return true;
  }
  return *mask == 0;
}

uint32_t AttributesOf(const struct stat& st, bool isLink) {
  uint32_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  if (isLink) a |= kAttrReparsePoint;
  return a;
}

FileTime FromSpec(const struct timespec& ts) {
  return FileTimeFromUnix(static_cast<int64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec));
}

// Fills out for one found name; false when the entry is gone or its name does not fit.
bool Describe(const Search& s, const std::string& name, FoundFile& out) {
  std::string full = s.folder + name;
  if (full.size() >= kPathCapacity) return false;
  memcpy(out.name, full.c_str(), full.size() + 1);
  if (!ToWide(out.name, out.wideName, kPathCapacity)) return false;
  std::string host = s.hostFolder + name;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return false;
  bool isLink = S_ISLNK(st.st_mode);
  if (isLink) {
    struct stat target;
    if (stat(host.c_str(), &target) == 0) st = target;
  }
  out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  out.attributes = AttributesOf(st, isLink);
  out.rawCreated = 0;  // no creation time kept
  out.rawAccessed = FromSpec(st.st_atim);
  out.rawModified = FromSpec(st.st_mtim);
  out.shortName[0] = 0;
  return true;
}

bool HandOut(Search* s, FoundFile& out) {
  while (s->next < s->names.size()) {
    const std::string& name = s->names[s->next++];
    if (Describe(*s, name, out)) return true;
  }
  return false;
}

}  // namespace

void* NativeFindFirst(const char* mask, const WideChar* wideMask, FoundFile& out) {
  // The mask as names are built from it (the wide one, when given, in UTF-8) and as the
  // system takes it.
  char given[kHostPathCapacity];
  char host[kHostPathCapacity];
  if (wideMask != nullptr && wideMask[0] != 0) {
    if (!ToNarrow(wideMask, given, sizeof given)) return nullptr;
  } else {
    if (mask == nullptr || strlen(mask) >= sizeof given) return nullptr;
    strcpy(given, mask);
  }
  if (!ToHostPath(mask, wideMask, host, sizeof host) || host[0] == 0) return nullptr;
  const char* slash = strrchr(host, '/');
  const char* pattern = slash != nullptr ? slash + 1 : host;
  if (pattern[0] == 0) return nullptr;

  auto* s = new Search;
  s->folder.assign(given, static_cast<size_t>(NameOfPath(given) - given));
  s->hostFolder.assign(host, static_cast<size_t>(pattern - host));
  if (strpbrk(pattern, "*?") == nullptr) {
    s->names.emplace_back(pattern);  // one name: looked up as it is
  } else {
    DIR* dir = opendir(s->hostFolder.empty() ? "." : s->hostFolder.c_str());
    if (dir != nullptr) {
      while (struct dirent* e = readdir(dir)) {
        if (Match(pattern, e->d_name)) s->names.emplace_back(e->d_name);
      }
      closedir(dir);
    }
    std::sort(s->names.begin(), s->names.end());
  }
  if (!HandOut(s, out)) {
    delete s;
    return nullptr;
  }
  return s;
}

bool NativeFindNext(void* search, FoundFile& out) {
  return HandOut(static_cast<Search*>(search), out);
}

void NativeFindClose(void* search) { delete static_cast<Search*>(search); }
