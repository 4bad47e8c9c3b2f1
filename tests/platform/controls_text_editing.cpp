// Editing UTF-8 text in the edit, the memo, the combo box's edit part and the grid's
// in-place editor, driven through the test host: whole characters for the caret, deletion,
// selection and typing; scrolling to keep the caret in view; the editing keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

#include "platform/plat_controls.h"
#include "platform/plat_controls/internal/textedit.h"
#include "platform/plat_graphics/devices.h"
#include "platform/plat_sysutils.h"
#include "tests/platform/controls_helpers.h"

using namespace plat;
using controls_helpers::ValidUtf8;

namespace {

// Exposes where the edit shows its caret.
class TProbeEdit : public TEdit {
 public:
  using TCustomEdit::CaretIndex;
  using TCustomEdit::CaretPoint;
  using TCustomEdit::LineHeight;
  using TCustomEdit::PosAtPoint;
  using TEdit::TEdit;
};

class TProbeMemo : public TMemo {
 public:
  using TCustomEdit::CaretIndex;
  using TCustomEdit::CaretPoint;
  using TCustomEdit::LineHeight;
  using TCustomEdit::PosAtPoint;
  using TMemo::TMemo;
};

struct TEditForm {
  TForm form;
  TProbeEdit* edit = new TProbeEdit(&form);
  TProbeMemo* memo = new TProbeMemo(&form);
  std::vector<std::string> changes;
  TEditForm() {
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 21);
    memo->SetParent(&form);
    memo->SetBounds(10, 40, 185, 89);
    edit->OnChange = [this](TObject*) { changes.push_back(edit->Text()); };
  }
};

// Key with Modifier held (VK_SHIFT, VK_CONTROL).
void With(THostDriver& Host, Word Modifier, Word Key, int Times = 1) {
  Host.KeyDown(Modifier);
  for (int i = 0; i < Times; ++i) Host.Press(Key);
  Host.KeyUp(Modifier);
}

// The UTF-8 form of a code point (not a surrogate).
std::string Utf8(char32_t Cp) {
  std::string s;
  auto tail = [&](int shift) { s += static_cast<char>(0x80 | ((Cp >> shift) & 0x3F)); };
  if (Cp < 0x80) {
    s += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    s += static_cast<char>(0xC0 | (Cp >> 6));
    tail(0);
  } else if (Cp < 0x10000) {
    s += static_cast<char>(0xE0 | (Cp >> 12));
    tail(6);
    tail(0);
  } else {
    s += static_cast<char>(0xF0 | (Cp >> 18));
    tail(12);
    tail(6);
    tail(0);
  }
  return s;
}

// The caret stops of a text as NextChar finds them from its start and as PrevChar finds them
// from its end.
std::pair<std::vector<Integer>, std::vector<Integer>> StopsByStepping(const String& Text) {
  const Integer n = static_cast<Integer>(Text.size());
  std::vector<Integer> right{0}, left{n};
  while (right.back() < n) right.push_back(ctl::NextChar(Text, right.back()));
  while (left.back() > 0) left.push_back(ctl::PrevChar(Text, left.back()));
  std::reverse(left.begin(), left.end());
  return {right, left};
}

}  // namespace

// The caret stops of texts: Right and Left visit them in turn, Delete and Backspace take
// away one character between two of them.
TEST(TextEditing, CaretAndDeletionStepByWholeCharacters) {
  struct Case {
    const char* Name;
    std::string Text;
    bool Memo;
    std::vector<Integer> Stops;
  };
  const std::vector<Case> cases = {
      {"ASCII", "ab c", false, {0, 1, 2, 3, 4}},
      {"two-byte letters",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       false,
       {0, 1, 2, 4, 6, 7}},
      {"three-byte sign", "\xE2\x88\x91x", false, {0, 3, 4}},
      {"four-byte emoji",
       "a\xF0\x9F\x98\x80"
       "b",
       false,
       {0, 1, 5, 6}},
      {"combining mark stays with its letter", "e\xCC\x81x", false, {0, 3, 4}},
      {"two marks on one letter",
       "a\xCC\x81\xCC\xA7"
       "b",
       false,
       {0, 5, 6}},
      {"a mark at the start stands alone",
       "\xCC\x81"
       "a",
       false,
       {0, 2, 3}},
      {"stray and cut bytes are one each",
       "a\xBC\xC3"
       "b",
       false,
       {0, 1, 2, 3, 4}},
      {"CR LF is one", "a\r\n\xC3\xA9", true, {0, 1, 3, 5}},
      {"a mark after a line end stands alone", "x\n\xCC\x81", true, {0, 1, 2, 4}},
      {"a skin tone stays with its emoji", "x\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", false, {0, 1, 9}},
      {"emoji joined by ZWJ are one", "x\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", false, {0, 1, 12}},
      {"a flag is one, two flags are two",
       "x\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
       false,
       {0, 1, 9, 17}},
      {"Hangul jamo make one syllable",
       "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
       "a",
       false,
       {0, 9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditForm f;
    TCustomEdit* e = c.Memo ? static_cast<TCustomEdit*>(f.memo) : f.edit;
    THostDriver host(&f.form);
    e->SetFocus();
    e->SetText(c.Text);
    e->SetSelStart(0);
    std::vector<Integer> right{e->SelStart()};
    for (size_t i = 1; i < c.Stops.size() + 2; ++i) {
      host.Press(VK_RIGHT);
      if (e->SelStart() != right.back()) right.push_back(e->SelStart());
    }
    EXPECT_EQ(right, c.Stops);
    std::vector<Integer> left{e->SelStart()};
    for (size_t i = 1; i < c.Stops.size() + 2; ++i) {
      host.Press(VK_LEFT);
      if (e->SelStart() != left.back()) left.push_back(e->SelStart());
    }
    std::reverse(left.begin(), left.end());
    EXPECT_EQ(left, c.Stops);

    // Delete from the start and Backspace from the end.
    for (size_t k = 1; k < c.Stops.size(); ++k) {
      host.Press(VK_DELETE);
      EXPECT_EQ(e->Text(), c.Text.substr(static_cast<size_t>(c.Stops[k])));
    }
    e->SetText(c.Text);
    e->SetSelStart(1000);
    for (size_t k = c.Stops.size() - 1; k > 0; --k) {
      host.Press(VK_BACK, 8);
      EXPECT_EQ(e->Text(), c.Text.substr(0, static_cast<size_t>(c.Stops[k - 1])));
    }
    // A position set in code inside a character goes back to its start.
    e->SetText(c.Text);
    for (Integer p = 0; p <= static_cast<Integer>(c.Text.size()); ++p) {
      e->SetSelStart(p);
      EXPECT_TRUE(std::binary_search(c.Stops.begin(), c.Stops.end(), e->SelStart())) << p;
      EXPECT_LE(e->SelStart(), p);
    }
  }
}

// Typed bytes come as one character message each: the text, and OnChange, see only whole
// characters; bytes that make no character are dropped.
TEST(TextEditing, TypingChangesTheTextOncePerWholeCharacter) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  host.Type(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x88\x91");
  EXPECT_EQ(f.changes, (std::vector<std::string>{"G", "Gr", "Gr\xC3\xBC", "Gr\xC3\xBC\xC3\x9F",
                                                 "Gr\xC3\xBC\xC3\x9F"
                                                 "e",
                                                 "Gr\xC3\xBC\xC3\x9F"
                                                 "e ",
                                                 "Gr\xC3\xBC\xC3\x9F"
                                                 "e \xE2\x88\x91"}));
  // Backspace takes the whole sign.
  host.Press(VK_BACK, 8);
  EXPECT_EQ(f.edit->Text(),
            "Gr\xC3\xBC\xC3\x9F"
            "e ");

  struct Case {
    const char* Name;
    std::string Bytes;
    std::string Typed;  // what reaches the text
  };
  const std::vector<Case> cases = {
      {"a lone continuation byte", "\xBC", ""},
      {"a lead byte cut by an ASCII letter",
       "\xC3"
       "a",
       "a"},
      {"a lead byte cut by another character", "\xE2\x88\xC3\xA9", "\xC3\xA9"},
      {"an overlong form", "\xC0\xAF", ""},
      {"an encoded surrogate", "\xED\xA0\x80", ""},
      {"beyond the code space", "\xF4\x90\x80\x80", ""},
      {"a four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    f.edit->SetText("");
    f.changes.clear();
    host.Type(c.Bytes);
    EXPECT_EQ(f.edit->Text(), c.Typed);
    EXPECT_EQ(f.changes.size(), c.Typed.empty() ? 0u : 1u);
  }
  // The focus leaving drops a character half typed.
  f.edit->SetText("");
  host.Type("\xC3");
  f.memo->SetFocus();
  f.edit->SetFocus();
  host.Type("\xBC");
  EXPECT_EQ(f.edit->Text(), "");

  // MaxLength counts bytes and never cuts a character.
  f.edit->SetMaxLength(3);
  host.Type("a\xC3\xBC\xE2\x88\x91");
  EXPECT_EQ(f.edit->Text(), "a\xC3\xBC");
  f.edit->SetText("ab\xE2\x88\x91");
  EXPECT_EQ(f.edit->Text(), "ab");
}

// Shift with the arrows and the mouse select whole characters; what is copied is valid.
TEST(TextEditing, SelectionsHoldWholeCharacters) {
  TEditForm f;
  const std::string text = "\xC3\xBC\xC3\xBC\xE2\x88\x91\xE2\x88\x91 ab";
  const std::vector<Integer> stops = {0, 2, 4, 7, 10, 11, 12, 13};
  f.edit->SetText(text);
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetSelStart(1000);
  With(host, VK_SHIFT, VK_LEFT, 4);
  EXPECT_EQ(f.edit->SelText(), "\xE2\x88\x91 ab");
  With(host, VK_CONTROL, 'C');
  EXPECT_EQ(Clipboard()->AsText(), "\xE2\x88\x91 ab");
  // In code: the end of a selection takes in the character it falls into.
  f.edit->SetSelStart(2);
  f.edit->SetSelLength(1);
  EXPECT_EQ(f.edit->SelText(), "\xC3\xBC");

  // Every click and every drag ends on a caret stop.
  auto isStop = [&](Integer p) { return std::binary_search(stops.begin(), stops.end(), p); };
  for (Integer x = 8; x < 132; ++x) {
    host.Click(x, 20);
    EXPECT_TRUE(isStop(f.edit->SelStart())) << x;
    host.MouseDown(mbLeft, x, 20);
    host.MouseMove(140 - x, 20);
    host.MouseUp(mbLeft, 140 - x, 20);
    EXPECT_TRUE(isStop(f.edit->SelStart()) && isStop(f.edit->SelStart() + f.edit->SelLength())) << x;
    EXPECT_TRUE(ValidUtf8(f.edit->SelText()));
  }
  // Clicks left and right of the text, then Shift+click, select the whole text.
  host.Click(11, 20);
  EXPECT_EQ(f.edit->SelStart(), 0);
  host.KeyDown(VK_SHIFT);
  host.Click(128, 20);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(f.edit->SelText(), text);
}

// Ctrl+Left and Ctrl+Right stop at the starts of words and runs of punctuation; a double
// click selects the word (or punctuation, or blanks) under the mouse.
TEST(TextEditing, WordsForCtrlArrowsAndDoubleClick) {
  TEditForm f;
  // "Grüße, Welt  ∑x"
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e, Welt  \xE2\x88\x91x";
  f.edit->SetText(text);
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetSelStart(0);
  const Integer comma = static_cast<Integer>(text.find(',')), welt = static_cast<Integer>(text.find('W')),
                sum = static_cast<Integer>(text.find('\xE2')), end = static_cast<Integer>(text.size());
  std::vector<Integer> right{0};
  for (int i = 0; i < 6; ++i) {
    With(host, VK_CONTROL, VK_RIGHT);
    right.push_back(f.edit->SelStart());
  }
  EXPECT_EQ(right, (std::vector<Integer>{0, comma, comma + 2, sum, end - 1, end, end}));
  std::vector<Integer> left{end};
  for (int i = 0; i < 6; ++i) {
    With(host, VK_CONTROL, VK_LEFT);
    left.push_back(f.edit->SelStart());
  }
  EXPECT_EQ(left, (std::vector<Integer>{end, end - 1, sum, welt, comma, 0, 0}));
  // With Shift, by words into a selection.
  f.edit->SetSelStart(0);
  host.KeyDown(VK_SHIFT);
  With(host, VK_CONTROL, VK_RIGHT, 2);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(f.edit->SelText(),
            "Gr\xC3\xBC\xC3\x9F"
            "e, ");

  struct Case {
    Integer At;  // the character double-clicked
    std::string Selected;
  };
  const std::vector<Case> cases = {{2,
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e"},
                                   {comma, ","},
                                   {welt + 1, "Welt"},
                                   {welt + 4, "  "},
                                   {sum, "\xE2\x88\x91"},
                                   {end - 1, "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Selected);
    const Integer x = f.edit->Left() + f.edit->CaretPoint(c.At).X + 2;
    host.Click(11, 20);
    host.DoubleClick(x, 20);
    EXPECT_EQ(f.edit->SelText(), c.Selected);
  }
  // A password hides its words: the whole text.
  f.edit->SetPasswordChar('*');
  host.DoubleClick(20, 20);
  EXPECT_EQ(f.edit->SelLength(), end);
}

// Ctrl+Z undoes the last change (a run of typing as one) and, pressed again, redoes it.
TEST(TextEditing, CtrlZUndoesOneStep) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  auto undo = [&] { With(host, VK_CONTROL, 'Z'); };
  host.Type("abc");
  undo();
  EXPECT_EQ(f.edit->Text(), "");
  undo();
  EXPECT_EQ(f.edit->Text(), "abc");
  EXPECT_EQ(f.edit->SelStart(), 3);
  EXPECT_EQ(f.changes.back(), "abc");

  struct Case {
    const char* Name;
    void (*Act)(THostDriver&, TProbeEdit*);
    std::string After;
    std::string Undone;
  };
  const std::vector<Case> cases = {
      {"typing over a selection",
       [](THostDriver& h, TProbeEdit* e) {
         e->SetSelStart(6);
         e->SetSelLength(5);
         h.Type("X");
       },
       "hello X", "hello world"},
      {"a moved caret ends the run of typing",
       [](THostDriver& h, TProbeEdit*) {
         h.Type("1");
         h.Press(VK_LEFT);
         h.Type("2");
       },
       "hello world21", "hello world1"},
      {"Backspace", [](THostDriver& h, TProbeEdit*) { h.Press(VK_BACK, 8); }, "hello worl", "hello world"},
      {"Shift+Delete",
       [](THostDriver& h, TProbeEdit* e) {
         e->SetSelStart(0);
         e->SetSelLength(6);
         With(h, VK_SHIFT, VK_DELETE);
       },
       "world", "hello world"},
      {"Shift+Insert",
       [](THostDriver& h, TProbeEdit* e) {
         Clipboard()->SetAsText("\xE2\x88\x91");
         e->SetSelStart(0);
         With(h, VK_SHIFT, VK_INSERT);
       },
       "\xE2\x88\x91hello world", "hello world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    f.edit->SetText("");
    f.edit->SetText("hello world");
    f.edit->SetSelStart(11);
    EXPECT_FALSE(f.edit->CanUndo());  // a text set in code cannot be undone
    c.Act(host, f.edit);
    EXPECT_EQ(f.edit->Text(), c.After);
    undo();
    EXPECT_EQ(f.edit->Text(), c.Undone);
  }
  // The selection comes back with the text it held.
  f.edit->SetText("hello world");
  f.edit->SetSelStart(6);
  f.edit->SetSelLength(5);
  host.Type("X");
  undo();
  EXPECT_EQ(f.edit->SelText(), "world");
  // Read-only: nothing to undo.
  f.edit->SetText("kept");
  f.edit->SetReadOnly(true);
  host.Type("x");
  undo();
  EXPECT_EQ(f.edit->Text(), "kept");
}

// The clipboard keys of the platform's edits beside Ctrl+C, X and V; a password is neither
// copied nor cut.
TEST(TextEditing, InsertAndDeleteClipboardKeys) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  f.edit->SetText(
      "a\xE2\x88\x91"
      "b");
  f.edit->SetSelStart(1);
  f.edit->SetSelLength(3);
  With(host, VK_CONTROL, VK_INSERT);
  EXPECT_EQ(Clipboard()->AsText(), "\xE2\x88\x91");
  EXPECT_EQ(f.edit->Text(),
            "a\xE2\x88\x91"
            "b");
  With(host, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(f.edit->Text(), "ab");
  With(host, VK_SHIFT, VK_INSERT);
  With(host, VK_SHIFT, VK_INSERT);
  EXPECT_EQ(f.edit->Text(),
            "a\xE2\x88\x91\xE2\x88\x91"
            "b");
  // Shift+Delete without a selection deletes nothing.
  With(host, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(f.edit->Text(),
            "a\xE2\x88\x91\xE2\x88\x91"
            "b");

  f.edit->SetPasswordChar('*');
  Clipboard()->SetAsText("kept");
  f.edit->SelectAll();
  With(host, VK_CONTROL, VK_INSERT);
  With(host, VK_SHIFT, VK_DELETE);
  EXPECT_EQ(Clipboard()->AsText(), "kept");
  EXPECT_EQ(f.edit->Text(),
            "a\xE2\x88\x91\xE2\x88\x91"
            "b");
}

// The clipboard may hold any bytes (another program's, on the host); a paste turns each
// byte or cut sequence that is not UTF-8 into U+FFFD (one per maximal subpart), so that
// its neighbours never join, in the edit, the memo and the combo box's edit part, and
// leaves the clipboard as it was.
TEST(TextEditing, PasteReplacesBytesThatMakeNoCharacter) {
  TEditForm f;
  auto* combo = new TComboBox(&f.form);
  combo->SetParent(&f.form);
  combo->SetBounds(10, 140, 145, 21);
  THostDriver host(&f.form);
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* Name;
    std::string Held;
    std::string Pasted;  // into the edit and the combo box; the memo keeps the line ends too
    std::string IntoMemo;
  };
  const std::vector<Case> cases = {
      {"a stray byte between digits",
       "12\xFF"
       "3",
       "12" + r + "3", "12" + r + "3"},
      {"stray bytes and a cut character",
       "ab\xFF\xFE\xC3"
       "cd",
       "ab" + r + r + r + "cd", "ab" + r + r + r + "cd"},
      {"a lone continuation byte", "\xBC", r, r},
      {"a character cut at the end", "x\xE2\x88", "x" + r, "x" + r},
      {"a cut character before a whole one",
       "\xF0\x9F\x98"
       "\xC3\xBC",
       r + "\xC3\xBC", r + "\xC3\xBC"},
      {"an overlong form",
       "\xC0\xAF"
       "a",
       r + r + "a", r + r + "a"},
      {"an encoded surrogate",
       "\xED\xA0\x80"
       "a",
       r + r + r + "a", r + r + r + "a"},
      {"beyond the code space", "\xF4\x90\x80\x80", r + r + r + r, r + r + r + r},
      {"whole characters",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9F\x98\x80"},
      {"line ends between stray bytes",
       "a\xC3\nb\r\n\xFF"
       "c",
       "a" + r, "a" + r + "\nb\r\n" + r + "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Clipboard()->SetAsText(c.Held);
    f.edit->SetFocus();
    f.edit->SetText("[]");
    f.edit->SetSelStart(1);
    With(host, VK_CONTROL, 'V');
    EXPECT_EQ(f.edit->Text(), "[" + c.Pasted + "]");
    f.memo->SetText("");
    f.memo->PasteFromClipboard();
    EXPECT_EQ(f.memo->Text(), c.IntoMemo);
    combo->SetFocus();
    combo->SetText("");
    With(host, VK_CONTROL, 'V');
    EXPECT_EQ(combo->Text(), c.Pasted);
    EXPECT_EQ(Clipboard()->AsText(), c.Held);
  }

  // Random bytes without control characters: the paste is UTF-8, and apart from the
  // replacement characters it is what typing the bytes gives (typing drops them).
  const auto withoutReplacements = [&](std::string S) {
    for (size_t at; (at = S.find(r)) != std::string::npos;) S.erase(at, r.size());
    return S;
  };
  std::mt19937 random(83);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      const unsigned pick = random() % 4;
      const unsigned b = pick == 0   ? 0x20 + random() % 0x5F
                         : pick == 1 ? 0x80 + random() % 0x40
                                     : 0xC0 + random() % 0x40;
      bytes += static_cast<char>(b);
    }
    // Moving the focus drops what the round before left half typed.
    f.memo->SetFocus();
    f.edit->SetFocus();
    f.edit->SetText("");
    host.Type(bytes);
    const std::string typed = f.edit->Text();
    f.edit->SetText("");
    Clipboard()->SetAsText(bytes);
    f.edit->PasteFromClipboard();
    ASSERT_TRUE(ValidUtf8(f.edit->Text())) << "round " << round;
    ASSERT_EQ(withoutReplacements(f.edit->Text()), withoutReplacements(typed)) << "round " << round;
  }
}

// A paste with no text to insert (an empty clipboard, a picture on it, an empty text, or
// for a one-line box a text whose first line is empty) changes nothing: the selected text
// stays, in the edit, the memo and the combo box, and nothing counts as a change.
TEST(TextEditing, PasteWithoutTextKeepsTheSelection) {
  TEditForm f;
  auto* combo = new TComboBox(&f.form);
  combo->SetParent(&f.form);
  combo->SetBounds(10, 140, 145, 21);
  int changes = 0;
  f.edit->OnChange = [&](TObject*) { ++changes; };
  f.memo->OnChange = [&](TObject*) { ++changes; };
  combo->OnChange = [&](TObject*) { ++changes; };
  THostDriver host(&f.form);
  TBitmap picture;
  picture.SetSize(4, 4);
  const std::vector<std::pair<const char*, std::function<void()>>> clipboards = {
      {"an empty clipboard", [] { Clipboard()->Clear(); }},
      {"a picture only", [&] { Clipboard()->Assign(&picture); }},
      {"an empty text", [] { Clipboard()->SetAsText(""); }},
  };
  for (const auto& [name, fill] : clipboards) {
    SCOPED_TRACE(name);
    for (TCustomEdit* e : {static_cast<TCustomEdit*>(f.edit), static_cast<TCustomEdit*>(f.memo)}) {
      e->SetFocus();
      e->SetText("keep me");
      fill();
      changes = 0;
      With(host, VK_CONTROL, 'A');
      With(host, VK_CONTROL, 'V');
      With(host, VK_SHIFT, VK_INSERT);
      EXPECT_EQ(e->Text(), "keep me");
      EXPECT_EQ(e->SelLength(), 7);
      EXPECT_EQ(changes, 0);
    }
    combo->SetFocus();
    combo->SetText("keep me");
    fill();
    changes = 0;
    With(host, VK_CONTROL, 'A');
    With(host, VK_CONTROL, 'V');
    EXPECT_EQ(combo->Text(), "keep me");
    EXPECT_EQ(changes, 0);
  }
  // A text whose first line is empty gives a one-line box nothing; the memo takes it.
  Clipboard()->SetAsText("\nsecond line");
  f.edit->SetFocus();
  f.edit->SetText("keep me");
  With(host, VK_CONTROL, 'A');
  With(host, VK_CONTROL, 'V');
  EXPECT_EQ(f.edit->Text(), "keep me");
  f.memo->SetFocus();
  f.memo->SetText("gone");
  With(host, VK_CONTROL, 'A');
  With(host, VK_CONTROL, 'V');
  EXPECT_EQ(f.memo->Text(), "\nsecond line");
}

// A text longer than the edit scrolls to keep the caret in view, and clicks hit what is
// shown; the memo scrolls by lines and sideways.
TEST(TextEditing, EditAndMemoKeepTheCaretInView) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  // The caret's pixel in the form's picture is ink.
  auto caretShown = [&](TCustomControl* c, TPoint p) {
    return p.X >= 1 && p.X < c->Width() - 1 && host.Pixel(c->Left() + p.X, c->Top() + p.Y + 2) == clBlack;
  };
  host.Type(std::string(30, 'w') + "\xE2\x88\x91");
  EXPECT_TRUE(caretShown(f.edit, f.edit->CaretPoint(f.edit->CaretIndex())));
  EXPECT_LT(f.edit->CaretPoint(0).X, 0);  // the start is scrolled off
  // A click near the right edge lands near the end of the text.
  host.Click(f.edit->Left() + 115, 20);
  EXPECT_GE(f.edit->SelStart(), 28);
  host.Press(VK_HOME);
  EXPECT_EQ(f.edit->CaretPoint(0).X, 3);
  EXPECT_TRUE(caretShown(f.edit, f.edit->CaretPoint(0)));
  host.Press(VK_END);
  EXPECT_TRUE(caretShown(f.edit, f.edit->CaretPoint(f.edit->CaretIndex())));
  // Shortened again, the text scrolls back into the box.
  f.edit->SetText("short");
  host.Press(VK_END);
  EXPECT_EQ(f.edit->CaretPoint(0).X, 3);

  f.memo->SetFocus();
  for (int i = 0; i < 12; ++i) {
    host.Type("line " + std::to_string(i));
    host.Press(VK_RETURN, '\r');
  }
  host.Type("last");
  f.edit->SetText(
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x88\x91 and a text that runs past the edge");
  f.edit->SetFocus();
  f.edit->SetSelStart(2);
  f.edit->SetSelLength(4);
  host.SaveToPng(QEL_TEST_OUT_DIR "/text_editing_scrolled.png");
  f.memo->SetFocus();
  const Integer h = f.memo->LineHeight();
  TPoint p = f.memo->CaretPoint(f.memo->CaretIndex());
  EXPECT_LE(p.Y + h, f.memo->Height() - 1);
  EXPECT_TRUE(caretShown(f.memo, p));
  With(host, VK_CONTROL, VK_HOME);
  EXPECT_EQ(f.memo->CaretPoint(0).Y, 2);
  EXPECT_TRUE(caretShown(f.memo, f.memo->CaretPoint(0)));
  // Down past the bottom line scrolls one line at a time.
  const Integer rows = (f.memo->Height() - 3) / h;
  for (int i = 0; i < rows; ++i) host.Press(VK_DOWN);
  EXPECT_EQ(f.memo->CaretPoint(f.memo->CaretIndex()).Y, 2 + (rows - 1) * h);
  EXPECT_EQ(f.memo->CaretPoint(0).Y, 2 - h);
  // A long line scrolls sideways, and back for a short one.
  With(host, VK_CONTROL, VK_END);
  host.Type(std::string(40, 'm'));
  p = f.memo->CaretPoint(f.memo->CaretIndex());
  EXPECT_TRUE(caretShown(f.memo, p));
  host.Press(VK_UP);
  EXPECT_TRUE(caretShown(f.memo, f.memo->CaretPoint(f.memo->CaretIndex())));
  // A click on the top row hits the line scrolled there.
  host.Click(f.memo->Left() + 2, f.memo->Top() + 2 + h / 2);
  EXPECT_EQ(f.memo->CaretPos(), (TPoint{0, 13 - rows}));
}

// The combo box's edit part edits as an edit: the caret moves, deletes and selects whole
// characters; the mouse places it; Home and End stay in the text.
TEST(TextEditing, ComboBoxEditPartEditsAsAnEdit) {
  TForm form;
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 145, 21);
  for (const char* s : {"red",
                        "Gr\xC3\xBC\xC3\x9F"
                        "e"})
    combo->Items()->Add(s);
  std::vector<std::string> changes;
  combo->OnChange = [&](TObject*) { changes.push_back(combo->Text()); };
  THostDriver host(&form);
  combo->SetFocus();
  host.Type(
      "Gr\xC3\xBC\xC3\x9F"
      "e");
  EXPECT_EQ(changes, (std::vector<std::string>{"G", "Gr", "Gr\xC3\xBC", "Gr\xC3\xBC\xC3\x9F",
                                               "Gr\xC3\xBC\xC3\x9F"
                                               "e"}));
  EXPECT_EQ(combo->ItemIndex(), 1);
  host.Press(VK_LEFT);
  host.Press(VK_LEFT);
  host.Type("x");
  EXPECT_EQ(combo->Text(),
            "Gr\xC3\xBCx\xC3\x9F"
            "e");
  EXPECT_EQ(combo->ItemIndex(), -1);
  host.Press(VK_BACK, 8);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(combo->Text(),
            "Gr\xC3\x9F"
            "e");
  host.Press(VK_DELETE);
  EXPECT_EQ(combo->Text(), "Gre");
  // Home and End move the caret; they choose no item.
  host.Press(VK_HOME);
  EXPECT_EQ(combo->Text(), "Gre");
  host.Type("\xE2\x88\x91");
  EXPECT_EQ(combo->Text(), "\xE2\x88\x91Gre");
  host.KeyDown(VK_SHIFT);
  host.Press(VK_END);
  host.KeyUp(VK_SHIFT);
  host.Type("r");
  EXPECT_EQ(combo->Text(), "\xE2\x88\x91r");
  With(host, VK_CONTROL, 'Z');
  EXPECT_EQ(combo->Text(), "\xE2\x88\x91Gre");
  // A click left of the text puts the caret at its start; a double click selects a word.
  host.Click(12, 20);
  host.Type("(");
  EXPECT_EQ(combo->Text(), "(\xE2\x88\x91Gre");
  host.DoubleClick(60, 20);  // right of the text: the last word
  host.Type("ed");
  EXPECT_EQ(combo->Text(),
            "(\xE2\x88\x91"
            "ed");
  for (const std::string& c : changes) EXPECT_TRUE(ValidUtf8(c)) << c;
  // Up and Down still choose items.
  host.Press(VK_DOWN);
  EXPECT_EQ(combo->Text(), "red");
}

// The grid's in-place editor: a character typed on a cell opens it, the caret keys,
// Backspace and Delete work on whole characters, Shift selects.
TEST(TextEditing, GridInplaceEditorEditsWholeCharacters) {
  TForm form;
  auto* grid = new TDrawGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, 300, 150);
  grid->SetOptions(grid->Options() + TGridOptions{goEditing});
  String stored = "old";
  grid->OnGetEditText = [&](TObject*, Integer, Integer, String& V) { V = stored; };
  grid->OnSetEditText = [&](TObject*, Integer, Integer, const String& V) { stored = V; };
  THostDriver host(&form);
  grid->SetFocus();
  host.Type("\xC3\xBC");  // the first byte opens the editor, the second completes the letter
  ASSERT_TRUE(grid->EditorMode());
  TInplaceEdit* e = grid->InplaceEditor();
  EXPECT_EQ(e->Text(), "\xC3\xBC");
  host.Type("\xC3\x9F\xE2\x88\x91");
  host.Press(VK_LEFT);
  EXPECT_EQ(e->SelStart(), 4);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(e->Text(), "\xC3\xBC\xE2\x88\x91");
  host.KeyDown(VK_SHIFT);
  host.Press(VK_RIGHT);
  host.KeyUp(VK_SHIFT);
  EXPECT_EQ(e->SelLength(), 3);
  host.Type("e");
  EXPECT_EQ(e->Text(),
            "\xC3\xBC"
            "e");
  host.Press(VK_HOME);
  host.Press(VK_DELETE);
  EXPECT_EQ(e->Text(), "e");
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(stored, "e");

  // A sign of three bytes opens the editor too; a long text scrolls in it.
  host.Type("\xE2\x88\x91");
  EXPECT_EQ(grid->InplaceEditor()->Text(), "\xE2\x88\x91");
  host.Type(std::string(30, 'w'));
  host.Press(VK_RETURN, '\r');
  EXPECT_EQ(stored, "\xE2\x88\x91" + std::string(30, 'w'));
}

// Unicode's own cases for the grapheme rules: every line of its test file, as UTF-8, steps
// forward and back through exactly the boundaries the line marks with "÷".
TEST(TextEditing, CaretStopsAreUnicodesGraphemeBoundaries) {
  std::ifstream file("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  ASSERT_TRUE(file) << "Unicode's GraphemeBreakTest.txt is not installed (Debian package unicode-data)";
  const std::string divide = "\xC3\xB7", keep = "\xC3\x97";
  int cases = 0;
  for (std::string line; std::getline(file, line);) {
    line = line.substr(0, line.find('#'));
    if (line.find(divide) == std::string::npos) continue;
    std::istringstream words(line);
    String text;
    std::vector<Integer> stops;
    bool encodable = true;
    for (std::string w; words >> w;) {
      if (w == divide)
        stops.push_back(static_cast<Integer>(text.size()));
      else if (w != keep) {
        const char32_t cp = static_cast<char32_t>(std::stoul(w, nullptr, 16));
        // Surrogates have no UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF)
          encodable = false;
        else
          text += Utf8(cp);
      }
    }
    if (!encodable) continue;
    ++cases;
    SCOPED_TRACE(line);
    const Integer n = static_cast<Integer>(text.size());
    EXPECT_EQ(ctl::ClusterStops(text, 0, n), stops);
    const auto [right, left] = StopsByStepping(text);
    EXPECT_EQ(right, stops);
    EXPECT_EQ(left, stops);
  }
  EXPECT_GT(cases, 500);
}

// Shift+Left takes a whole emoji with its skin tone; Backspace after a family of joined
// emoji or a flag leaves no part of it.
TEST(TextEditing, EmojiAreSelectedAndDeletedWhole) {
  TEditForm f;
  THostDriver host(&f.form);
  f.edit->SetFocus();
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", coder = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
                    flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  host.Type("x" + thumb);
  With(host, VK_SHIFT, VK_LEFT);
  EXPECT_EQ(f.edit->SelText(), thumb);
  for (const std::string& e : {thumb, coder, flag}) {
    f.edit->SetText("x" + e);
    f.edit->SetSelStart(100);
    host.Press(VK_BACK, 8);
    EXPECT_EQ(f.edit->Text(), "x");
  }
}

// An edit that joins characters leaves the caret after the joined one: a letter typed
// before a lone mark takes it, and a line end deleted before a mark gives the mark to the
// letter before, with the caret after both.
TEST(TextEditing, EditsThatJoinCharactersLeaveTheCaretBetweenWholeOnes) {
  TEditForm f;
  THostDriver host(&f.form);
  const std::string acute = "\xCC\x81";
  f.edit->SetFocus();
  f.edit->SetText(acute);
  f.edit->SetSelStart(0);
  host.Type("a");
  EXPECT_EQ(f.edit->Text(), "a" + acute);
  EXPECT_EQ(f.edit->SelStart(), 3);
  host.Type("b");
  EXPECT_EQ(f.edit->Text(), "a" + acute + "b");
  // The program's insertion too.
  f.edit->SetText(acute);
  f.edit->SetSelStart(0);
  f.edit->SetSelText("o");
  EXPECT_EQ(f.edit->SelStart(), 3);

  f.memo->SetFocus();
  f.memo->SetText("e\r\n" + acute);
  f.memo->SetSelStart(1);
  host.Press(VK_DELETE);
  EXPECT_EQ(f.memo->Text(), "e" + acute);
  EXPECT_EQ(f.memo->SelStart(), 3);
  host.Type("x");
  EXPECT_EQ(f.memo->Text(), "e" + acute + "x");
  // Backspace over the line end does the same.
  f.memo->SetText("e\r\n" + acute);
  f.memo->SetSelStart(3);
  host.Press(VK_BACK, 8);
  EXPECT_EQ(f.memo->Text(), "e" + acute);
  EXPECT_EQ(f.memo->SelStart(), 3);
  // Undo brings back the line end and the caret where it stood.
  With(host, VK_CONTROL, 'Z');
  EXPECT_EQ(f.memo->Text(), "e\r\n" + acute);
  EXPECT_EQ(f.memo->SelStart(), 3);
}

// Positions and lengths from a program are clamped into the text before any sum is formed;
// the stepping routines take any position.
TEST(TextEditing, PositionsFromTheProgramAreClampedIntoTheText) {
  TEditForm f;
  f.edit->SetText("hello world");
  f.edit->SetSelStart(5);
  f.edit->SetSelLength(INT_MAX);
  EXPECT_EQ(f.edit->SelStart(), 5);
  EXPECT_EQ(f.edit->SelLength(), 6);
  EXPECT_EQ(f.edit->SelText(), " world");
  EXPECT_EQ(f.edit->CaretIndex(), 11);
  f.edit->SetSelLength(INT_MIN);
  EXPECT_EQ(f.edit->SelLength(), 0);
  f.edit->SetSelStart(-7);
  EXPECT_EQ(f.edit->SelStart(), 0);
  f.edit->SetSelLength(INT_MAX);
  EXPECT_EQ(f.edit->SelText(), "hello world");
  f.edit->SetSelStart(INT_MAX);
  EXPECT_EQ(f.edit->SelStart(), 11);
  f.edit->SetSelStart(INT_MIN);
  EXPECT_EQ(f.edit->SelStart(), 0);

  const String s = "ab, c\xCC\x81\nd";
  const Integer n = static_cast<Integer>(s.size());
  for (Integer p : {INT_MIN, -100, -1, 0, n, n + 1, 1000, INT_MAX}) {
    SCOPED_TRACE(p);
    const Integer in = std::clamp(p, 0, n);
    EXPECT_EQ(ctl::CharStart(s, p), in);
    EXPECT_EQ(ctl::CharEnd(s, p), in);
    // Out of the text, as at its nearer end.
    EXPECT_EQ(ctl::NextChar(s, p), p < 0 ? 0 : ctl::NextChar(s, in));
    EXPECT_EQ(ctl::PrevChar(s, p), ctl::PrevChar(s, in));
    EXPECT_EQ(ctl::NextWord(s, p), ctl::NextWord(s, in));
    EXPECT_EQ(ctl::PrevWord(s, p), ctl::PrevWord(s, in));
    EXPECT_EQ(ctl::WordAt(s, p), ctl::WordAt(s, in));
    EXPECT_EQ(ctl::HeadOf(s, p), s.substr(0, static_cast<size_t>(in)));
  }
  EXPECT_EQ(ctl::NextWord(s, -1), 2);
  EXPECT_EQ(ctl::PrevWord(s, INT_MAX), n - 1);
  EXPECT_EQ(ctl::WordAt(s, INT_MIN), (std::pair<Integer, Integer>{0, 2}));
  EXPECT_EQ(ctl::ClusterStops(s, -5, INT_MAX), (std::vector<Integer>{0, 1, 2, 3, 4, 7, 8, 9}));
}

// A line's stops answer a click at an offset by searching the offsets: the nearest stop
// (the earlier on a tie) places the caret, the character whose cell holds the offset picks a
// word. Characters of one to four bytes, a cluster of two code points and one of no width,
// whose stop shares its offset with the next: the first of them answers, and its cell holds
// nothing. Left of the line the start answers, right of it the end or the last character.
TEST(TextEditing, LineStopsAnswerAnOffset) {
  const String s =
      "a\xC3\xA9\xE2\x80\x8B\xE2\x88\x91\xF0\x9F\x98\x80"
      "e\xCC\x81";
  const std::map<String, Integer> widths = {
      {"a", 5}, {"\xC3\xA9", 6}, {"\xE2\x80\x8B", 0}, {"\xE2\x88\x91", 9}, {"\xF0\x9F\x98\x80", 12}, {"e\xCC\x81", 6}};
  const ctl::TLineStops line =
      ctl::MeasureLine(s, 0, static_cast<Integer>(s.size()), [&](const String& Piece) { return widths.at(Piece); });
  ASSERT_EQ(line.Pos, (std::vector<Integer>{0, 1, 3, 6, 9, 13, 16}));
  ASSERT_EQ(line.X, (std::vector<Integer>{0, 5, 11, 11, 20, 32, 38}));
  // Offset, nearest stop, the character's stop.
  const std::vector<std::tuple<Integer, Integer, Integer>> cases = {
      {INT_MIN, 0, 0}, {-1, 0, 0},  {0, 0, 0},    {2, 0, 0},    {3, 1, 0},    {5, 1, 1},    {8, 1, 1},
      {9, 3, 1},       {11, 3, 6},  {15, 3, 6},   {16, 9, 6},   {19, 9, 6},   {20, 9, 9},   {26, 9, 9},
      {27, 13, 9},     {31, 13, 9}, {32, 13, 13}, {35, 13, 13}, {36, 16, 13}, {38, 16, 13}, {INT_MAX, 16, 13}};
  for (const auto& [x, nearest, character] : cases) {
    SCOPED_TRACE(x);
    EXPECT_EQ(line.Nearest(x), nearest);
    EXPECT_EQ(line.CharAt(x), character);
  }
  // An empty line, and one of a single character, inside a longer text.
  const ctl::TLineStops empty = ctl::MeasureLine(s, 3, 3, [&](const String& Piece) { return widths.at(Piece); });
  const ctl::TLineStops one = ctl::MeasureLine(s, 6, 9, [&](const String& Piece) { return widths.at(Piece); });
  for (Integer x : {INT_MIN, -1, 0, 4, 5, 9, INT_MAX}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(empty.Nearest(x), 3);
    EXPECT_EQ(empty.CharAt(x), 3);
    EXPECT_EQ(one.Nearest(x), x <= 4 ? 6 : 9);
    EXPECT_EQ(one.CharAt(x), 6);
  }
}

// Pieces of text that join with their neighbours in many ways: marks, joiners, modifiers,
// regional indicators, jamo, spacing marks, prepended signs, line ends, stray bytes.
const std::vector<std::string> JoiningPieces = {"a",
                                                "e",
                                                " ",
                                                ",",
                                                "\xCC\x81",
                                                "\xE2\x80\x8D",
                                                "\xF0\x9F\x91\xA9",
                                                "\xF0\x9F\x92\xBB",
                                                "\xF0\x9F\x8F\xBD",
                                                "\xF0\x9F\x87\xA9",
                                                "\xF0\x9F\x87\xAA",
                                                "\xE1\x84\x80",
                                                "\xE1\x85\xA1",
                                                "\xE1\x86\xA8",
                                                "\xE0\xA4\x83",
                                                "\xD8\x80",
                                                "\xEF\xB8\x8F",
                                                "\r",
                                                "\n",
                                                "\r\n",
                                                "\xBC"};

// A random driver of edits, keys and program calls on the edit and the memo: after every
// step the caret and both ends of the selection stand on caret stops of the text.
TEST(TextEditing, RandomEditsKeepCaretAndSelectionOnCharacterBoundaries) {
  const std::vector<std::string>& pieces = JoiningPieces;
  const std::vector<Word> keys = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_DELETE, VK_UP, VK_DOWN};
  std::mt19937 random(75);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto piece = [&] {
    std::string s;
    for (size_t k = pick(4); k > 0; --k) s += pieces[pick(pieces.size())];
    return s;
  };
  TEditForm f;
  THostDriver host(&f.form);
  for (int program = 0; program < 150; ++program) {
    TCustomEdit* e = program % 2 ? static_cast<TCustomEdit*>(f.memo) : f.edit;
    e->SetFocus();
    e->SetText(piece() + piece());
    for (int step = 0; step < 40; ++step) {
      const Integer n = static_cast<Integer>(e->Text().size());
      std::string what;
      switch (pick(9)) {
        case 0:
          what = piece();
          host.Type(what);
          break;
        case 1: {
          const Word key = keys[pick(keys.size())];
          const Word held[] = {0, VK_SHIFT, VK_CONTROL};
          const Word mod = held[pick(3)];
          what = "key " + std::to_string(key) + " with " + std::to_string(mod);
          if (mod)
            With(host, mod, key);
          else
            host.Press(key);
          break;
        }
        case 2:
          what = "Backspace";
          host.Press(VK_BACK, 8);
          break;
        case 3: {
          const Integer values[] = {INT_MIN, -1, 0, n / 2, n + 1, INT_MAX, static_cast<Integer>(pick(n + 1))};
          const Integer v = values[pick(7)];
          what = "SelStart " + std::to_string(v);
          e->SetSelStart(v);
          break;
        }
        case 4: {
          const Integer values[] = {INT_MIN, -1, 1, 2, INT_MAX, static_cast<Integer>(pick(n + 1))};
          const Integer v = values[pick(6)];
          what = "SelLength " + std::to_string(v);
          e->SetSelLength(v);
          break;
        }
        case 5:
          what = piece();
          e->SetSelText(what);
          break;
        case 6:
          what = piece();
          Clipboard()->SetAsText(what);
          With(host, VK_CONTROL, 'V');
          break;
        case 7:
          what = "Ctrl+Z";
          With(host, VK_CONTROL, 'Z');
          break;
        default: {
          const Integer x = static_cast<Integer>(pick(static_cast<size_t>(e->Width())));
          const Integer y = static_cast<Integer>(pick(static_cast<size_t>(e->Height())));
          what = "click";
          host.Click(e->Left() + x, e->Top() + y);
          break;
        }
      }
      const String& t = e->Text();
      const std::vector<Integer> stops = ctl::ClusterStops(t, 0, static_cast<Integer>(t.size()));
      auto isStop = [&](Integer p) { return std::binary_search(stops.begin(), stops.end(), p); };
      const Integer a = e->SelStart(), b = a + e->SelLength();
      if (!(isStop(a) && isStop(b) && e->SelLength() >= 0 &&
            isStop(e == f.edit ? f.edit->CaretIndex() : f.memo->CaretIndex()))) {
        ADD_FAILURE() << "program " << program << " step " << step << " (" << what << "): selection " << a << ".." << b
                      << " in a text of " << t.size() << " bytes";
        return;
      }
    }
  }
}

// The caret stops found around a place, from a few characters before it to a few after,
// are those of its whole paragraph: random texts of characters that join in many ways,
// stepped through and cut into random ranges.
TEST(TextEditing, StopsAroundAPlaceAreThoseOfTheWholeParagraph) {
  // Also letters that join in Indic scripts, a wide letter, a control and cut-off sequences.
  std::vector<std::string> pieces = JoiningPieces;
  pieces.insert(pieces.end(), {"\xE0\xA4\x95", "\xE0\xA5\x8D", "\xE4\xB8\x80", "\x01", "\xE2\x88", "\xF0\x9F"});
  std::mt19937 random(29);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 400; ++round) {
    std::string t;
    // Runs of one piece too: long stretches with no fresh start inside.
    for (size_t k = 1 + pick(60); k > 0; --k) {
      const std::string& p = pieces[pick(pieces.size())];
      for (size_t r = pick(4) == 0 ? 1 + pick(12) : 1; r > 0; --r) t += p;
    }
    const Integer n = static_cast<Integer>(t.size());
    // Each paragraph segmented whole, as a text of its own.
    std::vector<Integer> whole{0};
    for (Integer first = 0; first < n;) {
      const size_t nl = t.find('\n', static_cast<size_t>(first));
      const Integer last = nl == std::string::npos ? n : static_cast<Integer>(nl) + 1;
      const std::vector<Integer> p = ctl::ParagraphStops(t, first, last);
      whole.insert(whole.end(), p.begin() + 1, p.end());
      first = last;
    }
    SCOPED_TRACE(::testing::PrintToString(t));
    ASSERT_EQ(ctl::ClusterStops(t, 0, n), whole);
    const auto [right, left] = StopsByStepping(t);
    ASSERT_EQ(right, whole);
    ASSERT_EQ(left, whole);
    for (int k = 0; k < 10; ++k) {
      Integer i = static_cast<Integer>(pick(static_cast<size_t>(n) + 1)),
              j = static_cast<Integer>(pick(static_cast<size_t>(n) + 1));
      if (i > j) std::swap(i, j);
      std::vector<Integer> expected{i};
      for (Integer q : whole)
        if (q > i && q < j) expected.push_back(q);
      if (j > i) expected.push_back(j);
      ASSERT_EQ(ctl::ClusterStops(t, i, j), expected) << i << ".." << j;
      const auto at = std::upper_bound(whole.begin(), whole.end(), i);
      ASSERT_EQ(ctl::CharStart(t, i), *(at - 1)) << i;
      ASSERT_EQ(ctl::CharEnd(t, i), *(at - 1) == i ? i : *at) << i;
    }
  }
}

// In one long line a key and the repaint after it segment and measure the characters around
// the caret and in view, not the whole line, and the picture is the one a short line with
// the same characters in view gives.
TEST(TextEditing, KeysInALongLineWorkOnTheTextInView) {
  String tail;
  for (int i = 0; tail.size() < 3000; ++i) tail += i % 3 ? "word " : "caf\xC3\xA9 \xE4\xB8\x80\xE4\xBA\x8C ";
  String line;
  while (line.size() < 300000) line += tail;
  struct Case {
    const char* what;
    bool memo;
    char password;
  };
  for (const Case c : {Case{"edit", false, 0}, Case{"memo", true, 0}, Case{"password", false, '*'}}) {
    SCOPED_TRACE(c.what);
    TForm form;
    form.SetBounds(0, 0, 400, 240);
    auto make = [&](const String& Text, Integer Top) {
      TCustomEdit* e = c.memo ? static_cast<TCustomEdit*>(new TMemo(&form)) : new TEdit(&form);
      e->SetParent(&form);
      e->SetBounds(10, Top, 300, c.memo ? 90 : 21);
      e->SetPasswordChar(c.password);
      e->SetText(Text);
      return e;
    };
    TCustomEdit* longer = make(line, 10);
    TCustomEdit* shorter = make(tail, 120);
    THostDriver host(&form);
    longer->SetFocus();
    longer->SetSelStart(static_cast<Integer>(line.size()));
    host.Paint();
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"End", [&] { host.Press(VK_END); }},
        {"x", [&] { host.Press('X', 'x'); }},
        {"Backspace", [&] { host.Press(VK_BACK, 8); }},
        {"Left", [&] { host.Press(VK_LEFT); }},
        {"Shift+Left", [&] { With(host, VK_SHIFT, VK_LEFT); }},
        {"Right", [&] { host.Press(VK_RIGHT); }},
        {"a click", [&] { host.Click(longer->Left() + 150, longer->Top() + 10); }},
        {"End again", [&] { host.Press(VK_END); }},
        {"x again", [&] { host.Press('X', 'x'); }},
    };
    for (const auto& [name, step] : steps) {
      SCOPED_TRACE(name);
      const int64_t before = ctl::SegmentedCodePoints();
      step();
      host.Paint();
      EXPECT_LT(ctl::SegmentedCodePoints() - before, 5000);
    }
    EXPECT_TRUE(longer->Text() == line + "x");

    // Both show their end with the caret after it: the same pixels.
    std::vector<TColor> seen;
    for (Integer y = 0; y < longer->Height(); ++y)
      for (Integer x = 0; x < longer->Width(); ++x) seen.push_back(host.Pixel(longer->Left() + x, longer->Top() + y));
    shorter->SetFocus();
    shorter->SetSelStart(static_cast<Integer>(tail.size()));
    host.Press('X', 'x');
    host.Paint();
    size_t k = 0, differ = 0;
    for (Integer y = 0; y < shorter->Height(); ++y)
      for (Integer x = 0; x < shorter->Width(); ++x)
        differ += host.Pixel(shorter->Left() + x, shorter->Top() + y) != seen[k++];
    EXPECT_EQ(differ, 0u);
  }
}

// The edit and the memo measure the caret and a click from offsets they remember near the
// caret: after edits anywhere on the line, another font or a password character, each answer
// is still the one the whole line measured at once gives.
TEST(TextEditing, CaretAndClickOffsetsAreThoseOfTheWholeLine) {
  std::mt19937 random(41);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto piece = [&](bool lineEnds) {
    std::string s;
    for (size_t k = 1 + pick(6); k > 0; --k) {
      const std::string& p = JoiningPieces[pick(JoiningPieces.size())];
      s += !lineEnds && p.find('\n') != std::string::npos ? "w" : p;
    }
    return s;
  };
  TEditForm f;
  THostDriver host(&f.form);
  // The caret line's stops measured whole, and the edit's answers for some of them.
  auto check = [&](auto* e, bool multiLine, const std::string& what) {
    const String& t = e->Text();
    const Integer caret = e->CaretIndex();
    Integer a = 0, b = static_cast<Integer>(t.size());
    if (multiLine) {
      const size_t nl = t.rfind('\n', static_cast<size_t>(std::max(caret - 1, 0)));
      a = caret == 0 || nl == std::string::npos ? 0 : static_cast<Integer>(nl) + 1;
      b = static_cast<Integer>(std::min(t.find('\n', static_cast<size_t>(caret)), t.size()));
      if (b > a && t[static_cast<size_t>(b - 1)] == '\r') --b;
    }
    TCanvas canvas;
    canvas.Font()->Assign(e->Font());
    const char pw = e->PasswordChar();
    const ctl::TLineStops whole = ctl::MeasureLine(
        t, a, b, [&](const String& Piece) { return canvas.TextWidth(pw != 0 ? String(1, pw) : Piece); });
    const TPoint start = e->CaretPoint(a);
    for (int k = 0; k < 4; ++k) {
      const Integer p = k == 0 ? caret : whole.Pos[pick(whole.Pos.size())];
      ASSERT_EQ(e->CaretPoint(p).X - start.X, whole.XOf(p)) << what << ": the stop at " << p << " of " << t.size();
    }
    for (int k = 0; k < 4; ++k) {
      const Integer x = static_cast<Integer>(pick(static_cast<size_t>(e->Width())));
      ASSERT_EQ(e->PosAtPoint(x, start.Y + 1), whole.Nearest(x - start.X)) << what << ": a click at " << x;
    }
  };
  for (int program = 0; program < 12; ++program) {
    const bool memo = program % 2 != 0;
    TCustomEdit* e = memo ? static_cast<TCustomEdit*>(f.memo) : f.edit;
    e->SetFocus();
    e->Font()->SetHeight(-13);
    e->SetPasswordChar(0);
    String text;
    for (size_t k = 20 + pick(60); k > 0; --k) text += piece(memo && pick(8) == 0);
    e->SetText(text);
    for (int step = 0; step < 20; ++step) {
      const Integer n = static_cast<Integer>(e->Text().size());
      std::string what;
      switch (pick(8)) {
        case 0:
          what = "typing";
          host.Type(piece(memo));
          break;
        case 1: {
          const Word keys[] = {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_DELETE, VK_BACK};
          const Word key = keys[pick(6)];
          what = "key " + std::to_string(key);
          host.Press(key, key == VK_BACK ? 8 : 0);
          break;
        }
        case 2:
          what = "SelStart";
          e->SetSelStart(static_cast<Integer>(pick(static_cast<size_t>(n) + 1)));
          break;
        case 3:
          what = "a replacement before the caret";
          e->SetSelStart(static_cast<Integer>(pick(static_cast<size_t>(e->SelStart()) + 1)));
          e->SetSelLength(static_cast<Integer>(pick(8)));
          e->SetSelText(piece(memo));
          break;
        case 4: {
          const Integer heights[] = {-10, -13, -18};
          what = "another font";
          e->Font()->SetHeight(heights[pick(3)]);
          if (pick(2) == 0) e->Font()->SetStyle(pick(2) ? TFontStyles{fsBold} : TFontStyles{});
          break;
        }
        case 5:
          what = "a password";
          e->SetPasswordChar(pick(2) ? '*' : 0);
          break;
        case 6:
          what = "Ctrl+Z";
          With(host, VK_CONTROL, 'Z');
          break;
        default:
          what = "click";
          host.Click(e->Left() + static_cast<Integer>(pick(static_cast<size_t>(e->Width()))), e->Top() + 5);
          break;
      }
      host.Paint();
      if (memo)
        check(f.memo, true, what);
      else
        check(f.edit, false, what);
      if (HasFatalFailure()) return;
    }
  }
}
