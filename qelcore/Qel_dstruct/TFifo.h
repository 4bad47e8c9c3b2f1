// TFifo: a first-in first-out queue of bytes in a ring buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/plat_classes.h"
#include "qelcore/Qel_dstruct/Qel_dstruct_base.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_dstruct {

// The ring holds Size bytes and so at most Size - 1 queued bytes. Not a queue between
// threads: it has no lock.
class TFifo : public plat::TComponent {
 public:
  // Size 256, empty. Raises EQELDStructError with the component message "FIFO structure
  // too large" when the ring cannot be had.
  explicit TFifo(plat::TComponent* AOwner = nullptr);

  plat::String ClassName() const override { return "TFifo"; }

  // The ring length.
  int32_t Size() const { return FLength; }
  // A new ring length (ignored unless value > 0 and different). The queued bytes stay in
  // their order; when more are queued than the new ring holds, the oldest are dropped.
  // Raises as the constructor does (nothing changed) when the ring cannot be had.
  void SetSize(int32_t value);

  // Queues a byte; False when the queue is full.
  bool PutByte(uint8_t InByte);
  // Queues a byte, first dropping the oldest when the queue is full; True when a byte was
  // dropped (on a ring of Size 1, which holds nothing, the new byte itself).
  bool ForceByte(uint8_t InByte);
  // Puts a byte back at the read end, to be read next; False when the queue is full.
  bool LoadBack(uint8_t InByte);
  // Takes the oldest byte; False when the queue is empty.
  bool GetByte(uint8_t& OutByte);
  // Reads the byte ix places behind the read end (0 = the next one) without taking it;
  // False for ix outside 0..CountBytes - 1.
  bool SenseByte(int32_t ix, uint8_t& OutByte) const;
  // Empties the queue.
  void Clear();
  // Number of queued bytes.
  int32_t CountBytes() const;

 private:
  bool Full() const { return (FInPoi + 1) % FLength == FOutPoi; }

  int32_t FInPoi = 0;
  int32_t FOutPoi = 0;
  int32_t FLength = 256;
  std::vector<uint8_t> FData;
};

}  // namespace Qel_dstruct

QEL_API_END
