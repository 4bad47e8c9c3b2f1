#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qelcore/Qel_dstruct.h"

using namespace Qel_dstruct;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes every full block and then what is left, for a buffer filled by decoding.
Bytes Drain(TRLEncoder& d) {
  Bytes out, block(static_cast<size_t>(d.BufLeng()));
  // A zero-length run item decodes to nothing; it only asks whether a block is full.
  auto full = [&] {
    d.Decode(0xA5);
    d.Decode(0);
    return d.Decode(0);
  };
  while (full()) {
    d.GetResult(block);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// Every decoded byte still buffered, full blocks first, then one at a time.
Bytes DrainAll(TRLEncoder& d) {
  Bytes out = Drain(d);
  d.SetBufLeng(1);
  const Bytes rest = Drain(d);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

TEST(TRLEncoder, EncodesRunsAndLiterals) {
  struct Case {
    Bytes in, out;
  };
  Bytes nines(300, 9);
  const Case cases[] = {
      {{1, 1, 1, 1, 2}, {165, 4, 1, 165, 1, 2}}, {{7, 7, 8}, {7, 7, 165, 1, 8}},
      {{165, 3}, {165, 1, 165, 165, 1, 3}},      {{165, 165, 4, 4}, {165, 2, 165, 165, 2, 4}},
      {nines, {165, 255, 9, 165, 45, 9}},        {{}, {165, 0, 0}},
  };
  for (const Case& c : cases) {
    TRLEncoder e;
    Bytes out(256);
    e.Encode(c.in, static_cast<int32_t>(c.in.size()));
    const int32_t n = e.Finish(out);
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, c.out);
  }
  // NumBytes beyond the buffer is cut to it; 0 or less encodes nothing.
  TRLEncoder e;
  Bytes in{3, 3};
  e.Encode(in, 1000);
  e.Encode(in, -1);
  Bytes out(256);
  out.resize(static_cast<size_t>(e.Finish(out)));
  EXPECT_EQ(out, (Bytes{165, 2, 3}));
}

TEST(TRLEncoder, DecodesRunsAndLiterals) {
  TRLEncoder d;
  d.SetBufLeng(5);
  const Bytes coded{5, 165, 3, 6, 165, 0, 9, 8};
  for (size_t i = 0; i + 1 < coded.size(); ++i) EXPECT_FALSE(d.Decode(coded[i]));
  EXPECT_TRUE(d.Decode(coded.back()));
  Bytes out(5);
  d.GetResult(out);
  EXPECT_EQ(out, (Bytes{5, 6, 6, 6, 8}));
}

TEST(TRLEncoder, RoundTripInBlocks) {
  std::mt19937 gen(3);
  Bytes data;
  while (data.size() < 20000) {
    const uint8_t value = gen() % 4 == 0 ? 165 : static_cast<uint8_t>(gen());
    data.insert(data.end(), 1 + gen() % (gen() % 3 == 0 ? 600 : 3), value);
  }
  TRLEncoder e;
  Bytes coded, block(256);
  for (size_t i = 0; i < data.size(); i += 100) {
    const size_t n = std::min<size_t>(100, data.size() - i);
    if (e.Encode(std::span<const uint8_t>(data).subspan(i, n), static_cast<int32_t>(n))) {
      e.GetResult(block);
      coded.insert(coded.end(), block.begin(), block.end());
    }
  }
  for (;;) {
    const int32_t n = e.Finish(block);
    coded.insert(coded.end(), block.begin(), block.begin() + n);
    if (n < 256) break;
  }
  EXPECT_LT(coded.size(), data.size());

  TRLEncoder d;
  Bytes decoded;
  for (uint8_t b : coded)
    if (d.Decode(b)) {
      d.GetResult(block);
      decoded.insert(decoded.end(), block.begin(), block.end());
    }
  const Bytes rest = DrainAll(d);
  decoded.insert(decoded.end(), rest.begin(), rest.end());
  EXPECT_EQ(decoded, data);
}

TEST(TRLEncoder, DecoderNeverWritesPastItsBuffer) {
  // Long runs into a small block length, and no block taken in between: the buffer grows
  // instead of being overrun, and every byte comes out afterwards.
  TRLEncoder d;
  d.SetBufLeng(4);
  EXPECT_EQ(d.BufLeng(), 4);
  for (int i = 0; i < 50; ++i) {
    d.Decode(165);
    d.Decode(255);
    d.Decode(static_cast<uint8_t>(i));
  }
  Bytes out = DrainAll(d);
  ASSERT_EQ(out.size(), 50u * 255u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(out[static_cast<size_t>(i) * 255 + 254], i);

  // A new block length keeps what is buffered.
  TRLEncoder e;
  e.Encode(Bytes{1, 2, 3, 4, 5}, 5);  // four literals buffered, the 5 pending
  e.SetBufLeng(2);
  e.SetBufLeng(0);  // ignored
  e.SetBufLeng(-8);
  EXPECT_EQ(e.BufLeng(), 2);
  Bytes block(2);
  e.GetResult(block);
  EXPECT_EQ(block, (Bytes{1, 2}));
  e.GetResult(block);
  EXPECT_EQ(block, (Bytes{3, 4}));
  Bytes tail(8);
  EXPECT_EQ(e.Finish(tail), 2);
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 2), (Bytes{165, 1}));
}

TEST(TRLEncoder, RefusesAnOutputBufferShorterThanTheBlock) {
  TRLEncoder e;
  e.SetName("rle");
  Bytes in(600, 2);
  in.back() = 3;
  e.Encode(in, 600);
  Bytes small(10);
  EXPECT_THROW(e.Finish(small), EQELDStructError);
  e.Reset();
  Bytes lots(300);
  for (size_t i = 0; i < lots.size(); ++i) lots[i] = static_cast<uint8_t>(i % 7);
  ASSERT_TRUE(e.Encode(lots, 300));
  try {
    e.GetResult(small);
    ADD_FAILURE() << "no exception";
  } catch (const EQELDStructError& err) {
    EXPECT_STREQ(err.what(), "Component \"rle\": output buffer too small");
  }
  Bytes block(256);
  e.GetResult(block);  // nothing was taken by the refused call
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[255], 255 % 7);
}

TEST(TFifo, QueueOfFourBytes) {
  TFifo q;
  EXPECT_EQ(q.Size(), 256);
  q.SetSize(4);
  uint8_t b = 0;
  EXPECT_FALSE(q.GetByte(b));
  EXPECT_TRUE(q.PutByte(1));
  EXPECT_TRUE(q.PutByte(2));
  EXPECT_TRUE(q.PutByte(3));
  EXPECT_FALSE(q.PutByte(4));
  EXPECT_EQ(q.CountBytes(), 3);
  EXPECT_FALSE(q.LoadBack(9));
  EXPECT_TRUE(q.ForceByte(4));  // 1 is dropped
  EXPECT_TRUE(q.SenseByte(0, b));
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(q.SenseByte(2, b));
  EXPECT_EQ(b, 4);
  EXPECT_FALSE(q.SenseByte(3, b));
  EXPECT_FALSE(q.SenseByte(-1, b));
  EXPECT_TRUE(q.GetByte(b));
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(q.LoadBack(7));
  EXPECT_TRUE(q.ForceByte(8));  // full again: 7 is dropped
  Bytes seen;
  while (q.GetByte(b)) seen.push_back(b);
  EXPECT_EQ(seen, (Bytes{3, 4, 8}));
  EXPECT_EQ(q.CountBytes(), 0);

  // The write position behind the read position still counts right.
  for (uint8_t v = 10; v < 13; ++v) q.PutByte(v);
  q.GetByte(b);
  q.GetByte(b);
  q.PutByte(13);
  q.PutByte(14);
  EXPECT_EQ(q.CountBytes(), 3);
  q.Clear();
  EXPECT_EQ(q.CountBytes(), 0);
  EXPECT_FALSE(q.GetByte(b));
}

TEST(TFifo, SizeChangesKeepTheQueueInOrder) {
  struct Case {
    int newSize;
    Bytes expected;
  };
  const Case cases[] = {
      {16, {3, 4, 5, 6, 7}},
      {6, {3, 4, 5, 6, 7}},
      {4, {5, 6, 7}},  // the oldest are dropped
      {1, {}},
  };
  for (const Case& c : cases) {
    TFifo q;
    q.SetSize(6);
    // Wrap the positions: the write position ends behind the read position.
    for (uint8_t v = 1; v <= 5; ++v) q.PutByte(v);
    uint8_t b;
    q.GetByte(b);
    q.GetByte(b);
    q.PutByte(6);
    q.PutByte(7);
    q.SetSize(c.newSize);
    EXPECT_EQ(q.Size(), c.newSize);
    EXPECT_EQ(q.CountBytes(), static_cast<int>(c.expected.size()));
    Bytes seen;
    while (q.GetByte(b)) seen.push_back(b);
    EXPECT_EQ(seen, c.expected) << c.newSize;
    // Still a working queue of that size.
    int accepted = 0;
    while (accepted < 100 && q.PutByte(42)) ++accepted;
    EXPECT_EQ(accepted, c.newSize - 1);
  }
  TFifo q;
  q.SetSize(0);
  q.SetSize(-3);
  EXPECT_EQ(q.Size(), 256);
  q.SetSize(1);
  EXPECT_TRUE(q.ForceByte(5));  // a ring of one byte holds nothing
  EXPECT_EQ(q.CountBytes(), 0);
}

TEST(TStringAccu, CountsDistinctStringsInOrderOfFirstOccurrence) {
  TStringAccu a;
  for (const char* s : {"a", "b", "a", "A", "", ""}) a.Add(s);
  EXPECT_EQ(a.Size(), 4);
  EXPECT_EQ(a.Elem(1), "a");
  EXPECT_EQ(a.Count(1), 2);
  EXPECT_EQ(a.Elem(3), "A");
  EXPECT_EQ(a.Count(3), 1);
  EXPECT_EQ(a.Elem(4), "");
  EXPECT_EQ(a.Count(4), 2);
  EXPECT_EQ(a.Elem(0), "");
  EXPECT_EQ(a.Count(5), 0);
  a.Clear();
  EXPECT_EQ(a.Size(), 0);
  a.Add("b");
  EXPECT_EQ(a.Elem(1), "b");
  EXPECT_EQ(a.Count(1), 1);
}
