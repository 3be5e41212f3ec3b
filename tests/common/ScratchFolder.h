// A scratch folder that a test, fuzz target or benchmark owns: made empty when it is
// constructed (whatever an earlier, interrupted run left there goes first) and removed with
// everything in it when it ends, read-only entries included.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

class ScratchFolder {
 public:
  // The folder `leaf` below `base` (the system's temporary folder when none is given).
  explicit ScratchFolder(const std::string& leaf,
                         const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : root(base / leaf) {
    Empty();
  }
  ~ScratchFolder() { Remove(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Root() const { return root; }
  // A narrow name inside the folder.
  std::string Path(const std::string& leaf) const { return (root / leaf).string(); }
  // Removes everything and makes the folder again, empty.
  void Empty() {
    Remove();
    std::filesystem::create_directories(root);
  }

 private:
  void Remove() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      // A link is removed as a link: what it points to is never touched.
      if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
  }

  std::filesystem::path root;
};

}  // namespace test_support
