/*
 * Describes publisher settings as small id-value objects, not bare values. A visitor passed to
 * PublisherConfig::Members gets each setting under its outer key, and the Members of that pair
 * then exposes the inner "id" and "value". The same template can serve reading or writing, since
 * fields are passed as modifiable lvalues.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel::Hushling::GameData {

// The three id-value pairs the publisher configuration is made of.
struct IdValueString {
    // The id is data carried inside the entry, separate from the outer key that selects the
    // setting; nothing here compares the two.
    std::string Id;
    std::string Value;
    template <class V>
    void Members(V& v) {
        v("id", Id);
        v("value", Value);
    }
};
struct IdValueInt {
    std::string Id;
    // Stays 0 until a visitor writes it, so an unset number looks the same as a configured 0.
    int32_t Value = 0;
    template <class V>
    void Members(V& v) {
        v("id", Id);
        v("value", Value);
    }
};
struct IdValueArray {
    std::string Id;
    std::vector<std::string> Value;
    template <class V>
    void Members(V& v) {
        v("id", Id);
        v("value", Value);
    }
};

// Links, addresses and service settings of the publisher (element "publisher_config").
struct PublisherConfig {
    IdValueString TermUrlEN, TermUrlTH, PrivacyUrlEN, PrivacyUrlTH;
    IdValueString StoreiOs, StoreAndroid, ActiveAnnouncement, BillboardUrl, FacebookUrl, SupportEmail;
    IdValueString ActiveSesonalContentSet;
    IdValueInt SeasonResetTime, SeasonWeeklyResetDay, GameplayTimeout, MenuTimeout, MatchmakingTimeout;

    template <class V>
    void Members(V& v) {
        // The key strings are the link to the document: members can be renamed freely, but a
        // changed key no longer matches existing documents.
        v("terms_url_en", TermUrlEN);
        v("terms_url_th", TermUrlTH);
        v("privacy_url_en", PrivacyUrlEN);
        v("privacy_url_th", PrivacyUrlTH);
        v("store_ios", StoreiOs);
        v("store_android", StoreAndroid);
        v("active_announcement", ActiveAnnouncement);
        v("billboard_url", BillboardUrl);
        v("facebook_url", FacebookUrl);
        v("support_email", SupportEmail);
        v("active_seasonal_content_set", ActiveSesonalContentSet);
        v("season_reset_time", SeasonResetTime);
        v("season_weekly_reset_day", SeasonWeeklyResetDay);
        v("gameplay_timeout", GameplayTimeout);
        v("menu_timeout", MenuTimeout);
        v("matchmaking_timeout", MatchmakingTimeout);
    }
};

}  // namespace Korvel::Hushling::GameData
