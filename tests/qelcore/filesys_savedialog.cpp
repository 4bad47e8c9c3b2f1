// TUnivSaveDialog, with the platform dialog answered by a scripted hook.
#include <deque>

#include "tests/qelcore/filesys_helpers.h"
#include "qelcore/Qel_filesys.h"

using namespace Qel_filesys;
using namespace filesys_test;
using plat::Integer;
using plat::String;
using plat::TModalResult;

namespace {

// One scripted user action on the platform dialog.
struct TAnswer {
  // Typed replaces the edit text only when non-empty.
  String Typed;                   // the name typed into the edit field ("" keeps it)
  plat::Cardinal SelectType = 0;  // a file type chosen before confirming (0: none)
  bool Confirm = true;
  // Error is handed back through the hook's out-parameter. A nonzero code on a dialog that is not
  // confirmed surfaces as an EQELFileSysError.
  plat::Cardinal Error = 0;
};

// Installs a hook that plays the answers in turn and records what each dialog showed.
class ScriptedHost {
 public:
  explicit ScriptedHost(std::deque<TAnswer> Answers) : FAnswers(std::move(Answers)) {
    // The hook captures this, so the host must outlive every Execute it answers. Each dialog is
    // recorded before the answer is applied, so Seen holds what the dialog opened with. Once the
    // answers run out, every further dialog is cancelled.
    plat::FileSaveDialogHook = [this](plat::TFileSaveDialog* D, plat::Cardinal& Error) {
      Seen.push_back({D->Title, D->DefaultFolder, D->FileName, D->EditText(), D->FileTypeIndex, D->FileTypes.size(),
                      D->ParentWnd()});
      if (FAnswers.empty()) return false;
      TAnswer a = FAnswers.front();
      FAnswers.pop_front();
      if (!a.Typed.empty()) D->SetEditText(a.Typed);
      if (a.SelectType != 0) D->SelectFileType(a.SelectType);
      Error = a.Error;
      LastEdit = D->EditText();
      return a.Confirm;
    };
  }
  // The hook is cleared so that later tests, which may expect no host, never call into a destroyed
  // object.
  ~ScriptedHost() { plat::FileSaveDialogHook = nullptr; }

  struct TShown {
    String Title, Folder, FileName, Edit;
    plat::Cardinal TypeIndex;
    size_t TypeCount;
    uintptr_t Parent;
  };
  std::vector<TShown> Seen;
  String LastEdit;

 private:
  std::deque<TAnswer> FAnswers;
};

// Only EQELFileSysError is caught; any other exception propagates to the test. The marker text
// makes a missing throw show up in the comparison.
String MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EQELFileSysError& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace

TEST(SaveDialog, Defaults) {
  TUnivSaveDialog dlg;
  EXPECT_TRUE(dlg.UseStandardDialog());
  EXPECT_EQ(dlg.FilterIndex(), 1);
  EXPECT_EQ(dlg.ForbiddenDir(), "");
  EXPECT_EQ(dlg.ParentWnd(), 0u);
  EXPECT_EQ(dlg.FileName(), "");
  EXPECT_EQ(dlg.ClassName(), "TUnivSaveDialog");
}

TEST(SaveDialog, WithoutAHostTheDialogIsCancelled) {
  plat::FileSaveDialogHook = nullptr;
  TUnivSaveDialog dlg;
  dlg.SetFileName("/keep/me.txt");
  // Without a hook the dialog counts as cancelled and FileName stays as set.
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "/keep/me.txt");
}

TEST(SaveDialog, StandardDialogSettingsAndTheForcedExtension) {
  ScratchDir dir("dlg_ext");
  TUnivSaveDialog dlg;
  // Parameters are key="value" pairs. The filter pairs a description with a pattern, and the
  // unpaired "Odd" is dropped, leaving 2 types.
  dlg.SetParameters("filter=\"Text|*.txt|CSV|*.csv|Odd\" ext=\"txt\" caption=\"Save report\" initialdir=\"" +
                    dir.Path() + "\"");
  dlg.SetParentWnd(77);
  ScriptedHost host({{"report.csv"}, {"report"}});
  ASSERT_TRUE(dlg.Execute());
  // The forced "txt" replaces the typed ".csv" and is added to the bare "report". The name is
  // placed in initialdir.
  EXPECT_EQ(dlg.FileName(), dir / "report.txt");
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), dir / "report.txt");

  ASSERT_EQ(host.Seen.size(), 2u);
  EXPECT_EQ(host.Seen[0].Title, "Save report");
  EXPECT_EQ(host.Seen[0].Folder, dir.Path());
  EXPECT_EQ(host.Seen[0].TypeCount, 2u);  // the odd last part is dropped
  EXPECT_EQ(host.Seen[0].Parent, 77u);
  // The second run opens on the previous choice.
  EXPECT_EQ(host.Seen[1].FileName, dir / "report.txt");
  // The dialog gets the full previous path, while the edit field shows only the file name.
  EXPECT_EQ(host.Seen[1].Edit, "report.txt");
}

TEST(SaveDialog, TypeChangeRewritesTheExtension) {
  ScratchDir dir("dlg_type");
  TUnivSaveDialog dlg;
  dlg.SetParameters("filter=\"Text|*.txt|CSV|*.csv|All|*.*\" initialdir=\"" + dir.Path() + "\"");
  dlg.SetFileName(dir / "data.txt");
  ScriptedHost host({{"", 2}, {"", 3}});
  ASSERT_TRUE(dlg.Execute());
  // Choosing type 2 rewrites ".txt" to ".csv" and stores FilterIndex 2.
  EXPECT_EQ(dlg.FileName(), dir / "data.csv");
  EXPECT_EQ(dlg.FilterIndex(), 2);
  ASSERT_TRUE(dlg.Execute());  // "*.*" leaves the name alone
  EXPECT_EQ(dlg.FileName(), dir / "data.csv");
  EXPECT_EQ(dlg.FilterIndex(), 3);
}

TEST(SaveDialog, DialogErrorsAndCancellation) {
  TUnivSaveDialog dlg;
  dlg.SetName("dlg");
  dlg.SetFileName("/old/name.txt");
  dlg.SetFilterIndex(2);
  dlg.SetParameters("filter=\"A|*.a|B|*.b\" ext=txt");
  {
    ScriptedHost host({{"", 1, false, 0x3003}});
    // The error number is shown in hex after '$' and prefixed with the component name.
    EXPECT_EQ(MessageOf([&] { dlg.Execute(); }), "Component \"dlg\": Error in standard dialog (errnum = $3003).");
  }
  {
    // A cancelled dialog (error 0), even after a new name and type, changes nothing.
    ScriptedHost host({{"other.b", 1, false}});
    EXPECT_FALSE(dlg.Execute());
  }
  // Neither the failed run nor the cancelled one touched FileName or FilterIndex.
  EXPECT_EQ(dlg.FileName(), "/old/name.txt");
  EXPECT_EQ(dlg.FilterIndex(), 2);
}

TEST(SaveDialog, OwnSelectionHandler) {
  TUnivSaveDialog dlg;
  dlg.SetName("dlg");
  dlg.SetUseStandardDialog(false);
  // Without the standard dialog, OnFileSelect is required.
  EXPECT_EQ(MessageOf([&] { dlg.Execute(); }), "Component \"dlg\": File select dialog is not assigned");

  dlg.SetParameters("caption=\"x\"");
  dlg.SetFileName("/start.txt");
  String sawParams, sawName;
  dlg.OnFileSelect = [&](plat::TObject*, const String& Params, TModalResult& Action, String& Selected) {
    sawParams = Params;
    sawName = Selected;
    // The handler receives Parameters verbatim and the current FileName, with Action preset to
    // mrCancel.
    EXPECT_EQ(Action, plat::mrCancel);
    Selected = "/chosen.txt";
    Action = plat::mrOk;
  };
  // No existence test: no file counts as existing.
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "/chosen.txt");
  EXPECT_EQ(sawParams, "caption=\"x\"");
  EXPECT_EQ(sawName, "/start.txt");

  // A handler that gives up after changing the name leaves FileName as it was.
  dlg.OnFileSelect = [](plat::TObject*, const String&, TModalResult& Action, String& Selected) {
    Selected = "/elsewhere.txt";
    Action = plat::mrCancel;
  };
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "/chosen.txt");
}

TEST(SaveDialog, OverwriteQuestion) {
  TUnivSaveDialog dlg;
  dlg.SetName("dlg");
  dlg.SetUseStandardDialog(false);
  dlg.SetFileName("/first.txt");
  std::vector<String> offered = {"/a.txt", "/b.txt", "/c.txt"};
  size_t shown = 0;
  dlg.OnFileSelect = [&](plat::TObject*, const String&, TModalResult& Action, String& Selected) {
    Selected = offered[shown++ % offered.size()];
    Action = plat::mrOk;
  };
  dlg.OnFileCheck = [](plat::TObject*, const String& Name, bool& Exists) {
    // OnFileCheck gets Exists preset to false and decides it alone; here every name but "/c.txt"
    // exists.
    EXPECT_FALSE(Exists);
    Exists = Name != "/c.txt";
  };
  // "/a.txt" exists and no OnOverwrite is set, so Execute throws.
  EXPECT_EQ(MessageOf([&] { dlg.Execute(); }), "Component \"dlg\": Overwrite dialog is not assigned");

  // mrOk and mrAbort are refused as answers; the runs below use mrNo, mrYes and mrCancel.
  const std::pair<TModalResult, String> replies[] = {{plat::mrOk, "Invalid reply argument from overwrite dialog"},
                                                     {plat::mrAbort, "Invalid reply argument from overwrite dialog"}};
  for (const auto& [reply, reason] : replies) {
    shown = 0;
    dlg.OnOverwrite = [reply = reply](plat::TObject*, const String&, TModalResult& Answer) { Answer = reply; };
    EXPECT_EQ(MessageOf([&] { dlg.Execute(); }), "Component \"dlg\": " + reason);
  }

  // mrNo asks again: "/a.txt" and "/b.txt" exist and are declined, "/c.txt" is new.
  shown = 0;
  std::vector<String> asked;
  dlg.OnOverwrite = [&](plat::TObject*, const String& Name, TModalResult& Answer) {
    // The answer is preset to mrNo, which shows the selection again until a name that does not
    // exist is chosen.
    EXPECT_EQ(Answer, plat::mrNo);
    asked.push_back(Name);
  };
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "/c.txt");
  EXPECT_EQ(asked, (std::vector<String>{"/a.txt", "/b.txt"}));

  shown = 0;
  dlg.OnOverwrite = [](plat::TObject*, const String&, TModalResult& Answer) { Answer = plat::mrYes; };
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "/a.txt");
  // Starting at the second name gives "/b.txt", which exists. mrCancel then ends with false and
  // keeps "/a.txt".
  shown = 1;
  dlg.OnOverwrite = [](plat::TObject*, const String&, TModalResult& Answer) { Answer = plat::mrCancel; };
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), "/a.txt");
}

TEST(SaveDialog, StandardDialogAsksBeforeOverwritingARealFile) {
  ScratchDir dir("dlg_exists");
  WriteFile(dir / "there.txt", "x");
  TUnivSaveDialog dlg;
  dlg.SetFileName(dir / "there.txt");
  // Without OnFileCheck the real file system is asked. The empty answer keeps "there.txt", which
  // exists, and the untouched mrNo shows the dialog again. "new.txt" is then joined to the same
  // folder.
  ScriptedHost host({{""}, {"new.txt"}});
  std::vector<String> asked;
  dlg.OnOverwrite = [&](plat::TObject*, const String& Name, TModalResult&) { asked.push_back(Name); };
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(asked, (std::vector<String>{dir / "there.txt"}));
  EXPECT_EQ(dlg.FileName(), dir / "new.txt");
}

TEST(SaveDialog, ForbiddenFolderByCanonicalPath) {
  ScratchDir dir("dlg_forbidden");
  std::filesystem::create_directories(dir / "Windows/system32");
  std::filesystem::create_directories(dir / "Win");
  std::filesystem::create_directories(dir / "other");
  std::filesystem::create_directory_symlink(dir / "Windows", dir / "alias");
  TUnivSaveDialog dlg;
  // Before SetForbiddenDir no folder is forbidden.
  EXPECT_FALSE(dlg.IsForbiddenDir(dir / "Windows/"));  // nothing is forbidden yet
  dlg.SetForbiddenDir(dir / "Windows");
  // The match ignores case, resolves ".." and links, and takes only whole folder names, so "Win"
  // is allowed. The empty path is never forbidden.
  const std::pair<String, bool> cases[] = {{dir / "windows/system32/", true},
                                           {dir / "Windows/system32/", true},
                                           {dir / "Win/", false},
                                           {dir / "other/../Windows/", true},
                                           {dir / "alias/", true},
                                           {dir / "alias/../other/", false},
                                           {"", false}};
  for (const auto& [path, forbidden] : cases) EXPECT_EQ(dlg.IsForbiddenDir(path), forbidden) << path;
}

TEST(SaveDialog, ForbiddenFolderReplies) {
  ScratchDir dir("dlg_forbidden_reply");
  std::filesystem::create_directories(dir / "secret");
  std::filesystem::create_directories(dir / "ok");
  TUnivSaveDialog dlg;
  dlg.SetForbiddenDir(dir / "secret");
  dlg.SetFileName(dir / "start.txt");

  // No handler: the folder is refused.
  {
    ScriptedHost host({{dir / "ok/../secret/x.txt"}});
    EXPECT_FALSE(dlg.Execute());
    // A refused choice leaves FileName as before.
    EXPECT_EQ(dlg.FileName(), dir / "start.txt");
  }
  std::vector<TModalResult> replies;
  std::vector<String> paths;
  dlg.OnForbiddenDir = [&](plat::TObject*, const String& Path, TModalResult& Reply) {
    // The reply is preset to mrYes. The handler gets the normalized folder with a trailing slash,
    // not the typed file path.
    EXPECT_EQ(Reply, plat::mrYes);
    paths.push_back(Path);
    Reply = replies[paths.size() - 1];
  };
  {
    // mrNo shows the dialog again; the second choice is allowed.
    replies = {plat::mrNo};
    ScriptedHost host({{dir / "secret/x.txt"}, {dir / "ok/y.txt"}});
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), dir / "ok/y.txt");
    EXPECT_EQ(paths, (std::vector<String>{dir / "secret/"}));
  }
  {
    paths.clear();
    replies = {plat::mrYes};
    ScriptedHost host({{dir / "secret/x.txt"}});
    EXPECT_TRUE(dlg.Execute());
    // mrYes accepts the forbidden folder.
    EXPECT_EQ(dlg.FileName(), dir / "secret/x.txt");
  }
  {
    paths.clear();
    replies = {plat::mrCancel};
    ScriptedHost host({{dir / "secret/z.txt"}});
    // mrCancel makes Execute return false and keeps the previous name.
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), dir / "secret/x.txt");
  }
}

TEST(SaveDialog, NumericParameters) {
  TUnivSaveDialog dlg;
  dlg.SetName("dlg");
  // Keys match without regard to case, and a comma serves as decimal point. "42abc" yields its
  // leading digits. A missing key gives "" as a string but throws for numbers, and an empty value
  // counts as not specified.
  dlg.SetParameters("scale=\"2,5\" Exp=1.5e2 n=\"42abc\" empty=\"\"");
  EXPECT_DOUBLE_EQ(dlg.ExtractParamAsDouble("scale"), 2.5);
  EXPECT_DOUBLE_EQ(dlg.ExtractParamAsDouble("exp"), 150.0);
  EXPECT_EQ(dlg.ExtractParamAsInt("N"), 42);
  EXPECT_EQ(dlg.ExtractParamAsString("missing"), "");
  EXPECT_EQ(MessageOf([&] { dlg.ExtractParamAsInt("missing"); }),
            "Component \"dlg\": missing is not specified in property Parameters");
  EXPECT_EQ(MessageOf([&] { dlg.ExtractParamAsDouble("empty"); }),
            "Component \"dlg\": empty is not specified in property Parameters");
}
