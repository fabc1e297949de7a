// The kit's readers of the two other model formats (Metasequoia text, DirectX .x text and
// binary) on small files written here.
#include <cmath>
#include <cstring>

#include "tests/model/model_fixture.h"

using namespace model_test;

namespace {

// Copies a string's bytes, without a terminator, to serve as a file body.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Two materials, the second with diffuse alpha 0.5 and tex.png. Object board holds a quad of
// material 1 and a two-corner face of material 0. Object tri holds one triangle at z 5.
const char* kMqo =
    "Metasequoia Document\r\n"
    "Format Text Ver 1.0\r\n"
    "\r\n"
    "Scene {\r\n"
    "\tpos 0.0000 0.0000 1500.0000\r\n"
    "}\r\n"
    "Material 2 {\r\n"
    "\t\"red\" col(1.000 0.000 0.000 1.000) dif(0.500) amb(0.250) emi(0.000) spc(0.100) power(5.00)\r\n"
    "\t\"skin\" shader(3) col(1.000 1.000 1.000 0.500) dif(1.000) amb(0.600) emi(0.200) spc(0.000) power(2.00) "
    "tex(\"tex.png\")\r\n"
    "}\r\n"
    "Object \"board\" {\r\n"
    "\tdepth 0\r\n"
    "\tvisible 15\r\n"
    "\tvertex 4 {\r\n"
    "\t\t0.0000 0.0000 0.0000\r\n"
    "\t\t10.0000 0.0000 0.0000\r\n"
    "\t\t10.0000 10.0000 0.0000\r\n"
    "\t\t0.0000 10.0000 0.0000\r\n"
    "\t}\r\n"
    "\tface 2 {\r\n"
    "\t\t4 V(0 1 2 3) M(1) UV(0.00000 0.00000 1.00000 0.00000 1.00000 1.00000 0.00000 1.00000)\r\n"
    "\t\t2 V(0 2) M(0)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Object \"tri\" {\r\n"
    "\tvertex 3 {\r\n"
    "\t\t0 0 5\r\n\t\t1 0 5\r\n\t\t0 1 5\r\n"
    "\t}\r\n"
    "\tface 1 {\r\n"
    "\t\t3 V(0 1 2) M(0)\r\n"
    "\t}\r\n"
    "}\r\n"
    "Eof\r\n";

TEST_F(ModelTest, MetasequoiaAllocationFailuresGiveMinusOne) {
  Write("tex.png", MakePicture(2, 2, 9, 9, 9, 255));
  // tex.png is written first so that a load can also reach the texture step. Each allocation
  // failure the fixture checks must end in -1.
  ExpectAllocationFailuresHandled(Write("item.mqo", Bytes(kMqo)), -1);
}

TEST_F(ModelTest, MetasequoiaObjectsBecomeFramesWithMeshesPerMaterial) {
  Write("tex.png", MakePicture(2, 2, 9, 9, 9, 255));
  Kit::ObjectHandle h = Kit::LoadModelFile(Write("item.mqo", Bytes(kMqo)).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::ModelBase* b = BaseOf(h);
  ASSERT_EQ(b->frameCount, 2);
  EXPECT_EQ(std::string(b->frames[0].nameNarrow), "board");
  EXPECT_EQ(b->topFrameCount, 2);
  ASSERT_EQ(b->materialCount, 2);
  // Diffuse is col scaled by dif: red 1.000 times 0.500 gives 0.5, and green stays 0.
  EXPECT_FLOAT_EQ(b->materials[0].diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(b->materials[0].diffuse.g, 0.0f);
  EXPECT_FLOAT_EQ(b->materials[1].diffuse.a, 0.5f);
  EXPECT_FLOAT_EQ(b->materials[1].power, 2.0f);
  ASSERT_EQ(b->textureCount, 1);
  EXPECT_EQ(b->textures[0].usesFallbackImage, 0);
  EXPECT_EQ(b->materials[1].diffuseLayerCount, 1);
  // The quad is split in two triangles of material 1; the two-corner line is not drawn.
  ASSERT_EQ(b->meshCount, 2);
  EXPECT_EQ(b->meshes[0].material, &b->materials[1]);
  EXPECT_EQ(b->meshes[0].faceCount, 2);
  // Mesh 1 is tri's triangle, attached to its own frame.
  EXPECT_EQ(b->meshes[1].frame, &b->frames[1]);
  EXPECT_EQ(b->meshes[0].baseTranslucent, 1) << "diffuse alpha 0.5";
  // Normals are made from the faces: the board faces +z or -z, unit length.
  const Kit::Vector3& n = b->frames[0].normals[0].normal;
  EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5);
  // The maximum x of 10 comes from board and the maximum z of 5 from tri.
  EXPECT_FLOAT_EQ(b->boxMax.x, 10.0f);
  EXPECT_FLOAT_EQ(b->boxMax.z, 5.0f);
  const Kit::MeshVertex* v = b->meshes[0].Vertex(2);
  EXPECT_FLOAT_EQ(v->Uv()[0], 1.0f);
  EXPECT_FLOAT_EQ(v->Uv()[1], 1.0f);
}

TEST_F(ModelTest, MetasequoiaFaceNamingAMissingVertexIsRefused) {
  std::string bad = kMqo;
  // Index 9 names a vertex that a four-vertex object lacks. A file cut in half is refused as well,
  // and neither attempt leaves a handle or base behind.
  bad.replace(bad.find("V(0 1 2 3)"), 10, "V(0 1 2 9)");
  EXPECT_EQ(Kit::LoadModelFile(Write("bad.mqo", Bytes(bad)).c_str()), -1);
  EXPECT_NE(Log().find("Metasequoia Load Error"), std::string::npos);
  std::string cut(kMqo, std::strlen(kMqo) / 2);
  EXPECT_EQ(Kit::LoadModelFile(Write("cut.mqo", Bytes(cut)).c_str()), -1);
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

// The same model as text: Root carries translation (5, 6, 7) in the matrix's last row. Child holds
// a quad with one material, one normal shared by all four corners, and four texture coordinates.
const char* kXText =
    "xof 0303txt 0032\n"
    "template Vector {\n <3d82ab5e-62da-11cf-ab39-0020af71e433>\n FLOAT x;\n FLOAT y;\n FLOAT z;\n}\n"
    "// a comment\n"
    "Material Shiny {\n 0.2;0.4;0.6;1.0;;\n 8.0;\n 1.0;1.0;1.0;;\n 0.0;0.0;0.0;;\n"
    " TextureFilename { \"circle.png\"; }\n}\n"
    "Frame Root {\n"
    " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1;; }\n"
    " Frame Child {\n"
    "  Mesh Quad {\n"
    "   4;\n   0;0;0;,\n   1;0;0;,\n   1;1;0;,\n   0;1;0;;\n"
    "   1;\n   4;0,1,2,3;;\n"
    "   MeshMaterialList { 1; 1; 0;; { Shiny } }\n"
    "   MeshNormals { 1; 0;0;-1;; 1; 4;0,0,0,0;; }\n"
    "   MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\n"
    "  }\n"
    " }\n"
    "}\n";

// Shared by the text and binary tests. The quad becomes two faces, and the box's maximum x is the
// quad's 1 plus Root's 5.
void CheckXModel(Kit::ModelBase* b) {
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->frameCount, 2);
  EXPECT_EQ(std::string(b->frames[0].nameNarrow), "Root");
  EXPECT_EQ(b->frames[1].parent, &b->frames[0]);
  EXPECT_FLOAT_EQ(b->frames[0].translation.x, 5.0f);
  EXPECT_FLOAT_EQ(b->frames[0].translation.z, 7.0f);
  EXPECT_EQ(b->frames[0].defaultLocalKind, 1);
  ASSERT_EQ(b->meshCount, 1);
  EXPECT_EQ(b->meshes[0].frame, &b->frames[1]);
  EXPECT_EQ(b->meshes[0].faceCount, 2);
  ASSERT_EQ(b->materialCount, 1);
  EXPECT_FLOAT_EQ(b->materials[0].diffuse.g, 0.4f);
  EXPECT_FLOAT_EQ(b->materials[0].power, 8.0f);
  ASSERT_EQ(b->textureCount, 1);
  EXPECT_EQ(std::string(b->textures[0].nameNarrow), "circle.png");
  EXPECT_FLOAT_EQ(b->frames[1].normals[0].normal.z, -1.0f);
  EXPECT_FLOAT_EQ(b->boxMax.x, 6.0f) << "the child mesh sits under the root's translation";
}

TEST_F(ModelTest, DirectXTextFileReadsFramesMeshesMaterialsAndNormals) {
  Write("circle.png", MakePicture(2, 2, 1, 1, 1, 255));
  Kit::ObjectHandle h = Kit::LoadModelFile(Write("magic.x", Bytes(kXText)).c_str());
  ASSERT_GE(h, 0) << Log();
  CheckXModel(BaseOf(h));
}

// Binary tokens of the same model.
class BinaryX {
 public:
  // Starts with the 16-byte binary header. Each helper appends a 2-byte token and then its
  // payload, copied in host byte order. Name and String write a 4-byte length before the bytes,
  // and Ints and Floats write a 4-byte count before the items.
  std::vector<uint8_t> out = Bytes("xof 0303bin 0032");
  void Token(uint16_t t) { Raw(&t, 2); }
  void Name(const std::string& s) {
    Token(1);
    uint32_t n = static_cast<uint32_t>(s.size());
    Raw(&n, 4);
    Raw(s.data(), s.size());
  }
  void String(const std::string& s) {
    Token(2);
    uint32_t n = static_cast<uint32_t>(s.size());
    Raw(&n, 4);
    Raw(s.data(), s.size());
    Token(20);
  }
  void Ints(std::vector<uint32_t> v) {
    Token(6);
    uint32_t n = static_cast<uint32_t>(v.size());
    Raw(&n, 4);
    Raw(v.data(), v.size() * 4);
  }
  void Floats(std::vector<float> v) {
    Token(7);
    uint32_t n = static_cast<uint32_t>(v.size());
    Raw(&n, 4);
    Raw(v.data(), v.size() * 4);
  }
  void Open() { Token(10); }
  void Close() { Token(11); }
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
};

// Builds the binary form of kXText token by token: the template, the material as 11 floats with
// its texture name, then Root's matrix, Child and the mesh.
std::vector<uint8_t> BinaryXModel() {
  BinaryX x;
  x.Token(31), x.Name("Vector"), x.Open(), x.Token(5);
  for (int i = 0; i < 16; ++i) x.out.push_back(0);
  x.Token(42), x.Name("x"), x.Token(20), x.Close();
  x.Name("Material"), x.Name("Shiny"), x.Open();
  x.Floats({0.2f, 0.4f, 0.6f, 1.0f, 8.0f, 1, 1, 1, 0, 0, 0});
  x.Name("TextureFilename"), x.Open(), x.String("circle.png"), x.Close();
  x.Close();
  x.Name("Frame"), x.Name("Root"), x.Open();
  x.Name("FrameTransformMatrix"), x.Open(), x.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}), x.Close();
  x.Name("Frame"), x.Name("Child"), x.Open();
  x.Name("Mesh"), x.Name("Quad"), x.Open();
  x.Ints({4});
  x.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
  // One face with four corners: 0, 1, 2, 3.
  x.Ints({1, 4, 0, 1, 2, 3});
  x.Name("MeshMaterialList"), x.Open(), x.Ints({1, 1, 0}), x.Open(), x.Name("Shiny"), x.Close(), x.Close();
  x.Name("MeshNormals"), x.Open(), x.Ints({1}), x.Floats({0, 0, -1}), x.Ints({1, 4, 0, 0, 0, 0}), x.Close();
  x.Name("MeshTextureCoords"), x.Open(), x.Ints({4}), x.Floats({0, 0, 1, 0, 1, 1, 0, 1}), x.Close();
  // Closes Quad, Child and Root in that order.
  x.Close(), x.Close(), x.Close();
  return x.out;
}

TEST_F(ModelTest, DirectXBinaryFileReadsLikeTheTextOne) {
  Write("circle.png", MakePicture(2, 2, 1, 1, 1, 255));
  Kit::ObjectHandle h = Kit::LoadModelFile(Write("magic.x", BinaryXModel()).c_str());
  ASSERT_GE(h, 0) << Log();
  CheckXModel(BaseOf(h));
}

TEST_F(ModelTest, DamagedDirectXFilesAreRefused) {
  std::vector<uint8_t> binary = BinaryXModel();
  // Every prefix of the file, from the bare 16-byte header up in steps of 7 bytes, must be
  // refused.
  for (size_t n = 16; n < binary.size(); n += 7) {
    std::vector<uint8_t> cut(binary.begin(), binary.begin() + n);
    EXPECT_EQ(Kit::LoadModelFile(Write("cut.x", cut).c_str()), -1) << n;
  }
  std::string text = kXText;
  // Corner 8 does not exist in the four-vertex mesh. A tzip header is refused as well.
  text.replace(text.find("4;0,1,2,3;;"), 11, "4;0,1,2,8;;");
  EXPECT_EQ(Kit::LoadModelFile(Write("bad.x", Bytes(text)).c_str()), -1);
  EXPECT_EQ(Kit::LoadModelFile(Write("zip.x", Bytes("xof 0303tzip0032 whatever")).c_str()), -1);
  EXPECT_NE(Log().find("DirectX Load Error"), std::string::npos);
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

}  // namespace
