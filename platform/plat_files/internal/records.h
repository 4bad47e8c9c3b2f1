// Private to the files: the records that a save keeps on its target while a temporary file of
// it has a name, the mark that binds that file (the copy) to the target, and what loads and
// saves do with the records that killed or failed saves left.
//
// A record is the extended attribute RecordPrefix + the tag of the copy's name, on the target.
// Only who may write the target can set one, and only who may read it can read one: a record is
// honoured only when the copy it names is bound to the target (see FindCopy), and a load never
// writes anything because of one: it reports a file that an interrupted write-over may have cut.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <climits>
#include <vector>

#include "platform/plat_types.h"

namespace plat::files {

inline constexpr char RecordPrefix[] = "user.qel.savecopy.";

// What the copy is for, and so what state the target is in.
enum TCopyRole : char {
  // The target is whole. The copy is a save's temporary file, about to take the target's
  // place or to be written over it, or a copy already written over it that goes.
  crSpare = 'r',
  // The copy, whole, is being written over the target in place: the target may be cut.
  crWhole = 'w',
  // A write-over failed half-way: the target is cut, and the copy, whose name the save's error
  // gave, is the user's to keep.
  crKept = 'k',
};

struct TSaveRecord {
  TCopyRole Role = crSpare;
  String Tag;           // 16 hexadecimal digits, the tag of the copy's name
  Int64 Size = 0;       // the copy's size, when the record was last set
  dev_t FolderDev = 0;  // the folder the copy is named in
  ino_t FolderIno = 0;
  String Copy;  // its name there
};

// A record as the attribute's name and value, held on the stack: a commit encodes its record
// when no memory may be left.
struct TRecordText {
  char Name[sizeof RecordPrefix + 16] = {};
  char Value[4 * 21 + 4 + NAME_MAX + 2] = {};
  size_t Length = 0;
};

// The one form of a record: "<role><size>/<folder device>/<folder inode>/<copy>". False when
// the record does not fit (a tag or name too long).
bool EncodeRecord(const TSaveRecord& Record, TRecordText& Text);
// Reads an attribute back; false for anything but a record of that form, with a tag of 16
// hexadecimal digits and a copy named "." + a name + "." + the tag + "~".
bool ParseRecord(const String& Name, const String& Value, TSaveRecord& Record);

// Sets the record on the open target (anew or in place of the record of the same tag); false
// with errno set.
bool SetRecord(int Target, const TSaveRecord& Record);
// Takes the record of the tag Tag off; keeps errno, and needs no memory.
void DropRecord(int Target, const String& Tag);
// True when the open file Fd holds attributes named like records.
bool HasRecords(int Fd);
// The records on Fd. Malformed receives the names of attributes named like records whose
// value is no record.
std::vector<TSaveRecord> RecordsOf(int Fd, std::vector<String>& Malformed);

// Marks the copy Fd as made for the file of device Dev and inode Ino with the tag Tag; false
// with errno set.
bool MarkCopy(int Fd, dev_t Dev, ino_t Ino, const String& Tag);

// Where the copy of a record is, seen from a name of the target in one folder.
enum TCopyPlace {
  cpBound,      // in the folder, and bound to the target
  cpUnbound,    // something is there under its name, but not the target's copy
  cpMissing,    // the record's folder, without the copy
  cpElsewhere,  // the record names another folder: beside another name of the target
};

// Looks for the copy that Record names, from the folder Dir (status DirStat) of a name of the
// target (status Target). A copy is bound when it is a regular file whose mark names the
// target's device and inode and the record's tag, that belongs to the target's owner, to this
// process's user or to a user of the target's group where the group may write the target, and
// whose size is the recorded one (for a copy of the whole text). Copy receives a read-only
// handle of a bound copy, -1 otherwise. Raises nothing.
TCopyPlace FindCopy(int Dir, const struct stat& DirStat, const struct stat& Target, const TSaveRecord& Record,
                    int& Copy) noexcept;

// What a load, an append or a writer in place does with the file Fd it opened by the name
// Path, before it reads or writes: it waits while a save writes the file over (see
// sharing.h), holds it against the next one until Fd is closed (by EndUse), and looks at its
// records. Returns "" when the file is whole; otherwise the reason to give: that the file is
// in use, when a save or another process kept it locked for the whole wait (then Busy, when
// given, is set), or which copy holds the whole text of a write-over that was killed or failed
// while the file may have been cut. Nothing is written, copied or removed.
String LookBeforeUse(const String& Path, int Fd, bool* Busy = nullptr);
// Closes the file Fd of a load, an append or a writer in place, dropping its hold first (see
// EndHold in sharing.h); the result of the close.
int EndUse(int Fd);

// What a save does once its whole text is in place of the target (open as Target, an entry of
// the folder Dir): the records of other saves go, and so do their copies where they are bound
// and no running save holds them, except a copy that a failed save named to its user, which
// stays unmarked. Own: the tag of the save's own record, which stays. Raises nothing.
void SweepRecords(int Dir, int Target, const String& Own) noexcept;

}  // namespace plat::files
