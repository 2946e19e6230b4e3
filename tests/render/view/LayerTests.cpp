/*
 * Checks how a layer controller moves a whole object tree between layers and back. A Tree of four
 * objects is created on known layers, a string of one-letter steps is applied to the controller,
 * and the layer names are compared afterwards. What a reset or an unmap gives back depends on
 * whether the layers were recorded, in the constructor or by a later step; without a record the
 * objects fall to the default layer. The last tests cover objects made after the record and the
 * formatting of twin names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "game/match/view/LayerController.h"
#include "game/match/view/MappingLayer.h"
#include "platform/engine/Layers.h"

using namespace Korvel::Engine;
using Korvel::Hushling::Layer::LayerController;
using Korvel::Hushling::Layer::MappingLayer;

namespace {

// Root (Character) with children Weapon (Weapon) and Prop (HidingProp), the prop with a child Roof (Building, a
// layer without an indoor twin).
struct Tree {
    ViewTest::World world;
    GameObject* root = Make("Root", "Character", nullptr);
    GameObject* weapon = Make("Weapon", "Weapon", root);
    GameObject* prop = Make("Prop", "HidingProp", root);
    GameObject* roof = Make("Roof", "Building", prop);

    static GameObject* Make(const char* name, const char* layer, GameObject* parent) {
        GameObject* go = GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
        go->SetLayer(LayerMask::NameToLayer(layer));
        return go;
    }
    // The fixed order root, weapon, prop, roof is the order of every expected list in the table.
    std::vector<std::string> Layers() const {
        std::vector<std::string> names;
        for (GameObject* go : {root, weapon, prop, roof})
            names.push_back(LayerMask::LayerToName(go->layer()));
        return names;
    }
};

struct LayerCase {
    const char* name;
    // True makes the constructor record the layers of the tree. With false there is no record
    // until a 'B' step.
    bool isBackup;
    const char* steps;  // M map to "{0}_IB", m unmap, S set to UI, s unset, B record now, R reset the root
    std::vector<std::string> layers;
};

class LayerSwitches : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerSwitches, LeaveTheTreeOnTheExpectedLayers) {
    const LayerCase& c = GetParam();
    Tree t;
    // Built after the tree has its layers, because a record made here takes them as they are at
    // this moment.
    LayerController layers(&t.root->transform(), LayerMask::NameToLayer("Default"), c.isBackup);
    for (const char* step = c.steps; *step != '\0'; ++step)
        switch (*step) {
            case 'M': layers.SetMappingLayer(true, MappingLayer::BuildingLayer); break;
            case 'm': layers.SetMappingLayer(false, MappingLayer::BuildingLayer); break;
            case 'S': layers.SetLayer(true, LayerMask::NameToLayer("UI")); break;
            case 's': layers.SetLayer(false, 0); break;
            case 'B': layers.SetBackupLayer(); break;
            case 'R': layers.ResetLayer(&t.root->transform()); break;
        }
    EXPECT_EQ(t.Layers(), c.layers);
}

// Traced for "MBSR": M moves three objects to their twins and leaves the roof on Building, B
// records that state, S puts all four on UI, and R brings back the twins rather than the original
// layers. In "Mm" without a record, the unmap has nothing to restore and even the roof, which M
// never moved, ends on Default.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerSwitches,
    ::testing::Values(
        LayerCase{"MapKeepsALayerWithoutTwin", true, "M", {"Character_IB", "Weapon_IB", "HidingProp_IB", "Building"}},
        LayerCase{"UnmapRestoresTheRecord", true, "Mm", {"Character", "Weapon", "HidingProp", "Building"}},
        LayerCase{"UnrecordedResetGivesTheDefaultLayer", false, "R", {"Default", "Default", "Default", "Default"}},
        LayerCase{"UnrecordedUnmapGivesTheDefaultLayer", false, "Mm", {"Default", "Default", "Default", "Default"}},
        LayerCase{"SetAndUnset", true, "Ss", {"Character", "Weapon", "HidingProp", "Building"}},
        LayerCase{"SetWholeTree", true, "S", {"UI", "UI", "UI", "UI"}},
        LayerCase{"MappingTwiceLeavesTwinsWithoutTwins", true, "MM",
                  {"Character_IB", "Weapon_IB", "HidingProp_IB", "Building"}},
        LayerCase{"RecordingAgainTakesTheCurrentLayers", false, "MBSR",
                  {"Character_IB", "Weapon_IB", "HidingProp_IB", "Building"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerController, AnObjectMadeAfterTheRecordGetsTheDefaultLayerNotADeadObjectsRecord) {
    Tree t;
    LayerController layers(&t.root->transform(), LayerMask::NameToLayer("Default"), true);
    Object::Destroy(t.weapon);
    // The frame lets the destroy complete before the newcomer is made, so that a record kept for
    // the dead weapon could be mistaken for his.
    t.world.Frames(1);
    GameObject* newcomer = Tree::Make("Newcomer", "Decoy", t.root);
    layers.ResetLayer(&t.root->transform());
    // The number of the default layer given to the constructor. Staying on Decoy would mean the
    // reset had passed the newcomer by.
    EXPECT_EQ(newcomer->layer(), 0);
    EXPECT_EQ(LayerMask::LayerToName(t.prop->layer()), "HidingProp");
}

TEST(MappingLayer, FormatsTheTwinName) {
    EXPECT_EQ(MappingLayer::Format(MappingLayer::BuildingLayer, "Default"), "Default_IB");
    // Every placeholder in the pattern is replaced, not just the first.
    EXPECT_EQ(MappingLayer::Format("{0}-{0}", "A"), "A-A");
}

}  // namespace
