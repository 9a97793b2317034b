#pragma once
// The advertising layer: the ad network interface (ad_network.h) with its twelve operations
// and its events, delivered on the main thread between frames; the service that holds the
// run's one client (ad_service.h); the settings with the account key (ad_settings.h); our
// house network, which serves the game's own promotions on the engine's overlay
// (house_network.h, house_overlay.h); and a scripted network for tests (scripted_network.h).
// An Android build puts a bridge to a mediation SDK behind the same interface.
#include "platform/ads/ad_network.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/ad_settings.h"
#include "platform/ads/house_network.h"
#include "platform/ads/scripted_network.h"
