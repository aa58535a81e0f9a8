#pragma once
// Scratch folders and file helpers for the reader's tests, on Windows (wide
// paths, under Wine) and natively alike.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ZipBuilder.h"

namespace ziptest {

namespace fs = std::filesystem;

// A fresh folder under the temp folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    fs::path base = fs::temp_directory_path();
    for (;;) {
      path_ = base / ("tovunzip-test-" + std::to_string(Pid()) + "-" + std::to_string(counter++));
      std::error_code ec;
      if (fs::create_directory(path_, ec)) break;
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    for (auto& p : fs::recursive_directory_iterator(path_, ec))
      fs::permissions(p.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  // The folder joined with a relative name, in the platform's wide form.
  std::wstring W(const std::string& rel = "") const {
    fs::path p = rel.empty() ? path_ : path_ / fs::path(rel);
    return p.make_preferred().wstring();
  }

 private:
  static long Pid();
  fs::path path_;
};

inline void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Every file and folder below root, as relative generic paths ("a/b", folders
// with a trailing "/").
inline std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto& p : fs::recursive_directory_iterator(root, ec)) {
    std::string rel = fs::relative(p.path(), root).generic_string();
    out.insert(p.is_directory() ? rel + "/" : rel);
  }
  return out;
}

}  // namespace ziptest

#ifdef _WIN32
#include <windows.h>
inline long ziptest::ScratchDir::Pid() { return static_cast<long>(GetCurrentProcessId()); }
#else
#include <unistd.h>
inline long ziptest::ScratchDir::Pid() { return static_cast<long>(getpid()); }
#endif
