#pragma once

#include <string>

#include "platform/ui/EnumJson.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace Korvel::Platform::Ui {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
HUSHLING_UI_ENUM_JSON(ImageType, {{ImageType::Simple, "Simple"}, {ImageType::Sliced, "Sliced"}, {ImageType::Filled, "Filled"}})
HUSHLING_UI_ENUM_JSON(FillMethod, {{FillMethod::Horizontal, "Horizontal"},
                                   {FillMethod::Vertical, "Vertical"},
                                   {FillMethod::Radial360, "Radial360"}})

// A sprite on a rect, optionally filled: horizontally (origin 0 left, 1 right), vertically (0 bottom, 1 top) or
// radially (origin 0 bottom, 1 right, 2 top, 3 left; clockwise or not) up to fillAmount.
// The sprite field reads "<atlas address>/<sprite name>"; one that cannot be found is logged naming the object
// and the image shows the plain default sprite.
class Image : public Graphic {
public:
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    void Fields(Engine::FieldVisitor& v) override;

    float fillAmount() const { return fill; }
    // Clamped to 0..1; a value that is not a number counts as 0, so a 0/0 from a zero-length fill shows empty.
    void SetFillAmount(float value);

    // Resolves through the runtime's sprite library; "" is no sprite.
    void SetSprite(const std::string& name);
    const Sprite& sprite() const { return current; }
    const std::string& spriteName() const { return spriteKey; }

    // Whether a screen point inside the rect lies in the visible (filled) part, as the window draws it.
    bool IsFilledAt(Engine::Vector2 screenPoint) const;

    Engine::Vector2 PreferredSize() const override;

protected:
    void Start() override;

private:
    void Resolve();
    float fill = 1;
    std::string spriteKey;
    Sprite current;
};

}  // namespace Korvel::Platform::Ui
