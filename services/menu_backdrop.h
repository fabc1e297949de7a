// The blurred snapshot of the frame a menu opened on, drawn behind the menu and darkening
// frame by frame; released when the menu ends.
#pragma once
#include "platform/drawing.h"
#include "services/game_kit.h"

class MenuBackdrop {
 public:
  MenuBackdrop() {
    image_ = GameKit::CreateBlankImage(1280, 720);
    Kit::CopyScreenToImage(0, 0, 1280, 720, image_);
    Kit::FilterImage(image_, 1, 16, 1400);
  }
  ~MenuBackdrop() {
    if (image_ != -1) GameKit::ReleaseHandle(image_);
  }
  MenuBackdrop(const MenuBackdrop&) = delete;
  MenuBackdrop& operator=(const MenuBackdrop&) = delete;
  // Alpha-blended at the current strength, which falls by 8 a draw until it reaches 127.
  void Draw() {
    GameKit::SetBlendMode(1, strength_);
    GameKit::DrawImage(0, 0, image_, 0);
    if (strength_ > 128) strength_ -= 8;
  }

 private:
  ObjectHandle image_ = -1;
  int strength_ = 255;
};
