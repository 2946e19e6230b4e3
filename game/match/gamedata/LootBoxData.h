#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/backend/userdata/CurrencyId.h"

namespace Korvel::Hushling::GameData {

// A loot-box campaign shown in the shop (values of "loot_box_campaign"). Dates are the document's text.
struct LootBoxCampaignData {
    std::string ID;
    std::string Type;
    int32_t Sort = 0;
    std::string BannerImage;
    std::string LocalizationNameKey;
    std::string LocalizationDescriptionKey;
    std::string StartDate;
    std::string EndDate;
    std::vector<std::string> Rewards;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("type", Type);
        v("sort", Sort);
        v("banner_image", BannerImage);
        v("localization_name", LocalizationNameKey);
        v("localization_desc", LocalizationDescriptionKey);
        v("start_date", StartDate);
        v("end_date", EndDate);
        v("rewards", Rewards);
    }
};

// A price offer of a campaign (values of "loot_box_price").
struct LootBoxPriceData {
    std::string ID;
    std::string CampaignID;
    const Currency::CurrencyId* CurrencyID = nullptr;
    int32_t Price = 0;
    int32_t Amount = 0;
    int32_t Extra = 0;
    int32_t Guarantee = 0;
    std::string Rate;
    std::vector<std::string> LootBoxes;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("campaign_id", CampaignID);
        v("currency", CurrencyID);
        v("price", Price);
        v("amount", Amount);
        v("extra", Extra);
        v("guarantee", Guarantee);
        v("rate", Rate);
        v("loot_boxes", LootBoxes);
    }
};

// The odds of a loot box by rarity (values of "loot_box_rate"), in parts of the whole.
struct LootBoxRateData {
    std::string ID;
    int32_t LegendRate = 0;
    int32_t EpicRate = 0;
    int32_t RareRate = 0;
    int32_t RareBoosterRate = 0;
    int32_t CommonBoosterRate = 0;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("legen_rate", LegendRate);
        v("epic_rate", EpicRate);
        v("rare_rate", RareRate);
        v("rare_booster_rate", RareBoosterRate);
        v("common_booster_rate", CommonBoosterRate);
    }
};

// One band of a loot box's draw.
struct GachaData {
    int32_t MinRate = 0;
    int32_t Rate = 0;
    std::string Type;

    template <class V>
    void Members(V& v) {
        v("min_rate", MinRate);
        v("rate", Rate);
        v("type", Type);
    }
};

// A loot box (values of "loot_box").
struct LootBoxData {
    std::string ID;
    std::string CampaignID;
    const Currency::CurrencyId* CurrencyID = nullptr;  // the currency of the price
    int32_t Price = 0;
    int32_t Amount = 0;
    std::string RateID;
    int32_t Extra = 0;
    int32_t Guarantee = 0;
    std::vector<GachaData> Gacha;

    template <class V>
    void Members(V& v) {
        v("id", ID);
        v("campaign_id", CampaignID);
        v("currency", CurrencyID);
        v("price", Price);
        v("amount", Amount);
        v("rate_id", RateID);
        v("extra", Extra);
        v("guarantee", Guarantee);
        v("gacha", Gacha);
    }
};

}  // namespace Korvel::Hushling::GameData
