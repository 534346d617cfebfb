#pragma once
// The giant spider's sample data under "object/": its parameter file
// "GiantSpider.tpo" (class "GiantSpider" with every key the spider, its AI
// and the insect base read, and a mission's encounter and level settings),
// a box-built model archive (a round, striped abdomen behind a
// cephalothorax with eight red eyes and two fangs, and eight legs, each
// jointed: up from the body to a knee, out, and down to the ground), a
// controller whose layer "main" holds the clips the spider plays (the legs
// step in alternating groups of four; the attack rears the front up and
// carries the fire event, the leap's take-off crouch carries the jump
// event, the legs splay in the air), the bundle with the spinneret locator
// under the fangs, a two-capsule ragdoll ("body" and "hip") in our
// collision-file form, and the batch "bat/spider.bat" (three spiders 40
// units from the soldier on the open grid). Our own shapes; pure
// functions; any thread.
#include <string>
#include <vector>

#include "tools/datakit/cpk/CpkWriter.h"

namespace sampledata {

// "spd_AiSetting": the chase time and its random extra (steps), and the
// bounds of the attack distance (world units). The chase is the only time a
// spider spits; with the threads' damage it is set so that three spiders
// need more than 20 s of hits to kill an idle Vuduvi and a player with the
// sample rifle beats them.
constexpr int32_t kGiantSpiderChaseTime = 300;
constexpr int32_t kGiantSpiderChaseExtra = 200;
constexpr float kGiantSpiderAttackNear = 15.0f;
constexpr float kGiantSpiderAttackFar = 25.0f;
// "spd_Ammo": the thread's hit radius, speed and damage factors (a stuck
// stretch of a level-10 spider's thread: 3.75 x 0.25).
constexpr float kGiantSpiderAmmo[3] = {1.0f, 1.5f, 0.25f};

std::string SpiderBatch();
std::vector<datakit::CpkFileSpec> GiantSpiderEntries();

}  // namespace sampledata
