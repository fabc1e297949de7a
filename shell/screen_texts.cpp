/*
 * Holds the prologue lines, the trophy texts and the music room's track titles and notes as UTF-8
 * tables, and hands each string out in code page 932. Each table goes through Kit::Utf8ToCp932
 * once, on the first call of its accessor, into std::string arrays kept in function-local statics,
 * and later calls return those same strings. The four public getters check the index first, so an
 * index outside a table yields an empty string instead of a read past its end.
 */
#include "shell/screen_texts.h"

#include <array>
#include <string>

#include "platform/services.h"
#include "state/screen_state.h"

namespace {

// Prologue: the heroine Tirwen (left) and her friend Mave (right).
const char* const kPrologueUtf8[PROLOGUE_LINE_COUNT] = {
    "――テンブロヴェールの外れ、\n古い宝塔を見下ろす丘。",
    "よーし、今日もいい天気！\n修行日和だね。",
    "師匠に出された課題、\n今日こそ全部片づけちゃうんだから。",
    "「ティルウェーン！\nたいへん、たいへんだよー！」",
    "……この声、まさか。",
    "やっほー、ティルウェン！\nやっぱりここにいた！",
    "メイヴ……そんなに慌てて、\nまた何かやらかしたの？",
    "先に言っとくけど、\n宿題なら手伝わないからね。",
    "ちがうってば！\nわたしをなんだと思ってるの。",
    "あの宝塔にね、魔物が\nいっぱい住みついちゃったんだって！",
    "えっ、宝塔に！？\nあそこは町の守りの要なのに。",
    "それでね、町の人たちが\n腕の立つ魔導士を探してるの。",
    "……でも師匠は留守だし、\nほかに頼れる人もいないし。",
    "つまり、わたしに\n行ってこいってこと？",
    "おねがい！ このままじゃ\n町のお祭りが中止になっちゃう！",
    "屋台のおでんが食べられないなんて、\nわたし、生きていけないよー！",
    "……心配してるのは、\nそっちなんだ。",
    "まあ、放ってはおけないよね。\n修行の成果、見せてあげる。",
    "そのかわり、帰ったら\nおでん、おごってもらうからね！",
    "まかせて！ 大根もたまごも\nいちばん大きいのを取っとくから！",
};

// Trophies: the hint while locked, then the text for having earned it.
const char* const kTrophyUtf8[TROPHY_TEXT_COUNT] = {
    "すべてのステージをクリアする。",
    "全ステージ制覇！\n宝塔の魔物はもういない。",
    "一度もリトライせずに\n最後までクリアする。",
    "ノーコンティニュー達成！\n一発勝負の名人。",
    "回復チーズを使わずに\n全ステージをクリアする。",
    "チーズ断ち達成！\n空腹に負けない強い心。",
    "すべてのステージで\nランクSを取る。",
    "オールSランク！\n師匠もきっと脱帽。",
    "すべてのステージで\n敵を一体残らず倒す。",
    "完全殲滅！\n逃げた魔物はゼロ。",
    "残り体力一割以下で\nボスを倒す。",
    "ぎりぎりの勝利！\n冷や汗もののボス撃破。",
    "50ヒットのコンボをつなぐ。",
    "50ヒット達成！\n華麗なる連撃。",
    "師匠の話を\n最後まで聞き流す。",
    "聞き流しの達人！\n師匠の小言も右から左。",
    "チュートリアルで\n10000点を取る。",
    "チュートリアル10000点！\n基礎はばっちり。",
    "ほかのトロフィーをすべて集める。",
    "トロフィーコンプリート！ おめでとう！",
};

// One music-room entry: the short title and the longer note kept side by side, so both stay in
// track order.
struct TrackText {
  const char* title;
  const char* note;
};

// Indexed by track number; Tracks() splits it into two converted arrays.
const TrackText kTracksUtf8[MUSIC_ROOM_TRACK_COUNT] = {
    {"Tembrovale",
     "No.00 Tembrovale（タイトル）\n原曲：自作曲「丘の上の宝塔」\n"
     "旅立ちの朝をイメージした、明るくて少し懐かしい曲です。"},
    {"夜明けの小道",
     "No.01 夜明けの小道（プロローグ）\n原曲：自作曲「Break of Day」\n"
     "のんびりした二人の会話に合わせて、テンポを落としました。"},
    {"Undercard",
     "No.02 Undercard（ステージ1前、チュートリアル）\n原曲：自作曲「前座の行進」\n"
     "本番前の腕ならし。軽快なリズムで背中を押します。"},
    {"Velden Fields",
     "No.03 Velden Fields（ステージ1）\n原曲：自作曲「緑の野を越えて」\n"
     "最初のステージらしく、まっすぐで元気なメロディです。"},
    {"Vespera",
     "No.04 Vespera（ステージ1 ボス）\n原曲：自作曲「宵の明星」\n"
     "転がる巨体に負けないよう、低音を太くしました。"},
    {"Tessmar Line",
     "No.05 Tessmar Line（ステージ2）\n原曲：自作曲「線路は続く」\n"
     "踏切と列車の音が似合うように作った、少し乾いた曲です。"},
    {"Amber Lanterns",
     "No.06 Amber Lanterns（ステージ2 ボス）\n原曲：自作曲「琥珀のともしび」\n"
     "重たい腕の一撃を思わせる、どっしりした展開です。\nループまでが長めなので最後まで聴いてみてください。"},
    {"Pelno Sands",
     "No.07 Pelno Sands（ステージ3）\n原曲：自作曲「砂の墓標」\n"
     "雪の舞う砂漠という、ちょっと不思議な景色のための曲です。"},
    {"Windhollow Sprites",
     "No.08 Windhollow Sprites（ステージ3 ボス）\n原曲：自作曲「風穴の精」\n"
     "地面を泳ぐ大ミミズとの決戦。休む間もなく走り続けます。"},
    {"Qev",
     "No.09 Qev（ステージ4）\n原曲：自作曲「Qev」\n"
     "この体験版では聴けない、先のステージの曲です。"},
    {"Sola",
     "No.10 Sola（ステージ4 ボス）\n原曲：自作曲「ひとりの太陽」\n"
     "製品版のお楽しみ。ここだけで先にお届けします。"},
    {"Tovel",
     "No.11 Tovel\n原曲：自作曲「Tovel」\n"
     "使う場面が決まらなかった一曲。\nでも、お気に入りです。"},
    {"Crimson Marlin",
     "No.12 Crimson Marlin\n原曲：自作曲「紅いカジキ」\n"
     "海のステージ用に作った、勢いのある曲です。"},
    {"Pallisen",
     "No.13 Pallisen\n原曲：自作曲「柵の向こう」\n"
     "静かな場面のための、ゆったりした曲です。"},
    {"Vantor",
     "No.14 Vantor\n原曲：自作曲「Vantor」\n"
     "最後の戦いを想像しながら作りました。"},
    {"Epilogue",
     "No.15 Epilogue\n原曲：自作曲「帰り道」\n"
     "冒険のあと、おでんの湯気の向こうに流れる曲です。"},
    {"Staff Roll",
     "No.16 Staff Roll\n原曲：自作曲「またね」\n"
     "最後まで遊んでくれて、ありがとうございました。"},
};

// N is deduced from the table's declared size, so a table and its converted copy always have the
// same length.
template <size_t N>
std::array<std::string, N> Convert(const char* const (&utf8)[N]) {
  std::array<std::string, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = Kit::Utf8ToCp932(utf8[i]);
  return out;
}

// The static is built on the first call only and lives until the program ends, so the c_str
// pointers handed out below stay valid for the rest of the run.
const std::array<std::string, PROLOGUE_LINE_COUNT>& PrologueLines() {
  static const auto lines = Convert(kPrologueUtf8);
  return lines;
}

const std::array<std::string, TROPHY_TEXT_COUNT>& TrophyTexts() {
  static const auto texts = Convert(kTrophyUtf8);
  return texts;
}

// titles[i] and notes[i] belong to the same track i.
struct TrackStrings {
  std::array<std::string, MUSIC_ROOM_TRACK_COUNT> titles;
  std::array<std::string, MUSIC_ROOM_TRACK_COUNT> notes;
};

const TrackStrings& Tracks() {
  // The lambda fills both arrays in one pass, so one static initialisation converts the whole
  // track table, whichever of the two getters runs first.
  static const TrackStrings tracks = [] {
    TrackStrings t;
    for (int i = 0; i < MUSIC_ROOM_TRACK_COUNT; ++i) {
      t.titles[i] = Kit::Utf8ToCp932(kTracksUtf8[i].title);
      t.notes[i] = Kit::Utf8ToCp932(kTracksUtf8[i].note);
    }
    return t;
  }();
  return tracks;
}

}  // namespace

const char* PrologueLineText(int line) {
  if (line < 0 || line >= PROLOGUE_LINE_COUNT) return "";
  return PrologueLines()[line].c_str();
}

// E.g. index 4 is trophy 2's hint and index 5 its earned text; -1 or 20 give "".
const char* TrophyText(int index) {
  if (index < 0 || index >= TROPHY_TEXT_COUNT) return "";
  return TrophyTexts()[index].c_str();
}

// Titles and notes use the same 0..16 check, so a track outside it gets "" from both getters.
const char* MusicTrackTitle(int track) {
  if (track < 0 || track >= MUSIC_ROOM_TRACK_COUNT) return "";
  return Tracks().titles[track].c_str();
}

const char* MusicTrackNote(int track) {
  if (track < 0 || track >= MUSIC_ROOM_TRACK_COUNT) return "";
  return Tracks().notes[track].c_str();
}
