// TNTabEd: Copy, Paste, Extract from Clipboard and the clipboard's matrix size.
#include <algorithm>

#include "platform/plat_graphics.h"
#include "qelcontrols/Qel_ntabed/TNTabEd.h"
#include "qelcore/Qel_stringl.h"

namespace Qel_ntabed {

using namespace plat;

namespace {

bool IsNumberStart(char ch) { return ch == '+' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'); }

// Reads the numbers of a clipboard text, calling Found(k, l, value) for number k (from 0)
// of line l (from 0). Lines end at CR LF, LF or CR; blank lines between numbers count as
// lines, line breaks before the first number and after the last do not. TABs (and, with
// CommaIsBlank, commas) separate numbers like blanks; other characters that cannot start
// a number are skipped, and so is a sign or point without digits.
template <class F>
void ReadClipNumbers(const std::string& Text, bool CommaIsBlank, F&& Found) {
  std::string s;
  s.reserve(Text.size() + 1);
  for (size_t i = 0; i < Text.size(); ++i) {
    const char ch = Text[i];
    if (ch == '\r') {
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      s += '\n';
    } else if (ch == '\t' || (CommaIsBlank && ch == ',')) {
      s += ' ';
    } else {
      s += ch;
    }
  }
  s += ' ';
  const int32_t n = static_cast<int32_t>(s.size());
  int32_t line = 0, k = 0, breaks = 0, pos = 1;
  bool any = false;
  while (pos <= n) {
    const char ch = s[static_cast<size_t>(pos - 1)];
    if (ch == '\n') {
      if (any) ++breaks;
      ++pos;
      continue;
    }
    if (!IsNumberStart(ch)) {
      ++pos;
      continue;
    }
    const int32_t start = pos;
    const double v = Qel_stringl::ScanFPNum(s, true, 3, pos);
    if (pos <= start) pos = start + 1;
    const auto first = s.begin() + (start - 1), last = s.begin() + (pos - 1);
    if (std::none_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) continue;
    if (breaks > 0) {
      line += breaks;
      k = 0;
      breaks = 0;
    }
    Found(k, line, v);
    ++k;
    any = true;
  }
}

}  // namespace

void TNTabEd::PopupMenuClickCopy(TObject*) {
  const TRect rg = SelectedRange();
  const int32_t nc = rg.Right - rg.Left + 1, nr = rg.Bottom - rg.Top + 1;
  FDataCopy->Resize(nc, nr);
  std::string text;
  for (int32_t r = 0; r < nr; ++r) {
    for (int32_t c = 0; c < nc; ++c) {
      const int32_t dc = rg.Left + c, dr = rg.Top + r;
      const double v = Data->GetElem(dc, dr);
      const uint8_t st = Data->GetCellState(dc, dr);
      FDataCopy->SetElem(c + 1, r + 1, v);
      FDataCopy->SetCellState(c + 1, r + 1, st);
      text += c == 0 ? ' ' : '\t';
      if (st & 0x03)
        text += "####";
      else if (FClipUseFullPrec)
        text += Qel_stringl::strff(v, 22, -1);
      else
        text += Qel_stringl::strff(v, 1, Precision(dc));
    }
    text += "\r\n";
  }
  Clipboard()->SetAsText(text);
  FDataCopyAvail = true;
}

void TNTabEd::PopupMenuClickPaste(TObject*) {
  if (!FDataCopyAvail) return;
  const TRect rg = SelectedRange();
  const int32_t nc = FDataCopy->NrOfColumns(), nr = FDataCopy->NrOfRows();
  {
    TQuietTable quiet(*this);
    for (int32_t r = 1; r <= nr; ++r)
      for (int32_t c = 1; c <= nc; ++c) {
        const int32_t dc = rg.Left + c - 1, dr = rg.Top + r - 1;
        if (dc > Data->NrOfColumns() || dr > Data->NrOfRows()) continue;
        Data->SetElem(dc, dr, FDataCopy->GetElem(c, r));
        Data->SetCellState(dc, dr, FDataCopy->GetCellState(c, r));
      }
  }
  Invalidate();
  ChangedData();
  ChangedCellStates();
  if (OnPaste) OnPaste(this);
  SelectData(rg.Left, rg.Top, rg.Left + nc - 1, rg.Top + nr - 1);
}

void TNTabEd::PopupMenuClickExtClip(TObject*) {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  const std::string text = Clipboard()->AsText();
  const TRect rg = SelectedRange();
  int32_t maxK = 0, maxL = 0;
  {
    TQuietTable quiet(*this);
    ReadClipNumbers(text, true, [&](int32_t k, int32_t l, double v) {
      maxK = std::max(maxK, k);
      maxL = std::max(maxL, l);
      const int32_t c = rg.Left + k, r = rg.Top + l;
      if (c < 1 || r < 1 || c > Data->NrOfColumns() || r > Data->NrOfRows()) return;
      Data->SetElem(c, r, v);
      Data->SetCellState(c, r, Data->GetCellState(c, r) & ~uint8_t{0x03});
    });
  }
  Invalidate();
  ChangedData();
  if (OnPaste) OnPaste(this);
  SelectData(rg.Left, rg.Top, rg.Left + maxK, rg.Top + maxL);
}

bool TNTabEd::GetClipMatrixSize(int32_t& NCols, int32_t& NRows) const {
  NCols = 1;
  NRows = 1;
  bool found = false;
  if (!Clipboard()->HasFormat(CF_TEXT)) return false;
  ReadClipNumbers(Clipboard()->AsText(), false, [&](int32_t k, int32_t l, double) {
    found = true;
    NCols = std::max(NCols, k + 1);
    NRows = std::max(NRows, l + 1);
  });
  return found;
}

}  // namespace Qel_ntabed
