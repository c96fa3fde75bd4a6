#pragma once
// A fresh directory for one test, removed with everything in it when the object dies.
#include <string>

namespace toto::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory path, without a trailing slash.
  const std::string& Path() const { return FPath; }
  // Path joined with a name below it.
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

}  // namespace toto::test
