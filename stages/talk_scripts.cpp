// The stage talk scripts: each line index of a stage sets the heroine's portrait and text,
// or slides her out, fades the music or ends the scene.
#include "stages/talk_scripts.h"

#include <array>
#include <string>

#include "platform/services.h"
#include "services/talk_window.h"
#include "services/text_copy.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr int kEndingFirstLine = 100;
constexpr int kEndingEndLine = 104;
constexpr int kEndingWindowFrame = 100060;
constexpr int kKeep = -1;

enum class Cue { kText, kFadeText, kSlideOut, kEnd };

// Faces of talkFacesLeft.
enum Face { kNormal = 0, kTroubled = 1, kSurprised = 2, kSmile = 3, kGrin = 4, kAtALoss = 5 };

struct TalkEntry {
  int line;
  Cue cue;
  int mode;  // leftPortrait.mode to set, or kKeep
  int face;
  const char* utf8;
};

// Stage 1: the first floor of the tower, where floating panels drift in the void.
constexpr TalkEntry kStage1Script[] = {
    {0, Cue::kText, kKeep, kNormal, "――宝塔・第一層\n浮遊回廊"},
    {1, Cue::kText, 1, kGrin, "ふふん、ここが宝塔の中かあ。\n魔物なんて、さくっと片づけちゃおう！"},
    {2, Cue::kText, kKeep, kNormal, "足もとの板、ぜんぶ宙に浮いてる……\n落ちないように気をつけなきゃ。"},
    {3, Cue::kText, kKeep, kTroubled, "うわ、もう気配がする。\nけっこう数が多いかも……。"},
    {4, Cue::kSlideOut, kKeep, 0, nullptr},
    {5, Cue::kEnd, kKeep, 0, nullptr},
    {100, Cue::kText, 1, kSmile, "やった！ 第一層、突破！"},
    {101, Cue::kText, kKeep, kNormal, "あのまんまるの魔物、\nこの階のぬしだったみたいだね。"},
    {102, Cue::kText, kKeep, kAtALoss, "……でも上の階から、\nもっといやな気配がするんだけど。"},
    {103, Cue::kFadeText, kKeep, kNormal, "ぐずぐずしてられないね。\n次の階へ行こう。"},
    {104, Cue::kEnd, kKeep, 0, nullptr},
};

// Stage 2: a railway crossing in a night fog.
constexpr TalkEntry kStage2Script[] = {
    {0, Cue::kText, kKeep, kNormal, "――宝塔・第二層\n夜霧の踏切"},
    {1, Cue::kText, 1, kTroubled, "な、なにここ……踏切？\n塔の中に線路があるなんて。"},
    {2, Cue::kText, kKeep, kNormal, "霧で先がぜんぜん見えないや。\n耳をすませて進もう。"},
    {3, Cue::kText, kKeep, kAtALoss, "……いま、汽笛が聞こえなかった？\nまさか、列車まで走ってるの？"},
    {4, Cue::kText, kKeep, kTroubled, "遮断機が下りたら線路には近づかない。\nそれだけは覚えておかなきゃ。"},
    {5, Cue::kSlideOut, kKeep, 0, nullptr},
    {6, Cue::kEnd, kKeep, 0, nullptr},
    {100, Cue::kText, 1, kSmile, "ふう……なんとか勝てた！"},
    {101, Cue::kText, kKeep, kAtALoss, "地面から腕が出てきたときは、\nさすがにびっくりしたよ。"},
    {102, Cue::kText, kKeep, kTroubled, "霧が晴れてきた……\n次はいよいよ最上層だね。"},
    {103, Cue::kFadeText, kKeep, kGrin, "待ってなさい、宝塔のぬし！\nおでんのためにも負けられない！"},
    {104, Cue::kEnd, kKeep, 0, nullptr},
};

// Stage 3: a desert graveyard under falling snow.
constexpr TalkEntry kStage3Script[] = {
    {0, Cue::kText, kKeep, kNormal, "――宝塔・最上層\n雪降る砂の墓所"},
    {1, Cue::kText, 1, kNormal, "砂漠に……雪？\nここ、ほんとうに塔の中なのかな。"},
    {2, Cue::kText, kKeep, kTroubled, "お墓がいっぱい……。\nなんだか、寒気がしてきた。"},
    {3, Cue::kText, kKeep, kNormal, "足もとの砂がかすかに揺れてる。\n下に何かいるみたい。"},
    {4, Cue::kText, kKeep, kGrin, "でも、ここまで来たんだもん。\nぜったい最後までやりとげる！"},
    {5, Cue::kText, kKeep, kSmile, "メイヴ、町のみんな、\nもうちょっとだけ待っててね！"},
    {6, Cue::kSlideOut, kKeep, 0, nullptr},
    {7, Cue::kEnd, kKeep, 0, nullptr},
    {100, Cue::kText, 1, kAtALoss, "はあ、はあ……\nや、やっつけた……の？"},
    {101, Cue::kText, kKeep, kTroubled, "砂の下のおっきな虫が、\n宝塔のぬしだったなんて……。"},
    {102, Cue::kFadeText, kKeep, kSurprised, "あっ、雪がやんだ！\nこれで宝塔も町も、元どおりだね！"},
    {104, Cue::kEnd, kKeep, 0, nullptr},
};

struct StageScript {
  const TalkEntry* entries;
  int count;
  int openingEndLine;
};

constexpr StageScript kScripts[3] = {
    {kStage1Script, static_cast<int>(std::size(kStage1Script)), 5},
    {kStage2Script, static_cast<int>(std::size(kStage2Script)), 6},
    {kStage3Script, static_cast<int>(std::size(kStage3Script)), 7},
};

const TalkEntry* FindEntry(const StageScript& script, int line) {
  for (int i = 0; i < script.count; ++i) {
    if (script.entries[i].line == line) return &script.entries[i];
  }
  return nullptr;
}

// Each line's text in code page 932, converted once.
const char* Cp932Text(int stage, const TalkEntry& entry) {
  static std::array<std::array<std::string, 16>, 3> cache;
  const int index = static_cast<int>(&entry - kScripts[stage].entries);
  std::string& text = cache[stage][index];
  if (text.empty() && entry.utf8) text = Kit::Utf8ToCp932(entry.utf8);
  return text.c_str();
}

void ShowLine(int stage, const TalkEntry& entry) {
  if (entry.mode != kKeep) leftPortrait.mode = entry.mode;
  leftPortrait.face = entry.face;
  CopyTextBounded(talkText, Cp932Text(stage, entry));
}

// What a line does; `ended` is set on the end line. Returns false when the opening ends
// (the scene then stops at once, without the window steps).
bool RunLine(int stage, bool& ended) {
  const StageScript& script = kScripts[stage];
  const bool ending = talkLine >= kEndingFirstLine;
  // Z and Q together advance twice in one frame, which can step over an end line: every
  // line past it ends the scene as well, instead of running on into the other script.
  if (!ending && talkLine >= script.openingEndLine) {
    talkActive = 0;
    return false;
  }
  if (ending && talkLine >= kEndingEndLine) {
    ended = true;
    return true;
  }
  const TalkEntry* entry = FindEntry(script, talkLine);
  if (!entry) return true;  // a line without an entry keeps the last text and portrait
  switch (entry->cue) {
    case Cue::kText:
      ShowLine(stage, *entry);
      break;
    case Cue::kFadeText:
      ShowLine(stage, *entry);
      fadeActive = 1;
      if (talkAdvanceAge > 180) talkLine += 1;
      break;
    case Cue::kSlideOut:
      leftPortrait.mode = 2;
      CopyTextBounded(talkText, "");
      if (talkAdvanceAge > 30) talkLine += 1;  // moves on by itself after the last advance
      break;
    case Cue::kEnd:
      break;  // handled above by its line number
  }
  return true;
}

bool RunStageTalk(int stage) {
  AdvanceTalkLine();
  bool ended = false;
  if (frameCounter > 30 && talkLine >= 0 && !RunLine(stage, ended)) return false;
  if (frameCounter == 60 || frameCounter == kEndingWindowFrame) {
    talkBoxWidth = 0;
    talkActive = 1;
    talkAdvanceAge = -60;
    if (frameCounter == kEndingWindowFrame) {
      DrawTalkWindow();
      return !ended;
    }
  }
  if (talkActive == 1) DrawTalkWindow();
  return !ended;
}

}  // namespace

bool RunStage1Talk() { return RunStageTalk(0); }
bool RunStage2Talk() { return RunStageTalk(1); }
bool RunStage3Talk() { return RunStageTalk(2); }

const char* StageTalkLineText(int stage, int line) {
  if (stage < 0 || stage > 2) return "";
  const TalkEntry* entry = FindEntry(kScripts[stage], line);
  if (!entry || !entry->utf8) return "";
  return Cp932Text(stage, *entry);
}
