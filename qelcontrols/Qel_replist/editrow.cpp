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
    TCanvas* cv = form->Canvas();
    cv->Font()->Assign(form->Font());
    int32_t L = 0;
    for (int32_t c = 1; c <= NrOfColumns(); ++c) L = std::max(L, cv->TextWidth(GetColName(c)));
    L += 8;
    int32_t widest = 0;
    TWinControl* first = nullptr;  // the first field that takes input: it has the focus at the start
    for (int32_t c = 1; c <= NrOfColumns(); ++c) {
      std::string F = GetColumnFormat(c);
      if (OnRequestEditFormat) OnRequestEditFormat(this, c, Row, F);
      std::string K = "s";
      size_t open = F.find('['), close = F.find(']');
      const size_t openPos = open == std::string::npos ? 0 : open + 1;
      if (close != std::string::npos && openPos < close + 1) {
        K = F.substr(openPos, close - openPos);
      }
      bool readOnly = false;
      if (!K.empty() && K[0] == '#') {
        readOnly = true;
        K.erase(0, 1);
      }
      if (close != std::string::npos) F.erase(0, close + 1);
      int32_t width = 200;
      open = F.find('[');
      close = F.find(']');
      if (open != std::string::npos && close != std::string::npos && open < close) {
        int32_t pos = 1;
        const int32_t w = Qel_stringl::ScanDecimal(F.substr(open + 1, close - open - 1), pos);
        if (w >= 1) width = w;
      }
      if (close != std::string::npos) F.erase(0, close + 1);
      const std::string R = F;
      widest = std::max(widest, width);

      auto* label = new TLabel(form);
      label->SetParent(form);
      label->SetName(kPrefix + "Label" + std::to_string(c));
      label->SetAutoSize(false);
      label->SetBounds(x0 + 8, y0 + (c - 1) * 25 + 3, L, label->Height());
      label->SetAlignment(taRightJustify);
      label->SetCaption(GetColName(c) + ":");

      const std::string cell = Elem(c, Row);
      const char kind = K.empty() ? '\0' : K[0];
      TControl* field = nullptr;
      std::string startText;
      if (kind == 'c' || kind == 'l') {
        auto* cb = new TComboBox(form);
        cb->SetName(kPrefix + "CBox" + std::to_string(c));
        cb->SetParent(form);
        cb->SetStyle(kind == 'c' ? csDropDown : csDropDownList);
        std::string list = R;
        if (list.empty() || list.back() != '|') list += '|';
        size_t s = 0;
        for (size_t p = list.find('|'); p != std::string::npos; s = p + 1, p = list.find('|', s))
          cb->Items()->Add(list.substr(s, p - s));
        const size_t colon = K.find(':');
        if (colon != std::string::npos) {
          int32_t pos = 1;
          cb->SetDropDownCount(Qel_stringl::ScanDecimal(K.substr(colon + 1), pos));
        }
        if (kind == 'c')
          cb->SetText(cell);
        else
          cb->SetItemIndex(cb->Items()->IndexOf(cell));
        field = cb;
      } else if (kind == 'd') {
        auto* dp = new TDateTimePicker(form);
        dp->SetName(kPrefix + "DtPick" + std::to_string(c));
        dp->SetParent(form);
        const std::string D = K.substr(1);
        TDateTime d = 0;
        if (!cell.empty() && ReadDate(cell, D, d)) {
          dp->SetDateTime(d);
        } else if (!R.empty() && ReadDate(R, D, d)) {
          dp->SetDateTime(d);
        }
        dp->SetFormat(D);
        field = dp;
      } else if (kind == 'e' || kind == 'f' || kind == 'h' || kind == 'i') {
        auto* ni = new Qel_numio::TNumIO(form);
        ni->SetName(kPrefix + "NumIO" + std::to_string(c));
        ni->SetParent(form);
        ni->SetRangeLow(-1.7e308);
        ni->SetRangeHigh(1.7e308);
        ni->SetInputFormat(kind == 'e'   ? Qel_numio::itDynamic
                           : kind == 'f' ? Qel_numio::itFloat
                           : kind == 'h' ? Qel_numio::itHex
                                         : Qel_numio::itInt);
        std::string t;
        if (!cell.empty()) {
          t = cell;
        } else if (LowerCase(R).find("rix") != std::string::npos) {
          int32_t pos = 4;
          const int32_t n = Qel_stringl::ScanDecimal(R, pos);
          if (kind == 'h')
            t = Qel_math1::Hex(Row, static_cast<uint8_t>(n));
          else if (kind == 'i')
            t = Qel_math1::Decimal(Row, static_cast<uint8_t>(n));
          else
            t = Qel_stringl::strff(Row, 1, n);
        } else {
          t = R;
        }
        ni->SetText(t);
        field = ni;
      } else if (kind == 's') {
        auto* ed = new TEdit(form);
        ed->SetName(kPrefix + "Edit" + std::to_string(c));
        ed->SetParent(form);
        if (GetColumnIsPwd(c)) ed->SetPasswordChar('*');
        std::string t;
        if (!cell.empty()) {
          t = cell;
        } else if (LowerCase(R).find("$pwd$") != std::string::npos) {
          int32_t pos = 6;
          t = Qel_filesys::InventPassword(Qel_stringl::ScanDecimal(R, pos));
        } else {
          t = R;
        }
        ed->SetText(t);
        field = ed;
      }
      if (field != nullptr) {
        field->SetBounds(L + x0 + 12, y0 + (c - 1) * 25, width, field->Height());
        field->SetTag(c);
        FieldText(field, startText);
        starts[field] = TFieldStart{startText, cell.empty()};
        if (readOnly) {
          field->SetEnabled(false);
          field->SetColor(static_cast<TColor>(0xE0E0E0));
          field->Font()->SetColor(static_cast<TColor>(0x808080));
        } else if (auto* wc = dynamic_cast<TWinControl*>(field)) {
          wc->OnKeyPress = [this](TObject* s, char& k) { EdRowKeyPress(s, k); };
          if (first == nullptr) first = wc;
        }
      }
    }
    const int32_t W = widest + L;
    const int32_t H = NrOfColumns() * 25 + 38 + (ownForm ? 45 : 0);
    if (ownForm) {
      form->SetWidth(W + 28);
      form->SetHeight(H);
      auto* cancel = new TSpeedButton(form);
      cancel->SetParent(form);
      cancel->SetCaption(ButCancelCaption);
      cancel->SetBounds(W - 69, 4, 81, 29);
      cancel->OnClick = [this](TObject* s) { EdRowCancelClick(s); };
      FSBERCancel = cancel;
      auto* ok = new TSpeedButton(form);
      ok->SetParent(form);
      ok->SetCaption(ButOKCaption);
      ok->SetBounds(W - 154, 4, 81, 29);
      ok->OnClick = [this](TObject* s) { EdRowOKClick(s); };
    } else {
      if (form->Width() < W + 28) form->SetWidth(W + 28);
      if (form->Height() < H) form->SetHeight(H);
    }
    form->SetCaption(FormCaption);
    if (first != nullptr) form->SetActiveControl(first);
    result = form->ShowModal();

    if (result == mrOk) {
      const bool was = FSuppressPaint;
      SetSuppressPaint(true);
      try {
        for (int32_t i = 0; i < form->ComponentCount(); ++i) {
          TComponent* comp = form->Components(i);
          std::string text;
          if (!FieldText(comp, text)) continue;
          const auto it = starts.find(comp);
          // An untouched field leaves a filled cell as it was; shown defaults are written.
          if (it != starts.end() && !it->second.CellEmpty && text == it->second.Text) continue;
          SetElem(static_cast<int32_t>(comp->Tag()), Row, text);
        }
      } catch (...) {
        SetSuppressPaint(was);
        throw;
      }
      SetSuppressPaint(was);
    }
  } catch (...) {
    cleanUp();
    throw;
  }
  cleanUp();
  return result;
}

}  // namespace Qel_replist
