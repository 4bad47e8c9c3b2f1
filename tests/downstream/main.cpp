// Uses a matrix, a string routine and the canvas through the installed headers, and checks
// that the version its headers give and the one of the library it loads are the package's
// (QEL_EXPECTED_VERSION, from the build). With the argument "show", shows a form instead:
// prints the text of the exception that stops it and returns 3 (scripts/downstream.sh runs it
// where the desktop host is not installed).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <platform/plat_controls.h>
#include <platform/plat_graphics.h>
#include <qelcore/Qel_stringl.h>
#include <qelcore/qel_version.h>
#include <qelnumerics/Qel_matrix.h>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "show") == 0) {
    try {
      plat::TForm* form = nullptr;
      plat::Application()->CreateForm(form);
      plat::Application()->Run();
    } catch (const std::exception& error) {
      std::printf("%s\n", error.what());
      return 3;
    }
    return 0;
  }

  Qel_matrix::TMatrix m;
  m.Resize(2, 2);
  m.SetVal(1, 1, 4);
  m.SetVal(2, 1, 7);
  m.SetVal(1, 2, 2);
  m.SetVal(2, 2, 6);
  if (!m.Invert()) return 1;

  const std::string text = Qel_stringl::strff(m.GetVal(1, 1), 8, 3);

  plat::TBitmap picture(8, 8);
  picture.Canvas()->Brush()->SetColor(plat::clRed);
  picture.Canvas()->FillRect(plat::Rect(0, 0, 4, 4));
  const bool red = picture.Canvas()->Pixels(1, 1) == plat::clRed;

  const std::string parts = std::to_string(QEL_VERSION_MAJOR) + "." + std::to_string(QEL_VERSION_MINOR) + "." +
                            std::to_string(QEL_VERSION_PATCH);
  const bool version = parts == QEL_VERSION_STRING && std::strcmp(QEL_VERSION_STRING, QEL_EXPECTED_VERSION) == 0 &&
                       std::strcmp(qelcore::Version(), QEL_EXPECTED_VERSION) == 0;

  std::printf("inverse(1,1) = %s, red pixel: %s, version %s (headers %s, package %s)\n", text.c_str(),
              red ? "yes" : "no", qelcore::Version(), parts.c_str(), QEL_EXPECTED_VERSION);
  return text == "   0.600" && red && version ? 0 : 2;
}
