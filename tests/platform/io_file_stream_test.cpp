/*
 * Checks the file stream against real files in a temporary folder: transfers at given offsets, the
 * open modes, the exclusive hold an open stream has on its file, and its behaviour once closed.
 * The read and write helpers seek first, so a result never depends on where the last call left the
 * position. Failures are expected as StorageError, and their text is searched for the path and for
 * what strerror gives for the errno, so the tests follow the platform's own wording.
 */
#include "platform/core/errors.h"
#include "platform/io/file_stream.h"
#include "platform/io/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using platform::FileAccess;
using platform::FileMode;
using platform::Files;
using platform::FileStream;
using platform::StorageError;
using test_support::TempFolder;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string ReadAt(FileStream& stream, int64_t offset, size_t count) {
    std::string out(count, '\0');
    stream.Seek(offset);
    // Read's return value cuts the buffer to what was really read, so a short read gives a shorter
    // string instead of one padded with zeros.
    out.resize(stream.Read(reinterpret_cast<uint8_t*>(out.data()), count));
    return out;
}

void Write(FileStream& stream, int64_t offset, const std::string& text) {
    stream.Seek(offset);
    stream.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Runs `body` in the test's StorageError expectation and returns the message.
template <typename F>
std::string StorageErrorOf(F body) {
    // Only StorageError is caught; another exception type passes through and fails the calling
    // test.
    try {
        body();
    } catch (const StorageError& e) {
        return e.what();
    }
    // Reached when the body threw nothing. The failure is recorded without ending the test, and
    // the empty message then fails the caller's searches too.
    ADD_FAILURE() << "no StorageError";
    return {};
}

}  // namespace

TEST(FileStream, WritesAndReadsAtPositionsAndReopens) {
    TempFolder folder("io-file");
    const std::string path = folder / "cache.bin";
    {
        // The scope ends the writer before the file is opened again below; while it lived, a
        // second opener would be refused.
        FileStream stream(path, FileMode::CreateNew);
        Write(stream, 0, "0123456789");
        Write(stream, 4, "ab");    // overwrite in place
        Write(stream, 12, "end");  // past the end: the gap reads as zeros
        // The last write began at 12 and was 3 bytes long, so position and length both come to 15.
        EXPECT_EQ(stream.Position(), 15);
        EXPECT_EQ(stream.Length(), 15);
        EXPECT_EQ(ReadAt(stream, 0, 6), "0123ab");
        EXPECT_EQ(ReadAt(stream, 10, 2), std::string(2, '\0'));
        EXPECT_EQ(ReadAt(stream, 13, 100), "nd");  // short read at the end
        // The position moves by the 2 bytes received, 13 + 2, not by the 100 asked for.
        EXPECT_EQ(stream.Position(), 15);
        // Seeking past the end is allowed, and a read there returns nothing instead of throwing.
        EXPECT_EQ(ReadAt(stream, 40, 4), "");
        stream.Flush();
        stream.Sync();
    }
    FileStream reader(path, FileMode::OpenExisting, FileAccess::Read);
    EXPECT_EQ(reader.Length(), 15);
    // The explicit length keeps the two zero bytes at offsets 10 and 11; without it the string
    // would end at the first of them.
    EXPECT_EQ(ReadAt(reader, 0, 15), std::string("0123ab6789\0\0end", 15));
    EXPECT_THROW(Write(reader, 0, "x"), StorageError);
}

TEST(FileStream, TruncateEmptiesAndOpenOrCreateKeeps) {
    TempFolder folder("io-file");
    const std::string path = folder / "f";
    Files::WriteAllBytes(path, Bytes("old content"));
    {
        FileStream stream(path, FileMode::OpenOrCreate);
        EXPECT_EQ(stream.Length(), 11);
    }
    FileStream stream(path, FileMode::Truncate);
    EXPECT_EQ(stream.Length(), 0);
    Write(stream, 0, "new");
    stream.Close();
    EXPECT_EQ(Files::ReadAllBytes(path), Bytes("new"));
}

TEST(FileStream, SecondOpenerIsRefusedUntilClose) {
    TempFolder folder("io-file");
    const std::string path = folder / "locked.bin";
    Files::WriteAllBytes(path, Bytes("keep me"));
    FileStream first(path, FileMode::OpenExisting);

    for (FileMode mode : {FileMode::OpenExisting, FileMode::Truncate, FileMode::OpenOrCreate}) {
        const std::string message = StorageErrorOf([&] { FileStream second(path, mode); });
        EXPECT_NE(message.find(path), std::string::npos) << message;
        // EWOULDBLOCK is the answer of a lock attempt that does not wait, so a second opener must
        // fail at once and not block until the first one closes.
        EXPECT_NE(message.find(std::strerror(EWOULDBLOCK)), std::string::npos) << message;
    }
    // Asking for read access alone does not get past the hold either.
    EXPECT_THROW(FileStream(path, FileMode::OpenExisting, FileAccess::Read), StorageError);
    // A refused Truncate must not have emptied the holder's file.
    EXPECT_EQ(first.Length(), 7);

    // Another process is refused as well.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status alone, 1 if it opened the file and 0 if it was
    // refused. It leaves by _exit so that it neither runs exit handlers nor carries on with the
    // rest of the test run.
    if (child == 0) {
        try {
            FileStream other(path, FileMode::OpenExisting);
            ::_exit(1);
        } catch (const StorageError&) {
            ::_exit(0);
        }
    }
    int status = 0;
    // Waiting here, before first.Close(), keeps the file held for the whole of the child's
    // attempt.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process opened the file";

    first.Close();
    FileStream second(path, FileMode::OpenExisting);
    EXPECT_EQ(ReadAt(second, 0, 7), "keep me");
}

TEST(FileStream, OpenFailuresNameThePathAndTheOsError) {
    TempFolder folder("io-file");
    Files::WriteAllBytes(folder / "present", Bytes("x"));
    struct Case {
        std::string path;
        FileMode mode;
        FileAccess access;
        std::string expected;
    };
    // The last case contradicts itself, since truncating needs the write access that
    // FileAccess::Read withholds. It is therefore matched by wording and not by an errno text.
    const std::vector<Case> cases = {
        {folder / "missing", FileMode::OpenExisting, FileAccess::ReadWrite, std::strerror(ENOENT)},
        {folder / "present", FileMode::CreateNew, FileAccess::ReadWrite, std::strerror(EEXIST)},
        {folder.Path(), FileMode::OpenExisting, FileAccess::Read, std::strerror(EISDIR)},
        {folder / "no/such/folder/f", FileMode::Truncate, FileAccess::ReadWrite, std::strerror(ENOENT)},
        {folder / "present", FileMode::Truncate, FileAccess::Read, "write access"},
    };
    for (const Case& c : cases) {
        // Opened through Open and not the constructor, so that the object outlives the exception
        // and can be asked whether it is closed.
        FileStream stream;
        const std::string message = StorageErrorOf([&] { stream.Open(c.path, c.mode, c.access); });
        EXPECT_NE(message.find("'" + c.path + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_FALSE(stream.IsOpen());
    }
    // CreateNew and Truncate were both refused on this file, and neither may have touched its
    // content.
    EXPECT_EQ(Files::ReadAllBytes(folder / "present"), Bytes("x"));
}

TEST(FileStream, ClosedStreamRefusesWorkAndClosesTwice) {
    TempFolder folder("io-file");
    FileStream stream(folder / "f", FileMode::CreateNew);
    EXPECT_THROW(stream.Seek(-1), StorageError);
    // An open stream does not switch to another file; it has to be closed first.
    EXPECT_THROW(stream.Open(folder / "g", FileMode::CreateNew), StorageError);
    stream.Close();
    // A second Close must do nothing, not throw.
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    uint8_t byte = 0;
    EXPECT_THROW(stream.Read(&byte, 1), StorageError);
    EXPECT_THROW(stream.Write(&byte, 1), StorageError);
    EXPECT_THROW(stream.Length(), StorageError);
    // The moved-to stream holds the lock; the moved-from one is closed.
    FileStream a(folder / "f", FileMode::OpenExisting);
    FileStream b(std::move(a));
    // Looking at the moved-from stream is deliberate: its state after a move is part of what
    // callers may rely on.
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(b.IsOpen());
    EXPECT_THROW(FileStream(folder / "f", FileMode::OpenExisting), StorageError);
}
