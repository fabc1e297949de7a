// The talk window (two portraits over a text box that opens from the left) with its advance
// rule, shared by the prologue, the stages' talks and the tutorial.
#include "services/talk_window.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/input.h"
#include "services/kit_adapter.h"
#include "services/screen_kit.h"
#include "state/asset_tables.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr int kClosingTalkStart = 100090;  // closing talks of a stage start at frame 100000

ObjectHandle FaceOf(const ObjectHandle* faces, int count, int face) {
  return (face >= 0 && face < count) ? faces[face] : -1;
}

// Eases a portrait toward the target of its mode and sets the tint; false for an unknown
// mode (the portrait stays where it is, the tint as it was).
void MovePortrait(TalkPortrait& p, int listeningX, int speakingX, int outX) {
  int target;
  switch (p.mode) {
    case 0:
      ShellKit::SetDrawTint(192, 192, 192);
      target = listeningX;
      break;
    case 1:
      ShellKit::SetDrawTint(255, 255, 255);
      target = speakingX;
      break;
    case 2:
      ShellKit::SetDrawTint(255, 255, 255);
      target = outX;
      break;
    default:
      return;
  }
  p.x += (target - p.x) / 10;
}

}  // namespace

void AdvanceTalkLine() {
  if (frameCounter <= 90 || talkActive != 1) return;
  if (stageCleared != 0 && frameCounter < kClosingTalkStart) return;
  const int pad = Kit::ReadPadBits(1);
  if (talkAdvanceAge > 15 && (keyState[KEY_Z] == 1 || (pad & PAD_BUTTON_0) != 0)) {
    talkLine += 1;
    talkAdvanceAge = 0;
    soundRequest = 8;
  }
  if (keyState[KEY_Q] == 1 || (pad & 0x100) != 0) {
    talkLine += 1;
    talkAdvanceAge = 0;
    soundRequest = 8;
  }
}

void DrawTalkWindow() {
  ShellKit::EnableDepthTest3D(0);
  ShellKit::EnableDepthWrite3D(0);
  if (talkBoxWidth < 1200) talkBoxWidth = std::min(talkBoxWidth + 60, 1200);

  MovePortrait(leftPortrait, -170, -90, -750);
  ShellKit::SetBlendMode(0, 0);
  ScreenKit::DrawImageMirrored(leftPortrait.x, leftPortrait.y, FaceOf(talkFacesLeft, 8, leftPortrait.face), 1);
  MovePortrait(rightPortrait, 910, 830, 1430);
  ShellKit::SetBlendMode(0, 0);
  ShellKit::DrawImage(rightPortrait.x, rightPortrait.y, FaceOf(talkFacesRight, 8, rightPortrait.face), 1);

  ShellKit::SetBlendMode(0, 0);
  ShellKit::SetDrawTint(192, 192, 192);
  ScreenKit::DrawImageStretched(40, 520, 40 + talkBoxWidth, 700, talkBoxImage, 1);

  ShellKit::SetDefaultFontSize(36);
  ShellKit::SetDefaultFontWeight(1);
  talkText[TALK_TEXT_SIZE - 1] = '\0';
  ShellKit::DrawTextLine(80, 560, Kit::MakePackedColor(255, 255, 255), talkText);

  ShellKit::EnableDepthTest3D(1);
  ShellKit::EnableDepthWrite3D(1);
}
