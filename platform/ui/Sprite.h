#pragma once

#include <memory>
#include <string>

#include "platform/ui/UiTypes.h"

namespace Korvel::Platform::Ui {

struct AtlasPage;

// A named rectangle of an atlas page (pixels, origin at the page's top left). The default sprite is a plain
// white square that needs no atlas.
struct Sprite {
    std::string name;
    std::shared_ptr<const AtlasPage> page;  // nullptr for the default sprite
    int x = 0, y = 0, width = 4, height = 4;
    bool IsDefault() const { return page == nullptr; }
};

}  // namespace Korvel::Platform::Ui
