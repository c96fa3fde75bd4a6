#pragma once
// Small helpers of the container tests: raw bytes of files, and a container with
// files written through the file-system interface.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/container/compound_file_intf.h"

namespace tdb::test {

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> b(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
  return b;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::int32_t Le32(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::int32_t(std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 |
                      std::uint32_t(b[off + 2]) << 16 | std::uint32_t(b[off + 3]) << 24);
}

inline void PutLe32(std::vector<std::uint8_t>& b, std::size_t off, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

// Creates (or truncates) a file in an open container and writes `content`.
inline void PutFile(TdwCompoundFileIntf& cf, const std::string& path, const std::string& content) {
  const int h = cf.CreateFile(path);
  if (h < 0) throw std::runtime_error("CreateFile " + path + " failed");
  if (!content.empty() &&
      cf.FileWrite(h, content.data(), std::int64_t(content.size()), 0) != std::int64_t(content.size()))
    throw std::runtime_error("FileWrite " + path + " failed");
  cf.CloseFile(h);
}

// The whole content of a file of an open container; "<missing>" when it cannot be opened.
inline std::string GetFile(TdwCompoundFileIntf& cf, const std::string& path) {
  const int h = cf.OpenFile(path, 0x40);
  if (h < 0) return "<missing>";
  std::string s(std::size_t(cf.GetFileSize(h)), '\0');
  cf.FileRead(h, s.data(), std::int64_t(s.size()), 0);
  cf.CloseFile(h);
  return s;
}

}  // namespace tdb::test
