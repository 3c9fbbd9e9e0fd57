// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending with '/', ready to be put in front of file names.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
