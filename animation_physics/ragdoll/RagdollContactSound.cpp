/*
 * Turns the contact points reported by the physics layer into a single impact effect. The point
 * callback keeps approaching contacts between different system groups, turns them to the ragdoll's
 * side and queues them in the collector under its lock, then raises a waiting flag on the
 * controller. The controller's Update dispatches the collectors when it finds that flag, and
 * OnContacts picks the hardest contact and applies the threshold and the cooldown.
 * SetupContactSound fills the record and registers the collector that joins both halves.
 */
#include "animation_physics/ragdoll/RagdollContactSound.h"

#include <mutex>

#include "animation_physics/animation/AnimationModel.h"
#include "audio_media/sound/SoundController.h"
#include "base/data/Tpo.h"
#include "framework/scene/System.h"

void RagdollController::ContactCollectorBase::ContactPointCallback(pal::physics::ContactPointEvent& event) {
    const pal::physics::RigidBody* a = event.bodies[0];
    const pal::physics::RigidBody* b = event.bodies[1];
    if (!a || !b) return;
    const uint32_t groupA = a->GetCollisionFilterInfo() >> 16;
    const uint32_t groupB = b->GetCollisionFilterInfo() >> 16;
    // Limbs of one ragdoll touching each other make no sound.
    if (groupA == groupB) return;
    // Everything stored is seen from the ragdoll's side: if the ragdoll is body B, the normal is
    // flipped and B is kept as the contact's body, otherwise A is kept and the normal stays.
    const bool ragdollIsB = groupB == m_controller->GetSystemGroup();
    // The layer reports the separating velocity, negative while the bodies
    // approach; an impact is the approach speed.
    const float speed = -event.separatingVelocity;
    // Written as a negated test so that a NaN speed is dropped along with resting and separating
    // contacts.
    if (!(speed > 0.0f)) return;
    const float sign = ragdollIsB ? -1.0f : 1.0f;
    Contact contact;
    contact.position = {event.position.x, event.position.y, event.position.z, event.position.w};
    contact.normal = {event.normal.x * sign, event.normal.y * sign, event.normal.z * sign, event.normal.w};
    contact.velocity = speed;
    contact.body = event.bodies[ragdollIsB ? 1 : 0];
    {
        std::lock_guard<pal::os::CriticalSection> lock(m_lock);
        m_contacts.push_back(contact);
    }
    // Raised only after the push; the release store pairs with the acquire exchange in Update, so
    // an Update that sees the flag also sees the contact.
    if (m_dispatcher) m_dispatcher->m_contactsWaiting.store(true, std::memory_order_release);
}

void RagdollDefaultContactCallback::OnContacts(const std::vector<RagdollController::Contact>& contacts) {
    if (cooldown > 0) return;
    float strongest = 0.0f;
    const RagdollController::Contact* hardest = nullptr;
    for (const RagdollController::Contact& contact : contacts) {
        // Mass weighs against speed: 10 at speed 3 gives 30 and beats 50 at speed 0.5, which gives
        // 25. A contact without a body counts as 0 and can't win, because the comparison is
        // strict.
        const float impact = (contact.body ? contact.body->GetMass() : 0.0f) * contact.velocity;
        if (impact > strongest) {
            strongest = impact;
            hardest = &contact;
        }
    }
    if (!hardest || strongest < threshold) return;
    const float at[4] = {hardest->position.x, hardest->position.y, hardest->position.z, hardest->position.w};
    if (preset.cueId != audio::kNoCue) audio::SePreset::PlayAt(&preset, at, nullptr);
    // The cooldown starts even if the preset has no cue, since the camera shake below is limited
    // by it too.
    cooldown = interval;
    if (xgs::game::System* scene = xgs::game::System::GetInstance()) {
        CameraShakeMessage shake;
        shake.position = hardest->position;
        shake.strength = power;
        shake.scale = distanceAdjust;
        shake.mode = 0;
        scene->SendMessageToCameras(kCameraShakeMessage, &shake);
    }
}

void RagdollController::SetupContactSound(RagdollDefaultContactCallback* record, RagdollController* controller,
                                          const tpk::TpoValue* value) {
    if (!record || !controller) return;
    controller->AddCollector(tpk::ut::MakeShared<RagdollController::ContactCollector<RagdollDefaultContactCallback>>(
        controller, record, &RagdollDefaultContactCallback::OnContacts));
    const tpk::TpoValue* name = value ? value->GetElement(0) : nullptr;
    const char16_t* text = name ? name->GetString() : nullptr;
    audio::SoundController* sound = audio::SoundController::GetInstance();
    // Reset first, so a missing name or sound controller leaves a default preset, not the one from
    // an earlier setup.
    record->preset = audio::SePreset{};
    if (text && sound) sound->GetSePreset(&record->preset, text);
    // Missing numbers read as 0; with a threshold of 0, a contact of any positive impact passes.
    auto number = [&](int32_t i) {
        const tpk::TpoValue* e = value ? value->GetElement(i) : nullptr;
        return e ? e->GetFloat() : 0.0f;
    };
    record->threshold = number(1);
    record->power = number(2);
    record->distanceAdjust = number(3);
    const tpk::TpoValue* interval = value ? value->GetElement(4) : nullptr;
    record->interval = interval ? interval->GetInt() : 0;
    record->cooldown = 0;
}
