// Model textures: fallback picture, name retries, power-of-two sizes, alpha pictures and
// height maps.
#include "platform/drawing.h"
#include "tests/model/model_fixture.h"
#include "tests/platform/kit_fixture.h"
#include "tools/lib/image_files.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

class TextureTest : public ModelTest {
 protected:
  // Loads a one-quad model whose texture record is `t` and returns its base texture.
  const Kit::BaseTexture* LoadWith(const Texture& t) {
    Description d = MakeTwoFrameQuads();
    d.textures[0] = t;
    handle_ = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
    if (handle_ < 0) return nullptr;
    return &BaseOf(handle_)->textures[0];
  }
  // Finds the decoded picture in the fixture's image store by the texture's image handle. at()
  // throws if the handle is unknown.
  const Kit::RgbaImage& Picture(const Kit::BaseTexture* t) { return Images().images.at(t->image); }
  // Holds the last model loaded so a test can release or duplicate it.
  Kit::ObjectHandle handle_ = -1;
};

TEST_F(TextureTest, MissingColourFileUsesTheWhiteFallback) {
  const Kit::BaseTexture* t = LoadWith(TextureFile("nothing.png"));
  ASSERT_NE(t, nullptr) << Log();
  EXPECT_EQ(t->usesFallbackImage, 1);
  EXPECT_EQ(t->colorPath, nullptr) << "a path whose file was not read is cleared";
  // The fallback is an 8 x 8 opaque white picture of 84 bytes. Because every alpha is 255,
  // hasAlpha stays 0.
  EXPECT_EQ(t->width, 8);
  EXPECT_EQ(t->height, 8);
  EXPECT_EQ(t->colorFileSize, 84);
  EXPECT_EQ(Picture(t).pixels, std::vector<uint8_t>(8 * 8 * 4, 0xFF));
  EXPECT_EQ(t->hasAlpha, 0);
}

TEST_F(TextureTest, FallbackPictureIsAValidRunLengthTga) {
  // The kit's real decoder reads the built-in picture as 8 x 8 opaque white.
  Kit::RgbaImage out;
  ASSERT_TRUE(Kit::DecodeImageMemory(Kit::FALLBACK_TEXTURE_TGA, sizeof Kit::FALLBACK_TEXTURE_TGA, out));
  EXPECT_EQ(out.width, 8);
  EXPECT_EQ(out.height, 8);
  EXPECT_EQ(out.pixels, std::vector<uint8_t>(8 * 8 * 4, 0xFF));
}

TEST_F(TextureTest, MissingBmpIsRetriedAsBin) {
  // Only wall.bin exists, so a red value of 9 proves that the .BMP name was retried as .bin.
  Write("wall.bin", MakePicture(2, 2, 9, 9, 9, 255));
  const Kit::BaseTexture* t = LoadWith(TextureFile("wall.BMP"));
  ASSERT_NE(t, nullptr) << Log();
  EXPECT_EQ(t->usesFallbackImage, 0);
  EXPECT_EQ(Picture(t).pixels[0], 9);
}

TEST_F(TextureTest, FileIsFoundByItsBareNameInTheWorkingDirectory) {
  // Paths in a model that name another folder fall back to the bare file name.
  std::filesystem::path old = std::filesystem::current_path();
  // The working directory is switched so that the bare name skin.png resolves. It is restored
  // before any assertion, so a failure cannot leave it changed.
  std::filesystem::current_path(dir_);
  Write("skin.png", MakePicture(2, 2, 7, 7, 7, 255));
  const Kit::BaseTexture* t = LoadWith(TextureFile("elsewhere/skin.png"));
  std::filesystem::current_path(old);
  ASSERT_NE(t, nullptr) << Log();
  EXPECT_EQ(t->usesFallbackImage, 0);
  EXPECT_EQ(Picture(t).pixels[0], 7);
}

TEST_F(TextureTest, SidesAreScaledUpToPowersOfTwo) {
  struct Case {
    int w, h, maxTexture, outW, outH;
  } cases[] = {{300, 200, 8192, 512, 256}, {64, 32, 8192, 64, 32}, {300, 200, 512, 256, 256}, {1, 3, 8192, 1, 4}};
  for (const Case& c : cases) {
    Kit::SetMaxTextureSize(c.maxTexture);
    Write("tex.png", MakePicture(c.w, c.h, 1, 2, 3, 255));
    const Kit::BaseTexture* t = LoadWith(TextureFile("tex.png"));
    ASSERT_NE(t, nullptr) << Log();
    EXPECT_EQ(t->width, c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(t->height, c.outH) << c.w << "x" << c.h;
    // Each round releases its model before the next load.
    Kit::ReleaseModel(handle_);
  }
  // The maximum is a global setting, so it is put back to 8192 for later tests.
  Kit::SetMaxTextureSize(8192);
}

TEST_F(TextureTest, AlphaPictureAndColourPictureMeetAtTheLargerSize) {
  struct Case {
    int colourSide, alphaSide, out;
  } cases[] = {{4, 8, 8}, {8, 4, 8}, {4, 4, 4}};
  for (const Case& c : cases) {
    Write("c.png", MakePicture(c.colourSide, c.colourSide, 200, 100, 50, 255));
    Write("a.png", MakePicture(c.alphaSide, c.alphaSide, 60, 60, 60, 255));
    Texture tex = TextureFile("c.png", "a.png");
    const Kit::BaseTexture* t = LoadWith(tex);
    ASSERT_NE(t, nullptr) << Log();
    EXPECT_EQ(t->width, c.out);
    EXPECT_EQ(t->hasAlpha, 1);
    EXPECT_GT(t->alphaFileSize, 0);
    const Kit::RgbaImage& p = Picture(t);
    EXPECT_EQ(p.pixels[0], 200);
    EXPECT_EQ(p.pixels[3], 60) << "the alpha picture's brightness is the alpha";
    Kit::ReleaseModel(handle_);
  }
}

TEST_F(TextureTest, SiblingAlphaFileIsPickedUpAndAMissingOneIsSilent) {
  // With no alpha file named, a tex_a.png beside tex.png is picked up. When that file is absent,
  // nothing about alpha is logged.
  Write("tex.png", MakePicture(2, 2, 1, 1, 1, 255));
  const Kit::BaseTexture* t = LoadWith(TextureFile("tex.png"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->alphaFileSize, 0);
  EXPECT_EQ(Log().find("Alpha"), std::string::npos);
  Kit::ReleaseModel(handle_);
  Write("tex_a.png", MakePicture(2, 2, 128, 128, 128, 255));
  t = LoadWith(TextureFile("tex.png"));
  ASSERT_NE(t, nullptr);
  EXPECT_GT(t->alphaFileSize, 0);
  EXPECT_EQ(t->hasAlpha, 1);
  EXPECT_EQ(Picture(t).pixels[3], 128);
}

TEST_F(TextureTest, NamedAlphaFileThatIsMissingIsLoggedAndReplaced) {
  Write("tex.png", MakePicture(2, 2, 1, 1, 1, 255));
  const Kit::BaseTexture* t = LoadWith(TextureFile("tex.png", "gone.png"));
  ASSERT_NE(t, nullptr);
  EXPECT_NE(Log().find("Load Texture Error : Alpha Channel Image : Read Error : "), std::string::npos);
  EXPECT_EQ(t->alphaPath, nullptr);
  EXPECT_EQ(Picture(t).pixels[3], 255) << "the white fallback makes it opaque";
}

TEST_F(TextureTest, AlphaChannelCountsOnlyWhenSomePixelIsBelowFull) {
  struct Case {
    uint8_t alpha;
    int hasAlpha;
  } cases[] = {{255, 0}, {0, 1}, {100, 1}};
  for (const Case& c : cases) {
    Write("tex.png", MakePicture(2, 2, 1, 1, 1, c.alpha));
    const Kit::BaseTexture* t = LoadWith(TextureFile("tex.png"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->hasAlpha, c.hasAlpha) << int(c.alpha);
    EXPECT_EQ(BaseOf(handle_)->meshes[0].baseTranslucent, c.hasAlpha);
    Kit::ReleaseModel(handle_);
  }
}

TEST_F(TextureTest, HeightMapBecomesANormalMapOnlyWhenGrey) {
  Texture bump = TextureFile("h.png");
  bump.bumpMap = 1;
  bump.bumpHeight = 1.0f;
  Write("h.png", MakePicture(2, 2, 80, 80, 80, 255));
  const Kit::BaseTexture* t = LoadWith(bump);
  ASSERT_NE(t, nullptr);
  // A flat height map points every normal straight up: (0, 0, 1) -> 127, 127, 255.
  EXPECT_EQ(Picture(t).pixels[0], 127);
  EXPECT_EQ(Picture(t).pixels[1], 127);
  EXPECT_EQ(Picture(t).pixels[2], 255);
  Kit::ReleaseModel(handle_);
  // With green at 90 the picture is no longer grey, so no normal map is made.
  Write("h.png", MakePicture(2, 2, 80, 90, 80, 255));
  t = LoadWith(bump);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Picture(t).pixels[1], 90) << "a colour picture stays as it was";
}

TEST_F(TextureTest, HalfTurnRotatesThePicture) {
  std::vector<uint8_t> pic = MakePicture(2, 1, 10, 10, 10, 255);
  pic[12 + 4] = 99;  // second pixel red 99
  Write("r.png", pic);
  Texture tex = TextureFile("r.png");
  tex.rotate = true;
  const Kit::BaseTexture* t = LoadWith(tex);
  ASSERT_NE(t, nullptr);
  // After the half turn, the second pixel's red of 99 lands at the first byte.
  EXPECT_EQ(Picture(t).pixels[0], 99);
  EXPECT_EQ(t->rotateHalfTurn, 1);
}

TEST_F(TextureTest, UndecodableColourFileFallsBackInsteadOfFailingTheModel) {
  // 40 bytes that no decoder reads. The texture falls back to the white picture, the model still
  // loads, and the decoder error goes to the log.
  Write("broken.png", std::vector<uint8_t>(40, 0x13));
  const Kit::BaseTexture* t = LoadWith(TextureFile("broken.png"));
  ASSERT_NE(t, nullptr) << Log();
  EXPECT_EQ(t->usesFallbackImage, 1);
  EXPECT_EQ(t->width, 8);
  EXPECT_NE(Log().find("CreateTextureColorBaseImage : Error 1"), std::string::npos);
}

TEST_F(TextureTest, ReleasingTheLastModelReleasesTheTextureImages) {
  Write("tex.png", MakePicture(2, 2, 1, 1, 1, 255));
  ASSERT_NE(LoadWith(TextureFile("tex.png")), nullptr);
  // The copy shares the base, so releasing the first handle frees no image. Only the last release
  // frees the texture's single image.
  Kit::ObjectHandle copy = Kit::DuplicateModel(handle_);
  int before = Images().released;
  Kit::ReleaseModel(handle_);
  EXPECT_EQ(Images().released, before);
  Kit::ReleaseModel(copy);
  EXPECT_EQ(Images().released, before + 1);
}

// With the kit open, textures go through the real decoders and become real images.
class KitTextureTest : public KitTest {};

TEST_F(KitTextureTest, PngTextureBecomesAKitImage) {
  Kit::InitModelSystem();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "model_kit_texture";
  std::filesystem::create_directories(dir);
  // A 3 x 5 PNG becomes a 4 x 8 kit image once its sides are rounded up to powers of two.
  // Terminating the model system frees that image, so the final size query fails.
  ASSERT_TRUE(TestImages::WriteFile((dir / "tex.png").string(), TestImages::EncodePng(TestImages::Solid(3, 5, 10, 20, 30))));
  std::vector<uint8_t> file = WriteModelFile(MakeTwoFrameQuads());
  ASSERT_TRUE(TestImages::WriteFile((dir / "m.mv1").string(), file));
  Kit::ObjectHandle h = Kit::LoadModelFile((dir / "m.mv1").string().c_str());
  ASSERT_GE(h, 0);
  const Kit::BaseTexture& t = Kit::FindModel(h)->base->textures[0];
  EXPECT_EQ(Kit::HandleKindOf(t.image), Kit::HANDLE_KIND_IMAGE);
  int w = 0, hh = 0;
  EXPECT_EQ(Kit::QueryImageSize(t.image, &w, &hh), 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(hh, 8);
  EXPECT_EQ(t.width, 4);
  Kit::ObjectHandle image = t.image;
  Kit::TerminateModelSystem();
  EXPECT_EQ(Kit::QueryImageSize(image, &w, &hh), -1) << "the texture image went with the model";
}

}  // namespace
