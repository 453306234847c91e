/*
 * Pins down the byte format and calling rules of BinaryStream, with a last check of CharBuffer
 * sizing, by running it over an in-memory stream. A typical test opens a writing bracket, compares
 * what reached the memory with hand-written bytes, then attaches a second BinaryStream to those
 * bytes and reads the values back in the same order. Reads and writes belong between a Begin call
 * and its End call, or Abandon, and the stream refuses to be re-attached or to open another
 * bracket meanwhile. Failure tests compare the exact exception message and often check that
 * position, size and mode are still usable afterwards.
 */
#include "data/binary_stream.h"

#include "platform/core/errors.h"
#include "platform/io/memory_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace planet {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs `write` inside one writing bracket at offset 0 and returns what reached the stream.
Bytes Written(const std::function<void(BinaryStream&)>& write) {
    platform::MemoryStream memory;
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginWriting(0);
    write(bs);
    // Written bytes stay in the buffer until this call, so the memory must not be inspected before
    // it. If `write` throws, the exception leaves the helper and nothing is stored.
    bs.EndWriting(0);
    return memory.Bytes();
}

// The whole message has to match, so changing an error text breaks these tests. Another exception
// type is not caught here and fails the calling test, while a missing exception is recorded as a
// failure and the test carries on.
void ExpectInternalError(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected \"" << message << "\"";
    } catch (const platform::InternalError& e) {
        EXPECT_EQ(e.what(), message);
    }
}

struct PackedCase {
    int32_t value;
    Bytes bytes;
};

// The packed form stores seven bits per byte, lowest group first, with the top bit set while more
// bytes follow. For 300 the low seven bits are 44, giving 0x2C | 0x80 = 0xAC, and the remaining 2
// is the second byte. Negative values are packed as their unsigned 32-bit pattern, so -1 needs all
// five bytes: 28 bits in four bytes and the last four bits as 0x0F.
TEST(BinaryStream, PackedIntGoldenBytesAndReadBack) {
    const std::vector<PackedCase> cases = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {16384, {0x80, 0x80, 0x01}},
        {2147483647, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
    };
    for (const PackedCase& c : cases) {
        EXPECT_EQ(Written([&](BinaryStream& bs) { bs.WritePackedInt(c.value); }), c.bytes) << c.value;
        platform::MemoryStream memory(c.bytes);
        BinaryStream bs;
        bs.Attach(&memory);
        bs.BeginReading(0, static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(bs.ReadPackedInt(), c.value);
        // Zero left over shows that the reader consumed exactly the encoding and did not stop
        // early on a continuation byte.
        EXPECT_EQ(bs.GetAvailable(), 0);
        bs.EndReading();
    }
}

TEST(BinaryStream, PackedLongGoldenBytesAndRoundTrip) {
    // Nine bytes carry 63 bits of the 64-bit pattern, so the one remaining bit takes a tenth byte,
    // 0x01.
    Bytes minusOne(9, 0xFF);
    minusOne.push_back(0x01);
    EXPECT_EQ(Written([](BinaryStream& bs) { bs.WritePackedLong(-1); }), minusOne);

    // The values sit on the edges of the encoding: 127 and 128 straddle the step from one byte to
    // two, and 1 << 35 has its only set bit above 32 bits, so a shift done in 32-bit arithmetic
    // would lose it.
    const std::vector<int64_t> values = {0,
                                         1,
                                         127,
                                         128,
                                         -2,
                                         std::numeric_limits<int64_t>::min(),
                                         std::numeric_limits<int64_t>::max(),
                                         int64_t{1} << 35};
    // The signed, unsigned and pointer forms are interleaved, and the read loop below must keep
    // the same order. One form using a different length would shift everything after it.
    const Bytes bytes = Written([&](BinaryStream& bs) {
        for (int64_t v : values) {
            bs.WritePackedLong(v);
            bs.WritePackedULong(static_cast<uint64_t>(v));
            bs.WritePackedPtr(v);
        }
    });
    platform::MemoryStream memory(bytes);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, static_cast<int32_t>(bytes.size()));
    for (int64_t v : values) {
        EXPECT_EQ(bs.ReadPackedLong(), v);
        EXPECT_EQ(bs.ReadPackedULong(), static_cast<uint64_t>(v));
        EXPECT_EQ(bs.ReadPackedPtr(), v);
    }
    EXPECT_EQ(bs.GetAvailable(), 0);
}

TEST(BinaryStream, PackedReadStopsAfterTheLastAllowedByte) {
    struct Case {
        Bytes bytes;
        bool wide;
    };
    // In both inputs the last permitted byte, the fifth for 32 bits and the tenth for 64 bits,
    // still has its continuation bit set. The reader has to reject that rather than go on
    // shifting.
    const std::vector<Case> overlong = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {Bytes(10, 0x80), true},
    };
    for (const Case& c : overlong) {
        platform::MemoryStream memory(c.bytes);
        BinaryStream bs;
        bs.Attach(&memory);
        bs.BeginReading(0, static_cast<int32_t>(c.bytes.size()));
        ExpectInternalError([&] { c.wide ? (void)bs.ReadPackedLong() : (void)bs.ReadPackedInt(); },
                            "data mismatch");
    }
    // Bits beyond the type's width in the last byte are dropped.
    platform::MemoryStream memory(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 5);
    // The first four bytes supply 28 bits, so only the low four bits of 0x7F fit. The other three
    // are ignored without an error, unlike a set continuation bit.
    EXPECT_EQ(bs.ReadPackedUInt(), 0xFFFFFFFFu);
}

TEST(BinaryStream, FixedWidthValuesAreLittleEndian) {
    const Bytes bytes = Written([](BinaryStream& bs) {
        bs.WriteBool(true);
        bs.WriteBool(false);
        bs.WriteByte(0xAB);
        // The pair is stored in argument order with no prefix, which is why two plain ReadByte
        // calls can read it back.
        bs.WriteByte2(1, 2);
        bs.WriteSByte(-2);
        bs.WriteChar(u'\u20AC');
        bs.WriteShort(-2);
        bs.WriteUShort(0x1234);
        bs.WriteInt(-2);
        bs.WriteUInt(0x12345678u);
        bs.WriteLong(-2);
        bs.WriteULong(0x0102030405060708ull);
        bs.WritePtr(0x1122);
        bs.WriteFloat(1.0f);
        bs.WriteDouble(-2.0);
        // The kind shares the eight bytes with the ticks, in the topmost bits: UTC shows up as
        // 0x40 in the last byte while the ticks 0x10 stay in the first.
        bs.WriteDateTime(DateTime::FromTicks(0x10, DateTime::Kind::Utc));
        bs.WriteTimeSpan(TimeSpan{-1});
    });
    const Bytes expected = {
        0x01, 0x00, 0xAB, 0x01, 0x02, 0xFE,              // bools, byte, byte pair, sbyte
        0xAC, 0x20, 0xFE, 0xFF, 0x34, 0x12,              // char, short, ushort
        0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12,  // int, uint
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // long
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // ulong
        0x22, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ptr
        0x00, 0x00, 0x80, 0x3F,                          // float 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,  // double -2
        0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // date-time, kind UTC
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // time span -1
    };
    // A fatal check, because reading back from a wrong layout would only add misleading failures.
    ASSERT_EQ(bytes, expected);

    platform::MemoryStream memory(bytes);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, static_cast<int32_t>(bytes.size()));
    EXPECT_TRUE(bs.ReadBool());
    EXPECT_FALSE(bs.ReadBool());
    EXPECT_EQ(bs.ReadByte(), 0xAB);
    EXPECT_EQ(bs.ReadByte(), 1);
    EXPECT_EQ(bs.ReadByte(), 2);
    EXPECT_EQ(bs.ReadSByte(), -2);
    EXPECT_EQ(bs.ReadChar(), u'\u20AC');
    EXPECT_EQ(bs.ReadShort(), -2);
    EXPECT_EQ(bs.ReadUShort(), 0x1234);
    EXPECT_EQ(bs.ReadInt(), -2);
    EXPECT_EQ(bs.ReadUInt(), 0x12345678u);
    EXPECT_EQ(bs.ReadLong(), -2);
    EXPECT_EQ(bs.ReadULong(), 0x0102030405060708ull);
    EXPECT_EQ(bs.ReadPtr(), 0x1122);
    EXPECT_EQ(bs.ReadFloat(), 1.0f);
    EXPECT_EQ(bs.ReadDouble(), -2.0);
    const DateTime dt = bs.ReadDateTime();
    EXPECT_EQ(dt.Ticks(), 0x10u);
    EXPECT_EQ(dt.GetKind(), DateTime::Kind::Utc);
    EXPECT_EQ(bs.ReadTimeSpan().ticks, -1);
    EXPECT_EQ(bs.GetAvailable(), 0);
    bs.EndReading();
}

// The reader tests for non-zero, not for the value 1 or the lowest bit: 0x02 and 0x80 both have
// bit 0 clear and still count as true.
TEST(BinaryStream, AnyNonZeroByteReadsAsTrue) {
    platform::MemoryStream memory(Bytes{0x02, 0x80, 0x00});
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 3);
    EXPECT_TRUE(bs.ReadBool());
    EXPECT_TRUE(bs.ReadBool());
    EXPECT_FALSE(bs.ReadBool());
}

// The four 32-bit parts are stored as flags, hi, lo, mid, so lo comes before mid. Here 15 with
// scale 1 means 1.5, and the 0x0F lands at offset 8; a strict high-to-low order would put it at
// offset 12.
TEST(BinaryStream, DecimalIsFlagsHiLoMid) {
    Decimal oneAndAHalf;
    oneAndAHalf.flags = 0x00010000;  // scale 1
    oneAndAHalf.lo = 15;
    const Bytes expected = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes bytes = Written([&](BinaryStream& bs) { bs.WriteDecimal(oneAndAHalf); });
    ASSERT_EQ(bytes, expected);

    platform::MemoryStream memory(bytes);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 16);
    const Decimal back = bs.ReadDecimal();
    EXPECT_EQ(back, oneAndAHalf);
    EXPECT_EQ(back.Scale(), 1);
    EXPECT_FALSE(back.IsNegative());
}

// The prefix counts UTF-16 units, not bytes: "abc" is 3 followed by six bytes, and a character
// outside the basic plane counts as two.
TEST(BinaryStream, StringsAreCountedUtf16) {
    EXPECT_EQ(Written([](BinaryStream& bs) { bs.WriteString(u"abc"); }),
              (Bytes{0x03, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00}));
    EXPECT_EQ(Written([](BinaryStream& bs) { bs.WriteString(u""); }), Bytes{0x00});
    // A null string is refused rather than stored as empty, unlike a null byte array, which is
    // written as length zero.
    ExpectInternalError([] { Written([](BinaryStream& bs) { bs.WriteString(nullptr); }); },
                        "null value not enabled");

    // A surrogate pair and a string longer than the initial char buffer survive the round trip.
    const std::u16string text = u"\u00C5\u20AC\U0001D11E";
    const std::u16string longText(40000, u'\u0416');
    const Bytes bytes = Written([&](BinaryStream& bs) {
        bs.WriteString(text);
        bs.WriteString(u"");
        bs.WriteString(&longText);
    });
    platform::MemoryStream memory(bytes);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(bs.ReadString(), text);
    EXPECT_EQ(bs.ReadString(), u"");
    EXPECT_EQ(bs.ReadString(), longText);
    EXPECT_EQ(bs.GetAvailable(), 0);
}

// Null and empty arrays share the single byte 0x00, so the difference is lost in the stream and
// both read back as empty.
TEST(BinaryStream, ByteArraysAreLengthPrefixed) {
    EXPECT_EQ(Written([](BinaryStream& bs) { bs.WriteByteArray(nullptr); }), Bytes{0x00});
    const Bytes empty;
    EXPECT_EQ(Written([&](BinaryStream& bs) { bs.WriteByteArray(&empty); }), Bytes{0x00});
    EXPECT_EQ(Written([](BinaryStream& bs) {
                  bs.WriteByteArray(Bytes{9, 8, 7});
              }),
              (Bytes{0x03, 0x09, 0x08, 0x07}));

    platform::MemoryStream memory(Bytes{0x00, 0x02, 0x05, 0x06});
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 4);
    EXPECT_TRUE(bs.ReadByteArray().empty());
    EXPECT_EQ(bs.ReadByteArray(), (Bytes{5, 6}));
}

TEST(BinaryStream, RefillsComeInMultiplesOf32Bytes) {
    // Nine bytes from the start: a refill asks for 32 and comes up short, a full preload does not.
    const Bytes nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    {
        platform::MemoryStream memory(nine);
        BinaryStream bs;
        bs.Attach(&memory);
        bs.BeginReading(0, 8);
        EXPECT_EQ(bs.ReadLong(), 0x0807060504030201);
        // The ninth byte exists, yet the read fails: the shortfall of one is rounded up to a
        // 32-byte refill, and the stream has only one byte left. Callers near the end of a stream
        // therefore have to preload the exact length, as the next block does.
        ExpectInternalError([&] { bs.ReadByte(); }, "data mismatch");
    }
    {
        platform::MemoryStream memory(nine);
        BinaryStream bs;
        bs.Attach(&memory);
        bs.BeginReading(0, 9);
        EXPECT_EQ(bs.ReadLong(), 0x0807060504030201);
        EXPECT_EQ(bs.ReadByte(), 9);
    }
    // A shortfall of 4 loads 32 bytes; a shortfall of 40 loads 64.
    Bytes hundred(100);
    // This first byte has two uses: it is the low byte (0x28) of the long read below, and the
    // length prefix of the 40-byte array in the second bracket.
    hundred[0] = 40;
    for (size_t i = 1; i < hundred.size(); ++i) {
        hundred[i] = static_cast<uint8_t>(i);
    }
    platform::MemoryStream memory(hundred);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 4);
    EXPECT_EQ(bs.ReadLong(), 0x0706050403020128);
    // Four bytes were preloaded and the long needs eight, so 32 more are loaded: 4 + 32 = 36, of
    // which 36 - 8 = 28 are unread.
    EXPECT_EQ(bs.Loaded(), 36);
    EXPECT_EQ(bs.GetAvailable(), 28);
    bs.EndReading();
    bs.BeginReading(0, 1);
    const Bytes array = bs.ReadByteArray();
    // The single preloaded byte is the length. The 40 array bytes are all missing, and 40 rounds
    // up to 64, so 1 + 64 = 65.
    EXPECT_EQ(bs.Loaded(), 65);
    ASSERT_EQ(array.size(), 40u);
    EXPECT_EQ(array.front(), 1);
    EXPECT_EQ(array.back(), 40);
}

TEST(BinaryStream, EndWritingWithNothingWrittenTouchesNothing) {
    platform::MemoryStream memory(Bytes{1, 2, 3});
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginWriting(0);
    // With no bytes to store, the given offset comes back unchanged; otherwise the result is the
    // offset just past the written bytes.
    EXPECT_EQ(bs.EndWriting(7), 7);
    EXPECT_EQ(memory.Bytes(), (Bytes{1, 2, 3}));
}

TEST(BinaryStream, ReservedBytesArePatchedBeforeTheSingleWrite) {
    platform::MemoryStream memory;
    BinaryStream bs;
    bs.Attach(&memory);
    // The argument reserves eight bytes at the head of the buffer. The ints are appended behind
    // them, and RewriteLong fills the gap later without moving the write position.
    bs.BeginWriting(8);
    bs.WriteInt(1);
    bs.WriteInt(2);
    bs.WriteInt(3);
    bs.RewriteLong(0, 0x1122334455667788);
    EXPECT_EQ(bs.GetAvailable(), 20);
    // Eight reserved and twelve appended bytes go out at stream offset 4, so the end is 4 + 20 =
    // 24. The stream was empty, and the skipped first four bytes read as zero.
    EXPECT_EQ(bs.EndWriting(4), 24);
    const Bytes expected = {0,    0, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                            0x01, 0, 0, 0, 0x02, 0,    0,    0,    0x03, 0,    0,    0};
    EXPECT_EQ(memory.Bytes(), expected);

    // Reserved bytes count as content by themselves: nothing is appended here, yet five bytes are
    // written. RewriteInt also accepts an unaligned position.
    bs.BeginWriting(5);
    bs.RewriteByte(0, 0xAA);
    bs.RewriteInt(1, -1);
    EXPECT_EQ(bs.EndWriting(0), 5);
    EXPECT_EQ(Bytes(memory.Bytes().begin(), memory.Bytes().begin() + 5),
              (Bytes{0xAA, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Eight bytes starting at Size() - 7 would end one byte past the buffer, so this is the first
    // position that is too high for a long.
    ExpectInternalError([&] { bs.RewriteLong(bs.Size() - 7, 0); }, "ptr is out of range");
    ExpectInternalError([&] { bs.RewriteInt(-1, 0); }, "ptr is out of range");
}

TEST(BinaryStream, BracketAndArgumentErrors) {
    struct Case {
        const char* message;
        std::function<void(BinaryStream&)> action;
    };
    // In each action the calls before the last one only set the state, and the last is meant to
    // fail. ReadInt outside a reading bracket reports the message of ReadNextBlock, since it finds
    // no loaded bytes and asks for more. The EndWriting(-1) case writes a byte first, because an
    // empty bracket just returns its argument.
    const std::vector<Case> cases = {
        {"wrong mode", [](BinaryStream& bs) { bs.BeginWriting(0), bs.BeginReading(0, 0); }},
        {"wrong mode", [](BinaryStream& bs) { bs.BeginReading(0, 0), bs.BeginWriting(0); }},
        {"wrong mode", [](BinaryStream& bs) { bs.BeginWriting(0), bs.Attach(nullptr); }},
        {"EndReading can be called only in reading mode", [](BinaryStream& bs) { bs.EndReading(); }},
        {"EndReading can be called only in reading mode",
         [](BinaryStream& bs) { bs.BeginWriting(0), bs.EndReading(); }},
        {"EndWriting can be called only in writing mode", [](BinaryStream& bs) { bs.EndWriting(0); }},
        {"ReadNextBlock can be called only in reading mode", [](BinaryStream& bs) { bs.ReadingNextBlock(); }},
        {"ReadNextBlock can be called only in reading mode", [](BinaryStream& bs) { bs.ReadInt(); }},
        {"ReadNextBlock can be called only in reading mode",
         [](BinaryStream& bs) { bs.BeginWriting(0), bs.WriteLong(1), bs.ReadInt(); }},
        {"AllocNextBlock can be called only in writing mode",
         [](BinaryStream& bs) { bs.WritingNextBlock(); }},
        {"ptr is out of range", [](BinaryStream& bs) { bs.BeginReading(-1, 0); }},
        {"preloadBytes is out of range (<0)", [](BinaryStream& bs) { bs.BeginReading(0, -1); }},
        {"ptr is out of range",
         [](BinaryStream& bs) { bs.BeginWriting(0), bs.WriteByte(1), bs.EndWriting(-1); }},
        {"data mismatch", [](BinaryStream& bs) { bs.BeginReading(0, 5); }},
    };
    for (const Case& c : cases) {
        // Each case gets its own stream and reader, since a failing action can leave its bracket
        // open.
        platform::MemoryStream memory(Bytes{1, 2, 3, 4});
        BinaryStream bs;
        bs.Attach(&memory);
        ExpectInternalError([&] { c.action(bs); }, c.message);
    }
}

TEST(BinaryStream, ErrorInsideABracketKeepsItOpen) {
    platform::MemoryStream memory(Bytes{1, 2, 3, 4});
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 4);
    ExpectInternalError([&] { bs.ReadLong(); }, "data mismatch");
    // The failed eight-byte read did not consume the four bytes that were there, so the smaller
    // ReadInt below still succeeds from the same position.
    EXPECT_EQ(bs.GetAvailable(), 4);
    ExpectInternalError([&] { bs.BeginReading(0, 4); }, "wrong mode");
    ExpectInternalError([&] { bs.Attach(&memory); }, "wrong mode");
    EXPECT_EQ(bs.ReadInt(), 0x04030201);
    bs.EndReading();
    bs.BeginReading(0, 4);
    bs.EndReading();
    // Abandon is the way back after a failure that must not be finished.
    bs.BeginWriting(0);
    bs.WriteInt(5);
    // Abandon drops the buffered int and returns to idle, so the memory keeps its old contents.
    bs.Abandon();
    EXPECT_EQ(bs.Mode(), BinaryStreamMode::Idle);
    EXPECT_EQ(memory.Bytes(), (Bytes{1, 2, 3, 4}));
}

TEST(BinaryStream, BufferGrowsInMultiplesOf32AndNeverShrinks) {
    platform::MemoryStream memory;
    BinaryStream bs;
    // No buffer exists until a stream is attached; Attach allocates the initial one.
    EXPECT_EQ(bs.Size(), 0);
    bs.Attach(&memory);
    EXPECT_EQ(bs.Size(), BinaryStream::INITIAL_SIZE);

    Bytes big(70001);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i * 7);
    }
    bs.BeginWriting(0);
    bs.WriteInt(42);
    bs.WriteByteArray(big);
    EXPECT_EQ(bs.Size() % 32, 0);
    EXPECT_GE(bs.Size(), 4 + 3 + 70001);
    const int64_t end = bs.EndWriting(0);
    // The int takes four bytes and the packed length 70001 takes three, as it lies between 2^14
    // and 2^21.
    EXPECT_EQ(end, 4 + 3 + 70001);
    const int32_t grown = bs.Size();

    bs.BeginReading(0, static_cast<int32_t>(end));
    EXPECT_EQ(bs.ReadInt(), 42);
    EXPECT_EQ(bs.ReadByteArray(), big);
    bs.EndReading();
    EXPECT_EQ(bs.Size(), grown);

    bs.BeginReading(0, 8);
    bs.EndReading();
    EXPECT_EQ(bs.Size(), grown);

    // A reserve beyond the capacity grows it to the next multiple of 32.
    bs.BeginWriting(grown + 1);
    // The capacity is already a multiple of 32, so one byte more rounds up to a full extra block.
    EXPECT_EQ(bs.Size(), grown + 32);
    bs.Abandon();
}

TEST(BinaryStream, RefillGrowsTheBufferKeepingLoadedBytes) {
    Bytes bytes(80000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A period of 251 does not line up with 32-byte blocks, so a block lost or copied to the
        // wrong place while the buffer grows changes the values read.
        bytes[i] = static_cast<uint8_t>(i % 251);
    }
    platform::MemoryStream memory(bytes);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 40);
    EXPECT_EQ(bs.ReadLong(), 0x0706050403020100);
    for (int i = 0; i < 70000; ++i) {
        // The long already took eight bytes, hence the shift by 8. The fatal form stops at the
        // first wrong byte instead of reporting thousands.
        ASSERT_EQ(bs.ReadByte(), static_cast<uint8_t>((i + 8) % 251));
    }
    EXPECT_GT(bs.Size(), BinaryStream::INITIAL_SIZE);
    // The preload was 40 bytes and each refill adds a multiple of 32, so the remainder stays at 40
    // % 32 = 8.
    EXPECT_EQ(bs.Loaded() % 32, 40 % 32);
    EXPECT_EQ(bs.GetAvailable(), bs.Loaded() - bs.Pos());
}

TEST(BinaryStream, CorruptLengthsFailBeforeAllocating) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool string;
    };
    // The prefixes decode to 2147483647, -1 or -2, and in the last case to 8 with only seven bytes
    // behind it. The huge string length would also overflow 32-bit arithmetic when doubled into
    // bytes.
    const std::vector<Case> cases = {
        {"huge array", {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 2, 3}, false},
        {"negative array", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3}, false},
        {"huge string", {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 1, 2, 3}, true},
        {"negative string", {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3}, true},
        {"array one past the end", {0x08, 1, 2, 3, 4, 5, 6, 7}, false},
    };
    for (const Case& c : cases) {
        platform::MemoryStream memory(c.bytes);
        BinaryStream bs;
        bs.Attach(&memory);
        bs.BeginReading(0, 5);
        ExpectInternalError([&] { c.string ? (void)bs.ReadString() : (void)bs.ReadByteArray(); },
                            "data mismatch");
        // An unchanged size shows that the length was checked against the stream before the buffer
        // was enlarged for it.
        EXPECT_EQ(bs.Size(), BinaryStream::INITIAL_SIZE) << c.name;
        EXPECT_EQ(bs.GetAvailable(), bs.Loaded() - bs.Pos()) << c.name;
    }
    // A preload past the end fails without allocating it.
    platform::MemoryStream memory(Bytes(10));
    BinaryStream bs;
    bs.Attach(&memory);
    ExpectInternalError([&] { bs.BeginReading(0, 1 << 30); }, "data mismatch");
    // Adding 45 to the largest 64-bit offset would overflow, so the range check must not rely on
    // that sum.
    ExpectInternalError([&] { bs.BeginReading(std::numeric_limits<int64_t>::max(), 45); }, "data mismatch");
    EXPECT_EQ(bs.Size(), BinaryStream::INITIAL_SIZE);
    // A BeginReading that fails opens no bracket, whereas a failed read inside a bracket leaves it
    // open.
    EXPECT_EQ(bs.Mode(), BinaryStreamMode::Idle);
}

TEST(BinaryStream, BytesAddedToTheStreamAfterAttachAreReadable) {
    platform::MemoryStream memory;
    BinaryStream bs;
    bs.Attach(&memory);
    // The stream is still empty here. Success after the memory grows shows that the length seen at
    // Attach or at a failed read is not kept as final.
    ExpectInternalError([&] { bs.BeginReading(0, 4); }, "data mismatch");
    memory.Bytes() = Bytes(40, 0x11);
    bs.BeginReading(0, 4);
    EXPECT_EQ(bs.ReadInt(), 0x11111111);
    EXPECT_EQ(bs.ReadLong(), 0x1111111111111111);  // a refill of 32 bytes, exactly what is left
    bs.EndReading();
    // What the stream itself wrote is known without asking.
    bs.BeginWriting(0);
    bs.WriteLong(-1);
    // Offset 100 lies beyond the 40 bytes present, so the write extends the stream to 108, and the
    // bracket below must accept that new end.
    EXPECT_EQ(bs.EndWriting(100), 108);
    bs.BeginReading(100, 8);
    EXPECT_EQ(bs.ReadLong(), -1);
}

TEST(BinaryStream, PreloadedBracketNeverReadsPastItsBytes) {
    platform::MemoryStream memory(Bytes{2, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
                                        9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    BinaryStream bs;
    bs.Attach(&memory);
    // With this limit the three preloaded bytes are all the bracket may use: the length 2 and its
    // two bytes. The following read fails although the stream has plenty left, which keeps a
    // record from running into its neighbour.
    bs.BeginReading(0, 3, ReadLimit::Preloaded);
    EXPECT_EQ(bs.ReadByteArray(), (Bytes{7, 8}));
    ExpectInternalError([&] { bs.ReadByte(); }, "data mismatch");
    bs.EndReading();
    // The same read with refills allowed goes on into the stream.
    bs.BeginReading(0, 3);
    EXPECT_EQ(bs.ReadByteArray(), (Bytes{7, 8}));
    EXPECT_EQ(bs.ReadByte(), 8 + 1);
    bs.EndReading();
}

TEST(BinaryStream, RawValuesRoundTripUnderTheirTags) {
    Decimal dec;
    // Sign, scale 3 and three different parts are set, so a swapped or dropped field would show in
    // the comparison.
    dec.flags = Decimal::SignMask | (3u << 16);
    dec.hi = 1;
    dec.mid = 2;
    dec.lo = 3;
    const std::vector<std::pair<RawType, RawValue>> values = {
        {RawType::Null, std::monostate{}},
        {RawType::DBNull, DBNull{}},
        {RawType::Bool, true},
        {RawType::Byte, uint8_t{200}},
        {RawType::SByte, int8_t{-100}},
        {RawType::Char, char16_t{u'\u0416'}},
        {RawType::Short, int16_t{-30000}},
        {RawType::UShort, uint16_t{60000}},
        {RawType::Int, int32_t{-5}},
        {RawType::UInt, uint32_t{4000000000u}},
        {RawType::Long, int64_t{-5000000000}},
        {RawType::ULong, uint64_t{18000000000000000000ull}},
        {RawType::Float, 0.25f},
        {RawType::Double, 1e300},
        {RawType::Decimal, dec},
        {RawType::DateTime, DateTime::FromTicks(637000000000000000ull, DateTime::Kind::Local)},
        {RawType::TimeSpan, TimeSpan{-864000000000}},
    };
    const Bytes bytes = Written([&](BinaryStream& bs) {
        for (const auto& [type, value] : values) {
            // The tag is the caller's job: WriteRawValue stores only the payload, and the reader
            // has to fetch the tag first and pass it in. Null and DBNull consist of the tag alone.
            bs.WriteByte(static_cast<uint8_t>(type));
            bs.WriteRawValue(type, value);
        }
    });
    platform::MemoryStream memory(bytes);
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, static_cast<int32_t>(bytes.size()));
    for (const auto& [type, value] : values) {
        const auto tag = static_cast<RawType>(bs.ReadByte());
        EXPECT_EQ(tag, type);
        EXPECT_EQ(bs.ReadRawValue(tag), value) << static_cast<int>(type);
    }
    EXPECT_EQ(bs.GetAvailable(), 0);
}

TEST(BinaryStream, RawIntegersArePackedAndTagsChecked) {
    // Int reads the packed form: two bytes, not four.
    platform::MemoryStream memory(Bytes{0xAC, 0x02, 0x01});
    BinaryStream bs;
    bs.Attach(&memory);
    bs.BeginReading(0, 3);
    EXPECT_EQ(bs.ReadRawValue(RawType::Int), RawValue{int32_t{300}});
    // The value 300 used two of the three bytes; a fixed-width int would have needed four and
    // failed.
    EXPECT_EQ(bs.GetAvailable(), 1);
    ExpectInternalError([&] { bs.ReadRawValue(RawType::Unknown); }, "unknown raw type");
    ExpectInternalError([&] { bs.ReadRawValue(static_cast<RawType>(18)); }, "unknown raw type");
    bs.EndReading();

    bs.BeginWriting(0);
    ExpectInternalError([&] { bs.WriteRawValue(RawType::Unknown, RawValue{}); }, "unknown raw type");
    // The held type must match the tag exactly. A 64-bit 1 would fit in an int, but it is rejected
    // rather than converted.
    ExpectInternalError([&] { bs.WriteRawValue(RawType::Int, RawValue{int64_t{1}}); }, "data mismatch");
    bs.WriteRawValue(RawType::Null, RawValue{});
    bs.WriteRawValue(RawType::DBNull, DBNull{});
    // Neither the two null kinds nor the two rejected writes put a byte into the buffer.
    EXPECT_EQ(bs.GetAvailable(), 0);
    bs.Abandon();
}

TEST(BinaryStream, RawArraysHaveTheTagsElementType) {
    const RawArray doubles = BinaryStream::CreateRawArray(RawType::Double, 3);
    ASSERT_TRUE(std::holds_alternative<std::vector<double>>(doubles));
    EXPECT_EQ(std::get<std::vector<double>>(doubles).size(), 3u);
    EXPECT_TRUE(
        std::holds_alternative<std::vector<TimeSpan>>(BinaryStream::CreateRawArray(RawType::TimeSpan, 0)));
    EXPECT_TRUE(
        std::holds_alternative<std::vector<char16_t>>(BinaryStream::CreateRawArray(RawType::Char, 1)));
    // Null and DBNull are known tags without an element type, so they raise a different exception
    // from an unknown tag.
    EXPECT_THROW(BinaryStream::CreateRawArray(RawType::Null, 1), platform::NotSupportedError);
    EXPECT_THROW(BinaryStream::CreateRawArray(RawType::DBNull, 1), platform::NotSupportedError);
    ExpectInternalError([] { BinaryStream::CreateRawArray(RawType::Unknown, 1); }, "unknown raw type");
}

TEST(CharBuffer, SizesAndLimit) {
    EXPECT_EQ(CharBuffer().size, 32768);
    CharBuffer buffer(10);
    EXPECT_EQ(buffer.size, 10);
    // Alloc only grows: a smaller request keeps the present size, and a larger one gives exactly
    // the size asked for, with no rounding.
    buffer.Alloc(5);
    EXPECT_EQ(buffer.size, 10);
    buffer.Alloc(20);
    EXPECT_EQ(buffer.size, 20);
    ExpectInternalError([] { CharBuffer tooBig(CharBuffer::SizeLimit + 1); }, "buffer cannot be allocated");
    ExpectInternalError([&] { buffer.Alloc(CharBuffer::SizeLimit + 1); }, "buffer cannot be allocated");
    // The limit is checked before anything changes, so the failed request leaves the buffer at its
    // earlier size.
    EXPECT_EQ(buffer.size, 20);
}

}  // namespace
}  // namespace planet
