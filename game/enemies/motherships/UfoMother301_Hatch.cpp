// UfoMother301_Hatch: the generator's gate, the four actions and their
// events.
#include "game/enemies/motherships/UfoMother301_Hatch.h"

#include "base/data/SerialStream.h"
#include "base/text/DebugPrint.h"
#include "game/enemies/motherships/UfoMother301.h"
#include "game/objects/GameDataLink.h"
#include "script/mission/SpawnSetting.h"

using tpk::mt::Matrix;

// Keeps a wave held in the object generator until the gate stands open, then closes the gate once
// the wave is out. Settings arrive through OnMessage, ActionClosed watches the generator's start
// delay, and ActionOpen releases the wave. Update runs the generator before the state machine and
// latches its waveFinished flag, which ActionOpen uses up. Online, each action's entry sends its
// index, and ReceiveEvent switches to it on the other side.
UfoMother301_Hatch::UfoMother301_Hatch(InitParam& param) : UfoMother301_PartsBase(param, true) {
    flags |= GameObjectFlags::Invulnerable;
    generator.owner = this;
    generator.hold = true;
    generator.radiusMin = generator.radiusMax = 0.0f;
    m_hasLocator = model.GetMabEntry(&m_locator, kSpawnLocator) ? 1 : 0;
    if (!m_hasLocator)
        tpk::DebugPrint(u"UfoMother301_Hatch::UfoMother301_Hatch( no spawn locator : releases at the hatch )\n");
    PlayMain(u"close_state");
    xgl::anm::CASController& controller = model.Controller();
    if (controller.IsInitialized() && mainLayer >= 0) {
        const int32_t open = controller.GetAnimationIndex(mainLayer, u"open", false);
        // Used by ActionClosed as the lead time for opening; it stays -1 if the clip is not found.
        if (open >= 0) openLength = static_cast<int32_t>(controller.GetAnimationLength(mainLayer, open));
    }
    m_agent.Bind(&m_record, this);
    m_record.table.AddMethods(this, {&UfoMother301_Hatch::ActionClosed, &UfoMother301_Hatch::ActionOpening,
                                     &UfoMother301_Hatch::ActionOpen, &UfoMother301_Hatch::ActionClosing});
    m_agent.ChangeAction(&UfoMother301_Hatch::ActionClosed);
}

bool UfoMother301_Hatch::OnMessage(uint32_t code, void* payload) {
    if (code == UfoMother301::kGeneratorSetting) {
        // A null payload changes nothing, yet the message still counts as handled and does not
        // reach the base class.
        if (payload) generator.SetSetting(*static_cast<const SpawnSetting*>(payload));
        return true;
    }
    return UfoMother301_PartsBase::OnMessage(code, payload);
}

void UfoMother301_Hatch::Update(const xgs::game::UpdateContext& context) {
    UfoMother301_PartsBase::Update(context);
    // Once the mothership is out of durability, generator and gate both freeze in their current
    // state. A hatch without a mothership carries on.
    if (mother && mother->durability <= 0.0f) return;
    if (durability > 0.0f) {
        Matrix spawn = worldMatrix;
        // The locator replaces the hatch's own matrix as the spawn point when the model has one.
        if (m_hasLocator) m_locator.GetWorldMatrix(spawn);
        generator.Update(spawn);
    }
    if (generator.waveFinished) waveFinished = 1;
    StateMachine::Step(m_record, context);
}

// ---- Actions ----

void UfoMother301_Hatch::ActionClosed(int32_t phase, void*, void*) {
    if (phase == 0) SendActionEvent();
    if (phase != 1) return;
    const bool pending = generator.GetCurrentSetting().kind != 0 || generator.GetRespawnSetting().count != 0;
    // Opening starts when the remaining delay has shrunk to the clip's length: with a clip of 90,
    // at a delay of 90 or less, so the gate is fully open when the wave is due.
    if (team != kNoTeam && pending && generator.GetStartDelay() <= openLength)
        m_agent.ChangeAction(&UfoMother301_Hatch::ActionOpening);
}

void UfoMother301_Hatch::ActionOpening(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        PlayMain(u"open");
    }
    if (phase == 1 && IsClipAtEnd()) m_agent.ChangeAction(&UfoMother301_Hatch::ActionOpen);
}

void UfoMother301_Hatch::ActionOpen(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        generator.release = true;
        closeCountdown = closeDelay;
    }
    // The countdown stands still until the wave is finished. From 240 it then takes 240 steps to
    // reach 0, and the step after that starts the closing.
    if (phase != 1 || !waveFinished) return;
    if (closeCountdown <= 0) {
        // Cleared before leaving, so that the next opening does not start its countdown on this
        // wave's flag.
        waveFinished = 0;
        m_agent.ChangeAction(&UfoMother301_Hatch::ActionClosing);
        return;
    }
    --closeCountdown;
}

void UfoMother301_Hatch::ActionClosing(int32_t phase, void*, void*) {
    if (phase == 0) {
        SendActionEvent();
        PlayMain(u"close");
    }
    if (phase == 1 && IsClipAtEnd()) m_agent.ChangeAction(&UfoMother301_Hatch::ActionClosed);
}

// ---- Online ----

void UfoMother301_Hatch::SendActionEvent() {
    if (!IsOnlineMode() || IsRemoteCopy()) return;
    SendActionIndex(m_agent.GetCurrentActionIndex(), false);
    ++eventsSent;
}

void UfoMother301_Hatch::ReceiveEvent(tpk::SerialStream& stream) {
    uint32_t index = 0;
    // The index must be below the four actions of the table, and a hatch without durability
    // ignores the event.
    if (!ReadActionIndex(stream, kActionCount, u"UfoMother301_Hatch", &index) || durability <= 0.0f) return;
    m_agent.ChangeAction(index);
}
