/*
 * Checks how scene objects are cloned, searched, re-parented and replaced by scene loads, mostly
 * by comparing name lists and a journal of lifecycle events with the expected ones. A test builds
 * a small tree in its own Engine, and Recorder components append to a Journal declared before that
 * engine, so the journal is destroyed after it. The loading tests share two registered scene
 * builders that write through the sceneJournal pointer, which has to be set before such a scene is
 * loaded. The lists are ordered, so a change in hierarchy or event order fails a test.
 */
#include "platform/core/scene.h"

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/scene_object.h"
#include "platform/core/scene_registry.h"
#include "platform/core/time.h"
#include "platform/core_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using core_test::Recorder;
using platform::Engine;
using platform::Handle;
using platform::Lookup;
using platform::Scene;
using platform::SceneObject;
using platform::SceneRegistry;
using Journal = std::vector<std::string>;

namespace {

// Lists the tree parent first. The visitor returns false so that the walk goes on to the next
// object. "(off)" reflects the object's own flag only: a child of a hidden parent is listed
// without it.
std::vector<std::string> Names(const SceneObject& root) {
    std::vector<std::string> names;
    root.VisitPreorder(
        [&](SceneObject& object) {
            names.push_back(object.Name() + (object.ActiveSelf() ? "" : "(off)"));
            return false;
        },
        Lookup::IncludeHidden);
    return names;
}

std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> names;
    for (SceneObject& root : scene.RootObjects()) {
        names.push_back(root.Name());
    }
    return names;
}

// Points at an object; maps the pointer when cloned.
class Link : public platform::Behaviour {
public:
    Handle<SceneObject> Target;
    int Value = 0;
    // Map gives the clone's counterpart for a target inside the cloned tree and leaves a target
    // outside it as it was.
    void RemapReferences(const platform::CloneMap& map) override { Target = map.Map(Target); }
};

class NotCopyable : public platform::Component {
public:
    // Has to be spelled out, since declaring the deleted copy constructor suppresses the implicit
    // default one that AddComponent needs here.
    NotCopyable() = default;
    NotCopyable(const NotCopyable&) = delete;
};

}  // namespace

TEST(CoreScene, InstantiateCopiesTheTreeWithNamesOrderFlagsAndComponents) {
    Journal journal;
    Engine engine;
    SceneObject& outside = engine.CreateObject("outside");
    SceneObject& item = engine.CreateObject("Item");
    // Hidden before any component is added: on an active object the Recorder would log Create at
    // once and the journal could not stay empty.
    item.SetActive(false);  // a hidden template
    item.SetTag("Row");
    item.SetLayer(5);
    item.Transform().SetLocalPosition({1, 2, 3});
    SceneObject& label = engine.CreateObject("Label", &item);
    engine.CreateObject("Icon", &item).SetActive(false);
    // Text goes under Label after Icon was made, so a depth-first copy lists Label, Text, Icon,
    // while creation order would give Label, Icon, Text.
    engine.CreateObject("Text", &label);
    auto& link = item.AddComponent<Link>();
    link.Target = &label;
    link.Value = 7;
    auto& outer = label.AddComponent<Link>();
    outer.Target = &outside;
    item.AddComponent<Recorder>(journal, "item");

    SceneObject& list = engine.CreateObject("List");
    SceneObject& copy = platform::Instantiate(item, &list);

    EXPECT_EQ(copy.Parent(), &list);
    EXPECT_EQ(Names(copy), (Journal{"Item(off)", "Label", "Text", "Icon(off)"}));
    EXPECT_EQ(copy.Tag(), "Row");
    EXPECT_EQ(copy.Layer(), 5);
    EXPECT_EQ(copy.Transform().LocalPosition(), glm::vec3(1, 2, 3));
    ASSERT_NE(copy.GetComponent<Link>(), nullptr);
    EXPECT_EQ(copy.GetComponent<Link>()->Value, 7);
    // A reference into the cloned tree follows the clone; one outside it is kept.
    EXPECT_EQ(copy.GetComponent<Link>()->Target.Get(), copy.FindChild("Label"));
    EXPECT_EQ(copy.FindChild("Label")->GetComponent<Link>()->Target.Get(), &outside);
    // Remapping must touch the clone alone; the template's link still points at the template's own
    // child.
    EXPECT_EQ(link.Target.Get(), &label);
    EXPECT_TRUE(journal.empty());  // hidden clone: nothing created yet

    // The parent list is active, so the clone's own flag was all that held back its behaviours.
    // Start is not logged because no frame runs.
    copy.SetActive(true);
    EXPECT_EQ(journal, (Journal{"item:Create", "item:Enable"}));
}

TEST(CoreScene, InstantiatingAnActiveObjectCreatesItsBehavioursAtOnce) {
    Journal journal;
    Engine engine;
    SceneObject& original = engine.CreateObject("a");
    // Adding the component to an active object already logs events, hence the clear before
    // cloning.
    original.AddComponent<Recorder>(journal, "a").SetEnabled(false);
    journal.clear();
    SceneObject& copy = platform::Instantiate(original);
    // Create depends on the object being active, Enable also on the component's own flag. The
    // clone inherits the disabled flag, so only Create appears.
    EXPECT_EQ(journal, (Journal{"a:Create"}));
    EXPECT_FALSE(copy.GetComponent<Recorder>()->Enabled());
    EXPECT_EQ(RootNames(engine.ActiveScene()), (Journal{"a", "a"}));
}

TEST(CoreScene, InstantiateRejectsComponentsThatCannotBeCopied) {
    Engine engine;
    SceneObject& original = engine.CreateObject("a");
    original.AddComponent<NotCopyable>();
    EXPECT_THROW(platform::Instantiate(original), platform::NotSupportedError);
    // The failed clone must leave no half-built root behind: the count stays at the one original.
    EXPECT_EQ(engine.ActiveScene().RootCount(), 1u);
}

TEST(CoreScene, LookupsTakeTheFirstMatchInHierarchyOrder) {
    Journal journal;
    Engine engine;
    // The tree is root > a > Version (hidden) and root > b > Version > Version. The hidden one
    // comes first in hierarchy order, so each lookup shows whether it skips hidden objects.
    SceneObject& root = engine.CreateObject("root");
    SceneObject& a = engine.CreateObject("a", &root);
    SceneObject& hiddenName = engine.CreateObject("Version", &a);
    hiddenName.SetActive(false);
    SceneObject& b = engine.CreateObject("b", &root);
    SceneObject& shownName = engine.CreateObject("Version", &b);
    SceneObject& deep = engine.CreateObject("Version", &shownName);
    (void)deep;
    hiddenName.AddComponent<Recorder>(journal, "hidden");
    shownName.AddComponent<Recorder>(journal, "shown");
    shownName.SetTag("PlanetModelRoot");

    EXPECT_EQ(root.FindInChildren("Version"), &shownName);
    EXPECT_EQ(root.FindInChildren("Version", Lookup::IncludeHidden), &hiddenName);
    EXPECT_EQ(root.FindInChildren("root"), nullptr);  // descendants only
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), shownName.GetComponent<Recorder>());
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(Lookup::IncludeHidden),
              hiddenName.GetComponent<Recorder>());
    std::vector<Recorder*> all;
    root.GetComponentsInChildren(all, Lookup::IncludeHidden);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(engine.Find("Version"), &shownName);
    EXPECT_EQ(engine.FindWithTag("PlanetModelRoot"), &shownName);
    // The innermost object has no Recorder, so the search has to climb to its parent.
    EXPECT_EQ(deep.GetComponentInParent<Recorder>(), shownName.GetComponent<Recorder>());

    // Hiding b also hides the two objects below it although their own flags stay on, which leaves
    // no visible "Version".
    b.SetActive(false);
    EXPECT_EQ(engine.Find("Version"), nullptr);
    EXPECT_EQ(engine.FindWithTag("PlanetModelRoot"), nullptr);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    // The vector still holds the two results from before; a size of 2 and not 4 shows that the
    // call replaces the contents.
    engine.FindObjectsOfType(all, Lookup::IncludeHidden);
    EXPECT_EQ(all.size(), 2u);
}

TEST(CoreScene, SetParentRejectsCyclesAndKeepsChildOrder) {
    Engine engine;
    SceneObject& a = engine.CreateObject("a");
    SceneObject& b = engine.CreateObject("b", &a);
    SceneObject& c = engine.CreateObject("c");
    // b is a child of a, so this would close a loop; the next line tries the shortest loop, an
    // object under itself.
    EXPECT_THROW(a.SetParent(&b), std::invalid_argument);
    EXPECT_THROW(a.SetParent(&a), std::invalid_argument);
    c.SetParent(&a);
    EXPECT_EQ(Names(a), (Journal{"a", "b", "c"}));
    // Moving c to index 0 pushes b from 0 to 1.
    c.SetSiblingIndex(0);
    EXPECT_EQ(Names(a), (Journal{"a", "c", "b"}));
    EXPECT_EQ(b.SiblingIndex(), 1u);
    a.SetActive(false);
    SceneObject& d = engine.CreateObject("d");
    d.SetParent(&b);
    // d's own flag is on, but its grandparent a is off. Detaching it below makes it active again
    // without a SetActive call.
    EXPECT_FALSE(d.ActiveInHierarchy());
    d.SetParent(nullptr);
    EXPECT_TRUE(d.ActiveInHierarchy());
    EXPECT_EQ(RootNames(engine.ActiveScene()), (Journal{"a", "d"}));
}

namespace {

// Counts live copies of itself when created, as a keep-alive rule does: the newer copy removes itself.
class KeepOne : public platform::Behaviour {
public:
    void OnCreate() override {
        Engine& engine = Owner().OwnerEngine();
        engine.DontDestroyOnLoad(Owner());
        std::vector<KeepOne*> copies;
        // The search includes this object and covers the kept scene too. The first keeper finds 1
        // and stays; one from a later load finds 2 and destroys its own object.
        engine.FindObjectsOfType(copies);
        if (copies.size() > 1) {
            platform::Destroy(&Owner());
        }
    }
};

// Looks up a sibling that the builder adds after it.
class FindsSibling : public platform::Behaviour {
public:
    // "Later" is created after this component is added, so the result is true only if OnCreate
    // waits until the whole scene is built.
    void OnCreate() override { found = Owner().OwnerEngine().Find("Later") != nullptr; }
    bool found = false;
};

class LoadsOnUpdate : public platform::Behaviour {
public:
    explicit LoadsOnUpdate(std::string scene) : target(std::move(scene)) {}
    void OnUpdate() override {
        // Without this check every further update would request another load.
        if (!operation) {
            operation = Owner().OwnerEngine().LoadSceneAsync(target);
            requestedFrame = platform::Time::FrameCount();
        }
    }
    std::string target;
    std::shared_ptr<platform::SceneLoadOperation> operation;
    std::int64_t requestedFrame = 0;
};

// The registered builders outlive a single test, so they reach the current journal through this
// pointer. They dereference it unchecked: set it before loading, and clear it before the journal
// goes out of scope.
Journal* sceneJournal = nullptr;

void RegisterScenes() {
    SceneRegistry::Register("CoreTest-A", [](Scene& scene) {
        SceneObject& keeper = scene.CreateObject("Keeper");
        keeper.AddComponent<KeepOne>();
        keeper.AddComponent<Recorder>(*sceneJournal, "keeper");
        scene.CreateObject("OldA").AddComponent<Recorder>(*sceneJournal, "oldA");
    });
    SceneRegistry::Register("CoreTest-B", [](Scene& scene) {
        SceneObject& first = scene.CreateObject("First");
        first.AddComponent<FindsSibling>();
        first.AddComponent<Recorder>(*sceneJournal, "b");
        scene.CreateObject("Later");
    });
}

}  // namespace

TEST(CoreScene, LoadingReplacesEveryRootButTheKeptOnes) {
    Journal journal;
    sceneJournal = &journal;
    RegisterScenes();
    Engine engine;
    engine.LoadScene("CoreTest-A");
    engine.RunFrame();
    Handle<SceneObject> keeper(engine.Find("Keeper"));
    ASSERT_TRUE(keeper);
    EXPECT_EQ(engine.ActiveScene().Name(), "CoreTest-A");
    // Keeper moved itself out of the active scene in OnCreate, so only OldA remains there.
    EXPECT_EQ(RootNames(engine.ActiveScene()), (Journal{"OldA"}));
    EXPECT_EQ(RootNames(engine.KeptScene()), (Journal{"Keeper"}));
    journal.clear();

    engine.LoadScene("CoreTest-B");
    EXPECT_EQ(engine.ActiveScene().Name(), "CoreTest-B");
    EXPECT_EQ(RootNames(engine.ActiveScene()), (Journal{"First", "Later"}));
    EXPECT_TRUE(engine.Find("First")->GetComponent<FindsSibling>()->found);
    // The old scene is torn down before the new behaviours are created. The keeper logs nothing,
    // since the load does not touch it, and there is no b:Start because no frame has run since.
    EXPECT_EQ(journal, (Journal{"oldA:Disable", "oldA:Destroy", "b:Create", "b:Enable"}));

    // Loading the first scene again brings a second keeper, which removes itself by the end of the frame.
    engine.LoadScene("CoreTest-A");
    engine.RunFrame();
    std::vector<KeepOne*> keepers;
    // Hidden objects are included so that a second keeper that was merely switched off would still
    // be counted.
    engine.FindObjectsOfType(keepers, Lookup::IncludeHidden);
    ASSERT_EQ(keepers.size(), 1u);
    EXPECT_EQ(&keepers[0]->Owner(), keeper.Get());
    sceneJournal = nullptr;
}

TEST(CoreScene, AsyncLoadHappensInTheNextFrame) {
    Journal journal;
    sceneJournal = &journal;
    RegisterScenes();
    Engine engine;
    auto& loader = engine.CreateObject("Loader").AddComponent<LoadsOnUpdate>("CoreTest-B");
    engine.RunFrame();
    ASSERT_TRUE(loader.operation);
    EXPECT_FALSE(loader.operation->IsDone());
    EXPECT_EQ(engine.ActiveScene().Name(), "");
    // The load destroys the loader and its component, so the shared pointer is copied out while
    // the reference is still valid.
    auto operation = loader.operation;
    journal.clear();

    engine.RunFrame();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(engine.ActiveScene().Name(), "CoreTest-B");
    EXPECT_EQ(engine.Find("Loader"), nullptr);
    // The new scene's behaviours start and update in the frame of the load.
    EXPECT_EQ(journal, (Journal{"b:Create", "b:Enable", "b:Start", "b:Update", "b:LateUpdate"}));
    sceneJournal = nullptr;
}

TEST(CoreScene, SyncLoadDuringAFrameWaitsForItsEnd) {
    Journal journal;
    sceneJournal = &journal;
    RegisterScenes();
    Engine engine;
    // Starts with a value that no scene here has, so the check below also fails if OnUpdate never
    // ran.
    std::string sceneAfterCall = "?";
    struct LoadNow : platform::Behaviour {
        explicit LoadNow(std::string& into) : result(&into) {}
        void OnUpdate() override {
            Owner().OwnerEngine().LoadScene("CoreTest-B");
            *result = Owner().OwnerEngine().ActiveScene().Name();
        }
        std::string* result;
    };
    // Held by a handle because the object dies during the frame; the handle then tests false,
    // where a plain reference would dangle.
    Handle<SceneObject> loader(engine.CreateObject("Loader"));
    loader->AddComponent<LoadNow>(sceneAfterCall);
    engine.RunFrame();
    // Read straight after LoadScene returned: the old scene was still active at that point, and
    // the switch came later in the same RunFrame.
    EXPECT_EQ(sceneAfterCall, "");
    EXPECT_FALSE(loader);
    EXPECT_EQ(engine.ActiveScene().Name(), "CoreTest-B");
    sceneJournal = nullptr;
}

TEST(CoreScene, UnknownSceneNamesAreRejected) {
    Engine engine;
    EXPECT_THROW(engine.LoadScene("CoreTest-Missing"), std::invalid_argument);
    // The name is checked at the call itself, not later when the load would take place.
    EXPECT_THROW(engine.LoadSceneAsync("CoreTest-Missing"), std::invalid_argument);
}
