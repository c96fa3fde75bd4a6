// Opens arbitrary bytes as a table's memo file inside a container and reads every
// value it may hold (a chain from every block), their lengths, and checks the file.
#include "engine/storage/blob/memo_file.h"
#include "fuzz/stored_file_fuzz.h"

namespace {

using namespace tdb;

std::vector<std::string> MakeSeeds(fuzzstore::Harness& h) {
  TTdbMemoFile file(h.Client("seed.tdbm"));
  file.NewFile();
  std::int32_t old = 0;
  for (int i = 0; i < 12; ++i) {
    std::string text(static_cast<std::size_t>(i * 97 + 5), static_cast<char>('a' + i));
    text += "\r\nZeile\nnoch eine";
    std::int32_t first = file.WriteString(i % 4 == 3 ? old : 0, text);
    if (first > 0) old = first;
  }
  file.Flush();
  file.Close();
  return {"seed.tdbm"};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzstore::WriteSeedsIfAsked(argc, argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto file = fuzzstore::OpenStored<TTdbMemoFile>("T.tdbm", data, size);
  if (!file) return 0;
  std::string text;
  fuzzstore::ReadEveryChain(*file, [&](std::int32_t block) {
    file->ReadMemo(block, text, block % 2 == 0, -1);
    file->CalcMemoLength(block);
  });
  std::vector<TTdbMemoDefect> defects;
  file->Check(defects);
  file->Update();
  file->ReadString(1, text);
  return 0;
}
