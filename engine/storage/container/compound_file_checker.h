#pragma once
// The consistency check of a container (PerformCheck): every tile chain must belong
// to exactly one directory entry (or the table, the root directory, the free list),
// no tile may be in two chains, and each file's size must fit its chain.
//
// The check reads the table and the directories itself, tile by tile, so that it
// works on damaged containers that the file objects would refuse.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/container/compound_file_intf.h"

namespace tdb {

class TdwCompoundFileImpl;

class TdwCompoundFileChecker {
 public:
  TdwCompoundFileChecker(TdwCompoundFileImpl& impl, TdwCompoundFileDefectEvent onDefect);
  // Returns the number of defects.
  int Run();

 private:
  struct Chain {
    std::string Name;
    std::int64_t Size = 0;
    std::int32_t Start = 0;
    bool FreeList = false;
  };
  static constexpr std::int32_t kNone = -1;

  void Defect(const std::string& path, const std::string& message);
  // Names the chain starting at `tile`; false when it was named before.
  bool NameTile(std::int32_t tile, const std::string& name, std::int64_t size, bool freeList);
  void WalkDirectory(std::int32_t start, std::int64_t size, const std::string& path);
  void LinkChains();
  void CheckChain(std::int32_t start, const std::string& name, std::int64_t size, bool freeList,
                  bool named);
  std::string OwnerName(std::int32_t tile) const;

  TdwCompoundFileImpl& FImpl;
  TdwCompoundFileDefectEvent FOnDefect;
  int FDefects = 0;
  std::int32_t FTileCount = 0;
  std::vector<std::int32_t> FNext;
  std::vector<std::int32_t> FPrev;
  std::vector<std::int32_t> FChainOf;  // chain named at this tile, or kNone
  std::vector<std::int32_t> FOwner;    // chain that reaches this tile, or kNone
  std::vector<bool> FVisited;
  std::vector<Chain> FChains;
  int FUnassigned = 0;
};

}  // namespace tdb
