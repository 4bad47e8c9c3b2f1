// TMolForm: drawing the formula with raised mass numbers and lowered counts.
//
// The picture is composed off-screen: T holds the text in the text colour on the
// background, M the same text in black on white (the mask of a transparent control), B
// the finished picture of the control's size.
#include <string>

#include "platform/plat_math.h"
#include "qelmolecules/Qel_cdata.h"
#include "qelmolecules/Qel_cform.h"

namespace Qel_cform {

using namespace plat;

namespace {

// The text written at the same place into the picture and into the mask; returns its width.
Integer WriteBoth(TCanvas* T, TCanvas* M, Integer X, Integer Y, const std::string& Text) {
  T->TextOut(X, Y, Text);
  M->TextOut(X, Y, Text);
  return T->TextWidth(Text);
}

void SetFontSize(TCanvas* T, TCanvas* M, Integer Size) {
  T->Font()->SetSize(Size);
  M->Font()->SetSize(Size);
}

}  // namespace

void TMolForm::Paint() {
  if (!Visible() && !ComponentState().Contains(csDesigning)) return;

  // 1. The two sizes; the height fits twice a small "M".
  const Integer normalSize = Font()->Size();
  const auto smallSize = static_cast<Integer>(Round(0.8 * normalSize)) + 1;
  TBitmap T, M, B;
  TCanvas* tc = T.Canvas();
  TCanvas* mc = M.Canvas();
  tc->Font()->Assign(Font());
  mc->Font()->Assign(Font());
  tc->Font()->SetSize(smallSize);
  SetHeight(2 * tc->TextHeight("M"));
  tc->Font()->SetSize(normalSize);
  const Integer W = Width();
  const Integer H = Height();

  // 2. The three bitmaps.
  const TColor background = FTransparent ? clBlack : FColorBkg;
  B.SetSize(W, H);
  T.SetSize(2 * W, H);
  M.SetSize(2 * W, H);
  B.Canvas()->Brush()->SetColor(background);
  B.Canvas()->FillRect({0, 0, W, H});
  tc->Brush()->SetColor(background);
  tc->FillRect({0, 0, 2 * W, H});
  mc->Brush()->SetColor(clWhite);
  mc->FillRect({0, 0, 2 * W, H});
  tc->Font()->SetColor(FColorTxt);
  mc->Font()->SetColor(clBlack);

  // 3. and 4. The text, left to right from x = 1.
  Integer x = 1;
  if (FShowAsText) {
    x += WriteBoth(tc, mc, x, H / 5, FFormulStr);
  } else {
    for (size_t k = 0; k < static_cast<size_t>(FBFLeng); ++k) {
      if (FAtCnt[k] == 0) continue;
      const int32_t z = FAtNum[k];
      const int32_t mass = FAtWgt[k];
      std::string symbol;
      if (z == 1 && mass == 2 && FUseDeuterium) {
        symbol = "D";
      } else {
        symbol = Qel_cdata::CElemSymb(z);
        if (FIsotVis == ivAlways || (FIsotVis == ivSpecial && mass != Qel_cdata::IntAtWeight(z))) {
          SetFontSize(tc, mc, smallSize);
          x += WriteBoth(tc, mc, x, 0, std::to_string(mass));
          SetFontSize(tc, mc, normalSize);
        }
      }
      x += WriteBoth(tc, mc, x, H / 5, symbol);
      if (FAtCnt[k] > 1) {
        SetFontSize(tc, mc, smallSize);
        x += WriteBoth(tc, mc, x, H / 4 + smallSize, std::to_string(FAtCnt[k]));
        SetFontSize(tc, mc, normalSize);
      }
    }
  }

  // 5. Place the text by the alignment, cutting what does not fit.
  TRect S{1, 1, x, H};
  TRect D{1, 1, x, H};
  if (FAlignment == taRightJustify) {
    if (W < x) {
      S.Left = x - W;
      x = W;
    }
    D = {W - x, 1, W, H};
  } else if (FAlignment == taCenter) {
    if (W < x) {
      S.Left = (x - W) / 2;
      S.Right = W + S.Left;
      x = W;
    }
    D.Left = (W - x) / 2;
    D = {D.Left, 1, D.Left + x, H};
  }
  B.Canvas()->CopyRect(D, tc, S);

  // 6. Onto the control: a transparent one clears the letters' pixels through the mask
  // and adds the coloured letters over them, leaving the rest as it was.
  TCanvas* canvas = Canvas();
  if (FTransparent) {
    canvas->SetCopyMode(cmSrcAnd);
    canvas->CopyRect(D, mc, S);
    canvas->SetCopyMode(cmSrcPaint);
    canvas->Draw(0, 0, &B);
  } else {
    canvas->SetCopyMode(cmSrcCopy);
    canvas->Draw(0, 0, &B);
  }
  canvas->SetCopyMode(cmSrcCopy);
}

}  // namespace Qel_cform
