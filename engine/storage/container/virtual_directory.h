#pragma once
// A directory inside the container: a virtual file that is an array of 109-byte
// entries (entry i at position 109 * i). The root directory has no entry of its own:
// its chain starts at tile 1 and its size is the header field at offset 16.
#include <cstdint>
#include <string>

#include "engine/storage/container/container_format.h"
#include "engine/storage/container/virtual_file.h"

namespace tdb {

class TdwVirtualDirectory : public TdwVirtualFile {
 public:
  // The root directory.
  explicit TdwVirtualDirectory(TdwCompoundFileImpl& compoundFile);
  // A subdirectory whose entry is `dirIndex` of `directory`.
  TdwVirtualDirectory(TdwCompoundFileImpl& compoundFile, TdwVirtualDirectory* directory,
                      std::int32_t dirIndex);

  bool IsDirectory() const override { return true; }
  bool InPlace() const override { return true; }
  void UpdateEntry() override;
  bool IsDirty() override;
  bool IsRoot() const { return FDirectory == nullptr; }

  std::int32_t EntryCount();
  TdwDirEntry ReadEntry(std::int32_t index);
  void WriteEntry(std::int32_t index, const TdwDirEntry& entry);
  // Index of the used entry with this name (case-insensitive), or -1.
  std::int32_t FindEntry(const std::string& name);
  // Stores the entry in the first free slot, else appends it; returns its index.
  std::int32_t AddEntry(const TdwDirEntry& entry);
  // True when no entry is in use.
  bool IsEmpty();

 protected:
  void LoadSizeAndStart() override;
  void LoadChain() override;
};

}  // namespace tdb
