/*
 * Reads and writes a component's fields by name, using the names its Fields override hands to the
 * visitor. A name that was not handed over, or a type other than the field's own, gives an empty
 * optional on reading and false on writing.
 */
#include <gtest/gtest.h>

#include "game/core/utilities/ObjectExtension.h"
#include "platform/engine/Runtime.h"

using Korvel::ReflectionUtilities::ObjectExtension;
namespace Engine = Korvel::Engine;

namespace {
class Tuned : public Engine::Component {
public:
    int lives = 3;
    std::string label = "a";
    void Fields(Engine::FieldVisitor& v) override {
        v("lives", lives);
        v("label", label);
    }
};
}  // namespace

TEST(ObjectExtension, ReadsAndWritesDeclaredFieldsByName) {
    Engine::Runtime runtime(nullptr, Engine::RuntimeOptions{.echoLog = false});
    // Makes this runtime the current one; GameObject::Create takes no runtime argument, so the
    // scope has to be open before the object is made.
    Engine::Runtime::Scope scope(runtime);
    auto* tuned = Engine::GameObject::Create("tuned")->AddComponent<Tuned>();

    EXPECT_EQ(ObjectExtension::GetPrivateField<int>(*tuned, "lives"), 3);
    EXPECT_FALSE(ObjectExtension::GetPrivateField<int>(*tuned, "missing").has_value());
    EXPECT_FALSE(ObjectExtension::GetPrivateField<int>(*tuned, "label").has_value()) << "a string is no int";

    EXPECT_TRUE(ObjectExtension::SetPrivateField(*tuned, "lives", 9));
    EXPECT_EQ(tuned->lives, 9);
    EXPECT_FALSE(ObjectExtension::SetPrivateField(*tuned, "lives", std::string("many")));
    EXPECT_EQ(tuned->lives, 9) << "a value that does not fit leaves the field alone";
    EXPECT_FALSE(ObjectExtension::SetPrivateField(*tuned, "nope", 1));
}
