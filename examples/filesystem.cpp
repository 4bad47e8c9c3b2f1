// File names, drives, a tree copied with progress, scans, the trash, passwords and the save
// dialog answered by the host. Everything happens in a fresh folder below the temporary
// folder; the trash used is a private one inside it, not the user's. With --show, a window
// offers the save dialog to the person instead.
#include <stdlib.h>

#include <cstdio>
#include <fstream>

#include "platform/plat_controls.h"
#include "platform/plat_dialogs.h"
#include "qelcore/qelcore.h"

#include "show.h"

using namespace Qel_filesys;
using plat::String;

namespace {

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before any later call reads it.
void Write(const String& Path, const String& Text) { std::ofstream(Path) << Text; }

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp needs a writable template ending in XXXXXX. It replaces those characters in place,
  // which is why tmpl.data() is passed and tmpl then names the new folder.
  String tmpl = GetTempDir() + "qel-filesystem-XXXXXX";
  if (GetTempDir().empty() || mkdtemp(tmpl.data()) == nullptr) {
    std::printf("no temporary folder\n");
    return 1;
  }
  // The trailing slash lets every path below be formed by plain concatenation.
  const String root = tmpl + "/";
  // Setting XDG_DATA_HOME before any trash call puts the freedesktop home trash under root, so
  // DelDirTree(root) at the end removes it too.
  setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);

  std::printf("-- names\n");
  const String report = "/home/user/projects/2024/measurements/report.tar.gz";
  std::printf("StripExtension       %s\n", StripExtension(report).c_str());
  std::printf("InsertBeforeFileExt  %s\n", InsertBeforeFileExt("_old", report).c_str());
  std::printf("ParentDir            %s\n", ParentDir(report).c_str());
  std::printf("AbridgeFilePath(30)  %s\n", AbridgeFilePath(report, 30).c_str());
  std::printf("EnsureDefaultFileExt %s\n", EnsureDefaultFileExt("notes", "txt").c_str());
  std::printf("Replace invalid      %s\n", ReplaceInvalidFileNameChars("a:b?c*d", '_').c_str());
  // The path leaves root through "..", comes back in by the folder's own name and adds "./x", so
  // it names the file x inside root.
  std::printf("DOSToWinPath         %s\n", DOSToWinPath(root + "../" + StripPath(tmpl) + "/./x").c_str());

  std::printf("-- drives (mount points)\n");
  plat::TStringList drives;
  BuildDriveList(&drives);
  // A drive's index in the list is also its drive number for GetDiskDriveType and
  // DiskFreeExtended. Free space is a long double, hence %Lf.
  for (plat::Integer i = 0; i < drives.Count(); ++i)
    std::printf("%2d  type %d  %-30s %14.0Lf bytes free\n", i, GetDiskDriveType(static_cast<plat::Byte>(i)),
                drives.Strings(i).c_str(), DiskFreeExtended(static_cast<plat::Byte>(i)));
  std::printf("scratch folder on drive %d, read-only: %s\n", ExtractDrive(root), DirIsReadOnly(root) ? "yes" : "no");

  std::printf("-- a tree copied with progress\n");
  plat::ForceDirectories(root + "src/sub/deeper");
  Write(root + "src/a.txt", String(10000, 'a'));
  Write(root + "src/sub/b.txt", "bee");
  Write(root + "src/sub/deeper/c.csv", "1;2;3\n");
  // The feedback comes during each file and once more after it.
  int reported = 0;
  // Progress for a file may arrive several times while it copies. Printing only when Bytes equals
  // Size and Count is new reports each file once; a.txt is printed when its 10000 bytes are done.
  CopyFileTree(root + "src", root + "copy", true, [&](int64_t Bytes, int64_t Size, const String& Name, int Count) {
    if (Bytes != Size || Count == reported) return;
    reported = Count;
    std::printf("  file %d done: %s (%lld bytes)\n", Count, Name.c_str(), static_cast<long long>(Size));
  });
  std::printf("text files in the copy: %d; all files: %d\n", CountFiles(root + "copy/*.txt", true, nullptr),
              CountFiles(root + "copy/*", true, nullptr));
  std::printf("found c.csv at %s\n", FileDetect(root + "copy/c.csv").c_str());
  std::printf("moved to the (private) trash: %d\n", MoveToRecycleBin(root + "copy/*.txt"));
  // An empty returned string means the tree was deleted.
  std::printf("DelDirTree of the copy: '%s' (empty means done)\n", DelDirTree(root + "copy").c_str());

  std::printf("-- passwords (from the system's secure source)\n");
  std::printf("%s  %s  %s\n", InventPassword(8).c_str(), InventPassword(10, true, false).c_str(),
              InventPassword(12, true, true).c_str());

  // This branch returns on its own, so the host-answered dialog below runs only without --show.
  if (ShowWanted(argc, argv)) {
    // The person answers: a button opens the save dialog on screen, and an existing file
    // is only overwritten after a yes in a message box.
    using namespace plat;
    TForm* form = nullptr;
    Application()->CreateForm(form);
    form->SetBounds(0, 0, 420, 90);
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 50, 400, 16);
    label->SetCaption("No file chosen yet.");
    auto* button = new TSpeedButton(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 160, 25);
    button->SetCaption("Save results...");
    button->OnClick = [&](TObject*) {
      TUnivSaveDialog dialog;
      dialog.SetParameters(
          "filter=\"Text files|*.txt|All files|*.*\" ext=\"txt\" caption=\"Save results\" initialdir=\"" + root + "\"");
      // The person's choice among Yes, No and Cancel becomes the reply that decides whether the
      // existing file is replaced.
      dialog.OnOverwrite = [](TObject*, const String& Name, TModalResult& Reply) {
        Reply = MessageDlg(Name + " exists. Replace it?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel});
      };
      if (dialog.Execute()) label->SetCaption("Chosen: " + dialog.FileName());
    };
    int code = ShowMainForm(argc, argv, "Save dialog");
    DelDirTree(root);
    return code;
  }

  std::printf("-- the save dialog, answered by the host\n");
  // Installed before Execute, the hook stands in for the on-screen dialog. It types the name
  // itself and returns true, so Execute reports a chosen file.
  plat::FileSaveDialogHook = [](plat::TFileSaveDialog* Dialog, plat::Cardinal&) {
    std::printf("  dialog \"%s\" in %s with %zu file types; the user types results.csv\n", Dialog->Title.c_str(),
                Dialog->DefaultFolder.c_str(), Dialog->FileTypes.size());
    Dialog->SetEditText("results.csv");
    return true;
  };
  TUnivSaveDialog dialog;
  dialog.SetParameters("filter=\"Text files|*.txt|All files|*.*\" ext=\"txt\" caption=\"Save results\" initialdir=\"" +
                       root + "\"");
  if (dialog.Execute()) std::printf("  chosen: %s\n", dialog.FileName().c_str());

  DelDirTree(root);
  return 0;
}
