#pragma once

namespace Korvel::Hushling::Players {

class PlayerController;

// A player's condition in the match: hit points (damage is added as a negative value), immortality and the
// injured speed multiplier applied to its move speed. One per player, owned by it. Main thread only.
class StatusController {
public:
    static constexpr float defaultPlayerHP = 1.0f;
    static constexpr float defaultInjuredSpeedMultiplier = 1.0f;

    explicit StatusController(PlayerController* player) : playerController(player) {}

    void SetPlayerHP(float value) { playerHP += value; }
    float PlayerHP() const { return playerHP; }
    bool IsPlayerDead() const { return playerHP <= 0; }
    void ResetPlayerHP() { playerHP = defaultPlayerHP; }

    float CalculateStatusSpeedMultipliers(float speed) const { return injuredSpeedMultiplier * speed; }
    void SetImmortal(bool value) { isImmortal = value; }
    bool IsImmortal() const { return isImmortal; }
    void SetInjuredSpeedMultiplier(float value) { injuredSpeedMultiplier = value; }
    float InjuredSpeedMultiplier() const { return injuredSpeedMultiplier; }
    void ResetInjuredSpeedMultiplier() { injuredSpeedMultiplier = defaultInjuredSpeedMultiplier; }
    // The booster-made conditions end: full speed, not immortal. Hit points are the respawn's.
    void ResetStatusCondition() {
        injuredSpeedMultiplier = defaultInjuredSpeedMultiplier;
        isImmortal = false;
    }

    PlayerController* Player() const { return playerController; }

private:
    PlayerController* playerController;
    float playerHP = defaultPlayerHP;
    bool isImmortal = false;
    float injuredSpeedMultiplier = defaultInjuredSpeedMultiplier;
};

}  // namespace Korvel::Hushling::Players
