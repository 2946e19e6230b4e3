#pragma once

namespace Korvel::Hushling::Booster {

// Something a scanner area can scan: players and decoys. Called on the master client when it enters (`isActive`
// true) or leaves a scanner area; the answer tells whether the scan caught something.
class IScannerHandler {
public:
    virtual ~IScannerHandler() = default;
    virtual bool SetTriggerScannerArea(bool isActive, float timeout) = 0;
};

}  // namespace Korvel::Hushling::Booster
