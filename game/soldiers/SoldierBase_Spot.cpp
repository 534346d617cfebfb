// The soldier's spot marker and lamps. Not built yet: a soldier has no lamps
// and its marker button places nothing.
#include "game/soldiers/SoldierBase.h"

void SoldierBase::InitializeSpotlights() {}

void SoldierBase::UpdateSpotlights() {}

void SoldierBase::PlaceSpotMarker() {}
