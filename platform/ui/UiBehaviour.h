#pragma once

#include "platform/engine/Component.h"

namespace Korvel::Platform::Ui {

class RectTransform;

// Base of the UI components that live on a rect: it finds (or adds) the object's RectTransform when it wakes and
// forgets it when either goes, so the per-frame layout never follows a pointer to a destroyed rect.
class UiBehaviour : public Engine::Component {
public:
    // nullptr before Awake and after the rect is destroyed.
    RectTransform* rectTransform() const { return rect; }
    // Unknown fields in data are reported for UI components.
    bool ReportsUnknownFields() const override { return true; }

protected:
    void Awake() override;
    void OnDestroy() override;
    // Called when the rect is found and when it goes; subclasses hook their slot on the rect.
    virtual void Attach(RectTransform& rect) {}
    virtual void Detach(RectTransform& rect) {}

private:
    friend class RectTransform;
    RectTransform* rect = nullptr;
};

}  // namespace Korvel::Platform::Ui
