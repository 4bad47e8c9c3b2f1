// Byte streams: the abstract stream, files, memory blocks and strings.
#pragma once

#include <vector>

#include "platform/plat_exceptions.h"
#include "platform/plat_files.h"
#include "platform/plat_types.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File modes of TFileStream: one access mode, optionally or-ed with a share mode (share
// modes are accepted and ignored: the file system here has no share locks).
inline constexpr Word fmCreate = 0xFF00;
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to Count bytes at the position into Buffer; returns the number read (0 at the
  // end of the stream).
  virtual Int64 Read(void* Buffer, Int64 Count) = 0;
  // Writes up to Count bytes at the position; returns the number written.
  virtual Int64 Write(const void* Buffer, Int64 Count) = 0;
  // Moves the position (it may go beyond the end; it never goes below 0: a seek before the
  // start raises EStreamError "Invalid stream position"); returns the new position.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  // Reads exactly Count bytes or raises EReadError "Stream read error".
  void ReadBuffer(void* Buffer, Int64 Count);
  // Writes exactly Count bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const void* Buffer, Int64 Count);
  // Copies Count bytes from Source's position (Count 0 or less: the whole of Source from
  // its start); returns the count. Short reads and writes raise as ReadBuffer/WriteBuffer.
  Int64 CopyFrom(TStream* Source, Int64 Count);

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Value) { Seek(Value, soBeginning); }
  virtual Int64 Size();
  // Sets the length; a position beyond the new end moves to it. Raises EStreamError when
  // the stream cannot take that size.
  virtual void SetSize(Int64 NewSize) = 0;
};

// A stream on an open file. Opening or creating a file that cannot be opened or created
// raises EFOpenError 'Cannot open file "<name>". <reason>' or EFCreateError 'Cannot create
// file "<name>". <reason>'; a directory cannot be opened as a file. A file opened waits for,
// and holds off, saves that write it over in place, as Reset of a text file does
// (plat_files.h); one that such a save, interrupted, may have cut is refused with the reason
// naming the copy that holds its whole new text.
//
// fmCreate writes the file anew as TFileReplacer does (plat_files.h): the old file stays
// until Commit, or the destructor, puts the new one in its place, and stays for good when a
// write failed or the stream is destroyed while an exception unwinds.
class TFileStream : public TStream {
 public:
  TFileStream(const String& AFileName, Word Mode);
  // Commits a file made with fmCreate, silently (Commit reports failures).
  ~TFileStream() override;

  // For a file made with fmCreate: syncs and closes it and puts it in place of the old
  // file; raises EWriteError 'Cannot write file "<name>". <reason>' when a write, the sync,
  // the close or the rename failed, the old file then kept (the reason "Too many saves of
  // this file run at once" when no name was free for the new file). A file written over in
  // place and cut by a failure: the message ends 'The whole new file is kept as "<copy>"'. The stream is closed after
  // (reads give 0 bytes, writes none). Other modes: nothing happens.
  void Commit();

  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override;
  // Raises EStreamError when the file cannot be resized.
  void SetSize(Int64 NewSize) override;

  const String& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

 private:
  String FFileName;
  int FHandle = -1;
  TFileReplacer FReplacement;  // open while a file made with fmCreate is written
};

// A stream on a block of memory that grows as it is written.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  Int64 Read(void* Buffer, Int64 Count) override;
  // Grows the block as needed; raises EStreamError when memory runs out. Buffer may point
  // into this stream's own block.
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return static_cast<Int64>(FData.size()); }
  void SetSize(Int64 NewSize) override;

  // The block; valid until the next change of size.
  void* Memory() { return FData.data(); }
  const void* Memory() const { return FData.data(); }
  // Empties the block and sets the position to 0.
  void Clear();
  // Replaces the block by the whole of Stream (read from its start); position 0 after.
  void LoadFromStream(TStream* Stream);
  // Writes the whole block to Stream at its position (this stream's position is unused).
  void SaveToStream(TStream* Stream) const;
  // As the stream forms; file errors raise EFOpenError / EFCreateError, and a failed save
  // EWriteError (the old file kept).
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName) const;

 protected:
  // Resizes the block; raises EStreamError when memory runs out.
  void Grow(Int64 NewSize);

  std::vector<Byte> FData;
  Int64 FPosition = 0;
};

// A memory stream made from a text, byte for byte, whose bytes read back as a text.
class TStringStream : public TMemoryStream {
 public:
  explicit TStringStream(const String& AString = String());
  String DataString() const;
};

}  // namespace plat

QEL_API_END
