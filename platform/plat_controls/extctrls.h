// The panel, the speed button and the push button, drawn by us.
//
// A panel is a windowed container with bevels and a caption. A speed button is a graphic
// control (it never takes the focus): it shows itself pressed while the left button is
// held on it and fires OnClick on a release inside it; with a GroupIndex it stays down
// when clicked, and the other buttons of its group on the same parent come up. A push
// button (TButton) is a windowed control in the tab order that looks like a speed button
// and also answers the keyboard: a press of the mouse gives it the focus, the focused
// button wears a dark frame and a dotted one inside, Enter clicks it, and Space shows it
// pressed and clicks it when let go.
#pragma once

#include <memory>

#include "platform/plat_controls/controls.h"
#include "platform/plat_export.h"

QEL_API_BEGIN

namespace plat {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle };

class TCustomPanel : public TCustomControl {
 public:
  // 185 x 41, button face, raised outer bevel of one pixel, centred caption.
  explicit TCustomPanel(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TCustomPanel"; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  Integer BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(Integer Value);
  Integer BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  // Kept for the host's themed drawing; a panel here always fills with its Color.
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value) { FParentBackground = Value; }

 protected:
  void Paint() override;

 private:
  String FCaption;
  TAlignment FAlignment = taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  Integer FBevelWidth = 1;
  Integer FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FShowCaption = true;
  bool FParentBackground = true;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
  String ClassName() const override { return "TPanel"; }
};

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
 public:
  // 23 x 22.
  explicit TSpeedButton(TComponent* AOwner = nullptr);
  ~TSpeedButton() override;
  String ClassName() const override { return "TSpeedButton"; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  // The picture beside the caption; its bottom-left pixel's colour is transparent.
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // Pixels between glyph and caption (4 by default).
  Integer Spacing() const { return FSpacing; }
  void SetSpacing(Integer Value);
  // Drawn without a frame until the mouse is over it.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);

  // Buttons of one group (GroupIndex above 0, same parent) are down one at a time.
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer Value);
  // Only in a group: clicking the down button brings it up.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  bool Down() const { return FDown; }
  // Only in a group; brings the group's other buttons up.
  void SetDown(bool Value);

  // The drawn state: bsDown while pressed or Down.
  TButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseInControl; }
  // Fires OnClick as a click of the user does (not for a disabled button).
  void Click() override;

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  QEL_HIDDEN void UpdateExclusive();

  String FCaption;
  std::unique_ptr<TBitmap> FGlyph;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FSpacing = 4;
  bool FFlat = false;
  Integer FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  TButtonState FState = bsUp;
  bool FDragging = false;
  bool FMouseInControl = false;
};

class TButton : public TCustomControl {
 public:
  // 75 x 25, button face, a tab stop.
  explicit TButton(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TButton"; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  // Drawn pressed (the mouse or Space holds it down).
  bool Pressed() const { return FPressed; }
  // Fires OnClick as a click of the user does (not for a disabled button).
  void Click() override;

 protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  QEL_HIDDEN void SetPressed(bool Value);

  String FCaption;
  bool FPressed = false;
  bool FDragging = false;   // the left button went down on it and is held
  bool FSpaceDown = false;  // Space went down on it and is held
};

}  // namespace plat

QEL_API_END
