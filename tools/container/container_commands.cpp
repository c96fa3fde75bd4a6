/*
 * Implements the tdbcontainer subcommands on TdwCompoundFileIntf. Each builds its own interface on
 * the container path, does its work and prints a summary line to standard output. Container paths
 * use '\' as the delimiter, and the root is the empty string, a form that ContainerPath and Join
 * both keep. Errors thrown by the container layer pass to the caller. Import with a missing target
 * directory, List with a failed lookup and Check with defects return 1 themselves.
 */
#include "tools/container/container_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"

namespace tdbcontainer {

namespace fs = std::filesystem;
using tdb::TdwCompoundFileIntf;

std::string ContainerPath(const std::string& arg) {
  std::string p = arg;
  // Example: "/a/b/" becomes "\a\b" once trailing delimiters are stripped. "/" and "\\" both
  // shrink to "\" and then to the empty root path.
  std::replace(p.begin(), p.end(), '/', '\\');
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  return p == "\\" ? "" : p;
}

namespace {

// Because the root is the empty string, joining onto it gives "\name" and never a doubled
// delimiter.
std::string Join(const std::string& dir, const std::string& name) {
  return dir.empty() ? "\\" + name : dir + "\\" + name;
}

// Pieces in which a file is copied in: whole tiles, so that none is read back.
constexpr std::size_t kImportPiece = 1 << 20;

// Creates the target in the container and writes each piece at its running offset total. The
// handle is closed on both the normal path and the exception path.
void ImportFile(TdwCompoundFileIntf& cf, const fs::path& source, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw tdb::EInOutError("Cannot read file " + source.string() + ".");
  const int h = cf.CreateFile(target);
  if (h < 0)
    throw tdb::EInOutError("Cannot create " + target + " in the container: " +
                           cf.GetErrorMessage(cf.GetLastError()));
  // The source is streamed, never held whole in memory.
  std::vector<char> piece(kImportPiece);
  std::int64_t total = 0;
  try {
    for (;;) {
      in.read(piece.data(), std::streamsize(piece.size()));
      // The last read may be short; gcount gives the bytes actually read, and a zero count at end
      // of file writes nothing.
      const std::int64_t got = in.gcount();
      if (got > 0 && cf.FileWrite(h, piece.data(), got, total) != got)
        throw tdb::EInOutError("Cannot write " + target + " in the container.");
      total += got;
      // The short last read sets eofbit and failbit, which ends the loop only after that piece has
      // been written.
      if (!in) break;
    }
    // bad() separates a real read error from the expected end-of-file failure.
    if (in.bad()) throw tdb::EInOutError("Cannot read file " + source.string() + ".");
  } catch (const tdb::Exception&) {
    cf.CloseFile(h);
    throw;
  }
  cf.CloseFile(h);
  std::printf("imported %s -> %s (%lld bytes)\n", source.string().c_str(), target.c_str(),
              static_cast<long long>(total));
}

// Recurses depth-first, and anything that is not a directory is copied as one file. An existing
// target directory is reused, so an import merges into it.
void ImportTree(TdwCompoundFileIntf& cf, const fs::path& source, const std::string& target) {
  if (!fs::is_directory(source)) {
    ImportFile(cf, source, target);
    return;
  }
  if (!cf.DirectoryExists(target) && !cf.CreateDir(target))
    throw tdb::EInOutError("Cannot create directory " + target + " in the container: " +
                           cf.GetErrorMessage(cf.GetLastError()));
  std::vector<fs::path> children;
  for (const auto& e : fs::directory_iterator(source)) children.push_back(e.path());
  // Sorting fixes the import order, whatever order the directory iterator yields.
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children)
    ImportTree(cf, child, Join(target, child.filename().string()));
}

}  // namespace

int Create(const std::string& container) {
  TdwCompoundFileIntf cf(container);
  cf.NewFile();
  std::printf("created %s\n", container.c_str());
  return 0;
}

int Import(const std::string& container, const std::vector<std::string>& sources,
           const std::string& targetDir) {
  TdwCompoundFileIntf cf(container);
  cf.Open();
  // Checked before anything is imported, so a wrong --to leaves the container unchanged.
  if (!targetDir.empty() && !cf.DirectoryExists(targetDir)) {
    std::fprintf(stderr, "tdbcontainer: directory %s not found in %s\n", targetDir.c_str(),
                 container.c_str());
    cf.Close();
    return 1;
  }
  for (const std::string& s : sources) {
    const fs::path p = fs::path(s).lexically_normal();
    std::string name = p.filename().string();
    if (name.empty()) name = p.parent_path().filename().string();
    ImportTree(cf, p, Join(targetDir, name));
  }
  cf.Close();
  return 0;
}

int List(const std::string& container, const std::string& dir) {
  TdwCompoundFileIntf cf(container);
  cf.SetReadOnly(true);
  cf.Open();
  tdb::TdwFindFileRec rec;
  int count = 0;
  std::int64_t total = 0;
  if (!cf.FindFirstFile(dir + "\\*", tdb::faAnyFile, rec)) {
    const int err = cf.GetLastError();
    // Any error code other than 2 ends the listing with exit code 1; with 2 the summary still
    // prints, showing 0 entries.
    if (err != 2) {
      std::fprintf(stderr, "tdbcontainer: cannot list %s: %s\n", dir.empty() ? "\\" : dir.c_str(),
                   cf.GetErrorMessage(err).c_str());
      cf.Close();
      return 1;
    }
  } else {
    do {
      if (rec.Attr & tdb::faDirectory) std::printf("%12s  %s\\\n", "<DIR>", rec.Name.c_str());
      else std::printf("%12lld  %s\n", static_cast<long long>(rec.Size), rec.Name.c_str());
      ++count;
      // Only files add to the byte total; directories count as entries without a size.
      if (!(rec.Attr & tdb::faDirectory)) total += rec.Size;
    } while (cf.FindNextFile(rec));
    cf.FindFileClose(rec);
  }
  std::printf("%d entries, %lld bytes in files; container: %d tiles, %lld free\n", count,
              static_cast<long long>(total), cf.PageCount(),
              static_cast<long long>(cf.FreePagesCount()));
  cf.Close();
  return 0;
}

int Export(const std::string& container, const std::string& osDir, const std::string& mask) {
  TdwCompoundFileIntf cf(container);
  cf.SetReadOnly(true);
  cf.Open();
  // The OS output directory and its parents are created before anything is exported.
  fs::create_directories(osDir);
  cf.ExportFiles(mask, osDir, true);
  cf.Close();
  std::printf("exported %s from %s to %s\n", mask.c_str(), container.c_str(), osDir.c_str());
  return 0;
}

int Check(const std::string& container) {
  TdwCompoundFileIntf cf(container);
  const int defects = cf.PerformCheck([](const std::string& file, const std::string& msg) {
    std::printf("defect: %s: %s\n", file.c_str(), msg.c_str());
  });
  std::printf("%d defect%s\n", defects, defects == 1 ? "" : "s");
  return defects == 0 ? 0 : 1;
}

int Compress(const std::string& container) {
  TdwCompoundFileIntf cf(container);
  cf.Open();
  // The tile count is read before Compress so that the summary can show before and after.
  const int before = cf.PageCount();
  cf.Compress();
  std::printf("compressed %s: %d tiles before, %d after\n", container.c_str(), before,
              cf.PageCount());
  cf.Close();
  return 0;
}

}  // namespace tdbcontainer
