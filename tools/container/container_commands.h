#pragma once
// The subcommands of tdbcontainer. Each returns the exit code: 0 done, 1 the
// operation failed (or the check found defects); usage errors are the caller's.
#include <string>
#include <vector>

namespace tdbcontainer {

// A path inside the container from the command line: '/' is taken for the
// container's delimiter '\'.
std::string ContainerPath(const std::string& arg);

int Create(const std::string& container);
// Imports OS files and directories (recursively) into targetDir of the container.
int Import(const std::string& container, const std::vector<std::string>& sources,
           const std::string& targetDir);
int List(const std::string& container, const std::string& dir);
int Export(const std::string& container, const std::string& osDir, const std::string& mask);
int Check(const std::string& container);
int Compress(const std::string& container);

}  // namespace tdbcontainer
