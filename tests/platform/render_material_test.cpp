/*
 * Exercises Material together with the shader registry and the interned property ids it relies on.
 * A property name becomes an id, values are stored under it, and HasProperty answers from the
 * shader's declared list when there is one and from the set values otherwise. Registered shaders
 * are found again by name, so the tests here use distinct names to keep state such as a render
 * queue from leaking between them. The last test checks the queue of destroyed instance ids, which
 * is shared by all render resources and has to be drained before it can be measured.
 */
#include "platform/render/material.h"
#include "platform/render/texture2d.h"

#include <gtest/gtest.h>

#include <memory>

using platform::Color;
using platform::Material;
using platform::Shader;
using platform::Texture2D;

TEST(Material, PropertyIdsAreInterned) {
    const auto a = Shader::PropertyToID("_MaterialTestA");
    const auto b = Shader::PropertyToID("_MaterialTestB");
    EXPECT_NE(a, b);
    // The name is put together at run time, so an equal id shows that interning compares the text
    // and not the address of a literal.
    EXPECT_EQ(Shader::PropertyToID(std::string("_MaterialTest") + "A"), a);
    EXPECT_EQ(Shader::PropertyName(b), "_MaterialTestB");
    // An invalid id such as -1 gives an empty name instead of failing.
    EXPECT_EQ(Shader::PropertyName(platform::PropertyId{-1}), "");
}

TEST(Material, HasPropertyFollowsTheShaderDeclarations) {
    Shader* surface = Shader::Register("Test/MaterialSurface", {"_MainTex", "_BumpMap", "_Glossiness"});
    Material material(surface);
    EXPECT_TRUE(material.HasProperty("_BumpMap"));
    EXPECT_TRUE(material.HasProperty("_Glossiness"));
    // Setting a value the shader does not declare does not make it a property.
    material.SetFloat("_NoiseMap", 1.0f);
    // The declared list alone decides here, although _NoiseMap now holds 1.0.
    EXPECT_FALSE(material.HasProperty("_NoiseMap"));
    EXPECT_FALSE(material.HasProperty("_Illum"));
}

TEST(Material, WithoutKnownDeclarationsHasPropertyAnswersFromSetValues) {
    Material byName(Shader::Register("Test/MaterialUndeclared"));
    Material noShader(nullptr);
    // One material has a shader registered without a property list, the other has no shader at
    // all. Neither has declarations to consult, so both must give the same answers.
    for (Material* m : {&byName, &noShader}) {
        EXPECT_FALSE(m->HasProperty("_SpecMap"));
        m->SetTexture("_SpecMap", nullptr);  // explicitly none still counts as set
        m->SetColor("_Color", Color::White());
        EXPECT_TRUE(m->HasProperty("_SpecMap"));
        EXPECT_TRUE(m->HasProperty("_Color"));
        EXPECT_FALSE(m->HasProperty("_Shininess"));
    }
}

TEST(Material, ValuesReadBackAndUnsetValuesHaveDefaults) {
    Material m(nullptr);
    auto texture = std::make_shared<Texture2D>(1, 1);
    m.SetFloat("_Shininess", 0.4f);
    m.SetColor("_SpecColor", Color(0.54901963f, 0.5176471f, 0.25882354f, 1.0f));
    m.SetVector("_Light1Direction", glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    m.SetTexture("_MainTex", texture);
    EXPECT_EQ(m.GetFloat("_Shininess"), 0.4f);
    EXPECT_EQ(m.GetColor("_SpecColor"), Color(0.54901963f, 0.5176471f, 0.25882354f, 1.0f));
    // A value set as a colour can also be read as a vector, with r, g, b, a arriving in x, y, z,
    // w.
    EXPECT_EQ(m.GetVector("_SpecColor"), glm::vec4(0.54901963f, 0.5176471f, 0.25882354f, 1.0f));
    EXPECT_EQ(m.GetVector("_Light1Direction"), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m.GetTexture("_MainTex"), texture);
    // Reading a name that was never set gives zero, the clear colour, no texture or the identity
    // matrix, depending on the getter.
    EXPECT_EQ(m.GetFloat("_Unset"), 0.0f);
    EXPECT_EQ(m.GetColor("_Unset"), Color::Clear());
    EXPECT_EQ(m.GetTexture("_Unset"), nullptr);
    EXPECT_EQ(m.GetMatrix("_Unset"), glm::mat4(1.0f));
}

TEST(Material, VersionMovesOnlyOnRealChanges) {
    Material m(nullptr);
    auto texture = std::make_shared<Texture2D>(1, 1);
    const auto divide = Shader::PropertyToID("_Divide");
    uint64_t v = m.Version();
    // Compares with the last seen version and then takes the current one as the new base, so each
    // check below covers just the call before it.
    const auto changed = [&] {
        const bool moved = m.Version() != v;
        v = m.Version();
        return moved;
    };
    // An unset float also reads as 0, yet storing 0 counts as a change because the property goes
    // from unset to set. Only the second, equal store leaves the version alone.
    m.SetFloat(divide, 0.0f);
    EXPECT_TRUE(changed());
    m.SetFloat(divide, 0.0f);
    EXPECT_FALSE(changed());
    m.SetTexture("_MainTex", texture);
    EXPECT_TRUE(changed());
    m.SetTexture("_MainTex", texture);
    EXPECT_FALSE(changed());
    m.EnableKeyword("LIGHT_1");
    EXPECT_TRUE(changed());
    m.EnableKeyword("LIGHT_1");
    EXPECT_FALSE(changed());
    // LIGHT_2 was never enabled, so switching it off changes nothing.
    m.DisableKeyword("LIGHT_2");
    EXPECT_FALSE(changed());
    m.SetRenderQueue(3000);
    EXPECT_TRUE(changed());
    m.SetRenderQueue(3000);
    EXPECT_FALSE(changed());
    // Both SetFloat calls used one id and share a single entry.
    EXPECT_EQ(m.Floats().size(), 1u);
}

TEST(Material, KeywordsSwitchOnAndOff) {
    Material m(nullptr);
    m.EnableKeyword("_NORMALMAP");
    m.EnableKeyword("_EMISSION");
    m.EnableKeyword("_NORMALMAP");
    EXPECT_TRUE(m.IsKeywordEnabled("_NORMALMAP"));
    EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(m.IsKeywordEnabled("_SPECGLOSSMAP"));
    // _NORMALMAP was enabled twice, but one disable removes it: keywords are a set and are not
    // counted.
    m.DisableKeyword("_NORMALMAP");
    EXPECT_FALSE(m.IsKeywordEnabled("_NORMALMAP"));
    EXPECT_EQ(m.ShaderKeywords(), std::vector<std::string>{"_EMISSION"});
}

TEST(Material, RenderQueueFallsBackToTheShader) {
    Shader* clouds = Shader::Register("Test/MaterialQueue");
    clouds->SetRenderQueue(platform::RenderQueue::Transparent);
    Material m(clouds);
    // The material has no queue of its own yet, so it reports the shader's, which is 3000 for
    // Transparent.
    EXPECT_EQ(m.GetRenderQueue(), 3000);
    m.SetRenderQueue(3000 + 7);
    EXPECT_EQ(m.GetRenderQueue(), 3007);
    // -1 withdraws the material's own queue, and the shader's 3000 shows through again.
    m.SetRenderQueue(-1);
    EXPECT_EQ(m.GetRenderQueue(), 3000);
    // With neither a shader nor an own value the queue is Geometry.
    EXPECT_EQ(Material(nullptr).GetRenderQueue(), platform::RenderQueue::Geometry);
}

TEST(Material, CopyIsAnIndependentMaterial) {
    Shader* shader = Shader::Register("Test/MaterialCopy", {"_Color", "_MainTex"});
    auto texture = std::make_shared<Texture2D>(1, 1);
    Material original(shader);
    original.SetColor("_Color", Color::Red());
    original.SetTexture("_MainTex", texture);
    original.EnableKeyword("TRELM_A");
    original.SetRenderQueue(2450);

    Material copy(original);
    EXPECT_NE(copy.InstanceId(), original.InstanceId());
    EXPECT_EQ(copy.GetShader(), shader);
    EXPECT_EQ(copy.GetColor("_Color"), Color::Red());
    // The copy refers to the same texture object; the pixels are not duplicated.
    EXPECT_EQ(copy.GetTexture("_MainTex"), texture);
    EXPECT_TRUE(copy.IsKeywordEnabled("TRELM_A"));
    EXPECT_EQ(copy.GetRenderQueue(), 2450);

    // Values and keywords are held per material, so edits to the copy must not show up in the
    // original.
    copy.SetColor("_Color", Color::Blue());
    copy.DisableKeyword("TRELM_A");
    EXPECT_EQ(original.GetColor("_Color"), Color::Red());
    EXPECT_TRUE(original.IsKeywordEnabled("TRELM_A"));
}

TEST(Material, AssignedTextureOutlivesItsOtherOwners) {
    Material m(nullptr);
    auto texture = std::make_shared<Texture2D>(2, 2);
    std::weak_ptr<Texture2D> watch = texture;
    m.SetTexture("_SpecMap", texture);
    // From here on the material holds the only strong reference, which the weak pointer can
    // observe.
    texture.reset();
    EXPECT_FALSE(watch.expired());
    // Assigning null gives up that last reference, and the texture is destroyed at once.
    m.SetTexture("_SpecMap", nullptr);
    EXPECT_TRUE(watch.expired());
}

TEST(RenderResource, DestroyedIdsAreHandedOverOnce) {
    std::vector<uint64_t> ids;
    // Takes away ids left by resources destroyed earlier, for instance in other tests, so that the
    // next take can return only the id created below.
    platform::RenderResource::TakeDestroyed(ids);
    uint64_t id = 0;
    {
        Material m(nullptr);
        id = m.InstanceId();
    }
    // Cleared before each take so the result is the same whether the call appends or replaces.
    ids.clear();
    platform::RenderResource::TakeDestroyed(ids);
    // Leaving the scope destroyed the material and queued its id. Taking it also removes it from
    // the queue, so the next take finds nothing.
    EXPECT_EQ(ids, std::vector<uint64_t>{id});
    ids.clear();
    platform::RenderResource::TakeDestroyed(ids);
    EXPECT_TRUE(ids.empty());
}
