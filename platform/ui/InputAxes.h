#pragma once

#include <map>
#include <string>
#include <string_view>

namespace Korvel::Engine {
class Runtime;
}

namespace Korvel::Platform::Ui {

// Named input axes of one runtime (-1..1) that on-screen controls publish and game code polls: the virtual
// joystick writes "Horizontal" and "Vertical". An axis never written reads 0.
class InputAxes {
public:
    static InputAxes& Of(Engine::Runtime& runtime);
    // The current runtime's axis; 0 without a current runtime.
    static float GetAxis(std::string_view name);

    void Set(std::string_view name, float value) { axes[std::string(name)] = value; }
    float Get(std::string_view name) const {
        auto it = axes.find(name);
        return it != axes.end() ? it->second : 0.0f;
    }

private:
    std::map<std::string, float, std::less<>> axes;
};

}  // namespace Korvel::Platform::Ui
