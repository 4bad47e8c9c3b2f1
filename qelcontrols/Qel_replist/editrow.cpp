// TReportListView::EditRowEntries: a modal dialog with one labelled field per column,
// its kind taken from the column's format, whose texts go back into the row on OK.
#include <algorithm>
#include <map>

#include "qelcontrols/Qel_numio.h"
#include "qelcontrols/Qel_replist.h"
#include "qelcore/Qel_filesys.h"
#include "qelcore/Qel_stringl.h"
#include "qelnumerics/Qel_math1.h"

using namespace plat;

namespace Qel_replist {

namespace {

const std::string kPrefix = "runtime_rlre_";

// Reads a date cell under the picker's format: a text that does not fit gives 0; one that
// fits but names no real date counts as absent (false).
bool ReadDate(const std::string& text, const std::string& fmt, TDateTime& out) {
  int32_t err = 0;
  try {
    out = Qel_math1::ScanDateTime(text, fmt, Qel_qelbase::lgEnglish, err);
    if (err != 0) out = 0;
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// What a field held when the dialog opened, and whether its cell was empty.
struct TFieldStart {
  std::string Text;
  bool CellEmpty = true;
};

// The text a dialog field writes back.
bool FieldText(TComponent* comp, std::string& text) {
  const std::string& n = comp->Name();
  if (n.find(kPrefix + "Edit") != std::string::npos) {
    if (auto* e = dynamic_cast<TCustomEdit*>(comp)) {
      text = e->Text();
      return true;
    }
  } else if (n.find(kPrefix + "NumIO") != std::string::npos) {
    if (auto* e = dynamic_cast<Qel_numio::TNumIO*>(comp)) {
      text = e->Text();
      return true;
    }
  } else if (n.find(kPrefix + "CBox") != std::string::npos) {
    if (auto* e = dynamic_cast<TComboBox*>(comp)) {
      text = e->Text();
      return true;
    }
  } else if (n.find(kPrefix + "DtPick") != std::string::npos) {
    if (auto* e = dynamic_cast<TDateTimePicker*>(comp)) {
      text = TDateTimePicker::FormatPicture(e->Format(), e->DateTime());
      return true;
    }
  }
  return false;
}

// A column's format as the dialog reads it: "[kind][width]rest", the kind led by "#" for a
// field that shows the cell but takes no input.
struct TFieldFormat {
  std::string Kind = "s";
  std::string Rest;
  int32_t Width = 200;
  bool ReadOnly = false;
};

TFieldFormat ParseFieldFormat(std::string F) {
  TFieldFormat f;
  size_t open = F.find('['), close = F.find(']');
  const size_t openPos = open == std::string::npos ? 0 : open + 1;
  if (close != std::string::npos && openPos < close + 1) {
    f.Kind = F.substr(openPos, close - openPos);
  }
  if (!f.Kind.empty() && f.Kind[0] == '#') {
    f.ReadOnly = true;
    f.Kind.erase(0, 1);
  }
  if (close != std::string::npos) F.erase(0, close + 1);
  open = F.find('[');
  close = F.find(']');
  if (open != std::string::npos && close != std::string::npos && open < close) {
    int32_t pos = 1;
    const int32_t w = Qel_stringl::ScanDecimal(F.substr(open + 1, close - open - 1), pos);
    if (w >= 1) f.Width = w;
  }
  if (close != std::string::npos) F.erase(0, close + 1);
  f.Rest = F;
  return f;
}

// A pick list of the texts of the format's rest ("a|b|c"), free text too for kind c.
TComboBox* MakeComboField(TForm* Form, int32_t Col, const TFieldFormat& Fmt, const std::string& Cell) {
  const char kind = Fmt.Kind[0];
  auto* cb = new TComboBox(Form);
  cb->SetName(kPrefix + "CBox" + std::to_string(Col));
  cb->SetParent(Form);
  cb->SetStyle(kind == 'c' ? csDropDown : csDropDownList);
  std::string list = Fmt.Rest;
  if (list.empty() || list.back() != '|') list += '|';
  size_t s = 0;
  for (size_t p = list.find('|'); p != std::string::npos; s = p + 1, p = list.find('|', s))
    cb->Items()->Add(list.substr(s, p - s));
  const size_t colon = Fmt.Kind.find(':');
  if (colon != std::string::npos) {
    int32_t pos = 1;
    cb->SetDropDownCount(Qel_stringl::ScanDecimal(Fmt.Kind.substr(colon + 1), pos));
  }
  if (kind == 'c')
    cb->SetText(Cell);
  else
    cb->SetItemIndex(cb->Items()->IndexOf(Cell));
  return cb;
}

// A date picker in the kind's format (after the "d"); the cell's date, else the rest's.
TDateTimePicker* MakeDateField(TForm* Form, int32_t Col, const TFieldFormat& Fmt, const std::string& Cell) {
  auto* dp = new TDateTimePicker(Form);
  dp->SetName(kPrefix + "DtPick" + std::to_string(Col));
  dp->SetParent(Form);
  const std::string D = Fmt.Kind.substr(1);
  TDateTime d = 0;
  if (!Cell.empty() && ReadDate(Cell, D, d)) {
    dp->SetDateTime(d);
  } else if (!Fmt.Rest.empty() && ReadDate(Fmt.Rest, D, d)) {
    dp->SetDateTime(d);
  }
  dp->SetFormat(D);
  return dp;
}

// A number field (kinds e, f, h, i); an empty cell shows the rest, or with "rix<n>" the
// row's number with n digits or decimals.
Qel_numio::TNumIO* MakeNumberField(TForm* Form, int32_t Col, const TFieldFormat& Fmt, const std::string& Cell,
                                   int32_t Row) {
  const char kind = Fmt.Kind[0];
  auto* ni = new Qel_numio::TNumIO(Form);
  ni->SetName(kPrefix + "NumIO" + std::to_string(Col));
  ni->SetParent(Form);
  ni->SetRangeLow(-1.7e308);
  ni->SetRangeHigh(1.7e308);
  ni->SetInputFormat(kind == 'e'   ? Qel_numio::itDynamic
                     : kind == 'f' ? Qel_numio::itFloat
                     : kind == 'h' ? Qel_numio::itHex
                                   : Qel_numio::itInt);
  std::string t;
  if (!Cell.empty()) {
    t = Cell;
  } else if (LowerCase(Fmt.Rest).find("rix") != std::string::npos) {
    int32_t pos = 4;
    const int32_t n = Qel_stringl::ScanDecimal(Fmt.Rest, pos);
    if (kind == 'h')
      t = Qel_math1::Hex(Row, static_cast<uint8_t>(n));
    else if (kind == 'i')
      t = Qel_math1::Decimal(Row, static_cast<uint8_t>(n));
    else
      t = Qel_stringl::strff(Row, 1, n);
  } else {
    t = Fmt.Rest;
  }
  ni->SetText(t);
  return ni;
}

// A text field; an empty cell shows the rest, or with "$pwd$<n>" an invented password.
TEdit* MakeTextField(TForm* Form, int32_t Col, const TFieldFormat& Fmt, const std::string& Cell, bool Password) {
  auto* ed = new TEdit(Form);
  ed->SetName(kPrefix + "Edit" + std::to_string(Col));
  ed->SetParent(Form);
  if (Password) ed->SetPasswordChar('*');
  std::string t;
  if (!Cell.empty()) {
    t = Cell;
  } else if (LowerCase(Fmt.Rest).find("$pwd$") != std::string::npos) {
    int32_t pos = 6;
    t = Qel_filesys::InventPassword(Qel_stringl::ScanDecimal(Fmt.Rest, pos));
  } else {
    t = Fmt.Rest;
  }
  ed->SetText(t);
  return ed;
}

// The field of the format's kind, or nullptr for a kind the dialog does not know.
TControl* MakeField(TForm* Form, int32_t Col, const TFieldFormat& Fmt, const std::string& Cell, int32_t Row,
                    bool Password) {
  const char kind = Fmt.Kind.empty() ? '\0' : Fmt.Kind[0];
  if (kind == 'c' || kind == 'l') return MakeComboField(Form, Col, Fmt, Cell);
  if (kind == 'd') return MakeDateField(Form, Col, Fmt, Cell);
  if (kind == 'e' || kind == 'f' || kind == 'h' || kind == 'i') return MakeNumberField(Form, Col, Fmt, Cell, Row);
  if (kind == 's') return MakeTextField(Form, Col, Fmt, Cell, Password);
  return nullptr;
}

// Writes the fields' texts into the row, with painting suppressed meanwhile: an untouched
// field leaves a filled cell as it was; shown defaults are written.
void WriteBackFields(TReportListView* View, TForm* Form, int32_t Row,
                     const std::map<TComponent*, TFieldStart>& Starts) {
  const bool was = View->SuppressPaint();
  View->SetSuppressPaint(true);
  try {
    for (int32_t i = 0; i < Form->ComponentCount(); ++i) {
      TComponent* comp = Form->Components(i);
      std::string text;
      if (!FieldText(comp, text)) continue;
      const auto it = Starts.find(comp);
      if (it != Starts.end() && !it->second.CellEmpty && text == it->second.Text) continue;
      View->SetElem(static_cast<int32_t>(comp->Tag()), Row, text);
    }
  } catch (...) {
    View->SetSuppressPaint(was);
    throw;
  }
  View->SetSuppressPaint(was);
}

}  // namespace

int32_t TReportListView::EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop) {
  return EditRowEntriesIntern(Row, nullptr, PosLeft, PosTop, "Editing Row " + std::to_string(Row), "OK", "Cancel");
}

int32_t TReportListView::EditRowEntries(int32_t Row, int32_t PosLeft, int32_t PosTop, const std::string& FormCaption,
                                        const std::string& ButOKCaption, const std::string& ButCancelCaption) {
  return EditRowEntriesIntern(Row, nullptr, PosLeft, PosTop, FormCaption, ButOKCaption, ButCancelCaption);
}

int32_t TReportListView::EditRowEntries(int32_t Row, TForm* ContainerForm, int32_t PosLeft, int32_t PosTop) {
  return EditRowEntriesIntern(Row, ContainerForm, PosLeft, PosTop, "", "", "");
}

void TReportListView::EdRowOKClick(TObject*) {
  if (FContainerForm == nullptr) return;
  FContainerForm->Close();
  FContainerForm->SetModalResult(mrOk);
}

void TReportListView::EdRowCancelClick(TObject*) {
  if (FContainerForm == nullptr) return;
  FContainerForm->Close();
  FContainerForm->SetModalResult(mrCancel);
}

void TReportListView::EdRowKeyPress(TObject* Sender, char& Key) {
  // Enter is OK and Esc is Cancel, as in the other dialogs.
  if (Key == 13)
    EdRowOKClick(Sender);
  else if (Key == 27)
    EdRowCancelClick(Sender);
}

int32_t TReportListView::EditRowEntriesIntern(int32_t Row, TForm* ContainerForm, int32_t PosLeft, int32_t PosTop,
                                              const std::string& FormCaption, const std::string& ButOKCaption,
                                              const std::string& ButCancelCaption) {
  std::unique_ptr<TForm> ownForm;
  TForm* form = ContainerForm;
  int32_t x0 = PosLeft, y0 = PosTop;
  if (form == nullptr) {
    ownForm = std::make_unique<TForm>(nullptr);
    form = ownForm.get();
    form->SetLeft(PosLeft);
    form->SetTop(PosTop);
    // On a screen, the dialog opens centred over the form it is opened from.
    form->SetPosition(poOwnerFormCenter);
    x0 = 0;
    y0 = 45;
  }
  FContainerForm = form;
  std::map<TComponent*, TFieldStart> starts;
  int32_t result = mrNone;

  auto cleanUp = [&]() {
    for (int32_t i = form->ComponentCount() - 1; i >= 0; --i) {
      TComponent* comp = form->Components(i);
      if (comp->Name().find(kPrefix) != std::string::npos) delete comp;
    }
    FContainerForm = nullptr;
    FSBERCancel = nullptr;
  };

  try {
    const int32_t L = EditRowLabelWidth(form);
    int32_t widest = 0;
    TWinControl* first = nullptr;  // the first field that takes input: it has the focus at the start
    for (int32_t c = 1; c <= NrOfColumns(); ++c) {
      std::string F = GetColumnFormat(c);
      if (OnRequestEditFormat) OnRequestEditFormat(this, c, Row, F);
      const TFieldFormat fmt = ParseFieldFormat(F);
      widest = std::max(widest, fmt.Width);
      AddEditRowLabel(form, c, x0 + 8, y0 + (c - 1) * 25 + 3, L);
      const std::string cell = Elem(c, Row);
      TControl* field = MakeField(form, c, fmt, cell, Row, GetColumnIsPwd(c));
      if (field == nullptr) continue;
      field->SetBounds(L + x0 + 12, y0 + (c - 1) * 25, fmt.Width, field->Height());
      field->SetTag(c);
      std::string startText;
      FieldText(field, startText);
      starts[field] = TFieldStart{startText, cell.empty()};
      if (fmt.ReadOnly) {
        field->SetEnabled(false);
        field->SetColor(static_cast<TColor>(0xE0E0E0));
        field->Font()->SetColor(static_cast<TColor>(0x808080));
      } else if (auto* wc = dynamic_cast<TWinControl*>(field)) {
        wc->OnKeyPress = [this](TObject* s, char& k) { EdRowKeyPress(s, k); };
        if (first == nullptr) first = wc;
      }
    }
    const int32_t W = widest + L;
    const int32_t H = NrOfColumns() * 25 + 38 + (ownForm ? 45 : 0);
    if (ownForm) {
      form->SetWidth(W + 28);
      form->SetHeight(H);
      AddEditRowButtons(form, W, ButOKCaption, ButCancelCaption);
    } else {
      if (form->Width() < W + 28) form->SetWidth(W + 28);
      if (form->Height() < H) form->SetHeight(H);
    }
    form->SetCaption(FormCaption);
    if (first != nullptr) form->SetActiveControl(first);
    result = form->ShowModal();
    if (result == mrOk) WriteBackFields(this, form, Row, starts);
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return result;
}

int32_t TReportListView::EditRowLabelWidth(TForm* Form) {
  TCanvas* cv = Form->Canvas();
  cv->Font()->Assign(Form->Font());
  int32_t L = 0;
  for (int32_t c = 1; c <= NrOfColumns(); ++c) L = std::max(L, cv->TextWidth(GetColName(c)));
  return L + 8;
}

void TReportListView::AddEditRowLabel(TForm* Form, int32_t Col, int32_t Left, int32_t Top, int32_t Width) {
  auto* label = new TLabel(Form);
  label->SetParent(Form);
  label->SetName(kPrefix + "Label" + std::to_string(Col));
  label->SetAutoSize(false);
  label->SetBounds(Left, Top, Width, label->Height());
  label->SetAlignment(taRightJustify);
  label->SetCaption(GetColName(Col) + ":");
}

void TReportListView::AddEditRowButtons(TForm* Form, int32_t W, const std::string& ButOKCaption,
                                        const std::string& ButCancelCaption) {
  auto* cancel = new TSpeedButton(Form);
  cancel->SetParent(Form);
  cancel->SetCaption(ButCancelCaption);
  cancel->SetBounds(W - 69, 4, 81, 29);
  cancel->OnClick = [this](TObject* s) { EdRowCancelClick(s); };
  FSBERCancel = cancel;
  auto* ok = new TSpeedButton(Form);
  ok->SetParent(Form);
  ok->SetCaption(ButOKCaption);
  ok->SetBounds(W - 154, 4, 81, 29);
  ok->OnClick = [this](TObject* s) { EdRowOKClick(s); };
}

}  // namespace Qel_replist
