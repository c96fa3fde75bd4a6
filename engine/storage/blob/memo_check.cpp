// The memo check: every block must lie on exactly one chain, either the free list or
// the chain of one value, and every chain must end inside the file.
#include <cstddef>
#include <vector>

#include "engine/storage/blob/memo_file.h"

namespace tdb {

int TTdbMemoFile::Check(std::vector<TTdbMemoDefect>& defects) {
  defects.clear();
  std::vector<TTdbBlockInfo> list;
  // The block list checks the header's last block against the file first, so the
  // marks below are sized by the file.
  int rc = CreateBlockList(list);
  if (rc < 0) return rc;
  const std::int32_t last = FLastBlock;
  auto nextOf = [&](std::int32_t b) { return list[static_cast<std::size_t>(b - 1)].NextBlock; };
  std::vector<bool> reached(static_cast<std::size_t>(last) + 1, false);

  // Marks the chain from `start`; `endOk` tells which next fields end it properly.
  auto walk = [&](std::int32_t start, auto endOk) {
    std::int32_t b = start;
    while (true) {
      if (reached[static_cast<std::size_t>(b)]) {
        defects.push_back({TTdbMemoDefect::BlockReachedTwice, b});
        return;
      }
      reached[static_cast<std::size_t>(b)] = true;
      std::int32_t next = nextOf(b);
      if (next >= 1 && next <= last) {
        b = next;
        continue;
      }
      if (!endOk(next)) defects.push_back({TTdbMemoDefect::ChainOutsideFile, b});
      return;
    }
  };

  // The free list ends where the next block would be appended.
  if (FNextBlock >= 1 && FNextBlock <= last)
    walk(FNextBlock, [&](std::int32_t next) { return next == last + 1 || next == -1; });

  // Values: chains start at blocks no other block points to.
  std::vector<int> pointedTo(static_cast<std::size_t>(last) + 1, 0);
  for (const TTdbBlockInfo& info : list)
    if (info.NextBlock >= 1 && info.NextBlock <= last)
      ++pointedTo[static_cast<std::size_t>(info.NextBlock)];
  for (std::int32_t b = 1; b <= last; ++b)
    if (!reached[static_cast<std::size_t>(b)] && pointedTo[static_cast<std::size_t>(b)] == 0)
      walk(b, [](std::int32_t next) { return next == -1; });

  for (std::int32_t b = 1; b <= last; ++b)
    if (!reached[static_cast<std::size_t>(b)])
      defects.push_back({TTdbMemoDefect::BlockNotReached, b});
  return 0;
}

}  // namespace tdb
