// Opens arbitrary bytes as a table's blob file inside a container and reads every
// value it may hold (a chain from every block), with its length and blob type.
#include "engine/storage/blob/blob_file.h"
#include "fuzz/stored_file_fuzz.h"

namespace {

using namespace tdb;

std::vector<std::string> MakeSeeds(fuzzstore::Harness& h) {
  std::vector<std::string> names;
  for (int blockSize : {512, 4096, 1000}) {
    const std::string name = "seed" + std::to_string(blockSize) + ".tdbb";
    TTdbBlobFile file(h.Client(name));
    file.SetBlockSize(blockSize);
    file.NewFile();
    std::int32_t old = 0;
    for (int i = 0; i < 10; ++i) {
      std::vector<std::uint8_t> value(static_cast<std::size_t>(i * 301 + 3));
      for (std::size_t b = 0; b < value.size(); ++b) value[b] = static_cast<std::uint8_t>(b * 7 + i);
      std::int32_t first = file.WriteData(i % 3 == 2 ? old : 0, value.data(),
                                          static_cast<std::int64_t>(value.size()));
      if (first > 0) old = first;
    }
    file.Flush();
    file.Close();
    names.push_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzstore::WriteSeedsIfAsked(argc, argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = fuzzstore::OpenStored<TTdbBlobFile>("T.tdbb", data, size);
  if (!file) return 0;
  std::vector<std::uint8_t> value;
  fuzzstore::ReadEveryChain(*file, [&](std::int32_t block) {
    file->ReadData(block, value);
    file->CalcBlobLength(block);
    file->ReadBlobType(block);
  });
  file->Update();
  file->ReadData(1, value);
  return 0;
}
