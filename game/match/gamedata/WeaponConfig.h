#pragma once

namespace Korvel::Hushling::GameData {

// The values a weapon of one kind fights with; copied into every weapon record of that kind.
struct WeaponConfigData {
    float Damage = 0;
    float Speed = 0;  // bullet speed; 0 for melee
    float Delay = 0;
    float Timeout = 0;
    float Cooldown = 0;
};

// Weapon values per kind (element "weapon_config"); times in seconds.
struct WeaponConfig {
    float MeleeDamage = 0, MeleeDelay = 0, MeleeTimeout = 0, MeleeCooldown = 0;
    float RangeDamage = 0, RangeSpeed = 0, RangeDelay = 0, RangeTimeout = 0, RangeCooldown = 0;

    WeaponConfigData MeleeConfig() const { return {MeleeDamage, 0, MeleeDelay, MeleeTimeout, MeleeCooldown}; }
    WeaponConfigData RangeConfig() const { return {RangeDamage, RangeSpeed, RangeDelay, RangeTimeout, RangeCooldown}; }

    template <class V>
    void Members(V& v) {
        v("melee_damage", MeleeDamage);
        v("melee_delay", MeleeDelay);
        v("melee_timeout", MeleeTimeout);
        v("melee_cooldown", MeleeCooldown);
        v("range_damage", RangeDamage);
        v("range_speed", RangeSpeed);
        v("range_delay", RangeDelay);
        v("range_timeout", RangeTimeout);
        v("range_cooldown", RangeCooldown);
    }
};

}  // namespace Korvel::Hushling::GameData
