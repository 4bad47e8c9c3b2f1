// Glyph buttons, a colour gradient, the colour pickers, the mark selector and a
// thumbnail grid on one form, driven through the headless host: a radio group is
// switched, a mark picked and a slide selected. The form is saved as pickers.png (or to
// the path given as the first argument).
#include <cstdio>
#include <string>

#include "platform/plat_controls.h"
#include "qelcontrols/Qel_colbut.h"
#include "qelcontrols/Qel_colsel.h"
#include "qelcontrols/Qel_gradfl.h"
#include "qelcontrols/Qel_marksel.h"
#include "qelcontrols/Qel_onoffbut.h"
#include "qelcontrols/Qel_thumbnails.h"

#include "show.h"

using namespace plat;

int main(int argc, char** argv) {
  const std::string out = argc > 1 && std::strcmp(argv[1], "--show") != 0 ? argv[1] : "pickers.png";
  TForm* mainForm = nullptr;
  Application()->CreateForm(mainForm);
  TForm& form = *mainForm;
  form.SetBounds(0, 0, 780, 420);
  form.SetColor(clCream);

  // Three glyph buttons in one radio group, the last one drawn transparently.
  Qel_onoffbut::TOnOffBut* buttons[3];
  const Qel_onoffbut::TOnOffButStyle styles[3] = {Qel_onoffbut::oobsRadioBut, Qel_onoffbut::oobsLedRedGreen,
                                                  Qel_onoffbut::oobsBulb};
  for (int i = 0; i < 3; ++i) {
    auto* b = new Qel_onoffbut::TOnOffBut(&form);
    b->SetParent(&form);
    b->SetButtonStyle(styles[i]);
    b->SetBounds(10 + 110 * i, 10, 100, 100);
    b->SetBottomText("Option " + std::to_string(i + 1));
    b->SetAllowAllOff(false);
    b->SetGroupIndex(1);
    buttons[i] = b;
  }
  buttons[2]->SetTransparent(true);

  auto* grad = new Qel_gradfl::TGradFill(&form);
  grad->SetParent(&form);
  grad->SetBounds(10, 120, 160, 120);
  grad->SetFillType(Qel_gradfl::gtMidBandVert);
  grad->SetNrColors(15);
  grad->SetGridMode(Qel_gradfl::gmHoriz);
  grad->SetFrameStyle(Qel_qelbase::fsLowered);

  auto* sel = new Qel_colsel::TColSel(&form);
  sel->SetParent(&form);
  sel->SetBounds(180, 120, 150, 22);
  sel->LoadExtendedPalette();
  sel->SetAllColorEditFlags();
  sel->SetSelColor(clTeal);

  auto* colour = new Qel_colbut::TColorButton(&form);
  colour->SetParent(&form);
  colour->SetBounds(180, 150, 150, 40);
  colour->SetColor(clMaroon);
  colour->SetCaption("Colour");
  colour->Font()->SetColor(clWhite);

  auto* marks = new Qel_marksel::TMarkSel(&form);
  marks->SetParent(&form);
  marks->SetBounds(10, 250, 236, 160);

  auto* thumbs = new Qel_thumbnails::TThumbnails(&form);
  thumbs->SetParent(&form);
  thumbs->SetBounds(350, 10, 420, 400);
  thumbs->SetSlideSize(80);
  thumbs->SetMax(30);
  thumbs->OnImageRequest = [](TObject*, int32_t id, Qel_thumbnails::TImageRequestProcessing& how, int32_t& mark,
                              TBitmap* img) {
    if (id % 3 == 0) return;  // every third slide stays empty
    how = Qel_thumbnails::irpShowSlide;
    img->SetSize(64, id % 2 ? 40 : 90);
    img->Canvas()->Brush()->SetColor(RGB(static_cast<Byte>(40 * id), 120, static_cast<Byte>(255 - 20 * id)));
    img->Canvas()->FillRect({0, 0, img->Width(), img->Height()});
    if (id % 4 == 0) mark = 4;
  };

  THostDriver person(&form);
  person.Paint();                        // the controls lay out what they show when they are painted
  person.Click(10 + 110 + 50, 10 + 50);  // the second button of the group
  person.Click(10 + 80, 250 + 60);       // a mark
  int x = 0, y = 0;
  thumbs->CalcSlidePos(5, x, y);
  person.Click(350 + x + 30, 10 + y + 30);  // slide 5
  person.MouseMove(350 + 200, 10 + 200);    // hover another slide
  person.SaveToPng(out);

  std::printf("radio group: %d %d %d\n", buttons[0]->OnOff(), buttons[1]->OnOff(), buttons[2]->OnOff());
  std::printf("picked mark %d, selected slide %d, colour %s\n", marks->Selected(), thumbs->FirstSelectedSlide(),
              sel->SelColorID().c_str());
  std::printf("saved %s\n", out.c_str());
  return ShowMainForm(argc, argv, "Pickers");
}
