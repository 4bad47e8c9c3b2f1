// The report list's clipboard text and the check for report-list files.
#include <algorithm>
#include <vector>

#include "platform/plat_files.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_sysutils.h"
#include "qelcontrols/Qel_replist.h"
#include "qelcore/Qel_streams.h"

namespace Qel_replist {

namespace {

// The text cut or padded with blanks on the right to n characters; n may exceed 255 (a
// full 255-character cell is written 256 wide).
void AppendPadded(std::string& out, const std::string& text, size_t n) {
  // Keeps only the first n characters when the text is that long or longer, else pads the text out
  // to n; for example, "abcdef" with n 4 gives "abcd" and "ab" with n 4 gives "ab  ".
  if (text.size() >= n) {
    out.append(text, 0, n);
  } else {
    out += text;
    out.append(n - text.size(), ' ');
  }
}

}  // namespace

std::string TRLData::BuildClipboardText(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow,
                                        bool AddHeader, bool FixedWidth, const std::string& Separator) const {
  // An inverted range gives zero columns, so each row then adds only a newline.
  const int32_t nCols = RightCol >= LeftCol ? RightCol - LeftCol + 1 : 0;
  std::vector<size_t> width;
  if (FixedWidth) {
    width.assign(static_cast<size_t>(nCols), 0);
    for (int32_t i = 0; i < nCols; ++i) {
      const int32_t c = LeftCol + i;
      // Each fixed width is the longest raw cell text in the column, or the column name if the
      // header is included and longer, plus one. For example, a longest entry of 5 characters
      // gives a field of 6, so at least one blank follows each field.
      size_t w = AddHeader ? GetColName(c).size() : 0;
      for (int32_t r = TopRow; r <= BottomRow; ++r) w = std::max(w, RawCell(c, r).size());
      width[static_cast<size_t>(i)] = w + 1;
    }
  }
  std::string out;
  auto addLine = [&](auto fieldOf) {
    for (int32_t i = 0; i < nCols; ++i) {
      if (FixedWidth) {
        AppendPadded(out, fieldOf(LeftCol + i), width[static_cast<size_t>(i)]);
      } else {
        // The separator goes only between fields, never before the first or after the last.
        if (i > 0) out += Separator;
        out += fieldOf(LeftCol + i);
      }
    }
    out += '\n';
  };
  if (AddHeader) {
    addLine([&](int32_t c) { return GetColName(c); });
    // The header line is followed by one empty line before the data rows.
    out += '\n';
  }
  for (int32_t r = TopRow; r <= BottomRow; ++r) addLine([&](int32_t c) { return GetElem(c, r); });
  return out;
}

void TRLData::CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                              bool UseTabs) const {
  // With UseTabs the fields are tab-separated; without it the output is fixed-width and the tab
  // separator is ignored.
  const std::string text =
      BuildClipboardText(LeftCol, TopRow, RightCol, BottomRow, AddHeader, !UseTabs, std::string(1, '\t'));
  plat::Clipboard()->SetAsText(text);
}

void TRLData::CopyToClipBoard(int32_t LeftCol, int32_t TopRow, int32_t RightCol, int32_t BottomRow, bool AddHeader,
                              const std::string& Separator) const {
  plat::Clipboard()->SetAsText(BuildClipboardText(LeftCol, TopRow, RightCol, BottomRow, AddHeader, false, Separator));
}

// ---- Report-list files --------------------------------------------------------------------

namespace {

// LowerDataID is already lower-cased.
bool IsRootLine(const std::string& Line, const std::string& LowerDataID) {
  const std::string line = plat::LowerCase(Line);
  // A root line must contain both markers somewhere in the lower-cased line, in any order.
  if (line.find("<replist") == std::string::npos || line.find("qellibset") == std::string::npos) return false;
  // An empty DataID accepts any root line without looking at its id attribute.
  if (LowerDataID.empty()) return true;
  std::string id;
  // The id is the text between the first `id="` and the next quote, trimmed. If there is no id or
  // no closing quote, id stays empty and cannot match the non-empty DataID.
  const size_t open = line.find("id=\"");
  if (open != std::string::npos) {
    const size_t first = open + 4;
    const size_t close = line.find('"', first);
    if (close != std::string::npos) id = plat::Trim(line.substr(first, close - first));
  }
  return id == LowerDataID;
}

}  // namespace

// Reads the file one line at a time and stops at the first matching root line, so the rest of the
// file is never read.
bool CheckIfValidReplist(const std::string& FName, const std::string& DataID) {
  const std::string id = plat::LowerCase(DataID);
  plat::TextFile f;
  plat::AssignFile(f, FName);
  plat::Reset(f);
  bool found = false;
  std::string line;
  while (!found && !plat::Eof(f)) {
    plat::ReadLn(f, line);
    found = IsRootLine(line, id);
  }
  plat::CloseFile(f);
  return found;
}

// A null stream counts as invalid. The do-while reads at least one line, and the line that sets
// endOfStream is still checked before the loop ends.
bool CheckIfValidReplist(plat::TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  const std::string id = plat::LowerCase(DataID);
  bool endOfStream = false;
  do {
    const std::string line = Qel_streams::ReadLnStream(InStream, endOfStream, 0);
    if (IsRootLine(line, id)) return true;
  } while (!endOfStream);
  return false;
}

}  // namespace Qel_replist
