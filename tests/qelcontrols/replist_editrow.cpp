// The report list's row-editing dialog, answered by a script in place of a person.
#include <gtest/gtest.h>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_numio.h"
#include "qelcontrols/Qel_replist.h"

using namespace plat;
using Qel_replist::TReportListView;

namespace {

struct ModalHook {
  ~ModalHook() { Application()->OnShowModal = nullptr; }
};

// A list of four columns with the formats of the dialog's field kinds, six empty rows.
struct Fixture {
  TForm form;
  TReportListView* v;
  Fixture() {
    form.SetBounds(0, 0, 400, 200);
    v = new TReportListView(&form);
    v->SetParent(&form);
    v->SetNrOfColumns(4);
    v->SetNrOfRows(6);
    v->SetColumnFormat(1, "[s]");
    v->SetColumnFormat(2, "[#i][80]rix3");
    v->SetColumnFormat(3, "[l:3]red|green|blue");
    v->SetColumnFormat(4, "[dyyyy-MM-dd]");
  }
};

template <typename T>
T* Field(TCustomForm* f, const std::string& name) {
  return dynamic_cast<T*>(f->FindComponent(name));
}

}  // namespace

TEST(ReportListEditRow, FieldsFollowTheFormatsAndOKWritesDefaults) {
  Fixture fx;
  ModalHook hook;
  int shown = 0;
  std::string caption;
  Application()->OnShowModal = [&](TCustomForm* f) {
    ++shown;
    caption = static_cast<TForm*>(f)->Caption();
    auto* ed = Field<TEdit>(f, "runtime_rlre_Edit1");
    auto* num = Field<Qel_numio::TNumIO>(f, "runtime_rlre_NumIO2");
    auto* cb = Field<TComboBox>(f, "runtime_rlre_CBox3");
    auto* dp = Field<TDateTimePicker>(f, "runtime_rlre_DtPick4");
    ASSERT_TRUE(ed && num && cb && dp);
    EXPECT_EQ(ed->Width(), 200);
    EXPECT_FALSE(num->Enabled());
    EXPECT_EQ(num->Width(), 80);
    EXPECT_EQ(num->Text(), "004");
    EXPECT_EQ(cb->Items()->Count(), 3);
    EXPECT_EQ(cb->DropDownCount(), 3);
    EXPECT_EQ(cb->ItemIndex(), -1);
    EXPECT_EQ(dp->Format(), "yyyy-MM-dd");
    EXPECT_EQ(num->Tag(), 2);
    cb->SetItemIndex(1);
    ed->SetText("typed");
    THostDriver person(f);
    person.Click(f->Width() - 28 - 154 + 40, 15);  // the OK button
  };
  EXPECT_EQ(fx.v->EditRowEntries(4, 10, 10), mrOk);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(caption, "Editing Row 4");
  EXPECT_EQ(fx.v->Elem(1, 4), "typed");
  EXPECT_EQ(fx.v->Elem(2, 4), "004");
  EXPECT_EQ(fx.v->Elem(3, 4), "green");
  EXPECT_FALSE(fx.v->SuppressPaint());
}

TEST(ReportListEditRow, DatesRoundTripAndCancelLeavesTheRow) {
  Fixture fx;
  ModalHook hook;
  fx.v->SetElem(4, 2, "2024-03-07");
  fx.v->SetElem(3, 2, "purple");  // not in the list
  fx.v->SetElem(1, 2, "keep");
  fx.v->SetColumnFormat(2, "[i]");
  fx.v->SetElem(2, 2, "not a number");
  TDateTime seen = 0;
  Application()->OnShowModal = [&](TCustomForm* f) {
    seen = Field<TDateTimePicker>(f, "runtime_rlre_DtPick4")->DateTime();
    f->SetModalResult(mrOk);
  };
  EXPECT_EQ(fx.v->EditRowEntries(2, 0, 0), mrOk);
  EXPECT_EQ(seen, EncodeDate(2024, 3, 7));
  EXPECT_EQ(fx.v->Elem(4, 2), "2024-03-07");
  EXPECT_EQ(fx.v->Elem(3, 2), "purple");
  EXPECT_EQ(fx.v->Elem(1, 2), "keep");
  EXPECT_EQ(fx.v->Elem(2, 2), "not a number");
  // Painting returns to the state it had before the dialog.
  fx.v->SetSuppressPaint(true);
  EXPECT_EQ(fx.v->EditRowEntries(2, 0, 0), mrOk);
  EXPECT_TRUE(fx.v->SuppressPaint());
  fx.v->SetSuppressPaint(false);

  // A cell that fits the format but names no real date counts as absent: the default
  // shows, the call does not fail, and the untouched cell stays.
  fx.v->SetColumnFormat(4, "[dyyyy-MM-dd]2023-01-02");
  fx.v->SetElem(4, 3, "2024-02-31");
  Application()->OnShowModal = [&](TCustomForm* f) {
    seen = Field<TDateTimePicker>(f, "runtime_rlre_DtPick4")->DateTime();
    f->SetModalResult(mrOk);
  };
  EXPECT_EQ(fx.v->EditRowEntries(3, 0, 0), mrOk);
  EXPECT_EQ(seen, EncodeDate(2023, 1, 2));
  EXPECT_EQ(fx.v->Elem(4, 3), "2024-02-31");
  // An empty cell takes the shown default on OK.
  EXPECT_EQ(fx.v->EditRowEntries(5, 0, 0), mrOk);
  EXPECT_EQ(fx.v->Elem(4, 5), "2023-01-02");
  fx.v->SetColumnFormat(4, "[dyyyy-MM-dd]");

  // Cancel, and Enter in a field.
  Application()->OnShowModal = [&](TCustomForm* f) {
    Field<TEdit>(f, "runtime_rlre_Edit1")->SetText("changed");
    f->SetModalResult(mrCancel);
  };
  EXPECT_EQ(fx.v->EditRowEntries(2, 0, 0), mrCancel);
  EXPECT_EQ(fx.v->Elem(1, 2), "keep");
  Application()->OnShowModal = [&](TCustomForm* f) {
    auto* ed = Field<TEdit>(f, "runtime_rlre_Edit1");
    ed->SetText("entered");
    char k = 13;
    ed->OnKeyPress(ed, k);
  };
  EXPECT_EQ(fx.v->EditRowEntries(2, 0, 0), mrOk);
  EXPECT_EQ(fx.v->Elem(1, 2), "entered");
}

TEST(ReportListEditRow, AContainerFormKeepsItsOwnControls) {
  Fixture fx;
  ModalHook hook;
  fx.v->SetColumnFormat(3, "[c][50]a|b");
  fx.v->SetColumnIsPwd(1, true);
  TForm host;
  host.SetCaption("host");
  host.SetBounds(0, 0, 100, 50);
  auto* mine = new TLabel(&host);
  mine->SetName("Mine");
  mine->SetParent(&host);
  Application()->OnShowModal = [&](TCustomForm* f) {
    EXPECT_EQ(f, &host);
    auto* cb = Field<TComboBox>(f, "runtime_rlre_CBox3");
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->Width(), 50);
    EXPECT_EQ(cb->Items()->Count(), 2);
    EXPECT_EQ(cb->Items()->Strings(1), "b");
    EXPECT_EQ(Field<TEdit>(f, "runtime_rlre_Edit1")->PasswordChar(), '*');
    EXPECT_GE(f->Height(), 4 * 25 + 38);
    f->SetModalResult(mrOk);
  };
  EXPECT_EQ(fx.v->EditRowEntries(1, &host, 5, 5), mrOk);
  EXPECT_EQ(host.Caption(), "");
  EXPECT_NE(host.FindComponent("Mine"), nullptr);
  for (int i = 0; i < host.ComponentCount(); ++i)
    EXPECT_EQ(host.Components(i)->Name().find("runtime_rlre_"), std::string::npos);
}

// The dialog opens with its first field that takes input focused (a read-only first
// column is passed over), so that typing at once lands there; Enter is OK and Esc is
// Cancel from any field, as a person's keys reach them.
TEST(ReportListEditRow, KeysOfAPerson) {
  Fixture fx;
  ModalHook hook;
  fx.v->SetColumnFormat(1, "[#s]");
  fx.v->SetColumnFormat(2, "[s]");
  fx.v->SetElem(2, 1, "old");
  struct TCase {
    Word Key;
    char Ch;
    int32_t Result;
    const char* Cell;
  };
  for (const TCase& c : {TCase{VK_RETURN, '\r', mrOk, "new"}, TCase{VK_ESCAPE, 27, mrCancel, "new"}}) {
    SCOPED_TRACE(c.Result == mrOk ? "Enter" : "Esc");
    std::string focused;
    Application()->OnShowModal = [&](TCustomForm* f) {
      if (TWinControl* w = FindFocusedControl()) focused = w->Name();
      THostDriver person(f);
      person.Type(c.Key == VK_RETURN ? "new" : "other");
      person.Press(c.Key, c.Ch);
    };
    EXPECT_EQ(fx.v->EditRowEntries(1, 10, 10), c.Result);
    EXPECT_EQ(focused, "runtime_rlre_Edit2");
    EXPECT_EQ(fx.v->Elem(2, 1), c.Cell);
  }
}
