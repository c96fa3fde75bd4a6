/*
 * Holds the container's message templates, whose %s and %d slots FormatMessage fills in the order
 * of the given arguments, and declares the helpers that throw them. Every helper is [[noreturn]],
 * so a caller can use one as the last step of a path that must not go on. Templates that begin
 * with the fatal prefix are raised while tiles are written or committed, not while reading.
 */
#pragma once
// The container's failure texts and the helpers that raise them.
#include <cstdint>
#include <string>

namespace tdb::container_msg {

inline constexpr const char* kNotOpen = "Compound file \"%s\" not open.";
inline constexpr const char* kNotOpenForWriting = "Compound file \"%s\" not open for writing.";
inline constexpr const char* kAlreadyOpen = "Compound file is already open.";
inline constexpr const char* kCannotOpen = "Cannot open file %s.";
inline constexpr const char* kCannotLock = "Cannot lock file %s.";
inline constexpr const char* kNotValid = "File %s is not a valid Kestrel Compound file.";
inline constexpr const char* kBadVersion = "Do not support Kestrel Compound file version %d (%s).";
inline constexpr const char* kInvalidPosition = "Invalid file position.";
inline constexpr const char* kInvalidDirName = "\"%s\" is an invalid directory name";
// WriteTile fills the slots with the tile, the first tile of the file it belongs to and the OS
// message, using the disk-full code when the write fell short without an error; WriteJournal
// passes -1 as the start tile.
inline constexpr const char* kCannotCommit =
    "Fatal compound file error: Cannot commit page %d for file starting at page %d: %s";
// WriteTile checks this before every write, so a damaged size field stops the write instead of
// writing a short tile.
inline constexpr const char* kTileSizeCorrupt =
    "Fatal compound file error: Memory corruption on variable FTileSize detected.";
// WriteTile refuses to write tile 0 when its first four bytes, the magic field, are zero.
inline constexpr const char* kCorruptHeaderTile =
    "Fatal compound file error: Writing corrupted header tile.";
inline constexpr const char* kEndReadWithout = "EndRead without BeginRead called.";
inline constexpr const char* kEndWriteWithout = "EndWrite without BeginWrite called.";
inline constexpr const char* kCannotDowngrade = "Could not downgrade compound file locking";
inline constexpr const char* kClosingWithLock = "Closing compound file with active lock.";
inline constexpr const char* kMustClose = "Must close compound file before destroying it.";
inline constexpr const char* kCompressOpenFiles = "Cannot compress with open files.";
inline constexpr const char* kCannotRename = "Cannot rename compound file \"%s\".";
inline constexpr const char* kCheckWhileOpen =
    "Compound file %s must not be open in order to perform check.";
inline constexpr const char* kExportNotFound = "File %s not found.";
inline constexpr const char* kExportCannotCreate = "Cannot create file %s.";
inline constexpr const char* kExportSharing = "Sharing violation in export";
inline constexpr const char* kExportDirNotFound = "Directory \"%s\" not found.";

// PerformCheck defects.
inline constexpr const char* kDefectSameStart = "Two directory entries use the same start page.";
inline constexpr const char* kDefectNoEntry =
    "Tile chain starting at tile no %d has no corresponding directory entry.";
inline constexpr const char* kDefectShares = "File shares tile %d with file %s.";
// The first slot is the size the directory entry holds, the second the size its chain in the table
// gives.
inline constexpr const char* kDefectSize = "File size is different for directory (%d) and FAT (%d).";
inline constexpr const char* kDefectStartsWithin = "File starts within file %s.";
// Defects of damaged containers that the checks above cannot express.
inline constexpr const char* kDefectTileOutside = "Reference to tile %d outside the compound file.";
inline constexpr const char* kDefectUnreadableDir = "Directory cannot be read: %s";

// Damage found while reading a container.
inline constexpr const char* kCorrupt = "Compound file %s is damaged: %s";

}  // namespace tdb::container_msg

namespace tdb {

[[noreturn]] void ThrowInOut(const char* tmpl, const std::string& arg);
// The `code` is passed unchanged to EdwCompoundFileError; WriteTile's checks pass none, so it
// stays 0.
[[noreturn]] void ThrowCompound(const std::string& message, std::int16_t code = 0);
// Damage found while reading the container `fileName`.
[[noreturn]] void ThrowCorrupt(const std::string& fileName, const std::string& what);
// A sync of `fileName` failed (the last error says why).
[[noreturn]] void ThrowNotDurable(const std::string& fileName);

}  // namespace tdb
