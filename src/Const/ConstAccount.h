// Account, store-state, country, tournament, observer and guild-service tables.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_ACCOUNT_FEATURES = 132;
constexpr uint32_t CONST_STORE_STATES = 61;
constexpr uint32_t CONST_COUNTRIES = 196;
constexpr uint32_t CONST_GUILD_SERVICES = 15;

TextId          ConstGetAccountFeatureText(uint32_t feature);
// Two-character codes and encoded names (per-thread texts); null past the end.
const wchar_t *  ConstGetStoreStateCode(uint32_t state);
const uint16_t * ConstGetStoreStateText(uint32_t state);
const wchar_t *  ConstGetCountryCode(uint32_t country);
const uint16_t * ConstGetCountryText(uint32_t country);
TextId           ConstGetTournamentText(uint32_t index);
// A tournament's state as an encoded text carrying the tournament's number and count.
const uint16_t * ConstGetTournamentStateText(uint32_t state, uint32_t number, uint32_t count);
TextId          ConstGetObserveText(uint32_t index);
// Kinds 1-24 and 100-102; any other kind answers CONST_TEXT_NONE.
TextId          ConstGetObserveKindText(uint32_t kind);
// The service's price; `second` always receives 0.
uint32_t        ConstGetGuildService(uint32_t service, uint32_t * second);
