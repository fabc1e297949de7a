/*
 * Builds the ordered list of every asset the game loads by calling the set functions in a fixed
 * order on one Builder. Each Builder helper fills an Asset of one kind and hands it to Add, which
 * keeps only the first entry for each path. The order of the set calls therefore decides which
 * size and flags a path repeated across sets ends up with. Model entries other than planes also
 * list the picture their textures read. GameAssets caches the finished list in a function-local
 * static, and OwnerOf sorts a path by its folder prefix.
 */
#include "tools/lib/placeholder_assets.h"

#include "tools/lib/placeholder_models.h"

#include "action/player_motion.h"

#include <cstdio>
#include <set>

namespace Placeholder {

namespace {

// Collects assets in call order; seen_ holds the paths already listed, so a repeat is dropped
// rather than added twice.
class Builder {
 public:
  // Public so that Build can return it after the last set; entries stay in first-use order.
  std::vector<Asset> list;

  // All the picture helpers below route through here. The three flags map straight onto the Asset
  // fields the card drawer reads; with all three off the result is an opaque card with its name
  // across the middle.
  void Picture(const std::string& path, int w, int h, bool clearGround = false, bool nameInCorner = false,
               bool plainBlack = false) {
    Asset a;
    a.path = path;
    a.kind = AssetKind::Picture;
    a.width = w;
    a.height = h;
    a.clearGround = clearGround;
    a.nameInCorner = nameInCorner;
    a.plainBlack = plainBlack;
    Add(a);
  }
  // Overlay gives a clear ground with the name in a corner, Backdrop an opaque card with the name
  // in a corner, and Black a plain black card; all three keep the given size.
  void Overlay(const std::string& path, int w, int h) { Picture(path, w, h, true, true); }
  void Backdrop(const std::string& path, int w, int h) { Picture(path, w, h, false, true); }
  void Black(const std::string& path, int w, int h) { Picture(path, w, h, false, false, true); }
  void Effect(const std::string& path) {
    Asset a;
    a.path = path;
    a.kind = AssetKind::Effect;
    Add(a);
  }
  void Music(const std::string& path, int loopStartMs) {
    Asset a;
    a.path = path;
    a.kind = AssetKind::Music;
    a.loopStartMs = loopStartMs;
    Add(a);
  }
  // For every shape but Plane, the texture picture is listed right after the model, at 64 by 64,
  // under the path ModelTexturePath gives. It also goes through Add, so models that share that
  // path list it only once.
  void Model(const std::string& path, ModelShape shape) {
    Asset a;
    a.path = path;
    a.kind = AssetKind::Model;
    a.shape = shape;
    Add(a);
    // The picture its textures read, loaded with the model.
    if (shape != ModelShape::Plane) Picture(ModelTexturePath(path, shape), 64, 64);
  }
  // Used for the two text model kinds, which carry no size or shape.
  void Text(const std::string& path, AssetKind kind) {
    Asset a;
    a.path = path;
    a.kind = kind;
    Add(a);
  }

 private:
  std::set<std::string> seen_;
  // Many files are loaded from several places (every stage loads the enemy files, the
  // prologue the talk faces); the list holds each path once, at its first use.
  void Add(const Asset& a) {
    // insert's second member is false when the path is already in the set, so the later entry and
    // whatever size or flags it carries are dropped. For example, Vyk/img/effects/shadow1.png
    // keeps the boot set's 128 by 128 even though the stage set lists it again.
    if (seen_.insert(a.path).second) list.push_back(a);
  }
};

// Formats one int into a printf-style pattern: Num("Vyk/img/num%d.png", 3) gives
// "Vyk/img/num3.png". snprintf cuts anything past 127 characters.
std::string Num(const char* format, int n) {
  char buffer[128];
  std::snprintf(buffer, sizeof(buffer), format, n);
  return buffer;
}

// Runs first in Build, so its entries win over later repeats, such as the first Tirwen talk face
// that the prologue lists again.
void CommonBootSet(Builder& b) {
  b.Picture("Vyk/img/system/Kvo music_HX.png", 512, 256);
  b.Picture("Vyk/img/dot_white.png", 8, 8);
  b.Picture("Vyk/img/kirakira.png", 64, 64);
  b.Picture("Vyk/img/skirt.png", 256, 128);
  b.Picture("Vyk/img/effects/shadow1.png", 128, 128);
  b.Picture("Vyk/img/stage_clear_.png", 512, 128);
  // Six more pictures, stage_clear_1 to stage_clear_6, besides the stage_clear_ one above.
  for (int i = 1; i <= 6; ++i) b.Picture(Num("Vyk/img/stage_clear_%d.png", i), 128, 128);
  b.Picture("Vyk/img/total_score.png", 384, 64);
  b.Picture("Vyk/img/hiscoreupdate.png", 384, 64);
  b.Picture("Vyk/img/rankbar.png", 512, 64);
  for (const char* r : {"S", "A", "B", "C", "D"}) b.Picture(std::string("Vyk/img/rank_") + r + ".png", 128, 128);
  // Ten digit pictures, num0 to num9, each 32 by 48.
  for (int i = 0; i < 10; ++i) b.Picture(Num("Vyk/img/num%d.png", i), 32, 48);
  // The talk window's and the combo display's backing: black, as its name says.
  b.Black("Vyk/img/system/black.png", 64, 64);
  b.Picture("Vyk/img/HITS.png", 128, 48);
  for (int i = 0; i < 10; ++i) b.Picture(Num("Vyk/img/p_num_%d.png", i), 24, 32);
  b.Picture("Vyk/img/system/logo.png", 400, 144);
  b.Picture("Vyk/img/system/plz_push_2.png", 512, 64);
  b.Picture("Vyk/img/system/Kvo.png", 256, 128);
  b.Picture("Vyk/img/system/fiction.png", 1024, 512);
  for (const char* f : {"title_menu_story.png", "title_menu_option.png", "title_menu_score.png",
                        "title_menu_trophy.png", "title_menu_quit.png"}) {
    b.Picture(std::string("Vyk/img/system/") + f, 256, 64);
  }
  b.Picture("Vyk/img/system/bar2.png", 512, 64);
  for (const char* f : {"option_keyconfig.png", "option_sound.png", "option_screenmode.png", "option_talkscene.png",
                        "option_mam.png", "option_tutorial.png", "option_seclet.png", "option_return.png"}) {
    b.Picture(std::string("Vyk/img/Option/") + f, 384, 64);
  }
  b.Picture("Vyk/img/Option/option_frame.png", 1024, 512);
  for (const char* f : {"option_ON.png", "option_OFF.png", "option_BGM.png", "option_SE.png", "option_fullscreen.png",
                        "option_window1280.png", "option_kpo.png", "option_switching.png",
                        "option_notavailable.png", "option_option.png"}) {
    b.Picture(std::string("Vyk/img/Option/") + f, 256, 64);
  }
  b.Picture("Vyk/img/Talking/Tirwen/01_nomal.png", 512, 512);
  b.Picture("Vyk/img/system/game_over.png", 1024, 256);
  for (const char* f : {"hukidashi.png", "waku.png", "houtou2.png", "houtou_tensen2.png", "name_tirwen.png",
                        "name_mave.png", "name_zozezaz.png", "name_vazer.png", "oden.png"}) {
    b.Picture(std::string("Vyk/img/Talking/item/") + f, 256, 128);
  }
  // %02d gives bust_00 to bust_05.
  for (int i = 0; i < 6; ++i) b.Picture(Num("Vyk/img/bust_%02d.png", i), 128, 128);
  b.Model("Vyk/3D_models/Object/Title_Octahedron01.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Object/sphere_pend.mv1", ModelShape::Solid);
  // Loaded by the story run and the title menu.
  b.Picture("Vyk/img/system/trial_clear.png", 1280, 720);
  // This is a plane model, so Model lists no texture picture with it.
  b.Model("Vyk/3D_models/Floor/chouhoukei.mv1", ModelShape::Plane);
}

// train2.wav and chudo-n.wav appear both in the table and in the second loop; Add keeps only their
// first entries.
void SoundSet(Builder& b) {
  // The array bound is the entry count, 45, and the range-for walks all of them.
  static const char* const kEffects[45] = {
      "attack_hit2.wav",   "shot1.wav",          "crash_01.wav",         "item.ogg",          "cansel.wav",
      "hyux.wav",          "shot_01.wav",        "shot_02.wav",          "pyon.wav",          "vn.wav",
      "clush.wav",         "explosion_long.wav", "warning.wav",          "explosion_02.wav",  "gggg.wav",
      "damage.wav",        "boss_gekiha.wav",    "vi-n.wav",             "dicide.wav",        "train2.wav",
      "do-n_03.wav",       "boss_gaki-n.wav",    "boss_dobaaan.wav",     "boss_zumomomomo.wav", "thunder_1.wav",
      "thunder_2.wav",     "doku.wav",           "zuao.wav",             "chon_1.wav",        "chon_2.wav",
      "fire_bo.wav",       "heal.wav",           "laser_daraius.wav",    "laser_huge.wav",    "laser_peee.wav",
      "obire_denki.wav",   "onikinme_scream.wav", "pipi.wav",            "shupi.wav",         "spon.wav",
      "wind_strong.wav",   "chudo-n.wav",        "picon.wav",            "kira-n2.wav",       "trophy2.wav"};
  for (const char* f : kEffects) b.Effect(std::string("Vyk/sound/") + f);
  for (const char* f : {"train2.wav", "fumikiri.wav", "piyopiyo.wav", "chudo-n.wav", "water_01.wav", "water_02.wav",
                        "water_03.wav"}) {
    b.Effect(std::string("Vyk/sound/") + f);
  }
  // Loop starts are given in milliseconds; MakeMusicBytes turns them into sample frames.
  b.Music("Vyk/BGM/title01c2.ogg", 14505);
  b.Music("Vyk/BGM/victory01b.ogg", 16815);
  b.Music("Vyk/BGM/game_over01_m.ogg", 11500);
}

// Its Tirwen 01_nomal.png repeats the boot set's entry, which Add drops; the other faces are new.
void PrologueSet(Builder& b) {
  b.Picture("Vyk/img/back/prologue_back.png", 1280, 720);
  for (const char* f : {"01_nomal.png", "02_komari.png", "03_bikkuri.png", "04_nikkori.png", "05_niko.png",
                        "06_maitta.png"}) {
    b.Picture(std::string("Vyk/img/Talking/Tirwen/") + f, 512, 512);
  }
  for (const char* f : {"01_nomal.png", "05_fuman.png", "03_naki.png", "02_nikkori.png", "04_niko.png",
                        "06_oden.png"}) {
    b.Picture(std::string("Vyk/img/Talking/Mave/") + f, 512, 512);
  }
  b.Music("Vyk/BGM/brak2_c_loop.ogg", 16444);
}

// A loop start of 0 still writes loop comments, so that piece loops from its start. The -1 on the
// last piece writes none.
void MusicRoomSet(Builder& b) {
  static const struct {
    const char* file;
    int loopMs;
  } kTracks[] = {{"undercard_01a_loop.ogg", 13636},    {"Velden03c_loop.ogg", 10909},
                 {"vesperaQ01bn_01_loop3.ogg", 20454}, {"tessmar02_m.ogg", 0},
                 {"amberlanterns02d_loop.ogg", 63157}, {"Pelno02b.ogg", 21942},
                 {"windhollowsprites02b_loop.ogg", 27636}, {"qev_02an_loop.ogg", 55950},
                 {"sola_01dn_loop.ogg", 41739},        {"tovel01b_loop.ogg", 27341},
                 {"crimson_marlin_01a_loop.ogg", 21818}, {"pallisen01b_loop.ogg", 19378},
                 {"vantor01d_loop.ogg", 45517},        {"epilogue_loop.ogg", 20000},
                 {"staffroll.ogg", 0}};
  for (const auto& t : kTracks) b.Music(std::string("Vyk/BGM/") + t.file, t.loopMs);
  b.Music("Vyk/BGM/tessmar_wind.ogg", -1);
}

// Shared by every stage. The Overlay and Backdrop calls here mark the pictures drawn over or
// behind the play.
void CommonStageSet(Builder& b) {
  // The sight is drawn at twice its size about the screen's centre, over the heroine.
  b.Overlay("Vyk/img/back/site.png", 256, 256);
  // The sky, round the whole view behind the play.
  b.Backdrop("Vyk/3D_models/Backscreen/IMG_3593x.jpg", 1024, 512);
  b.Picture("Vyk/img/system/get_ready.png", 512, 128);
  b.Picture("Vyk/img/system/get_start.png", 512, 128);
  b.Picture("Vyk/img/warning_.png", 512, 128);
  b.Picture("Vyk/img/gauge.png", 256, 32);
  b.Picture("Vyk/img/field/field_mesh.png", 256, 256);
  b.Picture("Vyk/img/back_circle.png", 256, 256);
  b.Picture("Vyk/img/no_target.png", 128, 32);
  b.Picture("Vyk/img/cheese.png", 64, 64);
  b.Picture("Vyk/img/cheese_gain.png", 384, 64);
  b.Picture("Vyk/img/perfect_elimin.png", 384, 64);
  // The floor grid, added over the ground across the arena: its frame makes the grid.
  b.Overlay("Vyk/3D_models/Floor/field_004.png", 256, 256);
  b.Picture("Vyk/3D_models/Floor/block_001.png", 128, 128);
  b.Picture("Vyk/3D_models/Object/tex_bomb2.png", 128, 128);
  b.Picture("Vyk/img/effects/danger_zone.png", 256, 256);
  // The vignette, subtracted from the whole screen every play frame, and the flash added
  // over it after a hurt.
  b.Overlay("Vyk/img/effects/light2.png", 128, 128);
  b.Overlay("Vyk/img/effects/damage.png", 128, 128);
  for (const char* f : {"shadow1.png", "smoke1.png", "fire.png", "heart.png", "shuuchuu.png", "yajirushi_ue.png"}) {
    b.Picture(std::string("Vyk/img/effects/") + f, 128, 128);
  }
  b.Picture("Vyk/img/field/field_003.png", 256, 256);
  b.Picture("Vyk/img/field/red.png", 64, 64);
  b.Picture("Vyk/img/sankaku.png", 32, 32);
  b.Picture("Vyk/img/map_camera_direct.png", 64, 64);
  b.Picture("Vyk/img/effects/shadow.png", 64, 64);
  b.Picture("Vyk/img/bullet2.png", 32, 32);
  b.Picture("Vyk/img/disp_sikaku.png", 128, 128);
  b.Picture("Vyk/img/target_rock.png", 128, 128);
  b.Picture("Vyk/img/target_lock2_.png", 128, 128);
  b.Picture("Vyk/img/vit_circle.png", 128, 128);
  // %03d gives circle_000 to circle_014.
  for (int i = 0; i < 15; ++i) b.Picture(Num("Vyk/img/effects/circle_%03d.png", i), 128, 128);
  // Four sets of twelve give 48 strips, lightning_0_1 to lightning_3_12, each 64 by 256.
  for (int s = 0; s < 4; ++s) {
    for (int n = 1; n <= 12; ++n) {
      char name[96];
      std::snprintf(name, sizeof(name), "Vyk/img/effects/thunder/lightning_%d_%d.png", s, n);
      b.Picture(name, 64, 256);
    }
  }
  // Indices 0 to 21 are the range PlayerMotionPath covers. Motion is not Plane, so each of these
  // also lists its texture picture.
  for (int i = 0; i < 22; ++i) b.Model(PlayerMotionPath(i), ModelShape::Motion);
  b.Text("Vyk/3D_models/mahoujin.mqo", AssetKind::Metasequoia);
  b.Text("Vyk/3D_models/hahen.mqo", AssetKind::Metasequoia);
  b.Text("Vyk/3D_models/sankakusui2.x", AssetKind::DirectX);
}

// Per-stage assets come after the shared sets, so any path already listed earlier keeps its
// earlier entry.
void StageSets(Builder& b) {
  // Stage 1 (and the tutorial, which loads a subset of it).
  b.Model("Vyk/3D_models/Player/tirw_02h_animation_05.mv1", ModelShape::Character);
  b.Model("Vyk/3D_models/Boss/Boss01/Big_sphere.mv1", ModelShape::Character);
  for (int i = 0; i < 8; ++i) b.Picture(Num("Vyk/img/back/velden_m_%03d.png", i), 256, 256);
  b.Model("Vyk/3D_models/Enemies/Cube/Enemy_Cube_01.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Enemies/Octahedron/Enemy_Octahedron01.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Enemies/Sphere/Enemy_sphere01.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Enemies/Wheel/Enemy_wheel01.mv1", ModelShape::Solid);
  b.Picture("Vyk/3D_models/Enemies/Marbl.png", 256, 256);
  b.Picture("Vyk/3D_models/Enemies/attackFX.png", 256, 256);
  b.Model("Vyk/3D_models/Boss/Boss01/Big_sphere_anim_01.mv1", ModelShape::Motion);
  b.Model("Vyk/3D_models/Backscreen/backscreen_001.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Floor/floor_003.mv1", ModelShape::Plane);
  b.Model("Vyk/3D_models/Object/stars.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Object/recover.mv1", ModelShape::Solid);

  // Stage 2.
  b.Model("Vyk/3D_models/Boss/Boss02/gashadokuro_head_03a.mv1", ModelShape::Character);
  for (const char* f : {"zassou_000a.png", "shiba_001.png", "jari_001.png", "senro_001.png"}) {
    b.Picture(std::string("Vyk/img/back/") + f, 256, 256);
  }
  for (int i = 0; i < 5; ++i) b.Picture(Num("Vyk/3D_models/Object/fumikiri_%02d.png", i), 128, 128);
  b.Model("Vyk/3D_models/Enemies/Spider/spider03b.mv1", ModelShape::Character);
  b.Model("Vyk/3D_models/Enemies/Grave/grave02b.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Enemies/Spider/spider03b_walk.mv1", ModelShape::Motion);
  for (const char* f : {"gashadokuro_head_03a_animation.mv1", "gashadokuro_head_03a_close.mv1",
                        "gashadokuro_head_03a_open.mv1"}) {
    b.Model(std::string("Vyk/3D_models/Boss/Boss02/") + f, ModelShape::Motion);
  }
  for (const char* f : {"gashadokuro_body_03a.mv1", "gashadokuro_right_hand_01.mv1", "gashadokuro_right_zenwan_01.mv1",
                        "gashadokuro_right_johwan_01.mv1", "gashadokuro_left_hand_01.mv1",
                        "gashadokuro_left_zenwan_01.mv1", "gashadokuro_left_johwan_01.mv1"}) {
    b.Model(std::string("Vyk/3D_models/Boss/Boss02/") + f, ModelShape::Solid);
  }
  b.Model("Vyk/3D_models/Object/train03c.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Object/fumikiri01a.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Object/grave02a.mv1", ModelShape::Solid);

  // Stage 3.
  b.Model("Vyk/3D_models/Boss/Boss03/sandwarm_head02a.mv1", ModelShape::Character);
  // %03da gives sabaku_000a to sabaku_003a.
  for (int i = 0; i < 4; ++i) b.Picture(Num("Vyk/img/back/sabaku_%03da.png", i), 256, 256);
  b.Picture("Vyk/img/back/zassou_002a.png", 256, 256);
  b.Backdrop("Vyk/img/back/stage3_back.png", 1024, 512);
  b.Picture("Vyk/img/effects/yuki_000.png", 32, 32);
  b.Picture("Vyk/img/effects/yuki_001.png", 32, 32);
  for (const char* f : {"sandwarm01d_slow.mv1", "sandwarm_head02a_middle.mv1", "sandwarm_head02a_fast.mv1",
                        "sandwarm_head02a_verryfast.mv1"}) {
    b.Model(std::string("Vyk/3D_models/Boss/Boss03/") + f, ModelShape::Motion);
  }
  b.Model("Vyk/3D_models/Boss/Boss03/sandwarm_tail02a.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Boss/Boss03/sandwarm_body02a.mv1", ModelShape::Solid);
  b.Model("Vyk/3D_models/Object/Cactus01a.mv1", ModelShape::Solid);

  // The tutorial's own pictures.
  b.Picture("Vyk/img/Tutorial/sucsess.png", 512, 128);
  for (const char* f : {"tuto_sutamina.png", "tuto_site.png", "tuto_item.png", "tuto_cheese.png"}) {
    b.Picture(std::string("Vyk/img/Tutorial/") + f, 512, 256);
  }
}

// The call order here is also the order GameAssets hands out, and together with Add's dedup it
// decides which entry a repeated path keeps.
std::vector<Asset> Build() {
  Builder b;
  CommonBootSet(b);
  SoundSet(b);
  PrologueSet(b);
  MusicRoomSet(b);
  CommonStageSet(b);
  StageSets(b);
  return b.list;
}

}  // namespace

// Delegates to the game's own motion path function, so the listed names come from the same
// function the game uses.
std::string PlayerMotionPath(int index) {
  return PlayerMotionFilePath(index);  // the names the game asks for
}

// rfind with position 0 matches only at the start, which makes it a prefix test.
// "Vyk/3D_models/Boss/Boss01/Big_sphere.mv1" gives Boss, while "Vyk/img/back/site.png" matches no
// folder and gives Other. The three folders do not overlap, so table order does not matter.
Owner OwnerOf(const std::string& path) {
  static const struct {
    const char* folder;
    Owner owner;
  } kFolders[] = {{"Vyk/3D_models/Player/", Owner::Heroine},
                  {"Vyk/3D_models/Boss/", Owner::Boss},
                  {"Vyk/3D_models/Enemies/", Owner::Enemy}};
  for (const auto& f : kFolders) {
    if (path.rfind(f.folder, 0) == 0) return f.owner;
  }
  return Owner::Other;
}

// The list is built on the first call. The language runs that initialization once, even with
// concurrent first calls, and every later call returns the same list.
const std::vector<Asset>& GameAssets() {
  static const std::vector<Asset> list = Build();
  return list;
}

}  // namespace Placeholder
