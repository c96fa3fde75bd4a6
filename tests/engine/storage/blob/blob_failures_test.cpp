// The blob and memo files' error contract: a failure of the file system below comes
// back as a result code with the engine error recorded, "locked" apart from I/O
// errors, and nothing already stored is lost.
#include <gtest/gtest.h>

#include "tests/engine/storage/blob/blob_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace tdb::test {
namespace {

using toto::test::FaultyFileSystem;
using Fault = FaultyFileSystem::Fault;

class BlobFailures : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, BlobFailures, toto::test::EachFileSystem(), toto::test::FileSystemName);

TEST_P(BlobFailures, FileSystemFailuresBecomeResultCodesWithTheEngineError) {
  struct Case {
    const char* name;
    bool memo;
    bool reading;
    Fault fault;
    int osError;
    int code;
  };
  // Each case arms one fault on the read or write path of a memo or blob file with an
  // operating-system error number. Write faults expect -3 and read faults -2, except the cases
  // named locked, which expect -130.
  const Case cases[] = {
      {"blob, disk full", false, false, Fault::ReturnError, 112, -3},
      {"memo, write raises", true, false, Fault::ThrowInOutError, 29, -3},
      {"blob, write locked", false, false, Fault::ReturnError, 32, -130},
      {"memo, read fails", true, true, Fault::ReturnError, 30, -2},
      {"blob, read raises the container's error", false, true, Fault::ThrowCompoundFile, 0, -2},
      {"memo, read locked", true, true, Fault::ThrowInOutError, 33, -130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlobFixture fx;
    FaultyFileSystem faulty(fx.Fs);
    // The client storage runs through the faulty wrapper instead of fx.Fs, so faults armed on the
    // wrapper reach this file's I/O.
    auto client = std::make_unique<TTdbClientStorage>(fx.Pm, nullptr, kSession, faulty);
    client->SetName(c.memo ? "t.tdbm" : "t.tdbb");
    std::unique_ptr<TTdbBlockedBinaryFile> file;
    if (c.memo) file = std::make_unique<TTdbMemoFile>(std::move(client));
    else file = std::make_unique<TTdbBlobFile>(std::move(client));
    file->NewFile();
    const std::string value(20000, 'v');  // beyond the header's tile
    const std::int32_t first = file->WriteString(0, value);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(file->Flush(), 0);

    int rc = 0;
    std::string back;
    // Faults are armed only after the setup calls, so the first Flush and Update succeed. Only the
    // ReadString or the second Flush meets the failure.
    if (c.reading) {
      ASSERT_EQ(file->Update(), 0);
      faulty.ReadFault = c.fault;
      faulty.ReadError = c.osError;
      rc = file->ReadString(first, back);
    } else {
      ASSERT_GT(file->WriteString(first, std::string(5000, 'w')), 0);
      faulty.WriteFault = c.fault;
      faulty.WriteError = c.osError;
      rc = file->Flush();
    }
    EXPECT_EQ(rc, c.code);
    // The recorded engine error holds the code's magnitude: -130 is recorded as 130.
    EXPECT_EQ(file->LastError().Code(), -c.code);
    EXPECT_FALSE(file->LastError().Message().empty());
    EXPECT_FALSE(file->LastError().Cause().empty());
    // With faults cleared, the 20000-byte value must still read back. After a failed flush, a
    // second flush must write the replacing 5000-byte value.
    faulty.ReadFault = faulty.WriteFault = Fault::None;
    if (c.reading) {
      ASSERT_EQ(file->ReadString(first, back), 0);
      EXPECT_EQ(back, value);
    } else {
      ASSERT_EQ(file->Flush(), 0);
      ASSERT_EQ(file->Update(), 0);
      ASSERT_EQ(file->ReadString(first, back), 0);
      EXPECT_EQ(back, std::string(5000, 'w'));
    }
  }
}

}  // namespace
}  // namespace tdb::test
