// The rotated label: a label whose caption is drawn at any angle (TextAngle, degrees,
// counter-clockwise) around the point (PosX, PosY), optionally kept at the centre of the
// control, with or without font smoothing, inside a frame of the library's frame styles.
// The caption is UTF-8. The label keeps its point centred through its own resize handling,
// whatever the application does with OnResize; automatic sizing never changes its size.
#pragma once

#include <string>

#include "platform/plat_controls.h"
#include "qelcore/Qel_qelbase.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace Qel_rotlab {

class TRotLab : public plat::TCustomLabel {
 public:
  explicit TRotLab(plat::TComponent* AOwner = nullptr);
  plat::String ClassName() const override { return "TRotLab"; }

  void AssignTo(plat::TPersistent* Dest) override;
  void Assign(plat::TPersistent* Source) override;

  int32_t TextAngle() const { return FTextAngle; }
  void SetTextAngle(int32_t Value);
  int32_t PosX() const { return FTextPosX; }
  void SetPosX(int32_t Value);
  int32_t PosY() const { return FTextPosY; }
  void SetPosY(int32_t Value);
  bool AutoCenter() const { return FAutoCenter; }
  void SetAutoCenter(bool Value);
  bool AntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool Value);
  // Which part of the text lies at the point: its start, centre or end.
  plat::TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(plat::TAlignment Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  plat::TColor Color() const { return FBgColor; }
  void SetColor(plat::TColor Value);
  Qel_qelbase::TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(Qel_qelbase::TFrameStyle Value);

  // PosX := Width div 2, PosY := Height div 2.
  void AdjustAutoCenter();
  // With a parent and AutoCenter on: re-centres and repaints.
  void ProcessResize(plat::TObject* Sender);

  void Paint() override;

 protected:
  void DoDrawText(plat::TRect& Rect, int32_t Flags) override;
  void Resize() override;

 private:
  void Repaint();

  int32_t FTextAngle = 0;
  int32_t FTextPosX = 10, FTextPosY = 10;
  bool FAntiAlias = true;
  bool FAutoCenter = true;
  plat::TColor FBgColor = plat::clBtnFace;
  bool FTransparent = true;
  plat::TAlignment FAlignment = plat::taCenter;
  Qel_qelbase::TFrameStyle FFrameStyle = Qel_qelbase::fsLowered;
  bool FReady = false;
};

}  // namespace Qel_rotlab

QEL_API_END
