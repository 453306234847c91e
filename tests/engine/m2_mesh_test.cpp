/*
 * Builds whole sector meshes and checks the three parts that belong together: the surface, a cloud
 * layer that repeats it slightly further out, and a skirt hanging from the surface's border. The
 * surface and clouds are made first, then the skirt, which copies its upper vertices from the
 * surface. Creation may run again on the same mesh object for another key and reuses its storage,
 * whereas an update keeps the shape and rewrites only uv and tangents for another texture set.
 * Calls that fail must leave the existing meshes and the stored placement as they were. Many tests
 * compare against a freshly built mesh instead of fixed numbers.
 */
#include "engine/m2_mesh.h"

#include "data/m2_textures.h"
#include "data/sector_key.h"
#include "engine/m2_mesh_source.h"
#include "platform/core/errors.h"
#include "platform/render/mesh.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace planet {
namespace {

// Factor from a surface vertex to its cloud vertex. The surface has radius 1, so the clouds sit
// 0.0015 above it.
constexpr float CLD_EXTENDS = 1.0015f;

struct Key {
    int side, lod, x, y;
};

// A texture set that stands only for its key.
std::unique_ptr<M2Textures> Set(int side, int lod, int x, int y) {
    auto set = std::make_unique<M2Textures>();
    set->key.side = side;
    set->key.lod = lod;
    set->key.lodx = x;
    set->key.lody = y;
    return set;
}

// A sector's meshes built with its own texture set.
struct Built {
    M2MeshSource source;
    M2Mesh mesh;
    std::unique_ptr<M2Textures> own;

    // The order matters: the extension takes its border from the surface mesh, so it throws if
    // that mesh doesn't exist yet. Since the set has the sector's own key, the placement is (0, 0,
    // 1), meaning the whole texture.
    explicit Built(const Key& k) : own(Set(k.side, k.lod, k.x, k.y)) {
        source.CreateSectorMesh(mesh, k.side, k.lod, k.x, k.y, CLD_EXTENDS, own.get());
        source.CreateSectorMeshExtension(mesh, k.lod);
    }
};

// Keys on every side, at the root, in the middle of a face and on its edges.
std::vector<Key> SampleKeys() {
    std::vector<Key> keys;
    for (int side = 0; side < 6; ++side) {
        for (const Key& k :
             {Key{side, 0, 0, 0}, Key{side, 2, 1, 2}, Key{side, 3, 0, 7}, Key{side, 5, 31, 0}}) {
            keys.push_back(k);
        }
    }
    return keys;
}

std::string Name(const Key& k) {
    return "side " + std::to_string(k.side) + " lod " + std::to_string(k.lod) + " x " + std::to_string(k.x) +
           " y " + std::to_string(k.y);
}

// The cross product isn't normalised; its length is twice the triangle's area. Callers use only
// the sign of its dot product with a reference direction, which shows the winding.
glm::vec3 Normal(const platform::Mesh& m, size_t t) {
    const auto& v = m.Vertices();
    const auto& idx = m.Triangles();
    const glm::vec3 a = v[idx[3 * t]], b = v[idx[3 * t + 1]], c = v[idx[3 * t + 2]];
    return glm::cross(b - a, c - a);
}

glm::vec3 Centroid(const platform::Mesh& m, size_t t) {
    const auto& v = m.Vertices();
    const auto& idx = m.Triangles();
    return (v[idx[3 * t]] + v[idx[3 * t + 1]] + v[idx[3 * t + 2]]) / 3.0f;
}

// Each failing comparison changes one thing, the source or a single key field, so a field left out
// of Compare would show up.
TEST(M2Mesh, CompareAndSetParamsCoverKeyAndMeshSource) {
    M2MeshSource a, b;
    M2Mesh mesh;
    mesh.SetParams(SectorKey{3, 4, 5, 6}, &a);
    EXPECT_TRUE(mesh.Compare(SectorKey{3, 4, 5, 6}, &a));
    EXPECT_FALSE(mesh.Compare(SectorKey{3, 4, 5, 6}, &b));
    EXPECT_FALSE(mesh.Compare(SectorKey{2, 4, 5, 6}, &a));
    EXPECT_FALSE(mesh.Compare(SectorKey{3, 3, 5, 6}, &a));
    EXPECT_FALSE(mesh.Compare(SectorKey{3, 4, 4, 6}, &a));
    EXPECT_FALSE(mesh.Compare(SectorKey{3, 4, 5, 7}, &a));
    M2Mesh next;
    // Ids are handed out in order of construction, so no other M2Mesh may be created between these
    // two.
    EXPECT_EQ(next.id, mesh.id + 1);
    EXPECT_TRUE(a.HasLod(0) && a.HasLod(30));
}

// The planet's centre is the origin, so a triangle's centroid also points outwards, and a positive
// dot product with its normal means it faces away from the centre. The counts are 8 * 8 cells * 2
// triangles = 128, and 128 * 3 = 384 indices.
TEST(M2MeshSource, SurfaceAndCloudTrianglesFaceOutward) {
    for (const Key& k : SampleKeys()) {
        SCOPED_TRACE(Name(k));
        Built b(k);
        for (const platform::Mesh* m : {b.mesh.mesh.get(), b.mesh.meshCld.get()}) {
            ASSERT_EQ(m->Triangles().size(), 384u);
            for (size_t t = 0; t < 128; ++t) {
                ASSERT_GT(glm::dot(Normal(*m, t), Centroid(*m, t)), 0.0f) << "triangle " << t;
            }
        }
    }
}

TEST(M2MeshSource, SurfaceVerticesFollowTheGridLayout) {
    for (const Key& k : SampleKeys()) {
        SCOPED_TRACE(Name(k));
        Built b(k);
        const platform::Mesh& s = *b.mesh.mesh;
        const platform::Mesh& c = *b.mesh.meshCld;
        ASSERT_EQ(s.VertexCount(), 81);
        ASSERT_EQ(c.VertexCount(), 81);
        std::array<glm::vec3, 4> corners{};
        // Computed apart from the mesh, so the grid can be compared with the corner positions
        // other code gets for the same key.
        b.source.CreateSectorCorners(corners, k.side, k.lod, k.x, k.y);
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                const auto n = static_cast<size_t>(9 * i + j);
                // Sides 1 and 3 run their grid with the axes swapped. Vertex 0 has uv (1, 1) on
                // side 0 but (1, 0) on side 1, and moving along j lowers v on side 0 but u on side
                // 1.
                const bool sideways = k.side == 1 || k.side == 3;
                const float fi = static_cast<float>(i) / 8.0f;
                const float fj = static_cast<float>(j) / 8.0f;
                const glm::vec2 ab = sideways ? glm::vec2(1.0f - fj, fi) : glm::vec2(1.0f - fi, 1.0f - fj);
                // Exact comparison works because multiples of 1/8 have no rounding error in a
                // float.
                ASSERT_EQ(s.UV2()[n], ab);
                ASSERT_EQ(s.UV()[n], ab);  // own set: placement (0, 0, 1)
                ASSERT_NEAR(glm::length(s.Vertices()[n]), 1.0f, 1e-6f);
                // On a unit sphere around the origin, the outward normal equals the position. The
                // heights are therefore flat here: no displacement goes into the vertices.
                ASSERT_EQ(s.Normals()[n], s.Vertices()[n]);
                ASSERT_EQ(c.Vertices()[n], s.Vertices()[n] * CLD_EXTENDS);
                ASSERT_EQ(c.Normals()[n], s.Normals()[n]);
                ASSERT_EQ(c.UV()[n], s.UV()[n]);
                ASSERT_EQ(c.UV2()[n], s.UV2()[n]);
                ASSERT_EQ(c.Tangents()[n], s.Tangents()[n]);
                // The mesh's grid corners are the sector's corners.
                for (int corner = 0; corner < 4; ++corner) {
                    // Bit 0 of the corner number is u and bit 1 is v. Corner 1 is thus uv (1, 0)
                    // and corner 3 is uv (1, 1), whichever grid vertex carries it on this side.
                    if (ab == glm::vec2(static_cast<float>(corner & 1), static_cast<float>(corner >> 1))) {
                        ASSERT_LT(glm::length(s.Vertices()[n] - corners[static_cast<size_t>(corner)]), 1e-6f);
                    }
                }
            }
        }
        EXPECT_EQ(c.Triangles(), s.Triangles());
        EXPECT_EQ(s.Bounds(), platform::Bounds::FromMinMax(
                                  [&] {
                                      // The start values 2 and -2 lie outside the unit sphere, so
                                      // the first vertex replaces them on every axis.
                                      glm::vec3 lo(2.0f);
                                      for (const auto& v : s.Vertices())
                                          lo = glm::min(lo, v);
                                      return lo;
                                  }(),
                                  [&] {
                                      glm::vec3 hi(-2.0f);
                                      for (const auto& v : s.Vertices())
                                          hi = glm::max(hi, v);
                                      return hi;
                                  }()));
    }
}

// Positions must match bit for bit, since even a rounding difference along a common edge could
// open a crack. An edge of 8 cells has 9 vertices. The three sectors lie on one face, with right
// one step further in x and below one step further in y.
TEST(M2MeshSource, NeighbouringMeshesShareTheirEdgeVertices) {
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        const Built left({side, 2, 1, 1}), right({side, 2, 2, 1}), below({side, 2, 1, 2});
        auto countShared = [](const platform::Mesh& a, const platform::Mesh& b) {
            int shared = 0;
            for (const auto& p : a.Vertices()) {
                for (const auto& q : b.Vertices()) {
                    shared += p == q ? 1 : 0;
                }
            }
            return shared;
        };
        EXPECT_EQ(countShared(*left.mesh.mesh, *right.mesh.mesh), 9);
        EXPECT_EQ(countShared(*left.mesh.mesh, *below.mesh.mesh), 9);
    }
}

TEST(M2MeshSource, TangentsFollowUAndCarryTheSpecifiedHandedness) {
    for (const Key& k : SampleKeys()) {
        SCOPED_TRACE(Name(k));
        Built b(k);
        const platform::Mesh& s = *b.mesh.mesh;
        // The u direction is taken on the flat cube face along the sector's vLo edge. On the
        // sphere the tangent turns away from it a little, so the last check asks only for a dot
        // product above 0.5, which is an angle under 60 degrees.
        const SectorFaceRange r = FaceRange(k.lod, k.x, k.y);
        // On every face (n x t) . dp/dv < 0 for the outward normal, so w is +1 everywhere.
        const glm::vec3 du =
            glm::normalize(CubePoint(k.side, r.uHi, r.vLo) - CubePoint(k.side, r.uLo, r.vLo));
        for (int n = 0; n < 81; ++n) {
            const glm::vec4 t = s.Tangents()[static_cast<size_t>(n)];
            ASSERT_EQ(t.w, 1.0f) << "vertex " << n;
            ASSERT_NEAR(glm::length(glm::vec3(t)), 1.0f, 1e-5f);
            ASSERT_NEAR(glm::dot(glm::vec3(t), s.Normals()[static_cast<size_t>(n)]), 0.0f, 1e-5f);
            ASSERT_GT(glm::dot(glm::vec3(t), du), 0.5f);
        }
    }
}

// Surface and cloud names spell out side, lod, x and y, while the skirt has one fixed name for all
// keys.
TEST(M2MeshSource, MeshesAreNamedAfterTheirKey) {
    Built b({2, 11, 1500, 7});
    EXPECT_EQ(b.mesh.mesh->Name, "M2MeshS2L11X1500Y7");
    EXPECT_EQ(b.mesh.meshCld->Name, "M2MeshCldS2L11X1500Y7");
    EXPECT_EQ(b.mesh.meshExt->Name, "M2MeshExt");
}

// UV2 keeps running from 0 to 1 over the sector, while UV is the same value moved into the
// ancestor's texture. With placement (0.5, 0.5, 0.5), a UV2 of (0, 0) becomes (0.5, 0.5) and (1,
// 1) stays (1, 1).
TEST(M2MeshSource, CreateWithAnAncestorsSetPlacesItsUv) {
    M2MeshSource source;
    M2Mesh mesh;
    const auto parent = Set(0, 0, 0, 0);
    source.CreateSectorMesh(mesh, 0, 1, 1, 0, CLD_EXTENDS, parent.get());
    EXPECT_EQ(mesh.uvX, 0.5f);
    EXPECT_EQ(mesh.uvY, 0.5f);
    EXPECT_EQ(mesh.uvSize, 0.5f);
    for (size_t n = 0; n < 81; ++n) {
        const glm::vec2 ab = mesh.mesh->UV2()[n];
        EXPECT_EQ(mesh.mesh->UV()[n], glm::vec2(0.5f) + 0.5f * ab);
    }
}

// The depth is 0.1 / 2^lod, halving with the sector's size: 0.1 at the root, 0.025 at lod 2. The
// 32 border positions give 64 vertices, and the closed ring has 32 quads, so 32 * 2 * 3 = 192
// indices.
TEST(M2MeshSource, SkirtHangsFromTheBorderTowardsTheCentre) {
    struct Case {
        int lod;
        float depth;  // 1 - bottom radius
    };
    const Case cases[] = {{0, 0.1f}, {1, 0.05f}, {2, 0.025f}, {5, 0.1f / 32.0f}};
    for (int side = 0; side < 6; ++side) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "side " << side << " lod " << c.lod);
            const Key k{side, c.lod, 0, 0};
            Built b(k);
            const platform::Mesh& s = *b.mesh.mesh;
            const platform::Mesh& e = *b.mesh.meshExt;
            ASSERT_EQ(e.VertexCount(), 64);
            ASSERT_EQ(e.Triangles().size(), 192u);
            for (int p = 0; p < 32; ++p) {
                const auto k0 = static_cast<size_t>(M2MeshSource::BorderIndex(p));
                // Vertices come in pairs: 2p is the border vertex itself and 2p + 1 the one below
                // it. Border position 9, for example, is grid vertex 17 and fills skirt vertices
                // 18 and 19.
                const auto top = static_cast<size_t>(2 * p);
                EXPECT_EQ(e.Vertices()[top], s.Vertices()[k0]);
                EXPECT_NEAR(glm::length(e.Vertices()[top + 1]), 1.0f - c.depth, 1e-6f);
                // The lower vertex lies on the same ray from the centre as the upper one, so the
                // skirt drops straight down.
                EXPECT_LT(glm::length(glm::normalize(e.Vertices()[top + 1]) - s.Vertices()[k0]), 1e-6f);
                // Both ends of a pair repeat the border vertex's shading data, so the skirt is lit
                // and textured like the edge it hangs from.
                for (const size_t v : {top, top + 1}) {
                    EXPECT_EQ(e.Normals()[v], s.Normals()[k0]);
                    EXPECT_EQ(e.UV()[v], s.UV()[k0]);
                    EXPECT_EQ(e.UV2()[v], s.UV2()[k0]);
                    EXPECT_EQ(e.Tangents()[v], s.Tangents()[k0]);
                }
            }
            const SectorFaceRange r = FaceRange(k.lod, k.x, k.y);
            // Skirt walls can't be tested against the planet's centre as the surface is, because
            // they stand upright. They must face away from the sector's middle instead.
            const glm::vec3 middle = SpherePoint(side, (r.uLo + r.uHi) / 2, (r.vLo + r.vHi) / 2);
            for (size_t t = 0; t < 64; ++t) {
                EXPECT_GT(glm::dot(Normal(e, t), Centroid(e, t) - middle), 0.0f) << "triangle " << t;
            }
        }
    }
}

// An updated mesh must equal one built from scratch with the same set. The grandparent is two
// levels up, so uvSize is 1/4. The sector's local position is (2 - 0, 5 - 4) = (2, 1), which puts
// uvX at 2/4 and uvY at 1 - 2/4, both 0.5.
TEST(M2MeshSource, UpdateRewritesOnlyUvAndTangents) {
    const auto grandparent = Set(4, 1, 0, 1);
    Built b({4, 3, 2, 5});
    // Full copies, not pointers: the update writes into the same mesh objects, so a pointer would
    // show only the new state.
    const platform::Mesh before = *b.mesh.mesh;
    const platform::Mesh beforeExt = *b.mesh.meshExt;
    b.source.UpdateSectorMesh(b.mesh, 4, 3, 2, 5, grandparent.get());
    // Runs after the surface update, because the skirt copies the border's new uv and tangents
    // from it.
    b.source.UpdateSectorMeshExtension(b.mesh, 3);

    Built fresh({4, 3, 2, 5});
    fresh.source.CreateSectorMesh(fresh.mesh, 4, 3, 2, 5, CLD_EXTENDS, grandparent.get());
    fresh.source.CreateSectorMeshExtension(fresh.mesh, 3);

    EXPECT_EQ(b.mesh.uvX, fresh.mesh.uvX);
    EXPECT_EQ(b.mesh.uvY, fresh.mesh.uvY);
    EXPECT_EQ(b.mesh.uvSize, 0.25f);
    for (const auto& [updated, rebuilt] :
         {std::pair{b.mesh.mesh, fresh.mesh.mesh}, std::pair{b.mesh.meshCld, fresh.mesh.meshCld},
          std::pair{b.mesh.meshExt, fresh.mesh.meshExt}}) {
        EXPECT_EQ(updated->UV(), rebuilt->UV());
        EXPECT_EQ(updated->Tangents(), rebuilt->Tangents());
        EXPECT_EQ(updated->Vertices(), rebuilt->Vertices());
        EXPECT_EQ(updated->UV2(), rebuilt->UV2());
        EXPECT_EQ(updated->Triangles(), rebuilt->Triangles());
    }
    EXPECT_NE(b.mesh.mesh->UV(), before.UV());
    EXPECT_EQ(b.mesh.mesh->Vertices(), before.Vertices());
    EXPECT_EQ(b.mesh.mesh->Normals(), before.Normals());
    EXPECT_EQ(b.mesh.meshExt->Vertices(), beforeExt.Vertices());
}

// Everything is checked before anything is written. A missing mesh and one whose arrays no longer
// fit give different messages. The broken part varies on purpose: with the cloud mesh gone, the
// intact surface must not have been rewritten by the time the error is raised.
TEST(M2MeshSource, FailedUpdatesLeaveTheMeshesUntouched) {
    struct Case {
        const char* name;
        std::function<void(M2Mesh&)> breakIt;
        std::function<void(M2MeshSource&, M2Mesh&)> update;
        const char* message;
    };
    const auto own = Set(1, 2, 3, 0);
    const auto otherSide = Set(2, 0, 0, 0);
    // A child of the sector under test: x = 6 at lod 3 lies under x = 3 at lod 2. It covers only a
    // quarter of the sector, so it can't texture it.
    const auto deeper = Set(1, 3, 6, 0);
    const auto sibling = Set(1, 2, 2, 0);
    auto surface = [&](const M2Textures* set) {
        // The pointer is captured by value because the returned lambda outlives this parameter.
        // The sets themselves belong to the unique_ptrs above, which live as long as the cases.
        return [set](M2MeshSource& s, M2Mesh& m) { s.UpdateSectorMesh(m, 1, 2, 3, 0, set); };
    };
    auto skirt = [](M2MeshSource& s, M2Mesh& m) { s.UpdateSectorMeshExtension(m, 2); };
    auto nothing = [](M2Mesh&) {};
    const Case cases[] = {
        {"no cloud mesh", [](M2Mesh& m) { m.meshCld.reset(); }, surface(own.get()),
         "empty mesh cannot be updated"},
        {"no surface mesh", [](M2Mesh& m) { m.mesh.reset(); }, surface(own.get()),
         "empty mesh cannot be updated"},
        {"cloud emptied", [](M2Mesh& m) { m.meshCld->Clear(); }, surface(own.get()),
         "mesh cannot be updated"},
        {"surface tangents dropped", [](M2Mesh& m) { m.mesh->SetTangents({}); }, surface(own.get()),
         "mesh cannot be updated"},
        {"surface indices dropped", [](M2Mesh& m) { m.mesh->SetTriangles({}); }, surface(own.get()),
         "mesh cannot be updated"},
        {"set of another side", nothing, surface(otherSide.get()), "Internal Error (wrong side)"},
        {"deeper set", nothing, surface(deeper.get()), "Internal Error (wrong lod)"},
        {"sibling's set", nothing, surface(sibling.get()), "Internal Error (wrong lodx or lody)"},
        {"no skirt", [](M2Mesh& m) { m.meshExt.reset(); }, skirt, "empty mesh cannot be updated"},
        {"skirt emptied", [](M2Mesh& m) { m.meshExt->Clear(); }, skirt, "mesh cannot be updated"},
        {"skirt uv dropped", [](M2Mesh& m) { m.meshExt->SetUV({}); }, skirt, "mesh cannot be updated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b({1, 2, 3, 0});
        // A successful update with the sector's own set would store 0 here.
        b.mesh.uvX = 0.125f;  // a placement the failed update must not overwrite
        c.breakIt(b.mesh);
        // Taken after breakIt, so that its changes aren't counted as the update's. Meshes it
        // removed are skipped.
        std::vector<std::pair<platform::Mesh*, uint64_t>> versions;
        for (const auto& m : {b.mesh.mesh, b.mesh.meshCld, b.mesh.meshExt}) {
            if (m)
                versions.emplace_back(m.get(), m->Version());
        }
        try {
            c.update(b.source, b.mesh);
            ADD_FAILURE() << "no error";
        } catch (const platform::InternalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        for (const auto& [m, version] : versions) {
            EXPECT_EQ(m->Version(), version) << m->Name;
        }
        EXPECT_EQ(b.mesh.uvX, 0.125f);
    }
}

// Rebuilding for another key must not allocate: the mesh objects and all six arrays in each keep
// their addresses. That is possible because the vertex and index counts are the same for every
// key.
TEST(M2MeshSource, RetargetingRebuildsIntoTheSameMeshesAndArrays) {
    M2MeshSource source;
    M2Mesh mesh;
    const auto first = Set(0, 3, 1, 2);
    source.CreateSectorMesh(mesh, 0, 3, 1, 2, CLD_EXTENDS, first.get());
    source.CreateSectorMeshExtension(mesh, 3);

    struct Storage {
        const platform::Mesh* mesh;
        const void* channels[6];
    };
    auto storage = [](const std::shared_ptr<platform::Mesh>& m) {
        return Storage{m.get(),
                       {m->Vertices().data(), m->Normals().data(), m->UV().data(), m->UV2().data(),
                        m->Tangents().data(), m->Triangles().data()}};
    };
    const Storage before[3] = {storage(mesh.mesh), storage(mesh.meshCld), storage(mesh.meshExt)};

    const auto second = Set(5, 6, 40, 17);
    source.CreateSectorMesh(mesh, 5, 6, 40, 17, CLD_EXTENDS, second.get());
    source.CreateSectorMeshExtension(mesh, 6);
    const Storage after[3] = {storage(mesh.mesh), storage(mesh.meshCld), storage(mesh.meshExt)};
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(after[m].mesh, before[m].mesh);
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(after[m].channels[c], before[m].channels[c]) << "mesh " << m << " channel " << c;
        }
    }

    // Nothing of the old key is left behind.
    Built fresh({5, 6, 40, 17});
    for (const auto& [reused, rebuilt] :
         {std::pair{mesh.mesh, fresh.mesh.mesh}, std::pair{mesh.meshCld, fresh.mesh.meshCld},
          std::pair{mesh.meshExt, fresh.mesh.meshExt}}) {
        EXPECT_EQ(reused->Name, rebuilt->Name);
        EXPECT_EQ(reused->Vertices(), rebuilt->Vertices());
        EXPECT_EQ(reused->UV(), rebuilt->UV());
        EXPECT_EQ(reused->Tangents(), rebuilt->Tangents());
        EXPECT_EQ(reused->Bounds(), rebuilt->Bounds());
    }
}

// Creation repairs what an update refuses. An emptied cloud mesh and a skirt without tangents are
// filled again, and the surface mesh object is kept rather than replaced.
TEST(M2MeshSource, CreateRefillsMeshesWhoseLayoutWasBroken) {
    Built b({3, 1, 0, 1});
    b.mesh.meshCld->Clear();
    b.mesh.meshExt->SetTangents({});
    const platform::Mesh* surface = b.mesh.mesh.get();
    const auto set = Set(3, 1, 1, 1);
    b.source.CreateSectorMesh(b.mesh, 3, 1, 1, 1, CLD_EXTENDS, set.get());
    b.source.CreateSectorMeshExtension(b.mesh, 1);
    EXPECT_EQ(b.mesh.mesh.get(), surface);
    Built fresh({3, 1, 1, 1});
    EXPECT_EQ(b.mesh.meshCld->Vertices(), fresh.mesh.meshCld->Vertices());
    EXPECT_EQ(b.mesh.meshExt->Tangents(), fresh.mesh.meshExt->Tangents());
}

TEST(M2MeshSource, CreateWithAWrongSetTouchesNoMesh) {
    Built b({1, 2, 3, 0});
    const uint64_t version = b.mesh.mesh->Version();
    // Same side and lod but x = 0 instead of 3, so it is the position check that fails.
    const auto wrong = Set(1, 2, 0, 0);
    EXPECT_THROW(b.source.CreateSectorMesh(b.mesh, 1, 2, 3, 0, CLD_EXTENDS, wrong.get()),
                 platform::InternalError);
    EXPECT_EQ(b.mesh.mesh->Version(), version);

    M2Mesh empty;
    EXPECT_THROW(b.source.CreateSectorMesh(empty, 1, 2, 3, 0, CLD_EXTENDS, wrong.get()),
                 platform::InternalError);
    // The set is checked before any mesh is allocated, so an empty M2Mesh stays empty. The skirt
    // then has no surface border to copy and its creation throws too.
    EXPECT_EQ(empty.mesh, nullptr);
    EXPECT_THROW(b.source.CreateSectorMeshExtension(empty, 2), platform::InternalError);
}

}  // namespace
}  // namespace planet
